/*
 * Holds a grid as separately allocated rows and reads or writes it as magic, two sizes, cells row
 * by row and base block. Both constructors bring the sizes up to at least 1, so there is at least
 * one cell. allocate does not free old storage, so release has to run before it when a grid
 * already exists. clone goes through serialize and the reading constructor, so a change to the
 * record must be made on both sides.
 */
#include "Shared/Array_I32_2D.h"

#include "Shared/ArrayRecord.h"
#include "Shared/Buffer.h"
#include "Shared/Errors.h"
#include "Shared/RecordCheck.h"

#include <algorithm>

namespace Velmora {

namespace {
const char* const kSource = "Shared/array";
// A rejected record still gives a usable grid of this size.
constexpr int32_t kRejectedLength = 11;
constexpr int32_t kBadValue = -999999;
} // namespace

Array_I32_2D::Array_I32_2D(int32_t length1, int32_t length2)
{
    // The checks raise the arguments in place, so they come before allocate: a request for 0 by 5
    // gives 1 by 5.
    array_atLeastOne(length1, "length1 < 1", __LINE__, kSource);
    array_atLeastOne(length2, "length2 < 1", __LINE__, kSource);
    allocate(length1, length2);
}

Array_I32_2D::Array_I32_2D(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null", __LINE__, kSource);
        allocate(kRejectedLength, kRejectedLength);
        return;
    }
    const int32_t magic = buffer->getInt32();
    if (magic != Magic) {
        Errors::handle("bad magic", __LINE__, kSource);
        allocate(kRejectedLength, kRejectedLength);
        return;
    }
    int32_t length1 = buffer->getInt32();
    int32_t length2 = buffer->getInt32();
    array_atLeastOne(length1, "length1 < 1", __LINE__, kSource);
    array_atLeastOne(length2, "length2 < 1", __LINE__, kSource);
    // Widening before the multiplication keeps the product exact: 50000 by 50000 is 2500000000
    // cells, more than an int32 holds.
    if (!record_fits(*buffer, static_cast<int64_t>(length1) * length2, sizeof(int32_t))) {
        Errors::handle("bad length", __LINE__, kSource);
        allocate(kRejectedLength, kRejectedLength);
        return;
    }
    allocate(length1, length2);
    for (int32_t i1 = 0; i1 < m_length1; ++i1) {
        int32_t* row = m_data[i1];
        for (int32_t i2 = 0; i2 < m_length2; ++i2)
            row[i2] = buffer->getInt32();
    }
    // Damaged labels reject the whole record, as damaged dimensions would.
    if (!deserialize_base(buffer)) {
        // The grid from the record is already allocated here, and allocate alone would leak its
        // rows.
        release();
        allocate(kRejectedLength, kRejectedLength);
    }
}

Array_I32_2D::~Array_I32_2D()
{
    release();
}

std::shared_ptr<Array_I32_2D> Array_I32_2D::instance(int32_t length1, int32_t length2)
{
    return std::make_shared<Array_I32_2D>(length1, length2);
}

void Array_I32_2D::allocate(int32_t length1, int32_t length2)
{
    m_length1 = length1;
    m_length2 = length2;
    m_data = new int32_t*[static_cast<size_t>(length1)];
    for (int32_t i1 = 0; i1 < length1; ++i1)
        m_data[i1] = new int32_t[static_cast<size_t>(length2)]();
}

void Array_I32_2D::release()
{
    if (!m_data)
        return;
    // Needs m_length1 as it was at allocation, so the sizes may change only after the rows are
    // freed.
    for (int32_t i1 = 0; i1 < m_length1; ++i1)
        delete[] m_data[i1];
    delete[] m_data;
    m_data = nullptr;
}

void Array_I32_2D::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null", __LINE__, kSource);
        return;
    }
    buffer->putInt32(Magic);
    buffer->putInt32(m_length1);
    buffer->putInt32(m_length2);
    for (int32_t i1 = 0; i1 < m_length1; ++i1) {
        const int32_t* row = m_data[i1];
        for (int32_t i2 = 0; i2 < m_length2; ++i2)
            buffer->putInt32(row[i2]);
    }
    serialize_base(buffer);
}

int32_t Array_I32_2D::get(int32_t i1, int32_t i2) const
{
    if (i1 < 0 || i2 < 0 || i1 >= m_length1 || i2 >= m_length2) {
        Errors::handle("Bad index", __LINE__, kSource);
        // A cell can hold this value too, so only the report tells a bad index apart.
        return kBadValue;
    }
    return m_data[i1][i2];
}

void Array_I32_2D::put(int32_t i1, int32_t i2, int32_t value)
{
    if (i1 < 0 || i2 < 0 || i1 >= m_length1 || i2 >= m_length2) {
        Errors::handle("Bad index", __LINE__, kSource);
        return;
    }
    m_data[i1][i2] = value;
}

void Array_I32_2D::clear(int32_t value)
{
    for (int32_t i1 = 0; i1 < m_length1; ++i1)
        std::fill(m_data[i1], m_data[i1] + m_length2, value);
}

void Array_I32_2D::add(const std::shared_ptr<Array_I32_2D>& other)
{
    // A null grid or one of another shape changes nothing and reports nothing.
    if (!other || other->m_length1 != m_length1 || other->m_length2 != m_length2)
        return;
    for (int32_t i1 = 0; i1 < m_length1; ++i1) {
        int32_t* row = m_data[i1];
        const int32_t* source = other->m_data[i1];
        for (int32_t i2 = 0; i2 < m_length2; ++i2)
            row[i2] += source[i2];
    }
}

std::shared_ptr<Array_I32_2D> Array_I32_2D::clone()
{
    auto buffer = Buffer::instance(1000);
    serialize(buffer);
    // Back to the start, since serialize leaves the cursor behind the record and the constructor
    // reads from the cursor.
    buffer->m_position = 0;
    return std::make_shared<Array_I32_2D>(buffer);
}

} // namespace Velmora
