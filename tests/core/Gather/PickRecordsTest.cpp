#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/PickHint.h"
#include "Gather/PickMemoryStorage.h"
#include "Gather/PickModData.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/Buffer.h"

#include "GatherFixtures.h"
#include "Shared/Base/DataTypeTools.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

std::shared_ptr<Buffer> bufferOf(const Bytes& bytes)
{
    // Exactly the record's bytes, as a datagram delivers them.
    return std::make_shared<Buffer>(bytes.data(), bytes.size());
}

// One trace per (shot, station, pick); headers in table "Trace" as the pick records use them.
// A missing ID column is left out of the dictionary when withShot / withStation is false.
struct TraceEntry {
    int64_t shot;
    int64_t station;
    double pick;
    bool flagged;
};

std::shared_ptr<Gather> pickGather(const std::vector<TraceEntry>& entries, bool withShot = true, bool withStation = true)
{
    auto gather = Gather::instance();
    auto& d = *gather->m_dictionary;
    const int32_t shot = withShot ? d.index("Trace", "ShotID", DataType::Int64) : -1;
    const int32_t station = withStation ? d.index("Trace", "StationID", DataType::Int64) : -1;
    const int32_t pick = d.index("Trace", "Pick_User", DataType::Float64);
    for (const TraceEntry& s : entries) {
        auto trace = gather->appendTrace();
        if (shot >= 0)
            trace->putHeader_Int64(shot, s.shot);
        if (station >= 0)
            trace->putHeader_Int64(station, s.station);
        trace->putHeader_Double(pick, s.pick);
        if (s.flagged)
            trace->flag_put("PickModified", true);
    }
    return gather;
}

std::vector<double> picksOf(const std::shared_ptr<Gather>& gather, const std::string& column)
{
    const int32_t slot = gather->m_dictionary->index_if_exists("Trace", column);
    std::vector<double> picks;
    for (int i = 0; i < gather->traceCount(); ++i)
        picks.push_back(slot < 0 ? -9999.0 : gather->getTrace(i, false)->getHeader_Double(slot));
    return picks;
}

} // namespace

// ---- pick edit records ------------------------------------------------------------------------

TEST(PickModData, RecordLayoutAndRoundTrip)
{
    PickModData record;
    record.m_shotIDs = {7};
    record.m_stationIDs = {9};
    record.m_picks = {123.4567};

    auto buffer = Buffer::instance(16);
    record.serialize(buffer);
    Bytes expected;
    put<int32_t>(expected, 829388);
    put<int32_t>(expected, 1000);
    put<int32_t>(expected, 837449); // string marker
    put<int32_t>(expected, 0);      // empty name
    put<int32_t>(expected, 1);
    put<int64_t>(expected, 7);
    put<int64_t>(expected, 9);
    put<float>(expected, 123.4567f);
    ASSERT_EQ(expected.size(), 40u);
    EXPECT_EQ(written(buffer), expected);
    const Bytes head = {0xcc, 0xa7, 0x0c, 0x00, 0xe8, 0x03, 0x00, 0x00};
    EXPECT_TRUE(std::equal(head.begin(), head.end(), written(buffer).begin()));

    // buffer(): same bytes, cursor after the record.
    auto made = record.buffer();
    EXPECT_EQ(made->m_position, 40u);
    EXPECT_EQ(written(made), expected);

    // Round trip, with a name and several entries; picks come back through single precision.
    record.m_name = "Merge A";
    record.m_shotIDs.push_back(-9999);
    record.m_stationIDs.push_back(int64_t{1} << 40);
    record.m_picks.push_back(-9999);
    auto again = record.buffer();
    again->m_position = 0;
    PickModData read(again);
    EXPECT_EQ(read.m_name, "Merge A");
    EXPECT_EQ(read.m_shotIDs, record.m_shotIDs);
    EXPECT_EQ(read.m_stationIDs, record.m_stationIDs);
    ASSERT_EQ(read.size(), 2);
    EXPECT_EQ(read.m_picks[0], static_cast<double>(123.4567f));
    EXPECT_EQ(read.m_picks[1], -9999.0);
    EXPECT_EQ(again->m_position, made->m_position + 7 + 20);

    // A null buffer writes nothing.
    record.serialize(nullptr);
}

