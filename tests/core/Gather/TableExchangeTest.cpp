#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/IColumn.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <regex>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// A gather whose traces carry only the given IDs under (table, column), and one spare trace.
std::shared_ptr<Gather> gatherWithIDs(const std::string& table, const std::string& column,
                                      const std::vector<int64_t>& ids)
{
    auto gather = Gather::instance();
    const int32_t slot = gather->m_dictionary->index(table, column, DataType::Int64);
    for (int64_t id : ids)
        gather->appendTrace()->putHeader_Int64(slot, id);
    gather->appendTrace()->putHeader_Int64(slot, ids.empty() ? 0 : ids.front());
    gather->m_traceCount = static_cast<int32_t>(ids.size());
    return gather;
}

std::shared_ptr<Table> tableWithIDs(const std::string& name, const std::vector<int64_t>& ids)
{
    auto table = Table::instance(name, ids.size());
    const size_t c = static_cast<size_t>(table->column_index(name + "ID", DataType::Int64));
    for (size_t r = 0; r < ids.size(); ++r)
        table->putInt64(r, c, ids[r]);
    return table;
}

double header(const std::shared_ptr<Gather>& gather, int trace, const std::string& table, const std::string& column)
{
    const int32_t slot = gather->m_dictionary->index_if_exists(table, column);
    return slot < 0 ? -12345.0 : gather->getTrace(trace, false)->getHeader_Double(slot);
}

} // namespace

TEST(TableExchange, MatchesRowsByIDAndKeepsColumnTypes)
{
    auto gather = gatherWithIDs("Shot", "ShotID", {10, 20, 99});
    const int32_t easting = gather->m_dictionary->index("Shot", "Easting", DataType::Float64);
    for (int i = 0; i < 3; ++i)
        gather->getTrace(i, false)->putHeader_Double(easting, 5.0);

    auto table = tableWithIDs("Shot", {20, 10});
    const int64_t big = (int64_t(1) << 40) + 1;
    const auto col = [&](const char* name, int32_t type) { return static_cast<size_t>(table->column_index(name, type)); };
    const size_t cEasting = col("Easting", DataType::Float64);
    const size_t cLine = col("Line32", DataType::Int32);
    const size_t cBig = col("Big", DataType::Int64);
    const size_t cFloat = col("Ratio", DataType::FloatIEEE);
    const size_t cText = col("Label", DataType::Text);
    table->putDouble(0, cEasting, 100.0);
    table->putDouble(1, cEasting, 200.0);
    table->putInt32(0, cLine, 1);
    table->putInt32(1, cLine, 2);
    table->putInt64(0, cBig, 7);
    table->putInt64(1, cBig, big);
    table->putFloat(0, cFloat, 1.5f);
    table->putFloat(1, cFloat, 2.5f);
    table->putString(0, cText, "abc");
    table->putString(1, cText, "3.25");

    EXPECT_EQ(capture([&] { table->updateGather(gather, true, true, false); }).out,
              "Table::updateGather ERROR trace->TempTableRow Shot 99\n");

    struct Row {
        int64_t tempRow;
        double easting, line, big, ratio, label;
    };
    const std::vector<Row> expected = {
        {1, 200.0, 2, double(big), 2.5, 3.25},
        {0, 100.0, 1, 7, 1.5, 0.0},
        {-9999, 5.0, 0, 0, 0, 0}, // unmatched: headers as they were (new slots read 0)
    };
    for (int i = 0; i < 3; ++i) {
        const Row& e = expected[static_cast<size_t>(i)];
        EXPECT_EQ(gather->getTrace(i, false)->TempTableRow, e.tempRow) << i;
        EXPECT_EQ(header(gather, i, "Shot", "Easting"), e.easting) << i;
        EXPECT_EQ(header(gather, i, "Shot", "Line32"), e.line) << i;
        EXPECT_EQ(header(gather, i, "Shot", "Big"), e.big) << i;
        EXPECT_EQ(header(gather, i, "Shot", "Ratio"), e.ratio) << i;
        EXPECT_EQ(header(gather, i, "Shot", "Label"), e.label) << i;
    }
    EXPECT_EQ(gather->getTrace(1, false)->getHeader_Int64(gather->m_dictionary->index("Shot", "Big", DataType::Int64)), 7);

    GatherDictionary& d = *gather->m_dictionary;
    EXPECT_EQ(d.dataType("Shot", "Line32", DataType::Float64), DataType::Int32);
    EXPECT_EQ(d.dataType("Shot", "Big", DataType::Float64), DataType::Int64);
    EXPECT_EQ(d.dataType("Shot", "Ratio", DataType::Int32), DataType::Float64);
    EXPECT_EQ(d.dataType("Shot", "Label", DataType::Int32), DataType::Float64);
    // The spare trace is not part of the exchange.
    EXPECT_EQ(gather->m_traceList.back()->TempTableRow, -9999);
    EXPECT_EQ(gather->m_traceList.back()->getHeader_Double(d.index("Shot", "Line32", DataType::Int32)), 0.0);
}

