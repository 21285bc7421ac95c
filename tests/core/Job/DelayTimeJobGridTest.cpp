// The gridded delay-time statics job: worker division, the worker's pick sums, the velocity-grid,
// crude and anisotropy passes, the refusals, and whole runs on the synthetic line and the areal
// survey.

#include "DelayTime/DelayTime_Grid.h"
#include "DelayTime/DelayTime_Grid_AnisotropyNode_Branch.h"
#include "DelayTime/DelayTime_VelocityLimits.h"
#include "DelayTime/DelayTime_VelocityLimits_Entry.h"
#include "DelayTime/Model_DT.h"
#include "DelayTime/VelocityGrid_DT.h"
#include "Job/DelayTime/DTJ_Wrapper.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "Job/DelayTime/DelayTimeJob_Grid.h"
#include "Job/DelayTime/DelayTimeJob_Grid_Thread.h"
#include "Job/Job_Launch.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/AnisotropyNode.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"
#include "Shared/Base/Tools_System.h"

#include "ArealRefractionSurvey.h"
#include "Capture.h"
#include "JobTestSupport.h"
#include "ReadOnlyMount.h"
#include "SolvedLine.h"
#include "SyntheticMergeFixture.h"
#include "ThreadOverride.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// ---- a worker over hand-made rows ----------------------------------------------------------------------

struct HandPick {
    // The offset the pick row carries. It is independent of the station's position, so a case can
    // give an offset that the geometry does not have.
    float offset;
    float time;
    // HandWorker sets up branch 1 alone, so the default suits each case here.
    int branch = 1;
};

// Builds a shot or station table with one row per point and IDs that count from 1. The order of
// the column_index calls matters: HandWorker::T() reads the Easting as column 1, the column made
// right after the ID.
std::shared_ptr<Table> geometry(const std::string& name, const std::vector<std::pair<double, double>>& points)
{
    auto table = std::make_shared<Table>(name, points.size());
    const int64_t id = table->column_index(name + "ID", DataType::Int64);
    const int64_t x = table->column_index("Easting", DataType::Float64);
    const int64_t y = table->column_index("Northing", DataType::Float64);
    for (size_t row = 0; row < points.size(); ++row) {
        table->putInt64(row, static_cast<size_t>(id), static_cast<int64_t>(row + 1));
        table->putDouble(row, static_cast<size_t>(x), points[row].first);
        table->putDouble(row, static_cast<size_t>(y), points[row].second);
    }
    return table;
}

// One shot at (0, 0) and one station at (stationX, 0), a velocity grid of one value, and a slice
// of the given picks (all shot row 0, station row 0).
struct HandWorker {
    // The only owner of the worker unless a test copies the pointer, so the worker, and with it
    // its scratch folder, goes when the HandWorker does.
    std::shared_ptr<DelayTimeJob_Grid_Thread> worker = std::make_shared<DelayTimeJob_Grid_Thread>();

    HandWorker(double stationX, float velocity, const std::vector<HandPick>& picks)
    {
        auto grid = std::make_shared<ModelGrid>();
        // WorkerAnisotropyPassRules sets up a second grid with the same arguments, so that this
        // grid's velocity array fits its nodes. Change both together.
        grid->set(-100, -100, 50, 0, 30, 5);
        worker->m_branchCount = 1;
        worker->m_shotTableCopy = geometry("Shot", {{0, 0}});
        worker->m_stationTableCopy = geometry("Station", {{stationX, 0}});
        worker->m_grid = DelayTime_Grid::instance(grid, worker->m_shotTableCopy, worker->m_stationTableCopy, 1);
        // One velocity over the whole grid makes the path time plain to work out: offset /
        // velocity, so 1000 at 2000 takes about 500 ms. A velocity of 0 stands for a path without
        // a time.
        worker->m_grid->array_get(1, "Velocity")->clear(velocity);
        worker->m_shotWrapper = DTJ_Wrapper::instance(worker->m_shotTableCopy, 1);
        worker->m_stationWrapper = DTJ_Wrapper::instance(worker->m_stationTableCopy, 1);
        // The worker is told its scratch folder as well as given the table in it, because it is
        // the worker that removes the folder at its end.
        worker->m_scratchPath = QuandorAppData::singleton().path_TempDisk();
        worker->m_picks = DiskTable::instance(worker->m_scratchPath, true);
        delayTimeJob_addPickColumns(*worker->m_picks);
        auto rows = std::make_shared<Table>("Trace", picks.size());
        const auto shotRow = static_cast<size_t>(rows->column_index("ShotRow", DataType::Int32));
        const auto stationRow = static_cast<size_t>(rows->column_index("StationRow", DataType::Int32));
        const auto branch = static_cast<size_t>(rows->column_index("Branch", DataType::Int32));
        const auto offset = static_cast<size_t>(rows->column_index("Offset", DataType::FloatIEEE));
        const auto azimuth = static_cast<size_t>(rows->column_index("Azimuth", DataType::FloatIEEE));
        const auto time = static_cast<size_t>(rows->column_index("Pick", DataType::FloatIEEE));
        for (size_t k = 0; k < picks.size(); ++k) {
            rows->putDouble(k, shotRow, 0);
            rows->putDouble(k, stationRow, 0);
            rows->putDouble(k, branch, picks[k].branch);
            rows->putDouble(k, offset, picks[k].offset);
            rows->putDouble(k, azimuth, 0);
            rows->putDouble(k, time, picks[k].time);
        }
        // A worker without picks gets no row table at all; its pick table then has the columns but
        // no rows, and m_rowCount is 0.
        if (!picks.empty())
            worker->m_picks->construct_addTable(rows);
        // Comes last, when the pick table has its columns and rows.
        worker->prepPickColumns();
    }

    // The isotropic path time in ms from the shot to the station through the grid. It is 0 when
    // both stand at one point and DelayTime_Grid::NoTime when the path has no velocity. Tests use
    // it to place a pick at a chosen misfit.
    float T() { return worker->m_grid->time_no_anisotropy(1, 0, 0, worker->m_stationTableCopy->getDouble(0, 1), 0); }
    // A reference into the wrapper's own array for row 0, so tests both set inputs and read sums
    // through it. Key 0 is the delay time; of the sums, 6 counts picks, 7 adds up weights and 8
    // the weighted delay-time estimates.
    float& value(bool shot, int key, int branch = 1)
    {
        auto& wrapper = shot ? worker->m_shotWrapper : worker->m_stationWrapper;
        return wrapper->m_values->m_data[key][branch][0];
    }
};

} // namespace

