// One worker of the large-merge job on hand-made pick rows: what each pass adds to its sums, as
// the records of a worker run alone keep them.

#include "Job/DelayTime/DT_TableWrapper_Dataset.h"
#include "Job/DelayTime/DT_TableWrapper_Merge.h"
#include "Job/DelayTime/DelayTimeJob_BigData.h"
#include "Job/DelayTime/DelayTimeJob_BigData_Thread.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "DelayTime/VelocityGrid_DT.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "JobTestSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// One row of the worker's pick table, times in ms. The offset is stored as given and may differ
// from the distance between the two ends; the crude-pass cases rely on that.
struct PickSpec {
    int32_t shot, station, branch;
    float offset, time;
};

// One shot at (0, 0) and two stations at (1000, 0) and (1100, 0); every value of branch 1 is
// set by the case; the worker reads the given picks from a table in the test's folder.
struct Bench {
    // Declared first and so destroyed last: the folder outlives the worker, whose pick table lies
    // in it. Likewise ws and wr stand before worker, whose datasets are made from raw pointers to
    // them.
    TempDir dir;
    std::shared_ptr<Table> shots = Table::instance("Shot", 1);
    std::shared_ptr<Table> stations = Table::instance("Station", 2);
    std::shared_ptr<DT_TableWrapper_Merge> ws, wr;
    DelayTimeJob_BigData_Thread worker;

    explicit Bench(const std::vector<PickSpec>& picks, float ds = 1, float dr = 1, float vs = 2000, float vr = 2000,
                   bool killShot = false)
    {
        if (killShot)
            shots->putInt32(0, static_cast<size_t>(shots->column_index("Killed", DataType::Int32)), 1);
        shots->column_index("Easting", DataType::Float64);
        shots->column_index("Northing", DataType::Float64);
        const size_t e = static_cast<size_t>(stations->column_index("Easting", DataType::Float64));
        stations->column_index("Northing", DataType::Float64);
        stations->putDouble(0, e, 1000);
        stations->putDouble(1, e, 1100.5);
        ws = DT_TableWrapper_Merge::instance(shots, 1);
        wr = DT_TableWrapper_Merge::instance(stations, 1);
        // Slot 0 holds the delay time and slot 1 the velocity, here for branch 1 of the shot in
        // row 0. Both stations get equal values below, so that a case can use either one.
        ws->value(0, 1, 0) = ds;
        ws->value(1, 1, 0) = vs;
        for (int r = 0; r < 2; ++r) {
            wr->value(0, 1, r) = dr;
            wr->value(1, 1, r) = vr;
        }
        worker.m_picks = DiskTable::instance((dir / "picks").string(), false);
        delayTimeJob_addPickColumns(*worker.m_picks);
        // With no picks no table is added, which leaves the worker's m_rowCount at 0.
        if (!picks.empty()) {
            auto t = Table::instance("Trace", picks.size());
            for (size_t r = 0; r < picks.size(); ++r) {
                t->putInt32(r, static_cast<size_t>(t->column_index("ShotRow", DataType::Int32)), picks[r].shot);
                t->putInt32(r, static_cast<size_t>(t->column_index("StationRow", DataType::Int32)), picks[r].station);
                t->putInt32(r, static_cast<size_t>(t->column_index("Branch", DataType::Int32)), picks[r].branch);
                t->putFloat(r, static_cast<size_t>(t->column_index("Offset", DataType::FloatIEEE)), picks[r].offset);
                t->putFloat(r, static_cast<size_t>(t->column_index("Azimuth", DataType::FloatIEEE)), 0);
                t->putFloat(r, static_cast<size_t>(t->column_index("Pick", DataType::FloatIEEE)), picks[r].time);
            }
            worker.m_picks->construct_addTable(t);
        }
        worker.m_picks->saveInfo();
        worker.prepColumns();
        worker.m_branchCount = 1;
        worker.m_shotData = std::make_shared<DT_TableWrapper_Dataset>(ws.get());
        worker.m_stationData = std::make_shared<DT_TableWrapper_Dataset>(wr.get());
        worker.m_crudeGrids[1] = VelocityGrid_DT::instance(shots, stations, 100, 1, 0);
    }
    // Slots as the cases read them: 0 counts picks, 1 sums their weights, 2 the weighted
    // delay-time estimates, 3 the samples of the velocity passes, 4 the misfits without weight.
    float shot(int slot) { return worker.shotSum(slot, 1, 0); }
    float station(int slot, int row = 0) { return worker.stationSum(slot, 1, row); }
};

// The weight expected for a pick: 1 at no misfit, 0.25 when the misfit equals the scale, and on
// towards 0 as it grows.
double weight(double scale, double misfit) { return std::pow(scale / (scale + misfit), 2); }

} // namespace

