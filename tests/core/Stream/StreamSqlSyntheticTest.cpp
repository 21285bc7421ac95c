// The SQL trace-table item and the synthetic data item.

#include "Gather/GatherDictionary.h"
#include "Gather/StreamBatchPickData.h"
#include "Shared/Base/DataTypeTools.h"
#include "Stream/StreamRandomTable.h"
#include "Stream/Stream_Synthetic.h"
#include "Stream/Stream_TraceSQL.h"
#include "Shared/Arrays/Array_Double_1D.h"

#include "Capture.h"
#include "StreamItemFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Traces of shots 5, 5 and 7 with ("Trace", "Pick_User") 10, 20, 30 and ("Trace", "Offset")
// 50, 150, 250.
std::shared_ptr<Gather> sqlGather()
{
    // The dictionary hands out one slot per group and column name, and the loop below writes
    // through these slots. The item and the checks find the same values again by name.
    auto gather = Gather::instance();
    auto& d = *gather->m_dictionary;
    const int32_t shotID = d.index("Shot", "ShotID", DataType::Int64);
    const int32_t shotX = d.index("Shot", "Easting", DataType::Float64);
    const int32_t stationID = d.index("Station", "StationID", DataType::Int64);
    const int32_t pick = d.index("Trace", "Pick_User", DataType::Float64);
    const int32_t offset = d.index("Trace", "Offset", DataType::Float64);
    const int64_t shots[] = {5, 5, 7};
    for (int i = 0; i < 3; ++i) {
        auto t = gather->appendTrace();
        t->putHeader_Int64(shotID, shots[i]);
        // Easting follows from the shot number, so both traces of shot 5 hold 500 and that of shot
        // 7 holds 700. Rows of one shot must agree here, since they collapse into a single row of
        // the shot table.
        t->putHeader_Double(shotX, 100.0 * static_cast<double>(shots[i]));
        t->putHeader_Int64(stationID, 100 + i);
        t->putHeader_Double(pick, 10.0 * (i + 1));
        t->putHeader_Double(offset, 50.0 + 100.0 * i);
    }
    return gather;
}

// Each call builds its own options store, so editing the statement of one item cannot reach
// another.
std::shared_ptr<Stream_TraceSQL> sqlItem(const std::string& sql)
{
    auto options = DataStore::instance();
    options->value_put("SQL", sql);
    return makeItem<Stream_TraceSQL>(options);
}

// One flag per trace in trace order, so a test can tell an untouched gather from a partly changed
// one.
std::vector<bool> modifiedFlags(const std::shared_ptr<Gather>& gather)
{
    std::vector<bool> flags;
    for (int i = 0; i < gather->traceCount(); ++i)
        flags.push_back(modified(gather, i));
    return flags;
}

} // namespace