TEST(DelayTimeJobGrid, WorkerCountAndSlices)
{
    // No processor count still gives one worker; never more than 16.
    const std::vector<std::pair<int, int>> counts = {{-1, 1}, {0, 1}, {1, 1}, {4, 4}, {15, 15}, {16, 16}, {64, 16}};
    for (const auto& [processors, workers] : counts)
        EXPECT_EQ(DelayTimeJob_Grid::workerCount(processors), workers) << processors;

    struct Case {
        int64_t rows;
        int32_t workers;
        std::vector<std::pair<int64_t, int64_t>> slices; // first, count per worker
    };
    // Each worker takes the row count divided by the workers, rounded up, until the rows run out:
    // 10 rows over 3 workers give 4, 4 and 2. With 5 rows for 10 workers the first five take one
    // row each and the others none.
    const std::vector<Case> cases = {
        {10, 3, {{0, 4}, {4, 4}, {8, 2}}},
        {5, 10, {{0, 1}, {1, 1}, {2, 1}, {3, 1}, {4, 1}, {6, 0}, {7, 0}, {8, 0}, {9, 0}, {10, 0}}},
        {0, 2, {{0, 0}, {1, 0}}},
        {7, 1, {{0, 7}}},
    };
    for (const Case& c : cases)
        for (int32_t i = 0; i < c.workers; ++i) {
            // Starting from -1, a value no slice can have, shows that both outputs are written
            // even when the slice is empty.
            int64_t first = -1, count = -1;
            DelayTimeJob_Grid::sliceRows(c.rows, c.workers, i, first, count);
            EXPECT_EQ(count, c.slices[static_cast<size_t>(i)].second) << c.rows << " rows, worker " << i;
            // The first row of an empty slice has no meaning, so the firsts listed with a count of
            // 0 are not compared.
            if (count > 0) {
                EXPECT_EQ(first, c.slices[static_cast<size_t>(i)].first) << c.rows << " rows, worker " << i;
            }
        }
}

TEST(DelayTimeJobGrid, WorkerDelayTimeSumsAndWeights)
{
    // Shot delay 10, station delay 4; each case fixes the pick time from the path time T.
    struct Case {
        // The estimate is what the pick leaves for the shot once the station's delay time and the
        // path time are taken off. The weight is worked out from this raw value, the sum in key 8
        // from the value held within 1 to 2000.
        const char* what;
        double scale;      // C
        double shotEstimate; // P - Dr - T
        double expectedWeight;
        double expectedShotValue; // the clamped estimate
    };
    const double Ds = 10, Dr = 4;
    // A misfit equal to the scale gives (C / 2C)^2 = 0.25 whatever the scale, 100 at iteration 1
    // or 200 / 13 = 15.38 at iteration 12. The raw estimate 0.3 lies 9.7 from the shot's 10 and
    // weighs (100 / 109.7)^2 = 0.83; 2500 lies 2490 away and weighs 0.0015.
    const std::vector<Case> cases = {
        {"misfit equal to C at iteration 1", 100, Ds + 100, 0.25, Ds + 100},
        {"misfit equal to C at iteration 12", 200.0 / 13, Ds + 200.0 / 13, 0.25, Ds + 200.0 / 13},
        {"estimate of 0.3 ms counts as 1", 100, 0.3, std::pow(100 / (100 + std::fabs(Ds - 0.3)), 2), 1},
        {"estimate of 2500 ms counts as 2000", 100, 2500, std::pow(100 / (100 + std::fabs(2500 - Ds)), 2), 2000},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A first worker without picks, made only to read the path time. The pick time depends on
        // T, and the picks have to be known when a HandWorker is built.
        HandWorker probe(1000, 2000, {});
        const float T = probe.T();
        ASSERT_GT(T, 400);
        // Adding Dr and T undoes the worker's own subtraction. In the first case the estimate is
        // 110, so with T near 500 the pick is at about 110 + 4 + 500 = 614 ms.
        HandWorker hand(1000, 2000, {{1000, static_cast<float>(c.shotEstimate + Dr + T)}});
        hand.worker->m_weightScale = c.scale;
        hand.worker->m_lastIteration = true;
        // The delay times must be in place before computeDT, which takes the station's off the
        // pick and measures the misfit against the shot's.
        hand.value(true, 0) = static_cast<float>(Ds);
        hand.value(false, 0) = static_cast<float>(Dr);
        hand.worker->computeDT();
        // The pick count goes up by a whole pick however small its weight; only m_sumWeight and
        // key 7 take the weight.
        EXPECT_EQ(hand.worker->m_pickCount, 1);
        EXPECT_NEAR(hand.worker->m_sumWeight, c.expectedWeight, 1e-4);
        EXPECT_NEAR(hand.value(true, 7), c.expectedWeight, 1e-4);
        // The tolerance grows with the value, since the estimate is a difference of float times
        // and is then multiplied by the weight.
        EXPECT_NEAR(hand.value(true, 8), c.expectedWeight * c.expectedShotValue, 2e-3 * c.expectedShotValue);
        EXPECT_EQ(hand.value(true, 6), 1);
        EXPECT_EQ(hand.value(false, 6), 1);
        EXPECT_EQ(hand.value(false, 17, 1), 1); // the geometry error of the last iteration
        EXPECT_EQ(hand.value(true, 17, 1), 1);
    }
}

