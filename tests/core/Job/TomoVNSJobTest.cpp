/*
 * Checks the VNS job at three depths: its sizing and schedule rules as plain function calls, its
 * row statistics on small tables, and whole runs through the runner on a fixture with known picks.
 * The runner tests are built only with QUANDOR_RUNNER defined. They start a run with changed
 * options, then judge it by its status, its events, the reopened model and the files under the
 * data root. The last test enters the merge loop with workers that have computed nothing and then
 * checks the buffers prepared for the GPU.
 */
#include "Job/TomoVNS/TomoJob_Base.h"
#include "Job/TomoVNS/TomoVNSJob_CPU.h"
#include "Job/TomoVNS/TomoVNSJob_CPU_Model.h"
#include "Job/TomoVNS/TomoVNSJob_CPU_Table.h"

#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"

#include "Capture.h"
#include "JobTestSupport.h"
#include "ThreadOverride.h"
#include "VnsJobFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Opens the model through the merge with its output captured. The result is null when the merge
// gives no model, so callers that may meet this assert on it first.
std::shared_ptr<TomoVNS> openModel(VnsJobFixture& f, const std::string& name)
{
    std::shared_ptr<TomoVNS> m;
    capture([&] { m = f.merge->merge->vns_get(name, true); });
    return m;
}

} // namespace

// ---- rules ---------------------------------------------------------------------------------------

TEST(TomoVNSJobRules, SizingTable)
{
    // Inputs and the expected sizing of one case. The third number of the sizing is the product of
    // the first two, as in 2 × 6 = 12.
    struct Case {
        int32_t threads;
        int64_t totalMB, modelMB;
        TomoVNSJob_Sizing want;
    };
    // The cases follow fit = totalMB / (3 × modelMB), rounded down: 16000 / 6000 gives 2. The
    // first number is fit, at least 1 and at most the thread count. The second is the threads
    // divided by it, rounded up and at most 6: 16 / 2 = 8 becomes 6, and 16 / 5 becomes 4. The
    // product may therefore exceed the thread count, as 5 × 4 = 20 does with 16 threads.
    const Case cases[] = {
        {16, 64000, 1000, {16, 1, 16}},
        {16, 16000, 2000, {2, 6, 12}},
        {16, 5 * 3 * 100, 100, {5, 4, 20}},   // fit 5
        {16, 1000, 2000, {1, 6, 6}},          // fit 0
        {4, 1000, 2000, {1, 4, 4}},           // fit 0, fewer threads than six
        {2, 64000, 1, {2, 1, 2}},
    };
    for (const Case& c : cases)
        EXPECT_EQ(TomoVNSJob_CPU::sizing(c.threads, c.totalMB, c.modelMB), c.want)
            << c.threads << " " << c.totalMB << " " << c.modelMB;

    // The second argument caps the first: 64 with 16 gives 16. A first argument of 1 is raised to
    // 4, and 1000 with 512 stops at 256. The result stays at 2 even when the second argument is 1
    // or 0.
    EXPECT_EQ(TomoVNSJob_CPU::threadsPerMachine(64, 16), 16);
    EXPECT_EQ(TomoVNSJob_CPU::threadsPerMachine(1, 16), 4);
    EXPECT_EQ(TomoVNSJob_CPU::threadsPerMachine(1000, 512), 256);
    EXPECT_EQ(TomoVNSJob_CPU::threadsPerMachine(64, 1), 2);
    EXPECT_EQ(TomoVNSJob_CPU::threadsPerMachine(64, 0), 2);
}

