// The SEG-Y window's SQLite prestack export of 2000 shots × 48 traces × 1000 samples, driven
// through its slot (the notice answered), beside SQLite's C API in the same process inserting
// the same "ShotGather" rows (six BLOBs of the layer's sizes) and "Trace" rows (ShotID,
// StationID, Counter) in one transaction per 100 shots. Figures: shots per second of each and
// the ratio of the times (target: the export at most 3 × the C API).

#include "Segy/SegyWidget.h"
#include "Seismic/Segy.h"
#include "Seismic/SegyDictionary.h"

#include "BenchFiles.h"
#include "BenchQtMain.h"
#include "BenchSupport.h"
#include "ModalAnswers.h"

#include <QAbstractButton>
#include <QMessageBox>

#include <benchmark/benchmark.h>

#include <sqlite3.h>

#include <filesystem>
#include <vector>

using namespace Velmora;

namespace {

// Runs the window's export and a bare SQLite loop one after the other and turns the two durations
// into rates and a ratio. The input file is made on first use and kept for the process, before any
// timing starts. Each iteration deletes the old database, times exportSQLITE while answerOk stands
// ready for its notice, and then times plainExport into a separate file. Only the export is
// reported as the benchmark's own time; the plain loop shows up in the counters.
constexpr int kShots = 2000;
constexpr int kTracesPerShot = 48;
constexpr int kSamples = 1000;

// The static initialiser runs once, on the first call, and writes 2000 × 48 = 96000 traces. Later
// calls return the same path without touching the file.
const std::string& inputFile()
{
    static const std::string path = [] {
        const std::string p = QuandorBench::folder().file("prestack.sgy");
        QuandorBench::writeSegyBenchFile(p, int64_t(kShots) * kTracesPerShot, kSamples, kTracesPerShot, 0);
        QuandorBench::warmFile(p);
        return p;
    }();
    return path;
}

// Qt marks a button's shortcut letter with '&', so the mark is removed before comparing: "&OK"
// matches "OK". It returns right after the first click, because the click may close the box that
// owns the remaining buttons. With no match nothing is clicked.
void answerOk(QWidget* box)
{
    for (auto* button : box->findChildren<QAbstractButton*>())
        if (button->text().remove('&') == "OK" || button->text().remove('&') == "Yes") {
            button->click();
            return;
        }
}

// The C API side: the same rows, one transaction per 100 shots.
void plainExport(const std::string& path)
{
    // A leftover file would already hold both tables and the same ShotID keys, so the inserts
    // would collide with the primary key.
    std::filesystem::remove(path);
    // Two bytes per sample give 48 × 1000 × 2 = 96000 bytes; the small blob has four bytes per
    // trace, 192 in all.
    static const std::vector<unsigned char> data(size_t(kTracesPerShot) * kSamples * 2, 1);
    static const std::vector<unsigned char> small(size_t(kTracesPerShot) * 4, 2);
    sqlite3* db = nullptr;
    sqlite3_open(path.c_str(), &db);
    sqlite3_exec(db,
                 "CREATE TABLE ShotGather(ShotID INTEGER PRIMARY KEY ASC, TraceCount INTEGER, SampleCount INTEGER,"
                 " SampleInterval FLOAT, Time0 BLOB, Data BLOB, SampleMax BLOB, SampleMin BLOB, ArrayShotID BLOB,"
                 " ArrayStationID BLOB);"
                 "CREATE TABLE Trace (ShotID INTEGER, StationID INTEGER, Counter INTEGER)",
                 nullptr, nullptr, nullptr);
    sqlite3_stmt* gather = nullptr;
    sqlite3_stmt* trace = nullptr;
    sqlite3_prepare_v2(db, "INSERT INTO ShotGather VALUES (?,?,?,?,?,?,?,?,?,?)", -1, &gather, nullptr);
    sqlite3_prepare_v2(db, "INSERT INTO Trace VALUES (?,?,?)", -1, &trace, nullptr);
    int64_t counter = 0;
    for (int s = 0; s < kShots; ++s) {
        // Transactions open at shots 0, 100, 200 and so on, and close at 99, 199 and so on, 20 in
        // all. The second closing test matters only when kShots is not a multiple of 100, to
        // commit the shorter last batch.
        if (s % 100 == 0)
            sqlite3_exec(db, "BEGIN IMMEDIATE TRANSACTION", nullptr, nullptr, nullptr);
        sqlite3_bind_int(gather, 1, 1000 + s);
        sqlite3_bind_int(gather, 2, kTracesPerShot);
        sqlite3_bind_int(gather, 3, kSamples);
        sqlite3_bind_double(gather, 4, 2.0);
        // SQLITE_STATIC lets SQLite read the buffer without copying it, which requires the bytes
        // to stay put and unchanged; the static vectors outlive the statement.
        sqlite3_bind_blob(gather, 5, small.data(), static_cast<int>(small.size()), SQLITE_STATIC);
        sqlite3_bind_blob(gather, 6, data.data(), static_cast<int>(data.size()), SQLITE_STATIC);
        for (int p = 7; p <= 10; ++p)
            sqlite3_bind_blob(gather, p, small.data(), static_cast<int>(small.size()), SQLITE_STATIC);
        sqlite3_step(gather);
        // A stepped statement must be reset before its parameters can be bound again.
        sqlite3_reset(gather);
        for (int t = 0; t < kTracesPerShot; ++t) {
            sqlite3_bind_int(trace, 1, 1000 + s);
            sqlite3_bind_int(trace, 2, 1000 + t);
            // Runs on across shots: shot 0 takes 0 to 47, shot 1 starts at 48.
            sqlite3_bind_int64(trace, 3, counter++);
            sqlite3_step(trace);
            sqlite3_reset(trace);
        }
        if (s % 100 == 99 || s + 1 == kShots)
            sqlite3_exec(db, "END TRANSACTION", nullptr, nullptr, nullptr);
    }
    // Both statements go first, since sqlite3_close refuses to close a connection that still has
    // unfinalised ones.
    sqlite3_finalize(gather);
    sqlite3_finalize(trace);
    sqlite3_close(db);
}

void BM_SqliteExport(benchmark::State& state)
{
    SegyWidget window(false, false);
    window.m_segy->setFileName(inputFile());
    window.m_dictionary->addPrestack();
    const std::string database = SegyWidget::prestackDatabasePath(inputFile());
    const std::string plain = QuandorBench::folder().file("plain.db");
    double exportSeconds = 0, plainSeconds = 0;
    for (auto _ : state) {
        std::filesystem::remove(database);
        exportSeconds = QuandorBench::secondsOf([&] {
            // Must be in place before the export starts, because the notice opens inside that
            // call.
            QuandorBench::ModalAnswers answers({answerOk});
            window.exportSQLITE();
        });
        state.SetIterationTime(exportSeconds);
        plainSeconds = QuandorBench::secondsOf([&] { plainExport(plain); });
    }
    state.counters["shots/s"] = kShots / exportSeconds;
    state.counters["capi_shots/s"] = kShots / plainSeconds;
    // An export of 6 s against a plain loop of 3 s gives 2.
    state.counters["ratio"] = exportSeconds / plainSeconds;
    state.counters["load1"] = QuandorBench::load1();
}

} // namespace

BENCHMARK(BM_SqliteExport)->UseManualTime()->Iterations(1)->Unit(benchmark::kSecond);

// Widgets need a QApplication before the first one is constructed, hence a main of its own instead
// of the benchmark library's.
int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv);
}
