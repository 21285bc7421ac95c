// The vectorised phase-shift sums: their sine and cosine against the C library's, and both
// dispersion images against the plain per-cell sums over the traces in order (a shorter and an
// empty trace in the pool, offsets large enough to leave the reduced range).

#include "Gather/Gather.h"
#include "SWI/SWI_Math.h"
#include "SWI/SWI_PhaseShift.h"
#include "SWI/SWI_Shot_Gather.h"
#include "SWI/SWI_Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <random>
#include <vector>

using namespace Velmora;

namespace {

// Distance in units in the last place between two finite doubles.
int64_t ulps(double a, double b)
{
    int64_t i = 0;
    int64_t j = 0;
    std::memcpy(&i, &a, 8);
    std::memcpy(&j, &b, 8);
    i = i < 0 ? INT64_MIN - i : i;
    j = j < 0 ? INT64_MIN - j : j;
    return i > j ? i - j : j - i;
}

bool sameBits(double a, double b)
{
    return std::memcmp(&a, &b, 8) == 0 || (std::isnan(a) && std::isnan(b));
}

std::shared_ptr<Array_Float_1D> ricker(int samples, double intervalMs, double delay)
{
    auto s = Array_Float_1D::instance(static_cast<uint64_t>(samples));
    for (int i = 0; i < samples; ++i) {
        const double t = i * intervalMs / 1000.0 - delay;
        const double a = M_PI * M_PI * 400 * t * t;
        s->m_data[i] = static_cast<float>((1 - 2 * a) * std::exp(-a));
    }
    return s;
}

// The power of one cell as the plain loop forms it: the traces in order, skipped past the end
// of their spectrum or without power, the sums in double.
double plainCell(const SWI_Math& m, int32_t j, double w, bool normalise)
{
    double re = 0;
    double im = 0;
    for (int32_t n = 0; n < m.m_traceCount; ++n) {
        const SWI_Trace& t = *m.m_pool[static_cast<size_t>(n)];
        if (!t.m_real || j >= t.powerOfTwo())
            continue;
        const double ur = t.m_real[j];
        const double ui = t.m_imag[j];
        const double power = ur * ur + ui * ui;
        if (!(power > 0))
            continue;
        const double g = normalise ? 1.0 / std::sqrt(power) : 1.0;
        const double phase = w * t.m_offset;
        const double c = std::cos(phase);
        const double s = std::sin(-phase);
        re += g * (ur * c - ui * s);
        im += g * (ur * s + ui * c);
    }
    return re * re + im * im;
}

// The largest power a cell of row j can reach: (sum of the weighted magnitudes)^2.
double bound(const SWI_Math& m, int32_t j, bool normalise)
{
    double sum = 0;
    for (int32_t n = 0; n < m.m_traceCount; ++n) {
        const SWI_Trace& t = *m.m_pool[static_cast<size_t>(n)];
        if (!t.m_real || j >= t.powerOfTwo())
            continue;
        const double p = double(t.m_real[j]) * t.m_real[j] + double(t.m_imag[j]) * t.m_imag[j];
        if (p > 0)
            sum += normalise ? 1.0 : std::sqrt(p);
    }
    return sum * sum;
}

} // namespace

