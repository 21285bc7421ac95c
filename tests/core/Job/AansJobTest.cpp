/*
 * Tests the AANS update job in layers, from plain arithmetic up to whole runs. The first tests
 * call sizing, pass schedule, table statistics and the term summing directly with numbers that can
 * be checked by hand. The middle ones write picks into a small disk table and let one worker
 * process them, or let the job's prep read an options store. The tests under QUANDOR_RUNNER carry
 * out whole runs on a fixture merge and then reopen the model from disk to check what was written.
 * Models must be created by the fixture before options that name them are used, and the output
 * name "new_name" is shared by many tests, so leftovers of one case matter to the next.
 */
#include "Job/TomoAANS/AANS_Job_Base.h"
#include "Job/TomoAANS/AANS_Job_CPU.h"
#include "Job/TomoAANS/AANS_Job_Model.h"
#include "Job/TomoAANS/TomoAANSJob_CPU_Table.h"

#include "AANS/AANS_Model.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Tables/Table.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include "Capture.h"
#include "JobRunHere.h"
#include "JobTestSupport.h"
#include "ReadOnlyRun.h"
#include "ScratchFolderRefusal.h"
#include "VnsJobFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// The fallback -1 becomes the largest size_t after the cast, so the caller must know that the
// column exists. Tests that are unsure assert column_exists first.
size_t col(const std::shared_ptr<Table>& t, const char* name)
{
    return static_cast<size_t>(t->column_indexIfValid(name, -1));
}

// The model comes back through the captured reference because the call runs inside capture. It may
// be null, which is why tests that go on to use it assert it first.
std::shared_ptr<AANS_Model> openAans(VnsJobFixture& f, const std::string& name)
{
    std::shared_ptr<AANS_Model> m;
    capture([&] { m = f.merge->merge->aans_get(name, true); });
    return m;
}

std::string aansPath(VnsJobFixture& f, const std::string& name)
{
    return f.merge->merge->path_sub("AANS") + "/" + name;
}

// The base set of options for a run that should succeed: source model "a1", output model
// "new_name". Values are stored as text, numbers too. Tests change single keys afterwards with
// value_put, so a refused run can be traced to the one key that was changed.
std::shared_ptr<DataStore> aansOptions(VnsJobFixture& f, int iterations)
{
    auto o = DataStore::instance();
    o->value_put("ClassName", "AANS_Job_CPU");
    o->value_put("Merge_Name", f.merge->mergeName);
    o->value_put("QuandorPath", f.merge->root);
    o->value_put("ModelName_AANS", "a1");
    o->value_put("leName", "new_name");
    o->value_put("leIterations", std::to_string(iterations));
    o->value_put("Pick_Name", "Pick_User");
    o->value_put("leMaxThreads", "4");
    o->value_put("leMinVel", "1000");
    return o;
}

} // namespace

// ---- rules ---------------------------------------------------------------------------------------

TEST(AansJobRules, SizingTable)
{
    // Each row gives the thread count, the number of model copies that fit, and the expected
    // sizing. In the rows the third sizing number is the product of the first two, for example 3 ·
    // 4 = 12.
    struct Case {
        int32_t threads;
        int64_t roomFor; // copies that fit into a third of the memory
        TomoVNSJob_Sizing expected;
    };
    // The rows fit this reading: the first number is the smaller of threads and room, but at least
    // 1; the second is threads divided by it, rounded up and at most 4. For 10 threads and room
    // for 3, 10 / 3 rounds up to 4, so the product 12 exceeds the 10 threads. For 16 threads 16 /
    // 3 would round up to 6 and is held at 4. Room for 0 still gives one copy.
    const Case cases[] = {
        {8, 20, {8, 1, 8}}, {10, 3, {3, 4, 12}}, {16, 3, {3, 4, 12}}, {8, 0, {1, 4, 4}}, {2, 0, {1, 2, 2}},
        {4, 4, {4, 1, 4}},
    };
    for (const Case& c : cases) {
        const int64_t modelMB = 100;
        // The memory handed in is built backwards from the wanted room: room for 3 copies of 100
        // MB means 3 · 3 · 100 = 900 MB, a third of which holds exactly 3 copies.
        EXPECT_EQ(AANS_Job_CPU::sizing(c.threads, c.roomFor * 3 * modelMB, modelMB), c.expected)
            << c.threads << " " << c.roomFor;
    }
    // "leMaxThreads" 1 is read as 4; never fewer than 2 threads, whatever the machine tells.
    EXPECT_EQ(TomoVNSJob_CPU::threadsPerMachine(1, 16), 4);
    // The setting asks for 64, but the machine reports 1 and then 0; both end at the floor of 2.
    EXPECT_EQ(TomoVNSJob_CPU::threadsPerMachine(64, 1), 2);
    EXPECT_EQ(TomoVNSJob_CPU::threadsPerMachine(64, 0), 2);
    // 10 picks over 4 workers: 0–2, 3–5, 6–8, 9.
    const int64_t firsts[] = {0, 3, 6, 9};
    const int64_t counts[] = {3, 3, 3, 1};
    for (int32_t k = 0; k < 4; ++k) {
        // Starting at -1 makes a slice that writes nothing fail, since no expected value is
        // negative. The slice length is 10 / 4 rounded up to 3, so the last worker gets the 1 row
        // left over.
        int64_t first = -1, count = -1;
        delayTimeJob_sliceRows(10, 4, k, first, count);
        EXPECT_EQ(first, firsts[k]);
        EXPECT_EQ(count, counts[k]);
    }
}