// Iterations count from 0 here. The later checks build on the fields set by the earlier ones, so
// their order matters.
TEST(TomoVNSJobRules, SlopeAndSmoothingSchedules)
{
    std::vector<int> slope12, slope20;
    for (int i = 0; i < 12; ++i)
        if (TomoVNSJob_CPU::slopeSchedule(i, 12) == TomoVNSJob_Update::Slope)
            slope12.push_back(i);
    for (int i = 0; i < 20; ++i)
        if (TomoVNSJob_CPU::slopeSchedule(i, 20) == TomoVNSJob_Update::Slope)
            slope20.push_back(i);
    // Slope updates fall on even iterations from 8 on and stop before the end: iteration 10 of 12
    // and iteration 18 of 20 are no longer among them.
    EXPECT_EQ(slope12, (std::vector<int>{8}));
    EXPECT_EQ(slope20, (std::vector<int>{8, 10, 12, 14, 16}));
    for (int i : {9, 11, 13, 15})
        EXPECT_EQ(TomoVNSJob_CPU::slopeSchedule(i, 20), TomoVNSJob_Update::Ratio) << i;

    // The schedules read only the job's fields, so the job is used without prep and without any
    // model.
    TomoVNSJob_CPU job(true);
    job.m_iterations = 12;
    job.m_smooth = false;
    // With smoothing off, the first five iterations are still smoothed with a fixed pair. From
    // iteration 5 on nothing is.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(job.horizontalSmoothing(i), (i <= 4 ? std::pair{5, 2} : std::pair{0, 0})) << i;
    job.m_smooth = true;
    job.m_smoothRadius = 2;
    // Iteration 7 lies past the fixed smoothing, so the pair can only come from the chosen radius.
    // At iteration 4 or earlier the fixed pair would look the same.
    EXPECT_EQ(job.horizontalSmoothing(7), (std::pair{5, 2}));
    job.m_computeAnis = true;
    // Computing anisotropy replaces the chosen radius with a wider pair, at the first iteration as
    // well as at a late one.
    EXPECT_EQ(job.horizontalSmoothing(0), (std::pair{9, 6}));
    EXPECT_EQ(job.horizontalSmoothing(9), (std::pair{9, 6}));

    // min(12 / 3, 5) = 4 iterations of the weak fixed smoothing.
    job.m_smoothV = false;
    // Unlike the horizontal smoothing, this one does not end when it is switched off: from
    // iteration 4 on a strength of 0.1 remains.
    for (int i = 0; i < 12; ++i)
        EXPECT_EQ(job.verticalSmoothing(i), (i < 4 ? std::pair{1, 0.2f} : std::pair{1, 0.1f})) << i;
    job.m_smoothV = true;
    job.m_smoothVRadius = 3;
    job.m_smoothVStrength = 2.0f;
    EXPECT_EQ(job.verticalSmoothing(4), (std::pair{3, 2.0f}));
    // With 30 iterations the fixed part is min(30 / 3, 5) = 5 long. Iteration 4 still belongs to
    // it, and the chosen radius and strength begin at 5.
    job.m_iterations = 30;
    EXPECT_EQ(job.verticalSmoothing(4), (std::pair{1, 0.2f}));
    EXPECT_EQ(job.verticalSmoothing(5), (std::pair{3, 2.0f}));
}

TEST(TomoVNSJobRules, AnisotropyLayerBlocks)
{
    // The division rounds up so that no layer is left over: 40 / 16 = 2.5 gives 3, while 32 / 16
    // gives exactly 2. Zero threads count as one, which takes all 40 layers.
    EXPECT_EQ(TomoVNSJob_CPU::htiLayersPerThread(40, 16), 3);
    EXPECT_EQ(TomoVNSJob_CPU::htiLayersPerThread(32, 16), 2);
    EXPECT_EQ(TomoVNSJob_CPU::htiLayersPerThread(40, 0), 40);
    // Threads 14 and 15 start beyond the last layer.
    EXPECT_GE(14 * 3, 40);
    // Thread 13 starts at layer 39, the last one, and so has a single layer to do instead of
    // three.
    EXPECT_LT(13 * 3, 40);
}

// ---- statistics ----------------------------------------------------------------------------------

