// The windows of the main road as their user meets them: the project window over 3 data roots of
// 1,000 merges, the first-break picking window on shots of 2,000 traces x 4,000 samples, the
// delay-time window and the VNS map on the 500-shot merge of 10^5 traces with a delay-time model
// of 100 branch locations and a VNS model of 300 x 300 nodes and 40 levels (also measured at 10
// and 100 times its nodes: 949 x 949 and 3,000 x 3,000, 40 levels). Each window is opened
// through its real path (the start window as the program shows it; the others from the menus and
// tools of the refraction project window, the placement question answered "in tab"), then driven
// by a script of user actions (keys, clicks, tab and map changes, reloads). The AANS window's
// "Import velocity from ASCII" is measured apart, at 1,000, 10,000 and 100,000 points scattered
// over an AANS model of 60 x 60 covered nodes and 30 levels of that merge, and at 100,000 points
// over models of 10 and 100 times its nodes (190 x 190, 600 x 600), imported in place; its
// "Import velocity from SEG-Y" at the same three model sizes, from a volume of one trace every
// two nodes each way. The VNS map's "Export any attribute to ASCII file" is measured apart, on a
// VNS model of 250 x 250 nodes and 100 levels (6.25 million nodes, a listing of 444 MB), its
// listing written on a worker. Each AANS row opens the window on its model, shows the map's display types
// (a depth slice at two depths, a level, the difference of two levels, the 2-D array again), its
// tabs, presses "Reload all data", imports, reloads the map, and closes the window and opens it
// again (on the model the merge then holds: counter reopened_same_model). Both imports, the AANS
// window's opening and reload and the VNS model's reading (at its opening and for "Reload all
// data") run on workers: the stall is what the interface thread is held while they run and when
// their result is shown; the VNS map's reload step lasts until the read is in.
// Counters:
// - first_paint_ms: from the call that opens the window to the end of the event-loop turn in
//   which the window (or a widget inside it) was first painted;
// - longest_stall_ms: the largest gap between two ticks of a 1 ms timer on the interface thread
//   while the script runs (target: at most 200 ms); the label names the action that caused it
//   and the standard error lists the largest gap of every action;
// - longest_stall_cpu_ms: the same gaps in the interface thread's processor time (for guidance on
//   a loaded machine; the target is the wall figure).
// The standard error also gives, per action, the interface thread's page faults and system time
// over the whole action (settling included): fresh memory the action touches is paid there.
// QUANDOR_WINDOW_STALLS_QUICK=1 shrinks every fixture, to check that the program runs (figures
// meaningless). Its own main: the windows need a QApplication (offscreen platform).

#include "AANS/AANS_AnalysisWidget.h"
#include "AANS/AANS_Model.h"
#include "AANS/AANS_ModelWidget.h"
#include "DelayTime/DelayTimeAnalysisWidgets.h"
#include "DelayTime/DelayTimeMapWidget.h"
#include "DelayTime/DelayTimeWidget.h"
#include "DelayTime/Model_DT.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Seismic/SegyDictionary.h"
#include "Graphics/ColorScaleManager.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "Project/BasicQuandorAppWidget.h"
#include "ProgramLogic/MergeBuilder_SeismicDataset.h"
#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/Program_Merge_Collection.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Refraction/RefractionSeismicWidget.h"
#include "Refraction/TabbedWindow.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ComboStringList.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"
#include "VNS/VNSAnalysisWidget.h"
#include "VNS/VNSMapWidget.h"

#include "BenchFiles.h"
#include "BenchMerge.h"
#include "BenchQtMain.h"
#include "BenchSupport.h"
#include "BenchWindowHome.h"
#include "DelayTimeCommon.h"

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QDialog>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <sys/resource.h>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <functional>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

using namespace Velmora;
using namespace QuandorBench;

