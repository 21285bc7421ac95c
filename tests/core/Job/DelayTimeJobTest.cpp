#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "DelayTime/Model_DT.h"
#include "ProgramLogic/Program_Merge.h"
#include "DelayTime/VelocityGrid_DT.h"
#include "Job/DelayTime/DTJ_Wrapper.h"
#include "Job/DelayTime/DelayTimeJob.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/Iterator_DiskTable.h"
#include "Shared/Grids/Interpolator_Geometry.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include "AnalysisRefusals.h"
#include "ArealRefractionSurvey.h"
#include "Capture.h"
#include "JobTestSupport.h"
#include "ReadOnlyMount.h"
#include "ScratchFolderRefusal.h"
#include "SolvedLine.h"
#include "SyntheticMergeFixture.h"
#include "SyntheticRefractionLine.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

using RefLine = SyntheticRefractionLine;

// The job with its status comments in reach.
class TestJob : public DelayTimeJob {
public:
    TestJob()
        : DelayTimeJob(true)
    {
    }
    std::vector<std::string> comments()
    {
        std::lock_guard<std::recursive_mutex> lock(m_statusLock);
        return m_statusComments;
    }
};

size_t col(const std::shared_ptr<Table>& t, const std::string& name)
{
    return static_cast<size_t>(t->column_index(name, DataType::Float64));
}

std::shared_ptr<Branch> lineBranch(bool withLocation = true)
{
    return withLocation ? SyntheticMergeFixture::lineBranch() : std::make_shared<Branch>();
}

struct Pick {
    int32_t shot;
    int32_t station;
    int32_t branch;
    double offset;
    double azimuth;
    double time;
};

// The job's working state as run() leaves it before the analysis, on tables and picks given by
// hand (no merge): one branch, the line's model grid.
void prepare(TestJob& job, const std::shared_ptr<Table>& shots, const std::shared_ptr<Table>& stations,
             const std::vector<Pick>& picks, const std::shared_ptr<Branch>& branch, int32_t branchCount = 1)
{
    job.prep_thread(std::make_shared<DataStore>());
    auto grid = std::make_shared<ModelGrid>();
    grid->set(-100, -100, 50, 0, 65, 5);
    job.m_model = std::make_shared<Model_DT>(shots, stations, grid, branch);
    job.m_branch = branch;
    job.m_branchCount = branchCount;
    job.m_shotTable = shots;
    job.m_stationTable = stations;
    job.m_geometryInterpolator = Interpolator_Geometry::instance(500, shots, stations);
    job.m_shotWrapper = DTJ_Wrapper::instance(shots, branchCount);
    job.m_stationWrapper = DTJ_Wrapper::instance(stations, branchCount);
    for (int32_t b = 1; b <= branchCount; ++b)
        job.m_velocityGrids[b] = VelocityGrid_DT::instance(shots, stations, 200, b, 0);
    for (const auto& p : picks) {
        job.m_traceShotRow.push_back(p.shot);
        job.m_traceStationRow.push_back(p.station);
        job.m_traceBranch.push_back(p.branch);
        job.m_traceOffset.push_back(static_cast<float>(p.offset));
        job.m_traceAzimuth.push_back(static_cast<float>(p.azimuth));
        job.m_tracePick.push_back(static_cast<float>(p.time));
    }
    job.m_traceCount = static_cast<int64_t>(picks.size());
}

std::shared_ptr<Table> pointTable(const std::string& name, const std::vector<double>& xs)
{
    auto t = Table::instance(name, xs.size());
    const auto id = static_cast<size_t>(t->column_index(name + "ID", DataType::Int64));
    const auto e = col(t, "Easting");
    col(t, "Northing");
    for (size_t r = 0; r < xs.size(); ++r) {
        t->putInt64(r, id, static_cast<int64_t>(r) + 1);
        t->putDouble(r, e, xs[r]);
    }
    return t;
}

} // namespace

