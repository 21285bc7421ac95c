// The VNS tomography job's own figures on a synthetic model of 100 × 100 covered nodes of spacing
// 72 and 40 levels (v = 1000 + depth, bench/VnsCommon.h) with QUANDOR_VNS_PICKS picks (default
// 10⁵) streamed from disk tables as the job streams them:
// - the pick pass: TomoVNSJob_CPU_Model::run_VNS on 1, 2, 4, 8 and 15 workers with a copy each,
//   then 6 workers on one copy; picks per second, E(N) = T(1) / (N·T(N)), E_cpu, the share of
//   the workers' time spent waiting for a shared copy's lock, and the load beside them
//   (target: E(15) ≥ 0.8 with a copy per worker, at a load below the core count);
// - one iteration of the job loop, its own steps timed one by one (copy refresh, pick pass on
//   15 workers with a copy each, merge, statistics and grids, update, post-processing, save,
//   vertical profiles) with each step's share: the refresh stays small, and the merge and the
//   update do not grow with the pick count;
// - the save: TomoVNSJob_CPU::saveModel (every array) beside a plain POSIX write of the same
//   bytes and beside that write plus a rename (target: at most 2 times the plain write); and
//   beside the floor of a save that survives a crash: the files the save replaces written the
//   plain POSIX way to hidden names, each fdatasync'ed and renamed over its file, the folder
//   flushed once (SaveModelFlushedPeer).

#include "Job/TomoVNS/TomoVNSJob_CPU.h"
#include "Job/TomoVNS/TomoVNSJob_CPU_Model.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Tools_System.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Tables/Table.h"
#include "Shared/Base/ElapsedTimer.h"
#include "VNS/TomoVNS.h"
#include "VNS/Tools_VNS.h"

#include "../tests/common/FileContents.h"
#include "BenchFiles.h"
#include "BenchSupport.h"
#include "PickPassFigures.h"
#include "VnsCommon.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <unistd.h>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kNodes = 100;
constexpr double kSpacing = 72;
constexpr int kLevels = 40;

int pickCount()
{
    const char* env = std::getenv("QUANDOR_VNS_PICKS");
    return env ? std::max(1, std::atoi(env)) : 100000;
}

// One table row per pick end: shots and stations at the surface (elevation 0).
std::shared_ptr<Table> ends(const std::string& name, const std::vector<QuandorTest::VnsPick>& picks, bool shot)
{
    auto t = Table::instance(name, picks.size());
    const auto id = static_cast<size_t>(t->column_index(name + "ID", DataType::Int64));
    const auto e = static_cast<size_t>(t->column_index("Easting", DataType::Float64));
    const auto n = static_cast<size_t>(t->column_index("Northing", DataType::Float64));
    const auto z = static_cast<size_t>(t->column_index("Elevation", DataType::Float64));
    for (size_t r = 0; r < picks.size(); ++r) {
        t->putInt64(r, id, static_cast<int64_t>(r) + 1);
        t->putDouble(r, e, shot ? picks[r].sx : picks[r].rx);
        t->putDouble(r, n, shot ? picks[r].sy : picks[r].ry);
        t->putDouble(r, z, 0);
    }
    return t;
}

struct Survey {
    std::shared_ptr<TomoVNS> model;
    std::shared_ptr<Table> shots;
    std::shared_ptr<Table> stations;
    std::vector<QuandorTest::VnsPick> picks;
};

const Survey& survey()
{
    static Survey s = [] {
        Survey v;
        QuietStdout quiet;
        v.picks = vnsPicks(pickCount(), 7, 0);
        v.shots = ends("Shot", v.picks, true);
        v.stations = ends("Station", v.picks, false);
        v.model = vnsLinearModel(kNodes, kSpacing, kLevels);
        return v;
    }();
    return s;
}

// The picks of rows first … first + count − 1 as a worker's disk table, in its own folder.
std::shared_ptr<DiskTable> share(const std::string& folder, int64_t first, int64_t count)
{
    std::filesystem::remove_all(folder);
    auto d = DiskTable::instance(folder, false);
    for (const auto& [name, type] : {std::pair{"ShotRow", 1}, {"StationRow", 1}, {"Offset", 4}, {"Azimuth", 4},
                                     {"Pick", 4}})
        d->construct_addColumn(name, type);
    d->construct_finishedAddingColumns();
    auto t = Table::instance("Trace", static_cast<size_t>(count));
    const auto s = static_cast<size_t>(t->column_index("ShotRow", DataType::Int32));
    const auto r = static_cast<size_t>(t->column_index("StationRow", DataType::Int32));
    const auto p = static_cast<size_t>(t->column_index("Pick", DataType::FloatIEEE));
    for (int64_t i = 0; i < count; ++i) {
        const auto row = static_cast<size_t>(i);
        t->putInt64(row, s, first + i);
        t->putInt64(row, r, first + i);
        t->putDouble(row, p, survey().picks[static_cast<size_t>(first + i)].observed);
    }
    if (count > 0)
        d->construct_addTable(t);
    d->saveInfo();
    return d;
}

