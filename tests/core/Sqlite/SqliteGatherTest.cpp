/*
 * Checks how gathers, buffers and edited picks are stored in SQLite and read back. A gather
 * becomes one row: samples are coded as int16 over a range kept per trace, and the reader decodes
 * them and joins headers from the Trace table. Most tests build their input with shotGather, store
 * it through db(), then check the raw row with pyQuery and the values by reading back. Pick tests
 * follow the PickModified flags, which may be cleared only once the write is committed. The coding
 * itself is held to a plain scalar version, bit for bit.
 */
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Sqlite/SqliteShared.h"
#include "Sqlite/SqliteWrapper.h"
#include "Capture.h"
#include "SqliteTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

SqliteShared& db()
{
    return SqliteShared::singleton();
}

// A pure function of trace and index, so tests work out the expected value again and need not keep
// the input. Amplitude and offset grow with the trace: trace 0 swings by 1 around 0, trace 199 by
// 200 around 49.75, which gives each trace its own range.
float sampleValue(int trace, int i)
{
    return std::sin(0.3f * i + trace) * (trace + 1) + 0.25f * trace;
}

// A shot gather of shot 7: every trace shares the shot's line, point and index; trace k has
// station 100 + k and counter k, time zero 10 and shift 2, samples of sampleValue.
std::shared_ptr<Gather> shotGather(int traces, int samples, int shortBy = 0)
{
    auto gather = Gather::instance();
    gather->m_sampleCount = samples;
    gather->m_sampleInterval = 2.0f;
    auto& d = *gather->m_dictionary;
    const int32_t line = d.index("Shot", "LineNumber", DataType::Int64);
    const int32_t point = d.index("Shot", "PointNumber", DataType::Int64);
    const int32_t index = d.index("Shot", "PointIndex", DataType::Int64);
    const int32_t shotID = d.index("Trace", "ShotID", DataType::Int64);
    const int32_t stationID = d.index("Trace", "StationID", DataType::Int64);
    const int32_t counter = d.index("Trace", "Counter", DataType::Int64);
    const int32_t stationLine = d.index("Station", "LineNumber", DataType::Int64);
    for (int k = 0; k < traces; ++k) {
        auto trace = gather->appendTrace();
        // The first trace keeps the full length and shortBy cuts the others, so the gather's
        // sample count is still that of its longest trace.
        const int n = k == 0 ? samples : samples - shortBy;
        trace->m_samples = Array_Float_1D::instance(static_cast<uint64_t>(n));
        for (int i = 0; i < n; ++i)
            trace->m_samples->put(static_cast<uint64_t>(i), sampleValue(k, i));
        trace->m_initialTime0 = 10;
        trace->m_timeShift = 2;
        trace->m_sampleInterval = 2.0f;
        trace->putHeader_Int64(line, 5);
        trace->putHeader_Int64(point, 300);
        trace->putHeader_Int64(index, 1);
        trace->putHeader_Int64(shotID, 7);
        trace->putHeader_Int64(stationID, 100 + k);
        trace->putHeader_Int64(counter, k);
        trace->putHeader_Int64(stationLine, k); // stations differ
    }
    return gather;
}

// Passes the same number as available samples and as record length, so no zeros are filled in and
// the range comes from the given samples alone.
std::vector<int16_t> codesOf(const std::vector<float>& samples, float& lo, float& hi)
{
    std::vector<int16_t> codes(samples.size());
    SqliteShared::code_trace(samples.data(), static_cast<int64_t>(samples.size()), static_cast<int64_t>(samples.size()),
                             codes.data(), lo, hi);
    return codes;
}

} // namespace