TEST(TomoVNSJobStatistics, RowMeansTable)
{
    // updateTable turns the sums of a pass into means within the same columns. The rows below sit
    // on the edges of its rules.
    auto t = Table::instance("Station", 6);
    const auto count = static_cast<size_t>(t->column_index("VNS_Count", DataType::Float64));
    const auto error = static_cast<size_t>(t->column_index("VNS_Error", DataType::Float64));
    const auto residual = static_cast<size_t>(t->column_index("VNS_Residual", DataType::Float64));
    const auto weight = static_cast<size_t>(t->column_index("VNS_Weight", DataType::Float64));
    // The first three numbers are the sums put into the row. The last two are what must stand in
    // their place afterwards.
    struct Row {
        double count, error, residual;
        double wantError, wantResidual;
    };
    // The error is divided only where the count is above 1, otherwise it becomes 0. The residual
    // is divided for smaller counts too: 5 / 0.7 is about 7.14. A count of 1 + 2e-10 is just
    // enough to keep the error of a single pick, while a count of exactly 1 loses it. With a count
    // of 4, the sums 8 and -4 become 2 and -1.
    const Row rows[] = {
        {1 + 2e-10, 12, 12, 12, 12},   // one pick after a cleared pass
        {1.0, 7, -7, 0, -7},           // count exactly 1
        {3e-10, 0, 0, 0, 0},           // no pick
        {2, 3000, 3000, 0, 0},         // a mean of 1500 is dropped
        {4, 8, -4, 2, -1},
        {0.7, 5, 5, 0, 5.0 / 0.7},
    };
    for (size_t r = 0; r < std::size(rows); ++r) {
        t->putDouble(r, count, rows[r].count);
        t->putDouble(r, error, rows[r].error);
        t->putDouble(r, residual, rows[r].residual);
        t->putDouble(r, weight, 0.5);
    }
    // Count and weight must come through unchanged, as only the two sums are turned into means.
    TomoJob_Base::updateTable(t);
    for (size_t r = 0; r < std::size(rows); ++r) {
        EXPECT_NEAR(t->getDouble(r, error), rows[r].wantError, 1e-6) << r;
        EXPECT_NEAR(t->getDouble(r, residual), rows[r].wantResidual, 1e-6) << r;
        EXPECT_EQ(t->getDouble(r, count), rows[r].count) << r;
        EXPECT_EQ(t->getDouble(r, weight), 0.5) << r;
    }

    auto s = Table::instance("Shot", 2);
    TomoVNSJob_CPU_Table acc(s);
    // A residual of -5 adds its size, 5, to the error and its signed value to the residual.
    // Neither is multiplied by the weight of 0.2, which is summed in its own column, and the count
    // grows by a whole 1.
    acc.add(1, -5, 0.2);
    EXPECT_DOUBLE_EQ(s->getDouble(1, static_cast<size_t>(acc.m_colWeight)), 0.2);
    EXPECT_DOUBLE_EQ(s->getDouble(1, static_cast<size_t>(acc.m_colCount)), 1);
    EXPECT_DOUBLE_EQ(s->getDouble(1, static_cast<size_t>(acc.m_colError)), 5);
    EXPECT_DOUBLE_EQ(s->getDouble(1, static_cast<size_t>(acc.m_colResidual)), -5);
    EXPECT_DOUBLE_EQ(s->getDouble(0, static_cast<size_t>(acc.m_colCount)), 0);
    acc.add(7, 1, 1); // a row the table lacks adds nothing
    EXPECT_EQ(s->row_count(), 2u);
}

#ifdef QUANDOR_RUNNER

// ---- the road ------------------------------------------------------------------------------------

