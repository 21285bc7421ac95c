/*
 * Checks FFT_1D against two references: a double-precision direct sum, compared within a
 * tolerance, and a plain float butterfly transform, compared bit for bit at several vector widths
 * and cache block sizes. Other tests cover what is built on the spectrum: magnitude search,
 * single-bin editing, analytic signals and cepstra. The vector width and cache block are static
 * settings shared by all FFT_1D objects, so guard objects reset them at scope end. Calls expected
 * to fail run inside capture, which records the reports and printed lines.
 */
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Numerics/FFT_1D.h"
#include "Shared/Base/KeyNames.h"

#include "Capture.h"
#include "SignalFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <functional>
#include <limits>
#include <random>
#include <string>
#include <utility>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// With cyclesPerSample = k / n and whole k, the wave fits the window exactly, so its energy sits
// in bins k and n - k without leakage. A phase of pi / 2 turns the cosine into a negative sine.
std::vector<float> cosine(size_t n, double cyclesPerSample, double phase = 0.0)
{
    std::vector<float> v(n);
    for (size_t t = 0; t < n; ++t)
        v[t] = static_cast<float>(std::cos(2.0 * M_PI * cyclesPerSample * static_cast<double>(t) + phase));
    return v;
}

// (1/sqrt(N)) sum x[t] exp(i direction 2 pi t k / N) of the input padded with zeros to N.
std::vector<std::complex<double>> naiveDft(const std::vector<float>& x, int N, int direction)
{
    // The inner loop stops at the end of x because padded samples would add zero. The cost is N
    // times x.size(), so this reference is used for short transforms only.
    std::vector<std::complex<double>> out(static_cast<size_t>(N));
    for (int k = 0; k < N; ++k) {
        std::complex<double> sum = 0;
        for (size_t t = 0; t < x.size(); ++t) {
            // The leading double factors keep the whole product in floating point, so t * k cannot
            // overflow an int.
            const double angle = direction * 2.0 * M_PI * static_cast<double>(t) * k / N;
            sum += static_cast<double>(x[t]) * std::complex<double>(std::cos(angle), std::sin(angle));
        }
        out[static_cast<size_t>(k)] = sum / std::sqrt(static_cast<double>(N));
    }
    return out;
}

// The transform written the long way: one sine/cosine call per butterfly group, groups in
// the outer loop. The object's twiddle table must reproduce it bit for bit.
void groupByGroupTransform(int direction, int n, float* re, float* im)
{
    // The scale is rounded in float at each step, and the bit comparison depends on this exact
    // rounding. It is the same for both directions.
    const float g = std::sqrt(1.0f / static_cast<float>(n));
    int j = 0;
    for (int i = 0; i < n; ++i) {
        // Each pair is visited twice, and j >= i acts on one visit only; a second swap would undo
        // the first and scale twice. When j equals i, the saved tr and ti ensure the value is
        // scaled once.
        if (j >= i) {
            const float tr = re[j], ti = im[j];
            re[j] = re[i] * g;
            im[j] = im[i] * g;
            re[i] = tr * g;
            im[i] = ti * g;
        }
        // Adds one to j with its bits reversed: set bits are cleared from the top down, then the
        // next one is set. For n = 8, j runs 0, 4, 2, 6, 1, 5, 3, 7. After the last index b
        // reaches 0, and the b >= 1 test ends the loop.
        int b = n / 2;
        while (b >= 1 && j >= b) {
            j -= b;
            b /= 2;
        }
        j += b;
    }
    const float theta = static_cast<float>(direction) * 3.1415927f;
    // One pass per stage, with half = 1, 2, 4 for n = 8. Each stage combines finished transforms
    // of length half into transforms of length step.
    for (int half = 1, step = 2; half < n; half = step, step *= 2) {
        const float w = theta / static_cast<float>(half);
        for (int m = 0; m < half; ++m) {
            // The angle is rounded to float before the double-precision sine and cosine, and the
            // results are rounded again. Computing the angle in double would change the low bits.
            const float angle = static_cast<float>(m) * w;
            const float c = static_cast<float>(std::cos(static_cast<double>(angle)));
            const float s = static_cast<float>(std::sin(static_cast<double>(angle)));
            // For n = 8, half = 2 and m = 1 this visits i = 1 and 5, paired with 3 and 7.
            for (int i = m; i < n; i += step) {
                const float tr = re[i + half] * c - im[i + half] * s;
                const float ti = im[i + half] * c + re[i + half] * s;
                // The upper outputs are written first because they need the old re[i] and im[i],
                // which the next two lines overwrite.
                re[i + half] = re[i] - tr;
                im[i + half] = im[i] - ti;
                re[i] += tr;
                im[i] += ti;
            }
        }
    }
}

