// The profile manager window on a collection of its own: reload_map over 1000 profiles of 50
// vertices each (options read, path files read, one line renderable per profile; O(profiles x
// vertices)), a profile pick by a map click on a profile of 2000 bins (nearest line, the profile
// and its bins read, its stacks listed, its stack drawn), and a stack of 2000 bins x 1000 samples
// drawn with "9 bin mixing" (O(bins x 9 x samples)). A window benchmark: its own main with a
// QApplication (offscreen platform).

#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/Program_Merge_Collection.h"
#include "Refraction/ProfileManagerWidget.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ComboStringList.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Project/QuandorAppData.h"
#include "Stack/Profile.h"

#include "BenchFiles.h"
#include "BenchMerge.h"
#include "BenchQtMain.h"
#include "BenchSupport.h"
#include "BenchWindowHome.h"

#include <benchmark/benchmark.h>

#include <QListWidget>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// The collection "Many" of 1000 profiles of 50 vertices and "Big" of one profile of 2000 bins
// with one stack "S" of 1000 samples, in merge "M" of the bench's data root.
struct ProfileBench {
    // Folder that holds the merge and both collections; the application's data path is pointed at
    // it too.
    std::string root;
    // Stays null when building or finding the merge fails. Each benchmark checks it before opening
    // a window.
    std::shared_ptr<Program_Merge> merge;

    // Writes everything to disk, in the order the windows need it: data root, merge, then the two
    // collections inside the merge's folder. Both early returns leave merge null and no
    // collections written.
    ProfileBench()
    {
        windowHome();
        root = folder().file("root");
        std::filesystem::create_directories(root);
        QuandorAppData::singleton().path_SetQuandorData(root);
        if (!buildMerge(root, 10, 24, 50))
            return;
        merge = Program_Merge_Collection::singleton().merge("M", root);
        if (!merge)
            return;
        QuandorFileSystem& fs = QuandorFileSystem::singleton();
        const std::string many = merge->path_sub("ProfileCollections") + "/Many";
        // This one generator also supplies the stack values further down, so changing the number
        // of profiles changes those values as well.
        std::mt19937 gen(5);
        std::uniform_real_distribution<double> u(0, 50000);
        for (int p = 0; p < 1000; ++p) {
            char name[32];
            // Zero padding gives names of equal length, such as Profile_0007, which sort in
            // numeric order.
            std::snprintf(name, sizeof name, "Profile_%04d", p);
            const std::string folder = many + "/" + name;
            std::filesystem::create_directories(folder);
            auto options = DataStore::instance();
            options->value_putDouble("StartX", 0);
            fs.dataStore_save(folder + "/options.store", options);
            std::vector<std::pair<double, double>> path;
            // Each path is a straight line from a random start, ending 4900 further in x and 1813
            // further in y.
            const double x0 = u(gen), y0 = u(gen);
            for (int k = 0; k < 50; ++k)
                path.emplace_back(x0 + 100.0 * k, y0 + 37.0 * k);
            fs.double_pair_save_csv(folder + "/path.csv", path);
        }

        const std::string big = merge->path_sub("ProfileCollections") + "/Big";
        const std::string profileFolder = big + "/Profile_1";
        std::filesystem::create_directories(profileFolder);
        {
            // Lives only in this block: its bins reach the window through the files that bin_save
            // writes.
            Profile profile("Profile_1", profileFolder, 1000, 2, 0);
            auto grid = std::make_shared<ModelGrid>();
            grid->set(0, 0, 10, 0, 2100, 10);
            // From 0 to 19990 in steps of 10 there are 1999 intervals, hence 2000 bins. The stack
            // below is created with the same 2000, and the two must be changed together.
            profile.prepareBins_Points({{0, 50}, {19990, 50}}, grid, 10);
            profile.bin_save();
            auto options = DataStore::instance();
            options->value_putDouble("StartX", 0);
            // The end points repeat those given to prepareBins_Points, and the sample count
            // repeats that of the profile and the stack.
            options->value_putDouble("StartY", 50);
            options->value_putDouble("EndX", 19990);
            options->value_putDouble("EndY", 50);
            options->value_putInt32("m_samplesPerTrace", 1000);
            fs.dataStore_save(profileFolder + "/options.store", options);
        }
        // The folder is made before the stack that is given its path.
        std::filesystem::create_directories(profileFolder + "/Stacks/S");
        Profile_Stack stack("S", profileFolder + "/Stacks/S", 2000, 1000, 2, 0);
        auto data = stack.data_get("Stack");
        std::uniform_real_distribution<float> a(-1, 1);
        // Without an array the values are not filled in, but save_all still runs.
        if (data)
            for (int32_t i = 0; i < data->m_length1; ++i)
                for (int32_t j = 0; j < data->m_length2; ++j)
                    data->m_data[i][j] = a(gen);
        stack.save_all();
    }
};

