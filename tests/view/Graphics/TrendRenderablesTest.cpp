// The moveout-trend renderables: trend locations on a map, the selected location's step curves
// and picks, and the azimuth entries written back with their pixels.

#include "PlotHarness.h"
#include "SyntheticMergeFixture.h"

#include "Graphics/PR_MoveoutTrendAzimuthLocations.h"
#include "Graphics/PR_MoveoutTrendAzimuthPicks.h"
#include "Graphics/PR_MoveoutTrendLocations.h"
#include "Graphics/PR_MoveoutTrendSelectedLocation.h"
#include "Graphics/PR_MoveoutTrendTools.h"
#include "Refraction/MoveoutTrendData.h"
#include "Refraction/MoveoutTrendData_Location.h"
#include "Refraction/MoveoutTrend_Azimuth.h"
#include "Refraction/MoveoutTrend_Azimuth_Entry.h"
#include "Refraction/MoveoutTrend_Azimuth_Location.h"
#include "Shared/Base/Bounds.h"

#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

const QColor Green(0, 255, 0), Yellow(255, 255, 0), Red(255, 0, 0), Blue(0, 0, 255), Magenta(255, 0, 255);

// Two locations: (50, 50) with picks (100, 50) and (300, 100), (150, 50) without; the first current.
std::shared_ptr<MoveoutTrendData> twoLocations()
{
    auto trend = std::make_shared<MoveoutTrendData>();
    auto a = std::make_shared<MoveoutTrendData_Location>();
    a->m_x = 50;
    a->m_y = 50;
    a->add(100, 50);
    a->add(300, 100);
    auto b = std::make_shared<MoveoutTrendData_Location>();
    b->m_x = 150;
    b->m_y = 50;
    trend->m_locations = {a, b};
    trend->m_current = a;
    return trend;
}

} // namespace

TEST(PR_MoveoutTrendLocations, PickedGreenEmptyYellowCurrentCrossed)
{
    auto trend = twoLocations();
    PR_MoveoutTrendLocations r(trend);
    const QImage img = paintDirect(r, manualViewport(1, 0, -1, 100, 200, 100), nullptr, "TrendLocations");
    EXPECT_EQ(img.pixelColor(44, 44), Green);     // corner of the ±6 square at (50, 50)
    EXPECT_EQ(img.pixelColor(56, 56), Green);
    EXPECT_EQ(img.pixelColor(57, 57), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(150, 50), Yellow);
    EXPECT_EQ(img.pixelColor(58, 50), Magenta);   // the cross reaches 8 px
    EXPECT_EQ(img.pixelColor(50, 42), Magenta);
    EXPECT_EQ(countColour(img, QRect(130, 30, 40, 40), Magenta), 0);

    auto azimuth = std::make_shared<MoveoutTrend_Azimuth>();
    auto with = std::make_shared<MoveoutTrend_Azimuth_Location>();
    with->m_x = 50;
    with->m_y = 50;
    with->m_entries.push_back(std::make_shared<MoveoutTrend_Azimuth_Entry>());
    auto without = std::make_shared<MoveoutTrend_Azimuth_Location>();
    without->m_x = 150;
    without->m_y = 50;
    azimuth->m_locations = {with, without};
    azimuth->m_current = with;
    PR_MoveoutTrendAzimuthLocations az(azimuth);
    const QImage aimg = paintDirect(az, manualViewport(1, 0, -1, 100, 200, 100), nullptr, "AzimuthLocations");
    EXPECT_EQ(aimg.pixelColor(50, 50), Green);
    EXPECT_EQ(aimg.pixelColor(150, 50), Yellow);
    EXPECT_EQ(countColour(aimg, aimg.rect(), Magenta), 0);
}

