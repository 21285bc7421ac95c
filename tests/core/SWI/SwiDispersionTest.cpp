// Dispersion images and pick snapping: the frequency grid, a plane wave's velocity image, both
// images against a numpy implementation of the same phase-shift sums, the loaders, snapping and
// the linear-moveout shear.

#include "Gather/Gather.h"
#include "SWI/SWI_LMO.h"
#include "SWI/SWI_Math.h"
#include "SWI/SWI_Shot_Gather.h"
#include "SWI/SWI_Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"

#include "Capture.h"
#include "SwiFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Ricker wavelet with t in seconds and f in hertz: 1 at t = 0, crossing zero where a = 0.5, which
// for 20 Hz is about 0.011 s either side of the peak.
double ricker(double t, double f)
{
    const double a = M_PI * M_PI * f * f * t * t;
    return (1 - 2 * a) * std::exp(-a);
}

// traces at offsets 5, 10, …; a 20 Hz Ricker arriving at 0.1 s + offset / velocity.
std::shared_ptr<Gather> planeWave(int traces, int samples, double intervalMs, double velocity)
{
    SWI_Shot_Gather g(1, true, samples, intervalMs);
    for (int n = 0; n < traces; ++n) {
        const double x = 5.0 * (n + 1);
        auto s = Array_Float_1D::instance(static_cast<uint64_t>(samples));
        for (int i = 0; i < samples; ++i)
            s->m_data[i] = static_cast<float>(ricker(i * intervalMs / 1000.0 - 0.1 - x / velocity, 20));
        g.add_trace(0, 0, 0, x, 0, 0, x, 90, s);
    }
    // The gather is shared, so it outlives the local builder that filled it.
    return g.m_gather;
}

// A math object with a hand-made velocity image of one row.
std::unique_ptr<SWI_Math> snapOn(const std::vector<float>& row)
{
    // No gather is loaded and nothing is computed; only fields that picking needs are set. Column
    // k stands for velocity 100 + 2k in one image and wavenumber 0.01 + 0.001k in the other, and
    // the single row is 0 Hz.
    auto made = std::make_unique<SWI_Math>();
    SWI_Math& m = *made;
    m.m_frequencyStep = 1.0;
    m.m_minVelocity = 100;
    m.m_velocityStep = 2;
    m.m_velocityCount = static_cast<int32_t>(row.size());
    m.m_velocityImage = Array_Float_2D::instance(1, m.m_velocityCount);
    std::copy(row.begin(), row.end(), m.m_velocityImage->m_data[0]);
    m.m_firstWavenumber = 0.01;
    m.m_wavenumberStep = 0.001;
    m.m_wavenumberCount = m.m_velocityCount;
    // A clone puts the same peaks in the same columns, so both searches can be tested on one row.
    m.m_wavenumberImage = m.m_velocityImage->clone();
    return made;
}

// Rises to a single peak at column peak and falls after it.
std::vector<float> peakAt(int columns, int peak)
{
    // Values drop by exactly 1 per column on both sides, so the peak is the only local maximum and
    // its parabola has no sideways offset.
    std::vector<float> row(static_cast<size_t>(columns));
    for (int k = 0; k < columns; ++k)
        row[static_cast<size_t>(k)] = 1000.0f - static_cast<float>(std::abs(k - peak));
    return row;
}

} // namespace

TEST(SwiMath, FrequencyGridFollowsTheSinglePrecisionMillisecond)
{
    // The step is 1 / (1024 * 2 * 0.001f). As a float 0.001 is slightly too large, which gives
    // 0.48828123 instead of 0.48828125. 200 Hz is 409.6 steps: 409 rows are kept, while the stored
    // maximum is 410 steps, 200.1953 Hz.
    SWI_Math m;
    m.insert_gather(planeWave(3, 1024, 2.0, 300));
    ASSERT_EQ(m.m_traceCount, 3);
    EXPECT_EQ(m.m_sampleInterval, 2.0);
    m.compute_dispersion(100, 600, 5, 100, 20, 200, false, false);
    EXPECT_TRUE(m.m_ready);
    EXPECT_EQ(m.m_frequencyStep, 0.4882812268078862);
    EXPECT_EQ(m.m_frequencyCount, 409);
    EXPECT_EQ(m.m_maxFrequency, 200.19530299123335);
    EXPECT_EQ(m.m_velocityImage->m_length1, 409);
    // Past the transform's range the rows stop at N.
    m.compute_dispersion(100, 600, 5, 100, 20, 5000, false, false);
    EXPECT_EQ(m.m_frequencyCount, 1024);
}

