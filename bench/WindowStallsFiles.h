#pragma once

// The window actions of bench/WindowStalls that write files of their own or read every row of a
// merge, each driven as a user drives it, its dialog filled and its closing message answered:
// - image_stack_import: the image project manager's "New stack" of a post-stack file of 100
//   samples a trace, one trace a bin, at 2 x 10^4, 2 x 10^5 and 2 x 10^6 traces (the argument);
// - aans_segy_export, aans_ascii_export: the AANS window's "Export attribute to SEG-Y - use
//   model grid" (and "Export attribute to ASCII - use model grid", at 100 times only) of
//   "Velocity" over the AANS models of the import rows (scale 1, 10, 100: 60 x 60, 190 x 190,
//   600 x 600 nodes of 30 levels), the file checked to its full length;
// - the delay-time bar's "Compute vertical profiles", "Recompute weathering velocity", "Linear
//   refractor depth mapping", "Synthetic GLI model, flat refractors" and the statics button's
//   "Export statics - all statics fields saved in three files" on a line of 100 times
//   the window tests' line (12,100 stations every 25, a shot every fourth, the traces of offsets
//   200 to 1500: 3,025 shots and 3.2 x 10^5 traces) with a model of 100 times their nodes
//   (6,500 x 5), opened through the project window;
// - stack_update_polarities: the shot/receiver stack window's "Update model polarities" on 100
//   times the window tests' stack (300 shots, 2,416 stations, 24 stations a shot) with the
//   merge's delay-time, AANS and VNS models open, each of which takes the merge's tables.
// Every row reports longest_stall_ms (wall time between 1 ms ticks of the interface thread) and
// longest_stall_cpu_ms, as the other rows do. Included by WindowStalls.cpp after its meter and
// fixtures.

#include "DelayTime/DelayTimeAnalysisWidgets.h"
#include "DelayTime/DelayTimeWidget.h"
#include "Imaging/ImageProjectManagerWidget.h"
#include "Imaging/Project_Image.h"
#include "Refraction/ShotReceiverStackWidget.h"
#include "Shared/Project/DPM.h"
#include "Shared/StaticsButton.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/WorkerRun.h"
#include "Stack/ShotStationStackManager.h"

#include <cstring>
#include <numeric>

#include <QMenu>
#include <QPushButton>