// The single-table sequence without grids recovers the line's refractor and delay times.
TEST(DelayTimeJob, SequenceRecoversTheLine)
{
    const RefLine line;
    auto shots = line.table("Shot");
    auto stations = line.table("Station");
    std::vector<Pick> picks;
    for (const auto& p : line.picks) {
        const double xs = line.shotX[static_cast<size_t>(p.shot)];
        const double xr = line.stationX[static_cast<size_t>(p.station)];
        picks.push_back({p.shot, p.station, 1, std::fabs(xr - xs), std::atan2(0.0, xr - xs), p.time});
    }
    TestJob job;
    prepare(job, shots, stations, picks, lineBranch());
    const auto out = capture([&] {
        job.computeCrudeVelocities(0);
        for (int k = 0; k < 2; ++k) {
            job.computeDT(12, false, false);
            job.computeV_UseShtStation(2, 0);
            job.computeDT(12, false, false);
            job.computeV_Gradient(2, 0.7, 0);
        }
        job.computeDT(12, false, false);
    });
    EXPECT_EQ(out.reports, 0);
    // Every pick is reproduced from its shot's and station's solution.
    expectLineSolved(line, shots, stations);
    auto grid = job.m_model->grid_get("DelayTime_1");
    ASSERT_TRUE(grid);
    EXPECT_GT(grid->get(32, 2), 1.0f);
}

// The sums of the delay-time pass on hand-made picks, with delay times starting at 1 ms and the
// fixed velocity (refractor time 0).
TEST(DelayTimeJob, DelayTimePassSums)
{
    auto shots = pointTable("Shot", {0, 100, 200});
    auto stations = pointTable("Station", {1000, 1100, 1200});
    stations->putInt64(2, static_cast<size_t>(stations->column_index("Killed", DataType::Int32)), 1);
    const std::vector<Pick> picks = {
        {0, 0, 1, 1000, 0, 1.5},    // shot proposal 0.5 ms: counts as 1
        {1, 1, 1, 1000, 0, 3001},   // shot proposal 3000 ms: counts as 2000
        {2, 2, 1, 1000, 0, 50},     // killed station: nothing
        {2, 1, 0, 900, 0, 50},      // branch 0: nothing
    };
    TestJob job;
    prepare(job, shots, stations, picks, lineBranch());
    job.m_options->value_putInt32("leMinFold", 1);
    const auto out = capture([&] { job.computeDT(1, true, false); });
    auto& s = *job.m_shotWrapper;
    auto& r = *job.m_stationWrapper;
    const float w0 = (100.0f / 100.5f) * (100.0f / 100.5f);
    const float w1 = (100.0f / (2999.0f + 100.0f)) * (100.0f / (2999.0f + 100.0f));
    EXPECT_FLOAT_EQ(s.at(8, 1, 0), w0);
    EXPECT_FLOAT_EQ(s.at(8, 1, 1), 2000 * w1);
    EXPECT_FLOAT_EQ(r.at(8, 1, 0), w0);
    EXPECT_FLOAT_EQ(s.at(6, 1, 2), 0);
    EXPECT_FLOAT_EQ(r.at(6, 1, 2), 0);
    EXPECT_FLOAT_EQ(r.at(6, 1, 1), 1);
    // The average over the two used picks only: (0.5 + 2999) / (2 + 0.0001).
    EXPECT_NE(out.out.find("computeDT_UseShtStation iter 1 avg error 1499.68\n"), std::string::npos) << out.out;
    EXPECT_NEAR(job.m_model->m_options->value_getDouble("UpdateError", -1), (0.5 + 2999) / 2.0001, 1e-5);

    TestJob none;
    prepare(none, shots, stations, {}, lineBranch());
    const auto empty = capture([&] { none.computeDT(3, false, false); });
    EXPECT_NE(empty.out.find("computeDT_UseShtStation iter 3 avg error 0\n"), std::string::npos) << empty.out;
    EXPECT_DOUBLE_EQ(none.m_model->m_options->value_getDouble("UpdateError", -1), 0);
    EXPECT_DOUBLE_EQ(shots->getDouble(0, col(shots, "DelayTime_1")), -9999);
}

