// A disk table of 10^7 rows in shot order (1,000 rows a shot): ShotID and StationID (Int32),
// Pick_User and Pick_NN (Float), Counter (Int64), Easting (Double), 32 bytes a row, 320 MB,
// in a scratch folder. Building, sequential and random cell access, gathers by shot, batch
// merges and threaded reads, beside numpy (bench/disktable_peer.py, run once on the same file)
// and plain pread/pwrite of the same bytes in the same run. QUANDOR_BENCH_DISKTABLE_ROWS sets
// another row count (a multiple of 100,000).

#include "Gather/StreamBatchPickData.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Disk/DiskTable_Column.h"
#include "Shared/Tables/Table.h"

#include "BenchFiles.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fcntl.h>
#include <map>
#include <memory>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// The row count is read from the environment once and then kept, so a later change of the variable
// has no effect. Values are rounded down to whole blocks of 100,000: 250000 gives 200000. Text
// that is missing, not a number or below 100000 gives the default of 10,000,000. The build loops
// step by 100,000 and rely on this rounding; otherwise their last block would run past rows().
int64_t rows()
{
    static const int64_t n = [] {
        const char* text = std::getenv("QUANDOR_BENCH_DISKTABLE_ROWS");
        const int64_t v = text ? std::atoll(text) : 0;
        return v >= 100000 ? v / 100000 * 100000 : 10000000;
    }();
    return n;
}

std::string tableFolder()
{
    return folder().file("table");
}

// Fills a table in memory with rows first to first + count - 1. The values come from the absolute
// row number, so the content does not depend on how the rows are cut into blocks. Row 1234567, for
// example, gets ShotID 1334, StationID 2259, Pick_User 281 and Counter 1234567.
std::shared_ptr<Table> block(int64_t first, int64_t count)
{
    auto t = Table::instance("Trace");
    const auto cs = t->column_index("ShotID", DataType::Int32);
    const auto cr = t->column_index("StationID", DataType::Int32);
    const auto cp = t->column_index("Pick_User", DataType::FloatIEEE);
    const auto cn = t->column_index("Pick_NN", DataType::FloatIEEE);
    const auto cc = t->column_index("Counter", DataType::Int64);
    const auto ce = t->column_index("Easting", DataType::Float64);
    for (int64_t i = 0; i < count; ++i) {
        const int64_t r = first + i;
        const auto k = static_cast<size_t>(t->row_add());
        // Integer division gives 1,000 consecutive rows the same shot, starting at 100: rows 0 to
        // 999 are shot 100, rows 1000 to 1999 shot 101. BM_GathersByShot counts its shots from the
        // same 100.
        t->putInt32(k, cs, static_cast<int32_t>(100 + r / 1000));
        t->putInt32(k, cr, static_cast<int32_t>(r % 4001));
        t->putFloat(k, cp, static_cast<float>(r % 997));
        t->putFloat(k, cn, static_cast<float>(r % 991));
        t->putInt64(k, cc, r);
        t->putDouble(k, ce, static_cast<double>(r % 10007));
    }
    return t;
}

// Deletes the whole folder of the previous table, then declares the columns without adding rows.
// Names and types must agree with those that block() looks up. A handle on the old table is of no
// use after this call, which is why BM_Build drops the shared one first.
std::shared_ptr<DiskTable> newTable()
{
    std::filesystem::remove_all(tableFolder());
    auto d = DiskTable::instance(tableFolder(), false);
    d->m_verbose = false;
    d->construct_addColumn("ShotID", DataType::Int32);
    d->construct_addColumn("StationID", DataType::Int32);
    d->construct_addColumn("Pick_User", DataType::FloatIEEE);
    d->construct_addColumn("Pick_NN", DataType::FloatIEEE);
    d->construct_addColumn("Counter", DataType::Int64);
    d->construct_addColumn("Easting", DataType::Float64);
    return d;
}

// The built table, made once (by BM_Build when it runs first).
std::shared_ptr<DiskTable>& table()
{
    // One holder for all benchmarks of the process, returned by reference so that BM_Build and
    // ensureTable can replace the table in it.
    static std::shared_ptr<DiskTable> t;
    return t;
}