// Six iterations make seven passes, 0 to 6. The last one has apply false, so it measures the error
// of the final model without changing it.
TEST(AansJobRules, PassScheduleForSixIterations)
{
    AANS_Job_CPU job;
    job.m_iterations = 6;
    job.m_smoothV = true;
    job.m_smoothVRadius = 3;
    job.m_smoothVStrength = 2;
    job.m_forceIncrease = true;
    job.m_increaseFactor = 1.02f;
    job.m_increaseLayer = 4;
    // The tolerance halves from 1000 to 250 and then stays at 200; another halving would give 125,
    // which is below that floor.
    const double tolerance[] = {1000, 500, 250, 200, 200, 200, 200};
    for (int32_t p = 0; p <= 6; ++p) {
        const AANS_Job_Pass s = job.pass(p);
        EXPECT_EQ(s.tolerance, tolerance[p]) << p;
        EXPECT_EQ(s.percent, p <= 4 ? 66 : 60) << p;
        EXPECT_EQ(s.apply, p < 6) << p;
        // Passes 0 and 1 use fixed gentle values and ignore the radius, strength, factor and layer
        // set on the job above. Those settings take effect from pass 2 on.
        if (p < 2) {
            EXPECT_EQ(s.smoothVRadius, 1);
            EXPECT_FLOAT_EQ(s.smoothVStrength, 0.2f);
            EXPECT_TRUE(s.increase);
            EXPECT_FLOAT_EQ(s.increaseFactor, 1.005f);
            EXPECT_EQ(s.increaseLayer, 1);
        } else {
            EXPECT_EQ(s.smoothVRadius, 3) << p;
            EXPECT_FLOAT_EQ(s.smoothVStrength, 2.0f) << p;
            EXPECT_FLOAT_EQ(s.increaseFactor, 1.02f) << p;
            EXPECT_EQ(s.increaseLayer, 4) << p;
        }
        // Horizontal smoothing and the percentage change at the same point, after pass 4: the
        // range goes from 2–5 to 1–4 as the percentage goes from 66 to 60.
        EXPECT_EQ(s.smoothHMax, p <= 4 ? 5 : 4) << p;
        EXPECT_EQ(s.smoothHMin, p <= 4 ? 2 : 1) << p;
    }
    // Without the switches the later passes use the light defaults and no increase.
    job.m_smoothV = false;
    job.m_forceIncrease = false;
    job.m_smooth = false;
    const AANS_Job_Pass late = job.pass(5);
    EXPECT_EQ(late.smoothVRadius, 1);
    EXPECT_FLOAT_EQ(late.smoothVStrength, 0.1f);
    EXPECT_FALSE(late.increase);
    EXPECT_EQ(late.smoothHMax, 0);
    // The increase of the first two passes does not depend on m_forceIncrease, which is off by
    // now.
    EXPECT_TRUE(job.pass(1).increase);
    // Only the error: one pass that changes nothing.
    job.m_justComputeError = true;
    // With one iteration, pass 0 would normally apply its change, because 0 is less than 1. The
    // error-only switch has to overrule that.
    job.m_iterations = 1;
    EXPECT_FALSE(job.pass(0).apply);
}

// ---- statistics ----------------------------------------------------------------------------------

TEST(AansJobStatistics, RowMeansTable)
{
    // The first line of fields is what the table holds before updateTable, the second what it must
    // hold afterwards.
    struct Case {
        double count, error, residual, directSum, directCount;
        double meanError, meanResidual, direct;
    };
    // The rows cover the edges of the division. Row 3 has a mean residual of 3000 / 2 = 1500,
    // which is dropped to 0 while its mean error 10 / 2 = 5 stays. Row 4 has a count below 1: the
    // error becomes 0 but the residual is still 30 / 0.75 = 40. Row 5 has a mean error of 32000 /
    // 4 = 8000, which is dropped to 0, while its direct velocity is 5000 / 2 = 2500. A count of
    // 1e-10 stands for no picks.
    const Case cases[] = {
        {1 + 1e-10, 12, -12, 0, 0, 12 / (1 + 1e-10), -12 / (1 + 1e-10), 777},
        {1e-10, 0, 0, 0, 0, 0, 0, 777},
        {2, 10, 3000, 0, 0, 5, 0, 777},
        {0.75, 30, 30, 0, 0, 0, 40, 777},
        {4, 2000 * 4 * 4, 40, 5000, 2, 0, 10, 2500},
        {4, 8, 8, 1e-10, 1e-10, 2, 2, 777},
    };
    auto t = Table::instance("Shot", 0);
    for (const char* c : {"AANS_Count", "AANS_Error", "AANS_Residual", "AANS_DirectVelocity_Sum",
                          "AANS_DirectVelocity_Count", "AANS_DirectVelocity"})
        t->column_index(c, DataType::Float64);
    for (const Case& c : cases) {
        const auto r = static_cast<size_t>(t->row_add());
        t->putDouble(r, col(t, "AANS_Count"), c.count);
        t->putDouble(r, col(t, "AANS_Error"), c.error);
        t->putDouble(r, col(t, "AANS_Residual"), c.residual);
        t->putDouble(r, col(t, "AANS_DirectVelocity_Sum"), c.directSum);
        t->putDouble(r, col(t, "AANS_DirectVelocity_Count"), c.directCount);
        // 777 is a marker. It must survive in rows without direct arrivals, which shows that
        // updateTable leaves the old velocity there instead of writing 0.
        t->putDouble(r, col(t, "AANS_DirectVelocity"), 777);
    }
    capture([&] { AANS_Job_Base::updateTable(t); });
    // The test did not create this column, so updateTable must add it when it is absent.
    ASSERT_TRUE(t->column_exists("AANS_Weight"));
    for (size_t r = 0; r < std::size(cases); ++r) {
        const Case& c = cases[r];
        // The error and residual columns hold sums before the call and means after it. The count
        // stays as it was.
        EXPECT_DOUBLE_EQ(t->getDouble(r, col(t, "AANS_Error")), c.meanError) << r;
        EXPECT_DOUBLE_EQ(t->getDouble(r, col(t, "AANS_Residual")), c.meanResidual) << r;
        EXPECT_DOUBLE_EQ(t->getDouble(r, col(t, "AANS_DirectVelocity")), c.direct) << r;
        EXPECT_DOUBLE_EQ(t->getDouble(r, col(t, "AANS_Count")), c.count) << r;
    }
}

