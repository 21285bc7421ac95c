// The large-merge delay-time job, run through execute in the test process on the synthetic
// merge: what it solves, what it writes into the model, and how it refuses and fails.

#include "Job/DelayTime/DelayTimeJob.h"
#include "Job/DelayTime/DelayTimeJob_BigData.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "ReferenceLine.h"
#include "ReferenceLineMerge.h"
#include "Job/DelayTime/DelayTimeJob_BigData_Thread.h"

#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "DelayTime/DelayTimeMath.h"
#include "DelayTime/DelayTime_VelocityLimits.h"
#include "DelayTime/DelayTime_VelocityLimits_Entry.h"
#include "DelayTime/Model_DT.h"
#include "Refraction/ModelSaveSet.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"
#include "Shared/Base/Tools_System.h"

#include "AnalysisRefusals.h"
#include "JobTestSupport.h"
#include "ReadOnlyMount.h"
#include "ScratchFolderRefusal.h"
#include "SolvedLine.h"
#include "ReferenceLineLeastSquares.h"
#include "SyntheticMergeFixture.h"
#include "ThreadOverride.h"

#include <fstream>
#include <optional>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <map>
#include <numbers>
#include <tuple>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The job with its status comments in view.
struct TestJob : DelayTimeJob_BigData {
    TestJob() : DelayTimeJob_BigData(true) {}
    using Job_Base::m_statusComments;
};

struct RunResult {
    std::string result;
    std::vector<std::string> comments;
    Captured cap;
};

RunResult runJob(const std::shared_ptr<DataStore>& options)
{
    RunResult r;
    r.cap = capture([&] {
        auto job = std::make_unique<TestJob>();
        job->execute(options);
        r.result = job->status_Get("Result");
        r.comments = job->m_statusComments;
    });
    return r;
}

std::shared_ptr<Model_DT> reopen(const SyntheticMergeFixture& f, std::shared_ptr<Program_Merge>& holder)
{
    holder = std::make_shared<Program_Merge>(f.mergeName, f.root);
    return holder->delayTime(f.modelName, true);
}

} // namespace

namespace {

std::vector<double> column(const std::shared_ptr<Table>& t, const std::string& name)
{
    std::vector<double> v;
    for (uint64_t r = 0; r < t->row_count(); ++r)
        v.push_back(lineCell(t, r, name));
    return v;
}

} // namespace

// The sequence on the line recovers the truth: picks, refractor velocity and delay times.
TEST(DelayTimeJobBigData, SequenceSolvesTheLine)
{
    EventReader events;
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok() && f.model) << f.built.out;
    f.model.reset();
    const RunResult run = runJob(f.options());
    ASSERT_EQ(run.result, "Success") << run.cap.out.substr(0, 20000);
    EXPECT_TRUE(f.scratchLeft().empty());

    std::shared_ptr<Program_Merge> merge;
    auto model = reopen(f, merge);
    ASSERT_TRUE(model);
    auto shots = model->m_shotTable, stations = model->m_stationTable;
    for (const auto& t : {shots, stations}) {
        // DelayTime_1 and Velocity_1 keep the type the new model gave them.
        for (const char* name : {"Error_1", "Count_1"})
            EXPECT_EQ(t->column_datatype(name), DataType::FloatIEEE) << name;
        EXPECT_EQ(t->column_datatype("GeometryError_Azimuth"), DataType::Float64);
        EXPECT_EQ(t->column_datatype("GeometryError_Distance"), DataType::Float64);
    }
    expectIsotropicSolutionGrids(*model);
    expectFinishedRunOptions(*model->m_options, false);
    // The passes' history lines in the order of the sequence.
    const auto runs = analysisRuns(model->m_history);
    ASSERT_EQ(runs.size(), 1u);
    std::vector<std::string> passes;
    for (const auto& line : runs[0])
        for (const char* prefix : {"Delay time update: ", "Velocity update - standard: ", "Velocity update - gradient: "})
            if (line.rfind(prefix, 0) == 0)
                passes.push_back(prefix);
    const std::vector<std::string> order{"Delay time update: ", "Velocity update - standard: ",
                                         "Delay time update: ", "Velocity update - gradient: ", "Delay time update: ",
                                         "Velocity update - standard: ", "Delay time update: ",
                                         "Velocity update - gradient: ", "Delay time update: "};
    EXPECT_EQ(passes, order);

    // Every pick within 0.5 ms, no constant removed.
    expectLineSolved(f.line, shots, stations);
}