TEST(DelayTimeJobBigDataThread, DelayTimeSums)
{
    // x 1000 at V 2000 is F 500; with delay times 1 and 1, pick 3001 asks the shot for 2500 ms
    // (limited to 2000), pick 501.5 for 0.5 ms (raised to 1).
    struct Case {
        float time;
        double estimate, misfit;
    };
    for (const Case& k : {Case{3001, 2000, 2499}, Case{501.5f, 1, 0.5}}) {
        Bench b({{0, 0, 1, 1000, k.time}});
        b.worker.m_weightScale = 100;
        b.worker.computeDT();
        // The weight comes from the estimate before it is limited: 3001 - 500 - 1 = 2500 lies 2499
        // from the shot's delay time of 1, so w is (100 / 2599)^2 = 0.00148. Only the sum in slot
        // 2 takes the limited 2000.
        const double w = weight(100, k.misfit);
        EXPECT_NEAR(b.shot(1), w, 1e-6 * w);
        EXPECT_NEAR(b.shot(2), k.estimate * w, 1e-5 * k.estimate * w);
        EXPECT_EQ(b.shot(0), 1.0f);
        EXPECT_NEAR(b.shot(4), k.misfit, 1e-3);
        EXPECT_EQ(b.station(0), 1.0f);
        EXPECT_EQ(b.worker.m_pickCount, 1.0);
        EXPECT_EQ(b.shot(10), 0.0f); // not the last iteration
    }
    // The scale tightens from iteration to iteration. The first two values fit 200 / (iteration +
    // 1); at iteration 6 that would be 28.57, and the expected 30 shows that the scale does not
    // fall that far.
    EXPECT_EQ(DelayTimeJob_BigData::dtWeightScale(1), 100.0);
    EXPECT_NEAR(DelayTimeJob_BigData::dtWeightScale(2), 66.67, 0.01);
    EXPECT_EQ(DelayTimeJob_BigData::dtWeightScale(6), 30.0);
}

TEST(DelayTimeJobBigDataThread, LeftOutPicks)
{
    // A killed shot, a branch-0 pick, a pick without velocity and a worker without rows.
    {
        Bench b({{0, 0, 1, 1000, 600}}, 1, 1, 2000, 2000, true);
        b.worker.computeDT();
        // The killed shot keeps the pick out of the station's sums as well, though the station
        // itself is live.
        EXPECT_EQ(b.station(0), 0.0f);
        EXPECT_EQ(b.worker.m_pickCount, 0.0);
        b.worker.computeCrudeVelocities();
        EXPECT_FALSE(b.worker.m_failed);
    }
    {
        Bench b({{0, 0, 0, 1000, 600}, {0, 0, 1, 1000, 600}}, 1, 1, -9999, -9999);
        b.worker.computeDT();
        EXPECT_EQ(b.shot(0), 0.0f);
        // One of the two picks: the branch-0 pick is dropped without being counted as lacking a
        // velocity.
        EXPECT_EQ(b.worker.m_noVelocity, 1);
        b.worker.computeV_UseShtStation();
        EXPECT_EQ(b.shot(0), 0.0f);
        b.worker.computeV_Gradient();
        EXPECT_EQ(b.shot(0), 0.0f);
    }
    {
        Bench b({});
        EXPECT_EQ(b.worker.m_rowCount, 0);
        b.worker.computeV_UseShtStation();
        EXPECT_EQ(b.shot(1), 0.0f);
        // With no pick used, this pass leaves 1e-10 where computeDT leaves 0, so a division by the
        // count stays finite.
        EXPECT_EQ(b.worker.m_pickCount, 1e-10);
        EXPECT_EQ(b.worker.m_sumError, 0.0);
    }
}

TEST(DelayTimeJobBigDataThread, VelocitySums)
{
    // R = T − 1 − 1: R exactly 5 is left out; x 1000, R 400, V_r 3000 gives P 5000 and a shot
    // sample of 2000.
    Bench b({{0, 0, 1, 1000, 7}, {0, 0, 1, 1000, 402}}, 1, 1, 3000, 3000);
    b.worker.m_weightScale = 50;
    b.worker.computeV_UseShtStation();
    EXPECT_EQ(b.shot(0), 1.0f);
    // The used pick runs at 1000 / 0.4 s = 2500; P is twice that, and each end's sample is P less
    // the other end's velocity, 5000 - 3000 = 2000. Dividing slot 3 by slot 1 takes the weight out
    // again.
    EXPECT_NEAR(b.shot(3) / b.shot(1), 2000, 1e-3);
    EXPECT_NEAR(b.station(3) / b.station(1), 2000, 1e-3);

    // Gradient: R 20 is left out, a misfit of exactly 50 ms too, 49 ms is used.
    Bench g({{0, 0, 1, 1000, 22}, {0, 0, 1, 1000, 452}, {0, 0, 1, 1000, 453}});
    g.worker.computeV_Gradient();
    EXPECT_EQ(g.shot(0), 1.0f);
    // The path takes 500 ms at 2000, so R 450 and 451 miss it by 50 and 49. The used pick gives 49
    // ms over 1000, or 0.049.
    EXPECT_NEAR(g.shot(3), 0.049, 1e-6);
    EXPECT_NEAR(g.shot(4), 49, 1e-3);
    EXPECT_EQ(g.worker.m_pickCount, 1.0);
}

