// The standard delay-time analysis of the large-merge job on the reference line's person's picks,
// measured against the least-squares solution of its own pick equation, t = Ds + Dr + x / V, by
// numpy in /usr/bin/python3 on the very picks the job used (read back from the merge as the job
// reads them). The line (60 m) is shorter than the window's default smoothing window, so the
// least-squares solution has one refractor velocity.

#include "DelayTime/Model_DT.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "JobTestSupport.h"
#include "ReferenceLine.h"
#include "ReferenceLineLeastSquares.h"
#include "ReferenceLineMerge.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

#ifdef QUANDOR_RUNNER
// Branches over 6-60 m and 10-55 m at the window's defaults: the solved refractor velocity (the
// mean over the shots and stations the picks touch) within 3 % of the least-squares velocity, and
// the picks' RMS misfit under the solved model within 1.1 times the least-squares RMS.
TEST(DelayTimeReferenceLine, StandardAnalysisReachesLeastSquares)
{
    const std::string folder = referenceLine();
    if (folder.empty())
        GTEST_SKIP() << "the reference line (pyrefra-profile5) is not in the reference data";
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    const std::string root = QuandorAppData::singleton().m_quandorPath;
    ReferenceLineMerge line(folder, root, "refline");
    ASSERT_EQ(capture([&] { EXPECT_EQ(line.build(), ""); }).reports, 0);
    for (const auto& [low, high] : {std::pair{6.0, 60.0}, std::pair{10.0, 55.0}}) {
        const std::string name = "b" + std::to_string(static_cast<int>(low)) + "_" + std::to_string(static_cast<int>(high));
        SCOPED_TRACE(name);
        ASSERT_TRUE(line.createModel(name, low, high));
        const auto options = line.standardOptions(name);
        const RunnerResult run = runRunner(options, reader);
        ASSERT_EQ(run.status, 0) << run.out.substr(0, 4000);
        ASSERT_EQ(finishedResult(run), "Success") << run.out.substr(0, 8000);
        {
            std::istringstream lines(run.out);
            for (std::string l; std::getline(lines, l);)
                if (l.rfind("DelayTimeJob_BigData::leastSquares", 0) == 0)
                    std::cout << name << ": " << l << std::endl;
        }

        auto merge = line.merge();
        auto model = merge->delayTime(name, true);
        ASSERT_TRUE(model);
        const std::vector<UsedPick> picks = usedPicks(merge, model, options, "Pick_User");
        ASSERT_GT(picks.size(), 500u);
        const LeastSquaresFit ls = leastSquaresOneVelocity(picks, (fs::path(root) / (name + "_picks.txt")).string());
        ASSERT_EQ(ls.status, 0) << ls.out;
        const double lsVelocity = ls.velocity, lsRms = ls.rms;
        ASSERT_EQ(ls.picks, picks.size());

        const ModelMisfit solved = modelMisfit(*model, picks);
        const double velocity = solved.velocity, rms = solved.rms;
        std::cout << name << ": " << picks.size() << " picks; job " << velocity << " m/s, RMS " << rms
                  << " ms; least squares " << lsVelocity << " m/s, RMS " << lsRms << " ms" << std::endl;
        RecordProperty(name, std::to_string(velocity) + " " + std::to_string(rms) + " " + std::to_string(lsVelocity) +
                                 " " + std::to_string(lsRms));
        EXPECT_NEAR(velocity, lsVelocity, 0.03 * lsVelocity);
        EXPECT_LE(rms, 1.1 * lsRms);
    }
}

namespace {

double cellOf(const std::shared_ptr<Table>& t, int64_t row, const std::string& name)
{
    return t->getDouble(static_cast<uint64_t>(row), static_cast<size_t>(t->column_index(name, DataType::Float64)));
}

} // namespace

