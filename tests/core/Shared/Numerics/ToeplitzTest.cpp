/*
 * The Levinson solver is checked on systems solved by hand, against a dense LU solve, and on input
 * it must refuse; the peak finder is checked on short sample rows. Fixtures build the arrays, and
 * capture collects what a call prints and reports, so both the result and the messages can be
 * tested. The solver takes the first matrix row, the right-hand side and an array that receives
 * the solution, and returns whether it solved. The peak finder reads its array, start time and
 * interval from fields and leaves its events in a list.
 */
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Arrays/Event.h"
#include "Shared/Numerics/Toeplitz.h"
#include "Shared/Arrays/Tools_Array_Float_1D.h"

#include "Capture.h"
#include "SignalFixtures.h"

#include <Eigen/Dense>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

} // namespace

TEST(Toeplitz, SmallSystems)
{
    Toeplitz solver;
    auto g = doubles({0, 0});
    // The matrix is {2, 1; 1, 2}, so the solution 1, 1 gives 2 + 1 = 3 in both rows.
    EXPECT_TRUE(solver.levinson_real(doubles({2, 1}), doubles({3, 3}), g, false, false));
    EXPECT_NEAR(g->m_data[0], 1.0, 1e-15);
    EXPECT_NEAR(g->m_data[1], 1.0, 1e-15);

    auto one = doubles({0});
    // A single unknown leaves no recursion to run, just 3 / 4, which is exact in binary and can be
    // compared with EXPECT_EQ.
    EXPECT_TRUE(solver.levinson_real(doubles({4}), doubles({3}), one, false, false));
    EXPECT_EQ(one->m_data[0], 0.75);

    // With check and verbose one residual line is printed.
    auto h = doubles({0, 0, 0});
    Captured c = capture([&] { solver.levinson_real(doubles({4, 1, 0.5}), doubles({1, 2, 3}), h, true, true); });
    EXPECT_EQ(c.reports, 0);
    const auto at = c.out.find("Toeplitz::levinson_real  n 3 maxError ");
    ASSERT_NE(at, std::string::npos) << c.out;
    const auto percent = c.out.find(" percentError ", at);
    ASSERT_NE(percent, std::string::npos);
    // 14 is the length of " percentError " with both its spaces, so stod starts at the number
    // itself.
    EXPECT_LT(std::stod(c.out.substr(percent + 14)), 1e-10);
}

TEST(Toeplitz, AgreesWithDenseSolve)
{
    std::mt19937 gen(1234);
    std::normal_distribution<double> normal(0.0, 1.0);
    Toeplitz solver; // one object across sizes: its work arrays follow n
    for (int n = 10; n <= 90; n += 10) {
        // The autocorrelation of a random sequence makes a positive definite system.
        std::vector<double> x(static_cast<size_t>(3 * n));
        for (auto& v : x)
            v = normal(gen);
        std::vector<double> r(static_cast<size_t>(n)), c(static_cast<size_t>(n));
        for (int k = 0; k < n; ++k) {
            r[static_cast<size_t>(k)] = lag(x, static_cast<size_t>(k));
            c[static_cast<size_t>(k)] = normal(gen);
        }
        const Eigen::VectorXd expected = denseToeplitzSolve(r, c);
        auto g = doubles(std::vector<double>(static_cast<size_t>(n), 0.0));
        ASSERT_TRUE(solver.levinson_real(doubles(r), doubles(c), g, false, false));
        // The tolerance follows the largest unknown, since the size of the solution changes with n
        // and the random draw.
        const double scale = expected.cwiseAbs().maxCoeff();
        for (int i = 0; i < n; ++i)
            ASSERT_NEAR(g->m_data[i], expected(i), 1e-8 * scale) << "n " << n << " i " << i;
    }
}

TEST(Toeplitz, UnsolvableSystemsAreReportedAndLeaveTheSolutionAlone)
{
    struct Case {
        std::vector<double> r, c;
        std::string message;
    };
    // The first diagonal is not exactly zero, but 1e-13 is small enough to be refused. In the
    // second, lags 1, 1 give a reflection of size 1, so the error 1 * (1 - 1 * 1) drops to zero at
    // the second step. The third has three lags for two unknowns.
    for (const Case& k : {Case{{1e-13, 1}, {1, 1}, "Does not handle case where diagonal is zero"},
                          Case{{1, 1}, {1, 2}, "Singular system: the prediction error reached zero"},
                          Case{{2, 1, 3}, {1, 1}, "invalid array lengths"}}) {
        Toeplitz solver;
        // The sevens are a marker: a solver that wrote partial results before failing would
        // overwrite them.
        auto g = doubles({7, 7});
        // Starts as true, so that the false below can only come from the call.
        bool solved = true;
        Captured c = capture([&] { solved = solver.levinson_real(doubles(k.r), doubles(k.c), g, true, true); });
        EXPECT_FALSE(solved);
        EXPECT_EQ(c.reports, 1);
        EXPECT_TRUE(c.has(k.message)) << c.out;
        EXPECT_EQ(values(g), (std::vector<double>{7, 7}));
    }
    Toeplitz solver;
    Captured c = capture([&] { EXPECT_FALSE(solver.levinson_real(nullptr, doubles({1}), doubles({1}), false, false)); });
    EXPECT_TRUE(c.has("invalid arrays"));

    // Callers that report for themselves can silence the solve failures.
    solver.m_reportSolveFailures = false;
    // The same singular system as above: it still returns false, but without a report.
    c = capture([&] { EXPECT_FALSE(solver.levinson_real(doubles({1, 1}), doubles({1, 2}), doubles({0, 0}), false, false)); });
    EXPECT_EQ(c.reports, 0);
}