// The vector forms narrowed for one scope, the widest again after it even when an assertion
// leaves early.
struct VectorWidth {
    // The limit is static, so it also applies to FFT_1D objects that already exist.
    explicit VectorWidth(int bits) { FFT_1D::limitVectorWidth(bits); }
    ~VectorWidth() { FFT_1D::limitVectorWidth(512); }
    // A copy would have its own destructor and lift the limit while the first guard is still in
    // scope.
    VectorWidth(const VectorWidth&) = delete;
    VectorWidth& operator=(const VectorWidth&) = delete;
};

// Each length at each vector width (the forms for 512 and 256 bits run where the processor has
// them; elsewhere those cases repeat a narrower one).
std::vector<std::pair<int, int>> lengthsAtEveryWidth(const std::vector<int>& lengths)
{
    // Pairs are (length, bits), grouped by width. Two lengths give six pairs, with both lengths at
    // 512 first.
    std::vector<std::pair<int, int>> cases;
    for (int bits : {512, 256, 128})
        for (int n : lengths)
            cases.emplace_back(n, bits);
    return cases;
}

} // namespace

TEST(FFT1D, ForwardMatchesNaiveDftOfPaddedInput)
{
    struct Case {
        size_t n;
        int N;
        uint64_t arrayLength;
    };
    // The lengths 3, 7 and 1000 all need padding. For transforms of 4 and 8 the arrays still hold
    // 10 values, so array length and transform length must not be confused.
    for (const Case c : {Case{3, 4, 10}, Case{7, 8, 10}, Case{1000, 1024, 1024}}) {
        for (int direction : {-1, 1}) {
            SCOPED_TRACE("n " + std::to_string(c.n) + " direction " + std::to_string(direction));
            const auto x = randomValues(c.n, static_cast<unsigned>(c.n));
            FFT_1D fft;
            ASSERT_TRUE(fft.forward(floats(x), direction));
            EXPECT_EQ(fft.powerOfTwo(), c.N);
            EXPECT_EQ(fft.mostRecentLength(), static_cast<int>(c.n));
            auto re = fft.array(FFT_Strings::Real);
            auto im = fft.array(FFT_Strings::Imag);
            ASSERT_EQ(re->length(), c.arrayLength);
            const auto ref = naiveDft(x, c.N, direction);
            // The tolerance is relative to the largest bin, since float rounding error follows the
            // overall size of the spectrum and not that of a single small bin.
            double largest = 0;
            for (const auto& z : ref)
                largest = std::max(largest, std::abs(z));
            for (int k = 0; k < c.N; ++k) {
                EXPECT_NEAR(re->m_data[k], ref[k].real(), 1e-5 * largest) << "bin " << k;
                EXPECT_NEAR(im->m_data[k], ref[k].imag(), 1e-5 * largest) << "bin " << k;
            }
        }
    }
}

TEST(FFT1D, TwiddleTableKeepsEveryBitOfTheGroupByGroupTransform)
{
    // Every length from 2 to 65536, so that each vector form and each mix of cache blocks and
    // whole-array stages runs; at every vector width.
    for (int bits : {512, 256, 128}) {
        // Declared inside the loop, so the limit is lifted and set anew for each width.
        const VectorWidth vectors(bits);
        for (int n = 2; n <= 65536; n *= 2) {
            for (int direction : {-1, 1}) {
                auto re = randomValues(static_cast<size_t>(n), 11 + static_cast<unsigned>(n));
                auto im = randomValues(static_cast<size_t>(n), 12 + static_cast<unsigned>(n));
                // Copies are taken before the call because complexToComplex overwrites its
                // arguments.
                auto re2 = re, im2 = im;
                FFT_1D fft;
                fft.complexToComplex(direction, n, re.data(), im.data());
                groupByGroupTransform(direction, n, re2.data(), im2.data());
                // Comparing bytes is stricter than comparing floats: it also tells -0.0 from 0.0.
                EXPECT_EQ(0, std::memcmp(re.data(), re2.data(), re.size() * sizeof(float)))
                    << n << " " << direction << " " << bits;
                EXPECT_EQ(0, std::memcmp(im.data(), im2.data(), im.size() * sizeof(float)))
                    << n << " " << direction << " " << bits;
            }
        }
    }
}