TEST(StreamTraceSQL, UpdatesOneTraceColumn)
{
    auto gather = sqlGather();
    auto item = sqlItem("update trace set Pick_User = Pick_User + 10");
    // The item edits the gather in place and hands back the same pointer, which is why the checks
    // below can read from the gather passed in.
    Captured out = capture([&] { EXPECT_EQ(item->process(gather), gather); });
    EXPECT_EQ(out.reports, 0) << out.out;
    EXPECT_TRUE(out.printed("Stream_TraceSQL::process update trace set Pick_User = Pick_User + 10"));
    EXPECT_EQ(column(*gather, "Trace", "Pick_User"), (std::vector<double>{20, 30, 40}));
    EXPECT_EQ(modifiedFlags(gather), (std::vector<bool>{true, true, true}));
    EXPECT_TRUE(gather->tempPick_Exists("Pick_User"));
    EXPECT_EQ(item->m_pickName, "Pick_User");
    EXPECT_TRUE(item->m_picksModified);

    // Keywords in capitals, no space before "=", a where clause.
    gather = sqlGather();
    // Offsets are 50, 150 and 250, so the condition holds for the last two traces only and the
    // first keeps its 10.
    capture([&] { sqlItem("UPDATE TRACE SET Pick_User=1 where Offset > 100")->process(gather); });
    EXPECT_EQ(column(*gather, "Trace", "Pick_User"), (std::vector<double>{10, 1, 1}));

    // A subquery on the shot table sees one row per distinct shot.
    gather = sqlGather();
    // Three traces carry shots 5, 5 and 7, which makes two rows. A table with one row per trace
    // would give 3 here.
    out = capture([&] { sqlItem("update trace set Pick_User = (select count(*) from Shot)")->process(gather); });
    EXPECT_EQ(out.reports, 0) << out.out;
    EXPECT_EQ(column(*gather, "Trace", "Pick_User"), (std::vector<double>{2, 2, 2}));
    gather = sqlGather();
    capture([&] {
        // The subquery does not refer to the outer row, so its one result, 100 x 7 = 700, goes to
        // the traces of shot 5 as well.
        sqlItem("update trace set Pick_User = (select Easting from Shot where Shot.ShotID = 7)")->process(gather);
    });
    EXPECT_EQ(column(*gather, "Trace", "Pick_User"), (std::vector<double>{700, 700, 700}));
}

// The shot and station copies are there for every statement that can reach them, however it
// spells them, and the schema shows the same three tables to a statement that names none of
// them: two shots, three stations (100, 101, 102 at no easting), three tables in all.
TEST(StreamTraceSQL, ShotAndStationTablesReachedByAnySpelling)
{
    // Each statement is paired with the column it must leave behind. The station count plus one
    // gives 3 + 1 = 4, and the last case names no second table and doubles the offsets 50, 150 and
    // 250.
    const struct {
        const char* sql;
        std::vector<double> picks;
    } cases[] = {
        {"update trace set Pick_User = (select count(*) from SHOT)", {2, 2, 2}},
        {"update trace set Pick_User = (select count(*) from \"sHoT\")", {2, 2, 2}},
        {"update trace set Pick_User = (select max(StationID) from [Station])", {102, 102, 102}},
        {"update trace set Pick_User = (select count(*) from main.STATION) + 1", {4, 4, 4}},
        {"update trace set Pick_User = (select count(*) from sqlite_master)", {3, 3, 3}},
        {"update trace set Pick_User = (select count(*) from SQLITE_SCHEMA where type = 'table')", {3, 3, 3}},
        {"update trace set Pick_User = (select count(*) from pragma_table_list where schema = 'main' and name not like 'sqlite%')", {3, 3, 3}},
        {"update trace set Pick_User = Offset * 2", {100, 300, 500}},
    };
    // SQLite matches table names without regard to case and accepts them in double quotes or
    // square brackets. A plain search of the text for one spelling would therefore miss some of
    // these cases.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sql);
        auto gather = sqlGather();
        const Captured out = capture([&] { sqlItem(c.sql)->process(gather); });
        EXPECT_EQ(out.reports, 0) << out.out;
        EXPECT_EQ(column(*gather, "Trace", "Pick_User"), c.picks);
    }
}

TEST(StreamTraceSQL, OtherStatementsAreIgnored)
{
    // The texts assign to an id column in several spellings, name a table other than trace, lack
    // the "set" or the "=", or are too short to be a statement. None of them may reach the data.
    for (const char* sql : {"update trace set ShotID = 1", "UPDATE trace SET stationid=3", "update trace set SHOTID = 2",
                            "update shot set Easting = 1", "update trace Pick_User = 1", "update trace set Pick_User",
                            "abc", ""}) {
        SCOPED_TRACE(sql);
        auto gather = sqlGather();
        auto item = sqlItem(sql);
        const Captured out = capture([&] { item->process(gather); });
        EXPECT_EQ(out.reports, 0) << out.out;
        // Only "abc" and the empty text are held to printing nothing at all; for the longer texts
        // just the absence of a report is checked.
        if (std::string(sql).size() < 4) {
            EXPECT_EQ(out.out, "");
        }
        EXPECT_EQ(column(*gather, "Trace", "Pick_User"), (std::vector<double>{10, 20, 30}));
        // The shot numbers are compared too, because the first and third statements would turn
        // them into 1 or 2 if they ran.
        EXPECT_EQ(column(*gather, "Shot", "ShotID"), (std::vector<double>{5, 5, 7}));
        EXPECT_EQ(modifiedFlags(gather), (std::vector<bool>{false, false, false}));
        EXPECT_TRUE(gather->m_tempPicks.empty());
        EXPECT_EQ(item->m_pickName, "NotUsed");
    }
}

