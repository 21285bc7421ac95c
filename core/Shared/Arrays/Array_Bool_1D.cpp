#include "Shared/Arrays/Array_Bool_1D.h"

#include <algorithm>

namespace Velmora {

Array_Bool_1D::Array_Bool_1D(uint64_t length)
{
    allocate(std::max(length, MinimumLength));
}

Array_Bool_1D::Array_Bool_1D(const std::shared_ptr<Buffer>& buffer)
{
    readRecord(buffer);
}

Array_Bool_1D::~Array_Bool_1D() = default;

std::shared_ptr<Array_Bool_1D> Array_Bool_1D::instance(uint64_t length)
{
    return std::make_shared<Array_Bool_1D>(length);
}

} // namespace Velmora