TEST(FFT1D, ImpulseGivesFlatSpectrumAndRoundTripsReturnTheInput)
{
    // A unit sample at t = 0 contributes the same amount to every bin, 1/sqrt(128) or about
    // 0.0884, as 100 samples are padded to 128.
    std::vector<float> impulse(100, 0.0f);
    impulse[0] = 1.0f;
    FFT_1D fft;
    ASSERT_TRUE(fft.forward(floats(impulse), -1));
    auto re = fft.array(FFT_Strings::Real);
    auto im = fft.array(FFT_Strings::Imag);
    for (int k = 0; k < 128; ++k) {
        EXPECT_NEAR(re->m_data[k], 1.0 / std::sqrt(128.0), 1e-7);
        EXPECT_EQ(im->m_data[k], 0.0f);
    }

    // The same object is used again with longer input and both directions, so inverse must follow
    // the latest forward call.
    for (int direction : {-1, 1}) {
        const auto x = randomValues(300, 5);
        ASSERT_TRUE(fft.forward(floats(x), direction));
        auto out = Array_Float_1D::instance(300);
        // The fill of 99 exposes samples that inverse fails to write.
        out->clear(99.0f);
        ASSERT_TRUE(fft.inverse(out));
        for (size_t t = 0; t < x.size(); ++t)
            EXPECT_NEAR(out->m_data[t], x[t], 1e-5) << "direction " << direction << " t " << t;
    }

    // A longer output keeps its length; the part beyond the input is zeroed.
    ASSERT_TRUE(fft.forward(floats(randomValues(20, 6)), -1));
    // Twenty samples use a transform of 32, so an output of 40 is longer than the transform as
    // well as the input. The fill of 5 shows whether positions 20 to 39 are really zeroed.
    auto longer = Array_Float_1D::instance(40);
    longer->clear(5.0f);
    ASSERT_TRUE(fft.inverse(longer));
    EXPECT_EQ(longer->length(), 40u);
    for (uint64_t t = 20; t < 40; ++t)
        EXPECT_EQ(longer->m_data[t], 0.0f);
}

TEST(FFT1D, SizingKeepsArraysWhileTheLengthFitsAndNewArraysReadZero)
{
    FFT_1D fft;
    ASSERT_TRUE(fft.forward(floats(randomValues(1000, 1)), -1));
    EXPECT_EQ(fft.powerOfTwo(), 1024);
    // Holding this pointer keeps the first array alive, so a later array cannot reuse its address
    // and the pointer comparisons below are reliable.
    auto real = fft.array(FFT_Strings::Real);

    // 600 samples still need 1024, so the arrays are kept.
    ASSERT_TRUE(fft.forward(floats(randomValues(600, 2)), -1));
    EXPECT_EQ(fft.powerOfTwo(), 1024);
    EXPECT_EQ(fft.array(FFT_Strings::Real).get(), real.get());

    // 500 samples need only 512, so the arrays are replaced even though the old ones would have
    // been large enough.
    ASSERT_TRUE(fft.forward(floats(randomValues(500, 3)), -1));
    EXPECT_EQ(fft.powerOfTwo(), 512);
    EXPECT_NE(fft.array(FFT_Strings::Real).get(), real.get());
    EXPECT_EQ(fft.array(FFT_Strings::Real)->length(), 512u);

    // Asking for a name not used before creates an array of the current length.
    auto fresh = fft.array("Scratch");
    ASSERT_EQ(fresh->length(), 512u);
    for (uint64_t i = 0; i < fresh->length(); ++i)
        ASSERT_EQ(fresh->m_data[i], 0.0f);
}

TEST(FFT1D, TransformLengthIsTheNextPowerOfTwoFromFour)
{
    // Lengths below 4, negative ones included, give 4, and exact powers stay as they are. The
    // largest int32_t gives 2^30 because 2^31 does not fit the type, so there the result is
    // smaller than the argument.
    const std::vector<std::pair<int32_t, int32_t>> cases{{-5, 4},     {0, 4},       {3, 4},    {4, 4},
                                                         {5, 8},      {1000, 1024}, {1024, 1024},
                                                         {1025, 2048}, {std::numeric_limits<int32_t>::max(), 1 << 30}};
    for (const auto& [n, p] : cases)
        EXPECT_EQ(FFT_1D::powerOfTwoAtLeast(n), p) << n;
    EXPECT_EQ(FFT_1D::floatArrayLength(4), 10u);
    EXPECT_EQ(FFT_1D::floatArrayLength(16), 16u);
}