OneThreadReference g_oneThread;

// Workers on copies of the model, `perCopy` workers sharing each copy, as the job builds them.
void PickPass(benchmark::State& state)
{
    const int workers = static_cast<int>(state.range(0));
    const int perCopy = static_cast<int>(state.range(1));
    const Survey& s = survey();
    std::vector<std::shared_ptr<TomoVNS>> copies;
    std::vector<std::shared_ptr<TomoVNSJob_CPU_Model>> list;
    for (int w = 0; w < workers; ++w) {
        if (w % perCopy == 0)
            copies.push_back(s.model->clone(true));
        int64_t first = 0, count = 0;
        TomoVNSJob_CPU::pickShare(static_cast<int64_t>(s.picks.size()), 1, 0, workers, w, first, count);
        auto worker = std::make_shared<TomoVNSJob_CPU_Model>();
        worker->m_index = w + 1; // no progress lines
        worker->m_model = copies.back();
        worker->m_shotTable = s.shots->clone();
        worker->m_stationTable = s.stations->clone();
        worker->m_diskTable = share(folder().file("tomo_share_" + std::to_string(w)), first, count);
        worker->m_timeLockWaits = true;
        list.push_back(worker);
    }
    const auto pass = [&] {
        for (const auto& c : copies)
            c->analysis_ClearSums(false);
        std::vector<std::thread> threads;
        for (const auto& w : list)
            threads.emplace_back(&TomoVNSJob_CPU_Model::run_VNS, w.get());
        for (auto& t : threads)
            t.join();
    };
    const double load = load1();
    pass(); // warm-up
    std::vector<double> seconds, cpu, share;
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            const double cpu0 = processCpuSeconds();
            const double t = secondsOf(pass);
            cpu.push_back(processCpuSeconds() - cpu0);
            seconds.push_back(t);
            double wait = 0;
            for (const auto& w : list)
                wait += 1e-9 * static_cast<double>(w->m_lockWaitNs);
            share.push_back(wait / (workers * t));
        }
        state.SetIterationTime(median(seconds));
    }
    state.counters["workers"] = workers;
    state.counters["copies"] = static_cast<double>(copies.size());
    passFigures(state, g_oneThread, workers, s.picks.size(), seconds, cpu);
    state.counters["lock_wait_share"] = median(share);
    state.counters["load1"] = load;
    state.counters["cores"] = Tools_System::maxThreads();
}

// One iteration of the job's loop on a model whose tables are the picks' ends, 15 workers.
void JobIteration(benchmark::State& state)
{
    constexpr int kWorkers = 15;
    const Survey& s = survey();
    const std::string path = folder().file("tomo_iteration_model");
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    TomoVNSJob_CPU job(true);
    {
        QuietStdout quiet;
        auto model = std::make_shared<TomoVNS>("", "Bench", s.shots->clone(), s.stations->clone(),
                                               vnsCoveredGrid(kNodes, kSpacing), vnsDepths(kLevels, 25.0f));
        model->threeD_Get("Slowness")->copy_sparse(s.model->threeD_Get("Slowness"));
        for (const char* name : {"Weight", "Change", "Count", "Error"})
            model->threeD_Get(name);
        model->saveToPath(path, true);
        job.m_tomo = model;
        job.m_newPath = path;
        job.m_iterations = 12;
        job.m_minVelocity = 500;
        job.m_compVNS = true;
        for (int w = 0; w < kWorkers; ++w) {
            job.m_models.push_back(model->clone(true));
            int64_t first = 0, count = 0;
            TomoVNSJob_CPU::pickShare(static_cast<int64_t>(s.picks.size()), 1, 0, kWorkers, w, first, count);
            auto worker = std::make_shared<TomoVNSJob_CPU_Model>();
            worker->m_index = w + 1;
            worker->m_model = job.m_models.back();
            worker->m_shotTable = s.shots->clone();
            worker->m_stationTable = s.stations->clone();
            worker->m_diskTable = share(folder().file("tomo_iteration_share_" + std::to_string(w)), first, count);
            job.m_workers.push_back(worker);
        }
    }
    const char* const names[] = {"refresh", "pass", "merge", "statistics", "update", "post", "save", "profiles"};
    std::vector<std::vector<double>> steps(std::size(names));
    const double load = load1();
    for (auto _ : state) {
        QuietStdout quiet;
        for (int run = 0; run < 3; ++run) {
            const int i = 5 + run;
            ElapsedTimer timer;
            size_t k = 0;
            const auto timed = [&](const std::function<void()>& step) { steps[k++].push_back(secondsOf(step)); };
            timed([&] { job.refreshCopies(); });
            timed([&] { job.pickPass(false, false, true); });
            timed([&] { job.mergePass(); });
            timed([&] {
                TomoJob_Base::updateTable(job.m_tomo->m_shotTable);
                TomoJob_Base::updateTable(job.m_tomo->m_stationTable);
                job.m_tomo->grid_CreateFromTables("VNS_Error", 0, 500);
                job.m_tomo->grid_CreateFromTables("VNS_Residual", -500, 500);
            });
            timed([&] { job.updateSlowness(i); });
            timed([&] { job.postProcess(i, false, timer); });
            timed([&] { job.saveModel(); });
            timed([&] { Tools_VNS::verticalProfile_Create(job.m_tomo.get(), "H_2000_Iter_" + std::to_string(i), 2000); });
        }
        double total = 0;
        for (const auto& v : steps)
            total += median(v);
        state.SetIterationTime(total);
    }
    double total = 0;
    for (const auto& v : steps)
        total += median(v);
    for (size_t k = 0; k < std::size(names); ++k) {
        state.counters[std::string(names[k]) + "_ms"] = 1000 * median(steps[k]);
        state.counters[std::string(names[k]) + "_share"] = median(steps[k]) / total;
    }
    state.counters["picks"] = static_cast<double>(s.picks.size());
    state.counters["load1"] = load;
}

