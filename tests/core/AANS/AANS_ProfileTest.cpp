/*
 * Checks travel times, column seeding and path tracing of a profile against closed forms and
 * against small hand-made columns. A profile is laid with setEndPoints, its columns are given
 * slowness and a surface elevation, setShot_fast fires it, and setReceiver_Z then yields the
 * receiver time and the path back towards the shot. That order matters, since the columns must be
 * filled before firing and a refused layout makes the later calls return without a result.
 * Slowness is in milliseconds per unit length, so velocity is 1000 divided by slowness. The last
 * test fills the columns from a model instead of by hand and checks how bad input is turned down.
 */
#include "AansFixture.h"

#include "AANS/AANS_Column.h"
#include "AANS/AANS_Column_Parabola.h"
#include "AANS/AANS_PathNode.h"
#include "AANS/AANS_Profile.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Numerics/Tools_Math.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A profile laid from (0, 0) to (offset, 0) with v = v0 + k * depth below node 0 and a flat
// surface at 1999.9, fired and traced at 1999.8, as the self-tests do.
std::shared_ptr<AANS_Profile> firedLinear(double offset, bool parabola, int nodes = 60, float size = 50)
{
    // Node 0 lies at 2000 and the nodes go down by size, so 60 nodes at 50 reach from 2000 to
    // -950.
    auto p = AANS_Profile::instance(nodes, 2000, size, true);
    p->UseParabola = parabola;
    p->setEndPoints(0, 0, offset, 0);
    // ColumnList can hold more columns than the present layout needs, so the loop stops at
    // NumColumnsUsed.
    for (int c = 0; c < p->NumColumnsUsed; ++c) {
        p->ColumnList[c]->vokz(3000, 1);
        p->ColumnList[c]->Values["Elevation"] = 1999.9;
        // The node indices around the surface are worked out from the Elevation value, so this has
        // to follow the assignment above.
        p->ColumnList[c]->elevation_prep();
    }
    p->setShot_fast(1999.8f);
    EXPECT_TRUE(p->setReceiver_Z(1999.8f));
    return p;
}

// A prior and a current column of 10 nodes with the given prior times, constant slownesses.
struct Pair {
    // The node count is 10, the top is at 1000 and the spacing is 10, so the nodes run from 1000
    // down to 910.
    std::shared_ptr<AANS_Column> prior = std::make_shared<AANS_Column>(0, 10, 1000, 10, false);
    std::shared_ptr<AANS_Column> col = std::make_shared<AANS_Column>(1, 10, 1000, 10, false);

    explicit Pair(const std::vector<float>& times, bool parabola = true, bool fast = false)
    {
        // The last argument picks the fast sweep and is given at construction, so the column is
        // built again with the flag of the test.
        col = std::make_shared<AANS_Column>(1, 10, 1000, 10, fast);
        for (int k = 0; k < 10; ++k) {
            prior->Time->m_data[k] = times[k];
            prior->Slowness->m_data[k] = 0.5f;
            col->Slowness->m_data[k] = 0.5f;
            // 1000000 stands for a node not reached yet. Any real arrival is far smaller, so tests
            // can tell reached nodes by a time below 1000.
            col->Time->m_data[k] = 1000000;
        }
        // The choice of seeding has to be made before the update, which is where the seeds are
        // set.
        col->UseParabola = parabola;
        col->updateColumn_fast(prior);
    }
    std::vector<int> seeds() const
    {
        // Nodes are gathered from the top down, so a test can compare the result with an ascending
        // list.
        std::vector<int> s;
        for (int k = 0; k < 10; ++k)
            if (col->Seeded->get(k))
                s.push_back(k);
        return s;
    }
};

} // namespace

// ---- travel times against closed forms -------------------------------------------------------------

TEST(AansProfile, SelfTestRayMatchesTheLinearGradientTime)
{
    // The closed form for equal depths is 2 / k * asinh(k * x / (2 * v0)). Here 2 * asinh(4025 /
    // 6000) is 1.2572 s, or 1257.2 ms.
    const double exact = Tools_Math::travelTime_V0_PlusKZ(4025, 3000, 1, false);
    EXPECT_NEAR(exact, 1257.2, 0.5);
    // 4025 / 50 is 80.5, so the receiver lies midway between columns 80 and 81 and its time has to
    // be interpolated.
    auto p = firedLinear(4025, true);
    EXPECT_NEAR(p->ReceiverTime, exact, 0.005 * exact);
    // Path node 0 is the receiver end, so its total time must equal the time interpolated at the
    // receiver.
    EXPECT_NEAR(p->ReceiverTime, p->PathNodeList[0]->TotalTime, 1e-3);
    const auto c = capture([] { AANS_Profile(10, 100, 10, true).testRay(); });
    EXPECT_EQ(c.linesStartingWith("AANS_Profile::testRay() "), 1);
    EXPECT_EQ(c.reports, 0);
}