TEST(FFT1D, InverseWithoutSpectrumAndShortInputsAreRefused)
{
    FFT_1D fft;
    auto out = Array_Float_1D::instance(10);
    // No forward call has been made yet, so there is nothing to invert.
    Captured c = capture([&] { EXPECT_FALSE(fft.inverse()); });
    EXPECT_EQ(c.reports, 1);
    EXPECT_TRUE(c.has("m_mostRecentLength < 2"));

    // A good spectrum comes first, to show that a refused forward invalidates it: the recorded
    // length drops to -1 and inverse then refuses instead of returning the old data.
    ASSERT_TRUE(fft.forward(floats(randomValues(50, 1)), -1));
    c = capture([&] { EXPECT_FALSE(fft.forward(floats({1.0f, 2.0f}), -1)); });
    EXPECT_TRUE(c.has("(inputReal->length() <= 2)"));
    EXPECT_EQ(fft.mostRecentLength(), -1);
    c = capture([&] { EXPECT_FALSE(fft.inverse(out)); });
    EXPECT_TRUE(c.has("m_mostRecentLength < 2"));
    EXPECT_FALSE(fft.compute_magnitude_phase_power());

    // Three calls, one report each: a null input, halves of unequal length, and magnitudes
    // requested without a spectrum.
    c = capture([&] {
        EXPECT_FALSE(fft.forward(nullptr, -1));
        EXPECT_FALSE(fft.forward(floats({1, 2, 3}), floats({1, 2, 3, 4}), -1));
        EXPECT_EQ(fft.magnitude(), nullptr);
    });
    EXPECT_EQ(c.reports, 3);
    EXPECT_TRUE(c.has("Input arrays null"));
    EXPECT_TRUE(c.has("inputReal->length() != inputImag->length()"));
    EXPECT_TRUE(c.has("could not compute magphase"));
}

TEST(FFT1D, ComplexInputMatchesNaiveDft)
{
    const auto re = randomValues(13, 7);
    const auto im = randomValues(13, 8);
    FFT_1D fft;
    ASSERT_TRUE(fft.forward(floats(re), floats(im), -1));
    ASSERT_EQ(fft.powerOfTwo(), 16);
    const auto a = naiveDft(re, 16, -1);
    const auto b = naiveDft(im, 16, -1);
    for (int k = 0; k < 16; ++k) {
        // The transform is linear, so the spectrum of re + i·im is A + iB, where A and B are the
        // spectra of the two real inputs.
        const std::complex<double> expected = a[k] + std::complex<double>(0, 1) * b[k];
        EXPECT_NEAR(fft.array(FFT_Strings::Real)->m_data[k], expected.real(), 1e-5);
        EXPECT_NEAR(fft.array(FFT_Strings::Imag)->m_data[k], expected.imag(), 1e-5);
    }
    // The outputs have the 13 samples of the input, although the transform has 16.
    auto backRe = Array_Float_1D::instance(13);
    auto backIm = Array_Float_1D::instance(13);
    ASSERT_TRUE(fft.inverse(backRe, backIm));
    for (size_t t = 0; t < 13; ++t) {
        EXPECT_NEAR(backRe->m_data[t], re[t], 1e-5);
        EXPECT_NEAR(backIm->m_data[t], im[t], 1e-5);
    }
}

TEST(FFT1D, IndexAtMaxMagnitudeScansTheLowerHalfOfTheTransform)
{
    FFT_1D fft;
    // A real cosine also peaks at the mirror bin 256 - 37 = 219. The scan covers the lower half,
    // so the answer is 37.
    ASSERT_TRUE(fft.forward(floats(cosine(256, 37.0 / 256)), -1));
    EXPECT_EQ(fft.index_at_max_magnitude(), 37);
    // The search fills the magnitudes itself, as no call to compute them was made before.
    EXPECT_TRUE(fft.magPhaseValid());

    // With every magnitude equal to zero the answer is bin 0.
    ASSERT_TRUE(fft.forward(floats(std::vector<float>(64, 0.0f)), -1));
    EXPECT_EQ(fft.index_at_max_magnitude(), 0);

    // The Nyquist bin is the largest, bin 1 the largest below it.
    struct Case {
        std::vector<float> x;
        int N;
    };
    // For the first input the scaled magnitudes are 0, 0.5, 2, 0.5, so a scan that included bin 2
    // would return 2 and not 1.
    for (const Case& c : {Case{{1.5f, -1.0f, 0.5f, -1.0f}, 4},
                          Case{[] {
                                   // The alternating part puts 8 / sqrt(8), about 2.83, in bin 4,
                                   // and the weak cosine puts 1.2 / sqrt(8), about 0.42, in bin 1.
                                   std::vector<float> v(8);
                                   for (int t = 0; t < 8; ++t)
                                       v[t] = static_cast<float>((t % 2 ? -1.0 : 1.0) + 0.3 * std::cos(2 * M_PI * t / 8));
                                   return v;
                               }(),
                               8}}) {
        ASSERT_TRUE(fft.forward(floats(c.x), -1));
        ASSERT_EQ(fft.powerOfTwo(), c.N);
        EXPECT_EQ(fft.index_at_max_magnitude(), 1) << "N " << c.N;
    }
}

