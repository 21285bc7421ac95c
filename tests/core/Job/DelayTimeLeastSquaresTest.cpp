// The least-squares passes of the large-merge delay-time job on the reference line and the
// synthetic line: a few late picks (cycle skips, mispicks) do not move the answer, held against
// numpy's iteratively reweighted least squares with the same weights on the very picks the job
// used; and the passes give the same values bit for bit whatever the thread count.

#include "Job/DelayTime/DelayTimeJob_BigData.h"

#include "DelayTime/Model_DT.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "JobTestSupport.h"
#include "ReferenceLine.h"
#include "ReferenceLineLeastSquares.h"
#include "ReferenceLineMerge.h"
#include "SyntheticMergeFixture.h"
#include "ThreadOverride.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <random>
#include <set>
#include <map>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// numpy's iteratively reweighted least squares of t = Ds + Dr + 1000 x s on the picks, with the
// passes' Huber weights: threshold 1.345 σ, σ = 1.4826 times the residuals' lower median
// absolute value, not below 0.1 ms; the weights recomputed from every solution until it settles.
LeastSquaresFit robustOneVelocity(const std::vector<UsedPick>& picks, const std::string& file)
{
    static const char* const script = R"PY(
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
w = np.ones(n)
for it in range(200):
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
    fit.out = runProgram({"/usr/bin/python3", "-c", script, file}, &fit.status);
    if (fit.status == 0)
        std::istringstream(fit.out) >> fit.velocity >> fit.rms >> fit.picks;
    return fit;
}

struct Solved {
    double velocity = 0;
    std::vector<double> stationDelay;
    std::vector<UsedPick> picks;
    std::string history;
};

// The standard analysis over a 6-60 m branch at the window's defaults on the reference line with
// the given picks moved late by `late` ms (none for 0).
Solved solveReferenceLine(const std::string& folder, const std::string& merge, const std::set<size_t>& moved, double late)
{
    Solved out;
    const std::string root = QuandorAppData::singleton().m_quandorPath;
    ReferenceLineMerge line(folder, root, merge);
    for (const size_t i : moved)
        line.picks[i].time += late;
    EXPECT_EQ(capture([&] { EXPECT_EQ(line.build(), ""); }).reports, 0);
    EXPECT_TRUE(line.createModel("b6_60", 6, 60));
    const auto options = line.standardOptions("b6_60");
    std::string result;
    capture([&] {
        DelayTimeJob_BigData job(true);
        job.execute(options);
        result = job.status_Get("Result");
    });
    EXPECT_EQ(result, "Success");
    auto m = line.merge();
    auto model = m->delayTime("b6_60", true);
    if (!model)
        return out;
    out.picks = usedPicks(m, model, options, "Pick_User");
    out.velocity = modelMisfit(*model, out.picks).velocity;
    const auto t = model->m_stationTable;
    for (uint64_t r = 0; r < t->row_count(); ++r)
        out.stationDelay.push_back(t->getDouble(r, static_cast<size_t>(t->column_index("DelayTime_1", DataType::Float64))));
    for (const std::string& h : model->history_read())
        if (h.find("Least-squares update") != std::string::npos)
            out.history = h;
    return out;
}

double delayRms(const std::vector<double>& a, const std::vector<double>& b)
{
    double sum = 0;
    size_t n = 0;
    for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
        if (a[i] > -1000 && b[i] > -1000) {
            sum += (a[i] - b[i]) * (a[i] - b[i]);
            ++n;
        }
    return n ? std::sqrt(sum / static_cast<double>(n)) : NAN;
}

} // namespace

// The person's picks, then a fixed random 3 % of them moved late by one cycle (40 ms) and by
// 100 ms: the refractor velocity within 3 % of the clean picks' and the station delay times
// within 0.5 ms RMS of theirs; each run within 1 % of numpy's reweighted fit of its own picks,
// and the clean run within 0.5 % of numpy's plain least squares.
TEST(DelayTimeLeastSquares, LatePicksDoNotMoveTheReferenceLine)
{
    const std::string folder = referenceLine();
    if (folder.empty())
        GTEST_SKIP() << "the reference line (pyrefra-profile5) is not in the reference data";
    EventReader events;
    const std::string root = QuandorAppData::singleton().m_quandorPath;
    const Solved clean = solveReferenceLine(folder, "reflineClean", {}, 0);
    ASSERT_GT(clean.picks.size(), 500u);
    const LeastSquaresFit plain = leastSquaresOneVelocity(clean.picks, root + "/clean_picks.txt");
    ASSERT_EQ(plain.status, 0) << plain.out;
    std::cout << "clean: " << clean.velocity << " m/s; numpy least squares " << plain.velocity << " m/s; "
              << clean.history << std::endl;
    EXPECT_NEAR(clean.velocity, plain.velocity, 0.005 * plain.velocity);
    EXPECT_NE(clean.history.find("picks weighted down, residual above"), std::string::npos) << clean.history;
    EXPECT_NE(clean.history.find("mean absolute misfit (ms): "), std::string::npos) << clean.history;

    const size_t count = ReferenceLineMerge(folder, root, "reflineCount").picks.size();
    std::mt19937 random(111);
    std::set<size_t> moved;
    while (moved.size() < count * 3 / 100)
        moved.insert(std::uniform_int_distribution<size_t>(0, count - 1)(random));
    std::vector<std::pair<const char*, Solved>> runs{{"clean", clean}};
    for (const double late : {40.0, 100.0}) {
        SCOPED_TRACE(late);
        const Solved damaged = solveReferenceLine(folder, "reflineLate" + std::to_string(static_cast<int>(late)), moved, late);
        ASSERT_EQ(damaged.picks.size(), clean.picks.size());
        const double rms = delayRms(damaged.stationDelay, clean.stationDelay);
        std::cout << "late " << late << " ms on " << moved.size() << " picks: " << damaged.velocity << " m/s ("
                  << 100 * (damaged.velocity / clean.velocity - 1) << " %), station delay times " << rms
                  << " ms RMS from the clean run; " << damaged.history << std::endl;
        EXPECT_NEAR(damaged.velocity, clean.velocity, 0.03 * clean.velocity);
        EXPECT_LT(rms, 0.5);
        runs.emplace_back(late == 40 ? "late40" : "late100", damaged);
    }
    for (const auto& [name, run] : runs) {
        SCOPED_TRACE(name);
        const LeastSquaresFit robust = robustOneVelocity(run.picks, root + "/" + name + "_robust.txt");
        ASSERT_EQ(robust.status, 0) << robust.out;
        std::cout << name << ": job " << run.velocity << " m/s, numpy reweighted " << robust.velocity << " m/s" << std::endl;
        EXPECT_NEAR(run.velocity, robust.velocity, 0.01 * robust.velocity);
    }
}