TEST(AansProfile, SelfTestLinearBothSeedings)
{
    for (bool parabola : {true, false})
        for (int n = 0; n < 20; ++n) {
            // The offsets run from 225 to 9725. 225 / 50 is 4.5 and a step of 500 adds ten whole
            // columns, so the receiver is midway between two columns in all 20 cases.
            const double offset = 225 + 500.0 * n;
            const double exact = Tools_Math::travelTime_V0_PlusKZ(offset, 3000, 1, false);
            auto p = firedLinear(offset, parabola);
            EXPECT_NEAR(p->ReceiverTime, exact, 0.005 * exact) << offset << " parabola " << parabola;
        }
    EXPECT_EQ(capture([] { AANS_Profile(10, 100, 10, true).testLinear(); }).linesStartingWith("AANS_Profile::testLinear() "),
              20);
}

TEST(AansProfile, SelfTestConstantVelocity)
{
    // This depth is about a third of the way from node 20 (z = 0) to node 21 (z = -100), so the
    // source does not sit on a node.
    const float shot = -33.099976f;
    for (bool parabola : {true, false}) {
        auto p = AANS_Profile::instance(40, 2000, 100, true);
        p->UseParabola = parabola;
        // 10050 / 100 is 100.5, which puts the last columns at 100 and 101. The columns compared
        // below, 10 to 98, are all inside the profile.
        p->setEndPoints(0, 0, 10050, 0);
        for (int c = 0; c < p->NumColumnsUsed; ++c) {
            auto& col = *p->ColumnList[c];
            // A slowness of 0.1 is a velocity of 10000, and the exact time is then the straight
            // distance times 0.1.
            std::fill(col.Slowness->m_data, col.Slowness->m_data + 40, 0.1f);
            col.Values["Elevation"] = 1999.9;
            col.elevation_prep();
        }
        p->setShot_fast(shot);
        double error10 = 0;
        double error90 = 0;
        // Starting ten columns away keeps the exact time at 100 ms or more, so the relative error
        // is not inflated by tiny times near the shot.
        for (int ix = 10; ix <= 98; ++ix)
            for (int iz = 0; iz < 40; ++iz) {
                const double z = 2000.0 - 100.0 * iz;
                // For column 10 and node 20, z is 0 and the distance is sqrt(33.1^2 + 1000^2),
                // about 1000.5, which gives about 100.05 ms.
                const double exact = std::sqrt((shot - z) * (shot - z) + (100.0 * ix) * (100.0 * ix)) * 0.1;
                const double rel = std::fabs(p->ColumnList[ix]->Time->m_data[iz] - exact) / exact;
                EXPECT_LT(rel, 0.01) << ix << " " << iz << " parabola " << parabola;
                if (ix == 10)
                    error10 = std::max(error10, rel);
                if (ix == 90)
                    error90 = std::max(error90, rel);
            }
        // The relative error must shrink with distance: what is lost near the shot may not grow in
        // proportion to the travel time.
        EXPECT_LT(error90, error10) << parabola;
    }
}

// ---- seeding and stencils ----------------------------------------------------------------------------