TEST(SqliteGather, SampleCoding)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::vector<float> samples;
        std::vector<int16_t> codes; // empty: not checked
        float tolerance;
    };
    // For {-1, 0, 1} the range is widened by 2 / 1000 at both ends to ±1.002, so 1 becomes 64000 /
    // 2.004 = 31936.1, cut to 31936. For {3, 3, 3} the widening is too small to change a float of
    // 3; the range is a single value, the codes are 0 and decoding gives exactly 3.
    const std::vector<Case> cases = {
        {{-1, 0, 1}, {-31936, 0, 31936}, 0.0001f},
        {{0, 5, 10}, {-31936, 0, 31936}, 0.0002f},
        {{0, 0, 0}, {0, 0, 0}, 0},
        {{3, 3, 3}, {0, 0, 0}, 0},
        {{1, nan, 2, inf, 3}, {}, 0.0001f},
    };
    for (size_t c = 0; c < cases.size(); ++c) {
        float lo = 0, hi = 0;
        const auto codes = codesOf(cases[c].samples, lo, hi);
        if (!cases[c].codes.empty()) {
            EXPECT_EQ(codes, cases[c].codes) << c;
        }
        for (size_t i = 0; i < codes.size(); ++i) {
            const float v = cases[c].samples[i];
            if (std::isfinite(v)) {
                EXPECT_NEAR(SqliteShared::decode_sample(codes[i], lo, hi), v, cases[c].tolerance) << c << " " << i;
            } else {
                // A sample that is not finite has code 0, which decodes to the middle of the
                // range: in {1, nan, 2, inf, 3} both come back as about 2. It must not affect the
                // range, which stays finite.
                EXPECT_EQ(codes[i], 0) << c << " " << i;
            }
        }
        EXPECT_TRUE(std::isfinite(lo) && std::isfinite(hi)) << c;
    }
    float lo = 0, hi = 0;
    codesOf({-1, 0, 1}, lo, hi);
    EXPECT_EQ(lo, -1.002f);
    EXPECT_EQ(hi, 1.002f);

    // The stored bytes of that trace: little-endian int16 codes, no header. A sample array has at
    // least ten samples, so seven zeros follow the three values.
    TempDir dir;
    const std::string path = (dir / "c.db").string();
    auto gather = shotGather(1, 3);
    auto trace = gather->getTrace(0, false);
    trace->m_samples->put(0, -1);
    trace->m_samples->put(1, 0);
    trace->m_samples->put(2, 1);
    db().gather_table_append(path, gather);
    // -31936 is 0x8340, stored as 40 83, and 31936 is 0x7CC0, stored as C0 7C. The 28 zero digits
    // are the seven filler codes of two bytes, and Time0 is one 4-byte float.
    EXPECT_EQ(pyQuery(path, "SELECT hex(Data), length(Time0) FROM ShotGather"), "40830000C07C" + std::string(28, '0') + "|4\n");
}

