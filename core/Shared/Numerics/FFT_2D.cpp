/*
 * Transforms a float grid into wavenumbers and back by running 1D transforms over the rows and
 * then the columns of two padded work grids. A forward call sizes and zeroes the grids, copies the
 * input into their low-index corner and transforms them in place, so the spectrum stays there for
 * the filter or a caller to edit. The inverse overwrites that spectrum and relies on the direction
 * and input lengths the forward stored.
 */
#include "Shared/Numerics/FFT_2D.h"

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Numerics/FFT_1D.h"
#include "Shared/Base/KeyNames.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {
const char* const kSource = "Shared/fft";
} // namespace

// The length-4 work arrays are placeholders: both sizes start at 1 and an accepted size is at
// least 4, so the first successful power_of_two replaces them.
FFT_2D::FFT_2D()
    : m_fft1(FFT_1D::instance())
    , m_fft2(FFT_1D::instance())
    , m_work1Real(Array_Float_1D::instance(4))
    , m_work1Imag(Array_Float_1D::instance(4))
    , m_work2Real(Array_Float_1D::instance(4))
    , m_work2Imag(Array_Float_1D::instance(4))
{
}

void FFT_2D::power_of_two(int32_t length1, int32_t length2)
{
    m_ready = false;
    // A refused size keeps the old lengths and grids but leaves the object not ready, which makes
    // inverse reject them.
    if (length1 < 4 || length2 < 4)
        return;
    m_inputLength1 = length1;
    m_inputLength2 = length2;
    const int32_t p1 = FFT_1D::powerOfTwoAtLeast(length1);
    const int32_t p2 = FFT_1D::powerOfTwoAtLeast(length2);
    if (p1 != m_power1 || p2 != m_power2) {
        // The named grids have the old shape, so array() must make new ones; a pointer a caller
        // kept no longer leads to the spectrum. Input of 100 x 300 gives 128 x 512, and a later
        // 120 x 400 reuses those grids.
        m_arrays.clear();
        m_power1 = p1;
        m_power2 = p2;
        m_work1Real = Array_Float_1D::instance(static_cast<uint64_t>(p1));
        m_work1Imag = Array_Float_1D::instance(static_cast<uint64_t>(p1));
        m_work2Real = Array_Float_1D::instance(static_cast<uint64_t>(p2));
        m_work2Imag = Array_Float_1D::instance(static_cast<uint64_t>(p2));
    }
    m_ready = true;
}

std::shared_ptr<Array_Float_2D> FFT_2D::array(const std::string& name)
{
    auto& slot = m_arrays[name];
    if (!slot)
        slot = Array_Float_2D::instance(m_power1, m_power2);
    return slot;
}

void FFT_2D::complex_to_complex(int32_t direction)
{
    auto real = array(FFT_Strings::Real);
    auto imag = array(FFT_Strings::Imag);
    real->m_rangeStale = imag->m_rangeStale = true;
    float* wr = m_work2Real->m_data;
    float* wi = m_work2Imag->m_data;
    // Row pass: each row goes through the work arrays, which hold m_power2 values.
    for (int32_t i1 = 0; i1 < m_power1; ++i1) {
        std::copy_n(real->m_data[i1], m_power2, wr);
        std::copy_n(imag->m_data[i1], m_power2, wi);
        m_fft2->complexToComplex(direction, m_power2, wr, wi);
        std::copy_n(wr, m_power2, real->m_data[i1]);
        std::copy_n(wi, m_power2, imag->m_data[i1]);
    }
    wr = m_work1Real->m_data;
    wi = m_work1Imag->m_data;
    // Column pass: cells of a column lie in different rows, so they are gathered into contiguous
    // arrays for the 1D transform and scattered back.
    for (int32_t i2 = 0; i2 < m_power2; ++i2) {
        for (int32_t i1 = 0; i1 < m_power1; ++i1) {
            wr[i1] = real->m_data[i1][i2];
            wi[i1] = imag->m_data[i1][i2];
        }
        m_fft1->complexToComplex(direction, m_power1, wr, wi);
        for (int32_t i1 = 0; i1 < m_power1; ++i1) {
            real->m_data[i1][i2] = wr[i1];
            imag->m_data[i1][i2] = wi[i1];
        }
    }
}

