/*
 * Checks FFT_2D through its public calls: forward fills named "Real" and "Imag" arrays padded to
 * powers of two, filter and complex_to_complex change those arrays in place, and inverse writes
 * the result into a grid supplied by the caller. The reference is either a direct double-precision
 * sum or the input itself after a round trip. Refused calls run inside capture, which counts the
 * reports, and their outputs are filled beforehand so that a stray write would show.
 */
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Numerics/FFT_2D.h"
#include "Shared/Base/KeyNames.h"

#include "Capture.h"
#include "SignalFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <complex>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// Cells are filled in row-major order, so cell (i, j) takes value i * columns + j of the random
// sequence. The factors are widened to size_t before multiplying, which keeps the product out of
// int.
std::shared_ptr<Array_Float_2D> randomGrid(int rows, int columns, unsigned seed)
{
    const auto v = randomValues(static_cast<size_t>(rows) * static_cast<size_t>(columns), seed);
    auto a = Array_Float_2D::instance(rows, columns);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < columns; ++j)
            a->m_data[i][j] = v[static_cast<size_t>(i) * static_cast<size_t>(columns) + static_cast<size_t>(j)];
    return a;
}

std::shared_ptr<Array_Float_2D> constantGrid(int rows, int columns, float value)
{
    auto a = Array_Float_2D::instance(rows, columns);
    a->clear(value);
    return a;
}

} // namespace

TEST(FFT2D, ForwardMatchesNaiveTwoDimensionalDft)
{
    struct Case {
        int rows, columns;
    };
    // The first case fills the transform exactly. The second, 6 x 13, is padded to the same 8 x
    // 16, so both share the expected sizes and the scale below.
    for (const Case c : {Case{8, 16}, Case{6, 13}}) {
        SCOPED_TRACE(std::to_string(c.rows) + " x " + std::to_string(c.columns));
        auto a = randomGrid(c.rows, c.columns, 3);
        FFT_2D fft;
        fft.forward(a, -1);
        // Fatal checks, because the loops below index the spectrum arrays as 8 x 16.
        ASSERT_TRUE(fft.ready());
        ASSERT_EQ(fft.power1(), 8);
        ASSERT_EQ(fft.power2(), 16);
        auto re = fft.array(FFT_Strings::Real);
        auto im = fft.array(FFT_Strings::Imag);
        // The factor is 1/sqrt(128), about 0.0884. The inverse uses the same factor, so a round
        // trip needs no further scaling.
        const double scale = 1.0 / std::sqrt(8.0 * 16.0);
        for (int k1 = 0; k1 < 8; ++k1) {
            for (int k2 = 0; k2 < 16; ++k2) {
                // Summing over the input cells alone is enough, since padded cells are zero and
                // add nothing. The negative angle matches direction -1.
                std::complex<double> sum = 0;
                for (int t1 = 0; t1 < c.rows; ++t1)
                    for (int t2 = 0; t2 < c.columns; ++t2)
                        sum += static_cast<double>(a->m_data[t1][t2]) *
                               std::polar(1.0, -2.0 * M_PI * (k1 * t1 / 8.0 + k2 * t2 / 16.0));
                EXPECT_NEAR(re->m_data[k1][k2], sum.real() * scale, 1e-5) << k1 << "," << k2;
                EXPECT_NEAR(im->m_data[k1][k2], sum.imag() * scale, 1e-5) << k1 << "," << k2;
            }
        }
    }
}

TEST(FFT2D, InverseReturnsTheInputAtPaddedSizes)
{
    // inverse is not told a direction, so the object itself has to undo whichever one forward was
    // given.
    for (int direction : {-1, 1}) {
        auto a = randomGrid(100, 300, 9);
        FFT_2D fft;
        fft.forward(a, direction);
        EXPECT_EQ(fft.power1(), 128);
        EXPECT_EQ(fft.power2(), 512);
        // The output has the size of the input, not the padded 128 x 512; the padding is dropped
        // on the way back.
        auto out = Array_Float_2D::instance(100, 300);
        fft.inverse(out);
        for (int i = 0; i < 100; ++i)
            for (int j = 0; j < 300; ++j)
                ASSERT_NEAR(out->m_data[i][j], a->m_data[i][j], 1e-5) << i << "," << j;
    }

    // Four is the smallest size used here that is accepted; the next test shows three rows being
    // refused.
    FFT_2D small;
    auto four = randomGrid(4, 4, 1);
    small.forward(four, -1);
    EXPECT_TRUE(small.ready());
    EXPECT_EQ(small.power1(), 4);
    auto out = Array_Float_2D::instance(4, 4);
    small.inverse(out);
    EXPECT_NEAR(out->m_data[3][3], four->m_data[3][3], 1e-6);
}

