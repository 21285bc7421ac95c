/*
 * Builds a 16-bit array from a buffer record or a length; a length of 3 still allocates 10 cells.
 */
#include "Shared/Arrays/Array_I16_1D.h"

#include <algorithm>

namespace Velmora {

Array_I16_1D::Array_I16_1D(uint64_t length)
{
    allocate(std::max(length, MinimumLength));
}

Array_I16_1D::Array_I16_1D(const std::shared_ptr<Buffer>& buffer)
{
    readRecord(buffer);
}

Array_I16_1D::~Array_I16_1D() = default;

} // namespace Velmora
