/*
 * Checks how the misfit of a traced pick is spread over the model's node arrays and whether those
 * sums lead to a better slowness. Hand-laid profiles give sums that can be worked out on paper;
 * synthetic surveys take their observed times from one model and trace the same picks through a
 * slower one. The sums live in the model and grow with each pass, so the tests clear them before a
 * pass whose result they measure. Later tests merge the sums of copies, let threads share one
 * copy, and run a whole update to see the residual fall.
 */
#include "AansFixture.h"

#include "AANS/AANS_Column.h"
#include "AANS/AANS_PathNode.h"
#include "AANS/AANS_Profile.h"
#include "AANS/Tools_AANS.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Tables/Table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// One synthetic observation: shot and receiver in plan and the time the truth model predicts
// between them. Both ends lie on the flat surface at 450, so no elevation is kept.
struct Pick {
    double sx, sy, rx, ry, observed;
};

// A hand-laid profile of two columns whose column 0 sits on grid node (0, 0) alone.
std::shared_ptr<AANS_Profile> handProfile(AANS_Model& m, float predicted, double offset)
{
    auto p = m.profile_create(false);
    p->NumColumnsUsed = 2;
    p->Valid = true;
    p->Offset = offset;
    p->ReceiverTime = predicted;
    p->MaximumPathIndex = 5;
    // Corner weights of 1 and 0 on both axes put a column's whole share on node (0, 0): 1 * 1
    // there and 0 on the other three corners. A test that wants a spread overwrites the weights
    // afterwards.
    for (int c = 0; c < 2; ++c) {
        auto& col = *p->ColumnList[c];
        col.Model_IndexX0 = 0;
        col.Model_IndexX1 = 1;
        col.Model_IndexY0 = 0;
        col.Model_IndexY1 = 1;
        col.Model_WeightX0 = 1;
        col.Model_WeightX1 = 0;
        col.Model_WeightY0 = 1;
        col.Model_WeightY1 = 0;
        std::fill(col.Slowness->m_data, col.Slowness->m_data + col.NodeCountZ, 0.5f);
    }
    // The path starts empty, so the first addNode call lays node 0 and the second node 1, the
    // number the bad-path report is matched against.
    p->PathNodeCount = 0;
    return p;
}

// Appends one path node. Fraction is the share of the far neighbour: a vertical node splits
// between levels iz and iz + 1 of column ix, a level node between columns ix and ix + 1 at level
// iz. With 0.3 the near side gets 0.7.
AANS_PathNode& addNode(AANS_Profile& p, int ix, int iz, bool vertical, double fraction)
{
    auto node = p.getNextNode();
    node->IndexX = ix;
    node->IndexZ = iz;
    node->IsVertical = vertical;
    node->Fraction = fraction;
    return *node;
}

// Totals an array over its allocated columns; a null column pointer counts as nothing. Adding in
// double keeps small float shares from being lost in a large total.
double sumOf(const std::shared_ptr<Partial3D_Float>& a)
{
    double s = 0;
    for (int i = 0; i < a->m_length1; ++i)
        for (int j = 0; j < a->m_length2; ++j)
            if (const float* c = a->m_pData[i][j])
                for (int k = 0; k < a->m_length3; ++k)
                    s += c[k];
    return s;
}

// The synthetic survey: 30 x 30 covered nodes at 50, 40 levels of 10 from 500, flat surface 450,
// v = 1500 + 0.8 depth; picks on the surface at offsets 200 .. 1500.
std::shared_ptr<AANS_Model> synthetic(const TempDir& dir, const std::string& folder, double factor)
{
    auto m = newAans(dir, aansGrid(30, 30, 50), 40, 500, 10, 450, folder);
    m->grid_get("Elevation")->clear(450.0f);
    // Levels 0 to 5 (500 to 450) are at or above the surface and clamp to depth 0, slowness 1000 /
    // 1500. Level 15 is 100 deep: 1000 / 1580 = 0.633. The factor scales slowness, so 1.1 makes
    // the time along a given path 10 percent longer.
    fillArray(m->threeD_Get("Slowness"), [factor](int, int, int k) {
        const double depth = std::max(0.0, 450.0 - (500.0 - 10.0 * k));
        return factor * 1000.0 / (1500.0 + 0.8 * depth);
    });
    return m;
}

