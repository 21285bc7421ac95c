#include "AansFixture.h"

#include "AANS/Tools_AANS.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Volumes/InterpSegy3D.h"
#include "Shared/Numerics/Interpolator3D.h"
#include "Uphole/UpholeSurvey.h"
#include "ThreadOverride.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// 3 × 3 columns 50 apart, nodes every dz from top, the surface grid set to `surface` exactly.
std::shared_ptr<AANS_Model> flatModel(const TempDir& dir, int levels, double top, double dz, float surface)
{
    auto m = newAans(dir, aansGrid(3, 3), levels, top, dz, surface);
    m->grid_get("Elevation")->clear(surface);
    return m;
}

float at(const std::shared_ptr<AANS_Model>& m, const std::string& name, int k, int i = 1, int j = 1)
{
    return m->threeD_Get(name)->get(i, j, k);
}

std::shared_ptr<UpholeSurvey> survey(const TempDir& dir, const std::vector<std::pair<double, double>>& samples)
{
    auto s = std::make_shared<UpholeSurvey>(dir.str(), "u1");
    auto l = s->add(50, 50, 0, "U1", Uphole_Strings::UpholeType_DepthVint);
    for (const auto& [d, v] : samples)
        l->add_depth_vint(d, v);
    return s;
}

} // namespace

TEST(AansOutsideData, BlendSimple)
{
    TempDir dir;
    // Surface 400, nodes from 500 every 5: depth of node k is 5k - 100.
    auto m = flatModel(dir, 80, 500, 5, 400);
    const int air = 10, at5 = 21, at60 = 32, at200 = 60;
    struct Case {
        double shallow;
        bool up;
        double deep;
        bool down;
        float expected[4]; // air, 5, 60, 200
    };
    const Case cases[] = {{10, true, 110, true, {0.2f, 0.2f, 0.5f, 0.8f}},
                          {10, false, 110, false, {7, 7, 0.5f, 7}},
                          {60, false, 60, true, {7, 7, 0.2f, 0.8f}}};
    for (const auto& c : cases) {
        fillArray(m->threeD_Get("BlendFunction"), [](int, int, int) { return 7; });
        Tools_AANS::blend_simple(m.get(), c.shallow, 0.2f, c.up, c.deep, 0.8f, c.down);
        const int nodes[4] = {air, at5, at60, at200};
        for (int n = 0; n < 4; ++n)
            EXPECT_FLOAT_EQ(at(m, "BlendFunction", nodes[n]), c.expected[n]) << c.shallow << " " << n;
    }

    // The uphole form scales by the decay and prints its largest value.
    auto u = survey(dir, {{10, 2000}});
    fillArray(m->threeD_Get("BlendFunction"), [](int, int, int) { return 7; });
    auto r = capture([&] { Tools_AANS::blend_simple(m.get(), 10, 0.2f, true, 110, 0.8f, true, u, 1000); });
    EXPECT_EQ(r.reports, 0);
    EXPECT_TRUE(r.printed("Tools_AANS::blend_simple decaymax 1"));
    EXPECT_NEAR(at(m, "BlendFunction", at60, 0, 0), 0.5 * std::exp(-std::hypot(50, 50) / 1000), 1e-6);
    // A decay of 0 is refused once, before any node changes.
    r = capture([&] { Tools_AANS::blend_simple(m.get(), 10, 0.9f, true, 110, 0.9f, true, u, 0); });
    EXPECT_EQ(r.reports, 1);
    EXPECT_NEAR(at(m, "BlendFunction", at60, 0, 0), 0.5 * std::exp(-std::hypot(50, 50) / 1000), 1e-6);
}