TEST(PickModData, RecordsFlaggedTracesInGatherOrder)
{
    auto gather = pickGather({{1, 10, 50.5, true}, {1, 11, 60, false}, {2, 12, 70.25, true}});
    PickModData record(gather, "Pick_User");
    EXPECT_EQ(record.m_name, "");
    EXPECT_EQ(record.m_shotIDs, (std::vector<int64_t>{1, 2}));
    EXPECT_EQ(record.m_stationIDs, (std::vector<int64_t>{10, 12}));
    EXPECT_EQ(record.m_picks, (std::vector<double>{50.5, 70.25}));

    // Without a ShotID header the shot IDs are -9999.
    auto noShot = pickGather({{1, 10, 50.5, true}}, false);
    PickModData partial(noShot, "Pick_User");
    EXPECT_EQ(partial.m_shotIDs, (std::vector<int64_t>{-9999}));
    EXPECT_EQ(partial.m_stationIDs, (std::vector<int64_t>{10}));

    // Nothing flagged: an empty record of magic, version, name and count 0.
    auto none = pickGather({{1, 10, 50.5, false}});
    PickModData empty(none, "Pick_User");
    EXPECT_EQ(empty.size(), 0);
    Bytes expected;
    put<int32_t>(expected, 829388);
    put<int32_t>(expected, 1000);
    put<int32_t>(expected, 837449);
    put<int32_t>(expected, 0);
    put<int32_t>(expected, 0);
    EXPECT_EQ(written(empty.buffer()), expected);

    // A missing pick column or gather records nothing, and nothing is created.
    EXPECT_EQ(PickModData(gather, "Pick_Back1").size(), 0);
    EXPECT_FALSE(gather->m_dictionary->exists("Trace", "Pick_Back1"));
    EXPECT_EQ(PickModData(nullptr, "Pick_User").size(), 0);
}

TEST(PickModData, BadRecordsReadAsEmpty)
{
    const auto header = [](int32_t magic, int32_t version) {
        Bytes b;
        put<int32_t>(b, magic);
        put<int32_t>(b, version);
        put<int32_t>(b, 837449);
        put<int32_t>(b, 0);
        return b;
    };
    const auto entry = [](Bytes& b) {
        put<int64_t>(b, 7);
        put<int64_t>(b, 9);
        put<float>(b, 1.5f);
    };

    struct Case {
        const char* what;
        Bytes bytes;
        std::vector<std::string> reports;
    };
    std::vector<Case> cases;
    {
        Bytes b = header(829388, 1001);
        put<int32_t>(b, 1);
        entry(b);
        cases.push_back({"newer version: silent", b, {}});
    }
    {
        Bytes b = header(829389, 1000);
        put<int32_t>(b, 1);
        entry(b);
        cases.push_back({"bad magic", b, {"Gather/picker: magic"}});
    }
    {
        Bytes b = header(829388, 1000);
        put<int32_t>(b, -1);
        entry(b);
        cases.push_back({"negative count", b, {"Gather/picker: count"}});
    }
    {
        Bytes b = header(829388, 1000);
        put<int32_t>(b, 2);
        entry(b);
        cases.push_back({"count beyond the bytes", b, {"Gather/picker: count"}});
    }
    {
        Bytes b = header(829388, 1000);
        put<int32_t>(b, 2147483647);
        cases.push_back({"huge count, no entries", b, {"Gather/picker: count"}});
    }
    {
        Bytes b;
        put<int32_t>(b, 829388);
        put<int32_t>(b, 1000);
        put<int32_t>(b, 12345);
        cases.push_back({"damaged name", b, {"Gather/picker: name"}});
    }
    {
        // A name whose length runs past the record is refused before any of it is read.
        Bytes b;
        put<int32_t>(b, 829388);
        put<int32_t>(b, 1000);
        put<int32_t>(b, 837449);
        put<int32_t>(b, 50);
        put<int32_t>(b, 0);
        cases.push_back({"name longer than the record", b, {"Gather/picker: name"}});
    }
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::unique_ptr<PickModData> record;
        const auto got = capture([&] { record = std::make_unique<PickModData>(bufferOf(c.bytes)); });
        EXPECT_EQ(got.fileMessages(), c.reports);
        if (c.reports.empty()) {
            EXPECT_EQ(got.out, "");
        }
        EXPECT_EQ(record->size(), 0);
        EXPECT_TRUE(record->m_shotIDs.empty());
        EXPECT_TRUE(record->m_stationIDs.empty());
        EXPECT_EQ(record->m_name, "");
    }

    // A count that exactly fits is read.
    Bytes fits = header(829388, 1000);
    put<int32_t>(fits, 1);
    entry(fits);
    PickModData one(bufferOf(fits));
    EXPECT_EQ(one.size(), 1);
    EXPECT_EQ(one.m_picks[0], 1.5);
}