TEST(TomoVNSJobRoad, AnUpdateThroughTheRunnerApproachesThePicks)
{
    // At 1.0 the fixture's model predicts its own picks. The factor 1.1 starts it away from them,
    // so that the iterations have an error to reduce.
    VnsJobFixture f(1.1);
    ASSERT_TRUE(f.ok()) << f.merge->built.out;
    EventReader reader;
    const RunnerResult r = f.run(f.options(8), reader);
    ASSERT_EQ(r.status, 0) << r.out;

    auto m = openModel(f, "new_name");
    ASSERT_TRUE(m);
    // The run's first settings line must be found with at least two lines before it. The position
    // is unsigned, so subtracting 2 from 0 or 1 would wrap round to a huge index.
    const auto history = m->history_read();
    // History in the order the settings are read, after a blank line.
    const TomoRunHistory run = expectTomoRunHistory(
        history, 8,
        {"Source model: m1", "Number of iterations: 8", "Standard VNS travel times",
         "Vertical smoothing turned on, radius 1", "Horizontal smoothing turned on, radius 1",
         "Velocity range: 1000 to 19400", "Forcing velocity increase with depth: 1.000000",
         "   First layer to force increase: 1", "Offset range: 0 to 20000", "Pick decimation: 1",
         "Pick version = Pick_User", "Pick shift = 0.000000", "Depth-index weighting - squared"});
    // Has to stop the test here, since the position is used as an index into the history below.
    ASSERT_NE(run.begin, std::string::npos);
    ASSERT_GE(run.begin, 2u);
    EXPECT_EQ(history[run.begin - 2].find_first_not_of(' '), std::string::npos) << history[run.begin - 2];

    // Everything the window reads.
    for (const char* name : {"Slowness", "NodeZ", "Weight", "Change", "Count", "Error"})
        EXPECT_TRUE(m->m_threeD.count(name)) << name;
    for (const char* column : {"VNS_Weight", "VNS_Count", "VNS_Error", "VNS_Residual"}) {
        EXPECT_TRUE(m->m_shotTable->column_exists(column)) << column;
        EXPECT_TRUE(m->m_stationTable->column_exists(column)) << column;
    }
    for (const char* grid : {"VNS_Error", "VNS_Residual", "VNS_ResidualGS"})
        EXPECT_TRUE(m->grid_get(grid)) << grid;
    EXPECT_EQ(m->m_options->value_get("Name", ""), "new_name");
    EXPECT_TRUE(m->m_options->value_exists("AnalysisPickShift"));
    // The error stored in the options must be that of the last iteration in the history. The
    // default of -1 makes a missing entry fail.
    EXPECT_NEAR(m->m_options->value_getDouble("UpdateError", -1), run.lastError, 1e-3);
    EXPECT_FALSE(m->m_options->value_get("UpdateTime", "").empty());
    // The profile folders count iterations from 0, whereas the status steps further down count
    // from 1: H_2000_Iter_7 belongs to "Iteration 8 of 8".
    for (int i = 0; i < 8; ++i)
        EXPECT_TRUE(fs::exists(f.modelPath("new_name") + "/VerticalProfiles/H_2000_Iter_" + std::to_string(i))) << i;

    // Status steps and percent.
    std::vector<std::string> steps;
    // Events may be null or carry no step. The same step can be reported many times in a row, so
    // only changes are kept.
    for (const auto& e : r.events)
        if (auto data = e ? e->tree_get("JobData") : nullptr; data && data->value_exists("Current")) {
            const std::string c = data->value_get("Current", "");
            if (steps.empty() || steps.back() != c)
                steps.push_back(c);
        }
    ASSERT_FALSE(steps.empty());
    EXPECT_NE(std::find(steps.begin(), steps.end(), "Prep picks"), steps.end());
    for (int i = 1; i <= 8; ++i)
        EXPECT_NE(std::find(steps.begin(), steps.end(), "Iteration " + std::to_string(i) + " of 8"), steps.end()) << i;
    EXPECT_TRUE(f.merge->scratchLeft().empty());
}

// With JustComputeError the run works on the source model m1 itself: it adds statistics and leaves
// the slowness as it was, without making an output model.
TEST(TomoVNSJobRoad, JustComputeErrorRewritesOnlyTheStatistics)
{
    VnsJobFixture f(1.0);
    ASSERT_TRUE(f.ok());
    const std::string before = readFile(f.modelPath("m1") + "/threed.data");
    std::shared_ptr<Partial3D_Float> slowness;
    {
        // The clone outlives this scope, whose end lets go of the model before the run rewrites
        // its files.
        auto m = openModel(f, "m1");
        slowness = m->threeD_Get("Slowness")->clone();
    }
    auto o = f.options(8);
    // The 8 iterations asked for are ignored in this mode: the output must show "Iteration 1 of
    // 1".
    o->value_put("JustComputeError", "1");
    EventReader reader;
    const RunnerResult r = f.run(o, reader);
    ASSERT_EQ(r.status, 0) << r.out;
    // Compared inside EXPECT_TRUE because EXPECT_NE would print both binary files when it fails.
    EXPECT_TRUE(readFile(f.modelPath("m1") + "/threed.data") != before); // the sums were added
    EXPECT_FALSE(fs::exists(f.modelPath("new_name")));

    auto m = openModel(f, "m1");
    auto now = m->threeD_Get("Slowness");
    // An exact comparison of floats is right here, since the slowness must be carried over and not
    // computed again.
    int32_t differ = 0;
    for (int i = 0; i < now->size1(); ++i)
        for (int j = 0; j < now->size2(); ++j)
            for (int k = 0; k < now->size3(); ++k)
                differ += now->get(i, j, k) != slowness->get(i, j, k);
    EXPECT_EQ(differ, 0);
    const auto history = m->history_read();
    EXPECT_NE(findLine(history, "Compute residual error terms"), std::string::npos);
    EXPECT_NE(findLine(history, "Velocity inversions allowed"), std::string::npos);
    // Neither the velocity limits nor an iteration result may be recorded, as no update was made.
    for (const auto& line : history) {
        EXPECT_NE(line.rfind("Velocity range", 0), 0u) << line;
        EXPECT_NE(line.rfind("Iter ", 0), 0u) << line;
    }
    // The true model predicts its own picks up to its discretisation.
    EXPECT_LT(m->m_options->value_getDouble("UpdateError", 99), 3.0);
    EXPECT_FALSE(m->m_options->value_get("UpdateTime", "").empty());
    for (const char* grid : {"VNS_Error", "VNS_Residual", "VNS_ResidualGS"})
        EXPECT_TRUE(m->grid_get(grid)) << grid;
    EXPECT_TRUE(m->m_stationTable->column_exists("VNS_Error"));
    EXPECT_NE(r.out.find("Iteration 1 of 1"), std::string::npos);
}

