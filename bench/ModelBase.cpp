// The refraction model base on a survey of 100,000 stations and 20,000 shots with 30 numeric
// columns on a 1000 × 1000-node model grid: creating a model (gridding and gap filling of
// "Elevation" and "WaterDepth", the table folders) and saving it, opening it again, the grid
// file beside plain POSIX writes and reads of the same bytes, and the column operations. The
// saves of 10 MB or more (the grid file, a whole model) also run beside the same saves with the
// file layer's flushes to the disk made no-ops, in one binary and in alternating order, for what
// the flushes cost: flush_cost = flushed / unflushed time (target: at most 1.10). Beside them, the
// floor of a save that survives a crash: the same bytes written the plain POSIX way to a hidden
// name, fdatasync, renamed over the old file and the folder flushed once (…FlushedPeer).

#include "Refraction/Model_Base.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include "BenchFiles.h"

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kStations = 100000;
constexpr int kShots = 20000;
constexpr int kColumns = 30;
constexpr int kNodes = 1000;
constexpr double kSpacing = 10;
constexpr int kGrids = 20;

std::shared_ptr<Table> survey(const std::string& name, int rows, unsigned seed)
{
    std::mt19937 gen(seed);
    std::uniform_real_distribution<double> position(5, kNodes * kSpacing - 5);
    std::uniform_real_distribution<double> value(0, 100);
    auto table = Table::instance(name, static_cast<size_t>(rows));
    std::vector<int64_t> ids(static_cast<size_t>(rows));
    std::vector<double> e(ids.size());
    std::vector<double> n(ids.size());
    for (size_t r = 0; r < ids.size(); ++r) {
        ids[r] = static_cast<int64_t>(r) + 1;
        e[r] = position(gen);
        n[r] = position(gen);
    }
    table->column_put_run(name + "ID", ids.data(), ids.size());
    table->column_put_run("Easting", e.data(), e.size());
    table->column_put_run("Northing", n.data(), n.size());
    std::vector<double> values(ids.size());
    for (int c = 0; c < kColumns - 2; ++c) {
        for (auto& v : values)
            v = value(gen);
        const std::string column = c == 0 ? "Elevation" : c == 1 ? "WaterDepth" : "Attribute_" + std::to_string(c);
        table->column_put_run(column, values.data(), values.size());
    }
    return table;
}

std::shared_ptr<ModelGrid> grid()
{
    auto g = std::make_shared<ModelGrid>();
    g->set(0, 0, kSpacing, 0, kNodes, kNodes);
    return g;
}

// Work printed by the model (file-layer lines, profile lines) would swamp the report.
class Quiet {
public:
    Quiet() : m_old(std::cout.rdbuf(m_sink.rdbuf())) {}
    ~Quiet() { std::cout.rdbuf(m_old); }

private:
    std::ostringstream m_sink;
    std::streambuf* m_old;
};

struct Survey {
    std::shared_ptr<Table> shots = survey("Shot", kShots, 1);
    std::shared_ptr<Table> stations = survey("Station", kStations, 2);
};

const Survey& data()
{
    static const Survey s;
    return s;
}

// A saved model holding 20 grids, made once.
std::shared_ptr<Model_Base> savedModel()
{
    static std::shared_ptr<Model_Base> model = [] {
        const std::string path = folder().file("saved");
        std::filesystem::create_directory(path);
        Quiet quiet;
        auto m = std::make_shared<Model_Base>(path, "Bench", data().shots->clone(), data().stations->clone(), grid());
        for (int k = static_cast<int>(m->m_grids.size()); k < kGrids; ++k) {
            auto g = m->grid_get("Grid_" + std::to_string(k));
            for (int i = 0; i < kNodes; ++i)
                for (int j = 0; j < kNodes; ++j)
                    g->m_data[i][j] = static_cast<float>(i + j + k);
        }
        m->save_base();
        return m;
    }();
    return model;
}

void BM_ModelCreateAndSave(benchmark::State& state)
{
    int n = 0;
    for (auto _ : state) {
        const std::string path = folder().file("create_" + std::to_string(n++));
        std::filesystem::create_directory(path);
        Quiet quiet;
        Model_Base model(path, "Bench", data().shots, data().stations, grid());
        model.save_base();
    }
}

