// The least-squares passes of the large-merge delay-time job on the reference line and the
// synthetic line: a few late picks (cycle skips, mispicks) do not move the answer, held against
// numpy's iteratively reweighted least squares with the same weights on the very picks the job
// used; and the passes give the same values bit for bit whatever the thread count.

#include "Job/DelayTime/DT_TableWrapper_Merge.h"
#include "Job/DelayTime/DelayTimeJob_BigData.h"
#include "Job/DelayTime/DelayTimeJob_LeastSquares.h"
#include "Job/DelayTime/DelayTimeJob_Pool.h"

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

#include <algorithm>
#include <fstream>
#include <sstream>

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
        const LeastSquaresFit robust = leastSquaresOneVelocityRobust(run.picks, root + "/" + name + "_robust.txt");
        ASSERT_EQ(robust.status, 0) << robust.out;
        std::cout << name << ": job " << run.velocity << " m/s, numpy reweighted " << robust.velocity << " m/s" << std::endl;
        EXPECT_NEAR(run.velocity, robust.velocity, 0.01 * robust.velocity);
    }
}

namespace {

// Picks of a line: shot and station positions along y = 0 and each pick's rows and time.
struct LinePicks {
    std::vector<double> shotX, stationX;
    std::vector<int32_t> s, r;
    std::vector<float> x, t;
};

// The reference line's person's picks, their times as picked.
LinePicks referencePicks(const std::string& folder)
{
    LinePicks p;
    ReferenceLineMerge line(folder, QuandorAppData::singleton().m_quandorPath, "reflineSolver");
    std::map<int, int32_t> shots, stations;
    for (const auto& [id, x] : line.shotX) {
        shots[id] = static_cast<int32_t>(p.shotX.size());
        p.shotX.push_back(x);
    }
    for (const auto& [id, x] : line.receiverX) {
        stations[id] = static_cast<int32_t>(p.stationX.size());
        p.stationX.push_back(x);
    }
    for (const auto& k : line.picks) {
        const double x = std::fabs(k.receiverX - k.shotX);
        if (x < 6 || x > 60)
            continue;
        p.s.push_back(shots[k.shot]);
        p.r.push_back(stations[k.receiver]);
        p.x.push_back(static_cast<float>(x));
        p.t.push_back(static_cast<float>(k.time));
    }
    return p;
}

// A 2-D line of 300000 picks, enough for ten blocks: stations 5 m apart, a shot at every second,
// offsets 100 to 1500, the refractor speeding up along the line, 0.3 ms of noise and one pick in
// fifty a cycle late.
LinePicks syntheticPicks()
{
    LinePicks p;
    for (int k = 0; k < 2000; ++k)
        p.stationX.push_back(5.0 * k);
    for (int k = 0; k < 1000; ++k)
        p.shotX.push_back(10.0 * k);
    std::mt19937 random(3);
    std::normal_distribution<double> noise(0, 0.3);
    std::uniform_int_distribution<int> station(0, 1999), shot(0, 999), skip(0, 49);
    const auto delay = [](double x) { return 8 + 3 * std::sin(x / 700); };
    while (p.t.size() < 300000) {
        const int a = shot(random), b = station(random);
        const double x = std::fabs(p.stationX[b] - p.shotX[a]);
        if (x < 100 || x > 1500)
            continue;
        const double v = 2000 + 0.05 * (p.stationX[b] + p.shotX[a]) / 2;
        p.s.push_back(a);
        p.r.push_back(b);
        p.x.push_back(static_cast<float>(x));
        p.t.push_back(static_cast<float>(delay(p.shotX[a]) + delay(p.stationX[b]) + 1000 * x / v + noise(random)
                                         + (skip(random) == 0 ? 40 : 0)));
    }
    return p;
}

std::shared_ptr<Table> rows(const std::vector<double>& x)
{
    auto t = Table::instance("rows", x.size());
    const size_t e = static_cast<size_t>(t->column_index("Easting", DataType::Float64));
    const size_t n = static_cast<size_t>(t->column_index("Northing", DataType::Float64));
    for (size_t r = 0; r < x.size(); ++r) {
        t->putDouble(r, e, x[r]);
        t->putDouble(r, n, 0);
    }
    return t;
}

// Three robust passes from a start 5 % slow, the picks handed over in `parts` slices, on a
// machine of `threads` processors, the picks walked in blocks of `blockPicks`: every delay time
// and velocity the passes wrote, and each pass's misfits, as bytes; the threads the passes ran
// on in `used`.
std::string passes(const LinePicks& p, int parts, int threads, int64_t blockPicks, int32_t& used)
{
    ThreadOverride machine(threads);
    auto shotTable = rows(p.shotX), stationTable = rows(p.stationX);
    auto shots = DT_TableWrapper_Merge::instance(shotTable, 1), stations = DT_TableWrapper_Merge::instance(stationTable, 1);
    for (auto* w : {shots.get(), stations.get()})
        for (int64_t r = 0; r < w->m_rowCount; ++r) {
            w->value(0, 1, r) = 8;
            w->value(1, 1, r) = 1950;
        }
    std::vector<DelayTimeJob_LeastSquares::Slice> slices(static_cast<size_t>(parts));
    const size_t n = p.t.size();
    for (size_t i = 0; i < n; ++i) {
        DelayTimeJob_LeastSquares::Slice& s = slices[i * static_cast<size_t>(parts) / n];
        s.s.push_back(p.s[i]);
        s.r.push_back(p.r[i]);
        s.b.push_back(1);
        s.x.push_back(p.x[i]);
        s.t.push_back(p.t[i]);
    }
    DelayTimeJob_Pool pool;
    DelayTimeJob_LeastSquares solver(pool, *shots, *stations, 1, std::move(slices), blockPicks);
    solver.setRadius(1, 500);
    std::string bytes;
    const auto add = [&](const void* data, size_t size) { bytes.append(static_cast<const char*>(data), size); };
    for (int k = 0; k < 3; ++k) {
        if (!solver.solveStep(DelayTimeJob_LeastSquares::Unknowns::Both, 5))
            break;
        solver.applyStep(1, {}, {});
        const DelayTimeJob_LeastSquares::Fit fit = solver.measure();
        const int32_t iterations = solver.lastIterations();
        const double start = solver.startMisfit();
        for (const double v : {fit.rms, fit.meanAbsolute, fit.robust, fit.threshold, start})
            add(&v, sizeof v);
        add(&fit.weightedDown, sizeof fit.weightedDown);
        add(&iterations, sizeof iterations);
    }
    for (auto* w : {shots.get(), stations.get()})
        for (const int attribute : {0, 1})
            add(w->m_valueData[attribute][1], sizeof(float) * static_cast<size_t>(w->m_rowCount));
    used = pool.threads() + 1;
    return bytes;
}

// The passes with one slice on one thread, then in each case's slices on its processors: the
// same bytes, and as many threads as the case's slices, processors and blocks allow (a thread
// takes at least a block of picks).
void expectSameBytes(const LinePicks& p, int64_t blockPicks)
{
    int32_t used = 0;
    const std::string one = passes(p, 1, 1, blockPicks, used);
    ASSERT_FALSE(one.empty());
    EXPECT_EQ(used, 1);
    const auto picks = static_cast<int64_t>(p.t.size());
    // A thread for each block's picks, and never a block shared.
    const auto most = static_cast<int32_t>(std::min((picks + blockPicks - 1) / blockPicks, std::max<int64_t>(1, picks / blockPicks)));
    for (const auto& [parts, threads] : {std::pair{3, 3}, std::pair{16, 15}, std::pair{5, 2}, std::pair{16, 4}}) {
        SCOPED_TRACE(std::to_string(parts) + " slices, " + std::to_string(threads) + " processors");
        const std::string other = passes(p, parts, threads, blockPicks, used);
        EXPECT_EQ(used, std::min({parts, threads, most}));
        ASSERT_EQ(other.size(), one.size());
        size_t differ = 0;
        for (size_t i = 0; i < one.size(); ++i)
            differ += one[i] != other[i];
        EXPECT_EQ(differ, 0u);
    }
}

} // namespace

// The passes' delay times, velocities, misfits and weighting counts are the same bit for bit
// with one thread and one slice, three of each, sixteen slices on fifteen processors (the
// picks of ten blocks keep nine busy) and on four, and five slices on two: the sums do not follow
// the workers or the threads.
TEST(DelayTimeLeastSquares, SameValuesWhateverTheSlicesAndThreadsOnTheSyntheticLine)
{
    const LinePicks p = syntheticPicks();
    ASSERT_GT(static_cast<int64_t>(p.t.size()), 8 * DelayTimeJob_LeastSquares::BlockPicks);
    expectSameBytes(p, DelayTimeJob_LeastSquares::BlockPicks);
}

// The same on the reference line's person's picks (1.5 thousand over 6-60 m), walked in blocks
// of 64 picks so that they keep up to fifteen threads busy.
TEST(DelayTimeLeastSquares, SameValuesWhateverTheSlicesAndThreadsOnTheReferenceLine)
{
    const std::string folder = referenceLine();
    if (folder.empty())
        GTEST_SKIP() << "the reference line (pyrefra-profile5) is not in the reference data";
    const LinePicks p = referencePicks(folder);
    ASSERT_GT(p.t.size(), 15u * 64u);
    expectSameBytes(p, 64);
}