bool FFT_2D::beginForward(int32_t length1, int32_t length2, int32_t direction)
{
    power_of_two(length1, length2);
    if (!m_ready)
        return false;
    m_direction = direction;
    // Reused grids still hold the previous result, and the input covers only part of them, so the
    // padding has to be zeroed here.
    array(FFT_Strings::Real)->clear(0.0f);
    array(FFT_Strings::Imag)->clear(0.0f);
    return true;
}

void FFT_2D::forward(std::shared_ptr<Array_Float_2D> a, int32_t direction)
{
    // Cleared before the null check, so that a rejected call cannot leave an earlier spectrum
    // ready for inverse.
    m_ready = false;
    if (!a)
        return;
    if (!beginForward(a->m_length1, a->m_length2, direction))
        return;
    auto real = array(FFT_Strings::Real);
    for (int32_t i = 0; i < m_inputLength1; ++i)
        std::copy_n(a->m_data[i], m_inputLength2, real->m_data[i]);
    complex_to_complex(direction);
}

void FFT_2D::forward(std::shared_ptr<Array_Float_2D> re, std::shared_ptr<Array_Float_2D> im, int32_t direction)
{
    m_ready = false;
    if (!re || !im)
        return;
    Errors::ok(re->m_length1 == im->m_length1, "Bad len", __LINE__, kSource);
    Errors::ok(re->m_length2 == im->m_length2, "Bad len", __LINE__, kSource);
    if (!beginForward(re->m_length1, re->m_length2, direction))
        return;
    auto real = array(FFT_Strings::Real);
    auto imag = array(FFT_Strings::Imag);
    for (int32_t i = 0; i < m_inputLength1; ++i) {
        std::copy_n(re->m_data[i], m_inputLength2, real->m_data[i]);
        // A smaller imaginary grid is read at its nearest cell, never past its end.
        const int32_t r = std::min(i, im->m_length1 - 1);
        for (int32_t j = 0; j < m_inputLength2; ++j)
            imag->m_data[i][j] = im->m_data[r][std::min(j, im->m_length2 - 1)];
    }
    complex_to_complex(direction);
}

void FFT_2D::filter(double a, double b)
{
    a = std::clamp(a, 0.025, 0.95);
    b = std::clamp(b, 0.025, 0.95);
    auto real = array(FFT_Strings::Real);
    auto imag = array(FFT_Strings::Imag);
    real->m_rangeStale = imag->m_rangeStale = true;
    const double p1 = m_power1;
    const double p2 = m_power2;
    for (int32_t i = 1; i < m_power1; ++i) {
        // Indices in the upper half stand for negative wavenumbers and fold back: with m_power1 =
        // 8, row 6 gives k1 = 2, like row 2. Then u = 2 * 2 / 8 / a, which is 1 for a = 0.5, so a
        // and b are cutoffs as fractions of the highest wavenumber.
        const int32_t k1 = i < m_power1 / 2 ? i : m_power1 - i;
        const double u = 2.0 * k1 / p1 / a;
        for (int32_t j = 1; j < m_power2; ++j) {
            const int32_t k2 = j < m_power2 / 2 ? j : m_power2 - j;
            const double v = 2.0 * k2 / p2 / b;
            // The cutoff is an ellipse with a hard edge; both parts are zeroed together to remove
            // the cell's whole complex value.
            if (std::sqrt(u * u + v * v) > 1.0) {
                real->m_data[i][j] = 0.0f;
                imag->m_data[i][j] = 0.0f;
            }
        }
    }
}

void FFT_2D::inverse(std::shared_ptr<Array_Float_2D> out)
{
    if (!m_ready || !out) {
        Errors::handle("Bad inpuits", __LINE__, kSource);
        return;
    }
    if (out->m_length1 != m_inputLength1 || out->m_length2 != m_inputLength2) {
        Errors::handle("Bad lens", __LINE__, kSource);
        return;
    }
    // The opposite sign undoes the forward: -1 is inverted with 1, and any other stored direction
    // with -1.
    complex_to_complex(m_direction == -1 ? 1 : -1);
    auto real = array(FFT_Strings::Real);
    out->m_rangeStale = true;
    // Only the input's extent is copied, which drops the padding.
    for (int32_t i = 0; i < m_inputLength1; ++i)
        std::copy_n(real->m_data[i], m_inputLength2, out->m_data[i]);
}

} // namespace Velmora