TEST(DelayTimeJobBigData, OptionsAndHistory)
{
    EventReader events;
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok() && f.model) << f.built.out;
    saveStartingSolution(*f.model);
    auto o = f.options("DTA_Analysis_JustDT");
    o->value_put("leMinFold", "0");
    o->value_put("leSmoothPercent", "5");
    o->value_put("leNonlinearCompression", "0.1");
    o->value_put("combo_smooth_method", "3");
    o->value_put("comboCompression", "1");
    const RunResult run = runJob(o);
    ASSERT_EQ(run.result, "Success") << run.cap.out.substr(0, 5000);
    // Out-of-range values are used clamped (the history below); the missing options are
    // recorded with their defaults.
    EXPECT_EQ(o->value_getDouble("leLinearCompression", -1), 2);
    EXPECT_EQ(o->value_getDouble("leSmoothRadius", -1), 2000);
    EXPECT_TRUE(o->value_getBool("chkCompressAfterGrad", false));
    EXPECT_FALSE(o->value_getBool("chkIgnoreFarBranch", true));

    std::shared_ptr<Program_Merge> merge;
    auto model = reopen(f, merge);
    ASSERT_TRUE(model);
    const auto runs = analysisRuns(model->m_history);
    ASSERT_EQ(runs.size(), 1u);
    const auto& h = runs[0];
    const std::vector<std::string> head{"Not using gridded velocities", "Linear velocity compression applied:",
                                        "     Compression scalar: 2.000000", "     Compression applied after gradient",
                                        "Refractor smooth radius (ft/m): 2000.000000", "Minimum fold 1",
                                        "Branch 1, no velocity limits "};
    ASSERT_GE(h.size(), head.size() + 1);
    EXPECT_EQ(std::vector<std::string>(h.begin(), h.begin() + long(head.size())), head);
    EXPECT_EQ(h[head.size()].rfind("Delay time update: ", 0), 0u) << h[head.size()];
    // Delay times only: the columns, no model grids.
    EXPECT_FALSE(model->m_options->value_getBool("Analysis_UseGrid", true));
    EXPECT_FALSE(model->grid_exists("DelayTime_1"));
    EXPECT_FALSE(model->grid_exists("Velocity_1"));
    EXPECT_TRUE(model->m_stationTable->column_exists("Error_1"));
    EXPECT_TRUE(run.cap.printed("DelayTimeJob::run save database"));
    EXPECT_EQ(run.cap.linesStartingWith("DelayTimeJob_BigData::computeDT  iter "), 14);
}

TEST(DelayTimeJobBigData, VelocitiesOnlyAndLimits)
{
    EventReader events;
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok() && f.model) << f.built.out;
    saveStartingSolution(*f.model);
    auto o = f.options("DTA_Analysis_JustV");
    RunResult run = runJob(o);
    ASSERT_EQ(run.result, "Success");
    EXPECT_EQ(run.cap.linesStartingWith("DelayTimeJob_BigData::computeV_UseShtStation  iter "), 4);

    // The sequence with limits that bite: no velocity outside them.
    DelayTime_VelocityLimits limits;
    limits.get(1)->Apply = true;
    limits.get(1)->Minimum = 1500;
    limits.get(1)->Maximum = 2300;
    auto buffer = Buffer::instance(4096);
    limits.serialize(buffer);
    o = f.options();
    o->buffer_put("DTVL", buffer);
    run = runJob(o);
    ASSERT_EQ(run.result, "Success") << (run.comments.empty() ? "" : run.comments.back());
    std::shared_ptr<Program_Merge> merge;
    auto model = reopen(f, merge);
    ASSERT_TRUE(model);
    for (const auto& t : {model->m_shotTable, model->m_stationTable})
        for (double v : column(t, "Velocity_1")) {
            EXPECT_GE(v, 1500);
            EXPECT_LE(v, 2300);
        }
    // The second run's history names its limits.
    const auto runs = analysisRuns(model->m_history);
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_NE(std::find(runs[1].begin(), runs[1].end(), "Branch 1 velocity limits: 1500.000000 to 2300.000000"),
              runs[1].end());
}

