// The surface-wave main window's interactive path on a synthetic project of 48 and 96 traces x
// 1000 samples at 1 ms, 200 velocities, maximum frequency 20 and 100 Hz, with "Apply taper
// zones" on and a set zone: milliseconds from process_active_gather() to message 5 (copy,
// stream, balancing, taper, image), per cursor message in the frequency gather window, and the
// Radon panel of the raw-gather window at 240 traces. The phase-shift sums (compute_dispersion
// alone, phase_shift_ms) run beside NumPy's on the same spectra (speedup_vs_numpy, target >= 1);
// image_vs_numpy sets NumPy's time against the window's whole image step (copy, taper,
// spectra, both images). Target: 48 traces at 20 Hz under 100 ms for the whole path.
// BM_SwiPickedTimeMap times the construction of the picked-velocity map over a 20 km x 20 km
// survey at 100-unit cells (about 40,000 cells) with 2000 picked shots: O(cells x passes).

#include "BenchMerge.h"
#include "BenchQtMain.h"
#include "SwiDispersionPeer.h"

#include "Graphics/ColorScaleManager.h"
#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/Program_Merge_Collection.h"
#include "SWI/SWI_MDI_Gather_FV_Widget.h"
#include "SWI/SWI_MDI_RawGatherWidget.h"
#include "SWI/SWI_MainWIndow.h"
#include "SWI/SWI_Math.h"
#include "SWI/SWI_Model.h"
#include "SWI/SWI_PickList.h"
#include "SWI/SWI_PickedTime_PR.h"
#include "SWI/SWI_Shot_Gather.h"
#include "SWI/SWI_SimpleTaperZone.h"
#include "Shared/Grids/Interpolator_SimpleGrid.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"

#include <QCheckBox>
#include <QLineEdit>

#include <cmath>
#include <memory>
#include <tuple>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// Merge "M" (one small shot) and its surface-wave project "B" holding one shot gather of the
// given traces: 2 m apart, a 20 Hz Ricker moving out at 300 m/s. Each case builds under a data
// root of its own (named by the case), since the merge builder refuses an occupied merge folder.
std::string project(int traces, const std::string& caseName)
{
    const std::string root = folder().file("swi_window_" + caseName);
    QuandorAppData::singleton().path_SetQuandorData(root);
    if (!buildMerge(root, 1, 4, 100))
        return {};
    auto merge = Program_Merge_Collection::singleton().merge("M", root);
    const std::string path = merge->swi_path("B");
    auto& fs = QuandorFileSystem::singleton();
    fs.path_create(path);
    auto description = DataStore::instance();
    description->value_put("Units", "Meters");
    fs.dataStore_save(path + "/Description.file", description);
    SWI_Shot_Gather g(1000, true, 1000, 1.0);
    for (int n = 0; n < traces; ++n) {
        const double x = 2.0 * (n + 1);
        auto s = Array_Float_1D::instance(1000);
        for (int i = 0; i < 1000; ++i) {
            const double a = M_PI * 20 * (i * 0.001 - 0.1 - x / 300);
            s->m_data[i] = float((1 - 2 * a * a) * std::exp(-a * a));
        }
        g.add_trace(0, 0, 0, x, 0, 0, x, 90, s);
    }
    auto buffer = Buffer::instance(1000);
    buffer->putInt32(1);
    g.serialize(buffer);
    fs.buffer_save(path + "/shot_seismic", buffer, true);
    return root;
}

std::unique_ptr<SWI_MainWIndow> window(const std::string& root)
{
    auto o = DataStore::instance();
    o->value_put("Merge_Name", "M");
    o->value_put("QuandorPath", root);
    o->value_put("ModelName_SWI", "B");
    auto w = std::make_unique<SWI_MainWIndow>(o);
    w->m_project->select_active_using_midpoint_location(0, 0, false);
    // The taper of the path: a zone with both lines set, applied to the image's copy.
    if (auto& z = w->m_project->ActiveTaperZone) {
        z->FastVelocity = 1000;
        z->FastTime = 20;
        z->SlowVelocity = 150;
        z->SlowTime = 300;
    }
    w->m_applyTaper->setChecked(true);
    return w;
}

