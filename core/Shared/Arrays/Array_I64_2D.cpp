/*
 * Builds a 64-bit integer grid and checks the indices of each access; a stored -999999 cannot be
 * told from a failed read by value.
 */
#include "Shared/Arrays/Array_I64_2D.h"

namespace Velmora {

Array_I64_2D::Array_I64_2D(int32_t length1, int32_t length2)
{
    create(length1, length2);
}

Array_I64_2D::Array_I64_2D(const std::shared_ptr<Buffer>& buffer)
{
    readRecord(buffer);
}

Array_I64_2D::~Array_I64_2D() = default;

int64_t Array_I64_2D::get(int32_t i1, int32_t i2) const
{
    return checkIndex(i1, i2) ? m_data[i1][i2] : BadValue;
}

void Array_I64_2D::put(int32_t i1, int32_t i2, int64_t value)
{
    if (checkIndex(i1, i2))
        m_data[i1][i2] = value;
}

} // namespace Velmora