TEST(DelayTimeJobGrid, WorkerSkipsPathsWithoutTimeAndKilledEnds)
{
    struct Case {
        const char* what;
        double stationX;
        float velocity;
        bool killShot;
    };
    const std::vector<Case> cases = {
        {"grid time -9999 (no velocity on the path)", 1000, 0, false},
        {"grid time 0 (shot and station coincide)", 0, 2000, false},
        {"killed shot", 1000, 2000, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandWorker hand(c.stationX, c.velocity, {{1000, 600}});
        // The killed shot has an ordinary path time, so for it the flag is the only reason to skip
        // the pick. The other two cases first confirm that the grid gives the time their text
        // names.
        if (c.killShot)
            hand.worker->m_shotWrapper->m_killed->put(0, true);
        else if (c.stationX == 0)
            EXPECT_EQ(hand.T(), 0.0f);
        else
            EXPECT_EQ(hand.T(), DelayTime_Grid::NoTime);
        hand.worker->m_weightScale = 100;
        // Switches on the sums that are kept in the last iteration alone, so that a skipped pick
        // is seen to leave those at 0 too.
        hand.worker->m_lastIteration = true;
        hand.worker->computeDT();
        EXPECT_EQ(hand.worker->m_pickCount, 0);
        EXPECT_EQ(hand.worker->m_sumWeight, 0);
        // Both ends are read: a killed shot must not leave its pick in the sums of a live station.
        for (bool shot : {true, false})
            for (int key : {6, 7, 8, 10, 15, 16, 17})
                EXPECT_EQ(hand.value(shot, key), 0) << key;
    }
}

TEST(DelayTimeJobGrid, VelocityPassUsesRefractorTimesAboveFiveMs)
{
    // Delay times 0 and no corrections: the refractor time is the pick time.
    for (const auto& [time, used] : std::vector<std::pair<float, bool>>{{5.0f, false}, {5.01f, true}, {400, true}}) {
        HandWorker hand(1000, 2000, {{1000, time}});
        hand.worker->m_weightScale = 50;
        hand.worker->computeV_Grid();
        EXPECT_EQ(hand.worker->m_pickCount, used ? 1 : 0) << time;
        // A used pick adds a full 1 here, even the one at 5.01 ms, which lies some 495 ms from the
        // path time with a weight scale of 50.
        EXPECT_EQ(hand.worker->m_sumWeight, used ? 1 : 0) << time;
        float nodes = 0;
        auto count = hand.worker->m_grid->array_get(1, "Count");
        for (int32_t i = 0; i < count->m_length1; ++i)
            for (int32_t j = 0; j < count->m_length2; ++j)
                nodes += count->m_data[i][j];
        // Only whether nodes were reached is compared; how many of them a path touches depends on
        // the grid.
        EXPECT_EQ(nodes > 0, used) << time;
    }
}

TEST(DelayTimeJobGrid, CrudePassBinsBothEndsOfUsablePairsOnly)
{
    struct Case {
        const char* what;
        HandPick pick;
        double pairs; // pairs binned over both ends
    };
    // The usable pair runs at 1000 / 0.5 s = 2000, the last one at 700 / 1 s = 700. The station
    // stands at 1000 in all three cases, so what is binned follows from the offset in the pick
    // row.
    const std::vector<Case> cases = {
        {"usable pair", {1000, 500}, 2},
        {"offset 4", {4, 500}, 0},
        {"apparent velocity 700", {700, 1000}, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        HandWorker hand(1000, 2000, {c.pick});
        hand.worker->m_shotWrapper->m_killed->put(0, true); // killed ends are binned all the same
        // The crude grid is built from the worker's own tables, so both ends of the pick fall
        // inside it, and it is stored under the branch number.
        hand.worker->m_crudeGrids[1] =
            VelocityGrid_DT::instance(hand.worker->m_shotTableCopy, hand.worker->m_stationTableCopy, 200, 1, 0);
        hand.worker->computeCrudeVelocities();
        auto count = hand.worker->m_crudeGrids[1]->get("CrudeSum");
        double total = 0;
        for (int32_t i = 0; i < count->m_length1; ++i)
            for (int32_t j = 0; j < count->m_length2; ++j)
                total += count->m_data[i][j];
        // A usable pair is added once at its shot and once at its station, so one pick gives 2; a
        // pair that fails a limit is missing at both ends.
        EXPECT_EQ(total, c.pairs);
    }
}

TEST(DelayTimeJobGrid, EmptyWorkerAddsNothing)
{
    HandWorker hand(1000, 2000, {});
    EXPECT_EQ(hand.worker->m_rowCount, 0);
    // Set so that the sums of the last iteration are covered too; key 17 is one of them.
    hand.worker->m_lastIteration = true;
    hand.worker->computeDT();
    hand.worker->computeV_Grid();
    EXPECT_EQ(hand.worker->m_pickCount, 0);
    EXPECT_EQ(hand.worker->m_sumError, 0);
    for (int key : {6, 7, 8, 10, 17})
        EXPECT_EQ(hand.value(true, key), 0);
}

TEST(DelayTimeJobGrid, WorkerRemovesItsScratchFolder)
{
    std::string folder;
    {
        HandWorker hand(1000, 2000, {{1000, 500}});
        // Copied out of the worker because the path is needed after the worker is gone.
        folder = hand.worker->m_scratchPath;
        ASSERT_TRUE(fs::is_directory(folder));
    }
    // Leaving the inner block destroyed the HandWorker and the last pointer to its worker, whose
    // destructor takes the folder away.
    EXPECT_FALSE(fs::exists(folder));
}

// ---- refusals ------------------------------------------------------------------------------------------

namespace {

// Options for a run by merge and model name on the current data root. Neither name has to exist:
// the refusal tests pass names that do not.
std::shared_ptr<DataStore> gridOptions(const std::string& merge, const std::string& model)
{
    auto options = DataStore::instance();
    options->value_put("ClassName", "DelayTimeJob_Grid");
    options->value_put("Merge_Name", merge);
    options->value_put("QuandorPath", QuandorAppData::singleton().m_quandorPath);
    options->value_put("ModelName_DelayTime", model);
    options->value_put("Pick_Name", "Pick_User");
    return options;
}

struct RunResult {
    std::string result;
    std::string out;
};

// Runs the job in the test's own process and returns its result with all it printed. The result is
// read from the job's status, so the job has to live past execute.
RunResult runInProcess(const std::shared_ptr<DataStore>& options)
{
    RunResult r;
    auto job = std::make_unique<DelayTimeJob_Grid>(true);
    r.out = capture([&] { job->execute(options); }).out;
    r.result = job->status_Get("Result");
    return r;
}

// Tells whether a run left a scratch folder behind. A data root without a ScratchDisk folder
// counts as nothing left, and entries that do not start with "temp_" are ignored.
bool scratchLeft()
{
    const fs::path scratch = fs::path(QuandorAppData::singleton().m_quandorPath) / "ScratchDisk";
    if (!fs::exists(scratch))
        return false;
    for (const auto& entry : fs::directory_iterator(scratch))
        if (entry.path().filename().string().rfind("temp_", 0) == 0)
            return true;
    return false;
}

} // namespace

TEST(DelayTimeJobGrid, AnisotropicRunOfAMissingMergeFailsThroughTheLauncher)
{
    EventReader reader;
    auto options = gridOptions("nowhere", "line");
    options->value_putBool("chkUseAnis", true);
    const RunResult run = runInProcess(options);
    EXPECT_EQ(run.result, "Failed");
    EXPECT_NE(run.out.find("\"nowhere\""), std::string::npos) << run.out;
    // Trying to open the merge must not create its folder as a side effect.
    EXPECT_FALSE(fs::exists(fs::path(QuandorAppData::singleton().m_quandorPath) / "Merges" / "nowhere"));

    // Through the launcher: the failed finish with its cause and exit status 1.
    QuandorAppData::singleton().executionData_Save(options);
    // Throws away the events of the run in this process, so that the loop below sees only those
    // the launcher causes.
    reader.drain();
    Job_Launch launch;
    EXPECT_EQ(launch.exitStatus(), 1);
    bool finishedFailed = false;
    bool commented = false;
    // The finish and its cause may come in different datagrams and in any order, hence two flags
    // over all of them instead of a match on one.
    for (const Bytes& datagram : reader.drain()) {
        const std::string text(datagram.begin(), datagram.end());
        if (text.find("Event_JobFinished") != std::string::npos && text.find("Failed") != std::string::npos)
            finishedFailed = true;
        if (text.find("The merge \"nowhere\" could not be opened") != std::string::npos)
            commented = true;
    }
    EXPECT_TRUE(finishedFailed);
    EXPECT_TRUE(commented);
}

TEST(DelayTimeJobGrid, MissingMergeFailsWithItsName)
{
    EventReader reader;
    const RunResult run = runInProcess(gridOptions("nowhere", "line"));
    EXPECT_EQ(run.result, "Failed");
    EXPECT_NE(run.out.find("\"nowhere\""), std::string::npos) << run.out;
    EXPECT_FALSE(fs::exists(fs::path(QuandorAppData::singleton().m_quandorPath) / "Merges" / "nowhere"));
    EXPECT_FALSE(scratchLeft());
}

// ---- whole runs on the synthetic merge -----------------------------------------------------------------

namespace {

std::shared_ptr<DataStore> gridOptions(const SyntheticMergeFixture& f)
{
    auto options = f.options();
    options->value_put("ClassName", "DelayTimeJob_Grid");
    return options;
}

// Reads a whole column as doubles, in row order, so that runs can be compared element by element.
std::vector<double> column(const std::shared_ptr<Table>& table, const std::string& name)
{
    std::vector<double> values;
    const int64_t c = table->column_index(name, DataType::Float64);
    for (uint64_t row = 0; row < table->row_count(); ++row)
        values.push_back(table->getDouble(row, static_cast<size_t>(c)));
    return values;
}

// Where the lines that begin with the text stand in the output, in order.
std::vector<size_t> positions(const std::string& out, const std::string& start)
{
    std::vector<size_t> at;
    // Each search starts one character past the last hit, so the loop moves on and ends at the
    // first miss. The offsets come out in rising order, which lets tests compare the order of
    // events.
    for (size_t k = out.find(start); k != std::string::npos; k = out.find(start, k + 1))
        at.push_back(k);
    return at;
}

int countLines(const std::string& out, const std::string& start)
{
    return static_cast<int>(positions(out, start).size());
}

} // namespace

// On a data root this process may not write, the run cannot make the scratch folder for the picks
// it extracts: it ends "Failed" naming that folder and the system's reason, and the model is as
// it was.
TEST(DelayTimeJobGrid, OnAReadOnlyDataRootTheRunSaysItsScratchFolderCannotBeMade)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    EventReader reader;
    // ScratchDisk is made while the root can still be written. The run then fails at the folder of
    // its own below it, the one the message has to name.
    fs::create_directories(f.root + "/ScratchDisk");
    const auto before = folderTree(f.modelPath());
    ReadOnlyMount readOnly(f.root);
    // Where such a mount cannot be made the test is skipped with the reason, not failed.
    if (!readOnly.ok())
        GTEST_SKIP() << readOnly.why();
    auto job = std::make_unique<DelayTimeJob_Grid>(true);
    const std::string out = capture([&] { job->execute(gridOptions(f)); }).out;
    readOnly.release();
    EXPECT_EQ(job->status_Get("Result"), "Failed") << out.substr(0, 3000);
    // The text stops at "temp_" because the rest of the folder's name is chosen by the run.
    const std::string said = "The picks could not be written to the scratch disk: could not create the scratch folder "
        + f.root + "/ScratchDisk/temp_";
    const size_t at = out.find(said);
    ASSERT_NE(at, std::string::npos) << out.substr(0, 3000);
    // Cut to the one line, so that the system's reason is known to belong to this message and not
    // to another part of the output.
    const std::string line = out.substr(at, out.find('\n', at) - at);
    EXPECT_NE(line.find(std::string(": ") + std::strerror(EROFS)), std::string::npos) << line;
    // A failure to write the picks must not be reported as picks that are not there.
    EXPECT_EQ(out.find("No pick of \"Pick_User\""), std::string::npos);
    EXPECT_TRUE(folderTree(f.modelPath()) == before);
    EXPECT_TRUE(f.scratchLeft().empty());
}

TEST(DelayTimeJobGrid, RunOnTheLineWritesTheModel)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    EventReader reader;
    ThreadOverride threads(4);
    const RunResult run = runInProcess(gridOptions(f));
    ASSERT_EQ(run.result, "Success") << run.out;

    // The schedule: a delay-time pass of 12 iterations after the crude pass and after each
    // velocity-grid pass; the crude pass and the first two velocity-grid passes compress and sync.
    // Three velocity-grid passes, then more while each lowers the picks' misfit by 1 % of it or
    // more, 20 at most. The misfit is measured before the first velocity-grid pass and after each;
    // on this line no pass raises it, so none is taken back.
    EXPECT_EQ(run.out.find("taken back"), std::string::npos) << run.out;
    const int passes = countLines(run.out, "DelayTimeJob_Grid::computeDT  iter 12 avg");
    // One delay-time pass follows the crude pass and one each velocity-grid pass: 1 + 3 = 4 at the
    // least and 1 + 20 = 21 at the most.
    EXPECT_GE(passes, 4);
    EXPECT_LE(passes, 21);
    EXPECT_EQ(countLines(run.out, "DelayTimeJob_Grid::computeDT  iter 1 avg"), passes);
    // The velocity-grid sweep also runs once more than the grid passes, for the misfit before the
    // first of them, which gives the same number as the delay-time passes.
    EXPECT_EQ(countLines(run.out, "DelayTimeJob_Grid::computeV_Grid  error"), passes);
    EXPECT_EQ(countLines(run.out, "compressAndSyncVelocities  - before"), 3);
    std::vector<double> misfits;
    const std::string sweep = "DelayTimeJob_Grid::computeV_Grid  error ";
    for (const size_t at : positions(run.out, sweep))
        misfits.push_back(std::atof(run.out.c_str() + at + sweep.size()));
    ASSERT_EQ(static_cast<int>(misfits.size()), passes);
    for (size_t k = 1; k < misfits.size(); ++k) {
        EXPECT_LE(misfits[k], misfits[k - 1]) << "pass " << k;
        // A pass past the third follows one that lowered the misfit by 1 % or more.
        if (k >= 4) {
            EXPECT_GE(misfits[k - 2] - misfits[k - 1], 0.01 * misfits[k - 2] - 1e-6) << "pass " << k;
        }
    }
    // The passes end when one lowers it by less, or at the most.
    if (passes < 21) {
        // Fewer than 21 delay-time passes means that the limit was not what ended the run, so the
        // last drop must lie under 1 %.
        EXPECT_LT(misfits[misfits.size() - 2] - misfits.back(), 0.01 * misfits[misfits.size() - 2] + 1e-6);
    }
    EXPECT_NE(run.out.find("DelayTimeJob_Grid::run binSize 1  300"), std::string::npos) << run.out;
    EXPECT_TRUE(f.scratchLeft().empty());

    // The results are read through a new merge object and not from the job, so what is checked is
    // what the run stored.
    auto merge = std::make_shared<Program_Merge>(f.mergeName, f.root);
    auto model = merge->delayTime(f.modelName, true);
    ASSERT_TRUE(model);
    for (const char* grid : {"Velocity_1", "DelayTime_1", "GridAnalysis_Error_1", "GridAnalysis_SumW_1",
                             "GridAnalysis_VelUpdateRatio_1", "Anisotropy_Percent_1", "Anisotropy_Azimuth_1"})
        EXPECT_TRUE(model->grid_exists(grid)) << grid;
    // An isotropic run still writes the percent and azimuth grids, filled with 0 as checked below,
    // but no fold grid.
    EXPECT_FALSE(model->grid_exists("Anisotropy_Fold_1"));
    for (const char* grid : {"Anisotropy_Percent_1", "Anisotropy_Azimuth_1"}) {
        auto g = model->grid_get(grid);
        // The ranges are worked out from the grid's values first; min and max are read from them.
        g->computeRanges();
        EXPECT_EQ(g->min(), 0.0f);
        EXPECT_EQ(g->max(), 0.0f);
    }
    // The last velocity-grid pass limits its update ratios to 1.06.
    auto ratio = model->grid_get("GridAnalysis_VelUpdateRatio_1");
    ratio->computeRanges();
    // The limit works both ways: an update may raise a velocity by a factor of 1.06 or lower it to
    // 1 / 1.06 = 0.943 of what it was.
    EXPECT_GE(ratio->min(), 1 / 1.06f - 1e-6f);
    EXPECT_LE(ratio->max(), 1.06f + 1e-6f);
    expectFinishedRunOptions(*model->m_options, true);
    const auto history = model->history_read();
    for (const char* line : {"Begin analysis ", "Using gridded velocities", "---Experimental big data code---",
                             "Refractor smooth percent: 100.000000", "Minimum fold 5", "Branch 1, no velocity limits "})
        EXPECT_NE(std::find(history.begin(), history.end(), line), history.end()) << line;
    // The history has one such line for each delay-time pass, which ties it to the count taken
    // from the output.
    EXPECT_EQ(std::count_if(history.begin(), history.end(),
                            [](const std::string& l) { return l.rfind("Delay time update: ", 0) == 0; }),
              passes);

    // The solution: the refractor velocity of the line where five picks or more reach a point.
    expectLineSolved(f.line, model->m_shotTable, model->m_stationTable, {12, 1.0, -1, 5});
}

