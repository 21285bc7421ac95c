/*
 * Stores the float columns of a volume as 16-bit codes, one heap column per grid position, with
 * the minimum and maximum of each column in two float arrays. insert finds a column's range and
 * codes it; extract rebuilds floats from the codes and the same two range cells, so codes and
 * ranges must change together. A null column pointer means that nothing was inserted there.
 * serialize writes the ranges and the present columns, readRecord checks and rebuilds them, and
 * clone is one followed by the other.
 */
#include "Shared/Volumes/Partial3D_Short.h"

#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Volumes/ColumnTable.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {

const char* const kSource = "Shared/partial3d_short";
const char* const kRange = "index1 < 0 || index1 >= m_length1 || index2 < 0 || index2 >= m_length2";
// Upper bound for the column table and for one column of a record: 2^30 bytes, which is 2^27
// column pointers of 8 bytes or 2^29 codes.
constexpr int64_t kMaxTableBytes = int64_t(1) << 30;

// The low 16 bits of the value truncated toward zero. NaN and values outside the int32 range
// would make the conversion undefined: NaN takes the lowest code and the others the end codes.
uint16_t code16(float c)
{
    if (std::isnan(c))
        return 0;
    if (c >= 2147483648.0f)
        return 0xffff;
    if (c < -2147483648.0f)
        return 0;
    return static_cast<uint16_t>(static_cast<uint32_t>(static_cast<int32_t>(c)) & 0xffffu);
}

} // namespace

Partial3D_Short::Partial3D_Short(int32_t length1, int32_t length2, int32_t length3)
    : m_length1(std::max(length1, 1))
    , m_length2(std::max(length2, 1))
    , m_length3(std::max(length3, 1))
{
    allocate(true);
}

Partial3D_Short::Partial3D_Short(const std::shared_ptr<Buffer>& buffer)
{
    readRecord(buffer);
}

Partial3D_Short::~Partial3D_Short()
{
    release();
}

std::shared_ptr<Partial3D_Short> Partial3D_Short::instance(int32_t length1, int32_t length2, int32_t length3)
{
    return std::make_shared<Partial3D_Short>(length1, length2, length3);
}

std::shared_ptr<Partial3D_Short> Partial3D_Short::instance(const std::shared_ptr<Buffer>& buffer)
{
    return std::make_shared<Partial3D_Short>(buffer);
}

void Partial3D_Short::allocate(bool ranges)
{
    // The old table is freed with the present sizes, so these must still be the ones it was made
    // with. On the first call the table pointer is null.
    release();
    m_pData = ColumnTable::create<uint16_t>(m_length1, m_length2);
    if (ranges) {
        m_min = Array_Float_2D::instance(m_length1, m_length2);
        m_max = Array_Float_2D::instance(m_length1, m_length2);
    }
}

void Partial3D_Short::release()
{
    ColumnTable::destroy(m_pData, m_length1, m_length2);
}

void Partial3D_Short::makeEmpty()
{
    // Freed before the sizes change, because release passes m_length1 and m_length2 on as the
    // extent of the table.
    release();
    m_length1 = m_length2 = m_length3 = 1;
    allocate(true);
}

bool Partial3D_Short::valid(int32_t i, int32_t j) const
{
    return inside(i, j) && m_pData[i][j] != nullptr;
}

void Partial3D_Short::insert(int32_t i, int32_t j, const float* values)
{
    if (!inside(i, j)) {
        Errors::handle(kRange, __LINE__, kSource);
        return;
    }
    if (!values)
        return;
    float lo = values[0];
    float hi = values[0];
    for (int32_t k = 1; k < m_length3; ++k) {
        lo = std::min(lo, values[k]);
        hi = std::max(hi, values[k]);
    }
    const float d = hi - lo;
    float scale = 0;
    float offset = lo;
    // Maps the minimum to code 1 and the maximum to 65000. For a column from 0 to 10, scale is
    // 6499.9 and offset 1, so 5 becomes 32500.5 and is stored as 32500. A range of 0.00001 or less
    // keeps scale 0, avoiding a division by almost nothing; the value then comes back from the
    // stored range.
    if (d > 0.00001f) {
        scale = 64999.0f / d;
        offset = 65000.0f - hi * scale;
    }
    m_min->m_data[i][j] = lo;
    m_max->m_data[i][j] = hi;
    m_min->m_rangeStale = true;
    m_max->m_rangeStale = true;
    if (!m_pData[i][j])
        m_pData[i][j] = new uint16_t[static_cast<size_t>(m_length3)];
    uint16_t* c = m_pData[i][j];
    for (int32_t k = 0; k < m_length3; ++k)
        c[k] = code16(values[k] * scale + offset);
}