TEST(FFT2D, RefusedSizesAndBadOutputsAreReportedAndChangeNothing)
{
    FFT_2D fft;
    fft.forward(randomGrid(3, 100, 2), -1);
    EXPECT_FALSE(fft.ready());
    // The fill of 7 makes any write by the refused inverse visible.
    auto out = constantGrid(3, 100, 7.0f);
    Captured c = capture([&] { fft.inverse(out); });
    EXPECT_EQ(c.reports, 1);
    EXPECT_TRUE(c.has("Bad inpuits"));
    EXPECT_EQ(out->m_data[1][1], 7.0f);

    // A usable grid after a refused one makes the same object serve again, so the failures below
    // come from the outputs alone.
    fft.forward(randomGrid(100, 300, 2), -1);
    // One column short is enough for a refusal: the output must match the input's size exactly.
    auto wrong = constantGrid(100, 299, 7.0f);
    c = capture([&] {
        fft.inverse(wrong);
        fft.inverse(nullptr);
    });
    EXPECT_EQ(c.reports, 2);
    EXPECT_TRUE(c.has("Bad lens"));
    EXPECT_TRUE(c.has("Bad inpuits"));
    for (int i = 0; i < 100; ++i)
        for (int j = 0; j < 299; ++j)
            ASSERT_EQ(wrong->m_data[i][j], 7.0f);

    // Inputs of different sizes are reported and the transform goes on, reading the smaller
    // grid at its edge.
    FFT_2D complex;
    // Rows (8 against 4) and columns (8 against 6) each give a report, hence two.
    c = capture([&] { complex.forward(constantGrid(8, 8, 1.0f), constantGrid(4, 6, 2.0f), -1); });
    EXPECT_EQ(c.reports, 2);
    EXPECT_TRUE(c.has("Bad len"));
    EXPECT_TRUE(complex.ready());
    auto back = Array_Float_2D::instance(8, 8);
    // The imaginary grid, extended at its edge, is 2 everywhere. It must stay in the imaginary
    // part and leave the real output at 1.
    complex.inverse(back);
    EXPECT_NEAR(back->m_data[7][7], 1.0f, 1e-5);
}

TEST(FFT2D, EllipticCutKeepsTheAxesAndTheInsideOfTheEllipse)
{
    auto a = randomGrid(64, 64, 4);
    FFT_2D fft;
    fft.forward(a, -1);
    auto re = fft.array(FFT_Strings::Real);
    auto im = fft.array(FFT_Strings::Imag);
    // Copies are needed because filter overwrites the arrays that re and im point to.
    const auto before = re->clone();
    const auto beforeIm = im->clone();
    fft.filter(0.5, 0.5);
    // The expectations fit semi-axes measured against bin 32, so 0.5 reaches bin 16. Bin (10, 10)
    // gives 0.625² + 0.625² = 0.78, inside the ellipse.
    EXPECT_EQ(re->m_data[10][10], before->m_data[10][10]);
    EXPECT_EQ(im->m_data[10][10], beforeIm->m_data[10][10]);
    EXPECT_EQ(re->m_data[54][54], before->m_data[54][54]); // the mirror of (10, 10)
    // Row 20 gives 20/16 = 1.25, outside, and column 1 is not on an axis, so the bin is cleared.
    EXPECT_EQ(re->m_data[20][1], 0.0f);
    EXPECT_EQ(im->m_data[20][1], 0.0f);
    EXPECT_EQ(re->m_data[32][5], 0.0f); // Nyquist row
    // Row 0 and column 0 survive along their whole length, including bins far beyond the cut such
    // as 32.
    for (int k = 0; k < 64; ++k) {
        EXPECT_EQ(re->m_data[0][k], before->m_data[0][k]);
        EXPECT_EQ(re->m_data[k][0], before->m_data[k][0]);
        EXPECT_EQ(im->m_data[0][k], beforeIm->m_data[0][k]);
        EXPECT_EQ(im->m_data[k][0], beforeIm->m_data[k][0]);
    }

    // Out-of-range semi-axes are clamped to 0.025 .. 0.95.
    FFT_2D clamped, explicitAxes;
    clamped.forward(a, -1);
    explicitAxes.forward(a, -1);
    // 2.0 tests the upper limit and 0.0 the lower in one call. Exact equality is fair because both
    // objects then filter the same spectrum with the same axes.
    clamped.filter(2.0, 0.0);
    explicitAxes.filter(0.95, 0.025);
    auto x = clamped.array(FFT_Strings::Real);
    auto y = explicitAxes.array(FFT_Strings::Real);
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j)
            ASSERT_EQ(x->m_data[i][j], y->m_data[i][j]) << i << "," << j;
}

