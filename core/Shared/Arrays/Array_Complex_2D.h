#pragma once

#include <complex>
#include <cstdint>
#include <map>
#include <memory>

namespace Velmora {

// Complex double matrix: m_length1 rows of m_length2 cells. Also the determinant of small square
// matrices by cofactor expansion, plain and with reused work arrays.
class Array_Complex_2D {
public:
    Array_Complex_2D(int32_t length1, int32_t length2);
    virtual ~Array_Complex_2D();

    Array_Complex_2D(const Array_Complex_2D&) = delete;
    Array_Complex_2D& operator=(const Array_Complex_2D&) = delete;

    // Outside: "Bad index"; get gives 0, put and add change nothing.
    std::complex<double> get(int32_t i, int32_t j) const;
    void put(int32_t i, int32_t j, const std::complex<double>& value);
    void add(int32_t i, int32_t j, const std::complex<double>& value);

    void normalize();
    void copy_from(const std::shared_ptr<Array_Complex_2D>& other);

    std::complex<double> determinant();
    std::complex<double> determinant_slow();
    std::complex<double> det(const std::shared_ptr<Array_Complex_2D>& matrix, int32_t order);

    static std::shared_ptr<Array_Complex_2D> random_square(int32_t n);
    static void test();

    int32_t m_length1 = 1;
    int32_t m_length2 = 1;
    std::complex<double>** m_data = nullptr;
    // Work arrays of determinant, one per order, kept for later calls.
    std::map<int32_t, std::shared_ptr<Array_Complex_2D>> m_scratch;

private:
    bool determinantGuard(std::complex<double>& result) const;
    const std::shared_ptr<Array_Complex_2D>& scratch(int32_t order);
};

} // namespace Velmora