namespace {

bool quick()
{
    const char* env = std::getenv("QUANDOR_WINDOW_STALLS_QUICK");
    return env && *env && std::string(env) != "0";
}

// ---- sizes: the largest the landed window benchmarks use, or tiny ones for a quick check -------

// ProjectWindow: 3 data roots of 1,000 merges.
int projectRoots() { return 3; }
int projectMerges() { return quick() ? 20 : 1000; }
// GatherRender's largest gather of 2,000 traces (4,000 samples) and PickingItems' 2,000 traces,
// a few shots of it to page through.
int pickingShots() { return quick() ? 3 : 5; }
int pickingTraces() { return quick() ? 100 : 2000; }
int pickingSamples() { return quick() ? 400 : 4000; }
constexpr float kPickingInterval = 1.0f;
constexpr double kStationSpacing = 2.5;
// DelayTimeSyntheticGLI's merge of 500 shots of 200 traces; DelayTimeBranchMaps' 100 branch
// locations on its 51 x 51 grid; VnsIteration's and VnsProducts' 300 x 300 nodes, 40 levels.
int lineShots() { return quick() ? 20 : 500; }
int lineTraces() { return quick() ? 20 : 200; }
constexpr int kLineSamples = 4;
int branchLocations() { return quick() ? 10 : 100; }
int vnsNodes() { return quick() ? 30 : 300; }
// Node counts each way for a model of `scale` times the nodes (levels unchanged).
int scaledNodes(int nodes, int scale) { return static_cast<int>(std::lround(nodes * std::sqrt(double(scale)))); }
int vnsNodes(int scale) { return scaledNodes(vnsNodes(), scale); }
// The models of the sizes measured: "V" (or "A") for the benchmark's own, "V10", "V100" beside it.
std::string scaledName(const char* base, int scale) { return scale == 1 ? base : base + std::to_string(scale); }
int vnsLevels() { return quick() ? 10 : 40; }
// The VNS model of the text export: 250 x 250 nodes of 100 levels, 6.25 million nodes, whose
// listing is 444 MB.
int vnsExportNodes() { return quick() ? 30 : 250; }
int vnsExportLevels() { return quick() ? 10 : 100; }
// The AANS model of the import: nodes every 50, levels every 20 (the quick run: fewer, and a
// tenth of the points).
int aansNodes() { return quick() ? 15 : 60; }
int aansNodes(int scale) { return scaledNodes(aansNodes(), scale); }
int aansLevels() { return quick() ? 8 : 30; }
int64_t aansPoints(int64_t asked) { return quick() ? asked / 10 : asked; }

// After each action the loop runs this long, so that what the action queued (repaints, timers,
// queued signals) runs inside the measured time; after an opening long enough for the windows'
// delayed work (the delay-time window's 1 s and 2 s timers).
constexpr int kSettleMs = 250;
constexpr int kOpenSettleMs = 2500;
constexpr double kPaintBoundMs = 120000;

// ---- the event loop and its stalls -------------------------------------------------------------

// Runs the interface thread's event loop for that long.
void settle(int ms)
{
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A 1 ms timer on the interface thread: every tick ends a gap, charged to the action that runs;
// the largest gap is the longest stall (wall time: the lead measures on a quiet machine). The
// same gaps in the thread's own processor time are kept beside it: on a loaded machine they do
// not count the waits for a processor, so they point at the cause when the wall figure cannot.
class StallMeter {
public:
    StallMeter()
    {
        m_timer.setTimerType(Qt::PreciseTimer);
        m_timer.setInterval(1);
        QObject::connect(&m_timer, &QTimer::timeout, [this] { tick(); });
        m_clock.start();
        m_last = now();
        m_lastCpu = cpuNow();
        getrusage(RUSAGE_THREAD, &m_usage);
        m_timer.start();
    }
    double now() const { return 1e-6 * static_cast<double>(m_clock.nsecsElapsed()); }
    static double cpuNow()
    {
        timespec t{};
        clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
        return 1e3 * static_cast<double>(t.tv_sec) + 1e-6 * static_cast<double>(t.tv_nsec);
    }

    // The gap up to here belongs to the action before; from here on gaps are this action's.
    void begin(const std::string& action)
    {
        tick();
        chargeUsage();
        m_action = action;
        if (std::none_of(m_worst.begin(), m_worst.end(), [&](const auto& w) { return w.name == action; }))
            m_worst.push_back({action});
    }
    void finish()
    {
        tick();
        chargeUsage();
        m_timer.stop();
    }

    double largest() const { return m_largest; }
    const std::string& cause() const { return m_cause; }
    double largestCpu() const { return m_largestCpu; }
    const std::string& causeCpu() const { return m_causeCpu; }
    // Each action's largest gap, in the order the script ran them.
    std::string listing() const
    {
        std::ostringstream out;
        out.precision(1);
        out << std::fixed;
        for (const auto& w : m_worst)
            out << "  " << w.name << ": " << w.gap << " ms (processor " << w.cpuGap << " ms; over the action "
                << w.faults << " page faults, system " << w.systemMs << " ms)\n";
        return out.str();
    }

private:
    void tick()
    {
        const double t = now();
        const double gap = t - m_last;
        m_last = t;
        const double c = cpuNow();
        const double cpuGap = c - m_lastCpu;
        m_lastCpu = c;
        for (auto& w : m_worst)
            if (w.name == m_action) {
                w.gap = std::max(w.gap, gap);
                w.cpuGap = std::max(w.cpuGap, cpuGap);
            }
        if (gap > m_largest) {
            m_largest = gap;
            m_cause = m_action;
        }
        if (cpuGap > m_largestCpu) {
            m_largestCpu = cpuGap;
            m_causeCpu = m_action;
        }
    }

    // The thread's page faults and system time since the last call go to the running action.
    void chargeUsage()
    {
        rusage now{};
        getrusage(RUSAGE_THREAD, &now);
        for (auto& w : m_worst)
            if (w.name == m_action) {
                w.faults += (now.ru_minflt - m_usage.ru_minflt) + (now.ru_majflt - m_usage.ru_majflt);
                w.systemMs += 1e3 * static_cast<double>(now.ru_stime.tv_sec - m_usage.ru_stime.tv_sec) +
                              1e-3 * static_cast<double>(now.ru_stime.tv_usec - m_usage.ru_stime.tv_usec);
            }
        m_usage = now;
    }

    struct Action {
        std::string name;
        double gap = 0;
        double cpuGap = 0;
        long faults = 0;
        double systemMs = 0;
    };

    QTimer m_timer;
    QElapsedTimer m_clock;
    rusage m_usage{};
    double m_last = 0;
    double m_lastCpu = 0;
    double m_largest = 0;
    double m_largestCpu = 0;
    std::string m_action = "(before the script)";
    std::string m_cause;
    std::string m_causeCpu;
    // Per action: its largest gap in wall and in processor time, its page faults and system time.
    std::vector<Action> m_worst;
};

// Notes the first paint event of a widget inside a window of class W.
template <class W>
class PaintWatch : public QObject {
public:
    PaintWatch() { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }
    bool painted() const { return m_painted; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (!m_painted && event->type() == QEvent::Paint && watched->isWidgetType())
            for (auto* w = static_cast<QWidget*>(watched); w; w = w->parentWidget())
                if (qobject_cast<W*>(w)) {
                    m_painted = true;
                    break;
                }
        return false;
    }

private:
    bool m_painted = false;
};

// Answers every modal window the script meets: "OK" where it has one (the tab-or-window
// question keeps its default, "in tab"), otherwise it is rejected; each is named on the error
// output, so that a dialog nobody expected shows.
class ModalAnswerer {
public:
    ModalAnswerer()
    {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { poll(); });
        m_timer.start(2);
    }
    int answered() const { return m_answered; }

private:
    void poll()
    {
        QWidget* modal = QApplication::activeModalWidget();
        if (!modal || modal == m_last.data())
            return;
        m_last = modal;
        ++m_answered;
        for (QPushButton* button : modal->findChildren<QPushButton*>())
            if (button->text().remove('&') == "OK" && button->isVisible()) {
                button->click();
                return;
            }
        std::cerr << "WindowStalls: dialog \"" << modal->windowTitle().toStdString() << "\" rejected" << std::endl;
        if (auto* dialog = qobject_cast<QDialog*>(modal))
            dialog->reject();
        else
            modal->close();
    }

    QTimer m_timer;
    QPointer<QWidget> m_last;
    int m_answered = 0;
};

// The script of one window: its opening, then each action with the loop settling after it.
class Script {
public:
    // Opens the window of class W and waits for its first paint; the first paint in ms, or -1 when
    // none came within the bound.
    // With `ready`, the opening also waits (within the same bound) until its work on workers has
    // ended, before the settling.
    template <class W>
    double open(const std::string& name, const std::function<void()>& opening,
                const std::function<bool()>& ready = {})
    {
        PaintWatch<W> watch;
        m_meter.begin(name);
        const double start = m_meter.now();
        opening();
        while (!watch.painted() && m_meter.now() - start < kPaintBoundMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
        const double paint = watch.painted() ? m_meter.now() - start : -1;
        waitFor(ready, start);
        settle(kOpenSettleMs);
        return paint;
    }
    // With `ready`, the action's work on workers is waited for before the settling.
    void step(const std::string& name, const std::function<void()>& action, const std::function<bool()>& ready = {})
    {
        m_meter.begin(name);
        const double start = m_meter.now();
        action();
        waitFor(ready, start);
        settle(kSettleMs);
    }

    // The counters and the label of the run; false (the run skipped) when the window never painted.
    bool report(benchmark::State& state, const std::string& window, double firstPaint)
    {
        m_meter.finish();
        state.counters["first_paint_ms"] = firstPaint;
        state.counters["longest_stall_ms"] = m_meter.largest();
        state.counters["longest_stall_cpu_ms"] = m_meter.largestCpu();
        state.counters["dialogs_answered"] = m_answers.answered();
        state.counters["load1"] = load1();
        state.SetLabel("longest stall: " + m_meter.cause() + " (in processor time: " + m_meter.causeCpu() + ")");
        std::cerr << "WindowStalls " << window << ": first paint " << firstPaint << " ms, longest stall "
                  << m_meter.largest() << " ms (" << m_meter.cause() << "), in processor time "
                  << m_meter.largestCpu() << " ms (" << m_meter.causeCpu() << "); largest gap per action:\n"
                  << m_meter.listing() << std::flush;
        if (firstPaint < 0) {
            state.SkipWithError("the window was not painted");
            return false;
        }
        return true;
    }

private:
    // The loop runs (its timer ticks counting) until the condition holds or the bound passed.
    void waitFor(const std::function<bool()>& ready, double start)
    {
        if (!ready)
            return;
        QTimer poll;
        poll.start(5);
        while (!ready() && m_meter.now() - start < kPaintBoundMs)
            QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }

    ModalAnswerer m_answers;
    StallMeter m_meter;
};

// ---- synthetic input ---------------------------------------------------------------------------

void mouseMoveTo(QWidget* target, const QPoint& at)
{
    QMouseEvent move(QEvent::MouseMove, QPointF(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &move);
}

void click(QWidget* target, const QPoint& at)
{
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(at), Qt::LeftButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(target, &press);
    QMouseEvent release(QEvent::MouseButtonRelease, QPointF(at), Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(target, &release);
}

void key(QWidget* target, int code, const QString& text = QString())
{
    QKeyEvent press(QEvent::KeyPress, code, Qt::NoModifier, text);
    QApplication::sendEvent(target, &press);
    QKeyEvent release(QEvent::KeyRelease, code, Qt::NoModifier, text);
    QApplication::sendEvent(target, &release);
}

// The pixel of the plot's drawing surface at a world position.
QPoint pixelOf(Painter_CompositeWidget* plot, double x, double y)
{
    const Viewport2D& v = *plot->m_viewport;
    return {PR_Pixels::x(v, x), PR_Pixels::y(v, y)};
}

template <class B>
B* childWithText(QWidget* parent, const QString& text)
{
    for (B* b : parent->findChildren<B*>())
        if (b->text().remove('&') == text || b->toolTip() == text)
            return b;
    return nullptr;
}

QAction* actionWithText(const QList<QAction*>& actions, const QString& text)
{
    for (QAction* a : actions)
        if (a->text().remove('&') == text)
            return a;
    return nullptr;
}

// ---- fixtures ----------------------------------------------------------------------------------

// The list of data roots the windows offer (the merge selections of the geometry tabs list the
// merges of its first root) is kept in the home's defaults, which every run of the program
// shares: each window is measured with the list it finds when it runs alone, whatever ran before.
class RootListKept {
public:
    RootListKept() : m_list(QuandorAppData::singleton().defaults_get()->list_get(WG::QuandorPathList)) {}
    ~RootListKept() { QuandorAppData::singleton().quandorPathList_set(m_list); }
    RootListKept(const RootListKept&) = delete;
    RootListKept& operator=(const RootListKept&) = delete;

private:
    std::vector<std::string> m_list;
};

// The data roots of the project window, made once.
const std::vector<std::string>& projectRootList()
{
    static const std::vector<std::string> made = mergeRoots("projects", projectRoots(), projectMerges());
    return made;
}

// First arrival (ms) at an offset: 3,000 m/s after 20 ms.
double arrivalMs(double offset) { return 20.0 + std::abs(offset) / 3.0; }

// The shot's and the station's line, point and position headers of a gather's traces: the shot on
// line 1, the stations on line 2. Its slots are taken in one order, so every fixture's dictionary
// lists them alike.
class LineHeaders {
public:
    // A point number and its position.
    struct Point {
        double number, x, y, z;
    };

    explicit LineHeaders(GatherDictionary& d)
        : m_shotLine(d.index("Shot", "LineNumber", DataType::Float64)),
          m_shotPoint(d.index("Shot", "PointNumber", DataType::Float64)),
          m_shotX(d.index("Shot", "Easting", DataType::Float64)),
          m_shotY(d.index("Shot", "Northing", DataType::Float64)),
          m_shotZ(d.index("Shot", "Elevation", DataType::Float64)),
          m_stationLine(d.index("Station", "LineNumber", DataType::Float64)),
          m_stationPoint(d.index("Station", "PointNumber", DataType::Float64)),
          m_stationX(d.index("Station", "Easting", DataType::Float64)),
          m_stationY(d.index("Station", "Northing", DataType::Float64)),
          m_stationZ(d.index("Station", "Elevation", DataType::Float64))
    {
    }

    void put(Trace& t, const Point& shot, const Point& station) const
    {
        t.putHeader_Double(m_shotLine, 1);
        t.putHeader_Double(m_shotPoint, shot.number);
        t.putHeader_Double(m_shotX, shot.x);
        t.putHeader_Double(m_shotY, shot.y);
        t.putHeader_Double(m_shotZ, shot.z);
        t.putHeader_Double(m_stationLine, 2);
        t.putHeader_Double(m_stationPoint, station.number);
        t.putHeader_Double(m_stationX, station.x);
        t.putHeader_Double(m_stationY, station.y);
        t.putHeader_Double(m_stationZ, station.z);
    }

private:
    int32_t m_shotLine, m_shotPoint, m_shotX, m_shotY, m_shotZ;
    int32_t m_stationLine, m_stationPoint, m_stationX, m_stationY, m_stationZ;
};

// Merge "Picking" of shot gathers along one line: station i at i x 2.5 m, the shots spread along
// it, a Ricker wavelet at each trace's first arrival in weak noise, picks unset.
bool buildPickingMerge(const std::string& root)
{
    const int shots = pickingShots(), traces = pickingTraces(), samples = pickingSamples();
    const std::string dataset = root + "/Datasets/P";
    std::filesystem::create_directories(root + "/Datasets");
    const auto noise = randomValues(static_cast<size_t>(samples), 11);
    {
        SeismicDatasetBuilder b(dataset, "Shot", "Meters", true);
        std::vector<float> values(static_cast<size_t>(samples));
        for (int s = 0; s < shots; ++s) {
            auto g = Gather::instance(nullptr, nullptr, 0.0f, kPickingInterval, samples);
            auto& d = *g->m_dictionary;
            const LineHeaders headers(d);
            const int32_t pick = d.index("Trace", "Pick_User", DataType::Float64);
            const double shotX = kStationSpacing * traces * (s + 0.5) / shots;
            for (int i = 0; i < traces; ++i) {
                const double stationX = kStationSpacing * i;
                const double arrival = arrivalMs(stationX - shotX);
                for (int k = 0; k < samples; ++k)
                    values[size_t(k)] = 0.05f * noise[size_t((k + 7 * i) % samples)];
                const int centre = static_cast<int>(arrival / kPickingInterval);
                for (int k = std::max(0, centre - 40); k < std::min(samples, centre + 40); ++k) {
                    const double a = M_PI * 30 * (k * kPickingInterval - arrival) / 1000.0;
                    values[size_t(k)] += float((1 - 2 * a * a) * std::exp(-a * a));
                }
                auto t = g->appendTrace();
                headers.put(*t, {10.0 + s, shotX, 0, 100}, {1.0 + i, stationX, 10, 100});
                t->putHeader_Double(pick, -9999);
                t->insertArray(static_cast<unsigned long>(samples), values.data(), true);
                t->m_sampleInterval = kPickingInterval;
            }
            b.add_gather(g);
        }
        b.finish();
    }
    MergeBuilder_SeismicDataset builder;
    builder.datasets = {dataset};
    return builder.build("Picking", root);
}

// The root folder().file(name), the program's data root, with what build made in it; built once
// by the caller's static ("" when it could not be).
std::string builtRoot(const std::string& name, const std::function<bool(const std::string&)>& build)
{
    const std::string r = folder().file(name);
    QuietStdout quiet;
    if (r.empty())
        return std::string();
    QuandorAppData::singleton().path_SetQuandorData(r);
    return build(r) ? r : std::string();
}

// The root of merge "Picking", built once ("" when it could not be built).
const std::string& pickingRoot()
{
    static const std::string root = builtRoot("picking", buildPickingMerge);
    return root;
}

// A delay-time model "DT" of the merge: the benchmarks' 100 branch locations on a 51 x 51 grid.
void createDelayTimeModel(const std::shared_ptr<Program_Merge>& merge)
{
    const std::string folder = merge->path_sub("DelayTime") + "/DT";
    std::filesystem::create_directories(folder);
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, 250, 0, 51, 51);
    auto model = std::make_shared<Model_DT>(folder, "DT", merge->geometry_Shot(), merge->geometry_Station(), grid);
    model->branch_set(delayTimeBranches(branchLocations()));
    model->geom_columnInit("Velocity_0", 800);
    model->save_all();
}

// A VNS model of the merge on nodes every 25 with every node covered, levels every 25,
// v = 1000 + depth: `name` of nodes x nodes columns and `levels` levels; made once.
void createVnsModel(const std::shared_ptr<Program_Merge>& merge, const std::string& name, int nodes, int levels)
{
    const std::string folder = merge->path_sub("VNS") + "/" + name;
    if (std::filesystem::exists(folder + "/"))
        return;
    std::filesystem::create_directories(folder);
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, 25, 0, nodes, nodes);
    grid->arrayBool2D_get("RayPath_Coverage", false)->clear(true);
    auto depths = Array_Float_1D::instance(static_cast<uint64_t>(levels));
    depths->confirm_length(static_cast<uint64_t>(levels));
    for (int k = 0; k < levels; ++k)
        depths->put(static_cast<uint64_t>(k), 25.0f * static_cast<float>(k));
    auto model = std::make_shared<TomoVNS>(folder, name, merge->geometry_Shot(), merge->geometry_Station(), grid, depths);
    auto slowness = model->threeD_Get("Slowness");
    for (int i = 0; i < nodes; ++i)
        for (int j = 0; j < nodes; ++j)
            for (int k = 0; k < model->m_nodeCountZ; ++k)
                slowness->put(i, j, k, float(1000.0 / (1000.0 + 25.0 * k)));
    model->threeD_save();
}

// "V" of the benchmark's nodes, or of `scale` times them.
void createVnsModel(const std::shared_ptr<Program_Merge>& merge, int scale = 1)
{
    createVnsModel(merge, scaledName("V", scale), vnsNodes(scale), vnsLevels());
}

// The root of merge "M" (bench/BenchMerge.h) with its models "DT" and "V", built once.
const std::string& lineRoot()
{
    static const std::string root = builtRoot("line", [](const std::string& r) {
        if (!buildMerge(r, lineShots(), lineTraces(), kLineSamples))
            return false;
        auto merge = Program_Merge_Collection::singleton().merge("M", r);
        if (!merge)
            return false;
        createDelayTimeModel(merge);
        createVnsModel(merge);
        return true;
    });
    return root;
}

// An AANS model of the merge on nodes every 50 with every node covered, a flat surface at 995
// and levels every 20 from 1000 down, v = 1500 + 0.8 x depth: "A" of the benchmark's nodes, or of
// `scale` times them; made once, with the merge's other models, the first time it is measured.
bool createAansModel(const std::shared_ptr<Program_Merge>& merge, int scale)
{
    const int nodes = aansNodes(scale), levels = aansLevels();
    const std::string name = scaledName("A", scale);
    const std::string folder = merge->path_sub("AANS") + "/" + name;
    if (std::filesystem::exists(folder + "/"))
        return true;
    std::filesystem::create_directories(folder);
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, 50, 0, nodes, nodes);
    grid->arrayBool2D_get("RayPath_Coverage", false)->clear(true);
    auto model = std::make_shared<AANS_Model>(folder, name, merge->geometry_Shot(), merge->geometry_Station(), grid,
                                              levels, 1000.0, 20.0);
    model->grid_get("Elevation")->clear(995.0f);
    auto slowness = model->threeD_Get("Slowness");
    for (int i = 0; i < nodes; ++i)
        for (int j = 0; j < nodes; ++j)
            for (int k = 0; k < levels; ++k)
                slowness->put(i, j, k, float(1000.0 / (1500.0 + 0.8 * std::max(0.0, 995.0 - (1000.0 - 20.0 * k)))));
    model->threeD_save();
    model->save_base();
    return true;
}

// The root of merge "M" once build has made its model there beside the merge's other models (""
// when the root or the model is not built).
std::string rootWith(const std::function<bool(const std::shared_ptr<Program_Merge>&)>& build)
{
    const std::string& r = lineRoot();
    if (r.empty())
        return std::string();
    QuietStdout quiet;
    QuandorAppData::singleton().path_SetQuandorData(r);
    auto merge = Program_Merge_Collection::singleton().merge("M", r);
    return merge && build(merge) ? r : std::string();
}

// The root of merge "M" with the AANS model of that scale.
std::string aansRoot(int scale)
{
    return rootWith([scale](const std::shared_ptr<Program_Merge>& merge) { return createAansModel(merge, scale); });
}

// The root of merge "M" with the VNS model of that scale.
std::string vnsRoot(int scale)
{
    return rootWith([scale](const std::shared_ptr<Program_Merge>& merge) {
        createVnsModel(merge, scale);
        return true;
    });
}

// The root of merge "M" with the VNS model "VE" of the text export.
std::string vnsExportRoot()
{
    return rootWith([](const std::shared_ptr<Program_Merge>& merge) {
        createVnsModel(merge, "VE", vnsExportNodes(), vnsExportLevels());
        return true;
    });
}

// A text file of `count` points "x,y,z,velocity" scattered over the AANS model of that scale
// (fixed seed), velocity 2000 + 0.5 x depth below the surface; written once per count and scale.
std::string aansPointFile(int64_t count, int scale)
{
    const std::string path =
        folder().file("aans-points-" + std::to_string(count) + "-" + std::to_string(scale) + ".csv");
    if (std::filesystem::exists(path))
        return path;
    const double extent = 50.0 * (aansNodes(scale) - 1), bottom = 1000.0 - 20.0 * (aansLevels() - 1);
    std::mt19937 rng(17);
    std::uniform_real_distribution<double> xy(0, extent), z(bottom, 995.0);
    std::ofstream out(path);
    for (int64_t n = 0; n < count; ++n) {
        const double depth = z(rng);
        out << xy(rng) << ',' << xy(rng) << ',' << depth << ',' << 2000 + 0.5 * (995 - depth) << '\n';
    }
    return out ? path : std::string();
}

// A SEG-Y volume over the AANS model of that scale: one trace every two nodes each way (CdpX at
// byte 181, CdpY at 185), 40 IBM samples every 20 from the surface at 995, velocity 2500 + depth;
// with its header map beside it. Written once per scale; the SEG-Y file's path, "" when not.
std::string aansSegyFile(int scale)
{
    const std::string path = folder().file("aans-volume-" + std::to_string(scale) + ".sgy");
    const std::string map = path + ".map.csv";
    if (std::filesystem::exists(path) && std::filesystem::exists(map))
        return path;
    const int nodes = aansNodes(scale), samples = 40;
    const int perSide = (nodes + 1) / 2;
    FILE* file = std::fopen(path.c_str(), "wb");
    if (!file)
        return std::string();
    std::vector<unsigned char> head(3600, 0x40);
    std::fill(head.begin() + 3200, head.end(), 0);
    putBig(&head[3200 + 16], 4000, 2);
    putBig(&head[3200 + 20], static_cast<uint32_t>(samples), 2);
    putBig(&head[3200 + 24], 1, 2);
    std::fwrite(head.data(), 1, head.size(), file);
    std::vector<unsigned char> trace(240 + 4 * size_t(samples));
    for (int k = 0; k < samples; ++k)
        putBig(&trace[240 + 4 * size_t(k)], ibmWord(2500.0 + 20.0 * k), 4);
    for (int i = 0; i < perSide; ++i)
        for (int j = 0; j < perSide; ++j) {
            std::fill(trace.begin(), trace.begin() + 240, 0);
            putBig(&trace[114], static_cast<uint32_t>(samples), 2);
            putBig(&trace[116], 4000, 2);
            putBig(&trace[180], static_cast<uint32_t>(100 * i), 4);
            putBig(&trace[184], static_cast<uint32_t>(100 * j), 4);
            std::fwrite(trace.data(), 1, trace.size(), file);
        }
    const bool written = std::fclose(file) == 0;
    SegyDictionary dictionary;
    dictionary.add("Trace", "CdpX", 180, DataType::Int32, DataType::Float64, 1, 0);
    dictionary.add("Trace", "CdpY", 184, DataType::Int32, DataType::Float64, 1, 0);
    return written && dictionary.saveCSV(map) ? path : std::string();
}

// Fills an import dialog of that title as it is shown, before the modal answerer presses its
// "OK": the line edit beside each label given its text, and "Create new model" unchecked, so the
// import writes the window's model.
class ImportFiller : public QObject {
public:
    ImportFiller(QString title, std::vector<std::pair<QString, QString>> fields)
        : m_title(std::move(title)), m_fields(std::move(fields))
    {
        qApp->installEventFilter(this);
    }
    ~ImportFiller() override { qApp->removeEventFilter(this); }
    // The fields filled (each dialog shown counts its fields again).
    int filled() const { return m_filled; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() != QEvent::Show || !dialog || dialog->windowTitle() != m_title)
            return false;
        for (auto* box : dialog->findChildren<QCheckBox*>())
            if (box->text() == "Create new model")
                box->setChecked(false);
        // The line edit beside the label in its grid.
        for (auto* label : dialog->findChildren<QLabel*>())
            for (const auto& [text, value] : m_fields) {
                auto* grid = label->text() == text ? qobject_cast<QGridLayout*>(label->parentWidget()->layout()) : nullptr;
                if (!grid)
                    continue;
                int row = 0, column = 0, rows = 0, columns = 0;
                grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
                if (auto* edit = grid->itemAtPosition(row, 1)
                                     ? qobject_cast<QLineEdit*>(grid->itemAtPosition(row, 1)->widget())
                                     : nullptr) {
                    edit->setText(value);
                    ++m_filled;
                }
            }
        return false;
    }

private:
    QString m_title;
    std::vector<std::pair<QString, QString>> m_fields;
    int m_filled = 0;
};