// One iteration: damping 0.5, and the geometry error collected and written in it.
TEST(DelayTimeJob, OneIterationDampsByHalfAndWritesGeometryError)
{
    auto shots = pointTable("Shot", {0});
    auto stations = pointTable("Station", {1000});
    TestJob job;
    prepare(job, shots, stations, {{0, 0, 1, 1000, 0, 21}}, lineBranch());
    job.m_options->value_putInt32("leMinFold", 1);
    capture([&] { job.computeDT(1, true, false); });
    // Proposals 20 on both sides: 1 + 0.5 (20 - 1); both averages alike, so no shift.
    EXPECT_NEAR(shots->getDouble(0, col(shots, "DelayTime_1")), 10.5, 1e-5);
    EXPECT_NEAR(stations->getDouble(0, col(stations, "DelayTime_1")), 10.5, 1e-5);
    // d = (21 - 1 - 1) 0.001 5000 - 1000 = -905 along azimuth 0; the shot takes the opposite.
    EXPECT_NEAR(stations->getDouble(0, col(stations, "GeometryError_Distance")), 1.5 * 905, 1e-3);
    EXPECT_NEAR(stations->getDouble(0, col(stations, "GeometryError_Azimuth")), M_PI, 1e-6);
    EXPECT_NEAR(shots->getDouble(0, col(shots, "GeometryError_Distance")), 1.5 * 905, 1e-3);
    EXPECT_NEAR(shots->getDouble(0, col(shots, "GeometryError_Azimuth")), 0, 1e-6);
}

// A pick whose mean refractor velocity is 0 or below adds nothing and is counted once per pass.
TEST(DelayTimeJob, PicksWithoutVelocityAddNothing)
{
    auto shots = pointTable("Shot", {0, 100});
    auto stations = pointTable("Station", {1000, 1100});
    const auto v = col(shots, "Velocity_1");
    shots->putDouble(0, v, -9999);
    col(stations, "Velocity_1");
    shots->putDouble(1, v, 2000);
    stations->putDouble(1, col(stations, "Velocity_1"), 2000);
    TestJob job;
    prepare(job, shots, stations, {{0, 0, 1, 1000, 0, 600}, {1, 1, 1, 1000, 0, 600}}, lineBranch());
    job.m_options->value_putInt32("leMinFold", 1);
    job.m_shotWrapper->copyFromTableToData();
    job.m_stationWrapper->copyFromTableToData();
    const auto out = capture([&] { job.computeDT(1, false, false); });
    EXPECT_NE(out.out.find("DelayTimeJob::computeDT picks without refractor velocity 1\n"), std::string::npos);
    EXPECT_FLOAT_EQ(job.m_shotWrapper->at(6, 1, 0), 0);
    EXPECT_FLOAT_EQ(job.m_shotWrapper->at(6, 1, 1), 1);
    EXPECT_EQ(job.m_lastNoVelocity, 1);
}

// A branch whose largest offset is 0 smooths with bin size 2 × the grid spacing and half-width 1.
TEST(DelayTimeJob, SyncWithoutOffsetsUsesTwiceTheSpacing)
{
    auto shots = pointTable("Shot", {0, 500});
    auto stations = pointTable("Station", {0, 500});
    TestJob job;
    prepare(job, shots, stations, {}, lineBranch(false));
    const auto out = capture([&] {
        job.prepRefractorTravelTime(true, true); // kept for the interface: changes nothing
        job.compressAndSyncVelocities(0);
    });
    EXPECT_NE(out.out.find("DelayTimeJob::compressAndSyncVelocities  b 1 maxOffset 0 smoothRadius 0 binSize 100 "
                           "smooth 1\n"),
              std::string::npos)
        << out.out;
}

// A merge that does not open ends as failed with the cause in the status comment, whatever the
// schedule.
TEST(DelayTimeJob, RefusalsEndAsFailed)
{
    TempDir dir;
    struct Case {
        bool grids;
        bool anis;
        std::string comment;
    };
    for (const Case& c : {Case{true, true, "merge \"nowhere\" does not open in \"" + dir.str() + "\""},
                          Case{false, true, "merge \"nowhere\" does not open in \"" + dir.str() + "\""},
                          Case{true, false, "merge \"nowhere\" does not open in \"" + dir.str() + "\""}}) {
        auto options = std::make_shared<DataStore>();
        options->value_put("Merge_Name", "nowhere");
        options->value_put("QuandorPath", dir.str());
        options->value_put("ModelName_DelayTime", "line");
        options->value_putBool("chkUseGrids", c.grids);
        options->value_putBool("chkUseAnis", c.anis);
        TestJob job;
        capture([&] { job.prep_thread(nullptr); job.m_options = options; job.run(); });
        EXPECT_EQ(job.status_Get("Result"), "Failed");
        ASSERT_EQ(job.comments().size(), 1u);
        EXPECT_EQ(job.comments()[0], c.comment);
        EXPECT_FALSE(job.m_merge);
    }
}