// Draws random shot and receiver pairs until count of them can be traced, so the truth model must
// cover enough ground for the loop to end. The fixed seed makes a run repeatable.
std::vector<Pick> picksOn(AANS_Model& truth, int count, unsigned seed)
{
    std::mt19937 rng(seed);
    std::uniform_real_distribution<double> pos(100, 1350), off(200, 1500), ang(0, 6.283185307179586);
    auto p = truth.profile_create(true);
    std::vector<Pick> picks;
    while (static_cast<int>(picks.size()) < count) {
        const double sx = pos(rng), sy = pos(rng), o = off(rng), a = ang(rng);
        const double rx = sx + o * std::cos(a), ry = sy + o * std::sin(a);
        truth.profile_populate(p, sx, sy, rx, ry, false, false);
        // A receiver may land outside the grid, which spans 0 to 1450: a shot at 1350 with offset
        // 1500 can reach 2850. Such draws and very short sections are dropped and drawn again.
        if (!p->Valid || p->NumColumnsUsed < 4)
            continue;
        // The shot is fired before the receiver is placed, and ReceiverTime is read only once
        // setReceiver_Z has succeeded.
        p->setShot_fast(450);
        if (!p->setReceiver_Z(450))
            continue;
        picks.push_back({sx, sy, rx, ry, p->ReceiverTime});
    }
    return picks;
}

// The pick pass of one job worker: fill, fire, trace, back-project, count.
void pickPass(AANS_Model& m, const std::vector<Pick>& picks, size_t first, size_t step, double tolerance,
              double weightOffset)
{
    // The profile is scratch space refilled for each pick. Every call makes its own, so threads
    // running this function share the model but not a profile.
    auto p = m.profile_create(true);
    // Callers split the picks by stride: with first 3 and step 8 this call takes 3, 11, 19 and so
    // on. Starts 0 to step - 1 together cover each pick once.
    for (size_t n = first; n < picks.size(); n += step) {
        const Pick& k = picks[n];
        m.profile_populate(p, k.sx, k.sy, k.rx, k.ry, false, false);
        if (!p->Valid || p->NumColumnsUsed < 4)
            continue;
        p->setShot_fast(450);
        if (!p->setReceiver_Z(450))
            continue;
        const float w = m.profile_addSums(p, k.observed, tolerance, weightOffset, false, true, false);
        // The residual here is predicted minus observed, positive where the model is too slow. The
        // node array "Error" uses the opposite sign.
        m.analysis_AddError(p->ReceiverTime - k.observed, w);
    }
}

} // namespace

