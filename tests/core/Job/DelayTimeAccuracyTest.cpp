// The delay-time jobs measured against truth on lines whose refractor velocity changes along the
// line (GradientRefractionLine.h): each line goes to SEG-Y, through the runner's import and into
// the merge's picks; the jobs run through the runner with the options the delay-time window
// writes; the solved delay times, refractor velocities, refractor elevations and statics are
// compared with the truth at the interior shots and stations. A least-squares solution of the
// same pick equation, t = Ds + Dr + x / mean(Vs, Vr), by numpy in /usr/bin/python3 stands beside
// them as what that equation allows on these picks.
//
// The table: test_core_Job --gtest_filter=DelayTimeAccuracy.TableAgainstTruth

#include "DelayTime/DelayTimeMath.h"
#include "DelayTime/DelayTime_VelocityLimits.h"
#include "DelayTime/DelayTime_VelocityLimits_Entry.h"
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
#include <string>
#include <vector>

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
    std::snprintf(text, sizeof text, "%-40s %7.3f %7.3f  %7.3f %7.3f  %7.3f %7.3f  %7.3f %7.3f  %8.3f", label.c_str(),
                  a.delay.rms(), a.delay.max, a.velocity.rms(), a.velocity.max, a.elevation.rms(), a.elevation.max,
                  a.statics.rms(), a.statics.max, a.pickRms);
    return text;
}

const char* const kHeader =
    "                                         DelayTime_1 ms   Velocity_1 %     Elevation_1 m    Statics_DT ms    picks ms\n"
    "g (per km), job, smoothing, compression    rms     max      rms     max      rms     max      rms     max      rms";

// One line in a merge of its own, with a model per run.
struct SolvedLine {
    // The merge's name begins with the tag, so that the tests of one process keep apart.
    SolvedLine(double gradient, const std::string& tag)
        : line(gradient), mergeName(tag + std::to_string(static_cast<int>(gradient))),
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
                      const std::string& percent, const std::string& compression, std::string* output = nullptr) const
    {
        road.createModel(name);
        road.setWaterVelocity(name, 1501);
        auto options = road.standardOptions(name, className, percent);
        options->value_put("comboCompression", compression);
        const RunnerResult run = runRunner(options, reader);
        if (output)
            *output = run.out;
        if (run.status != 0 || finishedResult(run) != "Success")
            return run.out.substr(0, 20000);
        return "";
    }

    // A partial update of an existing model; its output.
    RunnerResult partial(EventReader& reader, const std::string& name, bool velocity,
                         const std::string& className = "DelayTimeJob_BigData") const
    {
        auto options = road.partialOptions(name, velocity);
        options->value_put("ClassName", className);
        return runRunner(options, reader);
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

// The misfits a gridded run reports: before its first velocity-grid pass and after each pass it
// kept; when it took a pass back, the misfit that pass left and the one after the take-back (-1
// when it took none back).
struct GridPasses {
    std::vector<double> misfits;
    double raised = -1;
    double afterTakeBack = -1;
    std::string text() const
    {
        std::ostringstream t;
        t.precision(4);
        for (size_t i = 0; i < misfits.size(); ++i)
            t << (i ? " -> " : "") << misfits[i];
        if (afterTakeBack >= 0)
            t << " (" << raised << " taken back to " << afterTakeBack << ")";
        return t.str();
    }
};

GridPasses gridPasses(const std::string& out)
{
    GridPasses p;
    const std::string sweep = "DelayTimeJob_Grid::computeV_Grid  error ";
    const std::string back = "DelayTimeJob_Grid::run misfit after the take-back ";
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(back, 0) == 0) {
            p.afterTakeBack = std::atof(line.c_str() + back.size());
        } else if (line.rfind(sweep, 0) == 0 && p.afterTakeBack < 0) {
            p.misfits.push_back(std::atof(line.c_str() + sweep.size()));
        }
    }
    // The take-back's own sweep is the last sweep line and the pass taken back the one before.
    if (p.afterTakeBack >= 0 && p.misfits.size() >= 2) {
        p.misfits.pop_back();
        p.raised = p.misfits.back();
        p.misfits.pop_back();
    }
    return p;
}

