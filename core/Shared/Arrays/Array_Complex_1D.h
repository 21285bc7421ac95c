#pragma once

#include <complex>
#include <cstdint>

namespace Velmora {

// A block of complex doubles, all zero at construction.
class Array_Complex_1D {
public:
    explicit Array_Complex_1D(uint64_t length);
    virtual ~Array_Complex_1D();

    Array_Complex_1D(const Array_Complex_1D&) = delete;
    Array_Complex_1D& operator=(const Array_Complex_1D&) = delete;

    uint64_t m_length = 0;
    std::complex<double>* m_data = nullptr;
};

} // namespace Velmora