TEST(AansColumn, SeedingAndStencils)
{
    // A flat minimum is seeded at its two ends. With the value 4 at nodes 1 and 2 both are seeds.
    // With 4 at nodes 1 to 3 the middle one has equal neighbours on both sides and is left out.
    EXPECT_EQ(Pair({5, 4, 4, 6, 7, 8, 9, 10, 11, 12}).seeds(), (std::vector<int>{1, 2}));
    EXPECT_EQ(Pair({5, 4, 4, 4, 6, 7, 8, 9, 10, 11}).seeds(), (std::vector<int>{1, 3}));

    // Constant prior times: no seed, every node takes the horizontal ray.
    Pair flat({7, 7, 7, 7, 7, 7, 7, 7, 7, 7});
    EXPECT_TRUE(flat.seeds().empty());
    // The expected time is the mean slowness 0.5 times the column distance 10 plus the prior time
    // 7, which is 12.
    for (int k = 0; k < 10; ++k)
        EXPECT_FLOAT_EQ(flat.col->Time->m_data[k], (0.5f + 0.5f) * 0.5f * 10 + 7);

    // A minimum of curvature 1e-6 or less seeds by the plane-wave update only.
    const std::vector<float> shallow{9, 8, 7, 6, 5.0000005f, 5, 5.0000005f, 6, 7, 8};
    EXPECT_TRUE(Pair(shallow, true).seeds().empty());
    EXPECT_EQ(Pair(shallow, false).seeds(), (std::vector<int>{5}));

    // Fast sweep: nodes above the topmost seed are reached by the upward pass only.
    Pair fast({20, 19, 18, 17, 16, 15, 14, 13, 12.5f, 13}, true, true);
    EXPECT_EQ(fast.seeds(), (std::vector<int>{8}));
    for (int k = 0; k < 10; ++k)
        EXPECT_LT(fast.col->Time->m_data[k], 1000) << k;

    // A neighbour still at 1000000 leaves the corner stencil without effect.
    auto prior = std::make_shared<AANS_Column>(0, 10, 1000, 10, false);
    auto col = std::make_shared<AANS_Column>(1, 10, 1000, 10, false);
    for (int k = 0; k < 10; ++k) {
        prior->Time->m_data[k] = 10.0f + k;
        prior->Slowness->m_data[k] = col->Slowness->m_data[k] = 0.5f;
        col->Time->m_data[k] = 1000000;
    }
    // Prior times rising downward seed node 0 only; the stencil then reaches every node below.
    col->updateColumn_fast(prior);
    EXPECT_LT(col->Time->m_data[9], 1000);

    // Velocity view and segment ends.
    col->Slowness->m_data[3] = 0;
    EXPECT_EQ(col->data_get("Velocity")->m_data[3], 100000.0f);
    EXPECT_EQ(col->data_get("Velocity")->m_data[2], 2000.0f);
    EXPECT_TRUE(col->data_exists("Velocity"));
    // Segments 0 and 8 are the first and last of ten nodes, where a neighbour is absent on one
    // side. The coefficients are prepared for a segment first, and fraction 1 must then return the
    // time of its lower node.
    for (int i : {0, 8}) {
        col->fast_prepCoeff(i);
        EXPECT_FLOAT_EQ(col->fast_interpolate(1.0f), col->Time->m_data[i + 1]);
    }
}

TEST(AansColumn, ParabolaFit)
{
    // Through the points (-1, 5), (0, 4) and (1, 4) runs 0.5 * x^2 - 0.5 * x + 4. Its lowest point
    // is at x = 0.5, between the two equal nodes.
    AANS_Column_Parabola p(10);
    const float v[3] = {5, 4, 4};
    p.fit(v, 1);
    EXPECT_DOUBLE_EQ(p.a, 0.5);
    EXPECT_DOUBLE_EQ(p.b, -0.5);
    EXPECT_TRUE(p.valid);
    EXPECT_DOUBLE_EQ(p.vertexOffset, 0.5);
    EXPECT_DOUBLE_EQ(p.value(1), 4);
}

// ---- clamping and geometry -------------------------------------------------------------------------

TEST(AansColumn, ClampingAndSurface)
{
    AANS_Column col(0, 10, 1000, 10, true);
    col.vokz(1000, 0);
    // A shot outside the column is moved to 0.01 inside the nearer end: 2000 becomes 999.99 and -5
    // becomes MinimumZ + 0.01.
    col.setShot(2000);
    EXPECT_FLOAT_EQ(col.ShotZ, 999.99f);
    col.setShot(-5);
    EXPECT_FLOAT_EQ(col.ShotZ, col.MinimumZ + 0.01f);

    // A surface exactly at the top node is reported and its index moved to 0.01, so that it still
    // lies between two different nodes, 0 and 1.
    col.Values["Elevation"] = 1000;
    const auto c = capture([&] { col.elevation_prep(); });
    EXPECT_EQ(c.count("Bad elevation"), 1);
    EXPECT_DOUBLE_EQ(col.ElevationIndex, 0.01);
    EXPECT_EQ(col.UpperIndex, 0);
    EXPECT_EQ(col.LowerIndex, 1);

    // 915 is index 8.5, in the last segment between nodes 8 and 9. The preparation accepts it
    // without a report, but the stricter check refuses it and prints the columns' elevation
    // details.
    col.Values["Elevation"] = 1000 - 8 * 10 - 5;
    EXPECT_EQ(capture([&] { col.elevation_prep(); }).reports, 0);
    EXPECT_EQ(col.UpperIndex, 8);
    bool ok = true;
    EXPECT_EQ(capture([&] { ok = col.elevation_check(); }).linesStartingWith("AANS_Column::elevation_printall() "), 1);
    EXPECT_FALSE(ok);
}