// Least squares of the delay times alone under given velocities: t - 2000 x / (Vs + Vr) = Ds + Dr
// over "shotX stationX time Vs Vr" lines; prints the RMS misfit.
const char* const kDelaysOnly = R"PY(
import sys
import numpy as np
d = np.loadtxt(sys.argv[1], ndmin=2)
xs, xr, t, vs, vr = d[:, 0], d[:, 1], d[:, 2], d[:, 3], d[:, 4]
_, si = np.unique(xs, return_inverse=True)
_, ri = np.unique(xr, return_inverse=True)
ns, n = si.max() + 1, len(t)
A = np.zeros((n, ns + ri.max() + 1))
A[np.arange(n), si] = 1.0
A[np.arange(n), ns + ri] = 1.0
b = t - 2000.0 * np.abs(xr - xs) / (vs + vr)
p = np.linalg.lstsq(A, b, rcond=None)[0]
e = A @ p - b
print('%.9f' % np.sqrt(np.mean(e * e)))
)PY";

// The pick misfits the large-merge job's least-squares passes report: the RMS where they start,
// then the robust misfit after each update they keep; whether an update was undone.
struct LeastSquaresPasses {
    std::vector<double> misfits;
    bool undone = false;
    std::string text() const
    {
        std::ostringstream t;
        t.precision(4);
        for (size_t i = 0; i < misfits.size(); ++i)
            t << (i ? " -> " : "") << misfits[i];
        if (undone)
            t << " (the next update undone)";
        return t.str();
    }
};

LeastSquaresPasses leastSquaresPasses(const std::string& out)
{
    LeastSquaresPasses p;
    const std::string start = "DelayTimeJob_BigData::leastSquares picks ";
    const std::string pass = "DelayTimeJob_BigData::leastSquares pass ";
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        if (line.rfind(start, 0) == 0) {
            // The start line gives the robust misfit and then the plain RMS: the RMS is what the
            // saved model is measured by here.
            const size_t rms = line.find(" rms ");
            const size_t at = line.find(" misfit ");
            if (rms != std::string::npos)
                p.misfits.push_back(std::atof(line.c_str() + rms + 5));
            else if (at != std::string::npos)
                p.misfits.push_back(std::atof(line.c_str() + at + 8));
        } else if (line.rfind(pass, 0) == 0) {
            const size_t at = line.find(" misfit ");
            if (at != std::string::npos)
                p.misfits.push_back(std::atof(line.c_str() + at + 8));
        } else if (line.find("DelayTimeJob_BigData::leastSquares update ") == 0) {
            p.undone = true;
        }
    }
    return p;
}

} // namespace