TEST(AansJobStatistics, AccumulatorAddsPicksAndDirectArrivals)
{
    auto t = Table::instance("Station", 0);
    t->row_add();
    t->row_add();
    // The test adds no columns itself; the accumulator has to provide the ones read below. The
    // table holds two rows, so 0 and 1 are valid.
    TomoAANSJob_CPU_Table acc(t);
    acc.add(1, -60, 0.5);
    acc.add(1, 20, 0.25);
    acc.add(5, 1, 1); // not a row: ignored
    acc.add_direct(0, 2500);
    const auto at = [&](size_t r, const char* c) { return t->getDouble(r, col(t, c)); };
    // Only the weight column sums the weights, 0.5 + 0.25. Count, error and residual are
    // unweighted: the error is 60 + 20 = 80 from absolute values, the residual -60 + 20 = -40 with
    // signs.
    EXPECT_DOUBLE_EQ(at(1, "AANS_Weight"), 0.75);
    EXPECT_DOUBLE_EQ(at(1, "AANS_Count"), 2);
    EXPECT_DOUBLE_EQ(at(1, "AANS_Error"), 80);
    EXPECT_DOUBLE_EQ(at(1, "AANS_Residual"), -40);
    EXPECT_DOUBLE_EQ(at(0, "AANS_DirectVelocity_Sum"), 2500);
    EXPECT_DOUBLE_EQ(at(0, "AANS_DirectVelocity_Count"), 1);
    // A direct arrival has its own sum and count and does not raise the pick count of its row.
    EXPECT_DOUBLE_EQ(at(0, "AANS_Count"), 0);
}

TEST(AansJobWorker, AddTempSumsWeighsTwoLayersIntoTheDecimatedCell)
{
    // terms[i][j][k] = k + 1 on a 10 × 10 × 4 block.
    std::vector<float> values(10 * 10 * 4);
    // Both pointer vectors get their full size at once. They must not grow later, because rows
    // point into columns and columns point into values, and a reallocation would leave those
    // pointers dangling.
    std::vector<float*> columns(100);
    std::vector<float**> rows(10);
    for (int i = 0; i < 10; ++i) {
        rows[static_cast<size_t>(i)] = &columns[static_cast<size_t>(i * 10)];
        for (int j = 0; j < 10; ++j) {
            columns[static_cast<size_t>(i * 10 + j)] = &values[static_cast<size_t>((i * 10 + j) * 4)];
            for (int k = 0; k < 4; ++k)
                values[static_cast<size_t>((i * 10 + j) * 4 + k)] = static_cast<float>(k + 1);
        }
    }
    AANS_Job_Model w(false);
    // The worker gets a raw pointer to the vectors above. They are declared before it and so
    // outlive it.
    w.m_terms = rows.data();
    // The sums are kept on a grid five times coarser in both horizontal directions than the 10 ×
    // 10 terms, with all 4 layers. Position (7, 3) therefore lands in cell (1, 0): 7 / 5 = 1 and 3
    // / 5 = 0 in whole numbers.
    w.m_sumChange = Partial3D_Float::instance(2, 2, 4);
    w.m_sumWeight = Partial3D_Float::instance(2, 2, 4);
    // a = 2, b·c·d = 2·3·0.5 = 3, e = 2, f = 1: layer 1 gets 2/2·6 and 6, layer 3 gets 4/2·3 and 3.
    w.addTempSums(7, 3, 1, 3, 2, 99, 2, 3, 0.5f, 2, 1);
    // Layer 1 holds the term 2 and layer 3 the term 4. The change is the term divided by a, times
    // the weight, so both layers reach 6 although their weights are 6 and 3. The argument 99 takes
    // no part in these values.
    EXPECT_FLOAT_EQ(w.m_sumChange->get(1, 0, 1), 6);
    EXPECT_FLOAT_EQ(w.m_sumWeight->get(1, 0, 1), 6);
    EXPECT_FLOAT_EQ(w.m_sumChange->get(1, 0, 3), 6);
    EXPECT_FLOAT_EQ(w.m_sumWeight->get(1, 0, 3), 3);
}

// ---- the worker on hand-made picks ---------------------------------------------------------------