TEST(DelayTimeJobGrid, WorkerCountDoesNotChangeTheSolution)
{
    // The override at 0 and 1 runs one worker, 15 runs fifteen over the 2346 picks.
    std::vector<std::vector<double>> reference;
    // One worker comes first and sets the reference; the other counts are compared with it. 0 also
    // runs one worker, so that round repeats the reference run.
    for (int threads : {1, 0, 4, 15}) {
        SCOPED_TRACE(threads);
        SyntheticMergeFixture f;
        ASSERT_TRUE(f.ok()) << f.built.out;
        EventReader reader;
        ThreadOverride override(threads);
        const RunResult run = runInProcess(gridOptions(f));
        ASSERT_EQ(run.result, "Success");
        const int workers = DelayTimeJob_Grid::workerCount(threads);
        // Each worker prints one line when its pick slice is prepared, which shows that the
        // override really set the number of workers.
        EXPECT_EQ(countLines(run.out, "DelayTimeJob_Grid::prepDatasetTables worker "), workers);
        EXPECT_TRUE(f.scratchLeft().empty());
        auto model = std::make_shared<Program_Merge>(f.mergeName, f.root)->delayTime(f.modelName, true);
        ASSERT_TRUE(model);
        std::vector<std::vector<double>> columns;
        // Four columns of the shots, then the same four of the stations. The test for c % 4 == 2
        // below picks Error_1 of either table and depends on this order.
        for (const auto& table : {model->m_shotTable, model->m_stationTable})
            for (const char* name : {"DelayTime_1", "Velocity_1", "Error_1", "Count_1"})
                columns.push_back(column(table, name));
        if (reference.empty()) {
            reference = columns;
            continue;
        }
        // Delay times, velocities and counts within 1e-4 relative; the errors are means of
        // misfits of a fraction of a millisecond, where the order of the workers' float sums
        // shows, so they agree within a microsecond.
        for (size_t c = 0; c < columns.size(); ++c) {
            const bool error = c % 4 == 2;
            for (size_t row = 0; row < columns[c].size(); ++row)
                EXPECT_NEAR(columns[c][row], reference[c][row],
                            error ? 1e-3 : 1e-4 * std::max(1.0, std::fabs(reference[c][row])))
                    << "column " << c << " row " << row;
        }
    }
}