TEST(FFT1D, SingleFrequencyLeavesOneComplexExponential)
{
    const int k = 9;
    FFT_1D fft;
    // The phase of 0.4 gives the bin both a real and an imaginary part, so a sign or swap error in
    // either would show.
    ASSERT_TRUE(fft.forward(floats(cosine(128, 9.0 / 128, 0.4)), -1));
    // The value is copied now, because inverse overwrites these arrays with the time signal.
    const std::complex<double> bin(fft.array(FFT_Strings::Real)->m_data[k], fft.array(FFT_Strings::Imag)->m_data[k]);
    // The mirror bin 119 is cleared as well, so the inverse is a rotating complex exponential and
    // not a real cosine. That is why the imaginary part is checked too.
    fft.single_freq(k);
    // Without an output argument, the result is left in the object's own "Real" and "Imag" arrays.
    ASSERT_TRUE(fft.inverse());
    auto re = fft.array(FFT_Strings::Real);
    auto im = fft.array(FFT_Strings::Imag);
    for (int t = 0; t < 128; ++t) {
        const std::complex<double> expected =
            bin / std::sqrt(128.0) * std::polar(1.0, 2.0 * M_PI * k * t / 128.0);
        EXPECT_NEAR(re->m_data[t], expected.real(), 1e-6);
        EXPECT_NEAR(im->m_data[t], expected.imag(), 1e-6);
    }
}

TEST(FFT1D, NukeLargestFrequencyRemovesOnlyAStandOutPair)
{
    // The unit cosine gives bins 20 and 236 a magnitude near 128 / 16 = 8, far above the added
    // noise.
    auto x = cosine(256, 20.0 / 256);
    const auto noise = randomValues(256, 3);
    for (size_t t = 0; t < x.size(); ++t)
        x[t] += 0.01f * noise[t];
    FFT_1D fft;
    ASSERT_TRUE(fft.forward(floats(x), -1));
    auto re = fft.array(FFT_Strings::Real);
    auto im = fft.array(FFT_Strings::Imag);
    // A copy is needed because the bins are cleared in place.
    const std::vector<float> before(re->m_data, re->m_data + 256);
    EXPECT_TRUE(fft.nukeLargestFreq(2.0f));
    for (int k = 0; k < 256; ++k) {
        // Both bins of the pair must go: clearing one alone would leave a spectrum that no longer
        // belongs to a real signal.
        if (k == 20 || k == 236) {
            EXPECT_EQ(re->m_data[k], 0.0f);
            EXPECT_EQ(im->m_data[k], 0.0f);
        } else {
            EXPECT_EQ(re->m_data[k], before[k]) << k;
        }
    }

    // An impulse gives every bin the same magnitude, 1/16, so none stands out and the spectrum
    // must stay unchanged.
    std::vector<float> impulse(256, 0.0f);
    impulse[0] = 1.0f;
    ASSERT_TRUE(fft.forward(floats(impulse), -1));
    // re still refers to the working array, since a second input of 256 samples keeps the arrays.
    const std::vector<float> flat(re->m_data, re->m_data + 256);
    EXPECT_FALSE(fft.nukeLargestFreq(2.0f));
    EXPECT_EQ(std::vector<float>(re->m_data, re->m_data + 256), flat);
}

TEST(FFT1D, AnalyticSignalEnvelopeQuadratureAndPhaseRotation)
{
    const size_t n = 256;
    const double f = 10.0 / 256;
    const auto cos = cosine(n, f);
    // cos(x + pi/2) equals -sin(x), the result expected from both the quadrature and the
    // quarter-turn rotation.
    const auto negativeSine = cosine(n, f, M_PI / 2);

    FFT_1D fft;
    auto envelope = floats(cos);
    // These calls replace the contents of the array they are given, so each one gets a fresh copy
    // of the cosine.
    fft.hilbert_amplitude(envelope);
    auto quadrature = floats(cos);
    fft.hilbert(quadrature);
    auto rotated = floats(cos);
    fft.rotatePhase(static_cast<float>(M_PI / 2), rotated);
    for (size_t t = 0; t < n; ++t) {
        // Ten whole periods fit the window, so the envelope is flat right up to the ends and needs
        // no margin there.
        EXPECT_NEAR(envelope->m_data[t], 1.0, 1e-5) << t;
        EXPECT_NEAR(quadrature->m_data[t], negativeSine[t], 1e-5) << t;
        EXPECT_NEAR(rotated->m_data[t], negativeSine[t], 1e-5) << t;
    }

    // Three samples are left untouched without a report, and hilbert ignores null silently,
    // whereas rotatePhase reports it.
    auto shortTrace = floats({1.0f, 2.0f, 3.0f});
    Captured c = capture([&] {
        fft.rotatePhase(1.0f, shortTrace);
        fft.hilbert(nullptr);
    });
    EXPECT_EQ(c.reports, 0);
    EXPECT_EQ(shortTrace->m_data[0], 1.0f);
    EXPECT_EQ(shortTrace->m_data[2], 3.0f);
    c = capture([&] { fft.rotatePhase(1.0f, nullptr); });
    EXPECT_TRUE(c.has("input.get() == nullptr"));
}