// The refraction project window of a merge, shown as the program shows it, settled.
std::unique_ptr<TabbedWindow> projectWindowOf(const std::string& merge, const std::string& root)
{
    QuandorAppData::singleton().path_SetQuandorData(root);
    auto options = DataStore::instance();
    options->value_put("Merge_Name", merge);
    options->value_put("QuandorPath", root);
    auto window = std::make_unique<TabbedWindow>(options, false);
    window->resize(1100, 700);
    window->show();
    settle(kSettleMs);
    return window;
}

// A window whose model is still being read on a worker.
bool opening(const VNSMapWidget* window) { return window->opening(); }
bool opening(const AANS_ModelWidget* window) { return window->opening(); }

// One run of a row on a window opened from the refraction project window of a merge: the project
// window, shown and settled, then the script that drives the window (made after it, so that the
// project's opening is not measured), and the first paint of the window it opens. What the run
// does not find is reported under the row's label and the row skipped.
class ProjectRun {
public:
    ProjectRun(benchmark::State& state, const std::string& merge, const std::string& root, std::string label)
        : project(projectWindowOf(merge, root)), m_state(state), m_label(std::move(label))
    {
    }
    ProjectRun(const ProjectRun&) = delete;
    ProjectRun& operator=(const ProjectRun&) = delete;