// The standard velocity pass takes refractor times above 5 ms and clamps its samples to 1600 to
// 26000; the gradient pass takes them above 20 ms and never weighs a pick below 0.01.
TEST(DelayTimeJob, VelocityPassLimits)
{
    auto make = [](TestJob& job, const std::vector<Pick>& picks) {
        auto shots = pointTable("Shot", {0, 100, 200});
        auto stations = pointTable("Station", {1000, 1100, 1200});
        for (const auto& t : {shots, stations})
            for (size_t r = 0; r < 3; ++r)
                t->putDouble(r, col(t, "Velocity_1"), 2000);
        prepare(job, shots, stations, picks, lineBranch());
        job.m_options->value_putInt32("leMinFold", 1);
        job.m_shotWrapper->copyFromTableToData();
        job.m_stationWrapper->copyFromTableToData();
    };
    TestJob standard;
    make(standard, {{0, 0, 1, 1000, 0, 5}, {1, 1, 1, 1000, 0, 5.01}, {2, 2, 1, 1000, 0, 1500}});
    capture([&] { standard.computeV_UseShtStation(1, 0); });
    const auto& s = *standard.m_shotWrapper;
    const float m = 25;
    auto weight = [m](float e) { return (m / (m + e)) * (m / (m + e)); };
    EXPECT_FLOAT_EQ(s.m_data[9][1][0], 0);
    EXPECT_FLOAT_EQ(s.m_data[9][1][1], weight(500 - 5.01f) * 26000);
    EXPECT_FLOAT_EQ(s.m_data[9][1][2], weight(1000) * 1600);

    TestJob gradient;
    make(gradient, {{0, 0, 1, 1000, 0, 20}, {1, 1, 1, 10000, 0, 20.01f}});
    capture([&] { gradient.computeV_Gradient(1, 0.7, 0); });
    const auto& g = *gradient.m_shotWrapper;
    EXPECT_FLOAT_EQ(g.m_data[7][1][0], 0);
    EXPECT_FLOAT_EQ(g.m_data[7][1][1], 0.01f);
}

TEST(DelayTimeJob, AnisotropySectorsAndSamples)
{
    const double degree = M_PI / 180;
    EXPECT_EQ(DelayTimeJob::anisotropySector(-30 * degree), DelayTimeJob::anisotropySector(150 * degree));
    EXPECT_EQ(DelayTimeJob::anisotropySector(150 * degree), 25);
    EXPECT_EQ(DelayTimeJob::anisotropySector(M_PI), 29);
    EXPECT_EQ(DelayTimeJob::anisotropySector(0), 0);
    EXPECT_EQ(DelayTimeJob::anisotropySampleCount(299), 4);
    EXPECT_EQ(DelayTimeJob::anisotropySampleCount(300), 5);
}

