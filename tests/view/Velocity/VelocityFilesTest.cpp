// What the velocity picker reads from files and computes without a window: the three velocity
// file formats and the RMS velocity curve of a slowness column.

#include "Shared/Arrays/Array_Float_1D.h"
#include "Velocity/PickCollection.h"
#include "Velocity/VelocityPickerWidget.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <utility>
#include <vector>

using namespace Velmora;

namespace {

using Picks = std::vector<std::pair<double, double>>;

// A plain copy of a location and its velocity picks, as time and value, so results can be compared
// with a table.
struct Place {
    double x, y;
    Picks picks;
};

std::vector<Place> places(PickCollection& c)
{
    std::vector<Place> out;
    for (const auto& l : c.m_locations) {
        Place p{l->m_x, l->m_y, {}};
        // A location without a velocity list is kept with no picks, which lets the caller decide
        // whether it counts.
        if (l->list_exists("Velocity"))
            for (const auto& pick : l->list_get("Velocity")->m_picks)
                p.picks.emplace_back(pick->m_time, pick->m_value);
        out.push_back(p);
    }
    return out;
}

using Parser = int (*)(const std::vector<std::string>&, PickCollection&);

struct Case {
    const char* name;
    Parser parse;
    std::vector<std::string> lines;
    // What the parser returns: the pairs it read, not the picks that remain. Where 503 replaces
    // 500, four pairs are read but three picks are left.
    int pairs;
    std::vector<Place> expected;
};

} // namespace

TEST(VelocityFiles, FormatsAsATable)
{
    const Parser echos = &VelocityPickerWidget::parse_Echos, tgs = &VelocityPickerWidget::parse_Tgs,
                 cps = &VelocityPickerWidget::parse_OpenCPS;
    // Positions close together share the first one's location: 150 apart does so for Echos and 15
    // for OpenCPS, while 25 does not. OpenCPS skips its first line as a heading and splits at
    // blanks, so a line with commas alone yields no pair.
    const std::vector<Case> cases = {
        {"echos example", echos, {"XYVFUNC 1000 2000", "0 1500 500 1800", "1000 2200"}, 3,
         {{1000, 2000, {{0, 1500}, {500, 1800}, {1000, 2200}}}}},
        {"echos 150 apart share, within 5 ms replaced", echos,
         {"XYVFUNC 1000 2000", "0 1500 500 1800", "XYVFUNC 1150 2000", "503 1900 900 2100"}, 4,
         {{1000, 2000, {{0, 1500}, {503, 1900}, {900, 2100}}}}},
        {"echos odd lines and lines before the first function ignored", echos,
         {"0 1500", "XYVFUNC 1 2 3", "XYVFUNC 10 20", "0 1500 7", "100 1600"}, 1, {{10, 20, {{100, 1600}}}}},
        {"tgs two blocks", tgs,
         {"VELF 1", "1000 2000", "0 1500", "800 2100", "end of block", "VELF 2", "1500 2000", "0 1600", "900 2200"}, 4,
         {{1000, 2000, {{0, 1500}, {800, 2100}}}, {1500, 2000, {{0, 1600}, {900, 2200}}}}},
        {"opencps heading alone", cps, {"x y id time velocity"}, 0, {}},
        {"opencps blanks", cps, {"heading", "1000 2000 7 400 1900"}, 1, {{1000, 2000, {{400, 1900}}}}},
        {"opencps comma and blank", cps, {"heading", "1000, 2000, 7, 400, 1900"}, 1, {{1000, 2000, {{400, 1900}}}}},
        {"opencps commas only", cps, {"heading", "1000,2000,7,400,1900"}, 0, {}},
        {"opencps 15 apart share", cps, {"h", "1000 2000 7 400 1900", "1015 2000 7 800 2300"}, 2,
         {{1000, 2000, {{400, 1900}, {800, 2300}}}}},
        {"opencps 25 apart do not", cps, {"h", "1000 2000 7 400 1900", "1025 2000 7 800 2300"}, 2,
         {{1000, 2000, {{400, 1900}}}, {1025, 2000, {{800, 2300}}}}},
        {"opencps last read kept", cps, {"h", "1000 2000 7 1000 1900", "1000 2000 7 1003 2500"}, 2,
         {{1000, 2000, {{1003, 2500}}}}},
        {"unreadable number reads as 0", cps, {"h", "1000 2000 7 abc 1900"}, 1, {{1000, 2000, {{0, 1900}}}}},
        {"tgs on an echos file", tgs, {"XYVFUNC 1000 2000", "0 1500 500 1800", "1000 2200 1 2"}, 0, {}},
    };
    for (const auto& c : cases) {
        // Parsers add to the collection they are given, so each case needs a new one; otherwise
        // places such as (1000, 2000) would merge between cases.
        PickCollection picks(0, 4, 1000);
        EXPECT_EQ(c.parse(c.lines, picks), c.pairs) << c.name;
        const auto got = places(picks);
        // A TGS heading or position without pairs may leave an empty location; only picks count.
        std::vector<Place> withPicks;
        for (const auto& p : got)
            if (!p.picks.empty())
                withPicks.push_back(p);
        // Stops here on a different count, because the loop below indexes both lists together and
        // expects locations in the order read.
        ASSERT_EQ(withPicks.size(), c.expected.size()) << c.name;
        for (size_t i = 0; i < c.expected.size(); ++i) {
            EXPECT_DOUBLE_EQ(withPicks[i].x, c.expected[i].x) << c.name;
            EXPECT_DOUBLE_EQ(withPicks[i].y, c.expected[i].y) << c.name;
            EXPECT_EQ(withPicks[i].picks, c.expected[i].picks) << c.name;
        }
    }
}