TEST(StreamTraceSQL, FailedStatementsChangeNothingAndReportOnce)
{
    // This one item is kept through the steps below, as the rule of one report depends on what it
    // remembers between calls.
    auto item = sqlItem("update trace set NoSuchColumn = 1");
    auto gather = sqlGather();
    Captured out = capture([&] { item->process(gather); });
    EXPECT_EQ(out.reports, 1) << out.out;
    EXPECT_NE(out.out.find("Failed to execute query update trace set NoSuchColumn = 1"), std::string::npos);
    EXPECT_EQ(column(*gather, "Trace", "Pick_User"), (std::vector<double>{10, 20, 30}));
    EXPECT_EQ(modifiedFlags(gather), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(gather->m_tempPicks.empty());
    // A failed statement must not leave its unknown column behind in the gather's headers either.
    EXPECT_FALSE(gather->headerExists("Trace", "NoSuchColumn"));
    EXPECT_FALSE(item->m_picksModified);

    // The next gathers with the same text pass without a report; an edited text runs again.
    out = capture([&] {
        item->process(sqlGather());
        item->process(sqlGather());
    });
    EXPECT_EQ(out.reports, 0) << out.out;
    // The text is changed in the options of the living item, so the item has to look at the store
    // on each call and not only when it is built.
    item->m_options->value_put("SQL", "update trace set Pick_User = 3");
    gather = sqlGather();
    capture([&] { item->process(gather); });
    EXPECT_EQ(column(*gather, "Trace", "Pick_User"), (std::vector<double>{3, 3, 3}));
    // The first faulty text returns after a good one has run and is reported again: a failure is
    // silenced only while the text stays the same, not for the life of the item.
    item->m_options->value_put("SQL", "update trace set NoSuchColumn = 1");
    out = capture([&] { item->process(sqlGather()); });
    EXPECT_EQ(out.reports, 1) << out.out;

    // The trace table has no "ID" column.
    gather = sqlGather();
    out = capture([&] { sqlItem("update trace set Pick_User = ID")->process(gather); });
    EXPECT_EQ(out.reports, 1) << out.out;
    EXPECT_EQ(column(*gather, "Trace", "Pick_User"), (std::vector<double>{10, 20, 30}));

    // Another database file can be neither attached nor written.
    TempDir dir;
    const std::string file = dir.str() + "/x.db";
    gather = sqlGather();
    out = capture([&] {
        // The leading update would succeed by itself, yet the picks must stay 10, 20 and 30: when
        // a later part of the text fails, nothing of the earlier part may reach the gather.
        sqlItem("update trace set Pick_User=1; ATTACH DATABASE '" + file + "' AS x; CREATE TABLE x.t(a)")
            ->process(gather);
    });
    EXPECT_EQ(out.reports, 1) << out.out;
    EXPECT_FALSE(std::filesystem::exists(file));
    EXPECT_EQ(column(*gather, "Trace", "Pick_User"), (std::vector<double>{10, 20, 30}));
}

TEST(StreamTraceSQL, BatchRunsRecordThePicks)
{
    auto gather = sqlGather();
    auto& d = *gather->m_dictionary;
    // The batch store is keyed by these two headers: ConnectionID selects the entry in Files, and
    // Counter the pick in its Map. The counters become 40, 41 and 42, so key 41 is the middle
    // trace.
    const int32_t connection = d.index("Trace", "ConnectionID", DataType::Int64);
    const int32_t counter = d.index("Trace", "Counter", DataType::Int64);
    for (int i = 0; i < 3; ++i) {
        gather->getTrace(i, false)->putHeader_Int64(connection, 1);
        gather->getTrace(i, false)->putHeader_Int64(counter, 40 + i);
    }
    auto item = sqlItem("update trace set Pick_User = 7");
    // The switch must be set before process runs. With it on, the statement is not echoed either,
    // hence the empty output expected below.
    item->m_tempPicksOn = true;
    const Captured out = capture([&] { item->process(gather); });
    EXPECT_EQ(out.out, "");
    ASSERT_TRUE(item->m_batchPicks);
    ASSERT_EQ(item->m_batchPicks->Files.count(1), 1u);
    EXPECT_EQ(item->m_batchPicks->Files.at(1)->Map.size(), 3u);
    EXPECT_EQ(item->m_batchPicks->Files.at(1)->Map.at(41), 7.0f);
}

// ---------------------------------------------------------------------------------------------
// Synthetic data

namespace {

// Traces from a shot at x = 0 to stations at the offsets, all at elevation 5800 (a thick top
// layer, so that the direct wave arrives first nearby).
std::shared_ptr<Gather> syntheticGather(const std::vector<double>& offsets)
{
    auto gather = Gather::instance();
    auto& d = *gather->m_dictionary;
    // The order of these nine slots must match the order of the values array in the loop, since
    // the two are paired by index alone. A new column needs an entry in both and a higher loop
    // limit.
    const int32_t slots[] = {d.index("Shot", "ShotID", DataType::Int64),        d.index("Shot", "Easting", DataType::Float64),
                             d.index("Shot", "Northing", DataType::Float64),      d.index("Shot", "Elevation", DataType::Float64),
                             d.index("Station", "StationID", DataType::Int64),  d.index("Station", "Easting", DataType::Float64),
                             d.index("Station", "Northing", DataType::Float64),   d.index("Station", "Elevation", DataType::Float64),
                             d.index("Trace", "Offset", DataType::Float64)};
    for (size_t i = 0; i < offsets.size(); ++i) {
        auto t = gather->appendTrace();
        const double values[] = {1, 0, 0, 5800, static_cast<double>(10 + i), offsets[i], 0, 5800, offsets[i]};
        for (int k = 0; k < 9; ++k)
            t->putHeader_Double(slots[k], values[k]);
        // Start time, shift and interval differ from the 0, 0 and 4 expected after processing, so
        // the test shows that the item sets them itself.
        t->m_initialTime0 = -50;
        t->m_timeShift = 12;
        t->m_sampleInterval = 2;
    }
    return gather;
}

// Ricker wavelet with its peak of 1000 where sample time j x digi meets the pick, both in ms; the
// factor 0.001 turns the difference into seconds to suit a frequency in Hz. The constant and the
// order of operations matter, because the case without noise compares for equality.
double wavelet(double pick, int j, double digi, double freq)
{
    const double t = (pick - j * digi) * 0.001;
    const double x = 9.86902225 * freq * freq * t * t;
    return 1000 * (1 - 2 * x) * std::exp(-x);
}

// Fixes the noise for one scope. The destructor clears the seed even when a failed ASSERT leaves
// the test early, so later tests do not inherit it.
struct SeedGuard {
    explicit SeedGuard(uint32_t seed) { StreamRandomTable::setTestSeed(seed); }
    ~SeedGuard() { StreamRandomTable::setTestSeed(std::nullopt); }
};

} // namespace

TEST(StreamSynthetic, WaveletAtTheModelPickPlusNoise)
{
    const SeedGuard seed(77);
    auto item = makeItem<Stream_Synthetic>();
    auto gather = syntheticGather({300});
    item->process(gather);
    EXPECT_DOUBLE_EQ(gather->headerDouble(0, "Trace", "Pick_User"), 100.0);
    const auto out = samplesOf(gather, 0);
    ASSERT_EQ(out.size(), 400u);
    // The pick of 100 ms at 4 ms per sample falls on sample 25. By the noise rule below, the level
    // at offset 300 is 100 + 0.04 x 300 = 112, against a wavelet peak of 1000.
    EXPECT_EQ(std::max_element(out.begin(), out.end()) - out.begin(), 25);
    auto trace = gather->getTrace(0, false);
    EXPECT_EQ(trace->m_initialTime0, 0.0f);
    EXPECT_EQ(trace->m_timeShift, 0.0f);
    EXPECT_EQ(trace->m_sampleInterval, 4.0f);

    // Noise level (NoiseAtMaxOff - NoiseAtMinOff)·X / NoiseMaxOff + NoiseAtMinOff, the table
    // running on across the traces (visited in offset order).
    auto levels = syntheticGather({20000, 0, 10000});
    item->process(levels);
    const double* table = item->m_table->m_data;
    // Listed by rising offset 0, 10000, 20000, not in the order the traces were appended: 100 +
    // 0.04 x 10000 = 500 for the middle one.
    const double expected[] = {100, 500, 900};
    for (int r = 0; r < 3; ++r) {
        const double pick = levels->headerDouble(r, "Trace", "Pick_User");
        const auto s = samplesOf(levels, r);
        // Eleven samples per trace are compared. Sample 37 of the second trace uses table entry
        // 400 + 37 = 437, so a table restarted for each trace would fail.
        for (int j = 0; j < 400; j += 37)
            ASSERT_NEAR(s[static_cast<size_t>(j)],
                        wavelet(pick, j, 4, 35) + expected[r] * table[static_cast<size_t>(400 * r + j)], 1e-2)
                << r << " " << j;
    }
    // The same gather again: the same traces.
    auto again = syntheticGather({20000, 0, 10000});
    // A fresh gather is needed because the first was changed in place. Equal samples also show
    // that the walk through the table begins anew with each gather.
    item->process(again);
    EXPECT_EQ(allSamples(again), allSamples(levels));

    // No noise: the wavelet formula exactly; options clamped.
    auto options = DataStore::instance();
    options->value_putDouble("m_leNoiseAtMinOff", 0);
    options->value_putDouble("m_leNoiseAtMaxOff", 0);
    // These three lie outside the accepted ranges and come out as 100 samples, 1 ms and 75 Hz, the
    // numbers used in the checks below.
    options->value_putInt32("m_leNS", 50);
    options->value_putDouble("m_leDigi", 0.5);
    options->value_putDouble("m_leFreq", 100);
    auto clean = syntheticGather({300, 2000});
    makeItem<Stream_Synthetic>(options)->process(clean);
    for (int r = 0; r < 2; ++r) {
        const auto s = samplesOf(clean, r);
        ASSERT_EQ(s.size(), 100u);
        EXPECT_EQ(clean->getTrace(r, false)->m_sampleInterval, 1.0f);
        const double pick = clean->headerDouble(r, "Trace", "Pick_User");
        // Every sample is compared exactly, after the same narrowing to float that the stored
        // samples have.
        for (int j = 0; j < 100; ++j)
            ASSERT_EQ(s[static_cast<size_t>(j)], static_cast<float>(wavelet(pick, j, 1, 75))) << r << " " << j;
    }
    std::vector<std::string> lines;
    // The item has processed three gathers by now, yet the value shown is still -9999: it does not
    // come from the picks written.
    item->appendDescription(lines);
    EXPECT_EQ(lines, (std::vector<std::string>{"Name: Pick_User", "Value: -9999.000000"}));
}