// Picks around a shot in a ring, their refractor velocity varying as 2500 (1 + 0.04 cos 2(θ − 30°)):
// over all 30 sectors the cells get an azimuth near 30° and a percentage; over 10 sectors they keep 0.
TEST(DelayTimeJob, AnisotropyPassNeedsHalfTheSectors)
{
    TempDir dir;
    for (const int sectors : {30, 10}) {
        std::vector<double> xs;
        std::vector<double> ys;
        for (int k = 0; k < 60; ++k) {
            const double a = (k + 0.5) * M_PI / 60 * (sectors / 30.0);
            xs.push_back(500 + 100 * std::cos(a));
            ys.push_back(500 + 100 * std::sin(a));
        }
        auto shots = pointTable("Shot", {500});
        shots->putDouble(0, col(shots, "Northing"), 500);
        auto stations = pointTable("Station", xs);
        for (size_t r = 0; r < ys.size(); ++r)
            stations->putDouble(r, col(stations, "Northing"), ys[r]);
        TestJob job;
        prepare(job, shots, stations, {}, lineBranch());
        job.m_model->m_modelGrid->set(0, 0, 50, 0, 20, 20);
        job.m_model->grid_put("Anisotropy_Percent_1", std::make_shared<Array_Float_2D>(20, 20));
        job.m_model->grid_put("Anisotropy_Azimuth_1", std::make_shared<Array_Float_2D>(20, 20));
        job.m_shotWrapper->copyFromTableToData();
        job.m_stationWrapper->copyFromTableToData();

        auto picks = Table::instance("Trace");
        for (const auto& column : delayTimeJob_pickColumns)
            picks->column_index(column.name, column.type);
        auto disk = DiskTable::instance((dir / std::to_string(sectors)).string(), false);
        delayTimeJob_addPickColumns(*disk);
        for (size_t r = 0; r < xs.size(); ++r) {
            const double a = std::atan2(ys[r] - 500, xs[r] - 500);
            const double v = 2500 * (1 + 0.04 * std::cos(2 * (a - 30 * M_PI / 180)));
            const auto k = static_cast<size_t>(picks->row_add());
            picks->putInt64(k, 0, 0);
            picks->putInt64(k, 1, static_cast<int64_t>(r));
            picks->putInt64(k, 2, 1);
            picks->putDouble(k, 3, 100);
            picks->putDouble(k, 4, a);
            picks->putDouble(k, 5, 1000 * 100 / v);
        }
        disk->construct_addTable(picks);
        disk->saveInfo();
        job.m_traceTable = disk;
        job.m_traceIterator = std::make_shared<Iterator_DiskTable>(shots, stations, disk, "Pick");

        const auto out = capture([&] { job.computeAnisotropy(); });
        EXPECT_EQ(out.reports, 0) << out.out;
        auto percent = job.m_model->grid_get("Anisotropy_Percent_1");
        auto azimuth = job.m_model->grid_get("Anisotropy_Azimuth_1");
        if (sectors == 30) {
            EXPECT_GT(percent->get(10, 10), 0.5f);
            EXPECT_NEAR(azimuth->get(10, 10), 30 * M_PI / 180, 7 * M_PI / 180);
        } else {
            for (int32_t i = 0; i < 20; ++i)
                for (int32_t j = 0; j < 20; ++j) {
                    EXPECT_EQ(percent->get(i, j), 0.0f);
                    EXPECT_EQ(azimuth->get(i, j), 0.0f);
                }
        }
    }
}

// ---- runs on the synthetic merge -----------------------------------------------------------------

namespace {

struct JobRun {
    std::string result;
    std::vector<std::string> comments;
    Captured out;
};

JobRun runJob(const std::shared_ptr<DataStore>& options)
{
    EventReader events;
    JobRun run;
    auto job = std::make_unique<TestJob>();
    run.out = capture([&] { job->execute(options); });
    run.result = job->status_Get("Result");
    run.comments = job->comments();
    run.out.out += capture([&] { job.reset(); }).out;
    return run;
}

std::shared_ptr<DataStore> singleTable(const SyntheticMergeFixture& f, const std::string& mode = "DTA_Analysis_Sequence")
{
    auto o = f.options(mode);
    o->value_put("ClassName", "DelayTimeJob");
    return o;
}

} // namespace

// The whole job on the merge: success, columns, options and history of the model on disk, the
// line's delay times and velocity, and no scratch folder left.
TEST(DelayTimeJob, RunSolvesTheMergeModel)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok() && f.model) << f.built.out;
    auto options = singleTable(f);
    options->value_putInt32("comboCompression", 1);
    options->value_putDouble("leSmooth", 5);
    const JobRun run = runJob(options);
    ASSERT_EQ(run.result, "Success") << run.out.out;
    EXPECT_EQ(run.out.reports, 0) << run.out.out;
    EXPECT_TRUE(f.scratchLeft().empty());
    // 3 × the merge grid spacing (100) is above 0.001 × 10 % × 2000.
    EXPECT_TRUE(run.out.printed("DelayTimeJob::run binSize 1  300"));

    std::shared_ptr<Model_DT> model;
    capture([&] { model = Program_Merge::instance(f.mergeName, f.root)->delayTime(f.modelName, true); });
    ASSERT_TRUE(model);
    for (const auto& table : {model->m_shotTable, model->m_stationTable})
        for (const char* name : {"DelayTime_1", "Velocity_1", "Error_1", "Count_1", "GeometryError_Azimuth",
                                 "GeometryError_Distance"})
            EXPECT_TRUE(table->column_exists(name)) << name;
    // Compression and a 10 % smoothing leave a constant velocity as it is.
    expectLineSolved(f.line, model->m_shotTable, model->m_stationTable);
    for (const char* grid : {"DelayTime_1", "Anisotropy_Percent_1", "Anisotropy_Azimuth_1"})
        EXPECT_TRUE(model->grid_exists(grid)) << grid;
    EXPECT_TRUE(model->m_options->value_exists("UpdateError"));
    EXPECT_TRUE(model->m_options->value_exists("UpdateTime"));

    const auto runs = analysisRuns(model->m_history);
    ASSERT_EQ(runs.size(), 1u);
    const std::vector<std::string> head = {"Linear velocity compression applied:", "     Compression scalar: 2.000000",
                                           "     Compression applied after gradient",
                                           "Refractor smooth radius (ft/m): 10.000000", "Minimum fold 5"};
    ASSERT_GT(runs[0].size(), head.size());
    EXPECT_EQ(std::vector<std::string>(runs[0].begin(), runs[0].begin() + long(head.size())), head);
    EXPECT_EQ(runs[0].back().rfind("Delay time update: ", 0), 0u) << runs[0].back();
}