// The velocity-only analysis smooths the refractor velocities with the radius its dialog asks for
// ("leSmooth"): from one solved model whose station delay times carry a slow wavy error, two radii
// give two different velocity fields, each the one the run with the sequence's radius smoothing at
// that radius ("combo_smooth_method" 1, "leSmoothRadius") gives, and the history names the radius.
TEST(DelayTimeJobBigData, VelocityOnlySmoothsWithTheRadiusOfItsDialog)
{
    namespace fs = std::filesystem;
    EventReader events;
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok() && f.model) << f.built.out;
    f.model.reset();
    ASSERT_EQ(runJob(f.options()).result, "Success");
    {
        std::shared_ptr<Program_Merge> merge;
        auto model = reopen(f, merge);
        ASSERT_TRUE(model);
        auto& st = *model->m_stationTable;
        const auto c = static_cast<size_t>(st.column_index("DelayTime_1", DataType::Float64));
        // One period along the 3000 of the line: a 600 radius keeps the velocity error it
        // causes, a 3000 one flattens it.
        for (uint64_t r = 0; r < st.row_count(); ++r) {
            const double x = lineCell(model->m_stationTable, r, "Easting");
            st.putDouble(r, c, st.getDouble(r, c) + 2 * std::sin(2 * 3.14159265 * x / 3000));
        }
        model->geom_columnSave("DelayTime_1");
    }
    const std::string folder = f.modelPath();
    const std::string start = folder + ".start";
    fs::copy(folder, start, fs::copy_options::recursive);

    struct Solved {
        std::vector<double> shots, stations;
        std::vector<std::string> history;
    };
    auto solve = [&](const std::shared_ptr<DataStore>& o) {
        fs::remove_all(folder);
        fs::copy(start, folder, fs::copy_options::recursive);
        Solved s;
        const RunResult run = runJob(o);
        EXPECT_EQ(run.result, "Success") << run.cap.out.substr(0, 5000);
        std::shared_ptr<Program_Merge> merge;
        auto model = reopen(f, merge);
        if (!model)
            return s;
        s.shots = column(model->m_shotTable, "Velocity_1");
        s.stations = column(model->m_stationTable, "Velocity_1");
        const auto runs = analysisRuns(model->m_history);
        if (!runs.empty())
            s.history = runs.back();
        return s;
    };
    std::map<std::string, Solved> byDialog;
    for (const std::string radius : {"600", "3000"}) {
        SCOPED_TRACE(radius);
        auto dialog = f.options("DTA_Analysis_JustV");
        dialog->value_put("leMinFold", "5");
        dialog->value_put("leSmooth", radius);
        auto sequence = f.options("DTA_Analysis_JustV");
        sequence->value_put("leMinFold", "5");
        sequence->value_putInt32("combo_smooth_method", 1);
        sequence->value_put("leSmoothRadius", radius);
        const Solved a = solve(dialog), b = solve(sequence);
        ASSERT_FALSE(a.stations.empty());
        EXPECT_EQ(a.shots, b.shots);
        EXPECT_EQ(a.stations, b.stations);
        const std::string line = "Refractor smooth radius (ft/m): " + radius + ".000000";
        EXPECT_NE(std::find(a.history.begin(), a.history.end(), line), a.history.end());
        byDialog[radius] = a;
    }
    const auto& fine = byDialog["600"].stations;
    const auto& wide = byDialog["3000"].stations;
    ASSERT_EQ(fine.size(), wide.size());
    double largest = 0;
    for (size_t r = 0; r < fine.size(); ++r)
        largest = std::max(largest, std::fabs(fine[r] - wide[r]));
    EXPECT_GT(largest, 5) << "the two radii gave the same velocities";
}

TEST(DelayTimeJobBigData, RefusalsLeaveTheModelUntouched)
{
    EventReader events;
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok() && f.model) << f.built.out;
    const auto before = folderFiles(f.modelPath());
    struct Case {
        const char* key;
        const char* value;
        const char* comment;
    };
    const Case cases[] = {
        {"DTA_Analysis", "DTA_Analysis_Other", "Unknown delay time analysis \"DTA_Analysis_Other\""},
        {"Merge_Name", "nothere", "Merge \"nothere\" could not be opened"},
        {"ModelName_DelayTime", "nothere", "Merge \"line\" has no delay time model \"nothere\""},
        {"Pick_Name", "Pick_Back1", "No picks \"Pick_Back1\" in the merge \"line\""},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.key);
        auto o = f.options();
        o->value_put(k.key, k.value);
        const RunResult run = runJob(o);
        EXPECT_EQ(run.result, "Failed");
        ASSERT_FALSE(run.comments.empty());
        EXPECT_EQ(run.comments.back().rfind(k.comment, 0), 0u) << run.comments.back();
        EXPECT_TRUE(folderFiles(f.modelPath()) == before);
        EXPECT_TRUE(f.scratchLeft().empty());
    }
}

// On a data root this process may not write, the analysis cannot make the scratch folder for the
// picks it extracts: it ends "Failed" naming that folder and the system's reason (not that the
// merge holds no picks), and the model is as it was.
TEST(DelayTimeJobBigData, OnAReadOnlyDataRootTheRunSaysItsScratchFolderCannotBeMade)
{
    EventReader events;
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok() && f.model) << f.built.out;
    std::filesystem::create_directories(f.root + "/ScratchDisk");
    const auto before = folderTree(f.modelPath());
    ReadOnlyMount readOnly(f.root);
    if (!readOnly.ok())
        GTEST_SKIP() << readOnly.why();
    const RunResult run = runJob(f.options());
    readOnly.release();
    expectScratchFolderRefused(run.result, run.comments, f.root, run.cap.out);
    EXPECT_TRUE(folderTree(f.modelPath()) == before);
    EXPECT_TRUE(f.scratchLeft().empty());
}