void BM_ModelOpen(benchmark::State& state)
{
    const std::string path = savedModel()->m_path;
    for (auto _ : state) {
        Quiet quiet;
        Model_Base model(path, nullptr, nullptr);
        if (model.m_grids.size() != static_cast<size_t>(kGrids))
            state.SkipWithError("grids missing");
    }
}

// Every regular file under from (no hidden ones), with its bytes, placed under to at the same
// relative path; the folders are made.
std::vector<PlainFile> mirrored(const std::string& from, const std::string& to)
{
    std::vector<PlainFile> files;
    for (const auto& e : std::filesystem::recursive_directory_iterator(from)) {
        const std::string name = e.path().filename().string();
        if (!e.is_regular_file() || name.empty() || name[0] == '.')
            continue;
        std::unique_ptr<unsigned char[]> bytes;
        const uint64_t size = posixRead(e.path().string(), bytes);
        const std::filesystem::path target = std::filesystem::path(to) / std::filesystem::relative(e.path(), from);
        std::filesystem::create_directories(target.parent_path());
        files.push_back({target.string(), std::vector<unsigned char>(bytes.get(), bytes.get() + size)});
    }
    return files;
}

// The flushed save beside the flushed plain replacement of the same files, in alternating order;
// the iteration time is the save's.
void besideFlushedPlain(benchmark::State& state, const std::function<void()>& save, const std::vector<PlainFile>& files)
{
    uint64_t bytes = 0;
    for (const PlainFile& f : files)
        bytes += f.bytes.size();
    const Alternated t = alternate(state, save, [&] {
        if (!posixReplaceFlushed(files))
            state.SkipWithError("plain flushed write failed");
    });
    const double n = static_cast<double>(state.iterations());
    state.counters["flushed_ms"] = 1000.0 * t.firstSeconds / n;
    state.counters["posix_flushed_ms"] = 1000.0 * t.secondSeconds / n;
    state.counters["ratio"] = t.secondSeconds > 0 ? t.firstSeconds / t.secondSeconds : 0;
    state.counters["cpu_ratio"] = t.secondCpu > 0 ? t.firstCpu / t.secondCpu : 0;
    state.counters["files"] = static_cast<double>(files.size());
    state.counters["file_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["load1"] = t.load;
}

void BM_GridSave(benchmark::State& state)
{
    auto model = savedModel();
    const std::string file = model->m_path + "/grids.data";
    std::unique_ptr<unsigned char[]> bytes;
    const uint64_t size = posixRead(file, bytes);
    const std::string plain = folder().file("grids_plain.data");
    sideBySide(
        state, size, [&] { model->grid_save(); },
        [&] {
            if (!posixWrite(plain, bytes.get(), size))
                state.SkipWithError("write failed");
        });
}

// The flushed save and the same save with the flushes made no-ops, in alternating order; the
// iteration time is the flushed one's.
void flushedBesideUnflushed(benchmark::State& state, const std::function<uint64_t()>& save)
{
    uint64_t bytes = 0;
    const Alternated t = alternate(state, [&] { bytes = save(); },
                                   [&] {
                                       const FlushesOff off;
                                       bytes = save();
                                   });
    const double n = static_cast<double>(state.iterations());
    state.counters["flushed_ms"] = 1000.0 * t.firstSeconds / n;
    state.counters["unflushed_ms"] = 1000.0 * t.secondSeconds / n;
    state.counters["flush_cost"] = t.secondSeconds > 0 ? t.firstSeconds / t.secondSeconds : 0;
    state.counters["file_MB"] = static_cast<double>(bytes) / (1024.0 * 1024.0);
    state.counters["load1"] = t.load;
}

// grids.data, 20 grids of a million nodes (80 MB).
void BM_GridSaveFlushCost(benchmark::State& state)
{
    auto model = savedModel();
    const std::string file = model->m_path + "/grids.data";
    flushedBesideUnflushed(state, [&] {
        model->grid_save();
        return static_cast<uint64_t>(std::filesystem::file_size(file));
    });
}

// A whole model's save: its records and grids, and its two table folders of 30 columns each,
// every file replaced on its own.
void BM_ModelSaveFlushCost(benchmark::State& state)
{
    auto model = savedModel();
    flushedBesideUnflushed(state, [&] {
        Quiet quiet;
        model->save_base();
        model->m_shotFiles->table_save(model->m_shotTable);
        model->m_stationFiles->table_save(model->m_stationTable);
        return folderBytes(model->m_path);
    });
}

// grid_save beside grids.data's bytes replaced the plain durable way.
void BM_GridSaveFlushedPeer(benchmark::State& state)
{
    auto model = savedModel();
    std::unique_ptr<unsigned char[]> bytes;
    const uint64_t size = posixRead(model->m_path + "/grids.data", bytes);
    const std::string plain = folder().file("grids_plain_flushed");
    std::filesystem::create_directory(plain);
    const std::vector<PlainFile> files{{plain + "/grids.data", std::vector<unsigned char>(bytes.get(), bytes.get() + size)}};
    bytes.reset();
    besideFlushedPlain(state, [&] { model->grid_save(); }, files);
}

// The whole model's save of BM_ModelSaveFlushCost beside its files replaced the plain durable way.
void BM_ModelSaveFlushedPeer(benchmark::State& state)
{
    auto model = savedModel();
    {
        Quiet quiet;
        model->save_base();
        model->m_shotFiles->table_save(model->m_shotTable);
        model->m_stationFiles->table_save(model->m_stationTable);
    }
    const std::vector<PlainFile> files = mirrored(model->m_path, folder().file("model_plain_flushed"));
    besideFlushedPlain(
        state,
        [&] {
            Quiet quiet;
            model->save_base();
            model->m_shotFiles->table_save(model->m_shotTable);
            model->m_stationFiles->table_save(model->m_stationTable);
        },
        files);
}

void BM_GridRead(benchmark::State& state)
{
    auto model = savedModel();
    const std::string file = model->m_path + "/grids.data";
    std::unique_ptr<unsigned char[]> bytes;
    const uint64_t size = posixRead(file, bytes);
    const std::string plain = folder().file("grids_plain_read.data");
    posixWrite(plain, bytes.get(), size);
    sideBySide(
        state, size,
        [&] {
            model->grid_read();
            if (model->m_grids.size() != static_cast<size_t>(kGrids))
                state.SkipWithError("grids missing");
        },
        [&] {
            // The plain side keeps the bytes as long as the grids hold theirs.
            std::unique_ptr<unsigned char[]> kept;
            if (posixRead(plain, kept) != size)
                state.SkipWithError("read failed");
        });
}

void BM_GridFromColumn(benchmark::State& state)
{
    auto model = savedModel();
    for (auto _ : state)
        if (!model->grid_CreateFromTables("Attribute_5", -1e9, 1e9))
            state.SkipWithError("no grid");
}

void BM_Profile200(benchmark::State& state)
{
    auto model = savedModel();
    for (auto _ : state) {
        Quiet quiet;
        model->profile_create("Attribute_6", 0, 0, kNodes * kSpacing, kNodes * kSpacing, 200);
    }
}

void BM_SmoothRadius600(benchmark::State& state)
{
    auto model = savedModel();
    for (auto _ : state) {
        Quiet quiet;
        model->geomEdit_Smooth("Attribute_7", 600);
    }
}

} // namespace

BENCHMARK(BM_ModelCreateAndSave)->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(BM_ModelOpen)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_GridSave)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_GridSaveFlushCost)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);
BENCHMARK(BM_ModelSaveFlushCost)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);
BENCHMARK(BM_GridSaveFlushedPeer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(6);
BENCHMARK(BM_ModelSaveFlushedPeer)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(4);
BENCHMARK(BM_GridRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(5);
BENCHMARK(BM_GridFromColumn)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_Profile200)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SmoothRadius600)->Unit(benchmark::kMillisecond)->Iterations(3);
