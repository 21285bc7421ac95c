// The analysis side panels on the interface thread, each beside its peer in the same run where
// there is one (NumPy/SciPy through bench/sidepanels_peer.py):
// - BM_Cepstrum: the cepstrum panel's eight curves of a 4,096-sample trace (the two transforms,
//   O(N log N)) against the same forward and backward steps in NumPy; target within 5× of it;
// - BM_FourierExtrapolation: the extrapolation window's "Fourier" run over 200 traces × 1,000
//   samples (padding 5: 210 × 1,000 cells, transforms of 256 × 1,024) against numpy.fft.fft2 and
//   its inverse of the same padded panel with the same rows and columns zeroed; target within 5×;
// - BM_SlantStack: its "Local radon" run at padding 50 over the same gather, for information,
//   O((ns − 2H)(2H + 1) n) per padding trace with H = 150;
// - BM_DifferenceWindow: "Reload plot" of the column difference window with 10⁵ first-model
//   stations against 10⁵ second-model stations (100-unit bins over 50 km × 50 km), beside
//   scipy.spatial.cKDTree(p = 1) queries of the same counts (timing only: the ring search of the
//   window differs from an exact search near bin edges);
// - BM_StatusTable: the status table rebuilt over 1,000 status files of ten lines each,
//   O(files × lines).
// Each operation runs on the interface thread: its time is the event-loop stall it causes (target
// under 200 ms on the test fixtures). Reported with the load average at the start.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Project/MPIWidget.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/CepstrumWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/ExtrapolationTestWidget.h"
#include "Shared/GeometryWidget_Difference.h"
#include "Shared/ModelGeometry_ColumnWidget.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include "BenchQtMain.h"
#include "BenchSupport.h"
#include "BenchWindowHome.h"

#include <QComboBox>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>

using namespace Velmora;
using namespace QuandorBench;