TEST(DelayTimeJobGrid, VelocityLimitsHoldAfterEveryVelocityStep)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    EventReader reader;
    ThreadOverride threads(2);
    // Limits that bite: the line's refractor runs at 2400.
    DelayTime_VelocityLimits limits;
    limits.get(1)->Apply = true;
    // The minimum lies above the 2400 the picks ask for, so the limit has to hold the velocities
    // up in each step and not just once at the start.
    limits.get(1)->Minimum = 2450;
    limits.get(1)->Maximum = 3000;
    auto buffer = Buffer::instance(1000);
    limits.serialize(buffer);
    auto options = gridOptions(f);
    // The limits travel as one serialized buffer among the options.
    options->buffer_put("DTVL", buffer);
    const RunResult run = runInProcess(options);
    ASSERT_EQ(run.result, "Success");
    // Every "after" line of the velocity steps lies within the limits.
    for (size_t at = run.out.find("compressAndSyncVelocities  - after  min "); at != std::string::npos;
         at = run.out.find("compressAndSyncVelocities  - after  min ", at + 1)) {
        double lo = 0, hi = 0;
        ASSERT_EQ(std::sscanf(run.out.c_str() + at, "compressAndSyncVelocities  - after  min %lf   max %lf", &lo, &hi),
                  2);
        EXPECT_GE(lo, 2450);
        EXPECT_LE(hi, 3000);
    }
    auto model = std::make_shared<Program_Merge>(f.mergeName, f.root)->delayTime(f.modelName, true);
    ASSERT_TRUE(model);
    auto grid = model->grid_get("Velocity_1");
    // The stored grid is checked as well as the printed steps, since later work on the grid could
    // take it out of the limits again.
    grid->computeRanges();
    EXPECT_GE(grid->min(), 2450.0f);
    EXPECT_LE(grid->max(), 3000.0f);
    const auto history = model->history_read();
    EXPECT_NE(std::find(history.begin(), history.end(), "Branch 1 velocity limits: 2450.000000 to 3000.000000"),
              history.end());
}