TEST(AansProfile, GeometryPathAndArrays)
{
    auto p = AANS_Profile::instance(60, 2000, 25, true);
    // The steps 600 and 800 give an offset of 1000. At a column size of 25 that is position 40, so
    // columns 40 and 41 enclose it and 42 columns, 0 to 41, are used.
    p->setEndPoints(100, 200, 100 + 600, 200 + 800);
    EXPECT_DOUBLE_EQ(p->Offset, 1000);
    EXPECT_FLOAT_EQ(p->ColumnPosition, 40);
    EXPECT_EQ(p->LowerColumnIndex, 40);
    EXPECT_EQ(p->UpperColumnIndex, 41);
    EXPECT_EQ(p->NumColumnsUsed, 42);
    EXPECT_GE(p->ColumnList.size(), 300u);
    EXPECT_NEAR(p->ColumnList[40]->X, 700, 1e-3);
    EXPECT_NEAR(p->ColumnList[40]->Y, 1000, 1e-3);
    p->setEndPoints(0, 0, 25 * 320, 0);
    const size_t grown = p->ColumnList.size();
    EXPECT_GE(grown, 332u);
    // A shorter profile uses fewer columns but keeps the ones already made.
    p->setEndPoints(0, 0, 100, 0);
    EXPECT_EQ(p->NumColumnsUsed, 6);
    EXPECT_EQ(p->ColumnList.size(), grown);

    // The step count is held between 4 and 20, and the step fraction is its inverse: 10 steps give
    // 0.1.
    p->setPathTrackOptions(3);
    EXPECT_EQ(p->PathTrackSteps, 4);
    p->setPathTrackOptions(25);
    EXPECT_EQ(p->PathTrackSteps, 20);
    p->setPathTrackOptions(10);
    EXPECT_DOUBLE_EQ(p->PathTrackStepFraction, 0.1);

    // Firing and tracing a laid profile.
    auto f = firedLinear(1000, true, 60, 25);
    EXPECT_FLOAT_EQ(f->ReceiverTime, static_cast<float>(f->PathNodeList[0]->TotalTime));
    // The path runs from the receiver back to the shot. After a node on a vertical grid line it
    // enters the next column towards the shot, otherwise it stays in the same one.
    for (int n = 1; n < f->PathNodeCount; ++n) {
        const auto& prev = *f->PathNodeList[n - 1];
        const auto& node = *f->PathNodeList[n];
        if (prev.IsVertical)
            EXPECT_EQ(node.IndexX, prev.IndexX - 1) << n;
        else
            EXPECT_EQ(node.IndexX, prev.IndexX) << n;
    }
    // Velocity grows by 25 per node here, so equal values mean that the deepest node takes over
    // the slowness of the one above it.
    for (int c = 0; c < f->NumColumnsUsed; ++c)
        EXPECT_EQ(f->ColumnList[c]->Slowness->m_data[59], f->ColumnList[c]->Slowness->m_data[58]);
    // Indices outside the profile are held to the nearest end: column -3 reads column 0, and node
    // 60 reads node 59.
    EXPECT_EQ(f->elevation(-3), f->elevation(0));
    EXPECT_EQ(f->elevation(f->NumColumnsUsed + 5), f->elevation(f->NumColumnsUsed - 1));
    EXPECT_EQ(f->slowness(2, 60), f->ColumnList[2]->Slowness->m_data[59]);

    // Receiver above the top: 0.001 below node 0, slowness of the lower node.
    f->setShot_fast(1999.8f);
    f->setReceiver_Z(3000);
    EXPECT_FLOAT_EQ(f->ReceiverZ, 2000 - 0.001f);
    EXPECT_EQ(f->ReceiverSlowness, f->ColumnList[f->LowerColumnIndex]->Slowness->m_data[1]);

    auto big = AANS_Profile::instance(20, 2000, 25, true);
    big->setEndPoints(0, 0, 25 * 315, 0);
    EXPECT_GE(big->ColumnList.size(), 320u);
    while (big->ColumnList.size() < 320)
        big->setEndPoints(0, 0, 25.0 * big->ColumnList.size(), 0);
    big->setEndPoints(0, 0, 25 * 50, 0);
    // Storing the column number as slowness shows which column a row of the array was copied from.
    for (int c = 0; c < big->NumColumnsUsed; ++c)
        big->ColumnList[c]->Slowness->m_data[3] = static_cast<float>(c);
    float** rows = big->array_Slowness();
    // The array has 100 rows more than there are columns. An offset of 50 columns uses 52, so row
    // 82 must repeat the last used column, number 51.
    EXPECT_EQ(big->SlownessArray->m_length1, static_cast<int32_t>(big->ColumnList.size()) + 100);
    EXPECT_EQ(rows[10][3], 10.0f);
    EXPECT_EQ(rows[big->NumColumnsUsed + 30][3], static_cast<float>(big->NumColumnsUsed - 1));

    // A position past the column limit is refused: nothing added, nothing fired.
    const size_t before = big->ColumnList.size();
    // 1e9 / 25 would ask for 40 million columns.
    const auto c = capture([&] { big->setEndPoints(0, 0, 1e9, 0); });
    EXPECT_EQ(c.count("Bad num col"), 1);
    EXPECT_EQ(big->ColumnList.size(), before);
    big->setShot_fast(1999);
    EXPECT_FALSE(big->setReceiver_Z(1999));
}