TEST(Toeplitz, SelfTestPrintsOneResidualLinePerSize)
{
    Toeplitz solver;
    const Captured c = capture([&] { solver.test_levinson(); });
    EXPECT_EQ(c.linesStartingWith("Toeplitz::levinson_real "), 9) << c.out;
}

TEST(PeakEvents, PositiveMaximaWithParabolicPositions)
{
    struct Case {
        std::vector<float> samples;
        std::vector<std::pair<int, double>> events; // index, position
    };
    // Positions come from the parabola through a peak and its neighbours, shifted by (left -
    // right) / (2 * (left - 2 * value + right)). For 2, 3, 1 that is 1 / (2 * -3) = -1/6, hence 2
    // - 1/6. On the flat top, index 1 moves by +1/2 and index 2 by -1/2, so both land on 1.5.
    for (const Case& k : {Case{{0, 1, 3, 1, 0}, {{2, 2.0}}},
                          Case{{0, 2, 3, 1}, {{2, 2.0 - 1.0 / 6.0}}},
                          Case{{0, -1, -3, -1, 0, -2, -5}, {}},  // negative maxima
                          Case{{5, 1, 0, 1, 5}, {}},              // maxima at the ends
                          Case{{0, 2, 2, 0}, {{1, 1.5}, {2, 1.5}}}, // a flat top counts from both sides
                          Case{{1, 2}, {}}}) {
        Tools_Array_Float_1D tool;
        tool.m_array = floats(k.samples);
        tool.m_startTime = 100.0f;
        tool.m_sampleInterval = 2.0f;
        tool.computePeakEvents();
        // Must stop the test on a mismatch, because the loop below indexes the found events by the
        // expected count.
        ASSERT_EQ(tool.m_events.size(), k.events.size()) << k.samples.size();
        for (size_t e = 0; e < k.events.size(); ++e) {
            const Event& ev = *tool.m_events[e];
            EXPECT_EQ(ev.m_index, k.events[e].first);
            EXPECT_NEAR(ev.m_position, k.events[e].second, 1e-6);
            // Time is start plus interval times the fractional position, not the index: position
            // 1.5 gives 103.
            EXPECT_NEAR(ev.m_time, 100.0 + 2.0 * k.events[e].second, 1e-4);
            // The amplitude is the sample at the index, not the height of the parabola, which for
            // 2, 3, 1 would be 3 + 1/24.
            EXPECT_EQ(ev.m_amplitude, k.samples[static_cast<size_t>(ev.m_index)]);
        }
    }

    Tools_Array_Float_1D tool;
    tool.m_array = floats({0, 1, 3, 1, 0});
    tool.computeAllEvents();
    EXPECT_EQ(tool.m_events.size(), 1u);
    tool.m_array.reset();
    // Without an array the call must still clear the event left by the previous one.
    tool.computePeakEvents();
    EXPECT_TRUE(tool.m_events.empty());
}

TEST(PeakEvents, PeakTestTakesBothSamplesOfAFlatTop)
{
    const float nan = std::nanf("");
    struct Case {
        float left, value, right;
        bool peak;
    };
    // A peak is no lower than either neighbour and higher than at least one, so 2, 2, 2 fails.
    // Sign plays no part here: -3, -1, -2 passes, while computePeakEvents leaves negative maxima
    // out. A NaN in any of the three places gives false.
    const std::vector<Case> cases = {
        {1, 2, 1, true},    {1, 2, 2, true},   {2, 2, 1, true},  {2, 2, 2, false}, {3, 2, 1, false},
        {1, 2, 3, false},   {-3, -1, -2, true}, {nan, 2, 1, false}, {1, nan, 1, false}, {1, 2, nan, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.left << " " << c.value << " " << c.right);
        EXPECT_EQ(Tools_Array_Float_1D::isPeak(c.left, c.value, c.right), c.peak);
    }
}
