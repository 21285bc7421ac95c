// The VNS model's store: threeD_save (beside a plain POSIX write of the same bytes, in
// alternating order, wall and processor time, and the same write done the atomic way: a new file
// renamed over the old; and beside the same save with the file layer's flushes to the disk made
// no-ops, in the same rotation, for what the flushes cost: flush_cost = save / save unflushed),
// its two halves (the record in memory, the replacement of the file), opening the model folder
// and clone(true), on 300 × 300 and 600 × 600 covered nodes with 40 levels and 8 arrays. Each
// step: median of three; its peak memory is the process's resident high-water mark above what
// was resident before the step (the mark is reset through /proc/self/clear_refs). At 600 the
// ratios to 300 are reported (linear: 4 times the nodes, at most 4.4 times the time).
// VnsModelStoreFlushedPeer: threeD_save beside the floor of a save that survives a crash, the
// same bytes written the plain POSIX way to a hidden name, fdatasync, renamed over the old file
// and the folder flushed, in alternating order (median of five each).

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Tables/Table.h"
#include "VNS/TomoVNS.h"

#include "BenchFiles.h"
#include "BenchSupport.h"
#include "VnsCommon.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kLevels = 40;
const char* const kArrays[8] = {"Slowness", "NodeZ", "Weight", "Change", "Count", "Error", "Prior_1", "Smooth"};

std::shared_ptr<Table> flat(const std::string& name)
{
    auto t = Table::instance(name, 4);
    const auto id = t->column_index(name + "ID", DataType::Int64);
    const auto e = t->column_index("Easting", DataType::Float64);
    const auto n = t->column_index("Northing", DataType::Float64);
    const auto z = t->column_index("Elevation", DataType::Float64);
    for (size_t r = 0; r < 4; ++r) {
        t->putInt64(r, id, static_cast<int64_t>(r));
        t->putDouble(r, e, 100.0 + 1000.0 * static_cast<double>(r));
        t->putDouble(r, n, 100.0 + 700.0 * static_cast<double>(r));
        t->putDouble(r, z, 0);
    }
    return t;
}

// Runs step and gives the MB its resident peak rose above what was resident before.
template <typename Step>
double peakMb(Step step)
{
    resetResidentPeak();
    const double before = statusMegabytes("VmRSS");
    step();
    return statusMegabytes("VmHWM") - before;
}

// The model of n × n covered nodes, 40 levels and the 8 arrays, in the folder at path.
std::shared_ptr<TomoVNS> storeModel(const std::string& path, int n, const std::shared_ptr<Table>& shot,
                                    const std::shared_ptr<Table>& station)
{
    auto model = std::make_shared<TomoVNS>(path, "Store", shot, station, vnsCoveredGrid(n, 25), vnsDepths(kLevels, 25.0f));
    for (int a = 0; a < 8; ++a) {
        auto array = model->threeD_Get(kArrays[a]);
        if (a != 1)
            array->clear(0.5f + 0.01f * static_cast<float>(a));
    }
    model->threeD_serialize_list_clear();
    return model;
}