TEST(DelayTimeJobBigDataThread, CrudePassChecksOffsets)
{
    Bench ok({{0, 0, 1, 1000, 500}, {0, 1, 1, 1000.5f, 500}});
    // At 1100 the station lies 99.5 from the stored offset of 1000.5 and the pick passes. In the
    // second bench 1100.5 against 1000 is 100.5 apart and fails, so the tolerance lies between the
    // two.
    ok.stations->putDouble(1, static_cast<size_t>(ok.stations->column_index("Easting", DataType::Float64)), 1100);
    auto c = capture([&] { ok.worker.computeCrudeVelocities(); });
    EXPECT_FALSE(ok.worker.m_failed) << c.out;

    Bench bad({{0, 0, 1, 1000, 500}, {0, 1, 1, 1000, 500}});
    bad.worker.m_threadIndex = 3;
    c = capture([&] { bad.worker.computeCrudeVelocities(); });
    EXPECT_TRUE(bad.worker.m_failed);
    EXPECT_EQ(bad.worker.m_failure, "computeCrudeVelocities ERROR  row 1 ThreadIndex 3 off 1100.5 offset 1000");
    EXPECT_TRUE(c.printed(bad.worker.m_failure));
    EXPECT_EQ(c.reports, 0);
}

TEST(DelayTimeJobBigDataThread, OffsetWithError)
{
    Bench b({});
    EXPECT_NEAR(b.worker.offset_with_error(0, 1), 0.0, 1e-12);
    // Besides its return value the call leaves the distance between shot row 0 and station row 1
    // in m_distance.
    EXPECT_NEAR(b.worker.m_distance, 1100.5, 1e-9);
}

// A worker that meets a pick whose offset disagrees with its geometry stops its sweep; the job
// takes its text as the run's failure and leaves the tables as they were.
TEST(DelayTimeJobBigDataThread, CrudeFailureReachesTheJob)
{
    EventReader events;
    auto bench = std::make_shared<Bench>(std::vector<PickSpec>{{0, 0, 1, 1000, 500}, {0, 1, 1, 1000, 500}});
    DelayTimeJob_BigData job(true);
    job.m_branchCount = 1;
    job.m_shotTable = bench->shots;
    job.m_stationTable = bench->stations;
    job.m_shotWrapper = bench->ws;
    job.m_stationWrapper = bench->wr;
    job.m_crudeGrids[1] = VelocityGrid_DT::instance(bench->shots, bench->stations, 100, 1, 0);
    // An aliasing pointer: it points at the worker inside the bench but shares ownership of the
    // whole bench, so the worker is not deleted on its own and the bench lives as long as the job
    // holds it.
    auto worker = std::shared_ptr<DelayTimeJob_BigData_Thread>(bench, &bench->worker);
    job.m_threads.push_back(worker);
    auto c = capture([&] { job.computeCrudeVelocities(0); });
    EXPECT_EQ(job.m_failure, "computeCrudeVelocities ERROR  row 1 ThreadIndex 0 off 1100.5 offset 1000");
    // The failed sweep ends the pass before the velocity column is added to the station table.
    EXPECT_FALSE(job.m_stationTable->column_exists("Velocity_1"));
    EXPECT_EQ(c.reports, 0);
    job.m_threads.clear();
}

TEST(DelayTimeJobBigDataThread, BalancingShiftsBothMeans)
{
    EventReader events;
    // Shots at 10 and stations at 14 meet at the mean, 12: the shots go up by 2 and the stations
    // down by 2. Their sum for a pick stays 24, so the predicted times do not change.
    Bench bench({}, 10, 14);
    DelayTimeJob_BigData job(true);
    job.m_branchCount = 1;
    job.m_shotWrapper = bench.ws;
    job.m_stationWrapper = bench.wr;
    job.balanceDelayTimes();
    EXPECT_NEAR(bench.ws->value(0, 1, 0), 12.0f, 1e-4);
    EXPECT_NEAR(bench.wr->value(0, 1, 0), 12.0f, 1e-4);
    EXPECT_NEAR(bench.wr->value(0, 1, 1), 12.0f, 1e-4);
}
