#include "Shared/Arrays/Array_Complex_1D.h"

namespace Velmora {

Array_Complex_1D::Array_Complex_1D(uint64_t length)
    : m_length(length)
    , m_data(new std::complex<double>[length]())
{
}

Array_Complex_1D::~Array_Complex_1D()
{
    delete[] m_data;
}

} // namespace Velmora