// The accuracy table of both jobs at the window's default options (smoothing 100 % of the branch's
// largest offset, non-linear compression 1.0), at the finest smoothing they allow (10 %), and at
// 10 % without compression, the single-table job at 10 %, and the least-squares reference.
TEST(DelayTimeAccuracy, TableAgainstTruth)
{
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    std::ostringstream table;
    table << kHeader << '\n';
    std::map<std::string, Accuracy> results;
    struct Solution {
        std::string name, className, percent, compression, label;
    };
    const Solution solutions[] = {
        {"big100", "DelayTimeJob_BigData", "100", "2", "large-merge 100 %"},
        {"big10", "DelayTimeJob_BigData", "10", "2", "large-merge 10 %"},
        {"big10n", "DelayTimeJob_BigData", "10", "0", "large-merge 10 %, no compression"},
        {"grid100", "DelayTimeJob_Grid", "100", "2", "gridded 100 %"},
        {"grid10", "DelayTimeJob_Grid", "10", "2", "gridded 10 %"},
        {"grid10n", "DelayTimeJob_Grid", "10", "0", "gridded 10 %, no compression"},
        // The single-table job, which no window starts, with the same options.
        {"single10", "DelayTimeJob", "10", "2", "single-table 10 %"},
    };
    for (const double g : {0.0, 50.0, 100.0, 150.0, 200.0}) {
        // The RMS misfit of each large-merge model on this line, measured on its saved columns.
        std::vector<std::pair<std::string, double>> savedRms;
        SolvedLine l(g, "table");
        const std::string built = l.road.build(reader);
        ASSERT_EQ(built, "") << "g " << g;
        const std::string prefix = "g " + std::to_string(static_cast<int>(g)) + ", ";
        for (const Solution& s : solutions) {
            std::string out;
            const std::string failed = l.solve(reader, s.name, s.className, s.percent, s.compression, &out);
            ASSERT_EQ(failed, "") << s.name << " g " << g;
            const Accuracy a = measure(l.line, l.model(s.name));
            ASSERT_TRUE(a.ok) << s.name << " g " << g;
            results[prefix + s.label] = a;
            table << row(prefix + s.label, a) << '\n';
            if (s.className == "DelayTimeJob_BigData") {
                // The large-merge job's least-squares passes: the model it saved, measured here on
                // every pick, fits them no worse than the model the passes started from.
                const LeastSquaresPasses passes = leastSquaresPasses(out);
                table << "    RMS misfit ms by least-squares pass: " << passes.text() << "; of the saved model "
                      << a.pickRms << '\n';
                ASSERT_GE(passes.misfits.size(), 1u) << s.name << " g " << g;
                EXPECT_LE(a.pickRms, passes.misfits.front() + 1e-4) << s.name << " g " << g;
                savedRms.push_back({s.name, a.pickRms});
            }
            if (s.className != "DelayTimeJob_Grid")
                continue;
            // The gridded job keeps no velocity-grid pass that raised its misfit: the misfits of
            // the passes it kept never rise, and a pass it took back leaves the misfit where the
            // pass found it.
            const GridPasses passes = gridPasses(out);
            table << "    misfit ms by velocity-grid pass: " << passes.text() << '\n';
            ASSERT_GE(passes.misfits.size(), 1u) << s.name << " g " << g;
            for (size_t i = 1; i < passes.misfits.size(); ++i)
                EXPECT_LE(passes.misfits[i], passes.misfits[i - 1]) << s.name << " g " << g << " pass " << i;
            if (passes.afterTakeBack >= 0) {
                EXPECT_NEAR(passes.afterTakeBack, passes.misfits.back(), 1e-3 * passes.misfits.back())
                    << s.name << " g " << g;
            }
        }
        std::string out;
        ASSERT_TRUE(l.leastSquares("ref", out)) << out;
        const Accuracy ref = measure(l.line, l.model("ref"));
        ASSERT_TRUE(ref.ok);
        results[prefix + "least squares"] = ref;
        table << row(prefix + "least squares", ref) << '\n';
        // No saved model fits the picks better than the equation's least-squares solution, which
        // has a velocity of its own at every position.
        for (const auto& [name, rms] : savedRms)
            EXPECT_GE(rms, ref.pickRms - 1e-4) << name << " g " << g;
    }
    std::cout << table.str() << std::flush;
    RecordProperty("table", table.str());

    // What the pick equation allows: the reference fits every line.
    for (const double g : {0, 50, 100, 150, 200}) {
        const Accuracy& ref = results["g " + std::to_string(static_cast<int>(g)) + ", least squares"];
        EXPECT_LT(ref.delay.rms(), 0.2) << g;
        EXPECT_LT(ref.velocity.rms(), 0.2) << g;
    }
    // The finest smoothing of the large-merge job reaches what the pick equation allows: delay
    // times within 0.5 ms RMS of the truth on every line, with compression and without.
    for (const double g : {0, 50, 100, 150, 200})
        for (const char* job : {"large-merge 10 %", "large-merge 10 %, no compression"}) {
            const std::string label = "g " + std::to_string(static_cast<int>(g)) + ", " + job;
            EXPECT_LE(results[label].delay.rms(), 0.5) << label;
        }
    // A constant refractor velocity: the large-merge and the gridded job at the window's options
    // within 0.1 ms and 0.1 %.
    for (const char* label :
         {"g 0, large-merge 100 %", "g 0, large-merge 10 %", "g 0, gridded 100 %", "g 0, gridded 10 %"}) {
        EXPECT_LT(results[label].delay.rms(), 0.1) << label;
        EXPECT_LT(results[label].velocity.rms(), 0.1) << label;
    }
}

