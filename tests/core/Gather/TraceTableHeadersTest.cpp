/*
 * Checks how Tools_Gather::add_trace_table_headers carries table columns over into trace headers.
 * The tests give the traces an ID header and the table a column of the same name; the call matches
 * rows to traces by that ID and adds headers for columns the gather lacks. The new headers are
 * then looked up in the gather's dictionary and read trace by trace. One test covers types,
 * existing headers and unusable input, the other row order and repeated IDs.
 */
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"
#include "Capture.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

TEST(ToolsGatherTraceTableHeaders, RowsBecomeTraceHeaders)
{
    auto gather = Gather::instance();
    // Refers to the gather's own dictionary, so lookups after the call see the headers it added.
    auto& d = *gather->m_dictionary;
    const int32_t id = d.index("Trace", "StationID", DataType::Int64);
    const int32_t kept = d.index("Trace", "Kept", DataType::Float64);
    for (int k = 0; k < 3; ++k) {
        auto t = gather->appendTrace();
        t->putHeader_Int64(id, 10 + k);
        // This header exists before the call and competes with the 99 in the table's column of the
        // same name.
        t->putHeader_Double(kept, 1.5);
    }
    auto table = Table::instance("Trace");
    const size_t cId = static_cast<size_t>(table->column_index("StationID", DataType::Int64));
    const size_t cCount = static_cast<size_t>(table->column_index("Count", DataType::Int64));
    const size_t cPick = static_cast<size_t>(table->column_index("Pick", DataType::Float64));
    const size_t cKept = static_cast<size_t>(table->column_index("Kept", DataType::Float64));
    // Station 11 twice: the later row wins. Station 12 has no row.
    const int64_t ids[] = {10, 11, 11};
    for (int r = 0; r < 3; ++r) {
        table->row_add();
        table->putInt64(static_cast<size_t>(r), cId, ids[r]);
        // The counts exceed 32 bits and lie too close together for a float to tell apart, so a
        // narrowing on the way would show.
        table->putInt64(static_cast<size_t>(r), cCount, 5000000000LL + r);
        table->putDouble(static_cast<size_t>(r), cPick, 20.25 + r);
        table->putDouble(static_cast<size_t>(r), cKept, 99);
    }
    Tools_Gather::add_trace_table_headers(gather, table, "StationID", false);
    const int32_t count = d.index_if_exists("Trace", "Count");
    const int32_t pick = d.index_if_exists("Trace", "Pick");
    ASSERT_GE(count, 0);
    ASSERT_GE(pick, 0);
    // Float64 is merely the fallback passed in, so Int64 has to come from the stored type, which
    // follows the table column.
    EXPECT_EQ(d.dataType("Trace", "Count", DataType::Float64), DataType::Int64);
    EXPECT_EQ(gather->getTrace(0, false)->getHeader_Int64(count), 5000000000LL);
    // Trace 1 takes row 2, the second row with ID 11: 5000000000 + 2, and 20.25 + 2 for the pick.
    EXPECT_EQ(gather->getTrace(1, false)->getHeader_Int64(count), 5000000002LL);
    EXPECT_DOUBLE_EQ(gather->getTrace(1, false)->getHeader_Double(pick), 22.25);
    // A header the gather already had keeps its value; the table's 99 does not replace it.
    EXPECT_DOUBLE_EQ(gather->getTrace(1, false)->getHeader_Double(kept), 1.5);
    EXPECT_EQ(gather->getTrace(1, false)->getHeader_Int64(id), 11);

    auto lines = capture([&] {
        // ShotID is in neither the gather nor the table, and the message names the gather, so that
        // side is checked first.
        Tools_Gather::add_trace_table_headers(gather, table, "ShotID", false);
        Tools_Gather::add_trace_table_headers(gather, table, "Kept", false);
        // A null gather is tolerated and causes no report.
        Tools_Gather::add_trace_table_headers(nullptr, table, "StationID", true);
    });
    EXPECT_TRUE(lines.printed("Tools_Gather::add_trace_table_headers no gather header ShotID"));
    EXPECT_EQ(lines.reports, 0);
    // Now the gather has the ID header and the table lacks the column, which leads to the other
    // message.
    auto missingColumn = Table::instance("Other");
    auto none = capture([&] { Tools_Gather::add_trace_table_headers(gather, missingColumn, "StationID", false); });
    EXPECT_TRUE(none.printed("Tools_Gather::add_trace_table_headers no table column StationID"));
}

TEST(ToolsGatherTraceTableHeaders, RowsInAnyOrderGiveTheLastRowOfEachID)
{
    // Rows out of order, repeated IDs, an ID without a row; per trace the values a map filled row
    // after row gives (the later row of an ID stands).
    for (const std::vector<int64_t>& rowIds : {std::vector<int64_t>{30, 10, 20, 10, 30}, {10, 20, 30},
                                               std::vector<int64_t>{30, 20, 10}, std::vector<int64_t>{}}) {
        auto gather = Gather::instance();
        const int32_t id = gather->m_dictionary->index("Trace", "StationID", DataType::Int64);
        // 40 occurs in none of the row lists, so this trace stays without a match throughout.
        const std::vector<int64_t> traceIds = {10, 20, 30, 40};
        for (const int64_t v : traceIds)
            gather->appendTrace()->putHeader_Int64(id, v);
        auto table = Table::instance("Trace");
        const size_t cId = static_cast<size_t>(table->column_index("StationID", DataType::Int64));
        const size_t cRow = static_cast<size_t>(table->column_index("Row", DataType::Int64));
        std::map<int64_t, int64_t> expected;
        for (size_t r = 0; r < rowIds.size(); ++r) {
            table->row_add();
            table->putInt64(r, cId, rowIds[r]);
            table->putInt64(r, cRow, static_cast<int64_t>(r));
            // For rows 30, 10, 20, 10, 30 this leaves 30 at 4, 10 at 3 and 20 at 2.
            expected[rowIds[r]] = static_cast<int64_t>(r);
        }
        Tools_Gather::add_trace_table_headers(gather, table, "StationID", false);
        const int32_t row = gather->m_dictionary->index_if_exists("Trace", "Row");
        // The header has to exist even when the table has no rows: the columns decide which
        // headers are added.
        ASSERT_GE(row, 0);
        for (size_t t = 0; t < traceIds.size(); ++t) {
            const auto it = expected.find(traceIds[t]);
            const double value = gather->getTrace(int(t), false)->getHeader_Double(row);
            // A trace without a row reads 0, the same as one matched to row 0. In the list 10, 20,
            // 30 both 10 and 40 therefore read 0; the reversed list separates them, with 10 at row
            // 2.
            EXPECT_EQ(value, it == expected.end() ? 0.0 : double(it->second)) << rowIds.size() << " " << t;
        }
    }
}