namespace {

double peerSeconds(const std::vector<std::string>& args, const std::string& name)
{
    std::vector<std::string> argv = {"/usr/bin/python3", peerScript("sidepanels_peer.py")};
    argv.insert(argv.end(), args.begin(), args.end());
    std::string out;
    if (!runForOutput(argv, "SidePanels", out))
        return 0;
    return peerValues(out)[name + "_seconds"];
}

void report(benchmark::State& state, double load, double seconds, double peer)
{
    state.counters["ms"] = 1000 * seconds;
    if (peer > 0) {
        state.counters["peer_ms"] = 1000 * peer;
        state.counters["ratio_to_peer"] = seconds / peer;
    }
    state.counters["load1"] = load;
}

void BM_Cepstrum(benchmark::State& state)
{
    windowHome();
    const auto n = static_cast<size_t>(state.range(0));
    const std::vector<float> values = randomValues(n, 1);
    auto trace = Array_Float_1D::instance(n);
    trace->insertArray(n, values.data(), true);
    CepstrumWidget panel(nullptr);
    {
        QuietStdout quiet;
        panel.insert_array(trace, 2.0); // work arrays made before timing
    }
    for (auto _ : state) {
        const double load = load1();
        double seconds = 0;
        {
            QuietStdout quiet;
            seconds = bestOfThree(state, [&] { return secondsOf([&] { panel.insert_array(trace, 2.0); }); });
        }
        report(state, load, seconds, peerSeconds({"cepstrum", std::to_string(n)}, "cepstrum"));
    }
}
BENCHMARK(BM_Cepstrum)->Arg(4096)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// traces × samples at 4 ms from 0, a few dipping events in noise, with the trend header.
std::shared_ptr<Gather> benchGather(int traces, int samples)
{
    auto g = Gather::instance(nullptr, nullptr, 0, 4, samples);
    g->m_dictionary->index("Trace", "Trend_Time", DataType::Float64);
    std::mt19937 random(7);
    std::normal_distribution<float> noise(0, 0.05f);
    std::vector<float> s(static_cast<size_t>(samples));
    for (int i = 0; i < traces; ++i) {
        for (int k = 0; k < samples; ++k) {
            double v = noise(random);
            for (const double c : {200.0 + 0.5 * i, 450.0 + 1.5 * i, 700.0 - i})
                v += std::exp(-(k - c) * (k - c) / 20.0);
            s[size_t(k)] = float(v);
        }
        g->appendTrace()->insertArray(static_cast<unsigned long>(samples), s.data(), true);
    }
    return g;
}

ExtrapolationTestWidget& extrapolationWindow(const QString& method, int padding)
{
    static ExtrapolationTestWidget* window = [] {
        auto* w = new ExtrapolationTestWidget;
        w->setGather(benchGather(200, 1000));
        w->m_minTime->setText("0");
        w->m_sampleCount->setText("1000");
        w->m_noiseLimit->setText("1.0");
        return w;
    }();
    window->m_method->setCurrentIndex(window->m_method->findText(method));
    window->m_padding->setText(QString::number(padding));
    return *window;
}

void BM_FourierExtrapolation(benchmark::State& state)
{
    windowHome();
    ExtrapolationTestWidget& w = extrapolationWindow("Fourier", 5);
    {
        QuietStdout quiet;
        w.extrapolate();
    }
    for (auto _ : state) {
        const double load = load1();
        double seconds = 0;
        {
            QuietStdout quiet;
            seconds = bestOfThree(state, [&] { return secondsOf([&] { w.extrapolate(); }); });
        }
        report(state, load, seconds, peerSeconds({"fft2", "210", "1000", "0.4", "0.4"}, "fft2"));
    }
}
BENCHMARK(BM_FourierExtrapolation)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_SlantStack(benchmark::State& state)
{
    windowHome();
    ExtrapolationTestWidget& w = extrapolationWindow("Local radon", int(state.range(0)));
    for (auto _ : state) {
        const double load = load1();
        double seconds = 0;
        {
            QuietStdout quiet;
            seconds = secondsOf([&] { w.extrapolate(); });
        }
        state.SetIterationTime(seconds);
        report(state, load, seconds, 0);
    }
    const double H = 3.0 * double(state.range(0));
    state.counters["interpolations_per_padding_trace"] = (1000 - 2 * H - 1) * (2 * H + 1) * 3;
}
BENCHMARK(BM_SlantStack)->Arg(50)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

// A data root with the merge "bench" and delay-time models "M1" and "M2", each with n stations
// spread at random over 50 km × 50 km and a few shots, made once.
std::string differenceRoot(int n)
{
    static const std::string root = [n] {
        const std::string r = folder().file("difference");
        std::mt19937 random(11);
        std::uniform_real_distribution<double> place(0, 50000);
        for (const char* model : {"M1", "M2"}) {
            const std::string m = r + "/Merges/bench/DelayTime/" + model;
            std::filesystem::create_directories(m);
            std::ofstream(m + "/Description.file") << "bench";
            for (const auto& [name, rows] : {std::pair{"Shot", 10}, std::pair{"Station", n}}) {
                auto t = Table::instance(name, 0);
                const auto e = static_cast<size_t>(t->column_index("Easting", DataType::Float64));
                const auto no = static_cast<size_t>(t->column_index("Northing", DataType::Float64));
                const auto z = static_cast<size_t>(t->column_index("Elevation", DataType::Float64));
                for (int i = 0; i < rows; ++i) {
                    const auto row = static_cast<size_t>(t->row_add());
                    t->putDouble(row, e, place(random));
                    t->putDouble(row, no, place(random));
                    t->putDouble(row, z, place(random) / 100);
                }
                TableFileManager(m + "/" + name + "Table", name).table_save(t);
            }
        }
        return r;
    }();
    return root;
}

void BM_DifferenceWindow(benchmark::State& state)
{
    windowHome();
    const int n = int(state.range(0));
    const std::string root = differenceRoot(n);
    QuandorAppData::singleton().quandorPathList_set({root});
    QuietStdout quietSetUp;
    GeometryWidget_Difference w("");
    for (const auto& [chooser, model] : {std::pair<ModelGeometry_ColumnWidget*, QString>{w.m_first, "M1"},
                                         std::pair<ModelGeometry_ColumnWidget*, QString>{w.m_second, "M2"}}) {
        chooser->m_models->setCurrentIndex(chooser->m_models->findText(model));
        chooser->m_tables->setCurrentIndex(2);
        chooser->m_value->setCurrentIndex(chooser->m_value->findText("Elevation"));
    }
    w.m_maxDistance->setText("1000000");
    for (auto _ : state) {
        const double load = load1();
        const double seconds = bestOfThree(state, [&] { return secondsOf([&] { w.loadPlot(); }); });
        report(state, load, seconds, peerSeconds({"kdtree", std::to_string(n)}, "kdtree"));
    }
    size_t rows = 0;
    for (const auto& t : w.m_diffTables)
        rows += t->row_count();
    if (rows != size_t(n))
        state.SkipWithError("not every first-model station found a second-model one");
}
BENCHMARK(BM_DifferenceWindow)->Arg(100000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

void BM_StatusTable(benchmark::State& state)
{
    windowHome();
    const int files = int(state.range(0));
    const std::string jobs = QuandorAppData::singleton().path_QuandorSubPath("Jobs");
    for (int i = 0; i < files; ++i) {
        std::ofstream out(jobs + "/job" + std::to_string(10000 + i) + ".csv");
        out << "JobName,Tomo run " << i << "\nPID," << 4000 + i << "\nType,MPI\nStatus,Running\nCurrent,Pass 3\n"
            << "Result,\nStartDate,December_19_2026\nEndDate,\nElapsedTime,00:10:00\nPercent," << i % 100 << "\n";
    }
    QuietStdout quiet;
    MPIWidget w;
    for (auto _ : state) {
        const double load = load1();
        const double seconds = bestOfThree(state, [&] { return secondsOf([&] { w.refresh(); }); });
        report(state, load, seconds, 0);
    }
    if (w.m_table->row_count() != uint64_t(files))
        state.SkipWithError("not every status file has a row");
    std::filesystem::remove_all(jobs);
}
BENCHMARK(BM_StatusTable)->Arg(1000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv);
}