TEST(SwiMath, PlaneWavePeaksAtItsVelocity)
{
    SWI_Math m;
    m.insert_gather(planeWave(24, 512, 2.0, 300));
    m.compute_dispersion(100, 600, 2, 200, 200, 60, false, false);
    ASSERT_TRUE(m.m_ready);
    int checked = 0;
    for (int j = 0; j < m.m_frequencyCount; ++j) {
        const double f = j * m.m_frequencyStep;
        // Only rows where the 20 Hz wavelet has ample energy are judged. With bins about 0.977 Hz
        // apart these are rows 11 to 35, 25 in all, and the count after the loop proves that they
        // were really visited.
        if (f < 10 || f > 35)
            continue;
        const float* row = m.m_velocityImage->m_data[j];
        const int best = static_cast<int>(std::max_element(row, row + 200) - row);
        EXPECT_NEAR(100 + best * m.m_velocityStep, 300, m.m_velocityStep * 1.0001) << f;
        ++checked;
    }
    EXPECT_GT(checked, 20);
    // Snapping near the ridge lands on it.
    const double snapped = m.make_pick_fv(20, 290);
    EXPECT_NEAR(snapped, 300, 3);
}

TEST(SwiMath, ImagesEqualNumpyOnTheSameSpectra)
{
    SWI_Math m;
    m.insert_gather(planeWave(6, 256, 2.0, 300));
    // The flag changes only the velocity image's weights: 1 for a trace with energy, or 1 /
    // amplitude when normalising. The wavenumber image uses 1 / amplitude in both passes.
    for (bool normalise : {false, true}) {
        m.compute_dispersion(150, 600, 3, 80, 12, 80, false, normalise);
        ASSERT_TRUE(m.m_ready);
        std::ostringstream in;
        // 17 significant digits let a double survive the trip through text unchanged, so Python
        // starts from the same spectra.
        in.precision(17);
        in << m.m_traceCount << " " << m.m_frequencyCount << " " << m.m_frequencyStep << " " << m.m_minVelocity << " "
           << m.m_velocityStep << " " << m.m_velocityCount << " " << m.m_firstWavenumber << " " << m.m_wavenumberStep
           << " " << (normalise ? 1 : 0) << "\n";
        // The pool may hold more traces than are loaded, so m_traceCount bounds the loop, not the
        // pool's size.
        for (int n = 0; n < m.m_traceCount; ++n) {
            const SWI_Trace& t = *m.m_pool[static_cast<size_t>(n)];
            in << t.m_offset;
            for (int j = 0; j < m.m_frequencyCount; ++j)
                in << " " << static_cast<double>(t.m_real[j]) << " " << static_cast<double>(t.m_imag[j]);
            in << "\n";
        }
        int status = -1;
        // The script reads one header line and then one line per trace: offset followed by real
        // and imaginary pairs. For each trial velocity it turns the trace spectra by exp(-i x w),
        // with w = f * 6.2831852 / v, sums over traces and squares the magnitude. The wavenumber
        // image does the same with v = f / k, and is zero where that v is 0.1 or less.
        const std::string out = runProgram(
            {"/usr/bin/python3", "-c",
             "import sys, numpy as np\n"
             "lines = sys.stdin.read().split('\\n')\n"
             "h = lines[0].split()\n"
             "nt, nf, df, vmin, dv, nv, k0, dk, norm = int(h[0]), int(h[1]), float(h[2]), float(h[3]), float(h[4]), "
             "int(h[5]), float(h[6]), float(h[7]), int(h[8])\n"
             "x = []; U = []\n"
             "for n in range(nt):\n"
             "    v = [float(a) for a in lines[1 + n].split()]\n"
             "    x.append(v[0]); U.append(np.array(v[1::2]) + 1j * np.array(v[2::2]))\n"
             "x = np.array(x); U = np.array(U)\n"
             "p = np.abs(U) ** 2\n"
             "f = np.arange(nf) * df\n"
             "vel = np.zeros((nf, nv)); wav = np.zeros((nf, nv))\n"
             "gv = np.where(p > 0, 1 / np.sqrt(np.where(p > 0, p, 1)), 0) if norm else (p > 0) * 1.0\n"
             "gk = np.where(p > 0, 1 / np.sqrt(np.where(p > 0, p, 1)), 0)\n"
             "for i in range(nv):\n"
             "    v = vmin + i * dv\n"
             "    w = f * 6.2831852 / v\n"
             "    vel[:, i] = np.abs((gv * U * np.exp(-1j * np.outer(x, w))).sum(axis=0)) ** 2\n"
             "    kap = k0 + i * dk\n"
             "    pv = f / kap\n"
             "    ok = pv > 0.1\n"
             "    ww = np.where(ok, f * 6.2831852 / np.where(ok, pv, 1), 0)\n"
             "    wav[:, i] = np.where(ok, np.abs((gk * U * np.exp(-1j * np.outer(x, ww))).sum(axis=0)) ** 2, 0)\n"
             "print(' '.join('%.12g' % a for a in vel.ravel()))\n"
             "print(' '.join('%.12g' % a for a in wav.ravel()))\n"},
            &status, in.str());
        ASSERT_EQ(status, 0) << out;
        std::istringstream values(out);
        // The script prints the velocity image first, and extraction runs on across the newline,
        // so the images must be listed in this order.
        for (const auto& image : {m.m_velocityImage, m.m_wavenumberImage}) {
            double largest = 0;
            std::vector<double> ref(static_cast<size_t>(m.m_frequencyCount * m.m_velocityCount));
            for (auto& r : ref) {
                values >> r;
                largest = std::max(largest, r);
            }
            for (int j = 0; j < m.m_frequencyCount; ++j)
                for (int i = 0; i < m.m_velocityCount; ++i) {
                    const double r = ref[static_cast<size_t>(j * m.m_velocityCount + i)];
                    // The relative part covers single-precision rounding; the small absolute part
                    // covers cells where the traces nearly cancel and a relative bound would be
                    // too tight.
                    EXPECT_NEAR(image->m_data[j][i], r, 1e-4 * r + 1e-9 * largest) << j << " " << i << " " << normalise;
                }
        }
        // Row 0 is 0 Hz, so f / k is 0 for all columns and falls under the 0.1 limit.
        for (int i = 0; i < m.m_velocityCount; ++i)
            EXPECT_EQ(m.m_wavenumberImage->m_data[0][i], 0.0f);
        // The display image starts as a separate array with equal values, so changing one leaves
        // the other alone.
        EXPECT_NE(m.m_wavenumberDisplay, m.m_wavenumberImage);
        EXPECT_EQ(m.m_wavenumberDisplay->m_data[3][4], m.m_wavenumberImage->m_data[3][4]);
    }
}