    // The window of class W that `trigger` opens as the project's current tab, opened by the
    // script as its action `name`; with `ready`, the opening lasts until ready(window) holds. Null
    // when none opened.
    template <class W>
    W* openTab(const std::string& name, const std::function<void()>& trigger,
               const std::function<bool(W*)>& ready = {})
    {
        W* window = nullptr;
        std::function<bool()> opened;
        if (ready)
            opened = [&] { return ready(window); };
        paint = script.open<W>(
            name,
            [&] {
                trigger();
                window = qobject_cast<W*>(project->m_tabsMain->currentWidget());
            },
            opened);
        return window;
    }

    // A model's window opened through its entry in a project menu, until its model is read on its
    // worker; null (the row skipped with `missing`) when none opened on the model.
    template <class W>
    W* openModel(QMenu* menu, const QString& entry, const char* missing)
    {
        W* window = openTab<W>(
            "open the model",
            [&] {
                if (QAction* model = actionWithText(menu->actions(), entry))
                    model->trigger();
            },
            [](W* w) { return !w || !opening(w); });
        if (!window || !window->model()) {
            skip(missing);
            return nullptr;
        }
        return window;
    }

    // The delay-time window of a model opened through the project window's "Open model" menu;
    // null when none opened.
    DelayTimeWidget* openDelayTime(const QString& name)
    {
        return openTab<DelayTimeWidget>("open the model", [&] {
            QAction* open = actionWithText(project->m_menuDelayTime->actions(), "Open model");
            if (QAction* model = (open && open->menu()) ? actionWithText(open->menu()->actions(), name) : nullptr)
                model->trigger();
        });
    }

