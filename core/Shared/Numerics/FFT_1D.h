#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Float_1D;

// The one discrete Fourier transform of the system: radix-2, single precision, scaled by
// 1/sqrt(N) in both directions so that the two directions undo each other. The object is a
// workspace: a forward transform leaves its spectrum in the work arrays "Real" and "Imag",
// which callers fetch by name and change in place before an inverse. One object serves one
// thread; keep it across traces so that the arrays are reused.
class FFT_1D {
public:
    FFT_1D();

    FFT_1D(const FFT_1D&) = delete;
    FFT_1D& operator=(const FFT_1D&) = delete;

    static std::shared_ptr<FFT_1D> instance();

    // The widest vector forms used, where the processor has them: 512 bits (AVX-512, the
    // default), 256 (AVX) or 128 (SSE2). All give the same bits: tests compare them.
    static void limitVectorWidth(int32_t bits);
    // The values per block of the stages that stay inside one: 2048 or 4096 (any other value:
    // chosen by the size of the L1 data cache, the default). All give the same bits.
    static void setCacheBlock(int32_t values);

    void resetPowerOfTwo(int32_t n);
    std::shared_ptr<Array_Float_1D> array(const std::string& name);

    void complexToComplex(int32_t direction, int32_t n, float* re, float* im);

    bool forward(std::shared_ptr<Array_Float_1D> re, int32_t direction);
    bool forward(std::shared_ptr<Array_Float_1D> re, std::shared_ptr<Array_Float_1D> im, int32_t direction);
    bool inverse();
    bool inverse(std::shared_ptr<Array_Float_1D> out);
    bool inverse(std::shared_ptr<Array_Float_1D> re, std::shared_ptr<Array_Float_1D> im);

    bool compute_magnitude_phase_power();
    std::shared_ptr<Array_Float_1D> magnitude();
    std::shared_ptr<Array_Float_1D> phase();
    int32_t index_at_max_magnitude();

    void single_freq(int32_t index);
    bool nukeLargestFreq(float factor);
    void rotatePhase(float angle, std::shared_ptr<Array_Float_1D> trace);
    void hilbert(std::shared_ptr<Array_Float_1D> trace);
    void hilbert_amplitude(std::shared_ptr<Array_Float_1D> trace);

    bool cepstral_forward(std::shared_ptr<Array_Float_1D> trace);
    bool cepstral_backward(std::shared_ptr<Array_Float_1D> re, std::shared_ptr<Array_Float_1D> im);
    bool cepstral_hamming(std::shared_ptr<Array_Float_1D> a, float offset);

    void randomQC();

    int32_t powerOfTwo() const { return m_powerOfTwo; }
    int32_t mostRecentLength() const { return m_mostRecentLength; }
    int32_t direction() const { return m_direction; }
    bool magPhaseValid() const { return m_magPhaseValid; }

    // The length a work array of the current size has: float arrays hold at least 10 values.
    uint64_t workLength() const;

    // Longest input accepted: the transform length must stay an int32 power of two.
    static constexpr int32_t MaximumLength = 1 << 30;

    // The transform length for n values: the smallest power of two not below n, at least 4 and
    // at most MaximumLength.
    static int32_t powerOfTwoAtLeast(int32_t n);
    // The length a new float array made for n values has: float arrays hold at least 10.
    static uint64_t floatArrayLength(int32_t n);

private:
    // Every forward starts here, so that a refused one leaves no spectrum behind.
    void beginForward(int32_t direction);
    // Both array forms: the checks, then forwardValues; im is read only for a complex input.
    bool forwardArrays(const Array_Float_1D* re, const Array_Float_1D* im, bool complex, int32_t direction);
    // Shared tail of both forward forms: the first n values of re (and im) at index 0.
    bool forwardValues(const float* re, const float* im, uint64_t n, int32_t direction);
    std::shared_ptr<Array_Float_1D> magPhaseArray(const std::string& name);
    void makeCepstra();
    bool analyticSignal(const std::shared_ptr<Array_Float_1D>& trace);
    void prepareTwiddles(int32_t n);
    void reverseBits(int32_t n, float g, float* re, float* im);
    // The permutation of reverseBits from separate input arrays (fromIm null: zeros). Where it
    // can, it runs the first butterfly stages too, with the twiddles c and s of all stages; it
    // returns the half-width of the first stage still to run.
    int32_t reverseBitsFrom(int32_t n, float g, const float* fromRe, const float* fromIm, float* re, float* im,
                            const float* c, const float* s);
    // The permutation of fromRe and fromIm (null: zeros) into re and im, with as many of the
    // first stages as the processor's forms run in that pass; returns the half-width of the first
    // stage still to run.
    int32_t permuteInto(int32_t n, float g, const float* fromRe, const float* fromIm, float* re, float* im,
                        int32_t direction);
    // The butterfly stages of a direction -1 or 1 transform from half-width first on, after the
    // permutation and the stages before first; the result goes to outRe and outIm where they are
    // given (written there by the last pass, or copied after the passes across blocks).
    void runAllStages(int32_t direction, int32_t n, float* re, float* im, int32_t first = 1, float* outRe = nullptr,
                      float* outIm = nullptr);
    // Arrays for the real and imaginary parts of an n-point transform, on cache lines.
    float* workArea(int32_t n);

    bool m_magPhaseValid = false;
    std::map<std::string, std::shared_ptr<Array_Float_1D>> m_arrays;
    int32_t m_powerOfTwo = 4;
    int32_t m_mostRecentLength = -1;
    int32_t m_direction = -1;

    // Twiddle factors of one transform length for both directions, stage after stage: the
    // same float values a per-group sine/cosine call gives, computed once per length; with them
    // the bit-reversed index of every position.
    // The four tables share one store; each starts one float past a 64-byte boundary, so that
    // the twiddles of a stage of 16 or more butterflies (from h - 1) load in whole lines.
    int32_t m_twiddleLength = 0;
    std::vector<float> m_twiddleStore;
    float* m_cosMinus = nullptr;
    float* m_sinMinus = nullptr;
    float* m_cosPlus = nullptr;
    float* m_sinPlus = nullptr;
    std::vector<int32_t> m_bitReverse;
    std::vector<float> m_tiles; // bit-reversal buffers
    std::vector<float> m_workStore; // see workArea

public:
    std::shared_ptr<FFT_1D> m_cepstrumComplex;
    std::shared_ptr<FFT_1D> m_cepstrumReal;
    std::shared_ptr<FFT_1D> m_cepstrumPower;
};

} // namespace Velmora
