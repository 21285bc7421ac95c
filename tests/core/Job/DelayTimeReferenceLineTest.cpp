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
namespace {

// Least squares of t = Ds + Dr + 1000 x s (one slowness s) over "shotRow stationRow x t" lines;
// prints the velocity and the RMS misfit.
const char* const kOneVelocity = R"PY(
import sys
import numpy as np
d = np.loadtxt(sys.argv[1], ndmin=2)
s, r, x, t = d[:, 0].astype(int), d[:, 1].astype(int), d[:, 2], d[:, 3]
_, si = np.unique(s, return_inverse=True)
_, ri = np.unique(r, return_inverse=True)
ns, nr, n = si.max() + 1, ri.max() + 1, len(t)
A = np.zeros((n, ns + nr + 1))
A[np.arange(n), si] = 1.0
A[np.arange(n), ns + ri] = 1.0
A[:, -1] = 1000.0 * x
p = np.linalg.lstsq(A, t, rcond=None)[0]
e = A @ p - t
print('%.6f %.6f %d' % (1.0 / p[-1], np.sqrt(np.mean(e * e)), n))
)PY";

struct UsedPick {
    int64_t shot = 0, station = 0;
    double offset = 0, time = 0;
};

// The picks of branch 1 the job reads for the model: the merge's delay-time pick tables as the
// job asks for them, usable as the job counts usable picks.
std::vector<UsedPick> usedPicks(const std::shared_ptr<Program_Merge>& merge, const std::shared_ptr<Model_DT>& model,
                                const std::shared_ptr<DataStore>& options)
{
    std::vector<UsedPick> out;
    capture([&] {
        delayTimeJob_prepBranchLocations(options, *model->m_branch, *merge);
        std::vector<std::shared_ptr<DiskTable>> tables;
        merge->disk_table_dt(tables, "", "Pick_User", model);
        for (const auto& table : tables) {
            if (!table || table->m_totalRows < 1)
                continue;
            auto part = table->table_sequential(0, table->m_totalRows, false, false);
            const auto c = [&](const char* name) { return static_cast<size_t>(part->column_index(name, DataType::Float64)); };
            for (size_t r = 0; r < part->row_count(); ++r) {
                UsedPick p{static_cast<int64_t>(part->getDouble(r, c("ShotRow"))),
                           static_cast<int64_t>(part->getDouble(r, c("StationRow"))), part->getDouble(r, c("Offset")),
                           part->getDouble(r, c("Pick"))};
                if (static_cast<int>(part->getDouble(r, c("Branch"))) == 1 && p.offset > 0 && p.time > 0)
                    out.push_back(p);
            }
        }
    });
    return out;
}

double cell(const std::shared_ptr<Table>& t, uint64_t row, const std::string& name)
{
    return t->getDouble(row, static_cast<size_t>(t->column_index(name, DataType::Float64)));
}

} // namespace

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
        const std::vector<UsedPick> picks = usedPicks(merge, model, options);
        ASSERT_GT(picks.size(), 500u);
        const fs::path file = fs::path(root) / (name + "_picks.txt");
        {
            std::ofstream f(file);
            f.precision(10);
            for (const UsedPick& p : picks)
                f << p.shot << ' ' << p.station << ' ' << p.offset << ' ' << p.time << '\n';
        }
        int status = -1;
        const std::string out = runProgram({"/usr/bin/python3", "-c", kOneVelocity, file.string()}, &status);
        ASSERT_EQ(status, 0) << out;
        double lsVelocity = 0, lsRms = 0;
        size_t lsPicks = 0;
        std::istringstream(out) >> lsVelocity >> lsRms >> lsPicks;
        ASSERT_EQ(lsPicks, picks.size());

        const auto shots = model->m_shotTable, stations = model->m_stationTable;
        double sum2 = 0, velocity = 0;
        std::set<int64_t> shotRows, stationRows;
        for (const UsedPick& p : picks) {
            const double vs = cell(shots, static_cast<uint64_t>(p.shot), "Velocity_1");
            const double vr = cell(stations, static_cast<uint64_t>(p.station), "Velocity_1");
            const double e = cell(shots, static_cast<uint64_t>(p.shot), "DelayTime_1")
                + cell(stations, static_cast<uint64_t>(p.station), "DelayTime_1") + 2000 * p.offset / (vs + vr) - p.time;
            sum2 += e * e;
            shotRows.insert(p.shot);
            stationRows.insert(p.station);
        }
        for (const int64_t r : shotRows)
            velocity += cell(shots, static_cast<uint64_t>(r), "Velocity_1");
        for (const int64_t r : stationRows)
            velocity += cell(stations, static_cast<uint64_t>(r), "Velocity_1");
        velocity /= static_cast<double>(shotRows.size() + stationRows.size());
        const double rms = std::sqrt(sum2 / static_cast<double>(picks.size()));
        std::cout << name << ": " << picks.size() << " picks; job " << velocity << " m/s, RMS " << rms
                  << " ms; least squares " << lsVelocity << " m/s, RMS " << lsRms << " ms" << std::endl;
        RecordProperty(name, std::to_string(velocity) + " " + std::to_string(rms) + " " + std::to_string(lsVelocity) +
                                 " " + std::to_string(lsRms));
        EXPECT_NEAR(velocity, lsVelocity, 0.03 * lsVelocity);
        EXPECT_LE(rms, 1.1 * lsRms);
    }
}

#endif