    // The entry of the button's menu; null (the row skipped with `missing`) when there is none.
    QAction* menuEntry(QPushButton* button, const QString& text, const char* missing)
    {
        QAction* entry = button && button->menu() ? actionWithText(button->menu()->actions(), text) : nullptr;
        if (!entry)
            skip(missing);
        return entry;
    }

    // The run's counters and label; false (the row skipped) when the window never painted.
    bool report() { return script.report(m_state, m_label, paint); }
    // The run reported, the row skipped for that reason.
    void skip(const char* why)
    {
        report();
        m_state.SkipWithError(why);
    }

    std::unique_ptr<TabbedWindow> project;
    Script script;
    // The first paint of the window the run opened (see Script::open).
    double paint = -1;

private:
    benchmark::State& m_state;
    std::string m_label;
};

// ---- the windows -------------------------------------------------------------------------------

void BM_WindowStalls_project(benchmark::State& state)
{
    windowHome();
    const RootListKept rootList;
    const std::vector<std::string>& roots = projectRootList();
    QuandorAppData::singleton().path_SetQuandorData(roots[0]);
    QuandorAppData::singleton().quandorPathList_set(roots);
    QuietStdout quiet;
    for (auto _ : state) {
        Script script;
        std::unique_ptr<BasicQuandorAppWidget> window;
        // As the program opens it without a launch code.
        const double paint = script.open<BasicQuandorAppWidget>("open", [&] {
            window = std::make_unique<BasicQuandorAppWidget>();
            window->resize(1100, 700);
            window->show();
            window->setWindowTitle("Quandor");
        });
        SimpleTableWidget* table = window->mergeTableWidget();
        const int rows = table->rowCount();
        script.step("reload table", [&] {
            if (auto* reload = childWithText<QToolButton>(window.get(), "Reload table"))
                reload->click();
        });
        auto clickRow = [&](int row) {
            if (row < 0 || row >= table->rowCount() || !table->item(row, 0))
                return;
            table->scrollToItem(table->item(row, 0));
            click(table->viewport(), table->visualItemRect(table->item(row, 0)).center());
        };
        script.step("select the first merge", [&] { clickRow(0); });
        for (int page = 1; page <= 3; ++page)
            script.step("page down " + std::to_string(page), [&] { key(table, Qt::Key_PageDown); });
        script.step("select a merge of the last root", [&] { clickRow(rows - 1); });
        for (int tab = 1; tab < window->tabs()->count(); ++tab)
            script.step("tab " + window->tabs()->tabText(tab).toStdString(), [&] { window->tabs()->setCurrentIndex(tab); });
        script.step("resize", [&] { window->resize(1400, 900); });
        state.counters["merge_selected"] = window->selectedName().empty() ? 0 : 1;
        if (!script.report(state, "project window", paint))
            return;
        if (rows != projectRoots() * projectMerges())
            state.SkipWithError("not every merge was listed");
    }
}