// On a data root this process may not write, the run says that its scratch folder for the picks
// cannot be made, naming it and the system's reason, and the model is as it was.
TEST(DelayTimeJob, OnAReadOnlyDataRootTheRunSaysItsScratchFolderCannotBeMade)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok() && f.model) << f.built.out;
    std::filesystem::create_directories(f.root + "/ScratchDisk");
    const auto before = folderTree(f.modelPath());
    ReadOnlyMount readOnly(f.root);
    if (!readOnly.ok())
        GTEST_SKIP() << readOnly.why();
    const JobRun run = runJob(singleTable(f));
    readOnly.release();
    expectScratchFolderRefused(run.result, run.comments, f.root, run.out.out);
    EXPECT_TRUE(folderTree(f.modelPath()) == before);
    EXPECT_TRUE(f.scratchLeft().empty());
}

// Refusals on the merge: a model the merge lacks and a pick version without picks end as failed
// with their cause, the model folder as it was and no scratch folder left. An unknown mode still
// saves and succeeds; the gridded schedule without anisotropy runs on the joined pick table.
TEST(DelayTimeJob, RunRefusalsAndModes)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok() && f.model) << f.built.out;
    const auto before = folderFiles(f.modelPath());

    auto missing = singleTable(f);
    missing->value_put("ModelName_DelayTime", "other");
    const JobRun noModel = runJob(missing);
    EXPECT_EQ(noModel.result, "Failed");
    ASSERT_EQ(noModel.comments.size(), 1u);
    EXPECT_EQ(noModel.comments[0], "merge \"line\" has no delay-time model \"other\"");

    auto none = singleTable(f);
    none->value_put("Pick_Name", "Pick_Nothing");
    const JobRun noPicks = runJob(none);
    EXPECT_EQ(noPicks.result, "Failed");
    ASSERT_EQ(noPicks.comments.size(), 1u);
    EXPECT_EQ(noPicks.comments[0], "no pick of \"Pick_Nothing\" in merge \"line\"");
    EXPECT_EQ(folderFiles(f.modelPath()), before);
    EXPECT_TRUE(f.scratchLeft().empty());

    auto nothing = singleTable(f, "DTA_Analysis_Nothing");
    nothing->value_putInt32("comboCompression", 3);
    const JobRun unknown = runJob(nothing);
    EXPECT_EQ(unknown.result, "Success");
    EXPECT_EQ(unknown.out.out.find("computeDT_UseShtStation"), std::string::npos);

    auto gridded = singleTable(f);
    gridded->value_putBool("chkUseGrids", true);
    gridded->value_putDouble("leSmooth", 2000);
    const JobRun grids = runJob(gridded);
    EXPECT_EQ(grids.result, "Success") << grids.out.out;
    EXPECT_EQ(grids.out.linesStartingWith("DelayTimeJob::computeV_Grid average error = "), 12);
    // 0.001 × 1000 % × 2000: the bin size is held at 1200.
    EXPECT_NE(grids.out.out.find("DelayTimeJob::run binSize 1  1200\n"), std::string::npos);
    EXPECT_TRUE(f.scratchLeft().empty());

    // The history of both runs: method 3 records no compression; "leSmooth" 2000 is held at 1000.
    std::shared_ptr<Model_DT> model;
    capture([&] { model = Program_Merge::instance(f.mergeName, f.root)->delayTime(f.modelName, true); });
    ASSERT_TRUE(model);
    const auto runs = analysisRuns(model->m_history);
    ASSERT_GE(runs.size(), 2u);
    ASSERT_FALSE(runs[0].empty() || runs[1].empty());
    EXPECT_EQ(runs[0][0], "Refractor smooth radius (ft/m): 100.000000");
    EXPECT_EQ(runs[1][0], "Refractor smooth radius (ft/m): 1000.000000");
}