TEST(TableExchange, GeometryFlagSkipsTheNineGeometryNamesExactly)
{
    const std::vector<std::string> geometry = {"Easting",    "Northing", "Elevation", "LineNumber", "PointNumber",
                                               "PointIndex", "Uphole",   "Depth",     "WaterDepth"};
    for (const bool copyGeometry : {false, true}) {
        auto gather = gatherWithIDs("Station", "StationID", {4});
        auto table = tableWithIDs("Station", {4});
        for (const auto& name : geometry)
            table->putDouble(0, static_cast<size_t>(table->column_index(name, DataType::Float64)), 3.0);
        table->putDouble(0, static_cast<size_t>(table->column_index("Fold", DataType::Float64)), 9.0);
        table->updateGather(gather, copyGeometry, false, false);
        for (const auto& name : geometry) {
            EXPECT_EQ(gather->headerExists("Station", name), copyGeometry) << name;
            if (copyGeometry) {
                EXPECT_EQ(header(gather, 0, "Station", name), 3.0) << name;
            }
        }
        EXPECT_EQ(header(gather, 0, "Station", "Fold"), 9.0);
    }

    // The names compare with their case: a lower-case "easting" is an ordinary column.
    auto gather = gatherWithIDs("Station", "StationID", {4});
    auto table = tableWithIDs("Station", {4});
    table->column_insert(std::make_shared<Column_Double>("easting"));
    table->putDouble(0, static_cast<size_t>(table->column_indexIfValid("easting", -1)), 8.0);
    table->updateGather(gather, false, false, false);
    EXPECT_EQ(header(gather, 0, "Station", "easting"), 8.0);
}

TEST(TableExchange, TableWithoutRowsCreatesSlotsButWritesNothing)
{
    auto gather = gatherWithIDs("Shot", "ShotID", {1, 2});
    auto table = tableWithIDs("Shot", {});
    table->column_index("Easting", DataType::Float64);
    table->column_index("Counter", DataType::Int64);
    EXPECT_EQ(capture([&] { table->updateGather(gather, false, false, false); }).out,
              "Table::updateGather ERROR trace->TempTableRow Shot 1\n"
              "Table::updateGather ERROR trace->TempTableRow Shot 2\n");
    EXPECT_FALSE(gather->headerExists("Shot", "Easting"));
    ASSERT_TRUE(gather->headerExists("Shot", "Counter"));
    EXPECT_EQ(header(gather, 0, "Shot", "Counter"), 0.0);
    EXPECT_EQ(header(gather, 1, "Shot", "ShotID"), 2);
}

TEST(TableExchange, EdgesReturnWithoutChanges)
{
    auto table = tableWithIDs("Shot", {10});
    table->putDouble(0, static_cast<size_t>(table->column_index("Easting", DataType::Float64)), 1.0);

    // Null and empty gathers: silent, no slot.
    EXPECT_EQ(capture([&] { table->updateGather(nullptr, true, true, true); }).out, "");
    EXPECT_EQ(capture([&] { table->update_gather_lower_case(nullptr, true, true, true); }).out, "");
    auto empty = gatherWithIDs("Shot", "ShotID", {});
    EXPECT_EQ(capture([&] { table->updateGather(empty, true, true, true); }).out, "");
    EXPECT_EQ(capture([&] { table->update_gather_lower_case(empty, true, true, true); }).out, "");
    EXPECT_FALSE(empty->headerExists("Shot", "Easting"));

    // Without the ID header: one line with the report flag, none without; nothing created.
    auto noID = gatherWithIDs("Trace", "Counter", {10});
    EXPECT_EQ(capture([&] { table->updateGather(noID, true, true, false); }).out,
              "Table::updateGather no gather colNameID ShotID\n");
    EXPECT_EQ(capture([&] { table->updateGather(noID, true, false, false); }).out, "");
    EXPECT_EQ(capture([&] { table->update_gather_lower_case(noID, true, true, false); }).out,
              "Table::update_gather_lower_case no gather colNameID ShotID\n");
    EXPECT_FALSE(noID->headerExists("Shot", "Easting"));

    // Without the table's ID column.
    auto gather = gatherWithIDs("Shot", "ShotID", {10});
    auto noColumn = Table::instance("Shot", 1);
    noColumn->column_index("Easting", DataType::Float64);
    EXPECT_EQ(capture([&] { noColumn->updateGather(gather, true, true, false); }).out,
              "Table::updateGather no table colNameID ShotID\n");
    EXPECT_FALSE(gather->headerExists("Shot", "Easting"));

    // Two traces of one ID take the same row; lookups of the ID header ignore case.
    auto twice = gatherWithIDs("SHOT", "shotid", {10, 10});
    table->updateGather(twice, true, true, false);
    for (int i = 0; i < 2; ++i) {
        EXPECT_EQ(twice->getTrace(i, false)->TempTableRow, 0);
        EXPECT_EQ(header(twice, i, "Shot", "Easting"), 1.0);
    }
}