// ---- filling from the model --------------------------------------------------------------------------

TEST(AansProfile, FillFromTheModel)
{
    TempDir dir;
    auto grid = aansGrid(30, 30, 50, 20);
    auto m = newAans(dir, grid, 40, 500, 10, 400);
    m->grid_get("Elevation")->clear(400.0f);
    // Slowness linear in x and y of the grid: the bilinear fill reproduces it.
    fillArray(m->threeD_Get("Slowness"), [](int i, int j, int k) { return 0.3 + 0.001 * i + 0.002 * j + 0.0001 * k; });
    auto p = m->profile_create(true);
    EXPECT_EQ(p->NodeCountZ, 40);
    // Both ends lie between grid nodes, so the fill has to interpolate in x and in y.
    const double sx = grid->nodeX(3.3, 4.1), sy = grid->nodeY(3.3, 4.1);
    const double rx = grid->nodeX(20.7, 12.2), ry = grid->nodeY(20.7, 12.2);
    capture([&] { m->profile_populate(p, sx, sy, rx, ry, false, false); });
    ASSERT_TRUE(p->Valid);
    for (int c = 0; c < p->NumColumnsUsed; ++c) {
        auto& col = *p->ColumnList[c];
        // This call sets the fractional indices that the next line reads from the grid.
        grid->setWorldCoords(col.X, col.Y);
        const double expected = 0.3 + 0.001 * grid->m_floatIndexX + 0.002 * grid->m_floatIndexY + 0.0001 * 5;
        EXPECT_NEAR(col.Slowness->m_data[5], expected, 1e-5) << c;
        EXPECT_NEAR(col.Elevation, 400, 1e-3);
    }
    p->setShot_fast(400);
    EXPECT_TRUE(p->setReceiver_Z(400));
    EXPECT_GT(p->ReceiverTime, 0);

    // The first column outside the grid: the FALSE line, not Valid, and nothing fires.
    const auto c = capture([&] { m->profile_populate(p, -500, -500, rx, ry, false, false); });
    EXPECT_EQ(c.linesStartingWith("AANS_Model::profile_populate  col->Model_ValidIndex is FALSE  n =  0"), 1);
    EXPECT_FALSE(p->Valid);
    EXPECT_EQ(p->velocity_minimum(), 1000.0f);
    EXPECT_EQ(p->velocity_maximum(), 10000.0f);
    EXPECT_EQ(p->ReceiverTime, -9999.0f);
    p->setShot_fast(400);
    EXPECT_FALSE(p->setReceiver_Z(400));
    EXPECT_EQ(p->ReceiverTime, -9999.0f);
    EXPECT_EQ(p->PathNodeCount, 0);

    // A surface outside the Z range: "bad profile", not Valid, the process goes on.
    m->grid_get("Elevation")->clear(900.0f);
    const auto bad = capture([&] { m->profile_populate(p, sx, sy, rx, ry, false, false); });
    EXPECT_EQ(bad.linesStartingWith("AANS_Profile::checkElevations() bad profile "), 1);
    // One bad surface spans the whole profile, yet it may be reported once at most and not again
    // for each column.
    EXPECT_LE(bad.count("Bad elevation"), 1);
    EXPECT_FALSE(p->Valid);
}
