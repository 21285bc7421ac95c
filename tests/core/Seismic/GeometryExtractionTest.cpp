/*
 * These tests feed small gathers through GeometryExtraction and check the table rows, headers and
 * maps it produces. addGather builds a key from line, point number and point index, gives each new
 * key the next ID and a table row, and writes the ID back into the trace headers. updateStatistics
 * then finds the row through that ID header and updates fold and offset range, so it has to run
 * after addGather. Rows, IDs and maps persist across gathers until clear. The last test covers
 * GeomExtract_Lookup, which packs trace positions into runs.
 */
#include "Seismic/GeometryExtraction.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/Map_Cascade.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// The type code goes straight to the dictionary. The first ID test shows two of them from the
// table's side: code 6 comes out as a Float64 column and code 1 as Int32.
struct Column {
    std::string table;
    std::string name;
    int32_t type;
};

// One trace per row; value c of a row goes into the header named by columns[c].
std::shared_ptr<Gather> makeGather(const std::vector<Column>& columns, const std::vector<std::vector<double>>& rows)
{
    // Slots are resolved once, in column order, so slots[c] and row[c] belong to the same header.
    // A row must have at least as many values as there are columns, since row[c] is not range
    // checked.
    auto gather = Gather::instance();
    std::vector<int32_t> slots;
    for (const auto& c : columns)
        slots.push_back(gather->m_dictionary->index(c.table, c.name, c.type));
    for (const auto& row : rows) {
        auto trace = gather->appendTrace();
        for (size_t c = 0; c < columns.size(); ++c)
            trace->putHeader_Double(slots[c], row[c]);
    }
    return gather;
}

// A header that is not in the dictionary gives -1 for every trace instead of an empty list. A
// comparison with expected IDs then fails with the right length and shows that the column is
// absent.
std::vector<int64_t> headerColumn(const std::shared_ptr<Gather>& gather, const std::string& table,
                                  const std::string& column)
{
    std::vector<int64_t> values;
    const int32_t slot = gather->m_dictionary->index_if_exists(table, column);
    for (int i = 0; i < gather->traceCount(); ++i)
        values.push_back(slot < 0 ? -1 : gather->getTrace(i, false)->getHeader_Int64(slot));
    return values;
}

std::vector<int64_t> tableInt64(GeometryExtraction& geometry, const std::string& column)
{
    // The column has to exist, because a failed name lookup would pass -1 on as the column number.
    std::vector<int64_t> values;
    const auto col = geometry.m_table->column_indexIfValid(column, -1);
    for (uint64_t r = 0; r < geometry.m_table->row_count(); ++r)
        values.push_back(geometry.m_table->getInt64(r, col));
    return values;
}

std::vector<float> tableFloat(GeometryExtraction& geometry, const std::string& column)
{
    std::vector<float> values;
    const auto col = geometry.m_table->column_indexIfValid(column, -1);
    for (uint64_t r = 0; r < geometry.m_table->row_count(); ++r)
        values.push_back(geometry.m_table->getFloat(r, col));
    return values;
}

// Rows built with these columns read as line, point, index, easting, polarity. The first three
// make up the key, and the last two are extras that the table must pick up by itself.
const std::vector<Column> kShotLPI = {{"Shot", "LineNumber", 3}, {"Shot", "PointNumber", 3}, {"Shot", "PointIndex", 3},
                                      {"Shot", "Easting", 6}, {"Shot", "Polarity", 1}};

} // namespace

TEST(GeometryExtraction, NewTableHasSevenFixedColumnsInOrder)
{
    GeometryExtraction geometry("Station");
    // The ID column name is the table name followed by "ID", and the same name is used for the
    // trace header.
    EXPECT_EQ(geometry.m_idColumnName, "StationID");
    EXPECT_EQ(geometry.m_table->name(), "Station");
    EXPECT_EQ(geometry.m_table->row_count(), 0u);
    const std::vector<std::pair<std::string, int32_t>> expected = {
        {"StationID", DataType::Int64}, {"LineNumber", DataType::Int64}, {"PointNumber", DataType::Int64}, {"PointIndex", DataType::Int64},
        {"Fold", DataType::Int64},      {"MinOffset", DataType::FloatIEEE},  {"MaxOffset", DataType::FloatIEEE}};
    // This stops the test on a wrong count, so the loop below cannot ask for a column that does
    // not exist.
    ASSERT_EQ(geometry.m_table->column_count(), expected.size());
    for (size_t c = 0; c < expected.size(); ++c) {
        EXPECT_EQ(geometry.m_table->column_name(c), expected[c].first);
        EXPECT_EQ(geometry.m_table->column_datatype(c), expected[c].second);
    }
    EXPECT_EQ(geometry.m_nextID, 1000);
}

