// A Table of 10^5 and 10^6 rows × 8 columns (2 Int64, 5 Double, 1 Text) written to a new SQLite
// file by SqliteShared::createTable and read back by extractData, each beside a plain SQLite C
// API loop in the same run: one prepared INSERT in one transaction from the same values into the
// same kind of file, and a plain step loop filling one vector per column.

#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"
#include "Sqlite/SqliteShared.h"

#include "BenchFiles.h"

#include <sqlite3.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorBench;

namespace {

// Holds one set of rows twice, in a Table and in plain vectors, so that the layer and the bare
// SQLite loop store equal values. Each row count is built once and shared by both benchmarks. For
// writing, the table goes to createTable and the vectors to plainWrite, each into its own file.
// For reading, plainWrite prepares one file that extractData and plainRead both scan. sideBySide
// receives the two sides as lambdas, the layer's first.
struct Fixture {
    std::shared_ptr<Table> table;
    std::vector<std::vector<int64_t>> ints;
    std::vector<std::vector<double>> doubles;
    std::vector<std::string> texts;
};

// Callers keep the returned reference. A std::map never moves its elements on insertion, so the
// fixture of 10^5 rows stays valid when the one of 10^6 is added.
const Fixture& fixture(uint64_t rows)
{
    static std::map<uint64_t, Fixture> made;
    auto found = made.find(rows);
    if (found != made.end())
        return found->second;
    Fixture& f = made[rows];
    f.table = Table::instance("Bench");
    f.ints.assign(2, std::vector<int64_t>(rows));
    f.doubles.assign(5, std::vector<double>(rows));
    f.texts.resize(rows);
    std::vector<size_t> ci, cd;
    // Names built by appending: "I" + std::to_string(c) trips GCC 12's -Wrestrict at -O3.
    const auto name = [](char prefix, int c) { return std::string(1, prefix).append(std::to_string(c)); };
    for (int c = 0; c < 2; ++c)
        ci.push_back(static_cast<size_t>(f.table->column_index(name('I', c), DataType::Int64)));
    for (int c = 0; c < 5; ++c)
        cd.push_back(static_cast<size_t>(f.table->column_index(name('D', c), DataType::Float64)));
    const size_t ct = static_cast<size_t>(f.table->column_index("Remark", DataType::Text));
    // Uses r as the row index, which relies on row_add handing out rows 0, 1, 2 and so on in
    // order.
    for (uint64_t r = 0; r < rows; ++r) {
        f.table->row_add();
        for (int c = 0; c < 2; ++c) {
            // I0 holds r and I1 holds 2r, so row 10 stores 10 and 20.
            f.ints[c][r] = static_cast<int64_t>(r * (c + 1));
            f.table->putInt64(r, ci[c], f.ints[c][r]);
        }
        for (int c = 0; c < 5; ++c) {
            // The values repeat every 9973 rows: row 9974 gives 0.5 in D0 and 4.5 in D4. Multiples
            // of one half are exact in a double.
            f.doubles[c][r] = 0.5 * static_cast<double>(r % 9973) + c;
            f.table->putDouble(r, cd[c], f.doubles[c][r]);
        }
        // Only 1000 distinct texts occur, "row 0" to "row 999".
        f.texts[r] = "row " + std::to_string(r % 1000);
        f.table->putString(r, ct, f.texts[r]);
    }
    return f;
}

void plainWrite(const Fixture& f, const std::string& path)
{
    std::filesystem::remove(path);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE Bench (I0 INTEGER, I1 INTEGER, D0 Real, D1 Real, D2 Real, D3 Real, D4 Real, Remark TEXT)",
                 nullptr, nullptr, nullptr);
    // One transaction around all the inserts; without it SQLite would commit every row separately,
    // and the commits would dominate the time.
    sqlite3_exec(db, "BEGIN IMMEDIATE TRANSACTION", nullptr, nullptr, nullptr);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO Bench VALUES (?,?,?,?,?,?,?,?)", -1, &stmt, nullptr);
    for (size_t r = 0; r < f.texts.size(); ++r) {
        sqlite3_bind_int64(stmt, 1, f.ints[0][r]);
        sqlite3_bind_int64(stmt, 2, f.ints[1][r]);
        // Parameters count from 1, so the doubles take 3 to 7, after the two integers and before
        // the text at 8.
        for (int c = 0; c < 5; ++c)
            sqlite3_bind_double(stmt, 3 + c, f.doubles[c][r]);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the text during the bind.
        sqlite3_bind_text(stmt, 8, f.texts[r].data(), static_cast<int>(f.texts[r].size()), SQLITE_TRANSIENT);
        sqlite3_step(stmt);
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    sqlite3_exec(db, "END TRANSACTION", nullptr, nullptr, nullptr);
    sqlite3_close(db);
}

// Column numbers count from 0 here, unlike the bind parameters: integers at 0 and 1, doubles at 2
// to 6, text at 7.
void plainRead(const std::string& path, uint64_t rows)
{
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_stmt* stmt = nullptr;
    sqlite3_prepare_v2(db, "SELECT * FROM Bench", -1, &stmt, nullptr);
    std::vector<std::vector<int64_t>> ints(2);
    std::vector<std::vector<double>> doubles(5);
    std::vector<std::string> texts;
    // Any result other than a row ends the loop, an error included; the count check at the end
    // catches a short read.
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        for (int c = 0; c < 2; ++c)
            ints[c].push_back(sqlite3_column_int64(stmt, c));
        for (int c = 0; c < 5; ++c)
            doubles[c].push_back(sqlite3_column_double(stmt, 2 + c));
        // The text is copied because SQLite's pointer is valid only until the next step, and the
        // byte count spares a search for the terminator.
        texts.emplace_back(reinterpret_cast<const char*>(sqlite3_column_text(stmt, 7)),
                           static_cast<size_t>(sqlite3_column_bytes(stmt, 7)));
    }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    benchmark::DoNotOptimize(texts.data());
    if (texts.size() != rows)
        std::abort();
}

