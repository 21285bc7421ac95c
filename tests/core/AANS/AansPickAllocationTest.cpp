#include "AansFixture.h"
#include "CountingAllocator.h"

#include "AANS/AANS_Column.h"
#include "AANS/AANS_Profile.h"
#include "Shared/Arrays/Array_Float_2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

// Once its profile has reached its size, a worker's pick (fill with "Slowness", firing, ray
// path, sums and error) allocates nothing: columns, arrays, the ray table and the path nodes
// are pooled, each column's named values keep their storage from fill to fill, and the sums
// write into the copy's columns.
TEST(AansPickPass, APickAllocatesNothingOnceTheProfileHasItsSize)
{
    TempDir dir;
    auto master = newAans(dir, aansGrid(20, 20, 50), 30, 500, 10, 450);
    master->grid_get("Elevation")->clear(450.0f);
    fillArray(master->threeD_Get("Slowness"), [](int, int, int k) {
        return 1000.0 / (1500.0 + 0.8 * std::max(0.0, 450.0 - (500.0 - 10.0 * k)));
    });
    auto copy = master->clone(true);
    copy->analysis_ClearSums(false);
    auto p = copy->profile_create(true);

    std::mt19937 rng(5);
    std::uniform_real_distribution<double> pos(100, 850), off(100, 600), ang(0, 6.283185307179586);
    struct Pick {
        double sx, sy, rx, ry;
    };
    std::vector<Pick> picks;
    while (picks.size() < 60) {
        const double sx = pos(rng), sy = pos(rng), o = off(rng), a = ang(rng);
        const double rx = sx + o * std::cos(a), ry = sy + o * std::sin(a);
        if (rx > 50 && ry > 50 && rx < 900 && ry < 900)
            picks.push_back({sx, sy, rx, ry});
    }
    int summed = 0;
    auto pass = [&] {
        summed = 0;
        for (const auto& k : picks) {
            copy->profile_populate(p, k.sx, k.sy, k.rx, k.ry, false, false);
            if (!p->Valid || p->NumColumnsUsed < 4)
                continue;
            p->setShot_fast(450);
            if (!p->setReceiver_Z(450))
                continue;
            const double observed = 1.05 * p->ReceiverTime;
            const float w = copy->profile_addSums(p, observed, 1000, 150, false, true, false);
            copy->analysis_AddError(p->ReceiverTime - observed, w);
            summed += w > 0;
        }
    };
    pass();
    allocationCountStart();
    pass();
    const AllocationCount counted = allocationCountStop();
    EXPECT_GT(summed, 30) << "the picks must reach the sums";
    EXPECT_EQ(counted.large, 0) << "largest " << counted.largest;
    EXPECT_EQ(counted.count, 0) << "largest " << counted.largest;
}

// A column's values are refilled in place, yet after each fill they are exactly the model's
// grids of that fill: a grid added between fills appears, a removed one goes, the others take
// the new values.
TEST(AansPickPass, ColumnValuesFollowTheGridsFromFillToFill)
{
    TempDir dir;
    auto m = newAans(dir, aansGrid(10, 10, 50), 20, 500, 10, 450);
    m->threeD_Get("Slowness")->clear(0.5f);
    auto p = m->profile_create(true);
    auto names = [&] {
        std::vector<std::string> held;
        for (const auto& [name, value] : p->ColumnList[0]->Values)
            held.push_back(name);
        return held;
    };
    auto grids = [&] {
        std::vector<std::string> held;
        for (const auto& [name, g] : m->m_grids)
            if (g)
                held.push_back(name);
        return held;
    };
    m->profile_populate(p, 100, 100, 300, 120, false, false);
    ASSERT_TRUE(p->Valid);
    EXPECT_EQ(names(), grids());

    auto extra = Array_Float_2D::instance(10, 10);
    extra->clear(7.0f);
    m->grid_put("AAA_Extra", extra);
    m->grid_put("zzz_Extra", extra);
    m->profile_populate(p, 100, 100, 300, 120, false, false);
    EXPECT_EQ(names(), grids());
    EXPECT_FLOAT_EQ(p->ColumnList[0]->Values["zzz_Extra"], 7.0f);

    extra->clear(3.0f);
    m->grid_remove("AAA_Extra");
    m->profile_populate(p, 100, 100, 300, 120, false, false);
    EXPECT_EQ(names(), grids());
    EXPECT_FLOAT_EQ(p->ColumnList[0]->Values["zzz_Extra"], 3.0f);
    EXPECT_EQ(p->ColumnList[0]->Values.count("AAA_Extra"), 0u);
}
