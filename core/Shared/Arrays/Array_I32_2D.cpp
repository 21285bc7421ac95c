/*
 * Gives a 32-bit integer grid checked cell access, a cell-by-cell sum with another grid, and
 * copying through its record. Single-cell calls check their indices, while the sum compares the
 * shapes once and then walks the rows unchecked.
 */
#include "Shared/Arrays/Array_I32_2D.h"

namespace Velmora {

namespace {
constexpr int32_t kBadValue = -999999;
} // namespace

Array_I32_2D::Array_I32_2D(int32_t length1, int32_t length2)
{
    create(length1, length2);
}

Array_I32_2D::Array_I32_2D(const std::shared_ptr<Buffer>& buffer)
{
    readRecord(buffer);
}

Array_I32_2D::~Array_I32_2D() = default;

std::shared_ptr<Array_I32_2D> Array_I32_2D::instance(int32_t length1, int32_t length2)
{
    return std::make_shared<Array_I32_2D>(length1, length2);
}

int32_t Array_I32_2D::get(int32_t i1, int32_t i2) const
{
    return checkIndex(i1, i2) ? m_data[i1][i2] : kBadValue;
}

void Array_I32_2D::put(int32_t i1, int32_t i2, int32_t value)
{
    if (checkIndex(i1, i2))
        m_data[i1][i2] = value;
}

void Array_I32_2D::add(const std::shared_ptr<Array_I32_2D>& other)
{
    // A null or differently shaped grid leaves this one unchanged, without a report. Equal shapes
    // are what keep both row pointers in bounds below.
    if (!other || other->m_length1 != m_length1 || other->m_length2 != m_length2)
        return;
    for (int32_t i1 = 0; i1 < m_length1; ++i1) {
        int32_t* row = m_data[i1];
        const int32_t* source = other->m_data[i1];
        // Sums have to stay within int32_t, as signed overflow is undefined.
        for (int32_t i2 = 0; i2 < m_length2; ++i2)
            row[i2] += source[i2];
    }
}

std::shared_ptr<Array_I32_2D> Array_I32_2D::clone()
{
    return cloneRecord();
}

} // namespace Velmora