// The quality columns the standard analysis saves describe the model it saves: each row's
// Error_1 is the mean absolute misfit of its picks under the saved delay times and velocities,
// every pick of the row once and unweighted, Count_1 is the number of those picks, "UpdateError"
// the mean absolute misfit of all of them, and the geometry error of a row the offset its picks'
// refractor times imply against the geometry's, averaged along each pick's azimuth; every figure
// computed here from the saved columns and the picks the job read. No saved delay time is below
// the 0.1 ms floor.
TEST(DelayTimeReferenceLine, QualityColumnsDescribeTheSavedModel)
{
    const std::string folder = referenceLine();
    if (folder.empty())
        GTEST_SKIP() << "the reference line (pyrefra-profile5) is not in the reference data";
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    const std::string root = QuandorAppData::singleton().m_quandorPath;
    ReferenceLineMerge line(folder, root, "refquality");
    ASSERT_EQ(capture([&] { EXPECT_EQ(line.build(), ""); }).reports, 0);
    const std::string name = "quality";
    ASSERT_TRUE(line.createModel(name, 6, 60));
    const auto options = line.standardOptions(name);
    const RunnerResult run = runRunner(options, reader);
    ASSERT_EQ(run.status, 0) << run.out.substr(0, 4000);
    ASSERT_EQ(finishedResult(run), "Success") << run.out.substr(0, 8000);

    auto merge = line.merge();
    auto model = merge->delayTime(name, true);
    ASSERT_TRUE(model);
    const auto shots = model->m_shotTable, stations = model->m_stationTable;
    const std::vector<UsedPick> picks = usedPicks(merge, model, options, "Pick_User");
    ASSERT_GT(picks.size(), 500u);

    struct Row {
        double sumError = 0, count = 0, x = 0, y = 0;
    };
    std::vector<Row> shotRows(shots->row_count()), stationRows(stations->row_count());
    double sumError = 0, count = 0;
    for (const UsedPick& p : picks) {
        const double ds = cellOf(shots, p.shot, "DelayTime_1"), dr = cellOf(stations, p.station, "DelayTime_1");
        const double vs = cellOf(shots, p.shot, "Velocity_1"), vr = cellOf(stations, p.station, "Velocity_1");
        if (ds < -9990 || dr < -9990 || !(vs > 0) || !(vr > 0))
            continue;
        const double residue = p.time - ds - dr;
        const double e = std::fabs(residue - 2000 * p.offset / (vs + vr));
        // The offset the refractor time implies beyond the geometry's, along the pick's azimuth.
        const double az = std::atan2(cellOf(stations, p.station, "Northing") - cellOf(shots, p.shot, "Northing"),
                                     cellOf(stations, p.station, "Easting") - cellOf(shots, p.shot, "Easting"));
        const double d = 0.5 * (vs + vr) * 0.001 * residue - p.offset;
        Row& s = shotRows[size_t(p.shot)];
        Row& r = stationRows[size_t(p.station)];
        s.sumError += e, s.count += 1, s.x -= std::cos(az) * d, s.y -= std::sin(az) * d;
        r.sumError += e, r.count += 1, r.x += std::cos(az) * d, r.y += std::sin(az) * d;
        sumError += e;
        count += 1;
    }
    ASSERT_GT(count, 500);
    double largest = 0;
    int64_t rowsWithPicks = 0;
    for (const auto& [table, rows] : {std::pair{shots, &shotRows}, std::pair{stations, &stationRows}})
        for (size_t r = 0; r < rows->size(); ++r) {
            SCOPED_TRACE(table->name() + " row " + std::to_string(r));
            const Row& q = (*rows)[r];
            const double delay = cellOf(table, int64_t(r), "DelayTime_1");
            EXPECT_TRUE(delay == -9999 || delay >= 0.1f) << delay;
            EXPECT_EQ(cellOf(table, int64_t(r), "Count_1"), q.count);
            const double error = cellOf(table, int64_t(r), "Error_1");
            if (q.count < 1) {
                EXPECT_EQ(error, 0);
                continue;
            }
            ++rowsWithPicks;
            const double expected = q.sumError / q.count;
            largest = std::max(largest, std::fabs(error - expected));
            EXPECT_NEAR(error, expected, 0.01);
            const double x = q.x / q.count, y = q.y / q.count;
            EXPECT_NEAR(cellOf(table, int64_t(r), "GeometryError_Distance"), 1.5 * std::hypot(x, y), 0.01);
        }
    std::cout << "quality columns: " << rowsWithPicks << " rows with picks, largest difference of Error_1 from "
              << "the saved model's mean absolute misfit " << largest << " ms" << std::endl;
    RecordProperty("largestErrorDifference", std::to_string(largest));
    EXPECT_GT(rowsWithPicks, 80);
    EXPECT_NEAR(model->m_options->value_getDouble("UpdateError", -1), sumError / count, 0.01);
}

// Stations without a pick (those of 20 to 25 m, their picks left out) still get a delay time, from
// their neighbours, as before the least-squares passes: each the same value, within the delay
// times of the stations beside them, none at the no-value marker or below the floor; their fold
// and error columns say that no pick measured them.
TEST(DelayTimeReferenceLine, StationsWithoutPicksTakeTheirNeighboursDelayTime)
{
    const std::string folder = referenceLine();
    if (folder.empty())
        GTEST_SKIP() << "the reference line (pyrefra-profile5) is not in the reference data";
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    const std::string root = QuandorAppData::singleton().m_quandorPath;
    ReferenceLineMerge line(folder, root, "refgap");
    const auto inGap = [](double x) { return x >= 20 && x <= 25; };
    std::erase_if(line.picks, [&](const ReferenceLineMerge::Pick& p) { return inGap(p.receiverX); });
    ASSERT_EQ(capture([&] { EXPECT_EQ(line.build(), ""); }).reports, 0);
    const std::string name = "gap";
    ASSERT_TRUE(line.createModel(name, 6, 60));
    const RunnerResult run = runRunner(line.standardOptions(name), reader);
    ASSERT_EQ(run.status, 0) << run.out.substr(0, 4000);
    ASSERT_EQ(finishedResult(run), "Success") << run.out.substr(0, 8000);
    auto model = line.merge()->delayTime(name, true);
    ASSERT_TRUE(model);
    const auto stations = model->m_stationTable;
    std::vector<double> gap;
    double beside = NAN, besideLow = INFINITY, besideHigh = -INFINITY;
    for (int64_t r = 0; r < static_cast<int64_t>(stations->row_count()); ++r) {
        const double x = cellOf(stations, r, "Easting"), delay = cellOf(stations, r, "DelayTime_1");
        if (inGap(x)) {
            gap.push_back(delay);
            EXPECT_EQ(cellOf(stations, r, "Count_1"), 0) << x;
            EXPECT_EQ(cellOf(stations, r, "Error_1"), 0) << x;
        } else if (x > 17 && x < 28) {
            beside = delay;
            besideLow = std::min(besideLow, delay), besideHigh = std::max(besideHigh, delay);
        }
    }
    ASSERT_GE(gap.size(), 2u);
    ASSERT_FALSE(std::isnan(beside)) << "no station beside the gap";
    std::cout << "stations without picks: " << gap.size() << ", delay time " << gap.front() << " ms; beside them "
              << besideLow << " to " << besideHigh << " ms" << std::endl;
    for (const double d : gap) {
        EXPECT_NEAR(d, gap.front(), 0.01);
        EXPECT_GE(d, 0.1f);
        EXPECT_GE(d, besideLow - 0.5);
        EXPECT_LE(d, besideHigh + 0.5);
    }
}

#endif