// Lets a benchmark run alone under a filter: the table is built here, untimed, if BM_Build has not
// already left one in the holder.
std::shared_ptr<DiskTable> ensureTable()
{
    if (!table()) {
        auto d = newTable();
        for (int64_t first = 0; first < rows(); first += 100000)
            d->construct_addTable(block(first, 100000));
        d->saveInfo();
        d->lookup_generate();
        // The holder gets a new instance opened from the folder, not the one that built it, so the
        // info and the lookup have to be written before this line.
        table() = DiskTable::instance(tableFolder(), false);
    }
    return table();
}

// The peer's "<name> <seconds>" lines, from one run of the script on the built table.
double peerSeconds(const std::string& name)
{
    // The script runs on the first call only, whatever name is asked for, and its results are
    // kept. A failed run leaves an empty map that is kept too, so it is not tried again and the
    // peer figures stay 0.
    static const std::map<std::string, double> seconds = [] {
        std::map<std::string, double> out;
        auto d = ensureTable();
        std::string names, formats, offsets;
        // Type codes in numpy's notation, little-endian, indexed by the column's type value. The
        // order must follow the values of DataType; the empty entries have no code here.
        const char* codes[] = {"", "<i4", "<i2", "<i8", "<f4", "", "<f8"};
        for (int i = 0; i < d->column_count(); ++i) {
            auto c = d->column_get(i);
            const std::string comma = i ? "," : "";
            names.append(comma).append(c->Name);
            formats.append(comma).append(codes[c->Type]);
            offsets.append(comma).append(std::to_string(c->Offset));
        }
        const std::string script = QuandorBench::peerScript("disktable_peer.py");
        std::vector<std::string> args = {"/usr/bin/python3", script, d->m_fileName_Data, std::to_string(rows()), names,
                                         formats, offsets, std::to_string(d->m_bytesPerRow)};
        std::string text;
        if (!runForOutput(std::move(args), "DiskTable", text))
            return out;
        std::istringstream lines(text);
        std::string key;
        double s;
        // Reading ends at the first pair that does not parse as a name and a number; a repeated
        // name keeps its last value.
        while (lines >> key >> s)
            out[key] = s;
        // The peer rewrote the file: the table's window must be read again.
        d->m_reloadBuffer = true;
        return out;
    }();
    const auto it = seconds.find(name);
    return it == seconds.end() ? 0 : it->second;
}