// Runs one vertical node with fraction 0 through the weighting rules, so the whole share falls on
// a single level and the node's Weight equals the returned weight.
TEST(AansSums, PickWeightsRatiosAndShares)
{
    TempDir dir;
    auto m = newAans(dir, aansGrid(2, 2), 10, 500, 20, 400);
    struct Case {
        const char* what;
        float predicted;
        double observed;
        double offset;
        bool depth, squared;
        int iz;
        float result;    // returned weight
        double ratio;    // Change / Weight at the node
    };
    // The base weight is 10. A residual of 100 against tolerance 1000 scales it by 1000 / 1100,
    // and an offset equal to the 75 passed in halves it to 5. The ratio predicted / observed is
    // held between 0.75 and 4/3, so 2 becomes 1.3333 and 0.5 becomes 0.75. Squared depth weighting
    // 13 levels away gives 10 / 14² = 0.051; 14 away would give 10 / 15² = 0.044 and is raised to
    // the floor of 0.05.
    const Case cases[] = {
        {"too early", 4.9f, 4.9, 0, false, false, 5, 0, 0},
        {"5 ms", 5, 5, 0, false, false, 5, 10, 1},
        {"offset 75", 100, 100, 75, false, false, 5, 5, 1},
        {"ratio 2", 200, 100, 0, false, false, 5, 10 * 1000.0f / 1100, 1.3333},
        {"ratio 0.5", 50, 100, 0, false, false, 5, 10 * 1000.0f / 1050, 0.75},
        {"depth at max", 100, 100, 0, true, false, 5, 10, 1},
        {"depth 200 away", 100, 100, 0, true, false, 205, 0.05f, 1},
        {"squared 13 away", 100, 100, 0, false, true, 18, 10.0f / 196, 1},
        {"squared 14 away", 100, 100, 0, false, true, 19, 0.05f, 1},
    };
    for (const auto& tc : cases) {
        // The cases share one model, so without this the sums of the previous case would still be
        // in the arrays.
        m->analysis_ClearSums(false);
        auto p = handProfile(*m, tc.predicted, tc.offset);
        // Depth weighting reads IndexZ against MaximumPathIndex 5; the node writes at level 5 or off
        // the arrays, which only the depth cases use.
        addNode(*p, 0, tc.iz, true, 0.0);
        float w = -1;
        const auto c = capture([&] { w = m->profile_addSums(p, tc.observed, 1000, 75, tc.depth, tc.squared, false); });
        EXPECT_NEAR(w, tc.result, 1e-5 * std::max(1.0f, tc.result)) << tc.what;
        const double weight = m->threeD_Get("Weight")->get(0, 0, 5);
        // A time of 4.9 is refused while 5 is accepted: the weight comes back as 0 and no node is
        // touched, so there is no ratio to divide out.
        if (tc.result == 0) {
            EXPECT_EQ(sumOf(m->threeD_Get("Count")), 0) << tc.what;
            continue;
        }
        if (tc.iz == 5) {
            EXPECT_NEAR(weight, tc.result, 1e-5) << tc.what;
            EXPECT_NEAR(m->threeD_Get("Change")->get(0, 0, 5) / weight, tc.ratio, 1e-5) << tc.what;
            EXPECT_NEAR(m->threeD_Get("Count")->get(0, 0, 5), 1, 1e-6) << tc.what;
            EXPECT_EQ(m->threeD_Get("Count")->get(0, 0, 6), 0) << tc.what;
        } else {
            // Off the node axis: one report per call, nothing added.
            EXPECT_EQ(c.count("Bad nz"), 1) << tc.what;
            EXPECT_EQ(sumOf(m->threeD_Get("Count")), 0) << tc.what;
        }
    }
}