TEST(TableExchange, MapIsRebuiltOnlyWhenTheRowCountDiffers)
{
    auto table = tableWithIDs("Shot", {1, 2});
    ASSERT_TRUE(table->prepMapID());
    // A changed ID with the same number of rows: the existing map stands.
    table->putInt64(0, static_cast<size_t>(table->column_indexIfValid("ShotID", -1)), 5);
    auto gather = gatherWithIDs("Shot", "ShotID", {1, 5});
    EXPECT_EQ(capture([&] { table->updateGather(gather, true, false, false); }).out,
              "Table::updateGather ERROR trace->TempTableRow Shot 5\n");
    EXPECT_EQ(gather->getTrace(0, false)->TempTableRow, 0);

    // A further row: mapped again first.
    const int64_t row = table->row_add();
    table->putInt64(static_cast<size_t>(row), static_cast<size_t>(table->column_indexIfValid("ShotID", -1)), 9);
    auto later = gatherWithIDs("Shot", "ShotID", {9, 5, 1});
    EXPECT_EQ(capture([&] { table->updateGather(later, true, false, false); }).out,
              "Table::updateGather ERROR trace->TempTableRow Shot 1\n");
    EXPECT_EQ(later->getTrace(0, false)->TempTableRow, 2);
    EXPECT_EQ(later->getTrace(1, false)->TempTableRow, 0);
}

TEST(TableExchange, TimingPrintsEachStepAndASummary)
{
    auto gather = gatherWithIDs("Shot", "ShotID", {10});
    auto table = tableWithIDs("Shot", {10});
    table->column_index("Easting", DataType::Float64);
    const std::string text = capture([&] { table->updateGather(gather, true, false, true); }).out;
    EXPECT_TRUE(std::regex_match(text, std::regex("Table::updateGather a, millisec = [0-9]+\n"
                                                  "Table::updateGather b, millisec = [0-9]+\n"
                                                  "Table::updateGather col ShotID, millisec = [0-9]+\n"
                                                  "Table::updateGather col Easting, millisec = [0-9]+\n"
                                                  "Table::updateGather c, millisec = [0-9]+\n"
                                                  "Table::updateGather   total 0 column_count\\(\\) 2 "
                                                  "gather->traceCount\\(\\) 1\n")))
        << text;

    auto byTrace = gatherWithIDs("Trace", "ShotID", {10});
    const std::string lower = capture([&] { table->update_gather_lower_case(byTrace, true, false, true); }).out;
    EXPECT_TRUE(std::regex_match(lower, std::regex("Table::update_gather_lower_case a, millisec = [0-9]+\n"
                                                   "Table::update_gather_lower_case b, millisec = [0-9]+\n"
                                                   "Table::update_gather_lower_case c, millisec = [0-9]+\n"
                                                   "Table::update_gather_lower_case   total 0 column_count\\(\\) 2 "
                                                   "gather->traceCount\\(\\) 1\n")))
        << lower;
}

TEST(TableExchange, LowerCaseFormMatchesTheTraceCopyOfTheIDAndTakesTheLaterRow)
{
    auto gather = gatherWithIDs("Trace", "ShotID", {10, 11});
    // The shot's own ID header is not what this form matches by.
    const int32_t shotSlot = gather->m_dictionary->index("Shot", "ShotID", DataType::Int64);
    gather->getTrace(0, false)->putHeader_Int64(shotSlot, 11);

    // A repeated ID is no error here: the later row stands.
    auto table = tableWithIDs("Shot", {10, 10});
    const size_t value = static_cast<size_t>(table->column_index("Value", DataType::Float64));
    const size_t east = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
    table->putDouble(0, value, 1.0);
    table->putDouble(1, value, 2.0);
    table->putDouble(1, east, 7.0);

    EXPECT_EQ(capture([&] { table->update_gather_lower_case(gather, false, true, false); }).out, "");
    EXPECT_EQ(gather->getTrace(0, false)->TempTableRow, 1);
    EXPECT_EQ(header(gather, 0, "Shot", "Value"), 2.0);
    EXPECT_EQ(header(gather, 0, "Shot", "Easting"), 7.0); // geometry is always copied
    EXPECT_EQ(header(gather, 0, "Shot", "ShotID"), 10.0);
    EXPECT_EQ(gather->getTrace(1, false)->TempTableRow, -9999);
    EXPECT_EQ(header(gather, 1, "Shot", "Value"), 0.0);
}
