// The well collection window's scan of a folder tree for LAS files, recorded into the
// collection's "sqlite.db" (WellCollectionWidget::addLASFromPath, then
// WellLogCollection::las_saveSQL), as "Scan path for LAS files" runs it.
// - LasScan/<files>/0: a tree of <files> small LAS files (3 curves × 50 rows) in 100 folders:
//   O(files); items per second = files per second.
// - LasScan/<files>/<MB>: the same tree with twenty binary files of <MB> MiB beside the logs
//   (every non-empty file is tried): O(files + bytes read); files per second again.
// - LasSave/<rows>: las_saveSQL alone of <rows> recorded files, one transaction: within 1 s for
//   10,000 rows.
// Run: build/bench/bench_LasScan (the figures: --benchmark_filter='LasScan/10000|LasSave/10000').

#include "Shared/Tables/Table.h"
#include "Well/WellCollectionWidget.h"
#include "WellLog/WellLogCollection.h"

#include "BenchFiles.h"
#include "BenchQtMain.h"
#include "BenchWindowHome.h"

#include <benchmark/benchmark.h>

#include <QString>

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <memory>

namespace {

// Standard output to /dev/null while it lives: the parser and the collection report each file.
struct Quiet {
    int saved = -1;
    Quiet()
    {
        std::fflush(stdout);
        std::cout.flush();
        saved = dup(1);
        const int null = open("/dev/null", O_WRONLY);
        if (null >= 0) {
            dup2(null, 1);
            close(null);
        }
    }
    ~Quiet()
    {
        std::fflush(stdout);
        std::cout.flush();
        if (saved >= 0) {
            dup2(saved, 1);
            close(saved);
        }
    }
};

std::string lasText(int index)
{
    std::string text = "~Version information\n VERS.   2.0 : CWLS LOG ASCII STANDARD - VERSION 2.0\n"
                       " WRAP.   NO  : ONE LINE PER DEPTH STEP\n~Well information\n"
                       " STRT.M      100.0  : START DEPTH\n STOP.M      149.0  : STOP DEPTH\n"
                       " STEP.M      1.0    : STEP\n NULL.       -999.25 : NULL VALUE\n"
                       " WELLX.M     " + std::to_string(1000 + index) + "  : X\n WELLY.M     "
                       + std::to_string(2000 + index) + "  : Y\n UWI.        W" + std::to_string(index)
                       + "     : UNIQUE WELL ID\n~Curve information\n DEPT.M  : DEPTH\n DT.US/M : SONIC\n"
                         " GR.GAPI : GAMMA\n~A  DEPTH  DT  GR\n";
    char line[96];
    for (int r = 0; r < 50; ++r) {
        std::snprintf(line, sizeof line, "%.1f %.3f %.3f\n", 100.0 + r, 300.0 + (r * 7 + index) % 90,
                      40.0 + (r * 3 + index) % 50);
        text += line;
    }
    return text;
}

// The tree of one size, made once: <files> logs in 100 folders, and binary files when asked.
const std::string& tree(int files, int megabytes)
{
    static std::map<std::pair<int, int>, std::string> made;
    auto& path = made[{files, megabytes}];
    if (!path.empty())
        return path;
    path = QuandorBench::folder().file("tree_" + std::to_string(files) + "_" + std::to_string(megabytes));
    for (int i = 0; i < files; ++i) {
        const std::string dir = path + "/well_folder_" + std::to_string(i % 100);
        std::filesystem::create_directories(dir);
        std::ofstream(dir + "/log_" + std::to_string(i) + ".las") << lasText(i);
    }
    if (megabytes > 0) {
        std::string block(1 << 20, '\0');
        for (size_t k = 0; k < block.size(); ++k)
            block[k] = static_cast<char>((k * 2654435761u) >> 13);
        for (int b = 0; b < 20; ++b) {
            std::ofstream out(path + "/well_folder_" + std::to_string(b % 100) + "/core_" + std::to_string(b) + ".bin",
                              std::ios::binary);
            for (int m = 0; m < megabytes; ++m)
                out.write(block.data(), static_cast<std::streamsize>(block.size()));
        }
    }
    return path;
}

// The window on a collection folder of its own; the parsers' talk goes nowhere.
std::unique_ptr<Velmora::WellCollectionWidget> window(const std::string& name)
{
    QuandorBench::windowHome();
    const std::string folder = QuandorBench::folder().file(name);
    std::filesystem::remove_all(folder);
    Quiet quiet;
    return std::make_unique<Velmora::WellCollectionWidget>(folder);
}

void LasScan(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    const std::string& root = tree(files, static_cast<int>(state.range(1)));
    auto w = window("scan_collection");
    for (auto _ : state) {
        {
            Quiet quiet;
            w->m_collection->LasFiles->rows_clear();
            w->addLASFromPath(QString::fromStdString(root));
            w->m_collection->las_saveSQL();
        }
        if (w->m_collection->LasFiles->row_count() != static_cast<uint64_t>(files))
            state.SkipWithError("not every log was recorded");
    }
    state.SetItemsProcessed(state.iterations() * files);
}

void LasSave(benchmark::State& state)
{
    const int files = static_cast<int>(state.range(0));
    const std::string& root = tree(files, 0);
    auto w = window("save_collection");
    {
        Quiet quiet;
        w->addLASFromPath(QString::fromStdString(root));
    }
    for (auto _ : state) {
        Quiet quiet;
        w->m_collection->las_saveSQL();
    }
    state.SetItemsProcessed(state.iterations() * files);
}

} // namespace

BENCHMARK(LasScan)->Args({100, 0})->Args({100, 1})->Args({10000, 0})->Args({10000, 50})->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(LasSave)->Arg(100)->Arg(10000)->Unit(benchmark::kMillisecond)->UseRealTime();

int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv);
}
