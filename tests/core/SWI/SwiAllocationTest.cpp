// Work done again at the same sizes allocates nothing: loading a shot gather into the dispersion
// workspace, computing its images, and a stiffness-matrix determinant. The images computed on
// kept arrays have the bytes of images computed afresh, and an image someone holds is left alone.

#include "CountingAllocator.h"

#include "Gather/Gather.h"
#include "SWI/SWI_Inversion_Results_Shot.h"
#include "SWI/SWI_Math.h"
#include "SWI/SWI_Shot_Gather.h"
#include "SWI/swi_forward_computation.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"

#include "SwiFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// traces at offsets 2, 4, …; a 20 Hz Ricker moving out at 300 m/s over a small ripple, 2 ms.
std::shared_ptr<Gather> shotGather(int traces, int samples)
{
    SWI_Shot_Gather g(1, true, samples, 2.0);
    for (int n = 0; n < traces; ++n) {
        const double x = 2.0 * (n + 1);
        auto s = Array_Float_1D::instance(static_cast<uint64_t>(samples));
        for (int i = 0; i < samples; ++i) {
            const double t = i * 0.002 - 0.05 - x / 300;
            const double a = M_PI * M_PI * 400 * t * t;
            s->m_data[i] = static_cast<float>((1 - 2 * a) * std::exp(-a) + 0.01 * std::sin(0.37 * i + n));
        }
        g.add_trace(0, 0, 0, x, 0, 0, x, 90, s);
    }
    return g.m_gather;
}

// The cells' bits, row after row, so that the comparison is byte for byte (NaN included).
std::vector<uint32_t> bitsOf(const std::shared_ptr<Array_Float_2D>& image)
{
    std::vector<uint32_t> bits;
    if (!image)
        return bits;
    for (int32_t i = 0; i < image->m_length1; ++i) {
        const size_t at = bits.size();
        bits.resize(at + static_cast<size_t>(image->m_length2));
        std::memcpy(bits.data() + at, image->m_data[i], sizeof(float) * static_cast<size_t>(image->m_length2));
    }
    return bits;
}

struct Grid {
    double minVelocity, maxVelocity, minWavelength, maxWavelength;
    int velocities;
    double maxFrequency;
    bool window, normalise;
    double minFrequency;
};

void compute(SWI_Math& m, const Grid& g)
{
    m.compute_dispersion(g.minVelocity, g.maxVelocity, g.minWavelength, g.maxWavelength, g.velocities,
                         g.maxFrequency, g.window, g.normalise, g.minFrequency);
}

// The same grid sizes with other values in every cell: the other weighting and another
// wavelength range (the velocities stay, so that windowing zeroes the same samples).
Grid otherValues(Grid g)
{
    g.normalise = !g.normalise;
    g.minWavelength *= 1.5;
    g.maxWavelength *= 0.8;
    return g;
}

} // namespace

TEST(SwiMathAllocations, LoadingAGatherOfTheSameShapeAgainAllocatesNothing)
{
    for (const int traces : {48, 96}) {
        SWI_Math m;
        auto first = shotGather(traces, 1024);
        auto second = shotGather(traces, 1024);
        m.insert_gather(first);

        allocationCountStart();
        m.insert_gather(second);
        const AllocationCount another = allocationCountStop();
        EXPECT_EQ(another.count, 0) << traces << " traces, another gather; largest " << another.largest;

        allocationCountStart();
        m.insert_gather(first);
        const AllocationCount again = allocationCountStop();
        EXPECT_EQ(again.count, 0) << traces << " traces, the same gather; largest " << again.largest;
        EXPECT_EQ(m.m_traceCount, traces);
    }
}