namespace {

// One pick of shot 0: the station row and the picked time in milliseconds.
struct HandPick {
    int32_t station;
    float pick;
};

// A worker on model "a1" of the fixture: shot 0 moved to (100, 100), station s to (100 + offsets[s], 100),
// and its picks in a disk table of its own.
std::shared_ptr<AANS_Job_Model> handWorker(VnsJobFixture& f, const std::vector<double>& offsets,
                                           const std::vector<HandPick>& picks, const std::string& folder)
{
    auto model = openAans(f, "a1");
    if (!model)
        return nullptr;
    // The worker gets cloned geometry tables, and the moves below as well as the sums of the run
    // go into those. Each call also needs a folder of its own for the picks.
    auto w = std::make_shared<AANS_Job_Model>(false);
    w->m_model = model;
    w->m_shotTable = model->m_shotTable->clone_justGeometry();
    w->m_stationTable = model->m_stationTable->clone_justGeometry();
    const auto place = [](Table& t, size_t row, double x, double y) {
        t.putDouble(row, static_cast<size_t>(t.column_indexIfValid("Easting", -1)), x);
        t.putDouble(row, static_cast<size_t>(t.column_indexIfValid("Northing", -1)), y);
    };
    // Shot and stations share one Northing, so the distance between them is exactly offsets[s].
    // The station table must have at least as many rows as there are offsets, since the rows are
    // written without being added.
    place(*w->m_shotTable, 0, 100, 100);
    for (size_t s = 0; s < offsets.size(); ++s)
        place(*w->m_stationTable, s, 100 + offsets[s], 100);
    auto rows = Table::instance("Picks", 0);
    const size_t shot = static_cast<size_t>(rows->column_index("ShotRow", DataType::Int32));
    const size_t station = static_cast<size_t>(rows->column_index("StationRow", DataType::Int32));
    // Offset and Azimuth exist because the disk table has them, but no row gets a value. The
    // offsets that the tests expect thus have to come from the coordinates set above.
    rows->column_index("Offset", DataType::FloatIEEE);
    rows->column_index("Azimuth", DataType::FloatIEEE);
    const size_t pick = static_cast<size_t>(rows->column_index("Pick", DataType::FloatIEEE));
    for (const HandPick& p : picks) {
        const auto r = static_cast<size_t>(rows->row_add());
        rows->putInt32(r, shot, 0);
        rows->putInt32(r, station, p.station);
        rows->putFloat(r, pick, p.pick);
    }
    w->m_diskTable = DiskTable::instance(folder, true);
    // The disk table gets the same columns, in the same order and with the same types, as the
    // table in memory whose rows are added to it.
    for (const auto& [name, type] : {std::pair{"ShotRow", DataType::Int32}, {"StationRow", DataType::Int32},
                                     {"Offset", DataType::FloatIEEE}, {"Azimuth", DataType::FloatIEEE},
                                     {"Pick", DataType::FloatIEEE}})
        w->m_diskTable->construct_addColumn(name, type);
    // The columns have to be closed before rows go in, and saveInfo comes last, when the row count
    // is final.
    w->m_diskTable->construct_finishedAddingColumns();
    // With no picks there is nothing to add, and the disk table stays empty. The empty-table test
    // relies on this.
    if (rows->row_count() > 0)
        w->m_diskTable->construct_addTable(rows);
    w->m_diskTable->saveInfo();
    return w;
}

// Reads a result by column name; the column must exist, as for col.
double at(const std::shared_ptr<Table>& t, size_t row, const char* column)
{
    return t->getDouble(row, col(t, column));
}

} // namespace

