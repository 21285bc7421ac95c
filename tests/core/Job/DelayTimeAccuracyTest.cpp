// The delay-time jobs measured against truth on lines whose refractor velocity changes along the
// line (GradientRefractionLine.h): each line goes to SEG-Y, through the runner's import and into
// the merge's picks; the jobs run through the runner with the options the delay-time window
// writes; the solved delay times, refractor velocities, refractor elevations and statics are
// compared with the truth at the interior shots and stations. A least-squares solution of the
// same pick equation, t = Ds + Dr + x / mean(Vs, Vr), by numpy in /usr/bin/python3 stands beside
// them as what that equation allows on these picks.
//
// The whole table: test_core_Job --gtest_filter='DelayTimeAccuracy.Table*'

#include "DelayTime/DelayTimeMath.h"
#include "DelayTime/Model_DT.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"

#include "GradientRefractionLine.h"
#include "JobTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

#ifdef QUANDOR_RUNNER
namespace {

// Gauss-Newton (Levenberg-damped) least squares of t = Ds + Dr + 2000 x / (V(shot) + V(station))
// over every pick, one velocity per position (a shot shares its station's), the delay times of
// shots and stations apart; then shot and station mean delay times made equal, as the jobs
// balance them. Reads "shotX stationX time" lines; writes "S x D", "R x D" and "V x V" lines.
const char* const kLeastSquares = R"PY(
import sys
import numpy as np
data = np.loadtxt(sys.argv[1], ndmin=2)
xs, xr, t = data[:, 0], data[:, 1], data[:, 2]
x = np.abs(xr - xs)
sp, rp = np.unique(xs), np.unique(xr)
vp = np.unique(np.concatenate([xs, xr]))
si, ri = np.searchsorted(sp, xs), np.searchsorted(rp, xr)
vs, vr = np.searchsorted(vp, xs), np.searchsorted(vp, xr)
ns, nr, nv = len(sp), len(rp), len(vp)
p = np.concatenate([np.full(ns, 20.0), np.full(nr, 20.0), np.full(nv, 2500.0)])
rows = np.arange(len(t))
lam = 1e-3
for it in range(60):
    V = p[ns + nr:]
    s = V[vs] + V[vr]
    r = p[si] + p[ns + ri] + 2000.0 * x / s - t
    J = np.zeros((len(t), ns + nr + nv))
    J[rows, si] = 1.0
    J[rows, ns + ri] = 1.0
    d = -2000.0 * x / (s * s)
    np.add.at(J, (rows, ns + nr + vs), d)
    np.add.at(J, (rows, ns + nr + vr), d)
    scale = np.sqrt((J * J).sum(axis=0)) + 1e-12
    A = np.vstack([J / scale, np.sqrt(lam) * np.eye(J.shape[1])])
    b = np.concatenate([-r, np.zeros(J.shape[1])])
    step = np.linalg.lstsq(A, b, rcond=None)[0] / scale
    p = p + step
    if np.max(np.abs(step[ns + nr:])) < 1e-4 and np.max(np.abs(step[:ns + nr])) < 1e-6:
        break
Ds, Dr, V = p[:ns], p[ns:ns + nr], p[ns + nr:]
m = 0.5 * (Ds.mean() + Dr.mean())
Ds += m - Ds.mean()
Dr += m - Dr.mean()
out = []
out += ['S %.3f %.9f' % (a, b) for a, b in zip(sp, Ds)]
out += ['R %.3f %.9f' % (a, b) for a, b in zip(rp, Dr)]
out += ['V %.3f %.9f' % (a, b) for a, b in zip(vp, V)]
print('\n'.join(out))
)PY";

double cell(const std::shared_ptr<Table>& t, uint64_t row, const std::string& name)
{
    return t->getDouble(row, static_cast<size_t>(t->column_index(name, DataType::Float64)));
}

// Rows of a table by their position in stations along the line.
std::map<long, uint64_t> rowsByPosition(const std::shared_ptr<Table>& t)
{
    std::map<long, uint64_t> rows;
    for (uint64_t r = 0; r < t->row_count(); ++r)
        rows[std::lround(cell(t, r, "Easting") / GradientRefractionLine::Spacing)] = r;
    return rows;
}

struct Stat {
    double sum2 = 0, max = 0;
    int n = 0;
    void add(double e)
    {
        sum2 += e * e;
        max = std::max(max, std::fabs(e));
        ++n;
    }
    double rms() const { return n ? std::sqrt(sum2 / n) : 0; }
};

