// The data tree window's figures: reloadTree() over 3 data roots of 1,000 merges (5 model folders
// each) and 1,000 datasets per root, with the bytes the process read per reload counted, so that
// the number of description reads is measured (each description once); and one refill of a model
// group. Its own main: the window needs a QApplication (offscreen platform).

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

#include <QCoreApplication>
#include <QEvent>
#include <QStandardItemModel>

#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kRoots = 3;
constexpr int kMerges = 1000;
constexpr int kDatasets = 1000;
constexpr int kModels = 5;

void setUp() { windowHome(); }

// The bytes this process has passed through read calls so far ("rchar" of /proc/self/io).
int64_t bytesRead()
{
    std::ifstream io("/proc/self/io");
    std::string key;
    int64_t value = 0;
    while (io >> key >> value)
        if (key == "rchar:")
            return value;
    return -1;
}

// The length of one description file, all of them being alike.
int64_t descriptionBytes(const std::string& root)
{
    return int64_t(std::filesystem::file_size(root + "/Merges/M0/Description.file"));
}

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
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    const int64_t before = bytesRead();
    int64_t reloads = 0;
    for (auto _ : state) {
        tree->reloadTree();
        // The replaced model goes when the event loop next runs; its release is part of a reload.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        benchmark::DoNotOptimize(tree->model()->rowCount());
        ++reloads;
    }
    const int64_t read = bytesRead() - before;
    if (tree->model()->item(0)->rowCount() != kRoots * kMerges || tree->model()->item(1)->rowCount() != kRoots * kDatasets)
        state.SkipWithError("not every merge and dataset was listed");
    // Every byte read comes from a description: bytes per reload over one description's length.
    const double reads = double(read) / double(reloads) / double(descriptionBytes(roots()[0]));
    const double expected = double(kRoots * (kMerges + kDatasets));
    state.counters["descriptions"] = expected;
    state.counters["description_reads_per_reload"] = reads;
    if (before < 0 || reads > expected * 1.01)
        state.SkipWithError("descriptions were read more than once per reload");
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