TEST(PR_MoveoutTrendSelectedLocation, StepCurvesOfVelocityAndDelayTime)
{
    // Picks (100, 50) and (300, 100): velocities 2000 and 4000, delay times 0 and 12.5 (the
    // first pick's delay time is always 0).
    auto trend = twoLocations();
    PR_MoveoutTrendSelectedLocation delay(trend, true, false, false);
    auto x = Bounds::instance(), y = Bounds::instance();
    delay.pri_WorldBounds(x, y, 0);
    ASSERT_EQ(trend->m_current->m_delayTimes.size(), 2u);
    EXPECT_DOUBLE_EQ(trend->m_current->m_delayTimes[1], 12.5);
    EXPECT_DOUBLE_EQ(x->m_min, 0);
    EXPECT_DOUBLE_EQ(x->m_max, 300);
    EXPECT_DOUBLE_EQ(y->m_min, -10);
    EXPECT_DOUBLE_EQ(y->m_max, 22.5);

    // Distance / 2 from x 10; delay time × −4 from y 150.
    const QImage img = paintDirect(delay, manualViewport(0.5, 10, -4, 150, 180, 170), nullptr, "DelaySteps");
    EXPECT_EQ(img.pixelColor(10 + 25, 150), Red);   // (0, 0)–(100, 0)
    EXPECT_EQ(img.pixelColor(10 + 50, 125), Red);   // (100, 0)–(100, 12.5)
    EXPECT_EQ(img.pixelColor(10 + 100, 100), Red);  // (100, 12.5)–(300, 12.5)
    EXPECT_EQ(img.pixelColor(10 + 25, 100), QColor(Qt::white));
    EXPECT_EQ(img.pixelColor(10 + 100, 150), QColor(Qt::white));

    PR_MoveoutTrendSelectedLocation velocity(trend, false, true, false);
    const QImage vimg = paintDirect(velocity, manualViewport(0.5, 10, -0.02, 150, 180, 170), nullptr, "VelocitySteps");
    EXPECT_EQ(vimg.pixelColor(10 + 25, 110), Blue);  // 2000 at y 110
    EXPECT_EQ(vimg.pixelColor(10 + 50, 90), Blue);   // the step up to 4000 (y 70)
    EXPECT_EQ(vimg.pixelColor(10 + 100, 70), Blue);

    trend->m_current = trend->m_locations[1]; // no picks: nothing
    x = Bounds::instance();
    velocity.pri_WorldBounds(x, y, 0);
    EXPECT_FALSE(x->m_valid);
}

TEST(PR_MoveoutTrendSelectedLocation, PicksAtReducedOrFlattenedTime)
{
    auto trend = std::make_shared<MoveoutTrendData>();
    auto l = std::make_shared<MoveoutTrendData_Location>();
    l->add(1000, 250);
    trend->m_locations = {l};
    trend->m_current = l;
    PR_MoveoutTrendSelectedLocation r(trend, false, false, true);
    auto v = manualViewport(0.1, 0, -0.5, 150, 200, 160); // time t at y 150 − t / 2
    QImage img = paintDirect(r, v, nullptr, "PickPlain", false, true);
    EXPECT_EQ(img.pixelColor(100, 25), Green);
    r.m_reducedTime = true;
    img = paintDirect(r, v, nullptr, "PickReduced", false, true);
    EXPECT_EQ(img.pixelColor(100, 75), Green); // 250 − 1000 · 1000 / 10000 = 150
    EXPECT_EQ(img.pixelColor(100, 25), QColor(Qt::white));
    r.m_reducedTime = false;
    r.m_flatten = true;
    img = paintDirect(r, v, nullptr, "PickFlat", false, true);
    EXPECT_EQ(img.pixelColor(100, 150), Green);
}