// A worker that meets a pick whose offset disagrees with its geometry by 500 (given by a test
// seam: the merge's extraction never makes one) fails the run: "Failed" with the worker's text,
// the model folder byte for byte as it was, no scratch folder left.
TEST(DelayTimeJobBigData, FailingWorkerFailsTheRunAndLeavesTheModel)
{
    EventReader events;
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok() && f.model) << f.built.out;
    const auto before = folderFiles(f.modelPath());
    struct SeamReset {
        ~SeamReset() { DelayTimeJob_BigData::s_workerPreparedForTest = nullptr; }
    } reset;
    DelayTimeJob_BigData::s_workerPreparedForTest = [](DelayTimeJob_BigData_Thread& worker) {
        if (worker.m_threadIndex == 0 && worker.m_rowCount > 0)
            worker.m_picks->putFloat(0, worker.m_offsetColumn, worker.m_picks->getFloat(0, worker.m_offsetColumn) + 500);
    };
    const RunResult run = runJob(f.options());
    EXPECT_EQ(run.result, "Failed") << run.cap.out;
    ASSERT_FALSE(run.comments.empty());
    EXPECT_EQ(run.comments.back().rfind("computeCrudeVelocities ERROR  row 0 ThreadIndex 0 ", 0), 0u)
        << run.comments.back();
    EXPECT_TRUE(folderFiles(f.modelPath()) == before);
    EXPECT_TRUE(f.scratchLeft().empty());
}

// The model's column files after the analysis `options` asks for, run once for each machine of
// 1, 3, 4, 15 and 64 processors from the same saved model (its folder put back as it was before
// each run), the pick rows of each run's slices and the threads each run used. The description
// and history, which carry the run's time, are left out. The sweeps and the least-squares passes
// give a thread 64 picks or rows at least, so that a small merge runs on as many threads as its
// slices allow.
struct ThreadCountRuns {
    std::vector<int> processors;
    std::vector<std::map<std::string, std::string>> saved;
    std::vector<std::vector<int64_t>> slices;
    std::vector<int32_t> threads;
    std::map<std::string, std::string> start;
};

ThreadCountRuns runAtThreadCounts(const std::string& modelPath, const std::shared_ptr<DataStore>& options)
{
    const auto columns = [](const std::map<std::string, std::string>& files) {
        std::map<std::string, std::string> kept;
        for (const auto& [name, bytes] : files)
            // The description and history carry times, the save stamp a token of each save.
            if (name.find("Description") == std::string::npos && name.find("History") == std::string::npos &&
                name != Velmora::ModelSaveSet::StampName)
                kept[name] = bytes;
        return kept;
    };
    struct LeastWork {
        LeastWork() { DelayTimeJob_BigData::s_leastWorkForTest = 64; }
        ~LeastWork() { DelayTimeJob_BigData::s_leastWorkForTest = 0; }
    } leastWork;
    ThreadCountRuns runs;
    const auto start = folderFiles(modelPath);
    runs.start = columns(start);
    for (int processors : {1, 3, 4, 15, 64}) {
        SCOPED_TRACE(processors);
        std::filesystem::remove_all(modelPath);
        for (const auto& [name, bytes] : start) {
            const std::filesystem::path path = std::filesystem::path(modelPath) / name;
            std::filesystem::create_directories(path.parent_path());
            std::ofstream(path, std::ios::binary) << bytes;
        }
        std::vector<int64_t> rows;
        int32_t threads = 0;
        {
            const ThreadOverride machine(processors);
            capture([&] {
                auto job = std::make_unique<TestJob>();
                job->execute(options);
                EXPECT_EQ(job->status_Get("Result"), "Success");
                for (const auto& w : job->m_threads)
                    rows.push_back(w->m_rowCount);
                threads = job->m_pool.threads() + 1;
            });
        }
        runs.processors.push_back(processors);
        runs.slices.push_back(rows);
        runs.threads.push_back(threads);
        runs.saved.push_back(columns(folderFiles(modelPath)));
    }
    return runs;
}

void expectTheSameBytes(const ThreadCountRuns& runs)
{
    ASSERT_FALSE(runs.saved.empty());
    ASSERT_FALSE(runs.saved[0].empty());
    EXPECT_NE(runs.saved[0], runs.start) << "the analysis changed nothing";
    for (size_t k = 0; k < runs.saved.size(); ++k) {
        // Each run used the threads its processors and slices allow, and no more than its processors.
        const auto slices = static_cast<int32_t>(runs.slices[k].size());
        EXPECT_GE(runs.threads[k], std::min(runs.processors[k], slices)) << runs.processors[k] << " processors";
        EXPECT_LE(runs.threads[k], runs.processors[k]);
        if (k == 0)
            continue;
        EXPECT_EQ(runs.slices[k], runs.slices[0]) << k;
        ASSERT_EQ(runs.saved[k].size(), runs.saved[0].size()) << k;
        for (const auto& [name, bytes] : runs.saved[0])
            EXPECT_TRUE(runs.saved[k].at(name) == bytes) << name << " differs on " << runs.processors[k] << " processors";
    }
}

