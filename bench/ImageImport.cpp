// The post-stack import of an image project against segyio on the same file, side by side in one
// run: a 200 × 200 × 500 IEEE file (about 90 MB) made with segyio (bench/imageimport_peer.py),
// read from the page cache. stack_import_segy (reading every trace and writing the volume folder:
// grid, store, the disk form and the whole-volume record) against segyio reading every trace
// (f.trace.raw[:]). Target: within 4×; the bytes the import writes are reported.

#include "Imaging/Project_Image.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Project/DPM.h"
#include "Shared/Volumes/Grid3D.h"

#include "BenchFiles.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <map>
#include <string>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// The samples take 200 * 200 * 500 * 4 bytes = 80 MB, and the 40,000 trace headers of 240 bytes
// nearly 10 MB more. The corner table in Input spells out 200 for both line counts, so a change
// here must be repeated there.
constexpr int kInlines = 200;
constexpr int kCrosslines = 200;
constexpr int kSamples = 500;

struct Input {
    Input()
    {
        path = folder().file("poststack.sgy");
        std::string out;
        runForOutput({"/usr/bin/python3", peerScript("imageimport_peer.py"), "make", path, std::to_string(kInlines),
                      std::to_string(kCrosslines), std::to_string(kSamples)},
                     "ImageImport", out);
        // A size of 0 marks a file that was not made; the benchmark tests it before any import.
        bytes = std::filesystem::exists(path) ? std::filesystem::file_size(path) : 0;
        auto map = SegyDictionary::instance();
        // Positions count from 0, so 188 is byte 189 of the SEG-Y trace header. The first type is
        // the one in the file, the second the one it is turned into.
        map->add("Trace", "Inline", 188, DataType::Int32, DataType::Int32, 0, 0);
        map->add("Trace", "Crossline", 192, DataType::Int32, DataType::Int32, 0, 0);
        map->add("Trace", "TraceCode", 28, DataType::Int16, DataType::Int32, 0, 0);
        map->add("Trace", "CdpX", 180, DataType::Int32, DataType::Float64, 0, 0);
        map->add("Trace", "CdpY", 184, DataType::Int32, DataType::Float64, 0, 0);
        dictionary = folder().file("poststack.csv");
        map->saveCSV(dictionary);
        root = folder().file("root");
        std::filesystem::create_directories(root);
        corners = folder().file("corners.csv");
        // Each row is inline, crossline, x, y. The spacing is 25 both ways: (5975 - 1000) / 199.
        // The temporary stream closes at the end of the statement, so the file is complete before
        // it is read.
        std::ofstream(corners) << "1,1,1000,2000\n200,1,5975,2000\n1,200,1000,6975\n200,200,5975,6975\n";
        warmFile(path);
    }
    // Returns 0 when the script's output holds no read time; the caller then reports a ratio of 0.
    double peerSeconds()
    {
        std::string out;
        runForOutput({"/usr/bin/python3", peerScript("imageimport_peer.py"), "time", path}, "ImageImport", out);
        const auto values = peerValues(out);
        return values.count("read_seconds") ? values.at("read_seconds") : 0;
    }
    std::string path;
    std::string dictionary;
    std::string root;
    std::string corners;
    uint64_t bytes = 0;
};

// Built on the first call and shared afterwards, so the test file is made once.
Input& input()
{
    static Input one;
    return one;
}

uint64_t bytesUnder(const std::string& folder)
{
    uint64_t total = 0;
    std::error_code ec;
    // With an error code, a folder that cannot be opened yields an empty walk and a total of 0.
    for (const auto& entry : std::filesystem::recursive_directory_iterator(folder, ec))
        if (entry.is_regular_file(ec))
            total += entry.file_size(ec);
    return total;
}

void BM_ImageImport_Stack(benchmark::State& state)
{
    Input& in = input();
    if (in.bytes == 0) {
        state.SkipWithError("no test file (python3-segyio missing?)");
        return;
    }
    int run = 0;
    for (auto _ : state) {
        const std::string name = "bench" + std::to_string(run++);
        double seconds = 0;
        uint64_t written = 0;
        {
            QuietStdout quiet;
            Grid3D grid;
            grid.importCSV(in.corners, true);
            // The grid is stored at the image's path before the project is opened there, and
            // outside the timed part.
            grid.exportCSV(DPM::image_path(in.root, name) + "/grid.csv", true);
            auto project = Project_Image::instance(in.root, name);
            project->units_put("Meters");
            const auto start = std::chrono::steady_clock::now();
            project->stack_import_segy(in.path, in.dictionary, "Time", "Stack", 0, 4);
            seconds = secondsSince(start);
            // Must be counted before the Images folder is removed below, which keeps volumes from
            // piling up over the runs.
            written = bytesUnder(project->m_folder + "/Stacks/Stack");
        }
        std::filesystem::remove_all(in.root + "/Images");
        // The peer runs after every import, so both meet a similar machine load; its time stays
        // out of the manual time.
        const double peer = in.peerSeconds();
        state.SetIterationTime(seconds);
        // Counters are overwritten on each pass, so the report shows the last run's values. For 90
        // MB, an import of 3 s gives 30 MB/s, and with a peer time of 1 s the ratio is 3, within
        // the target.
        state.counters["MB_per_s"] = double(in.bytes) / MB / seconds;
        state.counters["segyio_MB_per_s"] = peer > 0 ? double(in.bytes) / MB / peer : 0;
        state.counters["ratio"] = peer > 0 ? seconds / peer : 0;
        state.counters["written_MB"] = double(written) / MB;
        state.counters["load1"] = load1();
    }
}

} // namespace

BENCHMARK(BM_ImageImport_Stack)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