TEST(SqliteGather, RoundTripOfAShotGather)
{
    TempDir dir;
    const std::string path = (dir / "rt.db").string();
    // The rows are out of station order and one belongs to shot 8, so the picks come back right
    // only if rows are matched by shot and station and not by position.
    pyExec(path, "CREATE TABLE Trace (ShotID INTEGER, StationID INTEGER, Counter INTEGER, Pick_User REAL);"
                 "INSERT INTO Trace VALUES (7, 102, 2, 30.5); INSERT INTO Trace VALUES (7, 100, 0, 10.5);"
                 "INSERT INTO Trace VALUES (7, 101, 1, 20.5); INSERT INTO Trace VALUES (8, 100, 3, 99);");
    auto gather = shotGather(3, 50);
    db().gather_table_append(path, gather);

    // 300 bytes are 3 traces of 50 samples at 2 bytes, and 12 bytes are three 4-byte values. The
    // stations 100, 101 and 102 appear as little-endian 64, 65 and 66.
    EXPECT_EQ(pyQuery(path, "SELECT ShotID, TraceCount, SampleCount, SampleInterval, length(Data), length(Time0),"
                            " length(SampleMax), length(SampleMin), length(ArrayShotID), length(ArrayStationID),"
                            " hex(ArrayStationID) FROM ShotGather"),
              "7|3|50|2.0|300|12|12|12|12|12|640000006500000066000000\n");
    EXPECT_EQ(pyQuery(path, "SELECT name, type, pk FROM pragma_table_info('ShotGather')"),
              "ShotID|INTEGER|1\nTraceCount|INTEGER|0\nSampleCount|INTEGER|0\nSampleInterval|FLOAT|0\n"
              "Time0|BLOB|0\nData|BLOB|0\nSampleMax|BLOB|0\nSampleMin|BLOB|0\nArrayShotID|BLOB|0\n"
              "ArrayStationID|BLOB|0\n");
    EXPECT_EQ(integrity(path), "ok\n");

    auto back = db().gather_table_read(path, "Shot", 7);
    ASSERT_EQ(back->traceCount(), 3);
    const int32_t shot = back->m_dictionary->index_if_exists("Trace", "ShotID");
    const int32_t station = back->m_dictionary->index_if_exists("Trace", "StationID");
    const int32_t pick = back->m_dictionary->index_if_exists("Trace", "Pick_User");
    const int32_t counter = back->m_dictionary->index_if_exists("Trace", "Counter");
    // The stored gather had no Pick_User header, so finding it here shows that the reader takes
    // the extra columns of the Trace table into the dictionary.
    ASSERT_GE(pick, 0);
    ASSERT_GE(counter, 0);
    EXPECT_TRUE(back->m_dictionary->exists("Shot", "ShotID"));
    for (int k = 0; k < 3; ++k) {
        auto t = back->getTrace(k, false);
        ASSERT_EQ(t->m_samples->length(), 50u);
        EXPECT_EQ(t->m_sampleInterval, 2.0f);
        // The time zero of 10 and the shift of 2 are stored as one value, so the trace comes back
        // starting at 12 with no shift left to apply.
        EXPECT_EQ(t->getInitialTime0(), 12.0f);
        EXPECT_EQ(t->m_timeShift, 0.0f);
        EXPECT_EQ(t->getHeader_Int64(shot), 7);
        EXPECT_EQ(t->getHeader_Int64(station), 100 + k);
        EXPECT_DOUBLE_EQ(t->getHeader_Double(pick), 10.5 + 10 * k);
        EXPECT_EQ(t->getHeader_Int64(counter), k);
        float lo = 1e9f, hi = -1e9f;
        for (int i = 0; i < 50; ++i) {
            lo = std::min(lo, sampleValue(k, i));
            hi = std::max(hi, sampleValue(k, i));
        }
        // Truncation can lose up to one code step. The step is the widened range over 64000, and
        // widening by a thousandth at both ends gives the factor 1.002. The last term leaves room
        // for float rounding.
        const float tolerance = (hi - lo) * 1.002f / 64000.0f + 1e-6f;
        for (int i = 0; i < 50; ++i)
            ASSERT_NEAR(t->m_samples->get(static_cast<uint64_t>(i)), sampleValue(k, i), tolerance) << k << " " << i;
    }
}

TEST(SqliteGather, Refusals)
{
    TempDir dir;
    const std::string path = (dir / "r.db").string();
    db().gather_table_append(path, shotGather(2, 20));
    // ShotID is the table's primary key, so storing shot 7 again fails on the insert and the first
    // row stays as it was.
    auto twice = capture([&] { db().gather_table_append(path, shotGather(2, 20)); });
    ASSERT_EQ(twice.messages().size(), 1u);
    EXPECT_EQ(twice.messages()[0].rfind("Cannot insert: ", 0), 0u);
    EXPECT_EQ(pyQuery(path, "SELECT count(*) FROM ShotGather"), "1\n");
    EXPECT_EQ(integrity(path), "ok\n");

    const std::string other = (dir / "o.db").string();
    auto mixed = shotGather(2, 20);
    // One trace with point 301 among 300 means the gather is not a single shot point. It is
    // dropped without a report, before the file is even created.
    mixed->getTrace(1, false)->putHeader_Int64(mixed->m_dictionary->index("Shot", "PointNumber", DataType::Int64), 301);
    auto silent = capture([&] { db().gather_table_append(other, mixed); });
    EXPECT_EQ(silent.reports, 0);
    EXPECT_FALSE(std::filesystem::exists(other));

    // The three shot headers exist but no ShotID, so the id falls back to -9999. Unlike the mixed
    // gather this one gets as far as creating the table, so it must come after the check that the
    // file does not exist.
    auto noID = Gather::instance();
    noID->m_dictionary->index("Shot", "LineNumber", DataType::Int64);
    noID->m_dictionary->index("Shot", "PointNumber", DataType::Int64);
    noID->m_dictionary->index("Shot", "PointIndex", DataType::Int64);
    noID->appendTrace();
    auto lines = capture([&] { db().gather_table_append(other, noID); });
    EXPECT_TRUE(lines.printed("SqliteShared::gather_table_append index_id -9999"));
    EXPECT_TRUE(lines.printed("SqliteShared::gather_table_append id -9999"));
    EXPECT_EQ(pyQuery(other, "SELECT count(*) FROM ShotGather"), "0\n");
}

