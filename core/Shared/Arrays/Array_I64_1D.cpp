/*
 * Builds a 64-bit integer array from a buffer record or a length, with at least MinimumLength
 * cells.
 */
#include "Shared/Arrays/Array_I64_1D.h"

#include <algorithm>

namespace Velmora {

Array_I64_1D::Array_I64_1D(uint64_t length)
{
    allocate(std::max(length, MinimumLength));
}

Array_I64_1D::Array_I64_1D(const std::shared_ptr<Buffer>& buffer)
{
    readRecord(buffer);
}

Array_I64_1D::~Array_I64_1D() = default;

} // namespace Velmora