TEST(GeometryExtraction, IdsFollowFirstAppearanceOverGathers)
{
    GeometryExtraction geometry("Shot");
    // Keys (10,5,1) (10,6,1) (10,5,1) (11,5,2): the repeat carries other extra values.
    auto first = makeGather(kShotLPI, {{10, 5, 1, 100.5, 1}, {10, 6, 1, 200.5, -1}, {10, 5, 1, 999.0, -1},
                                       {11, 5, 2, 300.0, 1}});
    // Trace 2 repeats the key of trace 0 and gets 1000 again. Trace 3 differs in line and index
    // and gets 1002, so the four traces yield three rows.
    geometry.addGather(first, false);
    // The ID is written under both "Trace" and the table's own name, and the two headers must
    // agree.
    EXPECT_EQ(headerColumn(first, "Trace", "ShotID"), (std::vector<int64_t>{1000, 1001, 1000, 1002}));
    EXPECT_EQ(headerColumn(first, "Shot", "ShotID"), (std::vector<int64_t>{1000, 1001, 1000, 1002}));

    // A second gather: a known key keeps its ID, a new one continues the sequence.
    auto second = makeGather(kShotLPI, {{11, 5, 2, 0, 1}, {12, 1, 1, 400.0, 1}, {10, 6, 1, 0, 1}});
    geometry.addGather(second, false);
    // Key (11,5,2) was row 2 of the first gather and keeps 1002, (12,1,1) is new and takes 1003,
    // and (10,6,1) keeps 1001. One new key moves the counter from 1003 to 1004.
    EXPECT_EQ(headerColumn(second, "Trace", "ShotID"), (std::vector<int64_t>{1002, 1003, 1001}));
    EXPECT_EQ(geometry.m_nextID, 1004);

    EXPECT_EQ(tableInt64(geometry, "ShotID"), (std::vector<int64_t>{1000, 1001, 1002, 1003}));
    EXPECT_EQ(tableInt64(geometry, "LineNumber"), (std::vector<int64_t>{10, 10, 11, 12}));
    EXPECT_EQ(tableInt64(geometry, "PointNumber"), (std::vector<int64_t>{5, 6, 5, 1}));
    EXPECT_EQ(tableInt64(geometry, "PointIndex"), (std::vector<int64_t>{1, 1, 2, 1}));
    // addGather only seeds the statistics: fold 0, minimum 1e6 and maximum 0. They stay that way
    // here because updateStatistics is not called.
    EXPECT_EQ(tableInt64(geometry, "Fold"), (std::vector<int64_t>{0, 0, 0, 0}));
    EXPECT_EQ(tableFloat(geometry, "MinOffset"), (std::vector<float>{1e6f, 1e6f, 1e6f, 1e6f}));
    EXPECT_EQ(tableFloat(geometry, "MaxOffset"), (std::vector<float>{0, 0, 0, 0}));

    // Extra columns take the header's type and hold the first trace's values.
    const auto easting = geometry.m_table->column_indexIfValid("Easting", -1);
    const auto polarity = geometry.m_table->column_indexIfValid("Polarity", -1);
    ASSERT_GE(easting, 0);
    ASSERT_GE(polarity, 0);
    EXPECT_EQ(geometry.m_table->column_datatype(easting), DataType::Float64);
    EXPECT_EQ(geometry.m_table->column_datatype(polarity), DataType::Int32);
    // Row 0 keeps 100.5 from the first trace of its key, although trace 2 has the same key with
    // 999.0. Polarity in row 0 likewise stays 1 and does not become -1.
    EXPECT_DOUBLE_EQ(geometry.m_table->getDouble(0, easting), 100.5);
    EXPECT_EQ(geometry.m_table->getInt32(1, polarity), -1);
    EXPECT_EQ(geometry.m_table->getInt32(0, polarity), 1);
    EXPECT_EQ(geometry.m_keyMap->get(11, 5, 2), 1002);
    // m_idIndex leads from an ID to its row number, so the fourth ID, 1003, points to row 3.
    EXPECT_EQ(geometry.m_idIndex.at(1003), 3);
    // Only the seven fixed columns and the two extras: the ID slot is not copied as a column.
    EXPECT_EQ(geometry.m_table->column_count(), 9u);
}