// Follows one pick onto the corners of its columns, then checks that a path with one bad node adds
// nothing at all.
TEST(AansSums, CornersAndBadPaths)
{
    TempDir dir;
    auto m = newAans(dir, aansGrid(2, 2), 10, 500, 20, 400);
    m->analysis_ClearSums(false);
    auto p = handProfile(*m, 110, 0);
    auto& c0 = *p->ColumnList[0];
    // The weights sum to 1 on each axis, so the four corner shares also sum to 1 and spreading
    // neither gains nor loses weight.
    c0.Model_WeightX0 = 0.25;
    c0.Model_WeightX1 = 0.75;
    c0.Model_WeightY0 = 0.4;
    c0.Model_WeightY1 = 0.6;
    addNode(*p, 0, 2, true, 0.3);
    addNode(*p, 0, 4, false, 0.2);
    const float w = m->profile_addSums(p, 100, 1000, 75, false, false, false);
    // Predicted 110 against observed 100 is a residual of 10, so the weight is 10 * 1000 / 1010 =
    // 9.90.
    const double f = 1000.0 / 1010;
    EXPECT_NEAR(w, 10 * f, 1e-5);
    // "Error" collects observed minus predicted, 100 - 110. The ratio 110 / 100 = 1.1 lies inside
    // the limits and is used unclipped.
    const double r = -10;
    const double q = 1.1;
    auto count = m->threeD_Get("Count");
    auto weight = m->threeD_Get("Weight");
    auto change = m->threeD_Get("Change");
    auto error = m->threeD_Get("Error");
    struct Expect {
        int i, j, k;
        double share;
    };
    // A share is path fraction times X weight times Y weight: node (1, 1, 2) gets 0.7 * 0.75 * 0.6
    // = 0.315. Node (0, 0, 4) receives from both columns, 0.08 + 0.2 = 0.28.
    const Expect expect[] = {
        {0, 0, 2, 0.7 * 0.25 * 0.4}, {1, 0, 2, 0.7 * 0.75 * 0.4}, {1, 1, 2, 0.7 * 0.75 * 0.6}, {0, 1, 2, 0.7 * 0.25 * 0.6},
        {0, 0, 3, 0.3 * 0.25 * 0.4}, {1, 1, 3, 0.3 * 0.75 * 0.6},
        // The level node: 0.8 on column 0's corners, 0.2 on column 1, which sits on node (0, 0).
        {1, 0, 4, 0.8 * 0.75 * 0.4}, {0, 0, 4, 0.8 * 0.25 * 0.4 + 0.2},
    };
    for (const auto& e : expect) {
        EXPECT_NEAR(count->get(e.i, e.j, e.k), e.share, 1e-6) << e.i << e.j << e.k;
        EXPECT_NEAR(weight->get(e.i, e.j, e.k), w * e.share, 1e-5) << e.i << e.j << e.k;
        EXPECT_NEAR(change->get(e.i, e.j, e.k), q * w * e.share, 1e-5) << e.i << e.j << e.k;
        EXPECT_NEAR(error->get(e.i, e.j, e.k), r * w * e.share, 1e-4) << e.i << e.j << e.k;
    }
    // Each of the two path nodes hands out a total count of 1, however many grid nodes it is
    // spread over.
    EXPECT_NEAR(sumOf(count), 2.0, 1e-5);

    // A node past the used columns anywhere in the path: the line, 0, and nothing added.
    const double before = sumOf(count);
    // With two columns in use, a vertical node fails at column 2, but a level node already fails
    // at column 1 because it also needs column 2. The valid first node must leave no trace either,
    // so the path has to be checked before anything is added.
    for (bool vertical : {true, false}) {
        auto bad = handProfile(*m, 110, 0);
        addNode(*bad, 0, 2, true, 0.3);
        addNode(*bad, vertical ? 2 : 1, 3, vertical, 0.5);
        float result = -1;
        const auto c = capture([&] { result = m->profile_addSums(bad, 100, 1000, 75, false, false, false); });
        EXPECT_EQ(result, 0);
        EXPECT_EQ(c.linesStartingWith("AANS_Model::profile_addSums  n 1 node->IndexX "), 1);
        EXPECT_EQ(sumOf(count), before);
    }
}