TEST(AansOutsideData, BlendUpholeSurvey)
{
    TempDir dir;
    // Surface 950, nodes from 1000 every 1: depth of node k is k - 50.
    auto m = flatModel(dir, 460, 1000, 1, 950);
    auto u = survey(dir, {{10, 2000}});
    fillArray(m->threeD_Get("Slowness"), [](int, int, int) { return 1; });
    auto r = capture([&] { Tools_AANS::blend_UpholeSurvey(m.get(), u, 0.5, 400, 0.5); });
    EXPECT_EQ(r.reports, 0);
    EXPECT_FLOAT_EQ(at(m, "Slowness", 449), 0.75f); // depth 399
    EXPECT_FLOAT_EQ(at(m, "Slowness", 450), 1.0f);  // depth 400
    EXPECT_FLOAT_EQ(at(m, "Slowness", 0), 0.75f);   // air
    EXPECT_EQ(r.linesStartingWith("Tools_AANS::blend_UpholeSurvey "), 450);

    // Without locations the target slowness is 10.
    TempDir other;
    auto empty = std::make_shared<UpholeSurvey>(other.str(), "u0");
    fillArray(m->threeD_Get("Slowness"), [](int, int, int) { return 1; });
    capture([&] { Tools_AANS::blend_UpholeSurvey(m.get(), empty, 0.5, 400, 0.5); });
    EXPECT_FLOAT_EQ(at(m, "Slowness", 100), 5.5f);

    // A location without samples: one report for the whole blend.
    u->add(900, 900, 0, "U2", Uphole_Strings::UpholeType_DepthVint);
    r = capture([&] { Tools_AANS::blend_UpholeSurvey(m.get(), u, 0.5, 400, 0.5); });
    EXPECT_EQ(r.count("No data"), 1);
    EXPECT_EQ(r.reports, 1);
}

TEST(AansOutsideData, ImportsFromPointsAndVolumes)
{
    TempDir dir;
    // Surface 400, nodes from 500 every 20: depth of node k is 20k - 100.
    auto m = flatModel(dir, 10, 500, 20, 400);
    fillArray(m->threeD_Get("Slowness"), [](int, int, int) { return 3; });
    auto points = std::make_shared<Interpolator3D>(100, 1, 1);
    for (int i = -1; i <= 3; ++i)
        for (int j = -1; j <= 3; ++j) {
            points->add(i * 50.0, j * 50.0, 450, 50);
            points->add(i * 50.0, j * 50.0, 320, 2000);
        }
    capture([&] { Tools_AANS::interpolate3D(m.get(), "Velocity", points, true, false, 50); });
    EXPECT_FLOAT_EQ(at(m, "Slowness", 2), 10); // z 460: points give about 50
    EXPECT_FLOAT_EQ(at(m, "Slowness", 8), 3);  // depth 60: below, not selected
    EXPECT_TRUE(m->threeD_Exists("NodeZ"));
    capture([&] { Tools_AANS::interpolate3D(m.get(), "Velocity", points, false, true, 50); });
    EXPECT_NEAR(at(m, "Slowness", 9), 0.5f, 1e-4); // z 320
    EXPECT_FLOAT_EQ(at(m, "Slowness", 2), 10);
    auto reopened = openAans((dir / "m1").string());
    EXPECT_NEAR(reopened->threeD_Get("Slowness")->get(1, 1, 9), 0.5f, 1e-4);

    // No points: the default 2.0 becomes slowness 10; another array takes the values as they come.
    auto none = std::make_shared<Interpolator3D>(100, 1, 1);
    capture([&] { Tools_AANS::interpolate3D(m.get(), "Velocity", none, true, true, 0); });
    EXPECT_FLOAT_EQ(at(m, "Slowness", 9), 10);
    capture([&] { Tools_AANS::interpolate3D(m.get(), "Weight", points, true, true, 0); });
    EXPECT_NEAR(at(m, "Weight", 9), 2000, 1);

    // A volume: the totals of each column's selection go into the two grids.
    auto volume = std::make_shared<InterpSegy3D>(100, 200, 50);
    auto samples = Array_Float_1D::instance(50);
    for (uint64_t k = 0; k < 50; ++k)
        samples->put(k, 2500);
    volume->add(samples, 40, 40, 600, 10);
    volume->add(samples, 80, 30, 600, 10);
    capture([&] { Tools_AANS::interpSegy3D(m.get(), "Velocity", volume, true, true, 0); });
    EXPECT_NEAR(at(m, "Slowness", 5), 0.4, 1e-5);
    volume->prepLocation(m->m_modelGrid->nodeX(2, 1), m->m_modelGrid->nodeY(2, 1));
    EXPECT_FLOAT_EQ(m->grid_get("InterpWeight")->get(2, 1), static_cast<float>(volume->m_selectionWeight));
    EXPECT_FLOAT_EQ(m->grid_get("InterpFold")->get(2, 1), static_cast<float>(volume->m_selectionCount));
    EXPECT_GT(volume->m_selectionCount, 0);
    reopened = openAans((dir / "m1").string());
    EXPECT_FLOAT_EQ(reopened->grid_get("InterpFold")->get(2, 1), static_cast<float>(volume->m_selectionCount));
    EXPECT_NEAR(reopened->threeD_Get("Slowness")->get(1, 1, 5), 0.4, 1e-5);
}