// Velocity limits below the line's refractor velocity (2200): the passes before the least-squares
// ones clip every velocity to them and fit the delay times to the clipped velocities; the
// least-squares step, which knows no limits, moves the delay times with the velocities it asks
// for, the limits hold the velocities back, and the step raises the misfit at its full length and
// at its shorter ones, so it is undone. The saved model, measured here, fits the picks exactly as
// well as the model the passes started from, its history says that no weighted step was kept,
// and every saved velocity keeps to the limits.
TEST(DelayTimeAccuracy, AStepThatRaisesTheMisfitIsTakenBack)
{
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    SolvedLine l(0, "takeback");
    ASSERT_EQ(l.road.build(reader), "");
    const std::string name = "limited";
    l.road.createModel(name);
    l.road.setWaterVelocity(name, 1501);
    auto options = l.road.standardOptions(name, "DelayTimeJob_BigData", "100");
    {
        DelayTime_VelocityLimits limits;
        auto e = limits.get(1);
        e->Apply = true;
        e->Minimum = 1800;
        e->Maximum = 1900;
        auto written = Buffer::instance(0);
        limits.serialize(written);
        auto record = std::make_shared<Buffer>(written->m_array, written->m_position);
        record->m_position = 0;
        options->buffer_put("DTVL", record);
    }
    const RunnerResult run = runRunner(options, reader);
    ASSERT_EQ(run.status, 0) << run.out.substr(0, 4000);
    ASSERT_EQ(finishedResult(run), "Success") << run.out.substr(0, 8000);
    const LeastSquaresPasses passes = leastSquaresPasses(run.out);
    ASSERT_GE(passes.misfits.size(), 1u) << run.out.substr(0, 8000);
    const Accuracy saved = measure(l.line, l.model(name));
    ASSERT_TRUE(saved.ok);
    std::cout << "take-back: least-squares passes " << passes.text() << "; the saved model " << saved.pickRms << " ms"
              << std::endl;
    EXPECT_TRUE(passes.undone) << run.out.substr(0, 8000);
    // The first step was taken back: no step of the passes was kept.
    EXPECT_EQ(passes.misfits.size(), 1u) << passes.text();
    EXPECT_NEAR(saved.pickRms, passes.misfits.front(), 1e-4 * passes.misfits.front());
    const auto m = l.model(name);
    // The history names no weighting of picks, since none reached the saved model, and says so.
    std::string history;
    for (const std::string& h : m->history_read())
        if (h.find("Least-squares update") != std::string::npos)
            history = h;
    EXPECT_NE(history.find("no weighted step kept"), std::string::npos) << history;
    EXPECT_EQ(history.find("weighted down"), std::string::npos) << history;
    for (const auto& t : {m->m_shotTable, m->m_stationTable})
        for (uint64_t r = 0; r < t->row_count(); ++r) {
            const double v = cell(t, r, "Velocity_1");
            EXPECT_GE(v, 1800 - 1e-3) << t->name() << " " << r;
            EXPECT_LE(v, 1900 + 1e-3) << t->name() << " " << r;
        }
}

// A velocity-only analysis on a solved model of a line whose refractor velocity rises 150 per km
// leaves neither its reported misfit nor the picks' misfit higher than it found them, and eight
// alternations of velocity-only and delay-only runs stay where the solution was. The single-table
// job, started by its class name, keeps the same rule.
TEST(DelayTimeAccuracy, VelocityOnlyAnalysisNeverEndsWorse)
{
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    SolvedLine l(150, "justv");
    ASSERT_EQ(l.road.build(reader), "");
    for (const std::string className : {"DelayTimeJob_BigData", "DelayTimeJob"}) {
        SCOPED_TRACE(className);
        const std::string name = className == "DelayTimeJob" ? "single" : "big";
        ASSERT_EQ(l.solve(reader, name, className, "10", "2"), "");
        const Accuracy solved = measure(l.line, l.model(name));
        ASSERT_TRUE(solved.ok);
        double worstDelay = 0;
        for (int round = 1; round <= 8; ++round) {
            const Accuracy before = measure(l.line, l.model(name));
            const RunnerResult v = l.partial(reader, name, true, className);
            ASSERT_EQ(v.status, 0) << v.out.substr(0, 4000);
            ASSERT_EQ(finishedResult(v), "Success");
            const Accuracy after = measure(l.line, l.model(name));
            EXPECT_LE(after.pickRms, before.pickRms + 1e-3) << "round " << round;
            if (className == "DelayTimeJob_BigData") {
                // The misfit it reports at its end is no higher than the one its first iteration
                // reported (printed to six digits).
                const std::string first = "DelayTimeJob_BigData::computeV_UseShtStation  iter 1 avg ";
                const size_t at = v.out.find(first);
                ASSERT_NE(at, std::string::npos) << v.out.substr(0, 4000);
                const double started = std::atof(v.out.c_str() + at + first.size());
                const double ended = l.model(name)->m_options->value_getDouble("UpdateError", -1);
                EXPECT_LE(ended, started + 1e-4) << "round " << round;
                if (round == 1) {
                    EXPECT_NE(v.out.find("DelayTimeJob_BigData::computeV_UseShtStation update 1 raised avg from "),
                              std::string::npos);
                    EXPECT_NE(v.out.find("DelayTimeJob_BigData::run velocity-only analysis raised avg from "),
                              std::string::npos);
                }
            }
            const RunnerResult d = l.partial(reader, name, false, className);
            ASSERT_EQ(d.status, 0) << d.out.substr(0, 4000);
            worstDelay = std::max(worstDelay, measure(l.line, l.model(name)).delay.rms());
        }
        EXPECT_LE(worstDelay, 2 * solved.delay.rms());
        EXPECT_LE(measure(l.line, l.model(name)).delay.rms(), 2 * solved.delay.rms());
    }
}