TEST(PR_MoveoutTrendAzimuthPicks, EntriesFoldedColouredAndWrittenBack)
{
    SyntheticMergeFixture fixture(false);
    ASSERT_TRUE(fixture.ok());
    auto trend = std::make_shared<MoveoutTrend_Azimuth>();
    auto l = std::make_shared<MoveoutTrend_Azimuth_Location>();
    auto a = std::make_shared<MoveoutTrend_Azimuth_Entry>(), b = std::make_shared<MoveoutTrend_Azimuth_Entry>();
    a->m_offset = 500;
    a->m_azimuth = -0.5;
    a->m_time = 300;
    b->m_offset = 1000;
    b->m_azimuth = 1;
    b->m_time = 100;
    l->m_entries = {a, b};
    trend->m_locations = {l};
    trend->m_current = l;
    fixture.merge->m_moveoutTrendAzimuth = trend;

    PR_MoveoutTrendAzimuthPicks r(fixture.merge);
    EXPECT_EQ(a->m_pixelX, -999999);
    auto c = Bounds::instance();
    r.pri_ColorBounds(c, 0);
    EXPECT_DOUBLE_EQ(c->m_min, 0);
    EXPECT_DOUBLE_EQ(c->m_max, 400);

    auto colours = lockedColours(8, 0, 400);
    auto v = manualViewport(0.1, 10, -40, 150, 130, 160); // azimuth a at y 150 − 40a
    const QImage img = paintDirect(r, v, colours, "AzimuthPicks");
    EXPECT_EQ(a->m_pixelX, 60);
    EXPECT_EQ(a->m_pixelY, int(-40 * 2.6415926 + 150));
    EXPECT_EQ(img.pixelColor(a->m_pixelX, a->m_pixelY), colours->m_Colors[6]);
    EXPECT_EQ(img.pixelColor(a->m_pixelX + 4, a->m_pixelY + 4), colours->m_Colors[6]);
    EXPECT_EQ(img.pixelColor(b->m_pixelX, b->m_pixelY), colours->m_Colors[2]);
    EXPECT_EQ(b->m_pixelY, 110);
}

namespace {

// What the plot drew before: π added until the azimuth is not negative (ends only for values
// above about −1e17, and never for −∞).
double foldByLoop(double a)
{
    while (a < 0)
        a += PR_MoveoutTrendTools::Pi;
    return a;
}

// A negative azimuth folded into [0, π) exactly, by integer arithmetic on the bits of the value
// and of π: −a = A·2^ea and π = M·2^ep, so −a mod π = (A · 2^(ea − ep) mod M)·2^ep.
double exactFold(double a)
{
    const double pi = PR_MoveoutTrendTools::Pi;
    if (a > -4)
        return foldByLoop(a); // at most two steps, both exact but for the last rounding
    int ea = 0, ep = 0;
    const double fa = std::frexp(-a, &ea), fp = std::frexp(pi, &ep);
    const unsigned __int128 A = static_cast<uint64_t>(std::ldexp(fa, 53));
    const unsigned __int128 M = static_cast<uint64_t>(std::ldexp(fp, 53));
    ea -= 53;
    ep -= 53;
    unsigned __int128 scale = 1;
    for (int k = 0; k < ea - ep; ++k)
        scale = scale * 2 % M;
    const unsigned __int128 R = A % M * scale % M;
    return std::ldexp(static_cast<double>(static_cast<uint64_t>((M - R) % M)), ep);
}

} // namespace