// The picks are cut into slices by their count alone, each slice's sums run in pick order and the
// slices' are added as integers of a fixed step: however many threads the machine has, the whole analysis (its
// least-squares passes too) saves the same bytes, on a synthetic line of three slices, on the
// reference line, and on a line of sixteen slices (picks at every pair of 124 shots and 124
// stations), which fifteen processors sweep with one thread taking two slices, sixty-four with
// one slice a thread.
TEST(DelayTimeJobBigData, TheSavedModelIsTheSameWhateverTheThreadCount)
{
    EXPECT_EQ(DelayTimeJob_BigData::workerCount(0), 1);
    EXPECT_EQ(DelayTimeJob_BigData::workerCount(15), 15);
    EXPECT_EQ(DelayTimeJob_BigData::workerCount(64), 16);
    EXPECT_EQ(delayTimeJob_sliceCount(0), 1);
    EXPECT_EQ(delayTimeJob_sliceCount(1024), 1);
    EXPECT_EQ(delayTimeJob_sliceCount(1025), 2);
    EXPECT_EQ(delayTimeJob_sliceCount(int64_t(1) << 30), 16);
    EventReader events;
    {
        SCOPED_TRACE("synthetic line");
        SyntheticMergeFixture f;
        ASSERT_TRUE(f.ok() && f.model) << f.built.out;
        saveStartingSolution(*f.model);
        const ThreadCountRuns runs = runAtThreadCounts(f.modelPath(), f.options("DTA_Analysis_Sequence"));
        // 2346 picks: three slices of 2346 / 3 + 1 rows, the last one what is left.
        EXPECT_EQ(runs.slices[0], (std::vector<int64_t>{783, 783, 780}));
        expectTheSameBytes(runs);
    }
    {
        SCOPED_TRACE("sixteen slices");
        ReferenceLineMerge line(QuandorAppData::singleton().m_quandorPath, QuandorAppData::singleton().m_quandorPath,
                                "sixteen");
        line.fillSyntheticLine(124, 124, 2500);
        ASSERT_EQ(capture([&] { EXPECT_EQ(line.build(), ""); }).reports, 0);
        ASSERT_TRUE(line.createSyntheticLineModel("line", 124));
        const ThreadCountRuns runs = runAtThreadCounts(line.merge()->delayTime_path("line"), line.standardOptions("line"));
        ASSERT_EQ(runs.slices[0].size(), 16u);
        EXPECT_EQ(runs.threads[3], 15);
        expectTheSameBytes(runs);
    }
    const std::string folder = referenceLine();
    if (folder.empty()) {
        std::cout << "the reference line (pyrefra-profile5) is not in the reference data: its case is left out"
                  << std::endl;
        return;
    }
    SCOPED_TRACE("reference line");
    ReferenceLineMerge line(folder, QuandorAppData::singleton().m_quandorPath, "threads");
    ASSERT_EQ(capture([&] { EXPECT_EQ(line.build(), ""); }).reports, 0);
    ASSERT_TRUE(line.createModel("b6_60", 6, 60));
    const ThreadCountRuns runs
        = runAtThreadCounts(line.merge()->delayTime_path("b6_60"), line.standardOptions("b6_60"));
    EXPECT_EQ(runs.slices[0].size(), 2u);
    expectTheSameBytes(runs);
}

namespace {

// A line of two refractors with a stretch that only the far one reaches: stations every 25 from 0
// to 4000, a group of twelve shots 100 apart at each end (12.5 to 1112.5 and 2887.5 to 3987.5),
// each recording the stations at offsets 50 to 2600; picks under 500 belong to branch 1
// (t = D1s + D1r + x / 1500), the others to branch 2 (D2s + D2r + x / 3000), so the stations of
// 1625 to 2375 have branch-2 picks only. The stations of 1800 to 2200 sit 15 east of where
// their headers (and the offsets) put them: each of their picks is late from the west and early
// from the east by the 15, a geometry error of 1.5 x 15 pointing east.
struct TwoRefractorLine {
    static constexpr double Shift = 15;
    static double delay1(double x) { return 10 + 2 * std::sin(x / 600); }
    static double delay2(double x) { return 20 + 3 * std::cos(x / 900); }
    static bool displaced(double x) { return x >= 1800 - 1e-6 && x <= 2200 + 1e-6; }
    static bool farOnly(double x) { return x > 1612.5 && x < 2387.5; }