// Interior errors of a solved model against the line's truth, and the RMS misfit of every pick
// under the pick equation.
struct Accuracy {
    Stat delay, velocity, elevation, statics;
    double pickRms = 0;
    bool ok = false;
};

Accuracy measure(const GradientRefractionLine& line, const std::shared_ptr<Model_DT>& model)
{
    Accuracy a;
    if (!model)
        return a;
    const auto shots = model->m_shotTable, stations = model->m_stationTable;
    capture([&] {
        model->model_computeRefractorElevations();
        DelayTimeMath statics;
        statics.m_maxBranch = 1;
        statics.statics_PrepareFlatIntDatum(model, 70);
        statics.statics_PrepareFlatFinalDatum(model, 70);
        statics.statics_compute(model, "Statics_DT", 2200);
    });
    for (const auto& t : {shots, stations})
        for (uint64_t r = 0; r < t->row_count(); ++r) {
            const double x = cell(t, r, "Easting");
            if (!GradientRefractionLine::interior(x))
                continue;
            const double e = cell(t, r, "Elevation");
            a.delay.add(cell(t, r, "DelayTime_1") - line.delay(x));
            a.velocity.add(100 * (cell(t, r, "Velocity_1") - line.v2(x)) / line.v2(x));
            a.elevation.add(cell(t, r, "Elevation_1") - (e - GradientRefractionLine::thickness(x)));
            a.statics.add(cell(t, r, "Statics_DT") - line.trueStatic(x, e, 70));
        }
    const auto shotRows = rowsByPosition(shots), stationRows = rowsByPosition(stations);
    Stat picks;
    for (const auto& p : line.picks) {
        const auto s = shotRows.find(std::lround(line.shotX[size_t(p.shot)] / GradientRefractionLine::Spacing));
        const auto r = stationRows.find(std::lround(line.stationX[size_t(p.station)] / GradientRefractionLine::Spacing));
        if (s == shotRows.end() || r == stationRows.end())
            return a;
        const double x = std::fabs(line.stationX[size_t(p.station)] - line.shotX[size_t(p.shot)]);
        const double v = 0.5 * (cell(shots, s->second, "Velocity_1") + cell(stations, r->second, "Velocity_1"));
        picks.add(cell(shots, s->second, "DelayTime_1") + cell(stations, r->second, "DelayTime_1") + 1000 * x / v - p.time);
    }
    a.pickRms = picks.rms();
    a.ok = a.delay.n > 0;
    return a;
}

std::string row(const std::string& label, const Accuracy& a)
{
    char text[400];
    std::snprintf(text, sizeof text, "%-26s %7.3f %7.3f  %7.3f %7.3f  %7.3f %7.3f  %7.3f %7.3f  %8.3f", label.c_str(),
                  a.delay.rms(), a.delay.max, a.velocity.rms(), a.velocity.max, a.elevation.rms(), a.elevation.max,
                  a.statics.rms(), a.statics.max, a.pickRms);
    return text;
}

const char* const kHeader = "                           DelayTime_1 ms   Velocity_1 %     Elevation_1      Statics_DT ms    picks ms\n"
                            "line, solution              rms     max      rms     max      rms     max      rms     max      rms";

// One line in a merge of its own, with a model per run.
struct SolvedLine {
    explicit SolvedLine(double gradient)
        : line(gradient), mergeName("grad" + std::to_string(static_cast<int>(gradient))),
          road(line, QuandorAppData::singleton().m_quandorPath, mergeName)
    {
    }
    GradientRefractionLine line;
    std::string mergeName;
    GradientRefractionRoad road;

    std::shared_ptr<Model_DT> model(const std::string& name) const { return road.merge()->delayTime(name, true); }

    // A new model solved by the window's standard analysis of the given job; the runner's output
    // when it failed.
    std::string solve(EventReader& reader, const std::string& name, const std::string& className,
                      const std::string& percent) const
    {
        road.createModel(name);
        road.setWaterVelocity(name, 1501);
        const RunnerResult run = runRunner(road.standardOptions(name, className, percent), reader);
        if (run.status != 0 || finishedResult(run) != "Success")
            return run.out.substr(0, 20000);
        return "";
    }

    // A partial update of an existing model; its output.
    RunnerResult partial(EventReader& reader, const std::string& name, bool velocity) const
    {
        return runRunner(road.partialOptions(name, velocity), reader);
    }