TEST(AansOutsideData, GridGuidedInterpolation)
{
    TempDir dir;
    auto m = newAans(dir, aansGrid(6, 6), 4, 500, 20, 400);
    auto guide = m->grid_get("InterpolationLevel");
    guide->clear(0.0f);
    guide->put(5, 5, 1.0f);
    fillArray(m->threeD_Get("Slowness"), [](int i, int j, int k) { return 1 + 0.01 * (i + 6 * j) + k; });
    // Layer 0: largest count 500 (threshold 40); layer 1: largest 30 (threshold 8); layer 2: no
    // good column; layer 3: every column good but the guide's.
    fillArray(m->threeD_Get("Count"), [](int i, int j, int k) {
        const int n = i + 6 * j;
        switch (k) {
        case 0: return n == 0 ? 500.0 : n % 2 ? 45.0 : 30.0;
        case 1: return n == 0 ? 30.0 : n % 2 ? 10.0 : 5.0;
        case 2: return 1.0;
        default: return 50.0;
        }
    });
    auto method = m->threeD_Get("InterpolationMethod");
    auto before = m->threeD_Get("Slowness")->clone();
    auto r = capture([&] { Tools_AANS::update_InterpolateUsingGrid(m.get(), "Slowness", "InterpolationLevel", true, false); });
    EXPECT_EQ(r.linesStartingWith("AANS_InterpolateUsingGrid_Thread::run()  z 2 countValid "), 1) << r.out;
    EXPECT_EQ(method->get(2, 0, 0), 2); // 30 < 40
    EXPECT_EQ(method->get(1, 0, 0), 0); // 45: good
    EXPECT_EQ(method->get(2, 0, 1), 2); // 5 < 8
    EXPECT_EQ(method->get(1, 0, 1), 0); // 10: good
    EXPECT_EQ(method->get(5, 5, 0), 1); // the guide's mark
    EXPECT_NE(at(m, "Slowness", 0, 2, 0), before->get(2, 0, 0));
    EXPECT_EQ(at(m, "Slowness", 0, 1, 0), before->get(1, 0, 0));
    // Layer 2 has no good column: marked, unchanged.
    EXPECT_EQ(method->get(3, 3, 2), 2);
    EXPECT_EQ(at(m, "Slowness", 2, 3, 3), before->get(3, 3, 2));

    // The average fill applies only where both kinds exist (layer 0 has them, layer 2 not).
    capture([&] { Tools_AANS::update_InterpolateUsingGrid(m.get(), "Slowness", "InterpolationLevel", true, true); });
    EXPECT_EQ(at(m, "Slowness", 0, 0, 0), at(m, "Slowness", 0, 5, 5));
    EXPECT_NE(at(m, "Slowness", 2, 0, 0), at(m, "Slowness", 2, 5, 5));

    // Bad names change nothing.
    const auto held = recordOf(*m->threeD_Get("Slowness"));
    r = capture([&] { Tools_AANS::update_InterpolateUsingGrid(m.get(), "NoSuch", "InterpolationLevel", true, false); });
    EXPECT_EQ(r.out, "Tools_aans::update_InterpolateUsingGrid bad name NoSuch\n");
    r = capture([&] { Tools_AANS::update_InterpolateUsingGrid(m.get(), "Slowness", "NoGrid", true, false); });
    EXPECT_EQ(r.out, "Tools_aans::update_InterpolateUsingGrid bad interpName NoGrid\n");
    EXPECT_EQ(recordOf(*m->threeD_Get("Slowness")), held);

    // The same bytes on one thread and on fifteen.
    std::vector<Bytes> results;
    CapOverride override;
    for (const int cap : {1, 15}) {
        fillArray(m->threeD_Get("Slowness"), [](int i, int j, int k) { return 1 + 0.01 * (i + 6 * j) + k; });
        override.set(cap);
        capture([&] { Tools_AANS::update_InterpolateUsingGrid(m.get(), "Slowness", "InterpolationLevel", true, false); });
        results.push_back(recordOf(*m->threeD_Get("Slowness")));
    }
    EXPECT_EQ(results[0], results[1]);
}