TEST(AansJobWorker, HandMadePicksTable)
{
    VnsJobFixture f(1.0);
    ASSERT_TRUE(f.ok());
    f.createAansModel("a1", 41, 1.0);

    // Direct arrivals: 400 ms at offset 1000 gives 2500 to the shot and the station; at offset
    // 2000 (the limit) nothing.
    {
        auto w = handWorker(f, {1000, 2000}, {{0, 400}, {1, 400}}, f.root() + "/w1");
        ASSERT_TRUE(w);
        capture([&] { w->run_AANS(); });
        EXPECT_TRUE(w->m_finished);
        // The tolerance is needed because the count does not start at 0 but at 1e-10, as the empty
        // run at the end shows.
        EXPECT_NEAR(w->m_totalCount, 2, 1e-9);
        EXPECT_NEAR(at(w->m_shotTable, 0, "AANS_DirectVelocity_Sum"), 2500, 1e-6);
        EXPECT_NEAR(at(w->m_shotTable, 0, "AANS_DirectVelocity_Count"), 1, 1e-6);
        EXPECT_NEAR(at(w->m_stationTable, 0, "AANS_DirectVelocity_Sum"), 2500, 1e-6);
        // The pick of station 1 is counted as a pick, yet adds nothing to the direct velocity: the
        // limit 2000 itself is already outside.
        EXPECT_NEAR(at(w->m_stationTable, 1, "AANS_DirectVelocity_Sum"), 0, 1e-6);
        EXPECT_NEAR(at(w->m_stationTable, 1, "AANS_Count"), 1, 1e-6);
        // Both picks are far too early for the 1500 medium: big residuals, positive.
        EXPECT_EQ(w->m_bigCount, 2);
        // The residual is predicted time minus pick. A straight path of 1000 at 1500 takes about
        // 667 ms against the picked 400, so the value is positive and well above 50.
        EXPECT_GT(at(w->m_stationTable, 0, "AANS_Residual"), 50);
        // With one pick on the row, the sum of absolute values and the signed sum are the same
        // number when the residual is positive.
        EXPECT_NEAR(at(w->m_stationTable, 0, "AANS_Error"), at(w->m_stationTable, 0, "AANS_Residual"), 1e-9);
    }

    // The exclusion 4000 to 7000 skips 4000, 5500 and 7000 and keeps 3999 and 7001 (all beyond the
    // model: kept picks are counted as invalid profiles).
    const std::vector<double> offsets = {3999, 4000, 5500, 7000, 7001};
    const std::vector<HandPick> picks = {{0, 2000}, {1, 2000}, {2, 2000}, {3, 2000}, {4, 2000}};
    for (const bool exclude : {true, false}) {
        auto w = handWorker(f, offsets, picks, f.root() + (exclude ? "/w2" : "/w3"));
        ASSERT_TRUE(w);
        // The limits are set in both rounds and only the switch differs, so the second round shows
        // that limits alone exclude nothing.
        w->m_excludeOffset = exclude;
        w->m_excludeMinOffset = 4000;
        w->m_excludeMaxOffset = 7000;
        capture([&] { w->run_AANS(); });
        // A kept pick ends up either in the invalid count or in the total, so their sum is the
        // number kept. The starting 1e-10 of the total is taken off first, which leaves 2 with the
        // exclusion and 5 without it.
        EXPECT_EQ(static_cast<double>(w->m_invalidCount) + w->m_totalCount - 1e-10, exclude ? 2.0 : 5.0) << exclude;
    }

    // Residual −60 is big and moves the row's sums by 60; an empty table ends at once.
    {
        // The predicted time is not known in advance, so a first worker measures it with a pick of
        // 1000: predicted = 1000 + residual. The next workers place their picks relative to that
        // time. A new worker is used for each, so no sums carry over.
        auto probe = handWorker(f, {1500}, {{0, 1000}}, f.root() + "/w4");
        capture([&] { probe->run_AANS(); });
        const double predicted = 1000 + at(probe->m_stationTable, 0, "AANS_Residual");
        // A pick 60 later than predicted gives 60 less than nothing, a residual of -60. The pick
        // is stored as a float, hence the tolerance of 1e-3 below.
        auto w = handWorker(f, {1500}, {{0, static_cast<float>(predicted + 60)}}, f.root() + "/w5");
        capture([&] { w->run_AANS(); });
        EXPECT_EQ(w->m_bigCount, 1);
        EXPECT_EQ(w->m_smallCount, 0);
        EXPECT_NEAR(at(w->m_stationTable, 0, "AANS_Residual"), -60, 1e-3);
        EXPECT_NEAR(at(w->m_stationTable, 0, "AANS_Error"), 60, 1e-3);
        // 5 counts as small and 60 as big. The border between them lies somewhere in between and
        // is not fixed by this test.
        auto near = handWorker(f, {1500}, {{0, static_cast<float>(predicted + 5)}}, f.root() + "/w6");
        capture([&] { near->run_AANS(); });
        EXPECT_EQ(near->m_smallCount, 1);
        EXPECT_EQ(near->m_bigCount, 0);
    }
    {
        auto w = handWorker(f, {1000}, {}, f.root() + "/w7");
        capture([&] { w->run_AANS(); });
        EXPECT_TRUE(w->m_finished);
        // The exact start value is left untouched. It also keeps a later mean defined for a row
        // without picks: 0 / 1e-10 is 0, where 0 / 0 would not be a number.
        EXPECT_EQ(w->m_totalCount, 1e-10);
        EXPECT_EQ(at(w->m_shotTable, 0, "AANS_Count"), 1e-10);
        EXPECT_EQ(at(w->m_stationTable, 0, "AANS_Residual"), 0);
    }
}

TEST(AansJobBase, PrepClampsRecordsAndNamesTheOutputModel)
{
    VnsJobFixture f(1.0);
    ASSERT_TRUE(f.ok());
    f.createAansModel("a1", 41, 1.0);
    // Both values lie outside the permitted range, which runs from 6 to 240, and are moved to the
    // nearer end rather than refused.
    for (const auto& [given, stored] : {std::pair{"3", 6}, {"1000", 240}}) {
        auto o = aansOptions(f, 0);
        o->value_put("leIterations", given);
        o->value_put("leMinVel", "2000");
        AANS_Job_Base job;
        std::string refused;
        bool ok = false;
        // The callback receives the reason when prep refuses, so a failing assert can print it.
        capture([&] { ok = job.prep(o, [&](const std::string& r) { refused = r; }); });
        ASSERT_TRUE(ok) << refused;
        // The clamped number is written back to the options as well as to the job, so readers of
        // either see the same count.
        EXPECT_EQ(o->value_get("leIterations", ""), std::to_string(stored));
        EXPECT_EQ(job.m_iterations, stored);
        EXPECT_FLOAT_EQ(static_cast<float>(1000 / job.m_maxVelocity), 1000.0f / 19400.0f);
        EXPECT_FALSE(job.m_interpolate);
        EXPECT_TRUE(job.m_interpolators.empty());
        auto level = job.m_tomo->grid_get("InterpolationLevel");
        ASSERT_TRUE(level);
        // The largest absolute value over the grid is 0 only if every cell is 0, so one comparison
        // covers the whole level.
        float most = 0;
        for (int i = 0; i < level->m_length1; ++i)
            for (int j = 0; j < level->m_length2; ++j)
                most = std::max(most, std::fabs(level->get(i, j)));
        EXPECT_EQ(most, 0.0f);
        EXPECT_EQ(job.m_newPath, aansPath(f, "new_name"));
        // Named only: the job makes the folder once its picks are extracted.
        EXPECT_FALSE(fs::exists(job.m_newPath));
        // The model in memory already carries the new name, although its folder does not exist
        // yet.
        EXPECT_EQ(job.m_tomo->m_options->value_get("Name", ""), "new_name");
        EXPECT_TRUE(job.m_experiment); // extra sums unless the options say otherwise
        EXPECT_FALSE(job.m_shallowConstrain);
        EXPECT_EQ(job.m_shallowMaxOffset, 2000);
        EXPECT_EQ(job.m_shallowMaxDepth, 200);
        // The second round uses the same output name and again expects no folder there.
        fs::remove_all(job.m_newPath);
    }
}