TEST(TomoVNSJobRoad, RefusedRunsEndFailedBeforeAnyFolder)
{
    VnsJobFixture f(1.0);
    ASSERT_TRUE(f.ok());
    // Each of the two models lacks one thing only, the shots or the stations, so the refusal can
    // be traced to that table.
    f.createModel("noshots", 1.0, 41, 24, Table::instance("Shot", 0));
    f.createModel("nostations", 1.0, 41, 24, nullptr, Table::instance("Station", 0));
    // Each model opened once, as the analysis window opens the one it offers: the first opening
    // completes the folder that the fixture wrote in part.
    for (const char* name : {"m1", "noshots", "nostations"})
        openModel(f, name);
    // change spoils otherwise valid options in one way. cause is a piece of text that must turn up
    // in an event or in the output, so a run that fails for another reason does not pass.
    struct Case {
        const char* what;
        std::function<void(DataStore&)> change;
        const char* cause;
    };
    // Choosing the cell method alone is refused, although choosing both methods runs with VNS. A
    // minimum offset of 20000 equals the upper end of the default range 0 to 20000, so no pick is
    // left to extract.
    const Case cases[] = {
        {"no shots", [](DataStore& o) { o.value_put("ModelName_VNS", "noshots"); }, "TomoJob_Base::prep No shots "},
        {"no stations", [](DataStore& o) { o.value_put("ModelName_VNS", "nostations"); },
         "TomoJob_Base::prep No stations "},
        {"missing model", [](DataStore& o) { o.value_put("ModelName_VNS", "nothing"); }, "nothing"},
        {"cell only",
         [](DataStore& o) {
             o.value_put("radComp_Cell", "1");
             o.value_put("radCompVNS", "0");
         },
         "cell travel-time method not available"},
        {"bad merge", [](DataStore& o) { o.value_put("Merge_Name", "nomerge"); }, "nomerge"},
        {"bad name", [](DataStore& o) { o.value_put("leName", "../up"); }, "../up"},
        {"no picks", [](DataStore& o) { o.value_put("Pick_Name", "Pick_None"); }, "Pick_None"},
        {"minimum offset beyond the line", [](DataStore& o) { o.value_put("leMinOff", "20000"); },
         "No picks \"Pick_User\" extracted"},
    };
    for (const Case& c : cases) {
        auto o = f.options(6);
        c.change(*o);
        EventReader reader;
        // Listed anew for each case, so that a change is laid to the case that made it.
        const auto before = f.dataRoot();
        const RunnerResult r = f.run(o, reader);
        EXPECT_EQ(r.status, 1) << c.what << "\n" << r.out;
        bool failed = false;
        bool cause = false;
        // Looks through all events, since the "Failed" result and its cause may come in different
        // ones.
        for (const auto& e : r.events) {
            if (!e)
                continue;
            if (auto data = e->tree_get("JobData"))
                failed |= data->value_get("Result", "") == "Failed";
            for (const auto& key : e->value_keys())
                cause |= e->value_get(key, "").find(c.cause) != std::string::npos;
        }
        EXPECT_TRUE(failed) << c.what;
        EXPECT_TRUE(cause || r.out.find(c.cause) != std::string::npos) << c.what;
        EXPECT_FALSE(fs::exists(f.modelPath("new_name"))) << c.what;
        // Every file of the data root as it was, byte for byte.
        EXPECT_EQ(listingChanges(before, f.dataRoot()), std::vector<std::string>{}) << c.what;
        // Does nothing when the check above holds. After a failure it keeps the left folder from
        // failing the following cases as well.
        fs::remove_all(f.modelPath("new_name"));
    }
    EXPECT_TRUE(f.merge->scratchLeft().empty());
}