TEST(GeometryExtraction, MissingLineAndIndexKeyAsOne)
{
    GeometryExtraction geometry("Station");
    // With just a point number in the gather, line and index each default to 1. Point 7 is
    // therefore stored as key (1,7,1), and the defaults also end up in the table.
    auto gather = makeGather({{"Station", "PointNumber", 3}}, {{7}, {8}, {7}});
    geometry.addGather(gather, false);
    EXPECT_EQ(headerColumn(gather, "Station", "StationID"), (std::vector<int64_t>{1000, 1001, 1000}));
    EXPECT_TRUE(geometry.m_keyMap->contains(1, 7, 1));
    EXPECT_TRUE(geometry.m_keyMap->contains(1, 8, 1));
    EXPECT_EQ(tableInt64(geometry, "LineNumber"), (std::vector<int64_t>{1, 1}));
    EXPECT_EQ(tableInt64(geometry, "PointIndex"), (std::vector<int64_t>{1, 1}));
}

TEST(GeometryExtraction, GatherWithoutPointNumberOrNullIsIgnored)
{
    GeometryExtraction geometry("Shot");
    // A null gather is accepted by both calls and must leave the table empty, which the last check
    // of this test confirms.
    geometry.addGather(nullptr, false);
    geometry.updateStatistics(nullptr);
    // Shot point numbers do not make station rows.
    auto gather = makeGather({{"Station", "LineNumber", 3}, {"Shot", "PointNumber", 3}}, {{1, 2}, {3, 4}});
    GeometryExtraction stations("Station");
    // The station table needs "PointNumber" under "Station". A station line number alone is not
    // enough, so the gather is skipped before any ID header is added to its dictionary.
    stations.addGather(gather, false);
    EXPECT_EQ(stations.m_table->row_count(), 0u);
    EXPECT_FALSE(gather->m_dictionary->exists("Trace", "StationID"));
    EXPECT_FALSE(gather->m_dictionary->exists("Station", "StationID"));
    EXPECT_EQ(stations.m_nextID, 1000);
    EXPECT_EQ(geometry.m_table->row_count(), 0u);
}

TEST(GeometryExtraction, StatisticsCountFoldAndOffsetRange)
{
    GeometryExtraction geometry("Shot");
    // Shot 1000: offsets 5, -3, 12; shot 1001: only negative offsets; shot 1002: all beyond 1e6.
    auto gather = makeGather({{"Shot", "PointNumber", 3}, {"Trace", "Offset", 6}},
                             {{1, 5}, {2, -4}, {1, -3}, {3, 2e6}, {1, 12}, {2, -1}, {3, 3e6}});
    // The IDs must be in the headers first, because updateStatistics uses them to find the rows.
    geometry.addGather(gather, false);
    geometry.updateStatistics(gather);
    EXPECT_EQ(tableInt64(geometry, "Fold"), (std::vector<int64_t>{3, 2, 2}));
    // Offsets are compared with their sign. Shot 1000 goes from the seed 1e6 to 5 and then to -3.
    // For shot 1002 both 2e6 and 3e6 lie above the seed, so its minimum remains 1e6.
    EXPECT_EQ(tableFloat(geometry, "MinOffset"), (std::vector<float>{-3, -4, 1e6f}));
    // The maximum starts at 0, so shot 1001 with -4 and -1 stays at 0.
    EXPECT_EQ(tableFloat(geometry, "MaxOffset"), (std::vector<float>{12, 0, 3e6f}));

    // A second pass adds to the counts; a gather without offsets counts offset 0.
    auto noOffsets = makeGather({{"Shot", "PointNumber", 3}}, {{3}});
    geometry.addGather(noOffsets, false);
    geometry.updateStatistics(noOffsets);
    EXPECT_EQ(tableInt64(geometry, "Fold"), (std::vector<int64_t>{3, 2, 3}));
    // The single trace of shot 1002 counts as offset 0, which is below the stored 1e6 and becomes
    // the new minimum.
    EXPECT_EQ(tableFloat(geometry, "MinOffset")[2], 0.0f);
}