// Covers the cleared state, the merging of one model's sums into another, and the row-by-row
// merging of the table columns.
TEST(AansSums, ClearMergeAndColumns)
{
    TempDir dir;
    auto m = synthetic(dir, "a", 1.0);
    m->analysis_ClearSums(true);
    // The division only yields 0 if clearing leaves a nonzero count; 0 / 0 would be NaN and fail
    // the comparison. The tables are seeded likewise, with a weight of 1e-10.
    EXPECT_EQ(m->m_analysisSumAbsResidual / m->m_analysisCount, 0);
    EXPECT_EQ(m->m_shotTable->getDouble(0, m->m_shotTable->column_indexIfValid("AANS_Weight", -1)), 1e-10);
    EXPECT_EQ(m->m_stationTable->getDouble(1, m->m_stationTable->column_indexIfValid("AANS_Residual", -1)), 0);

    const auto picks = picksOn(*m, 10, 5);
    auto slower = synthetic(dir, "b", 1.05);
    slower->analysis_ClearSums(true);
    pickPass(*slower, picks, 0, 1, 1000, 150);
    EXPECT_GT(slower->m_analysisCount, 9);
    const double weightSum = sumOf(slower->threeD_Get("Weight"));
    EXPECT_GT(weightSum, 0);

    // The copy carries the sums gathered so far, so adding it back must exactly double them.
    auto copy = slower->clone(false);
    slower->threeD_serialize_list_clear();
    // A decimation other than 5 is reported once and set back to 5 by the merge, which still goes
    // through.
    slower->Analysis_Decimation = 3;
    const auto c = capture([&] { slower->analysis_AddSums(copy, true, false); });
    EXPECT_EQ(c.count("Analysis_Decimation != 5"), 1);
    EXPECT_EQ(slower->Analysis_Decimation, 5);
    EXPECT_NEAR(sumOf(slower->threeD_Get("Weight")), 2 * weightSum, 1e-6 * weightSum);
    EXPECT_NEAR(slower->m_analysisCount, 2 * copy->m_analysisCount, 1e-9);
    EXPECT_NEAR(slower->m_analysisSumAbsResidual, 2 * copy->m_analysisSumAbsResidual, 1e-9);

    // Statistic columns row by row; a column missing in the given table is skipped.
    auto shots = Table::instance("Shot", m->m_shotTable->row_count());
    shots->column_cleardouble("AANS_Residual", 2.5);
    shots->column_cleardouble("AANS_Count", 1);
    m->m_shotTable->putDouble(1, m->m_shotTable->column_indexIfValid("AANS_Residual", -1), 1.0);
    // The null station table is passed over. Residual in row 1 becomes 1.0 + 2.5 = 3.5, count in
    // row 0 keeps its 1e-10 seed under the added 1, and AANS_Error, absent from the given table,
    // stays 0.
    m->analysis_AddSums_Geom(shots, nullptr);
    EXPECT_EQ(m->m_shotTable->getDouble(1, m->m_shotTable->column_indexIfValid("AANS_Residual", -1)), 3.5);
    EXPECT_EQ(m->m_shotTable->getDouble(0, m->m_shotTable->column_indexIfValid("AANS_Count", -1)), 1 + 1e-10);
    EXPECT_EQ(m->m_shotTable->getDouble(0, m->m_shotTable->column_indexIfValid("AANS_Error", -1)), 0);
}

TEST(AansSums, ThreadsOnOneCopyMatchOneThread)
{
    TempDir dir;
    auto truth = synthetic(dir, "t", 1.0);
    const auto picks = picksOn(*truth, 64, 11);
    auto start = synthetic(dir, "s", 1.1);
    auto one = start->clone(true);
    auto many = start->clone(true);
    one->analysis_ClearSums(false);
    many->analysis_ClearSums(false);
    pickPass(*one, picks, 0, 1, 1000, 150);
    std::vector<std::thread> threads;
    // Eight threads add into the same arrays at once, eight picks each, so a lost update would
    // show up as a smaller total. The index is captured by value because the loop goes on changing
    // it.
    for (size_t t = 0; t < 8; ++t)
        threads.emplace_back([&, t] { pickPass(*many, picks, t, 8, 1000, 150); });
    for (auto& t : threads)
        t.join();
    EXPECT_NEAR(many->m_analysisCount, one->m_analysisCount, 1e-9);
    for (const char* name : {"Weight", "Change", "Count", "Error"}) {
        const double a = sumOf(one->threeD_Get(name));
        const double b = sumOf(many->threeD_Get(name));
        // Float additions arrive in a different order from run to run, so the totals agree only to
        // a relative 1e-4.
        EXPECT_NEAR(b, a, 1e-4 * std::fabs(a)) << name;
    }
}