void VnsModelStoreFlushedPeer(benchmark::State& state)
{
    const int n = static_cast<int>(state.range(0));
    const std::string path = folder().file("vns_store_flushed_" + std::to_string(n));
    const std::string plainFolder = folder().file("vns_store_flushed_plain_" + std::to_string(n));
    if (path.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::filesystem::create_directories(path);
    std::filesystem::create_directories(plainFolder);
    auto shot = flat("Shot");
    auto station = flat("Station");
    std::shared_ptr<TomoVNS> model = storeModel(path, n, shot, station);
    const double loadAtStart = load1();
    std::vector<double> save, plain;
    uint64_t bytes = 0;
    for (auto _ : state) {
        model->threeD_save();
        std::unique_ptr<unsigned char[]> held;
        bytes = posixRead(path + "/threed.data", held);
        const std::vector<PlainFile> plainFile{
            {plainFolder + "/threed.data", std::vector<unsigned char>(held.get(), held.get() + bytes)}};
        alternatedRuns(
            5, [&] { model->threeD_save(); },
            [&] {
                if (!posixReplaceFlushed(plainFile))
                    state.SkipWithError("plain flushed write failed");
            },
            save, plain);
        state.SetIterationTime(median(save));
    }
    state.counters["save_ms"] = 1000 * median(save);
    state.counters["posix_flushed_ms"] = 1000 * median(plain);
    state.counters["save_to_posix_flushed"] = median(save) / median(plain);
    state.counters["file_MB"] = static_cast<double>(bytes) / MB;
    state.counters["load1"] = loadAtStart;
    model.reset();
    std::filesystem::remove_all(path);
    std::filesystem::remove_all(plainFolder);
}

void VnsModelStore(benchmark::State& state)
{
    static std::map<int, std::map<std::string, double>> figures;
    const int n = static_cast<int>(state.range(0));
    const std::string path = folder().file("vns_store_" + std::to_string(n));
    if (path.empty()) {
        state.SkipWithError("no temporary folder");
        return;
    }
    std::filesystem::create_directories(path);
    auto shot = flat("Shot");
    auto station = flat("Station");
    std::shared_ptr<TomoVNS> model = storeModel(path, n, shot, station);
    const std::string file = path + "/threed.data";
    const std::string plain = folder().file("vns_store_plain_" + std::to_string(n));

    // The load average at the start, printed beside the figures.
    const double loadAtStart = load1();
    std::vector<double> save, write, open, clone, serialize, replace, writeRename, saveCpu, writeCpu, unflushed;
    double savePeak = 0, openPeak = 0, clonePeak = 0;
    uint64_t bytes = 0;
    for (auto _ : state) {
        savePeak = peakMb([&] { model->threeD_save(); });
        std::unique_ptr<unsigned char[]> held;
        bytes = posixRead(file, held);
        for (int run = 0; run < 3; ++run) {
            // Alternating order, so that neither always meets the other's dirty pages.
            // Processor time beside the wall time: steadier on a shared machine.
            const auto timeSave = [&] {
                const CallTimes t = timedCall([&] { model->threeD_save(); });
                save.push_back(t.wall);
                saveCpu.push_back(t.cpu);
            };
            const auto timeWrite = [&] {
                const CallTimes t = timedCall([&] { posixWrite(plain, held.get(), bytes); });
                write.push_back(t.wall);
                writeCpu.push_back(t.cpu);
            };
            // The save as it was before its flushes: the same binary, the flushes made no-ops.
            const auto timeUnflushed = [&] {
                const FlushesOff off;
                unflushed.push_back(secondsOf([&] { model->threeD_save(); }));
            };
            // Rotated, so that each meets the others' dirty pages as often.
            const std::function<void()> steps[3] = {timeSave, timeWrite, timeUnflushed};
            for (int k = 0; k < 3; ++k)
                steps[(run + k) % 3]();
        }
        // The plain write done the atomic way: a new file renamed over the old one.
        const std::string fresh = plain + ".new";
        for (int run = 0; run < 3; ++run)
            writeRename.push_back(secondsOf([&] {
                posixWrite(fresh, held.get(), bytes);
                std::rename(fresh.c_str(), plain.c_str());
            }));
        held.reset();
        std::remove(plain.c_str());
        // The save's two halves: the record in memory, and the atomic replacement of the file.
        for (int run = 0; run < 3; ++run) {
            std::shared_ptr<Buffer> record;
            serialize.push_back(secondsOf([&] {
                record = Buffer::instance(10000000);
                model->threeD_serialize(record);
            }));
            replace.push_back(secondsOf([&] { QuandorFileSystem::singleton().buffer_save_replace(file, record, true); }));
        }
        openPeak = peakMb([&] { TomoVNS::instance(path, shot, station); });
        for (int run = 0; run < 3; ++run)
            open.push_back(secondsOf([&] { TomoVNS::instance(path, shot, station); }));
        clonePeak = peakMb([&] { model->clone(true); });
        model->threeD_serialize_list_clear();
        for (int run = 0; run < 3; ++run) {
            std::shared_ptr<TomoVNS> copy;
            clone.push_back(secondsOf([&] { copy = model->clone(true); }));
            model->threeD_serialize_list_clear();
        }
        state.SetIterationTime(median(save));
    }
    auto& f = figures[n];
    f["save_ms"] = 1000 * median(save);
    f["posix_write_ms"] = 1000 * median(write);
    f["open_ms"] = 1000 * median(open);
    f["clone_ms"] = 1000 * median(clone);
    f["save_serialize_ms"] = 1000 * median(serialize);
    f["posix_write_rename_ms"] = 1000 * median(writeRename);
    f["save_replace_ms"] = 1000 * median(replace);
    f["save_unflushed_ms"] = 1000 * median(unflushed);
    for (const auto& [name, value] : f)
        state.counters[name] = value;
    state.counters["save_to_posix"] = f["save_ms"] / f["posix_write_ms"];
    state.counters["save_to_posix_rename"] = f["save_ms"] / f["posix_write_rename_ms"];
    state.counters["save_to_posix_cpu"] = median(saveCpu) / median(writeCpu);
    // The flushes' cost: at most 1.10 for saves of 10 MB or more.
    state.counters["flush_cost"] = f["save_ms"] / f["save_unflushed_ms"];
    state.counters["file_MB"] = static_cast<double>(bytes) / MB;
    state.counters["save_peak_MB"] = savePeak;
    state.counters["load1"] = loadAtStart;
    state.counters["open_peak_MB"] = openPeak;
    state.counters["clone_peak_MB"] = clonePeak;
    if (n == 600 && figures.count(300))
        for (const char* name : {"save_ms", "open_ms", "clone_ms"})
            state.counters[std::string(name) + "_vs_300"] = f[name] / figures[300][name];
    model.reset();
    std::filesystem::remove_all(path);
}

} // namespace

BENCHMARK(VnsModelStore)->Arg(300)->Arg(600)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(VnsModelStoreFlushedPeer)->Arg(300)->Arg(600)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