TEST(PickModData, ApplyingMatchesShotAndStation)
{
    PickModData record;
    record.m_shotIDs = {7, 7, 7, 8};
    record.m_stationIDs = {9, 10, 10, 9};
    record.m_picks = {static_cast<double>(123.4567f), 40.0, 41.0, 88.0};

    auto gather = pickGather({{7, 9, -9999, false}, {7, 10, -9999, false}, {8, 10, 5.0, false}, {8, 9, 1.0, true}});
    int set = record.update_gather(gather, "Pick_User");
    EXPECT_EQ(set, 3);
    const std::vector<double> picks = picksOf(gather, "Pick_User");
    // Whole microseconds, truncated toward zero; the later of two entries wins.
    EXPECT_EQ(picks[0], 123456 * 0.001);
    EXPECT_NEAR(picks[0], 123.456, 1e-12);
    EXPECT_EQ(picks[1], 41000 * 0.001);
    EXPECT_EQ(picks[2], 5.0);
    EXPECT_EQ(picks[3], 88000 * 0.001);
    // The flags stay as they were.
    EXPECT_FALSE(gather->getTrace(0, false)->flag_get("PickModified", false));
    EXPECT_TRUE(gather->getTrace(3, false)->flag_get("PickModified", false));

    // Through a record's bytes the pick arrives as 123.456.
    PickModData single;
    single.m_shotIDs = {7};
    single.m_stationIDs = {9};
    single.m_picks = {123.4567};
    auto bytes = single.buffer();
    bytes->m_position = 0;
    auto target = pickGather({{7, 9, 0, false}});
    EXPECT_EQ(PickModData(bytes).update_gather(target, "Pick_User"), 1);
    EXPECT_NEAR(picksOf(target, "Pick_User")[0], 123.456, 1e-12);

    // Recorded without shot IDs, applied to a gather without them: matched by station alone.
    auto source = pickGather({{0, 10, 77.5, true}, {0, 11, 12.0, true}}, false);
    PickModData stationOnly(source, "Pick_User");
    auto other = pickGather({{0, 10, 1, false}, {0, 11, 2, false}, {0, 12, 3, false}, {0, 10, 4, false}}, false);
    EXPECT_EQ(stationOnly.update_gather(other, "Pick_User"), 3);
    EXPECT_EQ(picksOf(other, "Pick_User"), (std::vector<double>{77.5, 12.0, 3.0, 77.5}));

    // A gather with shot IDs does not match entries recorded without them.
    auto withShots = pickGather({{1, 10, 1, false}});
    EXPECT_EQ(stationOnly.update_gather(withShots, "Pick_User"), 0);

    // No such pick column, or no gather: 0 and nothing created.
    EXPECT_EQ(record.update_gather(gather, "Pick_Back2"), 0);
    EXPECT_FALSE(gather->m_dictionary->exists("Trace", "Pick_Back2"));
    EXPECT_EQ(record.update_gather(nullptr, "Pick_User"), 0);
}