#ifdef QUANDOR_RUNNER

// ---- the road ------------------------------------------------------------------------------------

TEST(AansJobRoad, AnUpdateThroughTheRunnerApproachesThePicks)
{
    VnsJobFixture f(1.0);
    ASSERT_TRUE(f.ok()) << f.merge->built.out;
    f.createAansModel("a1", 41, 1.1);
    {
        // A second array of the source that the output must carry too.
        auto m = openAans(f, "a1");
        ASSERT_TRUE(m);
        capture([&] {
            m->threeD_Get("Extra")->clear(3.0f);
            m->threeD_save();
        });
    }
    EventReader reader;
    const RunnerResult r = f.run(aansOptions(f, 3), reader);
    ASSERT_EQ(r.status, 0) << r.out;

    auto m = openAans(f, "new_name");
    ASSERT_TRUE(m);
    const auto history = m->history_read();
    // "leIterations" 3 runs as 6, plus the evaluation pass.
    const TomoRunHistory run = expectTomoRunHistory(history, 7,
                         {"Source model: a1", "Number of iterations: 6", "Shallow constraint max offset: 2000",
                          "Shallow constraint max depth: 200", "Shallow constraint not applied",
                          "Velocity range: 1000 to 19400", "Number of threads per machine: 4",
                          "Fast propagation NOT used", "Pick version = Pick_User", "Depth-index weighting - squared"});

    // "Extra" comes from the source model; the job has to carry it over along with the arrays it
    // fills itself.
    for (const char* name : {"Slowness", "Extra", "Weight", "Change", "Count", "Error"})
        EXPECT_TRUE(m->threeD_Exists(name)) << name;
    // The columns the model's save writes beside the geometry.
    for (const char* column : {"AANS_Error", "AANS_Residual", "AANS_DirectVelocity", "AANS_DirectVelocity_Count"}) {
        EXPECT_TRUE(m->m_shotTable->column_exists(column)) << column;
        EXPECT_TRUE(m->m_stationTable->column_exists(column)) << column;
    }
    for (const char* grid : {"AANS_Error", "AANS_Residual", "AANS_ResidualGS", "AANS_DirectVelocity"})
        EXPECT_TRUE(m->grid_get(grid)) << grid;
    EXPECT_EQ(m->m_options->value_get("Name", ""), "new_name");
    EXPECT_TRUE(m->m_options->value_exists("AnalysisPickShift"));
    // The stored error is the one of the last pass in the history, the evaluation, and so belongs
    // to the model as saved.
    EXPECT_NEAR(m->m_options->value_getDouble("UpdateError", -1), run.lastError, 1e-3);
    EXPECT_FALSE(m->m_options->value_get("UpdateTime", "").empty());
    for (int i = 0; i <= 6; ++i)
        EXPECT_TRUE(fs::exists(aansPath(f, "new_name") + "/VerticalProfiles/H_2000_Iter_" + std::to_string(i))) << i;
    // The slowness stays between the clamps: 1000 / 19400 and 1000 / 1000.
    auto s = m->threeD_Get("Slowness");
    // The limits start the wrong way round so that the first valid cell sets both.
    float lo = 1e9f, hi = -1e9f;
    for (int i = 0; i < s->size1(); ++i)
        for (int j = 0; j < s->size2(); ++j)
            if (s->valid(i, j))
                for (int k = 0; k < s->size3(); ++k) {
                    lo = std::min(lo, s->get(i, j, k));
                    hi = std::max(hi, s->get(i, j, k));
                }
    // Slowness is 1000 divided by velocity, so the highest velocity 19400 gives the lower bound,
    // about 0.0515, and the lowest velocity 1000 gives the upper bound 1.
    EXPECT_GE(lo, 1000.0f / 19400.0f - 1e-6f);
    EXPECT_LE(hi, 1.0f + 1e-6f);

    std::vector<std::string> steps;
    for (const auto& e : r.events)
        if (auto data = e ? e->tree_get("JobData") : nullptr; data && data->value_exists("Current")) {
            const std::string c = data->value_get("Current", "");
            // Progress events repeat the current step many times; only a change of text is kept,
            // which leaves the steps in order.
            if (steps.empty() || steps.back() != c)
                steps.push_back(c);
        }
    EXPECT_NE(std::find(steps.begin(), steps.end(), "Prep models and picks"), steps.end());
    // Passes are numbered from 1 while the total counts iterations, so the evaluation pass is
    // reported as "Iteration 7 of 6".
    for (int i = 1; i <= 7; ++i)
        EXPECT_NE(std::find(steps.begin(), steps.end(), "Iteration " + std::to_string(i) + " of 6"), steps.end()) << i;
}