bool Partial3D_Short::extract(int32_t i, int32_t j, float* out)
{
    if (!valid(i, j)) {
        Errors::handle(kRange, __LINE__, kSource);
        return false;
    }
    if (!out)
        return false;
    const float lo = m_min->m_data[i][j];
    const float hi = m_max->m_data[i][j];
    // With equal ends the step is 0 and base is that value, so a flat column returns it whatever
    // its codes are. For 0 to 10 the step is 10 / 65000, and code 32500 gives 5.
    const float step = (hi - lo) / 65000.0f;
    const float base = hi - 65000.0f * step;
    const uint16_t* c = m_pData[i][j];
    for (int32_t k = 0; k < m_length3; ++k)
        out[k] = static_cast<float>(c[k]) * step + base;
    return true;
}

void Partial3D_Short::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    int32_t count = 0;
    for (int32_t i = 0; i < m_length1; ++i)
        for (int32_t j = 0; j < m_length2; ++j)
            count += m_pData[i][j] ? 1 : 0;
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    m_min->serialize(buffer);
    m_max->serialize(buffer);
    buffer->putInt32(m_length1);
    buffer->putInt32(m_length2);
    buffer->putInt32(m_length3);
    buffer->putInt32(count);
    const uint64_t bytes = 2 * static_cast<uint64_t>(m_length3);
    // Room for the whole list at once: 8 bytes of position plus 2 per code, so 10 columns of 1000
    // codes take 20080 bytes.
    buffer->setMinimumLength_expand(buffer->m_position + static_cast<uint64_t>(count) * (8 + bytes));
    for (int32_t i = 0; i < m_length1; ++i) {
        for (int32_t j = 0; j < m_length2; ++j) {
            const uint16_t* c = m_pData[i][j];
            if (!c)
                continue;
            buffer->putInt32(i);
            buffer->putInt32(j);
            buffer->putBytes(c, bytes);
        }
    }
}

void Partial3D_Short::readRecord(const std::shared_ptr<Buffer>& buffer)
{
    // Whatever is not read leaves a usable, empty volume.
    makeEmpty();
    if (!buffer)
        return;
    if (buffer->getInt32() != Magic) {
        Errors::handle("Bad magic", __LINE__, kSource);
        return;
    }
    const int32_t version = buffer->getInt32();
    if (version != Version && version != VersionCodes)
        return;
    auto lo = Array_Float_2D::instance(buffer);
    auto hi = Array_Float_2D::instance(buffer);
    const int32_t n1 = buffer->getInt32();
    const int32_t n2 = buffer->getInt32();
    const int32_t n3 = buffer->getInt32();
    const int32_t count = buffer->getInt32();
    // The ranges index the columns: they must cover the grid exactly, and every position lie on it.
    const bool sizesOk = n1 >= 1 && n2 >= 1 && n3 >= 1
        && static_cast<int64_t>(n1) * n2 * static_cast<int64_t>(sizeof(uint16_t*)) <= kMaxTableBytes
        && static_cast<int64_t>(n3) * 2 <= kMaxTableBytes && lo->m_length1 == n1 && lo->m_length2 == n2
        && hi->m_length1 == n1 && hi->m_length2 == n2;
    if (!sizesOk || !record_fits(*buffer, count, 8 + 2 * static_cast<uint64_t>(n3))) {
        Errors::handle("Bad record", __LINE__, kSource);
        return;
    }
    // The checks are done, so the empty volume can go; release must run before the new sizes are
    // set.
    release();
    m_length1 = n1;
    m_length2 = n2;
    m_length3 = n3;
    m_min = lo;
    m_max = hi;
    allocate(false);
    for (int32_t e = 0; e < count; ++e) {
        const int32_t i = buffer->getInt32();
        const int32_t j = buffer->getInt32();
        if (!inside(i, j)) {
            Errors::handle("Bad record", __LINE__, kSource);
            makeEmpty();
            return;
        }
        // A position listed twice reuses its column, and the later codes stay.
        if (!m_pData[i][j])
            m_pData[i][j] = new uint16_t[static_cast<size_t>(n3)];
        uint16_t* c = m_pData[i][j];
        if (version == Version) {
            buffer->getBytes(c, 2 * static_cast<uint64_t>(n3));
        } else {
            for (int32_t k = 0; k < n3; ++k)
                c[k] = buffer->getUnsignedInt16();
        }
    }
}

std::shared_ptr<Partial3D_Short> Partial3D_Short::clone()
{
    auto buffer = Buffer::instance(0);
    serialize(buffer);
    // Writing left the cursor at the end; reading starts from the front. The codes travel
    // unchanged, so copying adds no rounding.
    buffer->m_position = 0;
    return instance(buffer);
}

} // namespace Velmora