void BM_SwiWindowPath(benchmark::State& state)
{
    const int traces = static_cast<int>(state.range(0));
    const int maxFrequency = static_cast<int>(state.range(1));
    ColorScaleManager::singleton().generate_defaults();
    QuietStdout quiet;
    const std::string root = project(traces, std::to_string(traces) + "_" + std::to_string(maxFrequency));
    if (root.empty()) {
        state.SkipWithError("no project");
        return;
    }
    auto w = window(root);
    w->m_maxFrequency->setText(QString::number(maxFrequency));
    auto* frequencyGather = new SWI_MDI_Gather_FV_Widget(w->m_merge, w->m_project, w->m_workspace);
    w->add_mdi_child(frequencyGather, "Seismic, frequency and phase velocity applied");
    double path = 1e300, image = 1e300, sums = 1e300;
    SWI_Math& math = *w->m_workspace;
    for (auto _ : state) {
        path = bestOfThree(state, [&] { return secondsOf([&] { w->process_active_gather(); }); });
        for (int r = 0; r < 3; ++r)
            image = std::min(image, secondsOf([&] { w->compute_dispersion_curve(); }));
        // The phase-shift sums alone, with the window's parameters, on the spectra it loaded.
        for (int r = 0; r < 3; ++r)
            sums = std::min(sums, secondsOf([&] {
                math.compute_dispersion(math.m_minVelocity, math.m_maxVelocity, 25, 800, 200, maxFrequency, false, false);
            }));
    }
    state.counters["path_ms"] = 1000 * path;
    state.counters["image_ms"] = 1000 * image;
    state.counters["phase_shift_ms"] = 1000 * sums;
    // One cursor message at 10 Hz and 300 m/s.
    std::vector<double> cursor;
    for (int r = 0; r < 5; ++r)
        cursor.push_back(secondsOf([&] {
            w->m_project->Messages->value_putDouble(SWI_Model::Frequency, 10);
            w->m_project->Messages->value_putDouble(SWI_Model::PhaseVelocity, 300);
            w->m_project->Messages->value_putInt32(SWI_Model::Message, 7);
            emit w->m_project->message();
        }));
    state.counters["cursor_ms"] = 1000 * median(cursor);
    const auto peer = swiDispersionPeer(*w->m_workspace, "SwiWindowPath");
    if (peer.count("seconds")) {
        state.counters["numpy_ms"] = 1000 * peer.at("seconds");
        state.counters["speedup_vs_numpy"] = peer.at("seconds") / sums;
        state.counters["image_vs_numpy"] = peer.at("seconds") / image;
    }
    state.counters["load1"] = load1();
    w.reset();
    Program_Merge_Collection::singleton().remove_unused();
}

void BM_SwiRadonPanel(benchmark::State& state)
{
    ColorScaleManager::singleton().generate_defaults();
    QuietStdout quiet;
    const std::string root = project(240, "radon");
    if (root.empty()) {
        state.SkipWithError("no project");
        return;
    }
    auto w = window(root);
    w->process_active_gather();
    SWI_MDI_RawGatherWidget raw(w->m_merge, w->m_project);
    raw.handle_active_gather_modified();
    raw.m_minVelocity->setText("100");
    raw.m_maxVelocity->setText("1000");
    double best = 1e300;
    for (auto _ : state)
        best = bestOfThree(state, [&] { return secondsOf([&] { raw.compute_radon(); }); });
    state.counters["radon_ms"] = 1000 * best;
    state.counters["load1"] = load1();
    w.reset();
    Program_Merge_Collection::singleton().remove_unused();
}

// A project of 2000 shots in a 20 km x 20 km square, each with one mode-0 pick near 10 Hz, held in
// memory: only its description is on disk.
std::shared_ptr<SWI_Model> pickedSurvey()
{
    const std::string path = folder().file("swi_picked_time");
    auto& fs = QuandorFileSystem::singleton();
    fs.path_create(path);
    auto description = DataStore::instance();
    description->value_put("Units", "Meters");
    fs.dataStore_save(path + "/Description.file", description);
    auto project = std::make_shared<SWI_Model>("T", path);
    const auto jitter = randomValues(4000, 11);
    auto samples = Array_Float_1D::instance(10);
    for (int64_t s = 0; s < 2000; ++s) {
        // A 50 x 40 pattern over the square, moved off its nodes so that cells are shared unevenly.
        const double x = 400.0 * double(s % 50) + 200 * jitter[size_t(2 * s)];
        const double y = 500.0 * double(s / 50) + 250 * jitter[size_t(2 * s + 1)];
        auto g = std::make_shared<SWI_Shot_Gather>(1000 + s, true, 10, 1.0);
        g->add_trace(x, y, 0, x + 10, y, 0, 10, 90, samples);
        project->Gathers[g->m_shotId] = g;
        project->confirm_pick_list(g->m_shotId);
        project->PickLists[g->m_shotId]->add(0, 10 + 0.1 * jitter[size_t(2 * s)], 200 + 0.1 * double(s));
    }
    // The survey's corners, so that the map spans the whole 20 km square.
    for (const auto& [id, x, y] : {std::tuple{int64_t(5000), 0.0, 0.0}, std::tuple{int64_t(5001), 20000.0, 20000.0}}) {
        auto g = std::make_shared<SWI_Shot_Gather>(id, true, 10, 1.0);
        g->add_trace(x, y, 0, x, y, 0, 0, 0, samples);
        project->Gathers[id] = g;
    }
    return project;
}

void BM_SwiPickedTimeMap(benchmark::State& state)
{
    QuietStdout quiet;
    const auto project = pickedSurvey();
    auto math = std::make_shared<SWI_Math>();
    math->m_frequencyStep = 1;
    std::shared_ptr<SWI_PickedTime_PR> map;
    double best = 1e300;
    for (auto _ : state)
        best = bestOfThree(state, [&] {
            return secondsOf([&] { map = std::make_shared<SWI_PickedTime_PR>(project, math, 0, 10); });
        });
    state.counters["build_ms"] = 1000 * best;
    state.counters["cells"] = map && map->m_grid ? double(map->m_grid->m_numX) * map->m_grid->m_numY : 0;
    state.counters["picked_shots"] = double(project->PickLists.size());
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(BM_SwiWindowPath)
    ->ArgsProduct({{48, 96}, {20, 100}})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwiRadonPanel)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwiPickedTimeMap)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv);
}