    std::vector<double> stationX, shotX;
    TwoRefractorLine()
    {
        for (int i = 0; i <= 160; ++i)
            stationX.push_back(25.0 * i);
        for (int j = 0; j < 12; ++j)
            shotX.push_back(12.5 + 100 * j);
        for (int j = 0; j < 12; ++j)
            shotX.push_back(2887.5 + 100 * j);
    }

    std::shared_ptr<Gather> shotGather(int s) const
    {
        auto g = std::make_shared<Gather>();
        auto& d = *g->m_dictionary;
        const double sx = shotX[static_cast<size_t>(s)];
        for (size_t r = 0; r < stationX.size(); ++r) {
            const double rx = stationX[r];
            const double x = std::fabs(rx - sx);
            if (x < 50 || x > 2600)
                continue;
            const double header = rx - (displaced(rx) ? Shift : 0);
            auto t = g->appendTrace();
            for (const auto& [plane, id, at] : {std::tuple{std::string("Shot"), s + 1, sx},
                                                std::tuple{std::string("Station"), static_cast<int>(r) + 1, header}}) {
                t->putHeader_Int64(d.index(plane, plane + "ID", DataType::Int64), id);
                t->putHeader_Int64(d.index(plane, "LineNumber", DataType::Int64), 1);
                t->putHeader_Int64(d.index(plane, "PointNumber", DataType::Int64), id);
                t->putHeader_Int64(d.index(plane, "PointIndex", DataType::Int64), 1);
                t->putHeader_Double(d.index(plane, "Easting", DataType::Float64), at);
                t->putHeader_Double(d.index(plane, "Northing", DataType::Float64), 0);
            }
            const double time = x < 500 ? delay1(sx) + delay1(rx) + 1000 * x / 1500 : delay2(sx) + delay2(rx) + 1000 * x / 3000;
            t->putHeader_Double(d.index("Trace", "Offset", DataType::Float64), std::fabs(header - sx));
            t->putHeader_Double(d.index("Trace", "Pick_User", DataType::Float64), time);
        }
        return g;
    }

    static std::shared_ptr<Branch> branch()
    {
        auto branch = std::make_shared<Branch>();
        auto location = std::make_shared<BranchLocation>(2000, 0);
        for (int32_t b = 1; b <= 2; ++b) {
            location->m_enabled->put(b, true);
            location->m_minOffsets->put(static_cast<uint64_t>(b), b == 1 ? 0.0f : 500.0f);
            location->m_maxOffsets->put(static_cast<uint64_t>(b), b == 1 ? 500.0f : 2600.0f);
            location->m_velocities->put(static_cast<uint64_t>(b), b == 1 ? 1500.0f : 3000.0f);
            location->m_delayTimes->put(static_cast<uint64_t>(b), b == 1 ? 10.0f : 20.0f);
        }
        branch->m_list.push_back(location);
        return branch;
    }

    SyntheticSurvey survey() const
    {
        SyntheticSurvey s;
        s.shotCount = static_cast<int>(shotX.size());
        s.shotGather = [this](int shot) { return shotGather(shot); };
        s.branch = branch();
        s.gridX0 = -100;
        s.gridY0 = -100;
        s.gridSpacing = 50;
        s.gridNX = 87;
        s.gridNY = 5;
        return s;
    }
};

} // namespace