TEST(SwiPhaseShift, SineAndCosineWithinOneUnitOfTheLibrary)
{
    std::mt19937_64 random(3);
    // An odd count, so that the last vector is a partial one.
    for (double range : {1.0, 100.0, 2.0e4, 1.4e6}) {
        std::uniform_real_distribution<double> draw(-range, range);
        std::vector<double> x(20001), s(x.size()), c(x.size());
        for (auto& v : x)
            v = draw(random);
        SWI_PhaseShift::sin_cos(x.data(), static_cast<int32_t>(x.size()), s.data(), c.data());
        std::vector<double> minus(x.size()), ms(x.size()), mc(x.size());
        for (size_t k = 0; k < x.size(); ++k)
            minus[k] = -x[k];
        SWI_PhaseShift::sin_cos(minus.data(), static_cast<int32_t>(x.size()), ms.data(), mc.data());
        int64_t worst = 0;
        for (size_t k = 0; k < x.size(); ++k) {
            worst = std::max({worst, ulps(s[k], std::sin(x[k])), ulps(c[k], std::cos(x[k]))});
            // Odd and even exactly.
            ASSERT_TRUE(sameBits(ms[k], -s[k])) << x[k];
            ASSERT_TRUE(sameBits(mc[k], c[k])) << x[k];
        }
        EXPECT_LE(worst, 1) << range;
    }
    // Exact where the value is exact; the library's own values from the reduced range's limit on
    // and for non-finite arguments.
    const double special[] = {0.0, -0.0, 5e-324, 1e-300, 1.5e6, -2.0e6, 1e300, INFINITY, -INFINITY, NAN};
    for (double v : special) {
        double s = 0, c = 0;
        SWI_PhaseShift::sin_cos(&v, 1, &s, &c);
        if (std::fabs(v) < 1.5e6) {
            EXPECT_EQ(s, v) << v;
            EXPECT_EQ(c, 1.0) << v;
        } else {
            EXPECT_TRUE(sameBits(s, std::sin(v))) << v;
            EXPECT_TRUE(sameBits(c, std::cos(v))) << v;
        }
    }
}

TEST(SwiPhaseShift, ImagesAreThePlainSumsOverTheTracesInOrder)
{
    struct Case {
        double spacing; // metres between traces
        bool normalise;
    };
    // 1e5 m apart the larger phases leave the reduced range and take the library's sums.
    for (const Case& k : {Case{3.0, false}, Case{3.0, true}, Case{1.0e5, false}}) {
        SWI_Shot_Gather g(1, true, 512, 2.0);
        for (int n = 0; n < 11; ++n) {
            const double x = k.spacing * (n + 1);
            g.add_trace(0, 0, 0, x, 0, 0, x, 90, ricker(512, 2.0, 0.05 + 3.0 * (n + 1) / 300));
        }
        SWI_Math m;
        m.insert_gather(g.m_gather);
        ASSERT_EQ(m.m_traceCount, 11);
        // Trace 4 ends early (its spectrum stops at 128), trace 7 is silent (no power anywhere).
        m.m_pool[4]->insert(ricker(100, 2.0, 0.03), m.m_pool[4]->m_offset);
        m.m_pool[7]->insert(Array_Float_1D::instance(512), m.m_pool[7]->m_offset);
        ASSERT_EQ(m.m_pool[4]->powerOfTwo(), 128);
        // 13 velocities: a partial vector at the end of each row.
        m.compute_dispersion(150, 600, 3, 400, 13, 200, false, k.normalise);
        ASSERT_TRUE(m.m_ready);
        ASSERT_GT(m.m_frequencyCount, 128);
        const double df = m.m_frequencyStep;
        for (int32_t j = 0; j < m.m_frequencyCount; ++j) {
            const double fvLimit = bound(m, j, k.normalise);
            const double fkLimit = bound(m, j, true);
            for (int32_t i = 0; i < m.m_velocityCount; ++i) {
                const double v = m.m_minVelocity + i * m.m_velocityStep;
                const double fv = plainCell(m, j, j * df * 6.2831852 / v, k.normalise);
                EXPECT_NEAR(m.m_velocityImage->m_data[j][i], fv, 1e-6 * fv + 1e-13 * fvLimit) << j << " " << i;
                const double f = j * df;
                const double kappa = m.m_firstWavenumber + i * m.m_wavenumberStep;
                if (f / kappa > 0.1) {
                    const double fk = plainCell(m, j, f * 6.2831852 / (f / kappa), true);
                    EXPECT_NEAR(m.m_wavenumberImage->m_data[j][i], fk, 1e-6 * fk + 1e-13 * fkLimit) << j << " " << i;
                } else {
                    EXPECT_EQ(m.m_wavenumberImage->m_data[j][i], 0.0f);
                }
            }
        }
    }
}