// Where the delay times are right and the velocities are not, the velocity-only analysis still
// mends them: velocities 5 % too high on a solved line of constant refractor velocity come back
// to within 1 %, and its reported misfit falls.
TEST(DelayTimeAccuracy, VelocityOnlyAnalysisStillMendsWrongVelocities)
{
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    SolvedLine l(0, "mend");
    ASSERT_EQ(l.road.build(reader), "");
    ASSERT_EQ(l.solve(reader, "big", "DelayTimeJob_BigData", "100", "2"), "");
    {
        auto m = l.model("big");
        for (const auto& t : {m->m_shotTable, m->m_stationTable}) {
            const auto c = static_cast<size_t>(t->column_index("Velocity_1", DataType::Float64));
            for (uint64_t r = 0; r < t->row_count(); ++r)
                t->putDouble(r, c, 1.05 * t->getDouble(r, c));
        }
        m->geom_columnSave("Velocity_1");
    }
    const Accuracy off = measure(l.line, l.model("big"));
    ASSERT_GT(off.velocity.rms(), 4.9);
    const RunnerResult v = l.partial(reader, "big", true);
    ASSERT_EQ(v.status, 0) << v.out.substr(0, 4000);
    EXPECT_EQ(v.out.find("taken back"), std::string::npos) << v.out.substr(0, 8000);
    EXPECT_EQ(v.out.find("are kept"), std::string::npos);
    const Accuracy mended = measure(l.line, l.model("big"));
    EXPECT_LT(mended.velocity.rms(), 1.0);
    EXPECT_LT(mended.pickRms, off.pickRms / 2);
    const std::string first = "DelayTimeJob_BigData::computeV_UseShtStation  iter 1 avg ";
    const size_t at = v.out.find(first);
    ASSERT_NE(at, std::string::npos);
    EXPECT_LT(l.model("big")->m_options->value_getDouble("UpdateError", -1), std::atof(v.out.c_str() + at + first.size()));
}

// The delay-time-only update reaches the least-squares fit of the delay times under the model's
// velocities, which it keeps: on a solved line whose refractor velocity rises 150 per km, with
// every delay time put 3 ms off first, the picks' RMS misfit ends within 1.1 times numpy's.
TEST(DelayTimeAccuracy, DelayTimeOnlyAnalysisReachesLeastSquares)
{
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    SolvedLine l(150, "justdt");
    ASSERT_EQ(l.road.build(reader), "");
    ASSERT_EQ(l.solve(reader, "big", "DelayTimeJob_BigData", "10", "2"), "");
    {
        auto m = l.model("big");
        for (const auto& t : {m->m_shotTable, m->m_stationTable}) {
            const auto c = static_cast<size_t>(t->column_index("DelayTime_1", DataType::Float64));
            for (uint64_t r = 0; r < t->row_count(); ++r)
                t->putDouble(r, c, t->getDouble(r, c) + (r % 2 ? 3 : -3));
        }
        m->geom_columnSave("DelayTime_1");
    }
    const RunnerResult d = l.partial(reader, "big", false);
    ASSERT_EQ(d.status, 0) << d.out.substr(0, 4000);
    ASSERT_EQ(finishedResult(d), "Success");
    const auto m = l.model("big");
    const auto shotRows = rowsByPosition(m->m_shotTable), stationRows = rowsByPosition(m->m_stationTable);
    const fs::path picks = fs::path(QuandorAppData::singleton().m_quandorPath) / "justdt_picks.txt";
    {
        std::ofstream f(picks);
        f.precision(12);
        for (const auto& p : l.line.picks) {
            const double xs = l.line.shotX[size_t(p.shot)], xr = l.line.stationX[size_t(p.station)];
            const auto s = shotRows.find(std::lround(xs / GradientRefractionLine::Spacing));
            const auto r = stationRows.find(std::lround(xr / GradientRefractionLine::Spacing));
            ASSERT_TRUE(s != shotRows.end() && r != stationRows.end());
            f << xs << ' ' << xr << ' ' << p.time << ' ' << cell(m->m_shotTable, s->second, "Velocity_1") << ' '
              << cell(m->m_stationTable, r->second, "Velocity_1") << '\n';
        }
    }
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", kDelaysOnly, picks.string()}, &status);
    ASSERT_EQ(status, 0) << out;
    const double least = std::atof(out.c_str());
    const Accuracy a = measure(l.line, m);
    std::cout << "delay-time only: RMS " << a.pickRms << " ms, least squares " << least << " ms" << std::endl;
    EXPECT_LE(a.pickRms, 1.1 * least);
}

#endif
