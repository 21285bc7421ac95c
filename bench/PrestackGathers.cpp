// 200 shot gathers of 240 traces × 2000 samples stored by SqliteShared::gather_table_append and
// read back by gather_table_read, beside plain SQLite C API inserts and selects of BLOB rows of
// the same sizes in the same run (the coding is included on the layer's side only, as the plain
// side has nothing to code). The read runs ten passes of each side and also gives the ratio of
// their best passes (best_ratio).

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Sqlite/SqliteShared.h"

#include "BenchFiles.h"
#include "BenchSupport.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// Measures storing and loading the same number of gathers through the SqliteShared layer and
// through bare SQLite calls. One in-memory list, built on first use, feeds the layer in both
// benchmarks, while the plain side writes constant bytes of matching size. The append benchmark
// starts both databases from nothing in each pass; the read benchmark fills both files once,
// before its loop, and then only reads. Both hand their two sides to sideBySide as callables.
constexpr int kGathers = 200;
constexpr int kTraces = 240;
constexpr int kSamples = 2000;

// The list is a function static, so its 96 million samples are made once, at the first call, and
// later calls return the same gathers. Both benchmarks call it before sideBySide, which keeps the
// building out of the passes.
std::vector<std::shared_ptr<Gather>>& gathers()
{
    static std::vector<std::shared_ptr<Gather>> list = [] {
        std::vector<std::shared_ptr<Gather>> made;
        // One set of random values serves every trace of every gather; only the headers tell them
        // apart.
        const auto values = randomValues(kSamples, 7);
        for (int g = 0; g < kGathers; ++g) {
            auto gather = Gather::instance();
            gather->m_sampleCount = kSamples;
            auto& d = *gather->m_dictionary;
            // Header indices are taken from this gather's own dictionary and used for its traces
            // only.
            const int32_t line = d.index("Shot", "LineNumber", DataType::Int64);
            const int32_t point = d.index("Shot", "PointNumber", DataType::Int64);
            const int32_t index = d.index("Shot", "PointIndex", DataType::Int64);
            const int32_t shot = d.index("Trace", "ShotID", DataType::Int64);
            const int32_t station = d.index("Trace", "StationID", DataType::Int64);
            for (int t = 0; t < kTraces; ++t) {
                auto trace = gather->appendTrace();
                trace->m_samples->insertArray(kSamples, values.data(), true);
                trace->putHeader_Int64(line, 1);
                // Point numbers start at 0 but shot IDs at 1: gather 0 has point 0 and ShotID 1.
                // The read loop asks for g + 1 for that reason.
                trace->putHeader_Int64(point, g);
                trace->putHeader_Int64(index, 1);
                trace->putHeader_Int64(shot, g + 1);
                trace->putHeader_Int64(station, t);
            }
            made.push_back(gather);
        }
        return made;
    }();
    return list;
}

// The plain side: one row per gather of six BLOBs of the layer's sizes.
void plainWrite(const std::string& path)
{
    // A file left by an earlier pass would already hold the table and the keys 1 to 200, and the
    // inserts would collide with them. Removing a file that does not exist is no error.
    std::filesystem::remove(path);
    // Two bytes per sample give 960,000 bytes here; the small BLOB below has four bytes per trace,
    // 960 in all.
    static const std::vector<unsigned char> data(size_t(kTraces) * kSamples * 2, 1);
    static const std::vector<unsigned char> small(size_t(kTraces) * 4, 2);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    // Opened and closed per gather, as the layer does for every operation.
    sqlite3_exec(db, "CREATE TABLE ShotGather(ShotID INTEGER PRIMARY KEY ASC, TraceCount INTEGER, SampleCount INTEGER,"
                     " SampleInterval FLOAT, Time0 BLOB, Data BLOB, SampleMax BLOB, SampleMin BLOB, ArrayShotID BLOB,"
                     " ArrayStationID BLOB)",
                 nullptr, nullptr, nullptr);
    sqlite3_close(db);
    for (int g = 0; g < kGathers; ++g) {
        sqlite3_open(path.c_str(), &db);
        // Takes the write lock at once. Each gather is committed by its own transaction, so a pass
        // pays for 200 commits.
        sqlite3_exec(db, "BEGIN IMMEDIATE TRANSACTION", nullptr, nullptr, nullptr);
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, "INSERT INTO ShotGather VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &stmt, nullptr);
        sqlite3_bind_int(stmt, 1, g + 1);
        sqlite3_bind_int(stmt, 2, kTraces);
        sqlite3_bind_int(stmt, 3, kSamples);
        sqlite3_bind_double(stmt, 4, 4.0);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes during the bind call.
        sqlite3_bind_blob(stmt, 5, small.data(), static_cast<int>(small.size()), SQLITE_TRANSIENT);
        sqlite3_bind_blob(stmt, 6, data.data(), static_cast<int>(data.size()), SQLITE_TRANSIENT);
        // Parameters 7 to 10 are SampleMax, SampleMin and the two ID arrays, all bound to the same
        // small BLOB.
        for (int p = 7; p <= 10; ++p)
            sqlite3_bind_blob(stmt, p, small.data(), static_cast<int>(small.size()), SQLITE_TRANSIENT);
        sqlite3_step(stmt);
        // The statement has to be finalized before the close below, as sqlite3_close refuses a
        // connection that still has one.
        sqlite3_finalize(stmt);
        sqlite3_exec(db, "END TRANSACTION", nullptr, nullptr, nullptr);
        sqlite3_close(db);
    }
}

