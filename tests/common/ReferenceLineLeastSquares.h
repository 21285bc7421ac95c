#pragma once

// The delay-time analysis on the reference line held against numpy's least squares of its own
// pick equation, t = Ds + Dr + 1000 x s (one slowness s: the line is shorter than the smoothing
// window), plain or reweighted as the job's robust updates weigh the picks, on the very picks the
// job used, read back from the merge as the job reads them.

#include "Capture.h"
#include "TestSupport.h"

#include "DelayTime/Model_DT.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Tables/Table.h"

#include <cmath>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace QuandorTest {

struct UsedPick {
    int64_t shot = 0, station = 0;
    double offset = 0, time = 0;
    int32_t branch = 1;
};

// The picks of a branch (0: of every branch) that the job reads for the model, as it asks the
// merge for them with the options it was sent, usable as the job counts usable picks.
inline std::vector<UsedPick> usedPicks(const std::shared_ptr<Velmora::Program_Merge>& merge,
                                       const std::shared_ptr<Velmora::Model_DT>& model,
                                       const std::shared_ptr<Velmora::DataStore>& options, const std::string& version,
                                       int32_t branch = 1)
{
    using namespace Velmora;
    std::vector<UsedPick> out;
    capture([&] {
        delayTimeJob_prepBranchLocations(options, *model->m_branch, *merge);
        std::vector<std::shared_ptr<DiskTable>> tables;
        merge->disk_table_dt(tables, "", version, model);
        for (const auto& table : tables) {
            if (!table || table->m_totalRows < 1)
                continue;
            auto part = table->table_sequential(0, table->m_totalRows, false, false);
            const auto c = [&](const char* name) { return static_cast<size_t>(part->column_index(name, DataType::Float64)); };
            for (size_t r = 0; r < part->row_count(); ++r) {
                UsedPick p{static_cast<int64_t>(part->getDouble(r, c("ShotRow"))),
                           static_cast<int64_t>(part->getDouble(r, c("StationRow"))), part->getDouble(r, c("Offset")),
                           part->getDouble(r, c("Pick")), static_cast<int32_t>(part->getDouble(r, c("Branch")))};
                if ((branch == 0 || p.branch == branch) && p.offset > 0 && p.time > 0)
                    out.push_back(p);
            }
        }
    });
    return out;
}

// numpy's answer: the velocity, the RMS misfit and the number of picks it solved for; the
// script's exit status and output for the failure message.
struct LeastSquaresFit {
    int status = -1;
    std::string out;
    double velocity = 0, rms = 0;
    size_t picks = 0;
};

// The picks written as "shotRow stationRow x t" lines to file and solved by numpy: plain least
// squares of t = Ds + Dr + 1000 x s; robust, an iteratively reweighted least squares with the
// passes' Huber weights (threshold 1.345 σ, σ = 1.4826 times the residuals' lower median absolute
// value, not below 0.1 ms), the weights recomputed from every solution until it settles.
inline LeastSquaresFit leastSquaresOneVelocityFit(const std::vector<UsedPick>& picks, const std::string& file,
                                                  bool robust)
{
    static const char* const script = R"PY(
import sys
import numpy as np
d = np.loadtxt(sys.argv[1], ndmin=2)
robust = sys.argv[2] == 'robust'
s, r, x, t = d[:, 0].astype(int), d[:, 1].astype(int), d[:, 2], d[:, 3]
_, si = np.unique(s, return_inverse=True)
_, ri = np.unique(r, return_inverse=True)
ns, nr, n = si.max() + 1, ri.max() + 1, len(t)
A = np.zeros((n, ns + nr + 1))
A[np.arange(n), si] = 1.0
A[np.arange(n), ns + ri] = 1.0
A[:, -1] = 1000.0 * x
w = np.ones(n)
for it in range(200 if robust else 1):
    p = np.linalg.lstsq(A * np.sqrt(w)[:, None], t * np.sqrt(w), rcond=None)[0]
    e = t - A @ p
    a = np.sort(np.abs(e))
    k = 1.345 * max(0.1, 1.4826 * a[(n - 1) // 2])
    nw = np.minimum(1.0, k / np.maximum(np.abs(e), 1e-300))
    if np.max(np.abs(nw - w)) < 1e-9:
        break
    w = nw
print('%.6f %.6f %d' % (1.0 / p[-1], np.sqrt(np.mean(e * e)), n))
)PY";
    {
        std::ofstream f(file);
        f.precision(10);
        for (const UsedPick& p : picks)
            f << p.shot << ' ' << p.station << ' ' << p.offset << ' ' << p.time << '\n';
    }
    LeastSquaresFit fit;
    fit.out = runProgram({"/usr/bin/python3", "-c", script, file, robust ? "robust" : "plain"}, &fit.status);
    if (fit.status == 0)
        std::istringstream(fit.out) >> fit.velocity >> fit.rms >> fit.picks;
    return fit;
}

inline LeastSquaresFit leastSquaresOneVelocity(const std::vector<UsedPick>& picks, const std::string& file)
{
    return leastSquaresOneVelocityFit(picks, file, false);
}

inline LeastSquaresFit leastSquaresOneVelocityRobust(const std::vector<UsedPick>& picks, const std::string& file)
{
    return leastSquaresOneVelocityFit(picks, file, true);
}

// The solved model beside the picks: the RMS misfit of t = Ds + Dr + 2000 x / (Vs + Vr) and the
// mean refractor velocity over the shots and stations the picks touch.
struct ModelMisfit {
    double rms = NAN, velocity = NAN;
};

inline ModelMisfit modelMisfit(const Velmora::Model_DT& model, const std::vector<UsedPick>& picks)
{
    using namespace Velmora;
    const auto shots = model.m_shotTable, stations = model.m_stationTable;
    const auto cell = [](const std::shared_ptr<Table>& t, int64_t row, const char* name) {
        return t->getDouble(static_cast<uint64_t>(row), static_cast<size_t>(t->column_index(name, DataType::Float64)));
    };
    double sum2 = 0, velocity = 0;
    std::set<int64_t> shotRows, stationRows;
    for (const UsedPick& p : picks) {
        const double vs = cell(shots, p.shot, "Velocity_1"), vr = cell(stations, p.station, "Velocity_1");
        const double e = cell(shots, p.shot, "DelayTime_1") + cell(stations, p.station, "DelayTime_1") +
                         2000 * p.offset / (vs + vr) - p.time;
        sum2 += e * e;
        shotRows.insert(p.shot);
        stationRows.insert(p.station);
    }
    for (const int64_t r : shotRows)
        velocity += cell(shots, r, "Velocity_1");
    for (const int64_t r : stationRows)
        velocity += cell(stations, r, "Velocity_1");
    ModelMisfit m;
    m.velocity = velocity / static_cast<double>(shotRows.size() + stationRows.size());
    m.rms = std::sqrt(sum2 / static_cast<double>(picks.size()));
    return m;
}

} // namespace QuandorTest