TEST(FFT2D, ConstantSurvivesForwardFilterInverse)
{
    FFT_2D fft;
    // A constant that fills the transform has energy in bin (0, 0) alone: 3 * 4096 / 64 = 192.
    // That bin lies on both axes, so even a narrow cut must keep it.
    fft.forward(constantGrid(64, 64, 3.0f), -1);
    fft.filter(0.1, 0.1);
    auto out = Array_Float_2D::instance(64, 64);
    fft.inverse(out);
    for (int i = 0; i < 64; ++i)
        for (int j = 0; j < 64; ++j)
            ASSERT_NEAR(out->m_data[i][j], 3.0f, 1e-5);
}

TEST(FFT2D, ComplexForwardReadsASmallerImaginaryGridAtItsEdge)
{
    // Transforming back with the other direction gives the grids the forward transform started
    // from: "Real" from re, "Imag" from im, where im's cells beyond its size repeat its last row
    // and column. Cells beyond re's size are zero extension.
    struct Case {
        int reRows, reColumns, imRows, imColumns;
        int64_t reports;
    };
    const std::vector<Case> cases = {
        {8, 8, 4, 6, 2},   // smaller both ways
        {6, 7, 6, 3, 1},   // fewer columns only
        {5, 6, 9, 10, 2},  // larger: only re's size is read
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.imRows) + " x " + std::to_string(c.imColumns));
        auto re = randomGrid(c.reRows, c.reColumns, 5);
        auto im = Array_Float_2D::instance(c.imRows, c.imColumns);
        // Each value encodes its own cell, so a wrong edge cell shows in the result: 35 can only
        // be row 3, column 5.
        for (int i = 0; i < c.imRows; ++i)
            for (int j = 0; j < c.imColumns; ++j)
                im->m_data[i][j] = static_cast<float>(10 * i + j);
        FFT_2D fft;
        const Captured run = capture([&] { fft.forward(re, im, -1); });
        EXPECT_EQ(run.reports, c.reports);
        // Every report must be the size message, one for each dimension that differs.
        EXPECT_EQ(run.count("Bad len"), c.reports);
        ASSERT_TRUE(fft.ready());

        // Runs in place on the spectrum, in the direction opposite to the forward call.
        fft.complex_to_complex(1);
        auto real = fft.array(FFT_Strings::Real);
        auto imag = fft.array(FFT_Strings::Imag);
        for (int i = 0; i < fft.power1(); ++i) {
            for (int j = 0; j < fft.power2(); ++j) {
                // The size of re decides for both parts, so a larger im is cut off there too.
                const bool inside = i < c.reRows && j < c.reColumns;
                const float expectedRe = inside ? re->m_data[i][j] : 0.0f;
                // In the first case cell (7, 7) reads im at (min(7, 3), min(7, 5)) = (3, 5), which
                // is 35.
                const float expectedIm =
                    inside ? im->m_data[std::min(i, c.imRows - 1)][std::min(j, c.imColumns - 1)] : 0.0f;
                ASSERT_NEAR(real->m_data[i][j], expectedRe, 1e-4) << i << "," << j;
                // The tolerance is wider than for the real part because im reaches 52 in the
                // second case, and float rounding grows with the values.
                ASSERT_NEAR(imag->m_data[i][j], expectedIm, 1e-3) << i << "," << j;
            }
        }
    }
}