TEST(AansSums, DirectArrivalsAndInertGradient)
{
    TempDir dir;
    auto m = newAans(dir, aansGrid(5, 5), 10, 500, 20, 400);
    m->grid_get("Elevation")->clear(400.0f);
    m->grid_get("AANS_DirectVelocity")->clear(2000.0f);
    fillArray(m->threeD_Get("Slowness"), [](int, int, int) { return 1.0; });
    const auto c = capture([&] { m->constrainUsingDirectArrivals(0); });
    // Nodes 0..5 (500..400): 400 is not above the surface, so 0..4 change on each of 25 columns.
    EXPECT_TRUE(c.printed("AANS_Model::constrainUsingDirectArrivals 125"));
    // A direct velocity of 2000 gives slowness 1000 / 2000 = 0.5 at level 4 (elevation 420), while
    // level 5, exactly on the surface, keeps its 1.
    EXPECT_FLOAT_EQ(m->threeD_Get("Slowness")->get(2, 2, 4), 0.5f);
    EXPECT_EQ(m->threeD_Get("Slowness")->get(2, 2, 5), 1.0f);

    const double before = sumOf(m->threeD_Get("Slowness"));
    // Pins that the gradient calls have no effect here: the slowness total is unchanged, the
    // returned weight is 0 and the decimated sums stay empty.
    m->gradientSlownessUpdate();
    EXPECT_EQ(sumOf(m->threeD_Get("Slowness")), before);
    auto p = handProfile(*m, 100, 0);
    addNode(*p, 0, 2, true, 0.5);
    EXPECT_EQ(m->profile_addGradientSums(p, 100, 0, 0), 0);
    EXPECT_EQ(sumOf(m->decimated_get(5, "AANS_SumW")), 0);
}

// Starts from a model 10 percent too slow and demands that one round of gathering, merging and
// updating at least halves the mean absolute residual.
TEST(AansIteration, OneIterationHalvesTheResidual)
{
    TempDir dir;
    auto truth = synthetic(dir, "truth", 1.0);
    const auto picks = picksOn(*truth, 240, 21);
    auto main = synthetic(dir, "main", 1.1);
    const double weightOffset = 3 * 50.0;

    // The iteration's own pick pass on two worker copies, two job threads each.
    std::vector<std::shared_ptr<AANS_Model>> copies{main->clone(true), main->clone(true)};
    main->threeD_serialize_list_clear();
    for (auto& copy : copies) {
        copy->threeD_Get("Slowness")->copy_sparse(main->threeD_Get("Slowness"));
        copy->analysis_ClearSums(false);
    }
    std::vector<std::thread> threads;
    // Threads 0 and 2 fill the first copy, 1 and 3 the second, 60 picks each. They must be joined
    // before the copies are merged, or sums still being written would be read.
    for (size_t t = 0; t < 4; ++t)
        threads.emplace_back([&, t] { pickPass(*copies[t % 2], picks, t, 4, 1000, weightOffset); });
    for (auto& t : threads)
        t.join();
    // Main is cleared first so that it ends up holding the copies' sums and nothing else.
    main->analysis_ClearSums(false);
    for (auto& copy : copies)
        main->analysis_AddSums(copy, false, false);
    const double before = main->m_analysisSumAbsResidual / main->m_analysisCount;
    ASSERT_GT(main->m_analysisCount, 200);

    capture([&] {
        // The slowness update draws on the merged sums and the horizontal smoothing is given
        // "Count", so both come before the sums are cleared again.
        Tools_AANS::update_slowness(main.get(), 66, true);
        main->setWaterVelocity();
        main->setAirSlowness(1.02f);
        Tools_AANS::update_smooth_horz(main.get(), 5, 2, "Slowness", "Count");
        Tools_AANS::update_SmoothV(main.get(), "Slowness", 1, 1, 0.2f);
        Tools_AANS::update_forceIncrease(main.get(), 1.005f, 1);
    });

    // A second pass over the same picks, measuring only.
    main->analysis_ClearSums(false);
    pickPass(*main, picks, 0, 1, 1000, weightOffset);
    const double after = main->m_analysisSumAbsResidual / main->m_analysisCount;
    Tools_AANS::update_slowness(main.get(), 66, false);
    EXPECT_LE(after, 0.5 * before) << before << " -> " << after;
}