TEST(DelayTimeJobGrid, RefusalsLeaveTheModelUntouched)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    EventReader reader;
    const auto before = folderFiles(f.modelPath());
    struct Case {
        const char* what;
        // Applied on top of options that would run, so the one changed value is the only cause of
        // the refusal.
        std::function<void(DataStore&)> change;
        const char* reason;
    };
    const std::vector<Case> cases = {
        {"model the merge lacks", [](DataStore& o) { o.value_put("ModelName_DelayTime", "other"); }, "\"other\""},
        {"no pick of the pick version", [](DataStore& o) { o.value_put("Pick_Name", "Pick_None"); }, "\"Pick_None\""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto options = gridOptions(f);
        c.change(*options);
        const RunResult run = runInProcess(options);
        EXPECT_EQ(run.result, "Failed");
        EXPECT_NE(run.out.find(c.reason), std::string::npos) << run.out;
        // All cases share one fixture, so a refusal that changed the model would also show in the
        // case after it.
        EXPECT_EQ(folderFiles(f.modelPath()), before);
        EXPECT_TRUE(f.scratchLeft().empty());
    }
}

TEST(DelayTimeJobGrid, CompressionScheduleOfTheVelocitySteps)
{
    // The crude pass always compresses non-linearly with the full factor; the velocity steps use
    // the chosen method with the full factors after the first velocity-grid pass, with half of them
    // after the second, and not after the third.
    struct Case {
        int method;
        double secondRatio; // range before / after, first velocity step
        double thirdRatio;  // second velocity step
        bool history;
    };
    // Only method 1 uses the linear factor of 4: the range shrinks by 4 after the first
    // velocity-grid pass and by half the factor, 2, after the second. Methods 3 and 0 leave the
    // range as it is in both steps.
    for (const Case& c : std::vector<Case>{{1, 4, 2, true}, {3, 1, 1, false}, {0, 1, 1, false}}) {
        SCOPED_TRACE(c.method);
        SyntheticMergeFixture f;
        ASSERT_TRUE(f.ok()) << f.built.out;
        EventReader reader;
        ThreadOverride threads(2);
        auto options = gridOptions(f);
        options->value_putInt32("comboCompression", c.method);
        options->value_putDouble("leLinearCompression", 4);
        options->value_putDouble("leNonlinearCompression", 5);
        const RunResult run = runInProcess(options);
        ASSERT_EQ(run.result, "Success");
        std::vector<double> ranges; // before, after, before, after, ...
        for (size_t at = run.out.find("compressAndSyncVelocities  - "); at != std::string::npos;
             at = run.out.find("compressAndSyncVelocities  - ", at + 1)) {
            double lo = 0, hi = 0;
            // Takes "before" or "after"; the %15s below leaves room for the closing zero in these
            // 16 characters.
            char which[16] = {};
            ASSERT_EQ(std::sscanf(run.out.c_str() + at, "compressAndSyncVelocities  - %15s  min %lf   max %lf", which,
                                  &lo, &hi),
                      3);
            ranges.push_back(hi - lo);
        }
        // Three compressing steps, each with a line before and one after. The indexes below depend
        // on this: 0 and 1 belong to the crude pass, 2 and 3 to the first velocity step, 4 and 5
        // to the second.
        ASSERT_EQ(ranges.size(), 6u);
        // Holds for all three methods, since the crude pass does not look at the chosen one.
        EXPECT_LT(ranges[1], 0.9 * ranges[0]); // the crude pass, non-linear
        // Before over after is the compression factor itself, 4 for method 1 and 1 where nothing
        // is compressed.
        EXPECT_NEAR(ranges[2] / ranges[3], c.secondRatio, 0.01 * c.secondRatio);
        EXPECT_NEAR(ranges[4] / ranges[5], c.thirdRatio, 0.01 * c.thirdRatio);
        auto model = std::make_shared<Program_Merge>(f.mergeName, f.root)->delayTime(f.modelName, true);
        ASSERT_TRUE(model);
        const auto history = model->history_read();
        const auto has = [&](const char* line) {
            return std::find(history.begin(), history.end(), line) != history.end();
        };
        // The history names the linear compression and its scalar only when that method was
        // chosen; the option for the factor is set in all three runs.
        EXPECT_EQ(has("Linear velocity compression applied:"), c.history);
        EXPECT_EQ(has("     Compression scalar: 4.000000"), c.history);
        EXPECT_EQ(has("     Compression applied after gradient"), c.history);
    }
}