TEST(PickMemoryStorage, WritesBackStoredUserPicks)
{
    PickMemoryStorage storage;
    auto first = pickGather({{1, 10, 55.0, false}, {1, 11, 56.0, false}});
    auto second = pickGather({{2, 10, 65.0, false}, {1, 11, 57.5, false}});
    storage.appendPicks(first);
    storage.appendPicks(second); // (11, 1) replaced by 57.5
    EXPECT_EQ(storage.m_picks.size(), 3u);

    auto target = pickGather({{1, 10, -9999, false}, {2, 10, -9999, false}, {1, 11, 0, false}, {3, 10, 42, false}});
    EXPECT_EQ(storage.updateGather(target), 4);
    EXPECT_EQ(picksOf(target, "Pick_User"), (std::vector<double>{55.0, 65.0, 57.5, 42}));
    for (int i = 0; i < target->traceCount(); ++i)
        EXPECT_FALSE(target->getTrace(i, false)->flag_get("PickModified", false));

    // Gathers missing an ID or the pick header are ignored.
    auto noShot = pickGather({{1, 10, 99.0, false}}, false);
    storage.appendPicks(noShot);
    EXPECT_EQ(storage.m_picks.size(), 3u);
    EXPECT_EQ(storage.updateGather(noShot), 0);
    EXPECT_EQ(picksOf(noShot, "Pick_User")[0], 99.0);
    storage.appendPicks(nullptr);
    EXPECT_EQ(storage.updateGather(nullptr), 0);
}

// ---- pick hints -------------------------------------------------------------------------------

namespace {

struct Geometry {
    double shotX;
    double shotY;
    double receiverX;
    double receiverY;
    double pick; // -9999: no pick
};

std::shared_ptr<Gather> geometryGather(const std::vector<Geometry>& traces, bool withPicks = true)
{
    auto gather = Gather::instance();
    auto& d = *gather->m_dictionary;
    const int32_t sx = d.index("Shot", "Easting", DataType::Float64);
    const int32_t sy = d.index("Shot", "Northing", DataType::Float64);
    const int32_t rx = d.index("Station", "Easting", DataType::Float64);
    const int32_t ry = d.index("Station", "Northing", DataType::Float64);
    const int32_t pick = withPicks ? d.index("Trace", "Pick_User", DataType::Float64) : -1;
    for (const Geometry& g : traces) {
        auto trace = gather->appendTrace();
        trace->putHeader_Double(sx, g.shotX);
        trace->putHeader_Double(sy, g.shotY);
        trace->putHeader_Double(rx, g.receiverX);
        trace->putHeader_Double(ry, g.receiverY);
        if (pick >= 0)
            trace->putHeader_Double(pick, g.pick);
    }
    return gather;
}

} // namespace

TEST(PickHint, SingleEntryMovesOutToTheTraceOffset)
{
    PickHint hint;
    EXPECT_EQ(hint.m_distance, 100);
    EXPECT_EQ(hint.m_velocity, 10000);
    EXPECT_EQ(hint.m_hintColumn, "Pick_Back3");
    EXPECT_EQ(hint.m_pick->length(), 20000u);

    // Learned: offset 500, pick 100 ms. The picks of 2 ms and below are not learned.
    hint.prep(geometryGather({{0, 0, 500, 0, 100.0}, {0, 0, 600, 0, 2.0}, {0, 0, 700, 0, -9999}}));
    ASSERT_EQ(hint.m_count, 1);
    EXPECT_EQ(hint.m_offset->get(0), 500.0);
    EXPECT_EQ(hint.m_pick->get(0), 100.0);

    // Offsets come from the coordinates, so a trace at offset 1000 whose receiver coincides
    // with the entry's has its shot 500 units from the entry's: 100 + 1000 × 500 / 10000.
    // Shot 20 units away, receiver coinciding: the entry moved out to offset √(500² + 20²).
    // Far (several D) from every learned shot and receiver: the weights underflow, -9999 stays.
    auto target = geometryGather(
        {{-500, 0, 500, 0, -9999}, {0, 20, 500, 0, -9999}, {5000, 5000, 9000, 9000, -9999}}, false);
    hint.predict(target);
    std::vector<double> predicted = picksOf(target, "Pick_Back3");
    EXPECT_NEAR(predicted[0], 150.0, 1e-6);
    EXPECT_NEAR(predicted[1], 100.0 + 0.1 * (std::sqrt(500.0 * 500.0 + 400.0) - 500.0), 1e-9);
    EXPECT_EQ(predicted[2], -9999.0);
    EXPECT_FALSE(target->m_dictionary->exists("Trace", "Pick_User"));

    // A wider weighting distance reaches the first trace comfortably; the far one still not.
    hint.m_distance = 1000;
    hint.predict(target);
    predicted = picksOf(target, "Pick_Back3");
    EXPECT_NEAR(predicted[0], 150.0, 1e-9);
    EXPECT_EQ(predicted[2], -9999.0);
}