// The picks' sums of a pass go into the workers' copies and are merged in the copies' order; with
// every worker alone on its copy, that order is fixed, so runs of one job make one model byte for
// byte, the sums of the last pass too, whatever the threads' timing (a helper preparing its fill
// holds another worker's copy a moment).
TEST(AansJobRoad, RunsOfOneJobMakeTheSameModelByteForByte)
{
    VnsJobFixture f(1.0);
    ASSERT_TRUE(f.ok()) << f.merge->built.out;
    f.createAansModel("a1", 41, 1.1);
    // Flattens the valid columns in a fixed order, so two arrays can be compared value by value. A
    // different number of valid columns shows up as a different length.
    const auto values = [](const std::shared_ptr<Partial3D_Float>& a) {
        std::vector<float> all;
        for (int i = 0; i < a->size1(); ++i)
            for (int j = 0; j < a->size2(); ++j)
                if (a->valid(i, j))
                    for (int k = 0; k < a->size3(); ++k)
                        all.push_back(a->get(i, j, k));
        return all;
    };
    const char* const arrays[] = {"Slowness", "Weight", "Change", "Count", "Error"};
    std::vector<std::vector<float>> first;
    for (int run = 0; run < 4; ++run) {
        SCOPED_TRACE(run);
        const std::string name = "run" + std::to_string(run);
        auto options = aansOptions(f, 3);
        // Each run writes a model of its own, and all of them start from the same "a1".
        options->value_put("leName", name);
        const JobRun r = runHere<AANS_Job_CPU>(options);
        ASSERT_NE(r.result, "Failed") << r.out.out;
        auto m = openAans(f, name);
        ASSERT_TRUE(m);
        for (size_t n = 0; n < std::size(arrays); ++n) {
            ASSERT_TRUE(m->threeD_Exists(arrays[n])) << arrays[n];
            const auto got = values(m->threeD_Get(arrays[n]));
            if (run == 0) {
                // Two empty arrays would compare equal, so the reference run must have produced
                // values.
                ASSERT_FALSE(got.empty()) << arrays[n];
                first.push_back(got);
                continue;
            }
            ASSERT_EQ(got.size(), first[n].size()) << arrays[n];
            // Comparing bytes is stricter than comparing floats: it tells -0 from +0, and equal
            // NaN patterns count as equal.
            EXPECT_EQ(std::memcmp(got.data(), first[n].data(), got.size() * sizeof(float)), 0) << arrays[n];
        }
    }
}

TEST(AansJobRoad, JustComputeErrorWritesIntoTheSourceModel)
{
    VnsJobFixture f(1.0);
    ASSERT_TRUE(f.ok());
    f.createAansModel("a1", 41, 1.0);
    std::shared_ptr<Partial3D_Float> before;
    {
        auto m = openAans(f, "a1");
        // The clone keeps the values from before the run, to be compared with the model opened
        // afterwards.
        before = m->threeD_Get("Slowness")->clone();
    }
    auto o = aansOptions(f, 6);
    o->value_put("JustComputeError", "1");
    EventReader reader;
    const RunnerResult r = f.run(o, reader);
    ASSERT_EQ(r.status, 0) << r.out;
    EXPECT_FALSE(fs::exists(aansPath(f, "new_name")));
    // The options ask for 6 iterations, but an error-only run makes a single pass and reports it
    // so.
    EXPECT_NE(r.out.find("Iteration 1 of 1"), std::string::npos);
    auto m = openAans(f, "a1");
    auto now = m->threeD_Get("Slowness");
    int differ = 0;
    for (int i = 0; i < now->size1(); ++i)
        for (int j = 0; j < now->size2(); ++j)
            if (now->valid(i, j))
                for (int k = 0; k < now->size3(); ++k)
                    differ += now->get(i, j, k) != before->get(i, j, k);
    EXPECT_EQ(differ, 0);
    const auto history = m->history_read();
    EXPECT_NE(findLine(history, "Compute residual error terms"), std::string::npos);
    // rfind with position 0 returns 0 only when the line begins with "Iter ", so this checks that
    // the history has no iteration lines.
    for (const auto& line : history)
        EXPECT_NE(line.rfind("Iter ", 0), 0u) << line;
    EXPECT_TRUE(m->m_stationTable->column_exists("AANS_Error"));
    EXPECT_TRUE(m->grid_get("AANS_Residual"));
    EXPECT_FALSE(m->m_options->value_get("UpdateTime", "").empty());
}

// A run killed (kill -9) at each step of its first save, the start model into the new output
// folder: the merge lists no model of that name (the folder holds no description), or one that
// opens whole; the run made again over what the killed one left ends whole.
TEST(AansJobRoad, ARunKilledInItsFirstOutputSaveLeavesNoModelAndTheRerunEndsWhole)
{
    VnsJobFixture f(1.0);
    ASSERT_TRUE(f.ok()) << f.merge->built.out;
    f.createAansModel("a1", 41, 1.1);
    // Opening the source once completes its folder before any run is killed.
    openAans(f, "a1");
    // What counts as whole: the model opens, carries the new name, has its slowness, and its
    // tables have as many rows as the merge geometry.
    const auto whole = [&](const std::string& what) {
        auto m = openAans(f, "new_name");
        ASSERT_TRUE(m) << what;
        EXPECT_EQ(m->m_options->value_get("Name", ""), "new_name") << what;
        EXPECT_TRUE(m->threeD_Exists("Slowness")) << what;
        EXPECT_EQ(m->m_shotTable->row_count(), f.merge->merge->geometry_Shot()->row_count()) << what;
        EXPECT_EQ(m->m_stationTable->row_count(), f.merge->merge->geometry_Station()->row_count()) << what;
    };
    // The first callback tells whether the merge lists the output model, the second checks that a
    // model is whole. The result is the number of kill points and how many of them left a listed
    // model.
    const auto [killed, listed] = f.killFirstSave(aansOptions(f, 1), aansPath(f, "new_name"), [&] {
        std::vector<std::string> models;
        capture([&] { models = f.merge->merge->aans_list(); });
        return std::find(models.begin(), models.end(), "new_name") != models.end();
    }, whole);
    std::cout << "kill points of the first save: " << killed << ", " << listed << " of them left a listed model"
              << std::endl;
    // Without a kill point the comparison below would say nothing. Fewer listed than killed means
    // that at least one kill came before the model could be listed.
    EXPECT_GT(killed, 0);
    EXPECT_LT(listed, killed);
}