TEST(SwiMath, TooFewTracesAndReceiverLineLoading)
{
    SWI_Math m;
    m.insert_gather(planeWave(3, 128, 2.0, 300));
    m.compute_dispersion(100, 600, 2, 200, 10, 60, false, false);
    // Holding the image keeps it alive, so the pointer comparison below cannot match a new array
    // at a reused address.
    const auto old = m.m_velocityImage;
    m.insert_gather(planeWave(2, 128, 2.0, 300));
    m.compute_dispersion(100, 600, 2, 200, 10, 60, false, false);
    // Two traces are too few, three are enough. The refused call clears the ready flag but leaves
    // the previous image in place, so callers must check m_ready before using it.
    EXPECT_FALSE(m.m_ready);
    EXPECT_EQ(m.m_velocityImage, old);
    m.insert_gather(nullptr);
    EXPECT_EQ(m.m_traceCount, 0);

    auto line = planeWave(7, 64, 2.0, 300);
    // With both flags false nothing is loaded and the call returns false; with both true all 7
    // traces are.
    EXPECT_FALSE(m.insert_receiver_line_gather(line, false, false));
    EXPECT_EQ(m.m_traceCount, 0);
    EXPECT_TRUE(m.insert_receiver_line_gather(line, true, true));
    EXPECT_EQ(m.m_traceCount, 7);
    EXPECT_GE(m.m_pool.size(), 8u);

    // A pool large enough is reused: the same trace objects, the same sample arrays.
    const auto first = m.m_pool[0];
    const auto* samples = first->m_samples.get();
    // Five traces of 64 samples fit the pool and arrays left by the seven before, so only the
    // contents change.
    m.insert_gather(planeWave(5, 64, 2.0, 250));
    EXPECT_EQ(m.m_pool[0], first);
    EXPECT_EQ(m.m_pool[0]->m_samples.get(), samples);
}