void BM_WindowStalls_picking(benchmark::State& state)
{
    windowHome();
    const RootListKept rootList;
    const std::string& root = pickingRoot();
    if (root.empty()) {
        state.SkipWithError("merge not built");
        return;
    }
    QuietStdout quiet;
    for (auto _ : state) {
        ProjectRun run(state, "Picking", root, "picking");
        Script& script = run.script;
        auto* const picker = run.openTab<RefractionSeismicWidget>("open the picker", [&] {
            if (QAction* tool = actionWithText(run.project->m_toolBar->actions(), "Picker"))
                tool->trigger();
        });
        if (!picker) {
            run.skip("no picking window opened");
            return;
        }
        QWidget* surface = picker->m_gatherPlot->m_painter;
        auto traceX = [&](double share) {
            const auto& g = picker->m_gather;
            if (!g || g->traceCount() == 0)
                return 0.0;
            return g->getTrace(std::min(g->traceCount() - 1, static_cast<int>(share * g->traceCount())), false)->m_worldX;
        };
        // The pointer over the gather at a share of its traces and a time, then the key.
        auto keyOver = [&](int code, const QString& text, double share, double time) {
            mouseMoveTo(surface, pixelOf(picker->m_gatherPlot, traceX(share), time));
            key(surface, code, text);
        };
        const double time = arrivalMs(0.25 * kStationSpacing * pickingTraces());
        script.step("load gather 1000", [&] {
            picker->m_idEdit->setText("1000");
            key(picker->m_idEdit, Qt::Key_Return, "\r");
        });
        for (int next = 1; next < pickingShots(); ++next)
            script.step("next gather " + std::to_string(next), [&] { keyOver(Qt::Key_Up, QString(), 0.5, time); });
        script.step("prior gather", [&] { keyOver(Qt::Key_Down, QString(), 0.5, time); });
        script.step("pick A at a quarter", [&] { keyOver(Qt::Key_A, "a", 0.25, time); });
        script.step("pick A at three quarters", [&] { keyOver(Qt::Key_A, "a", 0.75, time); });
        script.step("kill a pick", [&] { keyOver(Qt::Key_W, "w", 0.5, time); });
        // The keys reached the window: the shown gather holds picks.
        int picked = 0;
        if (picker->m_gather) {
            const int32_t slot = picker->m_gather->m_dictionary->index("Trace", "Pick_User", DataType::Float64);
            for (int i = 0; i < picker->m_gather->traceCount(); ++i)
                picked += picker->m_gather->getTrace(i, false)->getHeader_Double(slot) > 0 ? 1 : 0;
        }
        state.counters["picked_traces"] = picked;
        script.step("zoom", [&] {
            picker->m_gatherPlot->handleZoom(true, traceX(0.2), traceX(0.4), 0, 2 * time);
        });
        script.step("unzoom", [&] { picker->m_gatherPlot->unzoom(); });
        script.step("next gather after picking", [&] { keyOver(Qt::Key_Up, QString(), 0.5, time); });
        const bool loaded = picker->m_gather && picker->m_gather->traceCount() == pickingTraces();
        if (!run.report())
            return;
        if (!loaded)
            state.SkipWithError("the picker shows no gather of every trace");
    }
}