TEST(PickHint, PredictingTheLearnedGatherSkipsEachTracesOwnEntry)
{
    // One shot, receivers 20 units apart, picks growing with offset at exactly 10000 units/s.
    std::vector<Geometry> traces;
    for (int i = 0; i < 6; ++i)
        traces.push_back({0, 0, 100.0 + 20.0 * i, 0, 30.0 + 0.1 * (100.0 + 20.0 * i)});
    auto gather = geometryGather(traces);
    PickHint hint;
    hint.prep(gather);
    ASSERT_EQ(hint.m_count, 6);
    hint.predict(gather);
    // Every learned pick moves out onto the same line, so any weighted average reproduces it.
    const std::vector<double> predicted = picksOf(gather, "Pick_Back3");
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(predicted[i], traces[i].pick, 1e-9) << i;

    // Distinct picks: the prediction of trace 0 must come from the others only.
    std::vector<Geometry> two = {{0, 0, 100, 0, 50.0}, {0, 0, 130, 0, 80.0}};
    auto pair = geometryGather(two);
    hint.prep(pair);
    hint.predict(pair);
    const std::vector<double> p = picksOf(pair, "Pick_Back3");
    EXPECT_NEAR(p[0], 80.0 + 1000.0 * (100.0 - 130.0) / 10000.0, 1e-9);
    EXPECT_NEAR(p[1], 50.0 + 1000.0 * (130.0 - 100.0) / 10000.0, 1e-9);

    // A lone learned trace predicted onto itself has nothing else: -9999.
    auto lone = geometryGather({{0, 0, 100, 0, 50.0}});
    hint.prep(lone);
    hint.predict(lone);
    EXPECT_EQ(picksOf(lone, "Pick_Back3")[0], -9999.0);
}

TEST(PickHint, LearningEdges)
{
    PickHint hint;
    // Without "Pick_User" nothing is learned and predict leaves the gather alone.
    auto unpicked = geometryGather({{0, 0, 100, 0, 0}, {0, 0, 200, 0, 0}}, false);
    hint.prep(unpicked);
    EXPECT_EQ(hint.m_count, 0);
    hint.predict(unpicked);
    EXPECT_FALSE(unpicked->m_dictionary->exists("Trace", "Pick_Back3"));

    // prep replaces what was learned; a null gather leaves nothing learned.
    hint.prep(geometryGather({{0, 0, 100, 0, 10}}));
    EXPECT_EQ(hint.m_count, 1);
    hint.prep(nullptr);
    EXPECT_EQ(hint.m_count, 0);

    // A distance or velocity that is not above 0 would divide by zero: refused once per call.
    hint.prep(geometryGather({{0, 0, 100, 0, 10}}));
    auto target = geometryGather({{0, 0, 150, 0, 0}}, false);
    hint.m_velocity = 0;
    EXPECT_EQ(capture([&] { hint.predict(target); }).fileMessages().size(), 1u);
    EXPECT_FALSE(target->m_dictionary->exists("Trace", "Pick_Back3"));
    hint.m_velocity = 10000;
    hint.m_distance = -1;
    EXPECT_EQ(capture([&] { hint.predict(target); }).fileMessages().size(), 1u);

    // 20000 traces or more grow the six arrays to traces + 1000.
    std::vector<Geometry> many(20000, Geometry{0, 0, 100, 0, 10});
    auto big = geometryGather(many);
    PickHint grown;
    grown.prep(big);
    EXPECT_EQ(grown.m_count, 20000);
    for (const auto& array : {grown.m_shotX, grown.m_shotY, grown.m_receiverX, grown.m_receiverY, grown.m_offset,
                              grown.m_pick})
        EXPECT_EQ(array->length(), 21000u);
}