TEST(SwiMathAllocations, ComputingAgainAllocatesNothingAndGivesTheBytesOfAFreshWorkspace)
{
    const std::vector<Grid> grids = {
        {100, 1000, 2, 200, 200, 100, false, false, 0},
        {100, 1000, 2, 200, 200, 100, true, true, 0},
        {150, 800, 4, 100, 120, 60, false, true, 5},
    };
    for (size_t c = 0; c < grids.size(); ++c) {
        const Grid& grid = grids[c];
        SWI_Math kept;
        kept.insert_gather(shotGather(48, 1024));
        compute(kept, grid);
        compute(kept, otherValues(grid));

        allocationCountStart();
        compute(kept, grid);
        const AllocationCount counted = allocationCountStop();
        EXPECT_EQ(counted.count, 0) << "grid " << c << ", largest " << counted.largest;
        ASSERT_TRUE(kept.m_ready) << c;

        SWI_Math fresh;
        fresh.insert_gather(shotGather(48, 1024));
        compute(fresh, grid);
        ASSERT_TRUE(fresh.m_ready) << c;
        EXPECT_EQ(kept.m_frequencyCount, fresh.m_frequencyCount) << c;
        EXPECT_EQ(kept.m_velocityImage->m_length2, grid.velocities) << c;
        EXPECT_EQ(bitsOf(kept.m_velocityImage), bitsOf(fresh.m_velocityImage)) << c;
        EXPECT_EQ(bitsOf(kept.m_wavenumberImage), bitsOf(fresh.m_wavenumberImage)) << c;
        EXPECT_EQ(bitsOf(kept.m_wavenumberDisplay), bitsOf(fresh.m_wavenumberDisplay)) << c;
        EXPECT_NE(kept.m_wavenumberDisplay, kept.m_wavenumberImage) << c;
        EXPECT_FLOAT_EQ(kept.m_velocityImage->max(), fresh.m_velocityImage->max()) << c;
    }
}

TEST(SwiMathAllocations, AnImageSomeoneHoldsOrNamedIsNotReused)
{
    const Grid grid{100, 1000, 2, 200, 200, 100, false, false, 0};
    SWI_Math m;
    m.insert_gather(shotGather(48, 1024));
    compute(m, grid);

    // A window that keeps the images it was given sees them unchanged.
    const auto velocity = m.m_velocityImage;
    const auto wavenumber = m.m_wavenumberImage;
    const auto display = m.m_wavenumberDisplay;
    const auto velocityBits = bitsOf(velocity);
    const auto wavenumberBits = bitsOf(wavenumber);
    compute(m, otherValues(grid));
    EXPECT_NE(m.m_velocityImage, velocity);
    EXPECT_NE(m.m_wavenumberImage, wavenumber);
    EXPECT_NE(m.m_wavenumberDisplay, display);
    EXPECT_EQ(bitsOf(velocity), velocityBits);
    EXPECT_EQ(bitsOf(wavenumber), wavenumberBits);
    EXPECT_EQ(bitsOf(display), wavenumberBits);
    EXPECT_NE(bitsOf(m.m_velocityImage), velocityBits) << "the other grid must change the cells";
    EXPECT_NE(bitsOf(m.m_wavenumberImage), wavenumberBits) << "the other grid must change the cells";

    // A named image is not the new grid a caller expects: a new one takes its place.
    m.m_velocityImage->m_name = "shown";
    const Array_Float_2D* named = m.m_velocityImage.get();
    compute(m, grid);
    EXPECT_NE(m.m_velocityImage.get(), named);
    EXPECT_TRUE(m.m_velocityImage->m_name.empty());
    EXPECT_EQ(bitsOf(m.m_velocityImage), velocityBits);
}

// Once its work arrays have the model's size, a scan of determinants allocates nothing, on the
// band form (up to 7 layers) and on the dense one.
TEST(SwiForwardAllocations, ASecondScanOfDeterminantsAllocatesNothing)
{
    for (const int n : {2, 5, 10}) {
        const auto model = swiModel(n, [](int) { return 5.0; }, [](int i) { return 200.0 + 40 * i; }, std::sqrt(3.0),
                                    2000);
        swi_forward_computation solver;
        // 50 wavelengths by 200 velocities, as the search for a dispersion curve scans them.
        const auto scan = [&] {
            int finite = 0;
            for (int i = 0; i < 50; ++i)
                for (int j = 0; j < 200; ++j) {
                    const auto d = solver.stiffness_matrix_determinant(75 + j * 510.0 / 199, 6.28318 / (2 + i * 4.0),
                                                                       model->H, model->Vp, model->Vs, model->Rho, n);
                    finite += std::isfinite(d.real()) ? 1 : 0;
                }
            return finite;
        };
        const int first = scan();
        allocationCountStart();
        const int second = scan();
        const AllocationCount counted = allocationCountStop();
        EXPECT_EQ(counted.count, 0) << n << " layers, largest " << counted.largest;
        EXPECT_EQ(second, first) << n;
        EXPECT_GT(first, 0) << n;
    }
}