// The job holding a clone of the survey's model with its working volumes, saved once at path.
void prepareSave(TomoVNSJob_CPU& job, const std::string& path)
{
    QuietStdout quiet;
    job.m_tomo = survey().model->clone(false);
    for (const char* name : {"Weight", "Change", "Count", "Error"})
        job.m_tomo->threeD_Get(name);
    job.m_newPath = path;
    job.m_tomo->saveToPath(path, true);
}

// saveModel beside a plain write of the same bytes and beside that write plus a rename.
void SaveModel(benchmark::State& state)
{
    const std::string path = folder().file("tomo_save_model");
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    TomoVNSJob_CPU job(true);
    prepareSave(job, path);
    const std::string file = path + "/threed.data";
    const auto bytes = QuandorTest::readFile(file);
    const std::string plain = folder().file("tomo_save_plain");
    const std::string renamed = folder().file("tomo_save_renamed");
    std::vector<double> save, write, writeRename;
    for (auto _ : state) {
        for (int run = 0; run < 3; ++run) {
            save.push_back(secondsOf([&] {
                QuietStdout quiet;
                job.saveModel();
            }));
            write.push_back(secondsOf([&] {
                posixWrite(plain, reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
            }));
            writeRename.push_back(secondsOf([&] {
                posixWrite(renamed + ".tmp", reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
                std::rename((renamed + ".tmp").c_str(), renamed.c_str());
            }));
        }
        state.SetIterationTime(median(save));
    }
    state.counters["MB"] = static_cast<double>(bytes.size()) / (1 << 20);
    state.counters["save_over_plain_write"] = median(save) / median(write);
    state.counters["write_rename_over_plain_write"] = median(writeRename) / median(write);
    state.counters["load1"] = load1();
}

void SaveModelFlushedPeer(benchmark::State& state)
{
    const std::string path = folder().file("tomo_save_model_flushed");
    const std::string plainFolder = folder().file("tomo_save_flushed_plain");
    std::filesystem::remove_all(path);
    std::filesystem::create_directories(path);
    std::filesystem::create_directories(plainFolder);
    TomoVNSJob_CPU job(true);
    prepareSave(job, path);
    // The files a save replaces.
    std::vector<PlainFile> files;
    size_t bytes = 0;
    for (const char* name : {"Description.file", "grids.data", "threed.data"}) {
        const std::string held = QuandorTest::readFile(path + "/" + name);
        files.push_back({plainFolder + "/" + name, std::vector<unsigned char>(held.begin(), held.end())});
        bytes += held.size();
    }
    std::vector<double> save, plain;
    for (auto _ : state) {
        alternatedRuns(
            5,
            [&] {
                QuietStdout quiet;
                job.saveModel();
            },
            [&] {
                if (!posixReplaceFlushed(files))
                    state.SkipWithError("plain flushed write failed");
            },
            save, plain);
        state.SetIterationTime(median(save));
    }
    state.counters["MB"] = static_cast<double>(bytes) / (1 << 20);
    state.counters["save_ms"] = 1000 * median(save);
    state.counters["posix_flushed_ms"] = 1000 * median(plain);
    state.counters["save_over_flushed_write"] = median(save) / median(plain);
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(PickPass)
    ->Args({1, 1})
    ->Args({2, 1})
    ->Args({4, 1})
    ->Args({8, 1})
    ->Args({15, 1})
    ->Args({6, 6})
    ->UseManualTime()
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);
BENCHMARK(JobIteration)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveModel)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(SaveModelFlushedPeer)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
