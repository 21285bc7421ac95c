#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"
#include "Sqlite/SqliteGatherWriter.h"
#include "Sqlite/SqliteShared.h"
#include "Capture.h"
#include "SqliteTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Shot gather g: shot key 20 + g (gather 3 repeats gather 1's key), stations 100 + k, samples
// that differ by gather and trace; gather 5 has traces of two shots.
std::shared_ptr<Gather> gatherNumber(int g)
{
    auto gather = Gather::instance();
    gather->m_sampleCount = 30;
    gather->m_sampleInterval = 2.0f;
    auto& d = *gather->m_dictionary;
    const int32_t line = d.index("Shot", "LineNumber", DataType::Int64);
    const int32_t point = d.index("Shot", "PointNumber", DataType::Int64);
    const int32_t index = d.index("Shot", "PointIndex", DataType::Int64);
    const int32_t shotID = d.index("Trace", "ShotID", DataType::Int64);
    const int32_t stationID = d.index("Trace", "StationID", DataType::Int64);
    const int32_t pick = d.index("Trace", "Pick_User", DataType::Float64);
    const int32_t extra = g == 4 ? d.index("Trace", "Pick_Extra", DataType::Float64) : -1;
    const int key = g == 3 ? 21 : 20 + g;
    for (int k = 0; k < 4 + g % 3; ++k) {
        auto trace = gather->appendTrace();
        trace->m_samples = Array_Float_1D::instance(30);
        for (int i = 0; i < 30; ++i)
            trace->m_samples->put(static_cast<uint64_t>(i), std::sin(0.2f * i * (g + 1) + k) * (k + 1));
        trace->m_initialTime0 = static_cast<float>(g);
        trace->m_sampleInterval = 2.0f;
        trace->putHeader_Int64(line, 5);
        trace->putHeader_Int64(point, g == 5 && k == 1 ? 999 : 300 + g);
        trace->putHeader_Int64(index, 1);
        trace->putHeader_Int64(shotID, key);
        trace->putHeader_Int64(stationID, 100 + k);
        trace->putHeader_Double(pick, 0.5 * k + g);
        if (extra >= 0)
            trace->putHeader_Double(extra, -k);
    }
    return gather;
}

// The trace rows of gather g as the export makes them: counters run on, except that gather 2's
// second row repeats counter 0 (refused where Counter is unique).
std::shared_ptr<Table> traceRows(const std::shared_ptr<Gather>& gather, int g, int64_t& counter)
{
    auto traces = gather->header_trace_table(true);
    const auto column = static_cast<size_t>(traces->column_index("Counter", DataType::Int64));
    for (size_t row = 0; row < traces->row_count(); ++row)
        traces->putInt64(row, column, g == 2 && row == 1 ? 0 : counter++);
    return traces;
}

std::string everything(const std::string& path)
{
    return pyQuery(path, "SELECT type, name, tbl_name, sql FROM sqlite_master ORDER BY name") +
           pyQuery(path, "SELECT * FROM ShotGather ORDER BY rowid") + pyQuery(path, "SELECT * FROM Trace ORDER BY rowid");
}

} // namespace

// The batch writer stores what the call-by-call form stores: the same schema, rows, blobs and
// order, with a refused gather key, a column that appears later, a gather of no one shot and a
// trace table whose row is refused (its rows go, the others stay).
TEST(SqliteGatherWriter, RowsEqualTheCallByCallForm)
{
    TempDir dir;
    for (const bool uniqueCounter : {false, true}) {
        const std::string single = (dir / (std::to_string(uniqueCounter) + "single.db")).string();
        const std::string batch = (dir / (std::to_string(uniqueCounter) + "batch.db")).string();
        if (uniqueCounter)
            for (const auto& path : {single, batch})
                pyExec(path, "CREATE TABLE Trace (ShotID INTEGER, StationID INTEGER, Pick_User REAL,"
                             " Counter INTEGER UNIQUE)");
        auto& db = SqliteShared::singleton();
        int64_t counter = 0;
        const auto one = capture([&] {
            for (int g = 0; g < 7; ++g) {
                auto gather = gatherNumber(g);
                db.gather_table_append(single, gather);
                auto traces = traceRows(gather, g, counter);
                if (g == 0)
                    db.createTable(single, traces, true);
                else
                    db.appendTable(single, traces, true);
            }
        });
        counter = 0;
        const auto many = capture([&] {
            SqliteGatherWriter writer(batch, 3);
            for (int g = 0; g < 7; ++g) {
                auto gather = gatherNumber(g);
                writer.appendGather(gather);
                writer.appendTable(traceRows(gather, g, counter), true);
            }
            EXPECT_TRUE(writer.finish());
        });
        EXPECT_EQ(one.reports, many.reports) << uniqueCounter;
        EXPECT_EQ(many.reports, uniqueCounter ? 2 : 1); // the repeated key, the repeated counter
        const std::string stored = everything(single);
        EXPECT_EQ(everything(batch), stored) << uniqueCounter;
        EXPECT_NE(stored.find("Pick_Extra"), std::string::npos);
        EXPECT_EQ(pyQuery(batch, "SELECT count(*) FROM ShotGather"), "5\n");
        EXPECT_EQ(pyQuery(batch, "SELECT count(*) FROM Trace"), uniqueCounter ? "28\n" : "34\n");
        EXPECT_EQ(integrity(batch), "ok\n");
    }
}

// Between its transactions the writer lets other connections of the process at the file.
TEST(SqliteGatherWriter, CommitsEveryGivenNumberOfGathers)
{
    TempDir dir;
    const std::string path = (dir / "c.db").string();
    SqliteGatherWriter writer(path, 2);
    writer.appendGather(gatherNumber(0));
    writer.appendGather(gatherNumber(1));
    writer.appendGather(gatherNumber(2)); // commits the first two
    EXPECT_EQ(pyQuery(path, "SELECT group_concat(ShotID) FROM ShotGather"), "20,21\n");
    EXPECT_TRUE(writer.finish());
    EXPECT_EQ(pyQuery(path, "SELECT group_concat(ShotID) FROM ShotGather"), "20,21,22\n");
}