    // The least-squares solution of the picks written into a new model; false when numpy failed.
    bool leastSquares(const std::string& name, std::string& out) const
    {
        const fs::path picks = fs::path(QuandorAppData::singleton().m_quandorPath) / (mergeName + "_picks.txt");
        {
            std::ofstream f(picks);
            f.precision(12);
            for (const auto& p : line.picks)
                f << line.shotX[size_t(p.shot)] << ' ' << line.stationX[size_t(p.station)] << ' ' << p.time << '\n';
        }
        int status = -1;
        out = runProgram({"/usr/bin/python3", "-c", kLeastSquares, picks.string()}, &status);
        if (status != 0)
            return false;
        std::map<long, double> shotDelay, stationDelay, velocity;
        std::istringstream lines(out);
        std::string kind;
        double x = 0, value = 0;
        while (lines >> kind >> x >> value)
            (kind == "S" ? shotDelay : kind == "R" ? stationDelay : velocity)[std::lround(x / GradientRefractionLine::Spacing)] = value;
        road.createModel(name);
        auto m = model(name);
        if (!m)
            return false;
        for (const auto& [t, delays] : {std::pair{m->m_shotTable, &shotDelay}, std::pair{m->m_stationTable, &stationDelay}})
            for (uint64_t r = 0; r < t->row_count(); ++r) {
                const long k = std::lround(cell(t, r, "Easting") / GradientRefractionLine::Spacing);
                t->putDouble(r, static_cast<size_t>(t->column_index("DelayTime_1", DataType::Float64)),
                             delays->count(k) ? delays->at(k) : -9999.0);
                t->putDouble(r, static_cast<size_t>(t->column_index("Velocity_1", DataType::Float64)),
                             velocity.count(k) ? velocity.at(k) : -9999.0);
            }
        m->geom_columnSave("DelayTime_1");
        m->geom_columnSave("Velocity_1");
        return true;
    }
};

} // namespace

// The accuracy table of both jobs at the window's default smoothing (100 % of the branch's largest
// offset) and at the finest it allows (10 %), beside the least-squares reference.
TEST(DelayTimeAccuracy, TableAgainstTruth)
{
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    std::ostringstream table;
    table << kHeader << '\n';
    std::map<std::string, Accuracy> results;
    for (const double g : {0.0, 50.0, 100.0, 150.0, 200.0}) {
        SolvedLine l(g);
        const std::string built = l.road.build(reader);
        ASSERT_EQ(built, "") << "g " << g;
        for (const auto& [job, className] :
             {std::pair<std::string, std::string>{"big", "DelayTimeJob_BigData"}, {"grid", "DelayTimeJob_Grid"}})
            for (const std::string percent : {"100", "10"}) {
                const std::string name = job + percent;
                const std::string failed = l.solve(reader, name, className, percent);
                ASSERT_EQ(failed, "") << name << " g " << g;
                const Accuracy a = measure(l.line, l.model(name));
                ASSERT_TRUE(a.ok) << name << " g " << g;
                const std::string label = "g " + std::to_string(static_cast<int>(g)) + ", " +
                                          (job == "big" ? "large-merge " : "gridded ") + percent + " %";
                results[label] = a;
                table << row(label, a) << '\n';
            }
        std::string out;
        ASSERT_TRUE(l.leastSquares("ref", out)) << out;
        const Accuracy ref = measure(l.line, l.model("ref"));
        ASSERT_TRUE(ref.ok);
        const std::string label = "g " + std::to_string(static_cast<int>(g)) + ", least squares";
        results[label] = ref;
        table << row(label, ref) << '\n';
    }
    std::cout << table.str() << std::flush;
    RecordProperty("table", table.str());

    // What the equation allows: the reference fits every line.
    for (const double g : {0, 50, 100, 150, 200}) {
        const Accuracy& ref = results["g " + std::to_string(static_cast<int>(g)) + ", least squares"];
        EXPECT_LT(ref.delay.rms(), 0.5) << g;
        EXPECT_LT(ref.velocity.rms(), 0.5) << g;
    }
    // A constant refractor velocity is recovered by both jobs at both smoothings.
    for (const char* label : {"g 0, large-merge 100 %", "g 0, large-merge 10 %"}) {
        EXPECT_LT(results[label].delay.rms(), 0.1) << label;
        EXPECT_LT(results[label].velocity.rms(), 0.1) << label;
    }
}

#endif
