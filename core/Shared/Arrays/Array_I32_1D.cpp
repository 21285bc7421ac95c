/*
 * Builds a 32-bit array from a buffer record or from a length raised to at least MinimumLength, so
 * a request for 0 cells gives 10.
 */
#include "Shared/Arrays/Array_I32_1D.h"

#include <algorithm>

namespace Velmora {

Array_I32_1D::Array_I32_1D(uint64_t length)
{
    allocate(std::max(length, MinimumLength));
}

Array_I32_1D::Array_I32_1D(const std::shared_ptr<Buffer>& buffer)
{
    readRecord(buffer);
}

Array_I32_1D::~Array_I32_1D() = default;

std::shared_ptr<Array_I32_1D> Array_I32_1D::instance(uint64_t length)
{
    return std::make_shared<Array_I32_1D>(length);
}

} // namespace Velmora