TEST(SwiMath, SnappingTable)
{
    // 50 columns away snaps, 51 does not; the wavenumber search reaches 53.
    {
        auto m = snapOn(peakAt(200, 120));
        // Column 70 is 50 away from the peak at 120 and snaps to 340; column 69 is 51 away and
        // gives -9999. The stored pick column is the one clicked, 70, not the one snapped to.
        EXPECT_DOUBLE_EQ(m->make_pick_fv(0, 100 + 70 * 2), 100 + 120 * 2);
        EXPECT_EQ(m->m_pickVelocityColumn, 70);
        EXPECT_EQ(m->make_pick_fv(0, 100 + 69 * 2), -9999);
        // The result here is a velocity, frequency / wavenumber, so a successful snap on the 0 Hz
        // row gives 0. Column 67 is 53 from the peak and snaps, column 66 is 54 away and gives
        // -9999. A null image also returns 0, not -9999.
        EXPECT_EQ(m->make_pick_fk(0, 0.01 + 67 * 0.001, m->m_wavenumberImage, 0), 0.0 / (0.01 + 120 * 0.001));
        EXPECT_EQ(m->make_pick_fk(0, 0.01 + 66 * 0.001, m->m_wavenumberImage, 0), -9999);
        EXPECT_EQ(m->make_pick_fk(0, 0.01, nullptr, 0), 0);
    }
    // Two maxima at equal distance: the lower column.
    {
        std::vector<float> row(101, 0.0f);
        row[40] = 5;
        row[60] = 5;
        auto m = snapOn(row);
        // Columns 40 and 60 are both 10 away. The level zeros between them are not maxima,
        // otherwise the click would stay at column 50.
        EXPECT_DOUBLE_EQ(m->make_pick_fv(0, 100 + 50 * 2), 100 + 40 * 2);
    }
    // A flat top counts at both edges, not inside.
    {
        std::vector<float> row = {0, 1, 2, 3, 3, 3, 3, 2, 1, 0, 0};
        auto m = snapOn(row);
        // Column 4 is inside the flat top, so the pick moves to the nearer edge, column 3. Its
        // neighbours are 2 and 3, and a parabola through them peaks half a column to the right, at
        // 107. Column 6 mirrors this and gives 111.
        const double at3 = m->make_pick_fv(0, 100 + 4 * 2);
        const double at6 = m->make_pick_fv(0, 100 + 6 * 2);
        // Column 3 refines towards its right neighbour, column 6 towards its left.
        EXPECT_GT(at3, 100 + 3 * 2);
        EXPECT_LT(at3, 100 + 4 * 2);
        EXPECT_LT(at6, 100 + 6 * 2);
        EXPECT_GT(at6, 100 + 5 * 2);
    }
    // The parabola works on single-precision neighbour sums.
    {
        // The neighbours add up to 33554434, which a float rounds to 33554432. The curvature
        // becomes 33554440 - 33554432 = 8 and the offset 0.5 * 2 / 8 = 0.125; in double precision
        // it would be 0.5 * 2 / 6, about 0.167.
        std::vector<float> row = {0, 16777216.0f, 16777220.0f, 16777218.0f, 0};
        auto m = snapOn(row);
        EXPECT_NEAR(m->make_pick_fv(0, 104), 100 + (2 + 0.125) * 2, 1e-6);
    }
    // Two velocities are too few; no image, nothing to snap to.
    {
        // With two columns no cell has a neighbour on both sides, so there is no interior maximum
        // to find.
        auto m = snapOn({1, 2});
        EXPECT_EQ(m->make_pick_fv(0, 100), -9999);
        SWI_Math none;
        EXPECT_EQ(none.make_pick_fv(10, 100), -9999);
    }
}

