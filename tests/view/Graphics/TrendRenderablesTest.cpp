// The moveout-trend renderables: trend locations on a map, the selected location's step curves
// and picks, and the azimuth entries written back with their pixels.

#include "PlotHarness.h"
#include "SyntheticMergeFixture.h"

#include "Graphics/PR_MoveoutTrendAzimuthLocations.h"
#include "Graphics/PR_MoveoutTrendAzimuthPicks.h"
#include "Graphics/PR_MoveoutTrendLocations.h"
#include "Graphics/PR_MoveoutTrendSelectedLocation.h"
#include "Refraction/MoveoutTrendData.h"
#include "Refraction/MoveoutTrendData_Location.h"
#include "Refraction/MoveoutTrend_Azimuth.h"
#include "Refraction/MoveoutTrend_Azimuth_Entry.h"
#include "Refraction/MoveoutTrend_Azimuth_Location.h"
#include "Shared/Base/Bounds.h"

#include <gtest/gtest.h>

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
