// The file-system monitor over a folder of 10,000 files: updateCurrentStatus() and modified(),
// each against a /usr/bin/python3 os.scandir loop taking every file's size and time, run in the
// same program; the ratio is the figure (target: within 3x).

#include "Project/FileSystemMonitor.h"

#include "BenchFiles.h"
#include "BenchSupport.h"

#include <QElapsedTimer>
#include <QProcess>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kFiles = 10000;

// Creates the folder on the first call and returns the same one afterwards. Nothing here writes to
// it again, which the check for false changes in the modified() benchmark relies on.
const std::string& watched()
{
    static const std::string made = [] {
        const std::string dir = folder().file("watched");
        std::filesystem::create_directories(dir);
        // Each stream is a temporary that closes at the end of its statement, so the files are
        // complete on return. They hold their own number, one to four bytes.
        for (int i = 0; i < kFiles; ++i)
            std::ofstream(dir + "/f" + std::to_string(i) + ".txt") << i;
        return dir;
    }();
    return made;
}

// Seconds per pass of the peer: os.scandir with every entry's stat, timed inside Python.
double peerSeconds(int passes)
{
    // Both places marked %1 take the pass count, so the printed figure is already seconds per
    // pass. Starting Python is not included.
    const QString script = QString("import os, time\n"
                                   "t=time.perf_counter()\n"
                                   "for _ in range(%1):\n"
                                   "    n=0\n"
                                   "    for e in os.scandir(%2):\n"
                                   "        if e.is_file():\n"
                                   "            s=e.stat(); n+=s.st_size+int(s.st_mtime_ns)\n"
                                   "print((time.perf_counter()-t)/%1)\n")
                               .arg(passes)
                               .arg("'" + QString::fromStdString(watched()) + "'");
    QProcess python;
    python.start("/usr/bin/python3", {"-c", script});
    if (!python.waitForFinished(600000) || python.exitCode() != 0)
        return -1;
    return python.readAllStandardOutput().trimmed().toDouble();
}

void report(benchmark::State& state, double ownSeconds)
{
    // The caller's time is already fixed when this runs, so the peer's passes do not count towards
    // it.
    const double peer = peerSeconds(5);
    if (peer > 0)
        state.counters["ratio_to_python_scandir"] = ownSeconds / peer;
    state.counters["load1"] = load1();
}

void BM_FileSystemMonitor_updateCurrentStatus(benchmark::State& state)
{
    FileSystemMonitor monitor;
    // Calling watched() here creates the files before the clock starts.
    monitor.m_paths = {watched()};
    QElapsedTimer clock;
    int64_t passes = 0;
    clock.start();
    for (auto _ : state) {
        monitor.updateCurrentStatus();
        ++passes;
    }
    report(state, double(clock.nsecsElapsed()) * 1e-9 / double(passes));
}
BENCHMARK(BM_FileSystemMonitor_updateCurrentStatus)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_FileSystemMonitor_modified(benchmark::State& state)
{
    FileSystemMonitor monitor;
    monitor.m_paths = {watched()};
    // Takes the status once, untimed, as the state that modified() is then asked about.
    monitor.updateCurrentStatus();
    QElapsedTimer clock;
    int64_t passes = 0;
    bool changed = false;
    clock.start();
    for (auto _ : state) {
        // The call stands on the left of || on purpose: the other way round, the first true would
        // stop further calls and the loop would time nothing.
        changed = monitor.modified() || changed;
        ++passes;
    }
    if (changed)
        state.SkipWithError("an unchanged folder was reported modified");
    report(state, double(clock.nsecsElapsed()) * 1e-9 / double(passes));
}
BENCHMARK(BM_FileSystemMonitor_modified)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

BENCHMARK_MAIN();