void BM_WindowStalls_delay_time(benchmark::State& state)
{
    windowHome();
    const RootListKept rootList;
    const std::string& root = lineRoot();
    if (root.empty()) {
        state.SkipWithError("merge not built");
        return;
    }
    QuietStdout quiet;
    for (auto _ : state) {
        ProjectRun run(state, "M", root, "delay time");
        Script& script = run.script;
        DelayTimeWidget* const window = run.openDelayTime("DT");
        if (!window || !window->m_tabs) {
            run.skip("no delay-time window opened on the model");
            return;
        }
        DelayTimeMapWidget* map = window->m_mapWidget;
        for (int attribute = 1; attribute < std::min(4, map->m_attributeCombo->count()); ++attribute)
            script.step("map attribute " + map->m_attributeCombo->itemText(attribute).toStdString(),
                        [&] { map->m_attributeCombo->setCurrentIndex(attribute); });
        script.step("cursor over the map", [&] {
            for (int k = 0; k < 5; ++k)
                mouseMoveTo(map->m_plot->m_painter, pixelOf(map->m_plot, 2500.0 * k, 2500.0 * k));
        });
        for (int tab = 1; tab < window->m_tabs->count(); ++tab)
            script.step("tab " + window->m_tabs->tabText(tab).toStdString(), [&] { window->m_tabs->setCurrentIndex(tab); });
        script.step("tab Map view again", [&] { window->m_tabs->setCurrentIndex(0); });
        script.step("refresh all data", [&] {
            if (auto* refresh = childWithText<QPushButton>(window, "Refresh all data"))
                refresh->click();
        });
        run.report();
    }
}

// The end of a map window's display script, the same for the VNS and the AANS map: the 2-D array
// again, every tab and back to the map, and "Reload all data", whose read runs on a worker: the
// step lasts until it is in.
template <class W>
void backToTheArrayTabsAndReload(Script& script, W* window)
{
    script.step("back to the 2-D array", [&] { window->m_rad2D->click(); });
    for (int tab = 1; tab < window->m_tabs->count(); ++tab)
        script.step("tab " + window->m_tabs->tabText(tab).toStdString(), [&] { window->m_tabs->setCurrentIndex(tab); });
    script.step("tab Map again", [&] { window->m_tabs->setCurrentIndex(0); });
    script.step(
        "reload all data",
        [&] {
            if (auto* reload = childWithText<QPushButton>(window, "Reload all data"))
                reload->click();
        },
        [window] { return !window->reading(); });
}

// At the benchmark's model size and at 10 and 100 times its nodes (the argument).
void BM_WindowStalls_vns_map(benchmark::State& state)
{
    windowHome();
    const RootListKept rootList;
    const int scale = static_cast<int>(state.range(0));
    const std::string root = vnsRoot(scale);
    if (root.empty()) {
        state.SkipWithError("merge not built");
        return;
    }
    const QString name = QString::fromStdString(scaledName("V", scale));
    QuietStdout quiet;
    for (auto _ : state) {
        ProjectRun run(state, "M", root, "VNS map");
        Script& script = run.script;
        auto* const window =
            run.openModel<VNSMapWidget>(run.project->m_menuVNS, name, "no VNS map opened on the model");
        if (!window)
            return;
        script.step("layer from the 3-D volume", [&] { window->m_rad3D->click(); });
        // The other volumes the model holds, then back to the first ("Velocity").
        for (int volume = 1; volume < std::min(3, window->m_combo3D->count()); ++volume)
            script.step("volume " + window->m_combo3D->itemText(volume).toStdString(),
                        [&] { window->m_combo3D->setCurrentIndex(volume); });
        script.step("volume " + window->m_combo3D->itemText(0).toStdString(),
                    [&] { window->m_combo3D->setCurrentIndex(0); });
        const int depths = window->m_comboDepth->count();
        for (int depth : {1, depths / 2, depths - 1})
            if (depth > 0 && depth < depths)
                script.step("depth " + window->m_comboDepth->itemText(depth).toStdString(),
                            [&] { window->m_comboDepth->setCurrentIndex(depth); });
        const double extent = 25.0 * (vnsNodes(scale) - 1);
        script.step("cursor over the map", [&] {
            for (int k = 1; k <= 5; ++k)
                mouseMoveTo(window->m_plot->m_painter, pixelOf(window->m_plot, extent * k / 6, extent * k / 6));
        });
        backToTheArrayTabsAndReload(script, window);
        state.counters["map_reloads"] = window->m_reloads;
        state.counters["nodes"] = double(vnsNodes(scale)) * vnsNodes(scale) * vnsLevels();
        run.report();
    }
}

// The VNS map window's "Export any attribute to ASCII file" of "Velocity", the dialog filled as a
// user fills it; the stall is the interface thread's while the worker writes the listing and when
// the closing message shows (the answerer presses "OK"). The listing must be written whole.
void BM_WindowStalls_vns_export(benchmark::State& state)
{
    windowHome();
    const RootListKept rootList;
    const std::string root = vnsExportRoot();
    if (root.empty()) {
        state.SkipWithError("merge not built");
        return;
    }
    const std::string listing = folder().file("vns-export-listing.txt");
    const int64_t nodes = int64_t(vnsExportNodes()) * vnsExportNodes() * vnsExportLevels();
    QuietStdout quiet;
    for (auto _ : state) {
        std::filesystem::remove(listing);
        ProjectRun run(state, "M", root, "VNS export");
        auto* const window =
            run.openModel<VNSMapWidget>(run.project->m_menuVNS, "VE", "no VNS map opened on the model");
        if (!window)
            return;
        VNSAnalysisWidget* bar = window->m_analysisWidget;
        QAction* entry = run.menuEntry(bar ? bar->m_exportButton : nullptr, "Export any attribute to ASCII file",
                                       "no export entry");
        if (!entry)
            return;
        ImportFiller filler("Export to ASCII", {{"File name", QString::fromStdString(listing)}});
        run.script.step("export Velocity to ASCII", [&] { entry->trigger(); }, [bar] { return !bar->exporting(); });
        std::error_code error;
        const auto bytes = std::filesystem::file_size(listing, error);
        state.counters["nodes"] = static_cast<double>(nodes);
        state.counters["listing_MB"] = error ? 0.0 : 1e-6 * static_cast<double>(bytes);
        state.counters["dialog_filled"] = filler.filled();
        if (!run.report())
            return;
        // One line of 71 bytes a node.
        if (error || bytes != static_cast<uintmax_t>(nodes) * 71)
            state.SkipWithError("the listing was not written whole");
        std::filesystem::remove(listing, error);
    }
}

