#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Velmora {

class Array_Float_1D;
class Array_Float_2D;
class FFT_1D;

// Separable two-dimensional transform of a float grid (rows along dimension 1, cells along
// dimension 2) into the wavenumber domain and back, with the same sign and 1/sqrt(n) scaling
// as FFT_1D. Used as forward, optional filter or caller's work on "Real"/"Imag", inverse.
// One object serves one thread; its arrays are reused while the sizes stay.
class FFT_2D {
public:
    FFT_2D();

    FFT_2D(const FFT_2D&) = delete;
    FFT_2D& operator=(const FFT_2D&) = delete;

    void power_of_two(int32_t length1, int32_t length2);
    std::shared_ptr<Array_Float_2D> array(const std::string& name);
    void complex_to_complex(int32_t direction);

    void forward(std::shared_ptr<Array_Float_2D> a, int32_t direction);
    void forward(std::shared_ptr<Array_Float_2D> re, std::shared_ptr<Array_Float_2D> im, int32_t direction);
    void filter(double a, double b);
    void inverse(std::shared_ptr<Array_Float_2D> out);

    bool ready() const { return m_ready; }
    int32_t power1() const { return m_power1; }
    int32_t power2() const { return m_power2; }

private:
    // Sizes the transform for an input of length1 x length2 and clears both work grids; false
    // (nothing cleared) when the size is refused.
    bool beginForward(int32_t length1, int32_t length2, int32_t direction);

    bool m_ready = false;
    std::map<std::string, std::shared_ptr<Array_Float_2D>> m_arrays;
    std::shared_ptr<FFT_1D> m_fft1;
    std::shared_ptr<FFT_1D> m_fft2;
    std::shared_ptr<Array_Float_1D> m_work1Real;
    std::shared_ptr<Array_Float_1D> m_work1Imag;
    std::shared_ptr<Array_Float_1D> m_work2Real;
    std::shared_ptr<Array_Float_1D> m_work2Imag;
    int32_t m_power1 = 1;
    int32_t m_power2 = 1;
    int32_t m_inputLength1 = 0;
    int32_t m_inputLength2 = 0;
    int32_t m_direction = -1;
};

} // namespace Velmora