// The saved geometry error counts the picks of every branch. On a two-refractor line whose
// stations in the middle have far-refractor picks only: every shot's and station's geometry
// error is the one its picks of both branches give under the saved model (worked out here from
// the saved columns and the merge's picks); the stations of the stretch that sit 15 off save
// about 22.5 (1.5 x 15) pointing to where they are, the others of the stretch nearly nothing;
// and the single-table job saves the same for those stations, within the 3 m by which its
// solution of the line differs from this job's.
TEST(DelayTimeJobBigData, GeometryErrorCountsEveryBranch)
{
    EventReader events;
    const TwoRefractorLine line;
    SyntheticMergeFixture f(line.survey(), true, "tworefractors");
    ASSERT_TRUE(f.ok() && f.model) << f.built.out;
    capture([&] { f.createModel("single"); });
    f.model.reset();
    const auto options = f.options();
    const RunResult big = runJob(options);
    ASSERT_EQ(big.result, "Success") << big.cap.out.substr(0, 20000);
    auto singleOptions = f.options();
    singleOptions->value_put("ClassName", "DelayTimeJob");
    singleOptions->value_put("ModelName_DelayTime", "single");
    std::string single;
    capture([&] {
        DelayTimeJob job(true);
        job.execute(singleOptions);
        single = job.status_Get("Result");
    });
    ASSERT_EQ(single, "Success");

    std::shared_ptr<Program_Merge> merge;
    auto model = reopen(f, merge);
    std::shared_ptr<Model_DT> singleModel;
    capture([&] { singleModel = merge->delayTime("single", true); });
    ASSERT_TRUE(model && singleModel);
    const auto shots = model->m_shotTable, stations = model->m_stationTable;

    // Every pick of the model, of both branches, as the job reads them from the merge.
    struct Row {
        double x = 0, y = 0, n = 0;
    };
    std::vector<Row> shotRows(shots->row_count()), stationRows(stations->row_count());
    int64_t branch2 = 0;
    for (const UsedPick& p : usedPicks(merge, model, options, "Pick_User", 0)) {
        const auto s = static_cast<uint64_t>(p.shot), z = static_cast<uint64_t>(p.station);
        const std::string n = std::to_string(p.branch);
        const double ds = lineCell(shots, s, "DelayTime_" + n), dr = lineCell(stations, z, "DelayTime_" + n);
        const double vs = lineCell(shots, s, "Velocity_" + n), vr = lineCell(stations, z, "Velocity_" + n);
        if (ds < -9990 || dr < -9990 || !(vs > 0) || !(vr > 0))
            continue;
        branch2 += p.branch == 2 ? 1 : 0;
        const double az = std::atan2(lineCell(stations, z, "Northing") - lineCell(shots, s, "Northing"),
                                     lineCell(stations, z, "Easting") - lineCell(shots, s, "Easting"));
        const double d = 0.0005 * (vs + vr) * (p.time - ds - dr) - p.offset;
        Row& shot = shotRows[s];
        Row& station = stationRows[z];
        shot.x -= std::cos(az) * d, shot.y -= std::sin(az) * d, shot.n += 1;
        station.x += std::cos(az) * d, station.y += std::sin(az) * d, station.n += 1;
    }
    ASSERT_GT(branch2, 500);
    for (const auto& [table, rows] : {std::pair{shots, &shotRows}, std::pair{stations, &stationRows}})
        for (uint64_t r = 0; r < rows->size(); ++r) {
            const Row& q = (*rows)[r];
            if (q.n < 1)
                continue;
            SCOPED_TRACE(table->name() + " row " + std::to_string(r));
            EXPECT_NEAR(lineCell(table, r, "GeometryError_Distance"), 1.5 * std::hypot(q.x, q.y) / q.n, 1e-3);
            // The azimuth as an angle: π and −π are one direction.
            if (std::hypot(q.x, q.y) / q.n > 0.1) {
                EXPECT_NEAR(std::remainder(lineCell(table, r, "GeometryError_Azimuth") - std::atan2(q.y, q.x), 2 * std::numbers::pi),
                            0, 1e-4);
            }
        }

    const auto singleStations = singleModel->m_stationTable;
    ASSERT_EQ(stations->row_count(), singleStations->row_count());
    int displacedRows = 0, farRows = 0;
    for (uint64_t r = 0; r < stations->row_count(); ++r) {
        const double header = lineCell(stations, r, "Easting");
        const double x = TwoRefractorLine::displaced(header + TwoRefractorLine::Shift) ? header + TwoRefractorLine::Shift : header;
        if (!TwoRefractorLine::farOnly(x))
            continue;
        SCOPED_TRACE("station at " + std::to_string(x));
        ++farRows;
        // Nothing of branch 1 reaches the stretch.
        EXPECT_EQ(lineCell(stations, r, "Count_1"), 0.0);
        EXPECT_GT(lineCell(stations, r, "Count_2"), 10.0);
        const double distance = lineCell(stations, r, "GeometryError_Distance");
        EXPECT_NEAR(distance, lineCell(singleStations, r, "GeometryError_Distance"), 3.0);
        if (!TwoRefractorLine::displaced(x)) {
            EXPECT_LT(distance, 1.5);
            continue;
        }
        ++displacedRows;
        EXPECT_NEAR(distance, 1.5 * TwoRefractorLine::Shift, 1.5);
        EXPECT_NEAR(lineCell(stations, r, "GeometryError_Azimuth"), 0, 0.01);
        EXPECT_NEAR(lineCell(singleStations, r, "GeometryError_Azimuth"), 0, 0.01);
    }
    EXPECT_EQ(farRows, 31);
    EXPECT_EQ(displacedRows, 17);
}

TEST(DelayTimeJobBigData, CoarseBinSize)
{
    struct Case {
        double spacing;
        int method;
        double maxOffset, percent, size;
    };
    const Case cases[] = {
        {50, 1, 2000, 100, 150},      // method 1: 3 × spacing whatever the radius
        {500, 1, 2000, 100, 1200},    // at most 1200
        {0.001, 1, 2000, 100, 0.02},  // at least 0.02
        {50, 0, 2000, 100, 200},      // a tenth of the radius when that is more
        {50, 0, 0, 100, 150},         // a branch without offsets: 3 × spacing
        {50, 0, 200000, 100, 1200},   // at most 1200
    };
    for (const Case& k : cases)
        EXPECT_DOUBLE_EQ(DelayTimeJob_BigData::crudeBinSize(k.spacing, k.method, k.maxOffset, k.percent), k.size)
            << k.spacing << " " << k.method << " " << k.maxOffset;
}