namespace {

// ---- image stack import ------------------------------------------------------------------------

constexpr int kImageSamples = 100;

// The bins each way of a project of about `traces` bins: a grid twice as long as wide.
std::pair<int, int> imageGridOf(int64_t traces)
{
    const int crosslines = std::max(2, static_cast<int>(std::lround(std::sqrt(traces / 2.0))));
    return {static_cast<int>(traces / crosslines), crosslines};
}

// A data root with image project "P<traces>" on a grid of 25 m bins and a post-stack file of one
// trace a bin (IEEE samples, inline at byte 189, crossline at 193) with its header map; made once.
// The SEG-Y file's path, "" when not made.
std::string imageStackFile(int64_t traces)
{
    const auto [ni, nc] = imageGridOf(traces);
    const std::string root = folder().file("image");
    const std::string name = "P" + std::to_string(traces);
    const std::string path = folder().file("image-stack-" + std::to_string(traces) + ".sgy");
    if (root.empty() || path.empty())
        return std::string();
    if (std::filesystem::exists(path))
        return path;
    QuietStdout quiet;
    std::filesystem::create_directories(root);
    const std::string project = DPM::image_path(root, name);
    {
        std::ofstream corners(root + "/corners.csv");
        corners << "1,1,1000,2000\n" << ni << ",1," << 1000 + 25.0 * (ni - 1) << ",2000\n1," << nc << ",1000,"
                << 2000 + 25.0 * (nc - 1) << "\n" << ni << "," << nc << "," << 1000 + 25.0 * (ni - 1) << ","
                << 2000 + 25.0 * (nc - 1) << "\n";
    }
    Grid3D grid;
    if (!grid.importCSV(root + "/corners.csv", true) || !grid.exportCSV(project + "/grid.csv", true))
        return std::string();
    Project_Image::instance(root, name)->units_put("Meters");
    SegyDictionary map;
    map.add("Trace", "Inline", 188, DataType::Int32, DataType::Int32, 0, 0);
    map.add("Trace", "Crossline", 192, DataType::Int32, DataType::Int32, 0, 0);
    if (!map.saveCSV(path + ".map.csv"))
        return std::string();

    FILE* file = std::fopen((path + ".part").c_str(), "wb");
    if (!file)
        return std::string();
    std::vector<unsigned char> head(3600, 0x40);
    std::fill(head.begin() + 3200, head.end(), 0);
    putBig(&head[3200 + 16], 4000, 2);
    putBig(&head[3200 + 20], kImageSamples, 2);
    putBig(&head[3200 + 24], 5, 2);
    std::fwrite(head.data(), 1, head.size(), file);
    // A block of inlines at a time: the file of 10^6 traces is written in large pieces.
    const size_t record = 240 + 4 * size_t(kImageSamples);
    std::vector<unsigned char> block(record * size_t(nc));
    for (int i = 1; i <= ni; ++i) {
        std::fill(block.begin(), block.end(), 0);
        for (int c = 1; c <= nc; ++c) {
            unsigned char* t = &block[record * size_t(c - 1)];
            putBig(t + 28, 1, 2);
            putBig(t + 114, kImageSamples, 2);
            putBig(t + 116, 4000, 2);
            putBig(t + 188, static_cast<uint32_t>(i), 4);
            putBig(t + 192, static_cast<uint32_t>(c), 4);
            for (int k = 0; k < kImageSamples; ++k) {
                const float v = static_cast<float>((7 * i + 3 * c) % 101) + 0.25f * static_cast<float>(k);
                uint32_t bits = 0;
                std::memcpy(&bits, &v, 4);
                putBig(t + 240 + 4 * size_t(k), bits, 4);
            }
        }
        std::fwrite(block.data(), 1, block.size(), file);
    }
    if (std::fclose(file) != 0)
        return std::string();
    std::filesystem::rename(path + ".part", path);
    return path;
}

// "New stack" as its user makes one: the dialog's files and name typed, the import on its worker
// waited for, the message answered, then the stack table reloaded. The stack must be listed.
void BM_WindowStalls_image_stack_import(benchmark::State& state)
{
    windowHome();
    const int64_t traces = quick() ? state.range(0) / 100 : state.range(0);
    const std::string segy = imageStackFile(traces);
    if (segy.empty()) {
        state.SkipWithError("project or stack file not made");
        return;
    }
    const std::string root = folder().file("image");
    const std::string name = "P" + std::to_string(traces);
    QuietStdout quiet;
    for (auto _ : state) {
        std::error_code error;
        std::filesystem::remove_all(DPM::image_path(root, name) + "/Stacks/S", error);
        std::unique_ptr<ImageProjectManagerWidget> window;
        Script script;
        const double paint = script.open<ImageProjectManagerWidget>("open the project", [&] {
            window = std::make_unique<ImageProjectManagerWidget>(root, name);
            window->resize(1300, 900);
            window->show();
        });
        ImportFiller filler("Import stack", {{"SEGY dictionary file", QString::fromStdString(segy + ".map.csv")},
                                             {"SEGY file", QString::fromStdString(segy)},
                                             {"Stack name", "S"}});
        ImageProjectManagerWidget* const w = window.get();
        script.step(
            "import " + std::to_string(traces) + " traces",
            [&] {
                if (auto* button = childWithText<QPushButton>(w, "New stack"))
                    button->click();
            },
            [w] { return !w->importing(); });
        script.step("reload stacks", [&] {
            if (auto* button = childWithText<QPushButton>(w, "Reload stacks"))
                button->click();
        });
        state.counters["traces"] = static_cast<double>(traces);
        state.counters["dialog_filled"] = filler.filled();
        const bool listed = w->m_stackTable && w->m_stackTable->row_count() == 1;
        if (!script.report(state, "image stack import", paint))
            return;
        if (!listed)
            state.SkipWithError("the stack was not imported");
    }
}

// ---- AANS SEG-Y export -------------------------------------------------------------------------

// One of the AANS window's exports of "Velocity" over the model's own levels (1000 down to 420
// every 20), its form filled as a user fills it; `whole(bytes, nodes)` says whether the file it
// wrote is whole.
void runAansExport(benchmark::State& state, const QString& entryText, const QString& formTitle, const QString& fileLabel,
                   const std::string& ending, const std::function<bool(uint64_t, int)>& whole)
{
    windowHome();
    const RootListKept rootList;
    const int scale = static_cast<int>(state.range(0));
    const std::string root = aansRoot(scale);
    if (root.empty()) {
        state.SkipWithError("merge or model not built");
        return;
    }
    const QString name = QString::fromStdString(scaledName("A", scale));
    const std::string file = folder().file("aans-export-" + std::to_string(scale) + ending);
    const int nodes = aansNodes(scale);
    QuietStdout quiet;
    for (auto _ : state) {
        std::error_code error;
        std::filesystem::remove(file, error);
        ProjectRun run(state, "M", root, "AANS export");
        auto* const window =
            run.openModel<AANS_ModelWidget>(run.project->m_menuAANS, name, "no AANS window opened on the model");
        if (!window)
            return;
        QAction* entry =
            run.menuEntry(childWithText<QPushButton>(window->m_analysisWidget, "Export"), entryText, "no export entry");
        if (!entry)
            return;
        ImportFiller filler(formTitle, {{"Maximum elevation (ft/m)", "1000"},
                                        {"Minimum elevation (ft/m)", "420"},
                                        {"Sample spacing (ft/m)", "20"},
                                        {fileLabel, QString::fromStdString(file)}});
        run.script.step("export Velocity to " + formTitle.mid(10).toStdString(), [&] { entry->trigger(); },
                        [] { return WorkerRun::running() == 0; });
        const auto bytes = std::filesystem::file_size(file, error);
        state.counters["nodes"] = double(nodes) * nodes * aansLevels();
        state.counters["file_MB"] = error ? 0.0 : 1e-6 * static_cast<double>(bytes);
        state.counters["dialog_filled"] = filler.filled();
        if (!run.report())
            return;
        if (error || !whole(bytes, nodes))
            state.SkipWithError("the file was not written whole");
    }
}

// The SEG-Y file must hold every node's trace of 30 samples.
void BM_WindowStalls_aans_segy_export(benchmark::State& state)
{
    runAansExport(state, "Export attribute to SEG-Y - use model grid", "Export to SEG-Y", "SEG-Y file name", ".sgy",
                  [](uint64_t bytes, int nodes) { return bytes == 3600 + uint64_t(nodes) * nodes * (240 + 4 * 30); });
}

// The listing holds a line for each of the 30 samples of every node's trace, at least.
void BM_WindowStalls_aans_ascii_export(benchmark::State& state)
{
    runAansExport(state, "Export attribute to ASCII - use model grid", "Export to CSV", "Output CSV file name", ".csv",
                  [](uint64_t bytes, int nodes) { return bytes >= uint64_t(nodes) * nodes * 30 * 10; });
}

// ---- the delay-time line of 100 times the window tests' line ----------------------------------

int dtStations() { return quick() ? 121 : 12100; }
int dtGridNodes() { return quick() ? 65 : 6500; }
constexpr double kDtSpacing = 25;

double dtSurface(double x) { return 100 + 6 * std::sin(2 * M_PI * x / 1500); }
// The delay time (ms) of the window tests' line at x: weathering 800 over 2400 at 80.
double dtDelay(double x) { return 1000 * (dtSurface(x) - 80) * std::sqrt(2400.0 * 2400 - 800.0 * 800) / (2400.0 * 800); }

// A merge `name` under root of shot gathers of kLineSamples zero samples along a line: shot s at
// station shotStation(s) on y = 0, recorded by the stations stationsOf(s); station n at
// (spacing x n, stationY); elevations surface(x). Built by the dataset and merge builders.
bool buildLineMerge(const std::string& root, const std::string& name, int shots, double spacing, double stationY,
                    const std::function<int(int)>& shotStation, const std::function<std::vector<int>(int)>& stationsOf,
                    const std::function<double(double)>& surface)
{
    const std::string dataset = root + "/Datasets/" + name;
    std::filesystem::create_directories(root + "/Datasets");
    {
        SeismicDatasetBuilder b(dataset, "Shot", "Meters", true);
        const std::vector<float> samples(kLineSamples, 0.0f);
        for (int s = 0; s < shots; ++s) {
            auto g = Gather::instance(nullptr, nullptr, 0.0f, 1.0f, kLineSamples);
            const LineHeaders headers(*g->m_dictionary);
            const double x = spacing * shotStation(s);
            for (int r : stationsOf(s)) {
                auto t = g->appendTrace();
                headers.put(*t, {1.0 + s, x, 0, surface(x)}, {1.0 + r, spacing * r, stationY, surface(spacing * r)});
                t->m_samples->insertArray(samples.size(), samples.data(), true);
            }
            b.add_gather(g);
        }
        b.finish();
    }
    MergeBuilder_SeismicDataset builder;
    builder.datasets = {dataset};
    return builder.build(name, root);
}

// Merge "L": a shot at every fourth station, each recorded by the stations 200 to 1500 away.
bool buildDtLine(const std::string& root)
{
    return buildLineMerge(
        root, "L", (dtStations() + 3) / 4, kDtSpacing, 0, [](int s) { return 4 * s; },
        [](int s) {
            std::vector<int> stations;
            for (int r = std::max(0, 4 * s - 60); r <= std::min(dtStations() - 1, 4 * s + 60); ++r)
                if (const double offset = kDtSpacing * std::abs(r - 4 * s); offset >= 200 && offset <= 1500)
                    stations.push_back(r);
            return stations;
        },
        dtSurface);
}

// Model "D" of the line: two refractors at branch locations every 25 km, the weathering velocity
// 800, the first refractor's velocity 2400 and delay time of the line, its elevation 80, the
// second's 3000, 20 ms and 40; nodes every 50 along the line, five across it, all covered.
void createDtLineModel(const std::shared_ptr<Program_Merge>& merge)
{
    const std::string folder = merge->path_sub("DelayTime") + "/D";
    std::filesystem::create_directories(folder);
    auto grid = std::make_shared<ModelGrid>();
    grid->set(-100, -100, 50, 0, dtGridNodes(), 5);
    grid->arrayBool2D_get("RayPath_Coverage", false)->clear(true);
    auto model = std::make_shared<Model_DT>(folder, "D", merge->geometry_Shot(), merge->geometry_Station(), grid);
    auto branch = std::make_shared<Branch>();
    for (double x = 0; x <= kDtSpacing * dtStations(); x += 25000) {
        auto location = std::make_shared<BranchLocation>(x, 0);
        for (int n = 1; n <= 2; ++n) {
            location->m_enabled->put(n, true);
            location->m_minOffsets->put(static_cast<uint64_t>(n), n == 1 ? 200.0f : 800.0f);
            location->m_maxOffsets->put(static_cast<uint64_t>(n), n == 1 ? 800.0f : 1500.0f);
            location->m_velocities->put(static_cast<uint64_t>(n), n == 1 ? 2400.0f : 3000.0f);
            location->m_delayTimes->put(static_cast<uint64_t>(n), n == 1 ? 10.0f : 20.0f);
        }
        branch->m_list.push_back(location);
    }
    model->branch_set(branch);
    for (const auto& [column, value] : std::vector<std::pair<std::string, double>>{
             {"Velocity_0", 800}, {"Velocity_1", 2400}, {"Elevation_1", 80}, {"Velocity_2", 3000},
             {"DelayTime_2", 20}, {"Elevation_2", 40}, {"Statics_Final", 12}})
        model->geom_columnInit(column, value);
    for (const auto& table : {model->m_shotTable, model->m_stationTable}) {
        const auto x = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
        const auto t = static_cast<size_t>(table->column_index("DelayTime_1", DataType::Float64));
        for (uint64_t r = 0; r < table->row_count(); ++r)
            table->putDouble(r, t, dtDelay(table->getDouble(r, x)));
    }
    model->save_all();
}

// The root of merge "L" with its model "D", built once.
const std::string& dtLineRoot()
{
    static const std::string root = builtRoot("dtline", [](const std::string& r) {
        if (!buildDtLine(r))
            return false;
        auto merge = Program_Merge_Collection::singleton().merge("L", r);
        if (merge)
            createDtLineModel(merge);
        return merge != nullptr;
    });
    return root;
}

// A run on the line's model "D" opened in the project window: `act` drives the delay-time window
// (false: the row skipped, said by act) and is followed by the run's counters. `before` runs
// ahead of each run, with nothing of it open.
void runOnDelayTimeWindow(benchmark::State& state, const std::string& label,
                          const std::function<bool(ProjectRun& run, DelayTimeWidget* window)>& act,
                          const std::function<void()>& before = {})
{
    windowHome();
    const RootListKept rootList;
    const std::string& root = dtLineRoot();
    if (root.empty()) {
        state.SkipWithError("merge not built");
        return;
    }
    QuietStdout quiet;
    for (auto _ : state) {
        if (before)
            before();
        ProjectRun run(state, "L", root, label);
        if (!act(run, run.openDelayTime("D")))
            return;
        state.counters["stations"] = dtStations();
        state.counters["nodes"] = double(dtGridNodes()) * 5;
        run.report();
    }
}

// One entry of the delay-time bar's menu (the "Model", "Analysis" or statics button) as its user picks it
// on the line's model, opened in the project window; its dialogs are answered with their values
// as they stand, and the work it hands to a worker is waited for.
enum class DtMenu { Model, Analysis, Statics };
void runDelayTimeEntry(benchmark::State& state, DtMenu menu, const QString& entryText, const std::string& label)
{
    runOnDelayTimeWindow(state, label, [&](ProjectRun& run, DelayTimeWidget* window) {
        DelayTimeAnalysisWidgets* bar = window ? window->m_analysisWidget : nullptr;
        QPushButton* button = !bar                      ? nullptr
                              : menu == DtMenu::Model    ? bar->m_modelButton
                              : menu == DtMenu::Analysis ? bar->m_analysisButton
                                                         : static_cast<QPushButton*>(bar->m_staticsButton);
        QAction* entry = run.menuEntry(button, entryText, "no delay-time window or entry");
        if (!entry)
            return false;
        run.script.step(entryText.toStdString(), [&] { entry->trigger(); }, [] { return WorkerRun::running() == 0; });
        return true;
    });
}

void BM_WindowStalls_dt_vertical_profiles(benchmark::State& state)
{
    runDelayTimeEntry(state, DtMenu::Model, "Compute vertical profiles", "delay-time vertical profiles");
}

void BM_WindowStalls_dt_recompute_weathering(benchmark::State& state)
{
    runDelayTimeEntry(state, DtMenu::Model, "Recompute weathering velocity", "delay-time weathering velocity");
}

void BM_WindowStalls_dt_linear_depth(benchmark::State& state)
{
    runDelayTimeEntry(state, DtMenu::Model, "Linear refractor depth mapping", "delay-time depth mapping");
}

void BM_WindowStalls_dt_synthetic_gli(benchmark::State& state)
{
    runDelayTimeEntry(state, DtMenu::Analysis, "Synthetic GLI model, flat refractors", "delay-time synthetic picks");
}

// The statics button's export of every model's statics, read and written on a worker; its box
// names the folder (there is no program to open it on this machine). The model holds a statics
// column: an export of models without one writes nothing.
void BM_WindowStalls_dt_statics_export(benchmark::State& state)
{
    runDelayTimeEntry(state, DtMenu::Statics, "Export statics - all statics fields saved in three files",
                      "delay-time statics export");
}

// "Clone this solution" on the line's model, its name taken as offered: the model's folder copied
// on a worker, the window greyed with its line, then the clone opened as a further tab. The clone
// goes after each run, so that the next finds its name free.
void BM_WindowStalls_dt_clone(benchmark::State& state)
{
    // Asked for once the run has made its home and built the line.
    const auto removeClone = [] { std::filesystem::remove_all(DPM::merge_path(dtLineRoot(), "L") + "/DelayTime/D_clone"); };
    runOnDelayTimeWindow(
        state, "delay-time clone",
        [](ProjectRun& run, DelayTimeWidget* window) {
            QPushButton* button = nullptr;
            for (QPushButton* b : window ? window->findChildren<QPushButton*>() : QList<QPushButton*>())
                if (b->text() == "Clone this solution")
                    button = b;
            if (!button) {
                run.skip("no delay-time window or clone button");
                return false;
            }
            run.script.step("Clone this solution", [&] { button->click(); }, [] { return WorkerRun::running() == 0; });
            return true;
        },
        removeClone);
    if (!dtLineRoot().empty())
        removeClone();
}

// ---- the shot/receiver stack window of 100 times the window tests' stack -----------------------

int stackShots() { return quick() ? 3 : 300; }
constexpr int kStackStationsPerShot = 24;

// Merge "K": shot s at station 8 s, recorded by the 24 stations from there; its delay-time model
// "S" with one stack version "st" of every trace, and an AANS and a VNS model beside it.
bool buildStackMerge(const std::string& root)
{
    if (!buildLineMerge(
            root, "K", stackShots(), 100, 50, [](int s) { return 8 * s; },
            [](int s) {
                std::vector<int> stations(kStackStationsPerShot);
                std::iota(stations.begin(), stations.end(), 8 * s);
                return stations;
            },
            [](double) { return 0.0; }))
        return false;
    auto merge = Program_Merge_Collection::singleton().merge("K", root);
    if (!merge)
        return false;
    const std::string folder = merge->path_sub("DelayTime") + "/S";
    std::filesystem::create_directories(folder);
    auto grid = std::make_shared<ModelGrid>();
    grid->set(-500, -500, 100, 0, 8 * stackShots() + 40, 30);
    auto model = std::make_shared<Model_DT>(folder, "S", merge->geometry_Shot(), merge->geometry_Station(), grid);
    model->branch_set(delayTimeBranches(10));
    model->geom_columnInit("Velocity_1", 2000);
    model->geom_columnInit("DelayTime_1", 10);
    model->save_all();
    // One stacked trace a shot and a station: the merge's traces, a wavelet at 0 ms each.
    ShotStationStackManager stack(model->m_shotTable, model->m_stationTable, model->path_sub("ShotStationStacks"), "st",
                                  -100, 100, 2, 1);
    auto traces = Gather::instance();
    for (int s = 0; s < stackShots(); ++s) {
        auto g = Gather::instance();
        merge->gather(g, merge->geometry_Shot()->getInt64(static_cast<size_t>(s), static_cast<size_t>(
                                                                     merge->geometry_Shot()->column_index("ShotID", DataType::Int64))),
                      false, "Shot");
        auto& d = *g->m_dictionary;
        const int32_t branch = d.index("Trace", "Branch", DataType::Int32);
        const int32_t shotPolarity = d.index("Shot", "Polarity", DataType::Int32);
        const int32_t stationPolarity = d.index("Station", "Polarity", DataType::Int32);
        std::vector<float> samples(101);
        for (int k = 0; k < 101; ++k) {
            const double a = M_PI * 30 * (-100 + 2.0 * k) / 1000.0;
            samples[size_t(k)] = float((1 - 2 * a * a) * std::exp(-a * a));
        }
        for (int t = 0; t < g->traceCount(); ++t) {
            auto trace = g->getTrace(t, false);
            trace->putHeader_Int32(branch, 1);
            trace->putHeader_Int32(d.index("Trace", "Killed", DataType::Int32), 0);
            trace->putHeader_Int32(shotPolarity, 1);
            trace->putHeader_Int32(stationPolarity, 1);
            trace->insertArray(samples.size(), samples.data(), true);
            trace->m_initialTime0 = -100;
            trace->m_timeShift = 0;
            trace->m_sampleInterval = 2;
        }
        stack.append(g, 1);
    }
    stack.save();
    createVnsModel(merge, "V", 30, 10);
    return createAansModel(merge, 1);
}

// The root of merge "K", built once.
const std::string& stackRoot()
{
    static const std::string root = builtRoot("stacks", buildStackMerge);
    return root;
}

// "Update model polarities" after the polarity of every tenth station was flipped in the stack
// (as its hot key flips it), with the merge's three models open; every flipped station must have
// its merge polarity turned.
void BM_WindowStalls_stack_update_polarities(benchmark::State& state)
{
    windowHome();
    const std::string& root = stackRoot();
    if (root.empty()) {
        state.SkipWithError("merge not built");
        return;
    }
    QuietStdout quiet;
    QuandorAppData::singleton().path_SetQuandorData(root);
    auto merge = Program_Merge_Collection::singleton().merge("K", root);
    auto model = merge ? merge->delayTime("S", false) : nullptr;
    if (!model || !merge->aans_get("A", false) || !merge->vns_get("V", false)) {
        state.SkipWithError("models not opened");
        return;
    }
    for (auto _ : state) {
        std::unique_ptr<ShotReceiverStackWidget> window;
        Script script;
        const double paint = script.open<ShotReceiverStackWidget>("open the stacks", [&] {
            window = std::make_unique<ShotReceiverStackWidget>(merge, model);
            window->resize(1400, 800);
            window->show();
        });
        if (!window->m_stack) {
            script.report(state, "stack polarities", paint);
            state.SkipWithError("no stack opened");
            return;
        }
        auto stations = window->m_stack->m_stationTable;
        const auto id = static_cast<size_t>(stations->column_index("StationID", DataType::Int64));
        std::vector<int64_t> flipped;
        for (uint64_t r = 0; r < stations->row_count(); r += 10)
            flipped.push_back(stations->getInt64(r, id));
        script.step("flip the polarity of every tenth station", [&] {
            for (int64_t s : flipped)
                stations->polarity_flip_id(s);
        });
        script.step(
            "update model polarities",
            [&] {
                if (auto* button = childWithText<QPushButton>(window.get(), "Update model polarities"))
                    button->click();
            },
            [] { return WorkerRun::running() == 0; });
        auto mergeStations = merge->geometry_Station();
        const auto polarity = static_cast<size_t>(mergeStations->column_index("Polarity", DataType::Float64));
        mergeStations->prepMapID();
        int64_t turned = 0;
        for (int64_t s : flipped)
            if (const int64_t row = mergeStations->getRow(s); row >= 0)
                turned += mergeStations->getInt32(static_cast<size_t>(row), polarity) == -1 ? 1 : 0;
        state.counters["stations"] = static_cast<double>(stations->row_count());
        state.counters["flipped"] = static_cast<double>(flipped.size());
        if (!script.report(state, "stack polarities", paint))
            return;
        if (turned != static_cast<int64_t>(flipped.size()))
            state.SkipWithError("the merge polarities were not updated");
        // Back to 1 for the next run.
        for (int64_t s : flipped)
            stations->polarity_flip_id(s);
        window->updateModelPolarities();
        settle(kSettleMs);
    }
}

} // namespace

BENCHMARK(BM_WindowStalls_image_stack_import)->Name("BM_WindowStalls/image_stack_import")->ArgName("traces")->Arg(20000)->Arg(200000)->Arg(2000000)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowStalls_aans_segy_export)->Name("BM_WindowStalls/aans_segy_export")->ArgName("scale")->Arg(1)->Arg(10)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowStalls_aans_ascii_export)->Name("BM_WindowStalls/aans_ascii_export")->ArgName("scale")->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowStalls_dt_vertical_profiles)->Name("BM_WindowStalls/dt_vertical_profiles")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowStalls_dt_recompute_weathering)->Name("BM_WindowStalls/dt_recompute_weathering")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowStalls_dt_linear_depth)->Name("BM_WindowStalls/dt_linear_depth")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowStalls_dt_synthetic_gli)->Name("BM_WindowStalls/dt_synthetic_gli")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowStalls_dt_statics_export)->Name("BM_WindowStalls/dt_statics_export")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowStalls_dt_clone)->Name("BM_WindowStalls/dt_clone")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowStalls_stack_update_polarities)->Name("BM_WindowStalls/stack_update_polarities")->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