// The gridded schedule with anisotropy on the areal survey ends with success and saves the two
// anisotropy grids that its cell fits wrote, their axis near the survey's fast direction. (Its
// delay-time passes hold the refractor time at 0, as the schedule has them, so the fits describe
// those delay times rather than the refractor.)
TEST(DelayTimeJob, GriddedAnisotropicScheduleSavesTheAnisotropyGrids)
{
    const ArealRefractionSurvey areal;
    SyntheticMergeFixture f(areal.survey());
    ASSERT_TRUE(f.ok() && f.model) << f.built.out;
    auto options = singleTable(f);
    options->value_putBool("chkUseGrids", true);
    options->value_putBool("chkUseAnis", true);
    const JobRun run = runJob(options);
    ASSERT_EQ(run.result, "Success") << run.out.out;
    EXPECT_EQ(run.out.reports, 0) << run.out.out;
    EXPECT_TRUE(f.scratchLeft().empty());
    // Three rounds of two velocity-grid passes; four delay-time passes of 16 iterations.
    EXPECT_EQ(run.out.linesStartingWith("DelayTimeJob::computeV_Grid average error = "), 6);
    EXPECT_EQ(run.out.linesStartingWith("computeDT_UseShtStation iter 16 "), 4);

    std::shared_ptr<Model_DT> model;
    capture([&] { model = Program_Merge::instance(f.mergeName, f.root)->delayTime(f.modelName, true); });
    ASSERT_TRUE(model);
    for (const char* name : {"Anisotropy_Percent_1", "Anisotropy_Azimuth_1"}) {
        ASSERT_TRUE(model->grid_exists(name)) << name;
        auto grid = model->grid_get(name);
        EXPECT_EQ(grid->m_length1, 53);
        EXPECT_EQ(grid->m_length2, 53);
        grid->computeRanges();
        EXPECT_GT(grid->max(), 0.0f) << name;
    }
    // Against the survey's fast direction, 30° from east, over the nodes inside the survey (an
    // axis: 30° and 210° are one direction). Measured: axial mean 22.9°, resultant length 0.62,
    // 75 % of nodes within 30° of it; the bounds leave room for other worker counts. The fits see
    // the delay-time passes' times, not the refractor's alone, so the magnitude is not the
    // survey's 4 %: measured median 13.5 %, held as a regression bound.
    auto azimuth = model->grid_get("Anisotropy_Azimuth_1");
    auto percent = model->grid_get("Anisotropy_Percent_1");
    const double fast = ArealRefractionSurvey::FastAzimuthDegrees * std::numbers::pi / 180;
    double sumCos = 0, sumSin = 0;
    int nodes = 0, near = 0;
    std::vector<double> magnitudes;
    for (int i = 4; i < 49; ++i)
        for (int j = 4; j < 49; ++j, ++nodes) {
            const double a = azimuth->m_data[i][j];
            sumCos += std::cos(2 * a);
            sumSin += std::sin(2 * a);
            const double off = std::remainder(a - fast, std::numbers::pi);
            near += std::fabs(off) <= std::numbers::pi / 6 ? 1 : 0;
            magnitudes.push_back(percent->m_data[i][j]);
        }
    const double axialMean = std::atan2(sumSin, sumCos) / 2;
    EXPECT_LT(std::fabs(std::remainder(axialMean - fast, std::numbers::pi)), 15 * std::numbers::pi / 180)
        << axialMean * 180 / std::numbers::pi;
    EXPECT_GT(std::hypot(sumCos, sumSin) / nodes, 0.5);
    EXPECT_GT(static_cast<double>(near) / nodes, 0.65);
    std::nth_element(magnitudes.begin(), magnitudes.begin() + nodes / 2, magnitudes.end());
    EXPECT_GT(magnitudes[static_cast<size_t>(nodes / 2)], 8.0);
    EXPECT_LT(magnitudes[static_cast<size_t>(nodes / 2)], 20.0);
}

