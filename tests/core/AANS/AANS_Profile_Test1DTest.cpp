/*
 * Fits a one-dimensional layered velocity model to first-arrival times and checks the result
 * through the public fields and the printed progress. The start velocities and the observations
 * are set first, and a single call of update then runs 100 iterations, whose average errors are
 * read back from its output. One test runs without observations to look at the start model alone,
 * the other recovers a known gradient.
 */
#include "AansFixture.h"

#include "AANS/AANS_Profile_Test1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Numerics/Tools_Math.h"

#include <gtest/gtest.h>

#include <regex>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The "avgerror" of each iteration, in order.
std::vector<double> averageErrors(const std::string& out)
{
    // The pattern must follow the printed line exactly, blanks included. If the wording changes,
    // the list comes back short and the size checks fail.
    static const std::regex line("AANS_Profile_Test1D::update\\(\\)   iter [0-9]+ avgerror ([^ ]+) maxValidZ");
    std::vector<double> errors;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), line); it != std::sregex_iterator(); ++it)
        errors.push_back(std::stod((*it)[1].str()));
    return errors;
}

} // namespace

TEST(AansProfileTest1D, StartVelocitiesWithoutObservations)
{
    struct Case {
        double top, bottom;
        double expectedTop, leastBottom;
    };
    // The top velocity is held between 1000 and 3000 and the bottom is at least 2000 above it: 800
    // and 0 become 1000 and 3000, while a bottom of 7000 stays.
    const Case cases[] = {{800, 0, 1000, 3000}, {3500, 0, 3000, 5000}, {2000, 0, 2000, 4000}, {2000, 7000, 2000, 7000}};
    for (const auto& c : cases) {
        AANS_Profile_Test1D fit(30, 25);
        fit.VelocityTop = c.top;
        fit.VelocityBottom = c.bottom;
        const auto r = capture([&] { fit.update(); });
        EXPECT_EQ(fit.VelocityTop, c.expectedTop) << c.top;
        EXPECT_EQ(fit.VelocityBottom, c.leastBottom) << c.top;
        const auto errors = averageErrors(r.out);
        ASSERT_EQ(errors.size(), 100u) << c.top;
        for (const double e : errors)
            EXPECT_EQ(e, 0);
        // No node is corrected: the model is only smoothed and made to grow 1 % per node.
        for (int k = 0; k < 30; ++k)
            EXPECT_EQ(fit.Count->get(k), 0);
        // The factor 0.999 leaves room for rounding, so this asks only that velocity does not fall
        // with depth.
        for (int k = 1; k < 30; ++k)
            EXPECT_GE(1000 / fit.LayerSlowness->get(k), 1000 / fit.LayerSlowness->get(k - 1) * 0.999) << k;
        EXPECT_EQ(r.linesStartingWith("AANS_Profile_Test1D::update()  z = "), 30);
        EXPECT_TRUE(r.out.find(" frac = 1\n") != std::string::npos);
    }
}

TEST(AansProfileTest1D, FitsAGradientModel)
{
    AANS_Profile_Test1D fit(75, 25);
    fit.VelocityTop = 1500;
    fit.VelocityBottom = 3000;
    // The true model is 1500 + 0.5 * depth, or 2425 at the lowest node 1850 down, so the start
    // model has to be corrected.
    for (double x = 125; x <= 3000; x += 25)
        fit.Observations.emplace_back(x, Tools_Math::travelTime_V0_PlusKZ(x, 1500, 0.5, false));
    const auto r = capture([&] { fit.update(); });
    const auto errors = averageErrors(r.out);
    ASSERT_EQ(errors.size(), 100u);
    EXPECT_LT(errors.back(), 1.0);
    EXPECT_LT(errors.back(), errors.front());
    int checked = 0;
    for (int k = 0; k < 75; ++k) {
        // The rays turn above about 355 m (node 14): the nodes below them are touched by a few
        // stray path nodes only (10 to 30 each) and are not held by the data.
        if (fit.Count->get(k) <= 50)
            continue;
        const double truth = 1500 + 0.5 * 25 * k;
        EXPECT_NEAR(1000 / fit.LayerSlowness->get(k), truth, 0.02 * truth) << k;
        ++checked;
    }
    // Without this the test would pass even if the loop had skipped all nodes as poorly covered.
    EXPECT_GT(checked, 5);
}