// The fold gives what adding π gave wherever that ended, exactly the true remainder at any size,
// and no place for values that are not finite.
TEST(PR_MoveoutTrendAzimuthPicks, AzimuthFoldMatchesTheLoopAndEndsForAnyValue)
{
    using PR_MoveoutTrendTools::foldAzimuth;
    const double pi = PR_MoveoutTrendTools::Pi;
    // Values the loop ends on: the same, bit for bit, where it takes one or two steps; within the
    // loop's own rounding (k steps of at most half an ulp of |a| each) beyond, on the circle of π.
    for (const double a : {0.0, -0.0, 1.0, 3.5, 1e18, -1e-300, -1e-9, -0.5, -1.0, -pi, -3.2, -2 * pi, -6.3, -7.0,
                           -10.0, -100.0, -12345.678, -1e5, -987654.321, -1e7}) {
        const double loop = foldByLoop(a), folded = foldAzimuth(a);
        if (a > -2 * pi || a == -2 * pi) {
            EXPECT_EQ(std::memcmp(&loop, &folded, sizeof loop), 0) << a << ": " << loop << " " << folded;
        } else {
            const double steps = -a / pi + 1;
            const double d = std::fabs(loop - folded);
            EXPECT_LE(std::min(d, pi - d), steps * -a * 0x1p-52) << a << ": " << loop << " " << folded;
        }
        if (a < 0) {
            EXPECT_GE(folded, 0.0) << a;
            EXPECT_LE(folded, pi) << a;
        }
    }
    // Exactly the remainder, at sizes the loop never ends on.
    for (const double a : {-7.0, -12345.678, -1e7, -1e17, -1e18, -3.3e18, -1e300, -DBL_MAX, -DBL_MIN, -pi * 0x1p60}) {
        const double folded = foldAzimuth(a), exact = exactFold(a);
        EXPECT_EQ(folded, exact) << a;
        EXPECT_GE(folded, 0.0) << a;
        // π itself only where a is too small to change π when added to it.
        EXPECT_TRUE(folded < pi || a > -1e-15) << a;
    }
    for (const double a : {-std::numeric_limits<double>::infinity(), std::numeric_limits<double>::infinity(),
                           std::numeric_limits<double>::quiet_NaN()})
        EXPECT_TRUE(std::isnan(foldAzimuth(a))) << a;
}

// A far negative azimuth is drawn where its fold puts it; one that is not finite is not drawn and
// keeps no pixel, and the paint ends.
TEST(PR_MoveoutTrendAzimuthPicks, FarAndNonFiniteAzimuthsPaint)
{
    SyntheticMergeFixture fixture(false);
    ASSERT_TRUE(fixture.ok());
    auto trend = std::make_shared<MoveoutTrend_Azimuth>();
    auto l = std::make_shared<MoveoutTrend_Azimuth_Location>();
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<std::pair<double, double>> entries = {
        {500, -1e18}, {700, -inf}, {900, std::numeric_limits<double>::quiet_NaN()}, {1100, -3.2}, {300, inf}};
    for (const auto& [offset, azimuth] : entries) {
        auto e = std::make_shared<MoveoutTrend_Azimuth_Entry>();
        e->m_offset = offset;
        e->m_azimuth = azimuth;
        e->m_time = 300;
        e->m_pixelX = 5; // a pixel of an earlier paint
        e->m_pixelY = 5;
        l->m_entries.push_back(e);
    }
    trend->m_locations = {l};
    trend->m_current = l;
    fixture.merge->m_moveoutTrendAzimuth = trend;

    PR_MoveoutTrendAzimuthPicks r(fixture.merge);
    auto colours = lockedColours(8, 0, 400);
    auto v = manualViewport(0.1, 10, -40, 150, 130, 160); // azimuth a at y 150 − 40a
    const QImage img = paintDirect(r, v, colours, "AzimuthPicksFar");
    const auto& e = l->m_entries;
    EXPECT_EQ(e[0]->m_pixelX, 60);
    EXPECT_EQ(e[0]->m_pixelY, int(-40 * exactFold(-1e18) + 150));
    EXPECT_EQ(e[3]->m_pixelY, int(-40 * (-3.2 + 2 * PR_MoveoutTrendTools::Pi) + 150));
    for (const size_t k : {size_t(1), size_t(2), size_t(4)}) {
        EXPECT_EQ(e[k]->m_pixelX, -999999) << k;
        EXPECT_EQ(e[k]->m_pixelY, -999999) << k;
    }
    const QColor colour = colours->m_Colors[6];
    EXPECT_EQ(img.pixelColor(e[0]->m_pixelX, e[0]->m_pixelY), colour);
    EXPECT_EQ(img.pixelColor(e[3]->m_pixelX, e[3]->m_pixelY), colour);
    EXPECT_EQ(countColour(img, QRect(0, 0, 130, 160), colour), 2 * 81) << "two 9 × 9 squares, nothing else";
}