TEST(SwiLMO, ShearRowsAroundTheCentre)
{
    auto image = Array_Float_2D::instance(12, 20);
    // Values rise linearly along a row, so linear interpolation between columns is exact and the
    // expected result has a closed form.
    for (int r = 0; r < 12; ++r)
        for (int c = 0; c < 20; ++c)
            image->m_data[r][c] = static_cast<float>(c * 10 + r);
    const auto original = image->clone();
    SWI_LMO lmo;
    auto shifts = Array_Float_1D::instance(12);
    // The 7s show that the call writes the shifts itself, even when the angle is 0 and they are
    // all zero.
    shifts->clear(7.0f);
    lmo.apply_lmo_center(0, image, shifts);
    for (int r = 0; r < 12; ++r) {
        EXPECT_EQ(shifts->m_data[r], 0.0f);
        for (int c = 0; c < 20; ++c)
            EXPECT_EQ(image->m_data[r][c], original->m_data[r][c]);
    }
    lmo.apply_lmo_center(0.3, image, Array_Float_1D::instance(13));
    EXPECT_EQ(image->m_data[0][0], original->m_data[0][0]);

    // The shift grows by tan(angle) = 0.5 column per row away from row 6: row 0 gets -3, row 6
    // gets 0, row 11 gets 2.5.
    lmo.apply_lmo_center(std::atan(0.5), image, shifts);
    for (int r = 0; r < 12; ++r) {
        const double s = (r - 6) * 0.5;
        EXPECT_FLOAT_EQ(shifts->m_data[r], static_cast<float>(s));
        for (int c = 0; c < 20; ++c) {
            const double p = c + s;
            // A cell takes the value at column c + s, or 0 outside 0 to 19. Row 11, column 4 reads
            // position 6.5 and gets 65 + 11 = 76; row 0, column 2 would read -1 and gets 0.
            const float expected = p < 0 || p > 19 ? 0.0f : static_cast<float>(p * 10 + r);
            EXPECT_NEAR(image->m_data[r][c], expected, 1e-4) << r << " " << c;
        }
    }
}

TEST(SwiMath, BandedImageFollowsAKnownDispersionCurveFrom5To60Hz)
{
    SWI_Math m;
    // 1024 samples of 0.9765625 ms: a 1-s record, so the bins lie 1 Hz apart.
    m.insert_gather(swiDispersiveGather(48, 1024, 0.9765625));
    ASSERT_EQ(m.m_traceCount, 48);
    const double vmin = 150, vmax = 700;
    m.compute_dispersion(vmin, vmax, 2, 200, 200, 60, false, false, 5);
    ASSERT_TRUE(m.m_ready);
    const double df = m.m_frequencyStep;
    // The row counts and frequencies below are worked out for 1 Hz bins, so the test stops here if
    // the step differs.
    ASSERT_NEAR(df, 1.0, 1e-6);
    // The band's rows: from 5 Hz up to the last below 60 Hz.
    EXPECT_NEAR(m.m_minFrequency, 5, 1e-6);
    EXPECT_EQ(m.m_frequencyCount, 55);
    EXPECT_EQ(m.m_velocityImage->m_length1, 55);
    EXPECT_EQ(m.m_wavenumberImage->m_length1, 55);
    EXPECT_NEAR(m.rowFrequency(54), 59, 1e-5);
    for (int j = 0; j < m.m_frequencyCount; ++j) {
        const double f = m.rowFrequency(j);
        const float* row = m.m_velocityImage->m_data[j];
        const int best = static_cast<int>(std::max_element(row, row + m.m_velocityCount) - row);
        // The best column can only lie on the velocity grid, hence a tolerance of one step.
        EXPECT_NEAR(vmin + best * m.m_velocityStep, swiKnownVelocity(f), m.m_velocityStep) << f;
    }
    // Picking addresses rows by their frequency: a click near 20 Hz snaps to the curve there.
    EXPECT_NEAR(m.make_pick_fv(20.2, swiKnownVelocity(20) + 30), swiKnownVelocity(20), m.m_velocityStep);
    EXPECT_NEAR(m.m_pickFrequency, 20, 1e-5);
    // Rows count from the start of the band, so 20 Hz is row 20 - 5 = 15. The stored frequency is
    // the row's own, 20, not the 20.2 clicked.
    EXPECT_EQ(m.m_pickFrequencyRow, 15);

    // A band starting between bins begins at the next bin; one below 0 starts at 0; a minimum
    // at or past the maximum leaves one row.
    struct Band {
        double low, high;
        double first;
        int rows;
    };
    // 4.5 moves up to bin 5, giving 5 to 59 Hz, 55 rows. -3 is raised to 0, giving 0 to 19 Hz, 20
    // rows. A minimum of 30 over a maximum of 20 leaves the last row below the maximum, 19 Hz.
    for (const Band& b : {Band{4.5, 60, 5, 55}, Band{-3, 20, 0, 20}, Band{0, 20, 0, 20}, Band{30, 20, 19, 1}}) {
        SCOPED_TRACE(b.low);
        m.compute_dispersion(vmin, vmax, 2, 200, 200, b.high, false, false, b.low);
        EXPECT_NEAR(m.m_minFrequency, b.first, 1e-5);
        EXPECT_EQ(m.m_frequencyCount, b.rows);
    }
}