// Built by the first benchmark that asks and shared by the rest, including the repeated calls the
// library makes while it looks for an iteration count. A failed build is kept too and not tried
// again.
ProfileBench& bench()
{
    static ProfileBench b;
    return b;
}

void BM_ReloadMap1000Profiles(benchmark::State& state)
{
    ProfileBench& b = bench();
    if (!b.merge) {
        state.SkipWithError("no merge");
        return;
    }
    // Constructed before the loop, so opening the window is not part of the reload time.
    ProfileManagerWidget window(b.merge, "Many");
    for (auto _ : state) {
        window.reload_map();
        benchmark::DoNotOptimize(window.m_profileLines.size());
    }
    // Shows how many lines were really loaded, whereas the item count below assumes 1000 profiles
    // of 50 vertices.
    state.counters["profiles"] = double(window.m_profileLines.size());
    state.counters["load1"] = load1();
    state.SetItemsProcessed(state.iterations() * 1000 * 50);
}
BENCHMARK(BM_ReloadMap1000Profiles)->Unit(benchmark::kMillisecond);

void BM_PickProfileOf2000Bins(benchmark::State& state)
{
    ProfileBench& b = bench();
    if (!b.merge) {
        state.SkipWithError("no merge");
        return;
    }
    ProfileManagerWidget window(b.merge, "Big");
    // Set before the click, so that the pick has a stack to draw.
    window.m_currentStack = "S";
    for (auto _ : state) {
        // The click lies 10 above the line at y = 50, near its middle. The collection has one
        // profile, so each iteration picks the same one again.
        window.handleMapClick(10000, 60);
        benchmark::DoNotOptimize(window.m_stackGather);
    }
    // Reads 0 when the click picked no profile, which would make the time meaningless.
    state.counters["bins"] = window.m_profile ? double(window.m_profile->m_bins.size()) : 0;
    state.counters["load1"] = load1();
}
BENCHMARK(BM_PickProfileOf2000Bins)->Unit(benchmark::kMillisecond);

void BM_StackDrawnWithNineBinMixing(benchmark::State& state)
{
    ProfileBench& b = bench();
    if (!b.merge) {
        state.SkipWithError("no merge");
        return;
    }
    ProfileManagerWidget window(b.merge, "Big");
    window.m_currentStack = "S";
    // Picks the profile once, outside the loop; the loop then times only the redrawing.
    window.handleMapClick(10000, 60);
    // The benchmark argument is an index into the mixing list. It is set before the loop, so a
    // redraw it might set off is not timed.
    window.m_traceMixing->setCurrentIndex(int(state.range(0)));
    for (auto _ : state) {
        window.reloadMainPlot();
        benchmark::DoNotOptimize(window.m_stackGather);
    }
    state.counters["traces"] = window.m_stackGather ? double(window.m_stackGather->traceCount()) : 0;
    state.counters["load1"] = load1();
    // Two million stack samples per pass whatever the mixing, so the rates of both arguments
    // compare directly.
    state.SetItemsProcessed(state.iterations() * 2000 * 1000);
}
BENCHMARK(BM_StackDrawnWithNineBinMixing)->Arg(0)->Arg(4)->Unit(benchmark::kMillisecond);

} // namespace

// Qt needs its application object before any widget exists, so windows are made only inside the
// benchmarks and never as globals.
int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv);
}
