// The data tree window's figures: reloadTree() over 3 data roots of 1,000 merges (5 model folders
// each) and 1,000 datasets per root, each description read once; and one refill of a model group.
// Its own main: the window needs a QApplication (offscreen platform).

#include "Project/QuandorItem.h"
#include "Project/QuandorTreeWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"

#include "BenchFiles.h"
#include "BenchQtMain.h"
#include "BenchSupport.h"
#include "BenchWindowHome.h"

#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <filesystem>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kRoots = 3;
constexpr int kMerges = 1000;
constexpr int kDatasets = 1000;
constexpr int kModels = 5;

void setUp() { windowHome(); }

// The roots, made once: merges with a VNS folder of kModels models, datasets with counts.
std::vector<std::string> roots()
{
    static const std::vector<std::string> made = [] {
        std::vector<std::string> list;
        auto store = DataStore::instance();
        store->value_putInt64(WG::ShotCount, 120);
        store->value_putInt64(WG::StationCount, 2400);
        store->value_putInt64(WG::TraceCount, 288000);
        store->value_put(WG::DataSource, "SEGY");
        QuandorFileSystem& fs = QuandorFileSystem::singleton();
        for (int r = 0; r < kRoots; ++r) {
            const std::string root = folder().file("root" + std::to_string(r));
            for (int m = 0; m < kMerges; ++m) {
                const std::string merge = root + "/Merges/M" + std::to_string(m);
                for (int k = 0; k < kModels; ++k)
                    std::filesystem::create_directories(merge + "/VNS/model" + std::to_string(k));
                fs.dataStore_save(merge + "/Description.file", store);
            }
            for (int d = 0; d < kDatasets; ++d) {
                const std::string dataset = root + "/Datasets/D" + std::to_string(d);
                std::filesystem::create_directories(dataset);
                fs.dataStore_save(dataset + "/Description.file", store);
            }
            list.push_back(root);
        }
        return list;
    }();
    return made;
}

std::unique_ptr<QuandorTreeWidget> window()
{
    setUp();
    const std::vector<std::string> list = roots();
    QuandorAppData::singleton().path_SetQuandorData(list[0]);
    QuandorAppData::singleton().quandorPathList_set(list);
    return std::make_unique<QuandorTreeWidget>();
}

void BM_DataTree_reloadTree(benchmark::State& state)
{
    QuietStdout quiet;
    auto tree = window();
    for (auto _ : state) {
        tree->reloadTree();
        benchmark::DoNotOptimize(tree->model()->rowCount());
    }
    if (tree->model()->item(0)->rowCount() != kRoots * kMerges || tree->model()->item(1)->rowCount() != kRoots * kDatasets)
        state.SkipWithError("not every merge and dataset was listed");
    state.counters["descriptions_per_reload"] = double(kRoots * (kMerges + kDatasets));
    state.counters["load1"] = load1();
}
BENCHMARK(BM_DataTree_reloadTree)->Unit(benchmark::kMillisecond)->UseRealTime();

void BM_DataTree_refillModelGroup(benchmark::State& state)
{
    QuietStdout quiet;
    auto tree = window();
    auto* merge = static_cast<QuandorItem*>(tree->model()->item(0)->child(0, 0));
    auto* vns = static_cast<QuandorItem*>(merge->child(2));
    for (auto _ : state) {
        tree->reloadRootVNS(vns);
        benchmark::DoNotOptimize(vns->rowCount());
    }
    if (vns->rowCount() != kModels)
        state.SkipWithError("the group does not hold every model");
    state.counters["load1"] = load1();
}
BENCHMARK(BM_DataTree_refillModelGroup)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace

int main(int argc, char** argv) { return runWithQApplication(argc, argv); }