TEST(GeometryExtraction, CarriedFoldAndOffsetHeadersDoNotSeedNewRows)
{
    // A gather that once received a geometry table carries its fold and offset columns.
    GeometryExtraction geometry("Shot");
    auto gather = makeGather({{"Shot", "PointNumber", 3}, {"Shot", "Fold", 3}, {"Shot", "MinOffset", 6},
                              {"Shot", "MaxOffset", 6}, {"Trace", "Offset", 6}},
                             {{1, 40, -50, 900, 10}, {1, 40, -50, 900, 20}});
    geometry.addGather(gather, false);
    geometry.updateStatistics(gather);
    // The fold is 2, one for each trace. Had the carried value 40 seeded the row, it would be 42,
    // and the carried -50 and 900 would likewise have beaten the real offsets 10 and 20.
    EXPECT_EQ(tableInt64(geometry, "Fold"), (std::vector<int64_t>{2}));
    EXPECT_EQ(tableFloat(geometry, "MinOffset"), (std::vector<float>{10}));
    EXPECT_EQ(tableFloat(geometry, "MaxOffset"), (std::vector<float>{20}));
    // Fold, MinOffset and MaxOffset match fixed columns and are not added again as extras.
    // "Offset" belongs to "Trace", not to "Shot", and adds no column either.
    EXPECT_EQ(geometry.m_table->column_count(), 7u);
}

TEST(GeometryExtraction, UnknownIdReportsAndStopsCounting)
{
    GeometryExtraction geometry("Shot");
    auto own = makeGather({{"Shot", "PointNumber", 3}}, {{1}});
    geometry.addGather(own, false);
    // IDs 1000 (known here), 1001 (unknown here), 1000 (not counted after the fault).
    auto mixed = makeGather({{"Shot", "PointNumber", 3}, {"Shot", "ShotID", 3}}, {{1, 1000}, {2, 1001}, {1, 1000}});
    // The ShotID header is filled by hand and addGather is skipped for this gather, so ID 1001
    // reaches updateStatistics without a row.
    const auto got = capture([&] { geometry.updateStatistics(mixed); });
    EXPECT_EQ(got.reports, 1);
    EXPECT_NE(got.out.find("Bad id"), std::string::npos);
    // The first trace is counted before the fault and stays counted. The third has a valid ID but
    // is no longer reached, so the fold is 1 and not 2.
    EXPECT_EQ(tableInt64(geometry, "Fold"), (std::vector<int64_t>{1}));
}

TEST(GeometryExtraction, KnownKeyWithoutRowIsReportedAndKeepsItsId)
{
    GeometryExtraction geometry("Shot");
    // The key is put into the map directly, which leaves ID 4242 without a table row. It has the
    // defaults for line and index, so a gather with point 5 alone will hit it.
    geometry.m_keyMap->put(1, 5, 1, 4242);
    auto gather = makeGather({{"Shot", "PointNumber", 3}}, {{5}});
    const auto got = capture([&] { geometry.addGather(gather, false); });
    EXPECT_EQ(got.reports, 1);
    EXPECT_NE(got.out.find("Map id bad???"), std::string::npos);
    // The mapped ID is still written to the header, and no row is made up for it.
    EXPECT_EQ(headerColumn(gather, "Trace", "ShotID"), (std::vector<int64_t>{4242}));
    EXPECT_EQ(geometry.m_table->row_count(), 0u);
}