#ifdef QUANDOR_RUNNER
// Through the runner: the gridded anisotropic schedule ends with exit status 0 and a successful
// finish without comments, and the model on disk holds its anisotropy grids.
TEST(DelayTimeJob, RunnerRunsTheAnisotropicSchedule)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok() && f.model) << f.built.out;
    // The runner takes the fixture's data root, where the execution data is saved.
    EventReader reader;
    auto options = singleTable(f);
    options->value_putBool("chkUseGrids", true);
    options->value_putBool("chkUseAnis", true);
    const RunnerResult run = [&] {
        const HomeAt home(f.root);
        return runRunner(options, reader);
    }();
    EXPECT_EQ(run.status, 0) << run.out;
    ASSERT_GE(run.events.size(), 2u);
    ASSERT_EQ(eventTypes(run.events).back(), "Event_JobUpdate");
    const auto finished = run.events[run.events.size() - 2];
    EXPECT_EQ(finished->value_get("Event_Type", ""), "Event_JobFinished");
    EXPECT_EQ(finished->tree_get("JobData")->value_get("Result", ""), "Success");
    auto status = run.events.back()->tree_get("JobData");
    EXPECT_EQ(status->value_get("Status", ""), "Finished");
    EXPECT_TRUE(status->list_get("Comments").empty());
    std::shared_ptr<Model_DT> model;
    capture([&] { model = Program_Merge::instance(f.mergeName, f.root)->delayTime(f.modelName, true); });
    ASSERT_TRUE(model);
    for (const char* name : {"Anisotropy_Percent_1", "Anisotropy_Azimuth_1"})
        EXPECT_TRUE(model->grid_exists(name)) << name;
    EXPECT_TRUE(f.scratchLeft().empty());
}
#endif

// The same analyses that can solve nothing, run by the single-table job: "Failed" with the
// reason, the model folder byte for byte as it was.
TEST(DelayTimeJob, AnalysisThatCanSolveNothingFailsAndLeavesTheModel)
{
    for (const AnalysisRefusal& c : analysisRefusals()) {
        SCOPED_TRACE(c.name);
        EventReader events;
        SyntheticMergeFixture f;
        ASSERT_TRUE(f.ok() && f.model) << f.built.out;
        f.model.reset();
        auto o = f.options();
        o->value_put("ClassName", "DelayTimeJob");
        bool prepared = false;
        capture([&] { prepared = c.prepare(f, *o); });
        ASSERT_TRUE(prepared);
        const auto before = folderFiles(f.modelPath());
        TestJob job;
        const Captured out = capture([&] { job.execute(o); });
        EXPECT_EQ(job.status_Get("Result"), "Failed") << out.out.substr(0, 3000);
        const auto comments = job.comments();
        ASSERT_FALSE(comments.empty());
        const std::string& reason = comments.back();
        EXPECT_EQ(reason.rfind(c.reasonStart, 0), 0u) << reason;
        EXPECT_NE(reason.find(c.reasonHolds), std::string::npos) << reason;
        EXPECT_NE(reason.find("Likely cause: "), std::string::npos) << reason;
        EXPECT_TRUE(folderFiles(f.modelPath()) == before);
    }
}

// The single-table job keeps the same rule for its partial updates: on a model without a
// solution yet they end "Failed" naming what is missing and change nothing.
TEST(DelayTimeJob, PartialUpdatesOfAModelWithoutASolutionFail)
{
    const std::pair<const char*, const char*> cases[] = {
        {"DTA_Analysis_JustDT", "Cannot update delay times only: the delay time model \"line\" has no refractor "
                                "velocities yet"},
        {"DTA_Analysis_JustV", "Cannot update velocities only: the delay time model \"line\" has no refractor "
                               "velocities and no delay times yet"},
    };
    for (const auto& [analysis, reasonStart] : cases) {
        SCOPED_TRACE(analysis);
        EventReader events;
        SyntheticMergeFixture f;
        ASSERT_TRUE(f.ok() && f.model) << f.built.out;
        ASSERT_EQ(f.modelName, "line");
        f.model.reset();
        auto o = f.options(analysis);
        o->value_put("ClassName", "DelayTimeJob");
        const auto before = folderFiles(f.modelPath());
        TestJob job;
        const Captured out = capture([&] { job.execute(o); });
        EXPECT_EQ(job.status_Get("Result"), "Failed") << out.out.substr(0, 3000);
        const auto comments = job.comments();
        ASSERT_FALSE(comments.empty());
        EXPECT_EQ(comments.back().rfind(reasonStart, 0), 0u) << comments.back();
        EXPECT_TRUE(folderFiles(f.modelPath()) == before);
    }
}