// An analysis that can solve nothing (too few picks per shot and station, picks so late that no
// velocity fits) ends "Failed" with a reason that names the
// usable picks and the likely cause, and leaves the model folder byte for byte as it was.
TEST(DelayTimeJobBigData, AnalysisThatCanSolveNothingFailsAndLeavesTheModel)
{
    for (const AnalysisRefusal& c : analysisRefusals()) {
        SCOPED_TRACE(c.name);
        EventReader events;
        SyntheticMergeFixture f;
        ASSERT_TRUE(f.ok() && f.model) << f.built.out;
        auto o = f.options();
        bool prepared = false;
        capture([&] { prepared = c.prepare(f, *o); });
        ASSERT_TRUE(prepared);
        const auto before = folderFiles(f.modelPath());
        const RunResult run = runJob(o);
        EXPECT_EQ(run.result, "Failed") << run.cap.out.substr(0, 3000);
        ASSERT_FALSE(run.comments.empty());
        const std::string& reason = run.comments.back();
        EXPECT_EQ(reason.rfind(c.reasonStart, 0), 0u) << reason;
        EXPECT_NE(reason.find(c.reasonHolds), std::string::npos) << reason;
        EXPECT_NE(reason.find(" usable picks of \"Pick_User\""), std::string::npos) << reason;
        EXPECT_NE(reason.find("Likely cause: "), std::string::npos) << reason;
        EXPECT_TRUE(folderFiles(f.modelPath()) == before);
        EXPECT_TRUE(f.scratchLeft().empty());
    }
}

// "Update velocities only" and "Update delay times only" start from the model's solution: on a
// model that holds none yet, or with too few usable picks, they end "Failed" with a reason that
// names what is missing, and leave the model folder byte for byte as it was.
TEST(DelayTimeJobBigData, PartialUpdatesWithoutTheirStartFailAndLeaveTheModel)
{
    struct Case {
        const char* analysis;
        bool solvedFirst;    // a standard analysis first, then the merge keeps only two picks
        std::string reasonStart;
        std::string reasonHolds;
    };
    const Case cases[] = {
        {"DTA_Analysis_JustDT", false, "Cannot update delay times only: the delay time model \"",
         "\" has no refractor velocities yet"},
        {"DTA_Analysis_JustV", false, "Cannot update velocities only: the delay time model \"",
         "\" has no refractor velocities and no delay times yet"},
        {"DTA_Analysis_JustDT", true, "2 usable picks of \"Pick_User\": ",
         "have no pick in this version; choose the version you picked. Not enough usable picks: 2 usable picks"},
        {"DTA_Analysis_JustV", true, "2 usable picks of \"Pick_User\": ",
         "have no pick in this version; choose the version you picked. Not enough usable picks: 2 usable picks"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.analysis) + (c.solvedFirst ? " solved, two picks" : " new model"));
        EventReader events;
        SyntheticMergeFixture f;
        ASSERT_TRUE(f.ok() && f.model) << f.built.out;
        if (c.solvedFirst) {
            const RunResult solved = runJob(f.options());
            ASSERT_EQ(solved.result, "Success") << solved.cap.out.substr(0, 3000);
            int kept = 0;
            int64_t left = 0;
            capture([&] {
                left = rewriteMergePicks(f, [&kept](size_t, double p) {
                    if (p > 0 && kept < 2) {
                        ++kept;
                        return p;
                    }
                    return -9999.0;
                });
            });
            ASSERT_EQ(left, 2);
        }
        const auto before = folderFiles(f.modelPath());
        const RunResult run = runJob(f.options(c.analysis));
        EXPECT_EQ(run.result, "Failed") << run.cap.out.substr(0, 3000);
        ASSERT_FALSE(run.comments.empty());
        const std::string& reason = run.comments.back();
        EXPECT_EQ(reason.rfind(c.reasonStart, 0), 0u) << reason;
        EXPECT_NE(reason.find(c.reasonHolds), std::string::npos) << reason;
        if (!c.solvedFirst) {
            EXPECT_NE(reason.find(f.modelName), std::string::npos) << reason;
            EXPECT_NE(reason.find("Perform standard delay time analysis"), std::string::npos) << reason;
        }
        EXPECT_TRUE(folderFiles(f.modelPath()) == before);
        EXPECT_TRUE(f.scratchLeft().empty());
    }
}