// A run killed (kill -9) at each step of its first save, the start model into the new output
// folder: the merge lists no model of that name (the folder holds no description), or one that
// opens whole; the run made again over what the killed one left ends whole.
TEST(TomoVNSJobRoad, ARunKilledInItsFirstOutputSaveLeavesNoModelAndTheRerunEndsWhole)
{
    VnsJobFixture f(1.1);
    ASSERT_TRUE(f.ok()) << f.merge->built.out;
    // The first opening completes the folder of m1, so this is done before any run is killed.
    openModel(f, "m1");
    // What a usable model must have: its new name, the two volumes and one row for each shot and
    // station of the merge. The ASSERT leaves only this lambda, not the test.
    const auto whole = [&](const std::string& what) {
        auto m = openModel(f, "new_name");
        ASSERT_TRUE(m) << what;
        EXPECT_EQ(m->m_options->value_get("Name", ""), "new_name") << what;
        for (const char* name : {"Slowness", "NodeZ"})
            EXPECT_TRUE(m->m_threeD.count(name)) << what << " " << name;
        EXPECT_EQ(m->m_shotTable->row_count(), f.merge->merge->geometry_Shot()->row_count()) << what;
        EXPECT_EQ(m->m_stationTable->row_count(), f.merge->merge->geometry_Station()->row_count()) << what;
    };
    // The first lambda tells whether the merge lists new_name, and whole examines a model that
    // must be complete. The helper returns the number of kill points and how many of them left a
    // listed model.
    const auto [killed, listed] = f.killFirstSave(f.options(1), f.modelPath("new_name"), [&] {
        std::vector<std::string> models;
        capture([&] { models = f.merge->merge->vns_list(); });
        return std::find(models.begin(), models.end(), "new_name") != models.end();
    }, whole);
    std::cout << "kill points of the first save: " << killed << ", " << listed << " of them left a listed model"
              << std::endl;
    // Without a single kill the test would prove nothing. Fewer listed than killed means that at
    // least one kill came before the folder counted as a model.
    EXPECT_GT(killed, 0);
    EXPECT_LT(listed, killed);
}

#endif

// ---- merge-only loop -----------------------------------------------------------------------------

TEST(TomoVNSJobMergeOnly, WorkersThatNeverRanStopTheLoopBeforeAnyMerge)
{
    VnsJobFixture f(1.0);
    ASSERT_TRUE(f.ok());
    EventReader reader;
    TomoVNSJob_CPU job(true);
    // The loop is entered straight after prep_thread, so no worker has any sums to hand over.
    job.prep_thread(f.options(6));
    capture([&] { job.run_GPU(); });
    // Model and workers must exist, otherwise the checks below would pass merely because the loop
    // was never reached.
    ASSERT_TRUE(job.m_tomo);
    ASSERT_FALSE(job.m_workers.empty());
    // Nothing merged: the model's sums stay as the preparation left them.
    EXPECT_EQ(job.m_tomo->m_errorCount, 0);
    for (const auto& line : job.m_tomo->m_history)
        EXPECT_NE(line.rfind("Iter ", 0), 0u) << line;

    // Called separately, as the buffers are tested on their own and not through the loop.
    capture([&] { job.prepGPUModel(); });
    auto slowness = job.m_tomo->threeD_Get("Slowness");
    // The buffers hold valid columns only, each with all its layers: 100 valid columns of 24
    // layers take 100 × 24 × 4 = 9600 bytes. Slowness and NodeZ have the same size.
    const int64_t present = slowness->validCount() * slowness->size3() * static_cast<int64_t>(sizeof(float));
    EXPECT_EQ(job.m_gpuSlownessBytes, present);
    EXPECT_EQ(job.m_gpuNodeZBytes, present);
    ASSERT_TRUE(job.m_gpuSlowness);
    // The first float of the buffer must be the top node of column (0, 0), which shows that the
    // data was copied and not just the space reserved.
    EXPECT_EQ(job.m_gpuSlowness.get()[0], slowness->get(0, 0, 0));
}