TEST(FFT1D, CepstrumFloorsEmptyBinsAndRebuildsTheTrace)
{
    // A constant trace has energy in bin 0 only; every other bin takes the floors.
    for (size_t n : {size_t(8), size_t(64)}) {
        FFT_1D fft;
        Captured c = capture([&] { EXPECT_TRUE(fft.cepstral_forward(floats(std::vector<float>(n, 1.0f)))); });
        EXPECT_EQ(c.reports, 0) << c.out;
        EXPECT_NE(c.out.find("FFT_1D::cepstral_compute compute_magnitude_phase_power OK\n"), std::string::npos);
        const int N = fft.powerOfTwo();
        auto logReal = fft.array(FFT_Strings::Log_Real);
        auto logPower = fft.array(FFT_Strings::Log_Power);
        // The logarithm of an empty bin would be minus infinity; the floor keeps it finite. Bin 1
        // stands for the empty bins.
        EXPECT_EQ(logReal->m_data[1], -27.631021f);
        EXPECT_EQ(fft.array(FFT_Strings::Log_Imag)->m_data[1], 0.0f);
        EXPECT_EQ(logPower->m_data[1], std::log(1e-20f));
        // The three cepstra are FFT_1D objects of their own, with the same transform length as the
        // parent. A single infinite logarithm would spread through their transforms to every
        // value, so whole arrays are checked for finite values.
        for (const auto& sub : {fft.m_cepstrumComplex, fft.m_cepstrumReal, fft.m_cepstrumPower}) {
            ASSERT_TRUE(sub);
            EXPECT_EQ(sub->powerOfTwo(), N);
            for (const char* name : {"Real", "Imag", "Magnitude", "Phase", "Power"}) {
                auto a = sub->array(name);
                for (uint64_t i = 0; i < a->length(); ++i)
                    ASSERT_TRUE(std::isfinite(a->m_data[i])) << name << " " << i;
            }
        }
    }

    // Forward and backward through the complex cepstrum give the trace back.
    const auto x = randomValues(64, 21);
    // Separate objects make sure the rebuilt trace comes from the two cepstrum arrays passed over
    // and not from state kept by the analysis.
    FFT_1D analysis;
    FFT_1D synthesis;
    // Results are carried out of the lambda because a fatal assertion inside it would return from
    // the lambda only and let the test go on.
    bool forward = false, backward = false;
    capture([&] {
        forward = analysis.cepstral_forward(floats(x));
        backward = synthesis.cepstral_backward(analysis.m_cepstrumComplex->array(FFT_Strings::Real),
                                               analysis.m_cepstrumComplex->array(FFT_Strings::Imag));
    });
    ASSERT_TRUE(forward);
    ASSERT_TRUE(backward);
    // The rebuilt trace is found in the complex cepstrum object of the synthesis, not in the
    // arrays of the synthesis object itself.
    auto rebuilt = synthesis.m_cepstrumComplex->array(FFT_Strings::Real);
    for (size_t t = 0; t < x.size(); ++t)
        EXPECT_NEAR(rebuilt->m_data[t], x[t], 1e-4) << t;
}