TEST(VelocityFiles, RmsCurveOfConstantAndLayeredColumns)
{
    // Builds 100 slowness samples as 1000 / velocity, so 2000 becomes 0.5. The last velocity given
    // fills the rest of the column, which lets {2000} stand for a constant one.
    auto column = [](std::vector<float> v) {
        auto a = Array_Float_1D::instance(100);
        for (uint64_t i = 0; i < 100; ++i)
            a->m_data[i] = 1000.0f / v[i < v.size() ? i : v.size() - 1];
        return a;
    };
    Array_Float_1D times(100), velocities(100);

    // Constant 2000: 2000 everywhere, times rising by h ms per sample from the datum shift.
    const double h = 10;
    // The datum 3000 lies 2000 above the surface at 1000, and velocity 10000 across that gap gives
    // the 200 ms start. Each step then adds two-way time 2 * 10 * 0.5 = 10 ms, which equals h only
    // because the velocity is 2000.
    ASSERT_TRUE(VelocityPickerWidget::computeRmsCurve(*column({2000}), h, 3000, 1000, 10000, times, velocities));
    EXPECT_FLOAT_EQ(times.m_data[0], 200.0f) << "(3000 - 1000) / 10000 s";
    for (uint64_t i = 0; i < 100; ++i) {
        EXPECT_NEAR(velocities.m_data[i], 2000, 1e-3) << i;
        EXPECT_NEAR(times.m_data[i], 200 + i * h, 1e-3) << i;
    }

    // Two layers: 1500 over 50 samples, then 3000.
    std::vector<float> layered(50, 1500.0f);
    layered.push_back(3000.0f);
    // Datum and surface are both 1000, so the curve starts at time 0 and the replacement velocity
    // has no effect.
    ASSERT_TRUE(VelocityPickerWidget::computeRmsCurve(*column(layered), h, 1000, 1000, 5000, times, velocities));
    // One-way seconds through the 50 steps above sample 50: 500 / 1500 = 0.333, or 667 ms two-way.
    // A sample sums only what lies above it, so the RMS velocity there is still 1500 although the
    // sample itself is 3000.
    const double t50 = 50 * h / 1500;
    EXPECT_NEAR(velocities.m_data[50], 1500, 1e-3);
    EXPECT_NEAR(times.m_data[50], t50 * 2000, 1e-3);
    const double t99 = t50 + 49 * h / 3000;
    // The mean of v² over time: v² times a step's time is v times its thickness, so the sum is
    // 1500 * 500 + 3000 * 490 = 2220000. Divided by 0.4967 s, its root is about 2114.
    const double v99 = std::sqrt((1500 * 50 * h + 3000 * 49 * h) / t99);
    EXPECT_NEAR(velocities.m_data[99], v99, v99 * 1e-6);
    EXPECT_NEAR(times.m_data[99], t99 * 2000, 1e-3);

    // No curve (and nothing written) for a bad step or a bad sample.
    times.m_data[0] = -1;
    EXPECT_FALSE(VelocityPickerWidget::computeRmsCurve(*column({2000}), 0, 3000, 1000, 10000, times, velocities));
    EXPECT_FALSE(VelocityPickerWidget::computeRmsCurve(*column({2000}), -3, 3000, 1000, 10000, times, velocities));
    for (float bad : {0.0f, -0.5f, std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        auto a = column({2000});
        // The bad sample sits in the middle of the column, so the whole column has to be checked
        // before the first value is written.
        a->m_data[40] = bad;
        EXPECT_FALSE(VelocityPickerWidget::computeRmsCurve(*a, h, 3000, 1000, 10000, times, velocities)) << bad;
    }
    EXPECT_EQ(times.m_data[0], -1.0f);
}