// An import of the AANS window through its "Import" menu, the dialog filled as a user fills it,
// the model of `scale` times the benchmark's nodes; the stall is the interface thread's while the
// workers read and interpolate and when the closing message shows (the answerer presses "OK").
// The middle node's slowness must change.
void runAansImport(benchmark::State& state, int scale, const QString& entry, const std::string& file,
                   const QString& title, const std::vector<std::pair<QString, QString>>& fields,
                   const std::string& stepName)
{
    const std::string root = aansRoot(scale);
    if (root.empty() || file.empty()) {
        state.SkipWithError("merge, model or input file not built");
        return;
    }
    const QString name = QString::fromStdString(scaledName("A", scale));
    const int nodes = aansNodes(scale);
    QuietStdout quiet;
    for (auto _ : state) {
        ProjectRun run(state, "M", root, "AANS import");
        Script& script = run.script;
        TabbedWindow* const project = run.project.get();
        auto* const window =
            run.openModel<AANS_ModelWidget>(project->m_menuAANS, name, "no AANS window opened on the model");
        if (!window)
            return;
        QAction* import =
            run.menuEntry(childWithText<QPushButton>(window->m_analysisWidget, "Import"), entry, "no import entry");
        if (!import)
            return;
        // The display types of the map, as a user looks at the model before importing.
        script.step("layer at a fixed depth", [&] { window->m_radDepth->click(); });
        script.step("depth 100", [&] {
            window->m_depth->setText("100");
            emit window->m_depth->returnPressed();
        });
        script.step("layer at a fixed elevation", [&] { window->m_radElevation->click(); });
        const int levels = window->m_comboElevation->count();
        if (levels > 1)
            script.step("elevation " + window->m_comboElevation->itemText(levels / 2).toStdString(),
                        [&] { window->m_comboElevation->setCurrentIndex(levels / 2); });
        script.step("difference of two levels", [&] {
            window->m_radDifference->click();
            window->m_comboSecond->setCurrentIndex(std::max(0, levels - 1));
        });
        backToTheArrayTabsAndReload(script, window);
        const auto slowness = window->model()->threeD_Get("Slowness");
        const float before = slowness->get(nodes / 2, nodes / 2, aansLevels() / 2);
        ImportFiller filler(title, fields);
        AANS_AnalysisWidget* bar = window->m_analysisWidget;
        script.step(stepName, [&] { import->trigger(); }, [bar] { return !bar->importing(); });
        script.step("reload plot", [&] {
            if (auto* reload = childWithText<QPushButton>(window, "Reload plot"))
                reload->click();
        });
        // The model the merge now holds is as its folder is: a window opened on it again takes it.
        script.step("close the window", [&] { project->close_tab_main(project->m_tabsMain->indexOf(window)); });
        AANS_ModelWidget* again = nullptr;
        script.step(
            "open the model again",
            [&] {
                if (QAction* model = actionWithText(project->m_menuAANS->actions(), name))
                    model->trigger();
                again = qobject_cast<AANS_ModelWidget*>(project->m_tabsMain->currentWidget());
            },
            [&] { return !again || !again->opening(); });
        state.counters["reopened_same_model"] = again && again->model() == window->model() ? 1 : 0;
        state.counters["dialog_filled"] = filler.filled();
        state.counters["nodes"] = double(nodes) * nodes * aansLevels();
        const float after = window->model()->threeD_Get("Slowness")->get(nodes / 2, nodes / 2, aansLevels() / 2);
        if (!run.report())
            return;
        if (!(after != before))
            state.SkipWithError("the import did not change the model");
    }
}

// "Import velocity from ASCII": arguments the model's scale and the points.
void BM_WindowStalls_aans_import(benchmark::State& state)
{
    windowHome();
    const RootListKept rootList;
    const int scale = static_cast<int>(state.range(0));
    const int64_t points = aansPoints(state.range(1));
    const std::string file = aansRoot(scale).empty() ? std::string() : aansPointFile(points, scale);
    state.counters["points"] = static_cast<double>(points);
    runAansImport(state, scale, "Import velocity from ASCII", file, "Import from ASCII file",
                  {{"Select ASCII file", QString::fromStdString(file)}},
                  "import " + std::to_string(points) + " points");
}

// "Import velocity from SEG-Y": the argument the model's scale.
void BM_WindowStalls_aans_segy_import(benchmark::State& state)
{
    windowHome();
    const RootListKept rootList;
    const int scale = static_cast<int>(state.range(0));
    const std::string file = aansRoot(scale).empty() ? std::string() : aansSegyFile(scale);
    const int perSide = (aansNodes(scale) + 1) / 2;
    state.counters["traces"] = double(perSide) * perSide;
    runAansImport(state, scale, "Import velocity from SEG-Y", file, "Import from SEGY file",
                  {{"Select SEGY file", QString::fromStdString(file)},
                   {"Select header map", QString::fromStdString(file + ".map.csv")},
                   {"Surface elevation (ft/m)", "995"},
                   {"Sample spacing (ft/m)", "20"}},
                  "import " + std::to_string(perSide * perSide) + " traces");
}

} // namespace

#include "WindowStallsModels.h"
#include "WindowStallsVns.h"
#include "WindowStallsFiles.h"

BENCHMARK(BM_WindowStalls_project)->Name("BM_WindowStalls/project")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowStalls_picking)->Name("BM_WindowStalls/picking")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowStalls_delay_time)->Name("BM_WindowStalls/delay_time")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
// The VNS map and the AANS imports at the benchmark's model size, 10 and 100 times its nodes.
BENCHMARK(BM_WindowStalls_vns_map)->Name("BM_WindowStalls/vns_map")->ArgName("scale")->Arg(1)->Arg(10)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowStalls_vns_export)->Name("BM_WindowStalls/vns_export")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowStalls_aans_import)->Name("BM_WindowStalls/aans_import")->ArgNames({"scale", "points"})->Args({1, 1000})->Args({1, 10000})->Args({1, 100000})->Args({10, 100000})->Args({100, 100000})->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowStalls_aans_segy_import)->Name("BM_WindowStalls/aans_segy_import")->ArgName("scale")->Arg(1)->Arg(10)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv, [] {
        QApplication::setApplicationName("Quandor");
        QApplication::setOrganizationName("Ostrelka");
        // The windows keep the program's sizes: the offscreen screen is smaller than a user's, so the
        // placement filter that fits windows into the screen stays off, as in the window tests.
        // Deleting a window between the runs must not end anything.
        QApplication::setQuitOnLastWindowClosed(false);
        // As the program starts: the home and the default colour scales; the "Suggested next step"
        // questions stay off, as in the window tests, since they would only add a dialog to answer.
        windowHome();
        QuandorAppData::singleton().suggestions_set(false);
        ColorScaleManager::singleton().generate_defaults();
    });
}