double since(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

// Hands the measured seconds to the library as manual time and sets the counters. A run of 0.5 s
// against a peer of 0.25 s shows ms 500, peer_ms 250 and ratio 2, so above 1 means slower than the
// peer. A ratio of 0 means there was no peer figure. The counters are assigned, not summed, so the
// last iteration's values remain.
void report(benchmark::State& state, double seconds, double peer)
{
    state.SetIterationTime(seconds);
    state.counters["ms"] = 1000 * seconds;
    state.counters["peer_ms"] = 1000 * peer;
    state.counters["ratio"] = peer > 0 ? seconds / peer : 0;
}

void BM_Build(benchmark::State& state)
{
    for (auto _ : state) {
        table().reset();
        std::vector<std::shared_ptr<Table>> blocks;
        // All blocks are made before the clock starts, so generating the values is not counted as
        // building. This holds the full table in memory.
        for (int64_t first = 0; first < rows(); first += 100000)
            blocks.push_back(block(first, 100000));
        auto d = newTable();
        const auto start = Clock::now();
        for (const auto& b : blocks)
            d->construct_addTable(b);
        d->saveInfo();
        const double build = since(start);
        // The lookup has its own clock and counter and is not part of the build time set beside
        // the peer.
        const auto lookupStart = Clock::now();
        d->lookup_generate();
        state.counters["lookup_ms"] = 1000 * since(lookupStart);
        state.counters["lookup_window_reads"] = static_cast<double>(d->m_bufferReads);
        // Must come before peerSeconds, which calls ensureTable: with an empty holder that would
        // build the table a second time.
        table() = DiskTable::instance(tableFolder(), false);
        report(state, build, peerSeconds("build"));
    }
}

void BM_SequentialRead(benchmark::State& state)
{
    auto d = ensureTable();
    // Called for its side effect: the script's one run, which rewrites the data file, happens
    // before the loop. Otherwise it could fall inside the first timed pass, as the order in which
    // report's arguments are evaluated is not fixed.
    peerSeconds("read");
    const int32_t c = d->column_index("Pick_User");
    for (auto _ : state) {
        d->m_reloadBuffer = true;
        // The table's counters run on over its lifetime, so a pass reports the difference.
        const int64_t reads = d->m_bufferReads;
        const auto start = Clock::now();
        double sum = 0;
        for (int64_t r = 0; r < d->m_totalRows; ++r)
            sum += d->getFloat(r, c);
        benchmark::DoNotOptimize(sum);
        report(state, since(start), peerSeconds("read"));
        state.counters["window_reads"] = static_cast<double>(d->m_bufferReads - reads);
    }
}

void BM_SequentialWrite(benchmark::State& state)
{
    auto d = ensureTable();
    peerSeconds("write");
    for (auto _ : state) {
        d->m_reloadBuffer = true;
        const int64_t reads = d->m_bufferReads;
        const int64_t writes = d->m_bufferWrites;
        const auto start = Clock::now();
        d->column_setValue_float("Pick_NN", 2.5f);
        report(state, since(start), peerSeconds("write"));
        state.counters["window_reads"] = static_cast<double>(d->m_bufferReads - reads);
        state.counters["window_writes"] = static_cast<double>(d->m_bufferWrites - writes);
    }
}

// 10^4 accesses at uniform random rows, each beside a plain pread (and pwrite) of the window's bytes.
void randomAccess(benchmark::State& state, bool write)
{
    auto d = ensureTable();
    const int32_t c = d->column_index("Pick_User");
    // The fixed seed repeats the same rows from run to run, and gives the read and the write
    // benchmark the same sequence on tables of equal length.
    std::mt19937_64 gen(7);
    std::uniform_int_distribution<int64_t> pick(0, d->m_totalRows - 1);
    const uint64_t bytes = static_cast<uint64_t>(DiskTable::WindowRows * d->m_bytesPerRow);
    std::vector<unsigned char> plain(bytes);
    const int fd = ::open(d->m_fileName_Data.c_str(), O_RDWR);
    for (auto _ : state) {
        double layer = 0, posix = 0;
        const int64_t reads = d->m_bufferReads;
        for (int k = 0; k < 10000; ++k) {
            const int64_t r = pick(gen);
            auto start = Clock::now();
            if (write)
                d->putFloat(r, c, 1.0f);
            else
                benchmark::DoNotOptimize(d->getFloat(r, c));
            layer += since(start);
            // The plain side reads other rows, so that neither side finds the other's bytes in
            // the processor's caches.
            const int64_t first = std::min(pick(gen), d->m_totalRows - DiskTable::WindowRows);
            // The clock restarts after the row is drawn, so drawing is not timed. The start row is
            // capped at the total less one window, which keeps the whole transfer inside the
            // file's rows.
            start = Clock::now();
            if (write)
                (void)!::pwrite(fd, plain.data(), bytes, static_cast<off_t>(first * d->m_bytesPerRow));
            (void)!::pread(fd, plain.data(), bytes, static_cast<off_t>(first * d->m_bytesPerRow));
            posix += since(start);
        }
        // Saved after the last access, outside both sums.
        d->saveCurrentBuffer();
        report(state, layer, posix);
        state.counters["window_reads"] = static_cast<double>(d->m_bufferReads - reads);
    }
    ::close(fd);
}

void BM_RandomRead(benchmark::State& state) { randomAccess(state, false); }
void BM_RandomWrite(benchmark::State& state) { randomAccess(state, true); }

void BM_GathersByShot(benchmark::State& state)
{
    auto d = ensureTable();
    for (auto _ : state) {
        // Reference: one sequential read of all six columns into tables, 10^5 rows at a time.
        d->m_reloadBuffer = true;
        auto start = Clock::now();
        for (int64_t first = 0; first < d->m_totalRows; first += 100000)
            benchmark::DoNotOptimize(d->table_sequential(first, 100000, true, false));
        const double sequential = since(start);
        d->m_reloadBuffer = true;
        const int64_t reads = d->m_bufferReads;
        start = Clock::now();
        // With 10,000,000 rows this is 10,000 shots, numbered 100 to 10099, and equal bounds ask
        // for one shot at a time.
        const int64_t shots = d->m_totalRows / 1000;
        uint64_t got = 0;
        for (int64_t s = 0; s < shots; ++s)
            got += d->table_int64("ShotID", 100 + s, 100 + s, true, false)->row_count();
        benchmark::DoNotOptimize(got);
        report(state, since(start), sequential);
        state.counters["window_reads"] = static_cast<double>(d->m_bufferReads - reads);
        state.counters["shots"] = static_cast<double>(shots);
    }
}

// Argument 0 merges 100,000 picks on adjacent rows, 5000 to 104999. Argument 1 merges 1,000 picks
// over the whole table: with 10,000,000 rows the step is 9999999 / 999 = 10010, and the last pick
// falls on row 9999990.
void BM_BatchMerge(benchmark::State& state)
{
    auto d = ensureTable();
    const bool spread = state.range(0) != 0;
    auto batch = std::make_shared<StreamBatchPickData_File>();
    batch->PickName = "Pick_User";
    const int64_t n = spread ? 1000 : 100000;
    // Spread picks lie more than a window apart, so that each is a block of its own.
    const int64_t step = spread ? (d->m_totalRows - 1) / (n - 1) : 1;
    const int64_t first = spread ? 0 : 5000;
    for (int64_t i = 0; i < n; ++i)
        batch->Map[first + i * step] = static_cast<float>(i);
    for (auto _ : state) {
        // Drops the merge buffer of the previous pass, so that no iteration starts with one
        // already in place.
        d->m_buffer_merge_picks.reset();
        const auto start = Clock::now();
        d->merge_picks(batch, false, "");
        state.SetIterationTime(since(start));
        state.counters["ms"] = 1000 * since(start);
        state.counters["merge_buffer_MB"] =
            static_cast<double>(d->m_buffer_merge_picks_rows * d->m_bytesPerRow) / static_cast<double>(MB);
    }
}

// Threads read disjoint row ranges of one table: the one window and the file layer's mutex
// serialise them.
void BM_ThreadedRead(benchmark::State& state)
{
    auto d = ensureTable();
    const int threads = static_cast<int>(state.range(0));
    const int32_t c = d->column_index("Pick_User");
    // The total stays the same for all thread counts, so their times compare directly. With
    // 2,000,000 rows and 8 threads each reads 250,000, the last from row 1,750,000.
    const int64_t span = std::min<int64_t>(d->m_totalRows, 2000000);
    for (auto _ : state) {
        const auto start = Clock::now();
        std::vector<std::thread> pool;
        // The index is captured by value because the loop changes it while threads start. The rest
        // is captured by reference, which holds because the threads are joined before those
        // variables go out of scope.
        for (int k = 0; k < threads; ++k)
            pool.emplace_back([&, k] {
                double sum = 0;
                const int64_t first = span / threads * k;
                for (int64_t r = first; r < first + span / threads; ++r)
                    sum += d->getFloat(r, c);
                benchmark::DoNotOptimize(sum);
            });
        for (auto& t : pool)
            t.join();
        state.SetIterationTime(since(start));
        state.counters["rows"] = static_cast<double>(span);
    }
}

} // namespace

// Registered first, so that in an unfiltered run the later benchmarks use the table built here.
// Manual time makes the library report what the functions pass to SetIterationTime, leaving out
// their setup.
BENCHMARK(BM_Build)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequentialRead)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SequentialWrite)->Iterations(2)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomRead)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_RandomWrite)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_GathersByShot)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_BatchMerge)->Arg(0)->Arg(1)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ThreadedRead)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);