void BM_CreateTable(benchmark::State& state)
{
    const uint64_t rows = static_cast<uint64_t>(state.range(0));
    const Fixture& f = fixture(rows);
    const std::string layer = folder().file("layer.db");
    const std::string plain = folder().file("plain.db");
    sideBySide(
        state, 0,
        [&] {
            // Deleted inside the lambda, as plainWrite does with its own file, so both sides do
            // the same work.
            std::filesystem::remove(layer);
            SqliteShared::singleton().createTable(layer, f.table, true);
        },
        [&] { plainWrite(f, plain); });
    // kIsRate divides the total by the elapsed time: 10^5 rows over 3 iterations give 300000 rows
    // to divide.
    state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}

void BM_ExtractData(benchmark::State& state)
{
    const uint64_t rows = static_cast<uint64_t>(state.range(0));
    const Fixture& f = fixture(rows);
    const std::string path = folder().file("read.db");
    // Written once before the measurement and by the plain loop, so the read figures do not depend
    // on createTable.
    plainWrite(f, path);
    sideBySide(
        state, 0,
        [&] {
            auto table = SqliteShared::singleton().extractData(path, "Bench", "SELECT * FROM Bench");
            // A wrong row count marks the run as failed, so a partial read cannot pass for a fast
            // one.
            if (table->row_count() != rows)
                state.SkipWithError("rows missing");
        },
        [&] { plainRead(path, rows); });
    state.counters["rows_per_s"] = benchmark::Counter(static_cast<double>(rows) * static_cast<double>(state.iterations()),
                                                      benchmark::Counter::kIsRate);
}

} // namespace

BENCHMARK(BM_CreateTable)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
BENCHMARK(BM_ExtractData)->Arg(100000)->Arg(1000000)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(3);