TEST(FFT1D, CepstrumOfTooShortATraceFailsWithOneLine)
{
    struct Case {
        const char* name;
        std::shared_ptr<Array_Float_1D> trace;
        const char* report;
    };
    const std::vector<Case> cases = {
        {"null", nullptr, "Input arrays null"},
        {"one sample", floats({1.0f}), "(inputReal->length() <= 2)"},
        {"two samples", floats({1.0f, -1.0f}), "(inputReal->length() <= 2)"},
    };
    // One object serves all cases, so each failure also follows an earlier one.
    FFT_1D fft;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Starts as true, so the check below fails unless the call really returned false.
        bool ok = true;
        const Captured run = capture([&] { ok = fft.cepstral_forward(c.trace); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(run.reports, 1);
        EXPECT_TRUE(run.has(c.report)) << run.out;
        // One failure line and no line about magnitudes show that the work stops at the first
        // failed step.
        EXPECT_EQ(run.linesStartingWith("FFT_1D::cepstral_compute forward fail"), 1);
        EXPECT_TRUE(run.printed("FFT_1D::cepstral_compute forward fail"));
        EXPECT_EQ(run.linesStartingWith("FFT_1D::cepstral_compute compute_magnitude_phase_power"), 0);
    }
    // The object still serves a usable trace afterwards.
    const Captured next = capture([&] { EXPECT_TRUE(fft.cepstral_forward(floats(randomValues(8, 3)))); });
    EXPECT_EQ(next.reports, 0);
    EXPECT_TRUE(next.printed("FFT_1D::cepstral_compute compute_magnitude_phase_power OK"));

    // Rebuilding from a cepstrum of unequal halves fails the same way.
    const Captured back = capture([&] { EXPECT_FALSE(fft.cepstral_backward(floats({1, 2, 3, 4}), floats({1, 2, 3}))); });
    EXPECT_TRUE(back.printed("FFT_1D::cepstral_backward fail"));
    EXPECT_TRUE(back.has("inputReal->length() != inputImag->length()"));
}

TEST(FFT1D, CepstralHammingTapersFiveOrMoreValues)
{
    FFT_1D fft;
    // Four values are refused and stay as they were; five is the shortest length accepted here.
    auto four = floats({1, 1, 1, 1});
    EXPECT_FALSE(fft.cepstral_hamming(four, 0.0f));
    EXPECT_EQ(four->m_data[0], 1.0f);
    EXPECT_FALSE(fft.cepstral_hamming(nullptr, 0.0f));

    auto five = floats({2, 2, 2, 2, 2});
    EXPECT_TRUE(fft.cepstral_hamming(five, 0.1f));
    // The input of 2 is multiplied by 0.1, 0.6, 1.1, 0.6, 0.1, which is the argument 0.1 added to
    // a window of 0, 0.5, 1, 0.5, 0. The centre therefore ends above its input, at 2.2.
    const std::vector<double> expected{0.2, 1.2, 2.2, 1.2, 0.2};
    for (int i = 0; i < 5; ++i)
        EXPECT_NEAR(five->m_data[i], expected[i], 1e-6);
}

TEST(FFT1D, BadLengthsAndUncomparableSpectraChangeNothing)
{
    // A length that is not a power of two would send the butterflies past the end.
    FFT_1D fft;
    std::vector<float> re{1, 2, 3, 4, 5, 6}, im(6, 0.0f);
    const auto before = re;
    Captured c = capture([&] { fft.complexToComplex(-1, 6, re.data(), im.data()); });
    EXPECT_EQ(c.reports, 1);
    EXPECT_TRUE(c.has("n is not a power of two"));
    EXPECT_EQ(re, before);

    // A spectrum of NaN has no strongest bin to remove.
    ASSERT_TRUE(fft.forward(floats(randomValues(64, 4)), -1));
    // The spectrum is overwritten through the arrays the object works on, after a valid forward
    // call, so only the search for the strongest bin can refuse.
    fft.array(FFT_Strings::Real)->clear(std::nanf(""));
    fft.array(FFT_Strings::Imag)->clear(std::nanf(""));
    // Comparisons with NaN are false, so no bin can win. The call must return false and leave the
    // NaN values, not clear bin 0 by default.
    EXPECT_FALSE(fft.nukeLargestFreq(0.5f));
    EXPECT_TRUE(std::isnan(fft.array(FFT_Strings::Real)->m_data[0]));
}

TEST(FFT1D, ForwardFromTheInputKeepsEveryBitOfTheGroupByGroupTransform)
{
    // forward() permutes straight from the caller's arrays when the input fills the transform;
    // the spectrum must keep every bit of the plain transform of the padded copy, for real and
    // complex input, both directions, below and above the tiled permutation and the cache block,
    // and for an input that does not fill its transform.
    // (Float arrays hold at least 10 values, so the shortest input here is 16.)
    // Every power of two from 16 to 65536, at every vector width.
    std::vector<int> lengths = {1000};
    for (int n = 16; n <= 65536; n *= 2)
        lengths.push_back(n);
    // The added length of 1000 is the one that does not fill its transform; it is padded to 1024.
    for (const auto& [n, bits] : lengthsAtEveryWidth(lengths)) {
        const VectorWidth vectors(bits);
        for (int direction : {-1, 1}) {
            for (bool complex : {false, true}) {
                auto re = randomValues(static_cast<size_t>(n), 21 + static_cast<unsigned>(n));
                auto im = randomValues(static_cast<size_t>(n), 22 + static_cast<unsigned>(n));
                // A negative zero is planted because it equals 0.0 as a number and differs only in
                // its sign bit, which the byte comparison sees.
                re[1] = -0.0f;
                FFT_1D fft;
                auto a = Array_Float_1D::instance(static_cast<uint64_t>(n));
                auto b = Array_Float_1D::instance(static_cast<uint64_t>(n));
                std::copy(re.begin(), re.end(), a->m_data);
                std::copy(im.begin(), im.end(), b->m_data);
                ASSERT_TRUE(complex ? fft.forward(a, b, direction) : fft.forward(a, direction));
                const int length = FFT_1D::powerOfTwoAtLeast(n);
                // The reference starts as zeros over the full transform, so the tail is the
                // padding, and im2 stays zero when the input is real.
                std::vector<float> re2(static_cast<size_t>(length), 0.0f), im2(static_cast<size_t>(length), 0.0f);
                std::copy(re.begin(), re.end(), re2.begin());
                if (complex)
                    std::copy(im.begin(), im.end(), im2.begin());
                groupByGroupTransform(direction, length, re2.data(), im2.data());
                const float* got = fft.array(FFT_Strings::Real)->m_data;
                const float* gotIm = fft.array(FFT_Strings::Imag)->m_data;
                EXPECT_EQ(0, std::memcmp(got, re2.data(), re2.size() * sizeof(float)))
                    << n << " " << direction << " " << complex << " " << bits;
                EXPECT_EQ(0, std::memcmp(gotIm, im2.data(), im2.size() * sizeof(float)))
                    << n << " " << direction << " " << complex << " " << bits;
                // The work arrays beyond the transform stay zero.
                const auto array = fft.array(FFT_Strings::Real);
                for (uint64_t k = static_cast<uint64_t>(length); k < array->m_length; ++k)
                    ASSERT_EQ(array->m_data[k], 0.0f);
            }
        }
    }
}

TEST(FFT1D, EveryCacheBlockAndOneObjectOverManyLengthsKeepEveryBit)
{
    // The stages inside a block run 2,048 or 4,096 values at a time, by the cache; both must give
    // the bits of the plain transform, forward from the input (through the work area) and in
    // place, at every vector width. One object serves all lengths, longer and shorter again, so
    // a work area or table left from another length would show.
    struct CacheBlock {
        // The block size is static like the vector width. The destructor passes 0, so neither
        // tested size stays in force for later tests.
        explicit CacheBlock(int values) { FFT_1D::setCacheBlock(values); }
        ~CacheBlock() { FFT_1D::setCacheBlock(0); }
        CacheBlock(const CacheBlock&) = delete;
        CacheBlock& operator=(const CacheBlock&) = delete;
    };
    std::vector<int> lengths;
    for (int n = 16; n <= 65536; n *= 2)
        lengths.push_back(n);
    // The falling run starts at 32768 to avoid repeating the peak, giving 13 lengths up and 12
    // down.
    for (int n = 32768; n >= 16; n /= 2)
        lengths.push_back(n);
    for (int block : {2048, 4096}) {
        const CacheBlock blocks(block);
        for (int bits : {512, 256, 128}) {
            const VectorWidth vectors(bits);
            // Created once per width and outside the length loop, so its tables and work area pass
            // from one length to the next.
            FFT_1D fft;
            for (int n : lengths) {
                for (int direction : {-1, 1}) {
                    const auto re = randomValues(static_cast<size_t>(n), 31 + static_cast<unsigned>(n));
                    const auto im = randomValues(static_cast<size_t>(n), 32 + static_cast<unsigned>(n));
                    // The reference works in place too, so it gets copies and the inputs stay
                    // intact for both calls under test.
                    auto expectRe = re, expectIm = im;
                    groupByGroupTransform(direction, n, expectRe.data(), expectIm.data());
                    ASSERT_TRUE(fft.forward(floats(re), floats(im), direction));
                    EXPECT_EQ(0, std::memcmp(fft.array(FFT_Strings::Real)->m_data, expectRe.data(),
                                             expectRe.size() * sizeof(float)))
                        << n << " " << direction << " " << bits << " " << block;
                    EXPECT_EQ(0, std::memcmp(fft.array(FFT_Strings::Imag)->m_data, expectIm.data(),
                                             expectIm.size() * sizeof(float)))
                        << n << " " << direction << " " << bits << " " << block;
                    // The second path runs on plain vectors instead of the object's arrays, right
                    // after forward has used the same object at the same length.
                    auto inPlaceRe = re, inPlaceIm = im;
                    fft.complexToComplex(direction, n, inPlaceRe.data(), inPlaceIm.data());
                    EXPECT_EQ(inPlaceRe, expectRe) << n << " " << direction << " " << bits << " " << block;
                    EXPECT_EQ(inPlaceIm, expectIm) << n << " " << direction << " " << bits << " " << block;
                }
            }
        }
    }
}