TEST(DelayTimeJobGrid, OptionsAreClampedIntoTheirRanges)
{
    struct Case {
        const char* what;
        std::function<void(DataStore&)> set;
        std::vector<std::string> history;
        // The line break at the end closes the number, so that a bin size of 300 is not found in
        // 3000.
        std::string binSize;
    };
    const std::vector<Case> cases = {
        {"smooth percent 5 and minimum fold 0",
         [](DataStore& o) {
             o.value_putDouble("leSmoothPercent", 5);
             // Both values lie below their lower limits and are raised, 5 to 10 % and 0 to 1. The
             // bin size stays at the 300 of the run at 100 %, so here the percent does not set it.
             o.value_putInt32("leMinFold", 0);
         },
         {"Refractor smooth percent: 10.000000", "Minimum fold 1"}, "DelayTimeJob_Grid::run binSize 1  300\n"},
        {"smooth method 3 with radius 30000",
         [](DataStore& o) {
             o.value_putInt32("combo_smooth_method", 3);
             // The history keeps the radius of 30000 as given, while the bin size comes out at
             // 1200.
             o.value_putDouble("leSmoothRadius", 30000);
         },
         {"Refractor smooth radius (ft/m): 30000.000000"}, "DelayTimeJob_Grid::run binSize 1  1200\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SyntheticMergeFixture f;
        ASSERT_TRUE(f.ok()) << f.built.out;
        EventReader reader;
        ThreadOverride threads(2);
        auto options = gridOptions(f);
        c.set(*options);
        const RunResult run = runInProcess(options);
        ASSERT_EQ(run.result, "Success");
        EXPECT_NE(run.out.find(c.binSize), std::string::npos);
        auto model = std::make_shared<Program_Merge>(f.mergeName, f.root)->delayTime(f.modelName, true);
        ASSERT_TRUE(model);
        const auto history = model->history_read();
        for (const std::string& line : c.history)
            EXPECT_NE(std::find(history.begin(), history.end(), line), history.end()) << line;
    }
}

// ---- anisotropy ----------------------------------------------------------------------------------------

namespace {

// The plain mean over all nodes, those with a value of 0 included, summed in double so that many
// float values do not lose digits. The array must have at least one element, or the division is 0
// / 0.
double mean(const std::shared_ptr<Array_Float_2D>& a)
{
    double sum = 0;
    for (int32_t i = 0; i < a->m_length1; ++i)
        for (int32_t j = 0; j < a->m_length2; ++j)
            sum += a->m_data[i][j];
    return sum / (static_cast<double>(a->m_length1) * a->m_length2);
}

// The "iter 12 avg" of every delay-time pass, in order.
std::vector<double> passMisfits(const std::string& out)
{
    // Iteration 12 is the last of a pass, so this is the misfit each pass ends with.
    const std::string start = "DelayTimeJob_Grid::computeDT  iter 12 avg ";
    std::vector<double> misfits;
    for (size_t at : positions(out, start))
        misfits.push_back(std::atof(out.c_str() + at + start.size()));
    return misfits;
}

} // namespace

// The areal survey, its refractor 4 % faster at 30° from east: the two anisotropy passes find that
// at every well-covered node, store it as grids and columns, and the anisotropic delay-time passes
// that follow fit the picks far better than the isotropic ones.
TEST(DelayTimeJobGrid, AnisotropicRunRecoversTheRefractorAnisotropy)
{
    const ArealRefractionSurvey areal;
    // A branch reaching 10000: the bin size shows the smoothing percent (3 x the merge grid
    // spacing of 100 lies below both 4 and 6 % of it).
    SyntheticMergeFixture f(areal.survey(10000));
    ASSERT_TRUE(f.ok()) << f.built.out;
    EventReader reader;
    ThreadOverride threads(4);
    auto options = gridOptions(f);
    options->value_putBool("chkUseAnis", true);
    // Below the lower limit for an anisotropic run. Used as it stands, 40 would give a bin size of
    // 400 and not 600, so the printed size tells the two apart.
    options->value_putDouble("leSmoothPercent", 40);
    const RunResult run = runInProcess(options);
    ASSERT_EQ(run.result, "Success") << run.out;
    EXPECT_TRUE(f.scratchLeft().empty());
    // 40 % is used as 60: 10000 x 0.01 x 60 x 0.1.
    EXPECT_NE(run.out.find("DelayTimeJob_Grid::run binSize 1  600\n"), std::string::npos) << run.out;

    // Six delay-time passes: four isotropic, then one after each anisotropy pass, whose
    // anisotropic times take the misfit from about 9 ms to below 2.
    const auto misfits = passMisfits(run.out);
    ASSERT_EQ(misfits.size(), 6u) << run.out;
    const auto passes = positions(run.out, "DelayTimeJob_Grid::computeDT  iter 12 avg ");
    const auto fits = positions(run.out, "update_finish_azimuth range_y_valid");
    ASSERT_EQ(fits.size(), 2u);
    // Offsets in the output stand for order in time: four delay-time passes, the first fit, a
    // pass, the second fit, the last pass.
    EXPECT_TRUE(passes[3] < fits[0] && fits[0] < passes[4] && passes[4] < fits[1] && fits[1] < passes[5]);
    // From about 9 ms, a quarter allows some 2.25 ms after either anisotropy pass.
    for (size_t k = 4; k < 6; ++k)
        EXPECT_LT(misfits[k], 0.25 * misfits[3]) << k;

    auto model = std::make_shared<Program_Merge>(f.mergeName, f.root)->delayTime(f.modelName, true);
    ASSERT_TRUE(model);
    for (const char* grid : {"Anisotropy_Fold_1", "Anisotropy_Azimuth_1", "Anisotropy_Percent_1"})
        ASSERT_TRUE(model->grid_exists(grid)) << grid;
    EXPECT_TRUE(model->m_options->value_getBool("Analysis_Anisotropy", false));
    EXPECT_TRUE(model->m_options->value_getBool("Analysis_UseGrid", false));
    const auto history = model->history_read();
    for (const char* line : {"Computing anisotropic velocity", "Refractor smooth percent: 60.000000"})
        EXPECT_NE(std::find(history.begin(), history.end(), line), history.end()) << line;

    // Where the fold is above its mean, the fit holds the survey's anisotropy. The second pass
    // accumulated as the first (time ratios against isotropic predictions): accumulating against
    // the anisotropic predictions of the first pass would leave almost no anisotropy to find.
    const double degree = M_PI / 180;
    auto fold = model->grid_get("Anisotropy_Fold_1");
    auto azimuth = model->grid_get("Anisotropy_Azimuth_1");
    auto percent = model->grid_get("Anisotropy_Percent_1");
    const double foldMean = mean(fold);
    int checked = 0;
    int outside = 0;
    std::string first;
    for (int32_t i = 0; i < fold->m_length1; ++i)
        for (int32_t j = 0; j < fold->m_length2; ++j) {
            // Nodes at or below the mean fold are left out, as few picks crossing a node do not
            // fix its anisotropy. Written as a negated test, it passes over a fold that is not a
            // number too.
            if (!(fold->m_data[i][j] > foldMean))
                continue;
            ++checked;
            const float a = azimuth->m_data[i][j];
            const float p = percent->m_data[i][j];
            // The azimuth grid is in radians, hence the factor: 30 degrees is 0.524, and 20 to 40
            // degrees are accepted. The percent may lie 1 to either side of the survey's 4.
            if (std::fabs(a - 30 * degree) <= 10 * degree && p >= 3.0f && p <= 5.0f)
                continue;
            // Keeps the text of the first bad node only; the others are just counted, so a bad run
            // gives one message and not one per node.
            if (outside++ == 0)
                first = "node " + std::to_string(i) + " " + std::to_string(j) + ": azimuth " +
                        std::to_string(a / degree) + " degrees, " + std::to_string(p) + " %";
        }
    EXPECT_EQ(outside, 0) << "of " << checked << " nodes, first " << first;
    // At least a fifth of the nodes must have been looked at, or the zero above would say little.
    EXPECT_GT(checked, fold->m_length1 * fold->m_length2 / 5);

    // Both tables hold the two grids as columns, read at each row's position.
    for (const auto& table : {model->m_shotTable, model->m_stationTable}) {
        SCOPED_TRACE(table->name());
        ASSERT_TRUE(table->column_exists("Anisotropy_Azimuth_1"));
        ASSERT_TRUE(table->column_exists("Anisotropy_Percent_1"));
        const auto x = column(table, "Easting");
        const auto y = column(table, "Northing");
        const auto a = column(table, "Anisotropy_Azimuth_1");
        const auto p = column(table, "Anisotropy_Percent_1");
        for (size_t row = 0; row < x.size(); ++row) {
            // The grid starts at -100 with a spacing of 50, so a row at 0 belongs to index 2 and
            // one at 130, index 4.6, to 5. The column has to hold exactly the value of that
            // nearest node, with no interpolation.
            const auto i = static_cast<int32_t>(std::lround((x[row] + 100) / 50));
            const auto j = static_cast<int32_t>(std::lround((y[row] + 100) / 50));
            EXPECT_FLOAT_EQ(static_cast<float>(a[row]), azimuth->m_data[i][j]) << row;
            EXPECT_FLOAT_EQ(static_cast<float>(p[row]), percent->m_data[i][j]) << row;
        }
    }
}

// The workers' node accumulators add up to what one worker collects: one worker and three (slices
// of unequal length) give the same anisotropy grids.
TEST(DelayTimeJobGrid, AnisotropyDoesNotDependOnTheWorkerCount)
{
    const ArealRefractionSurvey areal;
    std::vector<std::vector<float>> reference;
    for (int threads : {1, 3}) {
        SCOPED_TRACE(threads);
        // A new merge for each worker count, so that no run starts from the model the other one
        // left.
        SyntheticMergeFixture f(areal.survey());
        ASSERT_TRUE(f.ok()) << f.built.out;
        EventReader reader;
        ThreadOverride override(threads);
        auto options = gridOptions(f);
        options->value_putBool("chkUseAnis", true);
        const RunResult run = runInProcess(options);
        ASSERT_EQ(run.result, "Success");
        auto model = std::make_shared<Program_Merge>(f.mergeName, f.root)->delayTime(f.modelName, true);
        ASSERT_TRUE(model);
        std::vector<std::vector<float>> grids;
        for (const char* name : {"Anisotropy_Azimuth_1", "Anisotropy_Percent_1", "Anisotropy_Fold_1"}) {
            auto grid = model->grid_get(name);
            grids.emplace_back();
            // Lays the grid out row after row in one vector, so that two runs can be compared
            // index by index.
            for (int32_t i = 0; i < grid->m_length1; ++i)
                grids.back().insert(grids.back().end(), grid->m_data[i], grid->m_data[i] + grid->m_length2);
        }
        if (reference.empty()) {
            reference = grids;
            continue;
        }
        for (size_t g = 0; g < grids.size(); ++g) {
            ASSERT_EQ(grids[g].size(), reference[g].size());
            // Differences are counted and reported once per grid. The tolerance is 1e-4 of the
            // value, or 1e-4 itself for values below 1.
            size_t differ = 0;
            for (size_t k = 0; k < grids[g].size(); ++k)
                differ += std::fabs(grids[g][k] - reference[g][k]) > 1e-4f * std::max(1.0f, std::fabs(reference[g][k]));
            EXPECT_EQ(differ, 0u) << "grid " << g;
        }
    }
}

// The worker's anisotropy share: the first-pass accumulation takes an observation 110 ms from the
// isotropic prediction and drops one 110.01 ms away; the later-pass mode has no such limit; a pick
// with a killed shot or station adds nothing in either mode.
TEST(DelayTimeJobGrid, WorkerAnisotropyPassRules)
{
    struct Case {
        const char* what;
        float time;
        // Chooses between the two modes of the accumulation; only the first one limits how far an
        // observation may lie from the prediction.
        bool firstPass;
        bool killShot;
        bool killStation;
        bool counted;
    };
    // Shot (0, 0) to station (1000, 0) through 2000 everywhere: five lattice nodes of 250, 500 ms.
    const std::vector<Case> cases = {
        {"on the prediction", 500, true, false, false, true},
        {"110 ms late", 610, true, false, false, true},
        {"110 ms early", 390, true, false, false, true},
        {"110.01 ms late", 610.01f, true, false, false, false},
        {"110.01 ms early", 389.99f, true, false, false, false},
        {"110.01 ms late, later-pass mode", 610.01f, false, false, false, true},
        {"killed shot", 500, true, true, false, false},
        {"killed station", 500, true, false, true, false},
        {"killed shot, later-pass mode", 500, false, true, false, false},
    };
    // The slices go to a data root of this test's own.
    TempDir root;
    // The data root belongs to the whole process, so the old one is kept here and put back after
    // the loop for the tests that follow.
    const std::string previousRoot = QuandorAppData::singleton().m_quandorPath;
    capture([&] { QuandorAppData::singleton().path_SetQuandorData(root.str()); });
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Built inside the loop and gone at the end of each round, so its scratch folder is
        // removed while the test's root is still in use.
        HandWorker hand(1000, 2000, {{1000, c.time}});
        auto grid = std::make_shared<ModelGrid>();
        grid->set(-100, -100, 50, 0, 30, 5);
        // Nodes every 250 along the path of 1000, at 0, 250, 500, 750 and 1000: the five that the
        // checks below count on.
        auto nodes = std::make_shared<DelayTime_Grid_AnisotropyNode_Branch>(grid, 1, 250);
        // The velocities have to be in before path_prep, which works out the isotropic time from
        // them.
        nodes->velocity_prep(hand.worker->m_grid->array_get(1, "Velocity"));
        // Confirms what the cases rest on: a prediction of exactly 500 ms makes 610 the last time
        // within 110 ms on the late side and 390 on the early side.
        ASSERT_TRUE(nodes->path_prep(0, 0, 1000, 0));
        ASSERT_EQ(nodes->m_pathNodeCount, 5);
        ASSERT_EQ(nodes->m_pathTimeIsotropic, 500.0);
        // The worker adds to these same nodes, so the test reads the sums through its own pointer
        // after the pass.
        hand.worker->m_anisotropyBranches[1] = nodes;
        hand.worker->m_firstPass = c.firstPass;
        // Put in both directions, true or false, for each case; the shot and the station are each
        // enough to drop the pick.
        hand.worker->m_shotWrapper->m_killed->put(0, c.killShot);
        hand.worker->m_stationWrapper->m_killed->put(0, c.killStation);
        hand.worker->compute_azimuth();
        double observations = 0;
        // Adds up all bins of all nodes, so an observation placed in an additional bin or node
        // would show as more than 5.
        for (const auto& [index, node] : nodes->m_nodes)
            for (int32_t b = 0; b < DelayTime_Grid_AnisotropyNode_Branch::BinCount; ++b)
                observations += node->m_binWeights->get(b);
        // One observation in the path-direction bin of each of the five nodes.
        EXPECT_EQ(observations, c.counted ? 5 : 0);
        // The pick itself is counted once, not once for each of the five nodes it reaches.
        EXPECT_NEAR(nodes->m_errorCount, c.counted ? 1 : 0, 1e-6);
    }
    capture([&] { QuandorAppData::singleton().path_SetQuandorData(previousRoot); });
}