TEST(AansJobRoad, RefusedRunsEndFailedBeforeAnyFolder)
{
    VnsJobFixture f(1.0);
    ASSERT_TRUE(f.ok());
    f.createAansModel("a1", 41, 1.0);
    // These two models have a shot table or a station table with no rows, for the cases that prep
    // must refuse.
    f.createAansModel("noshots", 41, 1.0, Table::instance("Shot", 0));
    f.createAansModel("nostations", 41, 1.0, nullptr, Table::instance("Station", 0));
    // Each model opened once, as the analysis window opens the one it offers: the first opening
    // completes the folder that the fixture wrote in part.
    for (const char* name : {"a1", "noshots", "nostations"})
        openAans(f, name);
    struct Case {
        const char* what;
        std::function<void(DataStore&)> change;
        const char* cause;
    };
    // Each case changes one option of the valid set. The last two get further than the others:
    // their model and merge are valid, and it is the picks that are missing or all cut away by the
    // minimum offset.
    const Case cases[] = {
        {"no shots", [](DataStore& o) { o.value_put("ModelName_AANS", "noshots"); }, "AANS_Job_Base::prep No shots "},
        {"no stations", [](DataStore& o) { o.value_put("ModelName_AANS", "nostations"); },
         "AANS_Job_Base::prep No stations "},
        {"missing model", [](DataStore& o) { o.value_put("ModelName_AANS", "nothing"); }, "nothing"},
        {"bad merge", [](DataStore& o) { o.value_put("Merge_Name", "nomerge"); }, "nomerge"},
        {"no merge name", [](DataStore& o) { o.value_put("Merge_Name", ""); }, "no merge"},
        {"bad root", [](DataStore& o) { o.value_put("QuandorPath", "/nonexistent/quandor"); }, "nonexistent"},
        {"bad name", [](DataStore& o) { o.value_put("leName", "../up"); }, "../up"},
        {"no picks", [](DataStore& o) { o.value_put("Pick_Name", "Pick_None"); }, "Pick_None"},
        {"minimum offset beyond the line", [](DataStore& o) { o.value_put("leMinOff", "20000"); },
         "No picks \"Pick_User\" extracted"},
    };
    for (const Case& c : cases) {
        auto o = aansOptions(f, 6);
        c.change(*o);
        EventReader reader;
        // Taken anew for each case, so that a change is charged to the run that made it.
        const auto before = f.dataRoot();
        const RunnerResult r = f.run(o, reader);
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out;
        bool failed = false;
        bool cause = false;
        for (const auto& e : r.events) {
            if (!e)
                continue;
            if (auto data = e->tree_get("JobData"))
                failed |= data->value_get("Result", "") == "Failed";
            // The cause may stand under any key of any event, or in the printed output, so both
            // are searched.
            for (const auto& key : e->value_keys())
                cause |= e->value_get(key, "").find(c.cause) != std::string::npos;
        }
        EXPECT_TRUE(failed) << c.what;
        EXPECT_TRUE(cause || r.out.find(c.cause) != std::string::npos) << c.what;
        EXPECT_FALSE(fs::exists(aansPath(f, "new_name"))) << c.what;
        // Every file of the data root as it was, byte for byte.
        EXPECT_EQ(listingChanges(before, f.dataRoot()), std::vector<std::string>{}) << c.what;
        // If a case did leave an output folder, the following cases must not stumble over it.
        fs::remove_all(aansPath(f, "new_name"));
    }
    EXPECT_TRUE(f.merge->scratchLeft().empty());
}

#endif

// On a data root this process may not write, the run cannot make the scratch folder for the picks
// it extracts: it ends "Failed" naming that folder and the system's reason, not that the merge
// gave no picks, and the data root is as it was.
TEST(AansJobBase, OnAReadOnlyDataRootTheRunSaysItsScratchFolderCannotBeMade)
{
    VnsJobFixture f(1.0);
    ASSERT_TRUE(f.ok());
    f.createAansModel("a1", 41, 1.0);
    // Opening completes the model folder while writing is still possible, and before the listing
    // below is taken.
    openAans(f, "a1");
    // The parent folder already exists, so the step that fails is making the run's own folder
    // inside it.
    std::filesystem::create_directories(f.root() + "/ScratchDisk");
    EventReader reader;
    const auto before = f.dataRoot();
    const ReadOnlyRun run = runOnReadOnlyRoot<AANS_Job_CPU>(f.root(), aansOptions(f, 2));
    // A filled skipped text means that the read-only run did not take place here, so there is no
    // result to check.
    if (!run.skipped.empty())
        GTEST_SKIP() << run.skipped;
    expectScratchFolderRefused(run.result, run.comments, f.root(), run.out.out);
    EXPECT_EQ(listingChanges(before, f.dataRoot()), std::vector<std::string>{});
    EXPECT_TRUE(f.merge->scratchLeft().empty());
}