TEST(SqliteGather, ShorterTracesStoreZeros)
{
    TempDir dir;
    const std::string path = (dir / "s.db").string();
    // Samples 30 … 39 are absent from traces 1 … 199 and must be stored as zero, not as whatever
    // lies past the end of the array.
    auto c = capture([&] { db().gather_table_append(path, shotGather(200, 40, 10)); });
    EXPECT_LE(c.reports, 1);
    auto back = db().gather_table_read(path, "Shot", 7);
    ASSERT_EQ(back->traceCount(), 200);
    auto last = back->getTrace(199, false);
    ASSERT_EQ(last->m_samples->length(), 40u);
    // Trace 199 spans about 400, so one code step is about 400 / 64000 = 0.006. The filled zeros
    // and the real samples can therefore return only to within a hundredth or so.
    for (int i = 30; i < 40; ++i)
        EXPECT_NEAR(last->m_samples->get(static_cast<uint64_t>(i)), 0.0f, 0.01f) << i;
    EXPECT_NEAR(last->m_samples->get(5), sampleValue(199, 5), 0.02f);
    EXPECT_EQ(integrity(path), "ok\n");
}

TEST(SqliteGather, StoredCountsBeyondTheBlobsGiveAnEmptyGather)
{
    TempDir dir;
    const std::string path = (dir / "bad.db").string();
    db().gather_table_create(path, "Shot");
    // Row 9 claims a million traces of a million samples, 2 × 10^12 bytes of codes, with blobs of
    // 10 bytes. Row 10 has a negative trace count. The reader must hold the counts against the
    // blob sizes before it allocates or copies by them.
    pyExec(path, "CREATE TABLE Trace (ShotID INTEGER, StationID INTEGER, Counter INTEGER);"
                 "INSERT INTO ShotGather VALUES (9, 1000000, 1000000, 2.0, zeroblob(10), zeroblob(10), zeroblob(10),"
                 " zeroblob(10), zeroblob(10), zeroblob(10));"
                 "INSERT INTO ShotGather VALUES (10, -1, 5, 2.0, x'', x'', x'', x'', x'', x'');");
    // The body runs in a child process, so the lowered memory limit ends with it and the other
    // tests keep theirs. An allocation sized by the stored counts would fail there. Exit code 0
    // means two empty gathers and two reports, one per row.
    EXPECT_EXIT(
        {
            limitAddressSpace(256);
            const int64_t before = Errors::singleton().count();
            auto big = SqliteShared::singleton().gather_table_read(path, "Shot", 9);
            auto negative = SqliteShared::singleton().gather_table_read(path, "Shot", 10);
            const bool ok = big->traceCount() == 0 && negative->traceCount() == 0 &&
                            Errors::singleton().count() - before == 2;
            std::exit(ok ? 0 : 3);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(SqliteGather, BufferTable)
{
    TempDir dir;
    const std::string path = (dir / "b.db").string();
    db().buffer_table_create(path);
    auto bytes = [](const std::string& text) {
        auto b = std::make_shared<Buffer>(10);
        b->putStdString_JustChar(text);
        return b;
    };
    // Labels are stored in lower case with a closing zero byte, and saving under a label that
    // exists replaces its entry. The three saves therefore leave one row, "shot", holding "three".
    db().buffer_save(path, "Shot", bytes("one"));
    db().buffer_save(path, "Shot", bytes("two"));
    db().buffer_save(path, "shot", bytes("three"));
    db().buffer_save(path, "abc", bytes("abc"));
    db().buffer_save(path, "axb", bytes("axb"));
    // As a LIKE pattern "a%" would match abc and axb, and "a_b" would match axb. Those entries are
    // saved first, so a save that took the label as a pattern would wipe them and the list below
    // would be shorter.
    db().buffer_save(path, "a%", bytes("percent"));
    db().buffer_save(path, "a_b", bytes("underscore"));
    EXPECT_EQ(pyQuery(path, "SELECT hex(Label), CAST(Data AS TEXT) FROM Buffer"),
              "73686F7400|three\n61626300|abc\n61786200|axb\n612500|percent\n615F6200|underscore\n");
    EXPECT_EQ(db().buffer_entry_list(path), (std::vector<std::string>{"shot", "abc", "axb", "a%", "a_b"}));
    auto read = db().buffer_read(path, "SHOT");
    EXPECT_EQ(written(read).size(), 0u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(read->m_array), read->length()), "three");

    // An unknown label gives one report and a usable buffer of length 10, not a null pointer.
    auto missing = capture([&] { EXPECT_EQ(db().buffer_read(path, "none")->length(), 10u); });
    ASSERT_EQ(missing.messages().size(), 1u);
    EXPECT_EQ(missing.messages()[0].rfind("Failed to read array: ", 0), 0u);

    // The trigger makes the insert fail after the old entry may already have been removed, so the
    // old bytes survive only if removal and insert share a transaction. It blocks further inserts
    // into this table, hence its place at the end.
    pyExec(path, "CREATE TRIGGER refuse BEFORE INSERT ON Buffer BEGIN SELECT RAISE(ABORT, 'refused'); END;");
    auto refused = capture([&] { db().buffer_save(path, "abc", bytes("new")); });
    EXPECT_EQ(refused.reports, 1);
    EXPECT_EQ(pyQuery(path, "SELECT CAST(Data AS TEXT) FROM Buffer WHERE Label LIKE 'abc'"), "abc\n");
    EXPECT_EQ(integrity(path), "ok\n");

    SqliteWrapper memory(":memory:");
    // The whole length of 1000 is stored, not just the ten characters written, and the rest reads
    // back as zeros.
    auto blob = std::make_shared<Buffer>(1000);
    blob->putStdString_JustChar("0123456789");
    memory.saveBuffer(7, blob);
    EXPECT_TRUE(memory.hasTable("DataTable"));
    auto back = memory.readBuffer(7);
    ASSERT_EQ(back->length(), 1000u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(back->m_array), 10), "0123456789");
    EXPECT_EQ(back->m_array[999], 0);
}

namespace {

// A Trace table of counters 0 … 3 with a REAL Pick_User of -9999, and a gather of four traces
// whose Pick_User headers hold 100 + k, traces 1 and 3 flagged as modified.
std::shared_ptr<Gather> pickFixture(const std::string& path, bool withColumn = true)
{
    // Without the column the statement that updates Pick_User cannot be prepared, which is the
    // first of the failures tested below.
    pyExec(path, std::string("CREATE TABLE Trace (ShotID INTEGER, StationID INTEGER, Counter INTEGER") +
                     (withColumn ? ", Pick_User REAL DEFAULT -9999" : "") + ");"
                     "INSERT INTO Trace (ShotID, StationID, Counter) VALUES (7, 100, 0);"
                     "INSERT INTO Trace (ShotID, StationID, Counter) VALUES (7, 101, 1);"
                     "INSERT INTO Trace (ShotID, StationID, Counter) VALUES (7, 102, 2);"
                     "INSERT INTO Trace (ShotID, StationID, Counter) VALUES (7, 103, 3);");
    auto gather = shotGather(4, 10);
    const int32_t pick = gather->m_dictionary->index("Trace", "Pick_User", DataType::Float64);
    for (int k = 0; k < 4; ++k) {
        auto t = gather->getTrace(k, false);
        t->putHeader_Double(pick, 100.25 + k);
        t->flag_put("PickModified", k % 2 == 1);
    }
    return gather;
}

// A trace that carries no such flag counts as not modified.
std::vector<bool> flags(const std::shared_ptr<Gather>& gather)
{
    std::vector<bool> list;
    for (int k = 0; k < gather->traceCount(); ++k)
        list.push_back(gather->getTrace(k, false)->flag_get("PickModified", false));
    return list;
}

// The flags as pickFixture sets them. A write that fails must leave exactly this pattern, so that
// the same picks can be written on a later try.
const std::vector<bool> kFlagged = {false, true, false, true};

} // namespace

TEST(SqliteGather, PickWriteBack)
{
    TempDir dir;
    const std::string path = (dir / "p.db").string();
    auto gather = pickFixture(path);
    EXPECT_TRUE(db().gather_update_trace_column(path, gather, "Pick_User", -1));
    // Only the flagged traces 1 and 3 reach the table, as 101.25 and 103.25; the others keep the
    // default although their headers hold 100.25 and 102.25. Quarters are exact in binary, so the
    // text can be compared as it is.
    EXPECT_EQ(pyQuery(path, "SELECT group_concat(Pick_User, ' ') FROM Trace"), "-9999.0 101.25 -9999.0 103.25\n");
    EXPECT_EQ(flags(gather), (std::vector<bool>{false, false, false, false}));
    EXPECT_EQ(integrity(path), "ok\n");

    const std::string second = (dir / "q.db").string();
    auto other = pickFixture(second);
    const std::string before = fileBytes(second);
    // With 0 in place of -1 the call returns false and leaves both the flags and the file as they
    // were.
    EXPECT_FALSE(db().gather_update_trace_column(second, other, "Pick_User", 0));
    EXPECT_EQ(flags(other), kFlagged);
    EXPECT_EQ(fileBytes(second), before);
}

// The write is stopped at three stages: while the statement is prepared, when the write lock is
// asked for, and at commit. The third matters most, since by then the rows have been updated
// inside the transaction and clearing the flags too early would lose the picks.
TEST(SqliteGather, PickWriteBackThatFailsKeepsTheFlags)
{
    TempDir dir;
    {
        const std::string path = (dir / "nocolumn.db").string();
        auto gather = pickFixture(path, false);
        const std::string before = fileBytes(path);
        auto c = capture([&] { EXPECT_FALSE(db().gather_update_trace_column(path, gather, "Pick_User", -1)); });
        EXPECT_EQ(c.messages(), std::vector<std::string>{"cound not prep"});
        EXPECT_EQ(flags(gather), kFlagged);
        EXPECT_EQ(fileBytes(path), before);
    }
    {
        const std::string path = (dir / "locked.db").string();
        auto gather = pickFixture(path);
        const std::string before = fileBytes(path);
        LoweredLimits limits(1);
        LockingChild child(path, "BEGIN IMMEDIATE");
        ASSERT_TRUE(child.waitLocked());
        auto c = capture([&] { EXPECT_FALSE(db().gather_update_trace_column(path, gather, "Pick_User", -1)); });
        EXPECT_TRUE(c.printed("SqliteShared::runUpdate fileName " + path));
        ASSERT_TRUE(child.release());
        EXPECT_EQ(flags(gather), kFlagged);
        EXPECT_EQ(fileBytes(path), before);
    }
    {
        const std::string path = (dir / "reader.db").string();
        auto gather = pickFixture(path);
        const std::string before = fileBytes(path);
        // The open read transaction lets the update start and run, and stops it at the commit.
        LockingChild child(path, "BEGIN;SELECT count(*) FROM Trace");
        ASSERT_TRUE(child.waitLocked());
        auto c = capture([&] { EXPECT_FALSE(db().gather_update_trace_column(path, gather, "Pick_User", -1)); });
        EXPECT_EQ(c.reports, 1);
        // The child lets go of its lock before the file is compared, so the bytes are those left
        // after both sides are done.
        ASSERT_TRUE(child.release());
        EXPECT_EQ(flags(gather), kFlagged);
        EXPECT_EQ(fileBytes(path), before);
    }
}

// Decoding groups the terms as the stored format states them, code × (hi − lo) / 64000 +
// (hi + lo) / 2, in single precision; the expected bits were worked out in that order apart
// from this code (the first two and last three differ in the last bit from a precomputed step).
TEST(SqliteGather, DecodeFollowsTheFormatsOrderOfTerms)
{
    struct Case {
        float lo, hi;
        int16_t code;
        uint32_t bits;
    };
    // Code 0 on a symmetric range gives exactly +0, and code 32000 gives hi itself, since 32000 ×
    // 2.004 / 64000 = 1.002.
    for (const Case& c : {Case{-1.002f, 1.002f, -31983, 0xbf803018u}, Case{-1.002f, 1.002f, -31934, 0xbf7ffba2u},
                          Case{-1.002f, 1.002f, 0, 0x0u}, Case{-1.002f, 1.002f, 32000, 0x3f804189u},
                          Case{0.37f, 12.9f, -31806, 0x3ed0e300u}, Case{0.37f, 12.9f, -31709, 0x3eda9c20u},
                          Case{0.37f, 12.9f, -30933, 0x3f1432b8u}}) {
        const float v = SqliteShared::decode_sample(c.code, c.lo, c.hi);
        // The bits are compared because the orders of terms differ only in the last bit, which a
        // tolerance would hide.
        uint32_t bits = 0;
        std::memcpy(&bits, &v, 4);
        EXPECT_EQ(bits, c.bits) << c.lo << " " << c.hi << " " << c.code;
    }
}

namespace {

// The sample coding as it was first written, one sample at a time: the pin of the faster form.
void scalarCodes(const float* samples, int64_t available, int64_t count, int16_t* codes, float& lo, float& hi)
{
    // The limits start crossed, so the first finite sample sets both. If they are still crossed
    // after the loop, there was no finite sample.
    float m = std::numeric_limits<float>::max();
    float M = -std::numeric_limits<float>::max();
    const int64_t n = std::min(available, count);
    for (int64_t i = 0; i < n; ++i) {
        const float v = samples[i];
        if (!std::isfinite(v))
            continue;
        m = std::min(m, v);
        M = std::max(M, v);
    }
    // The missing samples are coded as zeros, so zero must lie within the range: {3, 4} in a
    // record of 7 is coded over 0 … 4, not 3 … 4.
    if (n < count) {
        m = std::min(m, 0.0f);
        M = std::max(M, 0.0f);
    }
    // Reached by an empty trace with an empty record, and by a full one with no finite sample; the
    // range then lies around zero.
    if (m > M)
        m = M = 0.0f;
    const float width = M - m;
    // The margin keeps the extreme samples off the end codes. A nearly flat trace gets a fixed
    // small margin, as a thousandth of its width would be close to nothing.
    const float pad = width < 0.0001f ? 1.0e-7f : width / 1000.0f;
    lo = m - pad;
    hi = M + pad;
    // The fixed margin is lost in rounding on larger values, for example 3 + 1e-7 is again 3 as a
    // float. Returning here avoids dividing by zero below.
    if (hi == lo) {
        std::fill_n(codes, count, int16_t(0));
        return;
    }
    const float scale = 64000.0f / (hi - lo);
    // Chosen so that hi maps to 32000 and therefore lo to -32000, a span of 64000 codes.
    const float offset = 32000.0f - hi * scale;
    for (int64_t i = 0; i < count; ++i) {
        const float v = i < n ? samples[i] : 0.0f;
        if (!std::isfinite(v)) {
            codes[i] = 0;
            continue;
        }
        float code = std::trunc(v * scale + offset);
        // On a nearly flat trace around 1 the scale and offset are so large that neighbouring
        // floats lie thousands of codes apart. Rounding can then carry a sample past the ends, and
        // the clamp brings it back.
        code = std::clamp(code, -32000.0f, 32000.0f);
        codes[i] = static_cast<int16_t>(code);
    }
}

} // namespace

TEST(SqliteGather, SampleCodingEqualsTheScalarForm)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float big = std::numeric_limits<float>::max();
    const float tiny = std::numeric_limits<float>::denorm_min();
    // A fixed seed gives the same traces on each run, so a failure can be repeated from the
    // printed case number. The unsigned product wraps, which is well defined.
    uint32_t seed = 12345;
    auto random = [&] {
        seed = seed * 1664525u + 1013904223u;
        // Dropping the low 8 bits leaves 24, which a float holds exactly, so the result lies in 0
        // … 1 with 1 excluded.
        return static_cast<float>(seed >> 8) / static_cast<float>(1u << 24);
    };
    std::vector<std::vector<float>> traces = {
        {}, {0.0f}, {-0.0f, 0.0f}, {3, 3, 3}, {1e30f, 1e30f}, {-big, big}, {tiny, -tiny, 0},
        {nan, nan}, {inf, -inf, 1}, {1, nan, 2, inf, 3, -inf, 4},
    };
    // The lengths lie on and next to multiples of 8, 16 and 32, so a form that works in blocks is
    // tried with full blocks, with a short tail and with a tail alone.
    for (const int length : {1, 7, 15, 16, 17, 31, 33, 100, 1000, 1001})
        for (const float magnitude : {1e-6f, 1.0f, 3e4f, 1e20f}) {
            std::vector<float> t(static_cast<size_t>(length));
            for (auto& v : t)
                v = (random() - 0.3f) * magnitude;
            // One bad value lies near the start and one next to the end, where the tail of a block
            // form would be. The length test keeps the two places apart and inside the trace.
            if (length > 20) {
                t[5] = nan;
                t[static_cast<size_t>(length) - 2] = -inf;
            }
            traces.push_back(t);
            std::vector<float> flat(static_cast<size_t>(length), magnitude);
            // At magnitude 1 this raises the last sample by a single float step, the narrowest
            // range that is not flat.
            flat.back() += magnitude * 1e-7f;
            traces.push_back(flat);
        }
    for (size_t c = 0; c < traces.size(); ++c) {
        const auto& t = traces[c];
        const auto n = static_cast<int64_t>(t.size());
        // Fewer samples than the record holds, as many, and more.
        for (const int64_t count : {n, n + 5, std::max<int64_t>(0, n - 3)}) {
            // The extra element holds 77 in both vectors, so a coder that writes past count makes
            // them differ. It also keeps data() pointing at real storage when count is 0.
            std::vector<int16_t> fast(static_cast<size_t>(count) + 1, 77), slow(fast);
            float lo1 = 0, hi1 = 0, lo2 = 0, hi2 = 0;
            SqliteShared::code_trace(t.data(), n, count, fast.data(), lo1, hi1);
            scalarCodes(t.data(), n, count, slow.data(), lo2, hi2);
            ASSERT_EQ(fast, slow) << c << " " << count;
            // Comparing bytes tells -0 from 0, and accepts the same NaN on both sides, which ==
            // would not.
            ASSERT_EQ(std::memcmp(&lo1, &lo2, sizeof lo1), 0) << c << " " << lo1 << " " << lo2;
            ASSERT_EQ(std::memcmp(&hi1, &hi2, sizeof hi1), 0) << c << " " << hi1 << " " << hi2;
        }
    }
}