TEST(GeometryExtraction, RunsOfOneKeyTakeItsIdAndKeepReportingABadOne)
{
    GeometryExtraction geometry("Shot");
    // Runs of one key, a key that differs in one part only, and a key met again after others.
    auto gather = makeGather(kShotLPI, {{10, 5, 1, 1, 1}, {10, 5, 1, 2, 1}, {10, 5, 2, 3, 1}, {10, 5, 2, 4, 1},
                                        {11, 5, 2, 5, 1}, {10, 5, 1, 6, 1}, {10, 6, 1, 7, 1}, {10, 6, 1, 8, 1}});
    geometry.addGather(gather, false);
    // Traces 1 and 2 differ only in the index and must get different IDs. Trace 5 returns to the
    // first key after two others and gets 1000 again, so a comparison with the previous trace
    // alone would not be enough.
    EXPECT_EQ(headerColumn(gather, "Trace", "ShotID"), (std::vector<int64_t>{1000, 1000, 1001, 1001, 1002, 1000, 1003, 1003}));
    EXPECT_EQ(tableInt64(geometry, "PointIndex"), (std::vector<int64_t>{1, 2, 2, 1}));
    // The first trace of each new key gives its row's extra values.
    EXPECT_EQ(tableFloat(geometry, "Easting"), (std::vector<float>{1, 3, 5, 7}));

    // A known key without a row is reported for every trace that has it, in a run or not.
    GeometryExtraction broken("Shot");
    broken.m_keyMap->put(1, 5, 1, 4242);
    auto bad = makeGather({{"Shot", "PointNumber", 3}}, {{5}, {5}, {5}, {6}, {5}});
    const auto got = capture([&] { broken.addGather(bad, false); });
    // Four traces have point 5, three in a run and one after point 6, and each gives a report.
    // Point 6 is an ordinary new key and takes 1000.
    EXPECT_EQ(got.reports, 4);
    EXPECT_EQ(headerColumn(bad, "Trace", "ShotID"), (std::vector<int64_t>{4242, 4242, 4242, 1000, 4242}));
}

TEST(GeometryExtraction, ClearStartsAgainAtThousand)
{
    GeometryExtraction geometry("Shot");
    geometry.addGather(makeGather({{"Shot", "PointNumber", 3}}, {{1}, {2}}), false);
    geometry.clear();
    EXPECT_EQ(geometry.m_table->row_count(), 0u);
    EXPECT_TRUE(geometry.m_idIndex.empty());
    auto gather = makeGather({{"Shot", "PointNumber", 3}}, {{2}});
    geometry.addGather(gather, false);
    // Point 2 had ID 1001 before the clear. Getting 1000 now shows that the key map was emptied
    // along with the table, and that the counter went back.
    EXPECT_EQ(headerColumn(gather, "Trace", "ShotID"), (std::vector<int64_t>{1000}));
}

TEST(GeometryExtraction, VerboseNamesEachStep)
{
    GeometryExtraction geometry("Shot");
    auto gather = makeGather({{"Shot", "PointNumber", 3}}, {{4}, {4}});
    const std::string out = capture([&] { geometry.addGather(gather, true); }).out;
    for (const char* text : {"GeometryExtraction::addGather ENTER ", "GeometryExtraction::addGather NEW ROW",
                             "GeometryExtraction::addGather added row, set map ", " m_nextID 1000",
                             " point 4", "GeometryExtraction::addGather, set header: "})
        EXPECT_NE(out.find(text), std::string::npos) << text;
}

TEST(GeomExtract_Lookup, RunsOfConsecutivePositions)
{
    // The constructor already opens the first run, at position 100 with length 1. Appending 101
    // and 102 extends it to length 3, while 200 does not follow 102 and starts a second run.
    GeomExtract_Lookup lookup(7, 100);
    lookup.append(101);
    lookup.append(102);
    lookup.append(200);
    EXPECT_EQ(lookup.m_id, 7);
    ASSERT_EQ(lookup.m_list.size(), 2u);
    EXPECT_EQ(lookup.m_list[0].m_position, 100);
    EXPECT_EQ(lookup.m_list[0].m_length, 3);
    EXPECT_EQ(lookup.m_list[1].m_position, 200);
    EXPECT_EQ(lookup.m_list[1].m_length, 1);
    EXPECT_EQ(lookup.total(), 4);
    // A repeated or earlier position opens a run of its own.
    lookup.append(200);
    lookup.append(50);
    // The runs now start at 100, 200, 200 and 50. Only a position directly after the end of the
    // last run extends it, so the total counts the repeated 200 twice: 3 + 1 + 1 + 1 = 6.
    EXPECT_EQ(lookup.m_list.size(), 4u);
    EXPECT_EQ(lookup.total(), 6);
}
