/*
 * Keeps a grid of int32 columns through a table of pointers, where a null entry is an absent
 * column that costs no sample memory. Columns come into being on the first insert, and both the
 * single-column clear and the record reader go through insert. The record lists only the present
 * columns, each with its position, and clone is a write and read of that record. The table and the
 * one-column scratch array are made together for the current sizes, so a change of sizes means
 * releasing and allocating again.
 */
#include "Shared/Volumes/Partial3D_Int32.h"

#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Volumes/ColumnTable.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

#include <algorithm>

namespace Velmora {

namespace {
const char* const kSource = "Shared/partial3d_int32";
const char* const kRange = "index1 < 0 || index1 >= m_length1 || index2 < 0 || index2 >= m_length2";
constexpr int64_t kMaxTableBytes = int64_t(1) << 30;
} // namespace

// Sizes below 1 are raised to 1, so (0, 5, -3) gives a 1 x 5 x 1 volume with no columns yet.
Partial3D_Int32::Partial3D_Int32(int32_t length1, int32_t length2, int32_t length3)
    : m_length1(std::max(length1, 1))
    , m_length2(std::max(length2, 1))
    , m_length3(std::max(length3, 1))
{
    allocate();
}

Partial3D_Int32::Partial3D_Int32(const std::shared_ptr<Buffer>& buffer)
{
    readRecord(buffer);
}

Partial3D_Int32::~Partial3D_Int32()
{
    release();
}

std::shared_ptr<Partial3D_Int32> Partial3D_Int32::instance(int32_t length1, int32_t length2, int32_t length3)
{
    return std::make_shared<Partial3D_Int32>(length1, length2, length3);
}

std::shared_ptr<Partial3D_Int32> Partial3D_Int32::instance(const std::shared_ptr<Buffer>& buffer)
{
    return std::make_shared<Partial3D_Int32>(buffer);
}

void Partial3D_Int32::allocate()
{
    release();
    m_pData = ColumnTable::create<int32_t>(m_length1, m_length2);
    m_scratch = Array_I32_1D::instance(static_cast<uint64_t>(m_length3));
}

// Destroys the table by the current sizes, so it has to run before they are changed.
void Partial3D_Int32::release()
{
    ColumnTable::destroy(m_pData, m_length1, m_length2);
}

bool Partial3D_Int32::valid(int32_t i, int32_t j) const
{
    return inside(i, j) && m_pData[i][j] != nullptr;
}

// Copies m_length3 values, replacing what an existing column held. Null values leave the volume as
// it was and create nothing.
void Partial3D_Int32::insert(int32_t i, int32_t j, const int32_t* values)
{
    if (!inside(i, j)) {
        Errors::handle(kRange, __LINE__, kSource);
        return;
    }
    if (!values)
        return;
    if (!m_pData[i][j])
        m_pData[i][j] = new int32_t[static_cast<size_t>(m_length3)];
    std::copy_n(values, m_length3, m_pData[i][j]);
}

// An absent column returns false with out zeroed, while a position outside the grid returns false
// with out untouched.
bool Partial3D_Int32::extract(int32_t i, int32_t j, int32_t* out) const
{
    if (!inside(i, j) || !out)
        return false;
    std::fill_n(out, m_length3, 0);
    if (!m_pData[i][j])
        return false;
    std::copy_n(m_pData[i][j], m_length3, out);
    return true;
}

// Fills existing columns only; absent ones stay absent.
void Partial3D_Int32::clear(int32_t value)
{
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            if (int32_t* c = m_pData[i][j])
                std::fill_n(c, m_length3, value);
}

// Unlike the whole-volume clear, this creates the column when absent. It overwrites m_scratch, so
// calls on one volume must not overlap.
void Partial3D_Int32::clear(int32_t i, int32_t j, int32_t value)
{
    std::fill_n(m_scratch->m_data, m_length3, value);
    insert(i, j, m_scratch->m_data);
}

void Partial3D_Int32::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    int32_t count = 0;
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            count += m_pData[i][j] ? 1 : 0;
    const uint64_t bytes = 4 * static_cast<uint64_t>(m_length3);
    // Six header integers take 24 bytes, and each column adds two indices and its samples: 2
    // columns of 10 samples need 24 + 2 * (8 + 40) = 120 bytes from the cursor.
    buffer->setMinimumLength_expand(buffer->m_position + 24 + static_cast<uint64_t>(count) * (8 + bytes));
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putInt32(m_length1);
    buffer->putInt32(m_length2);
    buffer->putInt32(m_length3);
    buffer->putInt32(count);
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            const int32_t* c = m_pData[i][j];
            if (!c)
                continue;
            buffer->putInt32(i);
            buffer->putInt32(j);
            if (buffer->m_swap) {
                for (int32_t k = 0; k < m_length3; ++k)
                    buffer->putInt32(c[k]);
            } else {
                buffer->putBytes(c, bytes);
            }
        }
    }
}

void Partial3D_Int32::readRecord(const std::shared_ptr<Buffer>& buffer)
{
    // Whatever is not read leaves a usable, empty volume.
    m_length1 = m_length2 = m_length3 = 1;
    allocate();
    if (!buffer)
        return;
    if (buffer->getInt32() != Magic) {
        Errors::handle("Bad magic", __LINE__, kSource);
        return;
    }
    // Another version is left unread without a report, and the volume stays 1 x 1 x 1.
    if (buffer->getInt32() != Version)
        return;
    const int32_t n1 = buffer->getInt32();
    const int32_t n2 = buffer->getInt32();
    const int32_t n3 = buffer->getInt32();
    const int32_t count = buffer->getInt32();
    const bool sizesOk = n1 >= 1 && n2 >= 1 && n3 >= 1
        && static_cast<int64_t>(n1) * n2 * static_cast<int64_t>(sizeof(int32_t*)) <= kMaxTableBytes
        && static_cast<int64_t>(n3) * 4 <= kMaxTableBytes;
    // Checked before the volume is resized, so a rejected record leaves the empty 1 x 1 x 1 volume
    // in place.
    if (!sizesOk || !record_fits(*buffer, count, 8 + 4 * static_cast<uint64_t>(n3))) {
        Errors::handle("Bad record", __LINE__, kSource);
        return;
    }
    release();
    m_length1 = n1;
    m_length2 = n2;
    m_length3 = n3;
    allocate();
    for (int32_t e = 0; e < count; ++e) {
        const int32_t i = buffer->getInt32();
        const int32_t j = buffer->getInt32();
        if (!inside(i, j)) {
            Errors::handle("Bad record", __LINE__, kSource);
            // Columns already read are dropped too, so a bad position never leaves a partly filled
            // volume.
            release();
            m_length1 = m_length2 = m_length3 = 1;
            allocate();
            return;
        }
        int32_t* s = m_scratch->m_data;
        if (buffer->m_swap) {
            for (int32_t k = 0; k < n3; ++k)
                s[k] = buffer->getInt32();
        } else {
            buffer->getBytes(s, 4 * static_cast<uint64_t>(n3));
        }
        // A position listed twice keeps the values of its last entry.
        insert(i, j, s);
    }
}

std::shared_ptr<Partial3D_Int32> Partial3D_Int32::clone()
{
    auto buffer = Buffer::instance(0);
    serialize(buffer);
    // Reading starts at the cursor, which serialize left behind the record.
    buffer->m_position = 0;
    return instance(buffer);
}

} // namespace Velmora