// Opens and closes the file for each gather, like plainWrite. ShotID is the primary key, so one
// step fetches the only possible row.
void plainRead(const std::string& path)
{
    for (int g = 0; g < kGathers; ++g) {
        sqlite3* db = nullptr;
        sqlite3_open(path.c_str(), &db);
        sqlite3_stmt* stmt = nullptr;
        const std::string sql = "SELECT * FROM ShotGather WHERE ShotID = " + std::to_string(g + 1);
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        if (sqlite3_step(stmt) == SQLITE_ROW) {
            // Columns count from 0 and bind parameters from 1, so column 5 is the Data BLOB bound
            // as parameter 6. SQLite's pointer dies with the statement, hence the copy.
            std::vector<unsigned char> copy(static_cast<const unsigned char*>(sqlite3_column_blob(stmt, 5)),
                                            static_cast<const unsigned char*>(sqlite3_column_blob(stmt, 5)) +
                                                sqlite3_column_bytes(stmt, 5));
            benchmark::DoNotOptimize(copy.data());
        }
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
}

void BM_GatherAppend(benchmark::State& state)
{
    auto& list = gathers();
    const std::string layer = folder().file("layer.db");
    const std::string plain = folder().file("plain.db");
    sideBySide(
        state, 0,
        [&] {
            // Removed inside the pass because plainWrite also removes its file there; both sides
            // then create their database from nothing.
            std::filesystem::remove(layer);
            for (auto& g : list)
                SqliteShared::singleton().gather_table_append(layer, g);
        },
        [&] { plainWrite(plain); });
    // kIsRate divides the total, 200 gathers times the iterations, by the measured time.
    state.counters["gathers_per_s"] =
        benchmark::Counter(double(kGathers) * double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_GatherRead(benchmark::State& state)
{
    auto& list = gathers();
    // File names of their own keep this benchmark independent of what the append benchmark left
    // behind.
    const std::string layer = folder().file("read_layer.db");
    const std::string plain = folder().file("read_plain.db");
    std::filesystem::remove(layer);
    SqliteShared::singleton().createTable_Basic(layer);
    for (auto& g : list)
        SqliteShared::singleton().gather_table_append(layer, g);
    plainWrite(plain);
    // The best pass of each beside the means: on a busy machine the means move with the load.
    double bestLayer = 1e300, bestPlain = 1e300;
    sideBySide(
        state, 0,
        [&] {
            // Timed here as well, since the best pass has to be known for each side separately.
            const double s = secondsOf([&] {
                // The trace count proves that each gather really came back. A mismatch marks the
                // run as failed but does not leave this loop.
                for (int g = 0; g < kGathers; ++g)
                    if (SqliteShared::singleton().gather_table_read(layer, "Shot", g + 1)->traceCount() != kTraces)
                        state.SkipWithError("gather missing");
            });
            bestLayer = std::min(bestLayer, s);
        },
        [&] { bestPlain = std::min(bestPlain, secondsOf([&] { plainRead(plain); })); });
    // Best passes of 300 ms and 250 ms would give 1.2: above 1 the layer is slower.
    state.counters["best_ratio"] = bestLayer / bestPlain;
    state.counters["gathers_per_s"] =
        benchmark::Counter(double(kGathers) * double(state.iterations()), benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_GatherAppend)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(2);
// A fixed count means the library does not call the function again to find one, which would repeat
// the filling of both files.
BENCHMARK(BM_GatherRead)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);
