#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/GatherDictionaryEntry.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/CrudeRayCoverage.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Tables/Table.h"
#include "GatherFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace Velmora;
using namespace QuandorTest;

namespace {

int32_t typeOf(Gather& gather, const std::string& table, const std::string& column)
{
    for (const auto& e : gather.m_dictionary->tableEntryList(table))
        if (e->m_columnName == column)
            return e->m_dataType;
    return -1;
}

int32_t slot(const std::shared_ptr<Gather>& g, const std::string& table, const std::string& column)
{
    return g->m_dictionary->index_if_exists(table, column);
}

} // namespace

TEST(ToolsGatherHeaders, ListsAndInformationLines)
{
    auto lines = headerGather({{"Station", "LineNumber"}}, {{1}, {1}, {2}, {2}, {1}});
    EXPECT_EQ(Tools_Gather::countReceiverLines(lines), 3);
    EXPECT_EQ(Tools_Gather::countReceiverLines(nullptr), 0);
    EXPECT_EQ(Tools_Gather::countReceiverLines(Gather::instance()), 0);

    auto killed = headerGather({{"Shot", "ShotID"}, {"Shot", "Killed"}}, {{7, 1}, {8, 0}, {7, 1}, {7, 1}});
    EXPECT_EQ(Tools_Gather::shot_killed_list(killed), (std::vector<int64_t>{7, 7, 7}));
    EXPECT_TRUE(Tools_Gather::station_killed_list(killed).empty());

    EXPECT_TRUE(capture([] { Tools_Gather::gather_info(nullptr, "L"); }).printed("Tools_Gather::gather_info nullptr - L"));
    EXPECT_TRUE(capture([] { Tools_Gather::gather_info(Gather::instance(), "L"); })
                    .printed("Tools_Gather::gather_info no traces - L"));
    auto shot = headerGather({{"Shot", "LineNumber"}, {"Shot", "PointNumber"}, {"Shot", "PointIndex"}},
                             {{1, 2, 1}, {1, 2, 1}});
    const int32_t id = shot->m_dictionary->index("Shot", "ShotID", DataType::Int64);
    for (int i = 0; i < 2; ++i)
        shot->getTrace(i, false)->putHeader_Int64(id, (int64_t(1) << 31) + 5);
    EXPECT_TRUE(capture([&] { Tools_Gather::gather_info(shot, "L"); })
                    .printed("Tools_Gather::gather_info shot --  id -2147483643 n 2 same 1 -- L"));
    EXPECT_EQ(Tools_Gather::plane(shot), "Shot");
    EXPECT_EQ(Tools_Gather::plane(Gather::instance()), "Shot");
    EXPECT_EQ(Tools_Gather::plane(nullptr), "");

    auto coords = headerGather({{"Shot", "Easting"}, {"Shot", "Northing"}, {"Station", "Easting"}, {"Station", "Northing"}},
                               {{100, 100, 130, 140}});
    EXPECT_TRUE(Tools_Gather::confirmOffset(coords));
    EXPECT_NEAR(column(*coords, "Trace", "Offset")[0], 50.0, 1e-3);
    EXPECT_TRUE(Tools_Gather::confirmMidpoints(coords));
    EXPECT_FALSE(Tools_Gather::confirmOffset(nullptr));
}

TEST(ToolsGatherHeaders, HeaderArithmetic)
{
    auto g = headerGather({{"Trace", "X1"}, {"Trace", "X2"}}, {{0, 2}, {1, 2}, {1, 0}});
    Tools_Gather::setHeader_Int(g, "Trace", "I32", 5);
    Tools_Gather::setHeader_Int64(g, "Trace", "I64", int64_t(1) << 40);
    EXPECT_EQ(typeOf(*g, "Trace", "I32"), 1);
    EXPECT_EQ(typeOf(*g, "Trace", "I64"), 3);
    EXPECT_EQ(g->getTrace(2, false)->getHeader_Int64(slot(g, "Trace", "I64")), int64_t(1) << 40);

    // Both values strictly above their thresholds: 100·x2 + 10·x1.
    Tools_Gather::addHeader(g, "Trace", "Sum", -1, "Trace", "X1", 10, 0, "Trace", "X2", 100, 0);
    EXPECT_EQ(column(*g, "Trace", "Sum"), (std::vector<double>{-1, 210, -1}));

    Tools_Gather::subtractHeaders(g, "X1", "Missing", "D");
    EXPECT_EQ(slot(g, "Trace", "D"), -9999);
    Tools_Gather::subtractHeaders(g, "X1", "X2", "D");
    EXPECT_EQ(column(*g, "Trace", "D"), (std::vector<double>{-2, -1, 1}));

    auto four = headerGather({{"Trace", "X1"}}, {{9}, {9}, {9}, {9}});
    Tools_Gather::copyHeader_Float64(g, four, "Trace", "X1");
    EXPECT_EQ(column(*four, "Trace", "X1"), (std::vector<double>{9, 9, 9, 9}));
    Tools_Gather::copyHeader_Int64(g, "Trace", "Nothing", "Trace", "Target");
    EXPECT_EQ(slot(g, "Trace", "Target"), -9999);
    Tools_Gather::copyHeader_Float64(g, "Trace", "X2", "Trace", "Copy");
    EXPECT_EQ(column(*g, "Trace", "Copy"), (std::vector<double>{2, 2, 0}));
}

TEST(ToolsGatherHeaders, TablesFromTheGather)
{
    auto g = Gather::instance();
    auto& d = *g->m_dictionary;
    const int32_t a = d.index("Shot", "A", DataType::Int32), b = d.index("Shot", "B", DataType::Int64), c = d.index("Shot", "C", DataType::Float64);
    for (int i = 0; i < 2; ++i) {
        auto t = g->appendTrace();
        t->putHeader_Int32(a, i);
        t->putHeader_Int64(b, (int64_t(1) << 35) + i);
        t->putHeader_Double(c, 0.5 + i);
    }
    auto shots = Tools_Gather::createTable(g, "Shot");
    ASSERT_EQ(shots->column_count(), 3u);
    EXPECT_EQ(shots->column_names(), (std::vector<std::string>{"A", "B", "C"}));
    EXPECT_EQ(shots->column_datatype(size_t(0)), DataType::Int32);
    EXPECT_EQ(shots->column_datatype(size_t(1)), DataType::Int64);
    EXPECT_EQ(shots->column_datatype(size_t(2)), DataType::Float64);
    EXPECT_EQ(shots->getInt64(1, 1), (int64_t(1) << 35) + 1);
    EXPECT_DOUBLE_EQ(shots->getDouble(1, 2), 1.5);
    auto stations = Tools_Gather::createTable(g, "Station");
    EXPECT_EQ(stations->row_count(), 2u);
    EXPECT_EQ(stations->column_count(), 0u);

    // Samples: one column per trace, the longest trace sets the rows, polarity applied.
    auto s = Gather::instance();
    const int32_t pol = s->m_dictionary->index("Shot", "Polarity", DataType::Int32);
    s->insertTrace(traceOf({1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
    s->insertTrace(traceOf({1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2}));
    s->getTrace(0, false)->putHeader_Int32(pol, 1);
    s->getTrace(1, false)->putHeader_Int32(pol, -1);
    auto data = Tools_Gather::createDataTable(s);
    EXPECT_EQ(data->row_count(), 12u);
    EXPECT_EQ(data->column_names(), (std::vector<std::string>{"Trace 1", "Trace 2"}));
    EXPECT_DOUBLE_EQ(data->getDouble(9, 0), 10);
    EXPECT_DOUBLE_EQ(data->getDouble(10, 0), -999999);
    EXPECT_DOUBLE_EQ(data->getDouble(11, 0), -999999);
    EXPECT_DOUBLE_EQ(data->getDouble(11, 1), -2);
    auto empty = Tools_Gather::createDataTable(Gather::instance());
    EXPECT_EQ(empty->name(), "Trace");
    EXPECT_EQ(empty->row_count(), 1u);
    EXPECT_EQ(empty->column_count(), 0u);

    auto p = headerGather({{"Trace", "ShotID"}, {"Trace", "StationID"}, {"Trace", "Pick_User"}},
                          {{1, 10, 5.5}, {1, 11, 6.5}, {2, 10, 7.5}});
    p->getTrace(1, false)->flag_put("PickModified", true);
    auto picks = Tools_Gather::createNewPickTable(p, "Pick_User");
    EXPECT_EQ(picks->column_names(), (std::vector<std::string>{"Pick_User", "ShotID", "StationID"}));
    ASSERT_EQ(picks->row_count(), 1u);
    EXPECT_DOUBLE_EQ(picks->getDouble(0, 0), 6.5);
    EXPECT_EQ(picks->getInt64(0, 2), 11);
    EXPECT_EQ(Tools_Gather::createNewPickTable(p, "Pick_NN")->row_count(), 0u);
}

TEST(ToolsGatherHeaders, TableValuesBackIntoHeaders)
{
    // Picks by (shot, station); the table lacks "StationID" and gets it (all 0).
    auto g = headerGather({{"Trace", "ShotID"}, {"Trace", "StationID"}, {"Trace", "Pick_User"}},
                          {{1, 0, 5}, {1, 3, 6}, {2, 0, 7}});
    auto table = Table::instance("Trace");
    const auto cShot = size_t(table->column_index("ShotID", DataType::Int64));
    const auto cPick = size_t(table->column_index("Pick_User", DataType::Float64));
    table->row_add();
    table->putInt64(0, cShot, 1);
    table->putDouble(0, cPick, 42);
    Tools_Gather::mergePicksFromTable(g, table, "Pick_User");
    EXPECT_TRUE(table->column_exists("StationID"));
    EXPECT_EQ(column(*g, "Trace", "Pick_User"), (std::vector<double>{42, 6, 7}));
    EXPECT_FALSE(modified(g, 0));

    // Time shifts through the table's ID column.
    auto s = headerGather({{"Station", "StationID"}}, {{10}, {11}, {12}});
    auto shifts = Table::instance("Station");
    const auto cId = size_t(shifts->column_index("StationID", DataType::Int64));
    const auto cShift = size_t(shifts->column_index("Shift", DataType::Float64));
    const double values[] = {12.5, -9999};
    for (int r = 0; r < 2; ++r) {
        shifts->row_add();
        shifts->putInt64(size_t(r), cId, 10 + r);
        shifts->putDouble(size_t(r), cShift, values[r]);
    }
    Tools_Gather::applyTimeShift(s, shifts, "Shift");
    EXPECT_FLOAT_EQ(s->getTrace(0, false)->m_timeShift, 12.5f);
    EXPECT_FLOAT_EQ(s->getTrace(1, false)->m_timeShift, 0);
    EXPECT_FLOAT_EQ(s->getTrace(2, false)->m_timeShift, 0);
}

TEST(ToolsGatherHeaders, TraceTableHeaderMessages)
{
    auto table = Table::instance("Trace");
    table->column_index("TraceID", DataType::Int64);
    auto noHeader = headerGather({{"Trace", "Other"}}, {{1}});
    EXPECT_TRUE(capture([&] { Tools_Gather::add_trace_table_headers(noHeader, table, "TraceID", false); })
                    .printed("Tools_Gather::add_trace_table_headers no gather header TraceID"));
    auto g = Gather::instance();
    const int32_t id = g->m_dictionary->index("Trace", "TraceID", DataType::Int64);
    for (int i = 0; i < 30; ++i)
        g->appendTrace()->putHeader_Int64(id, 1000 + i);
    auto withValue = Table::instance("Trace");
    withValue->column_index("TraceID", DataType::Int64);
    withValue->column_index("V", DataType::Float64);
    withValue->row_add();
    const auto c = capture([&] { Tools_Gather::add_trace_table_headers(g, withValue, "TraceID", true); });
    EXPECT_EQ(c.linesStartingWith("Tools_Gather::add_trace_table_headers TABLE "), 10);
    EXPECT_EQ(c.linesStartingWith("Tools_Gather::add_trace_table_headers BAD ID  id"), 9);
    EXPECT_TRUE(capture([&] { Tools_Gather::add_trace_table_headers(g, Table::instance("T"), "TraceID", false); })
                    .printed("Tools_Gather::add_trace_table_headers no table column TraceID"));
}

TEST(ToolsGatherHeaders, KillsAndPolygonFlags)
{
    auto none = headerGather({{"Shot", "ShotID"}}, {{7}});
    none->getTrace(0, false)->flag_put("Killed", true);
    Tools_Gather::set_shot_killed(none, 7, true);
    EXPECT_TRUE(none->getTrace(0, false)->flag_get("Killed", false)); // not refreshed
    EXPECT_EQ(slot(none, "Shot", "Killed"), -9999);

    auto g = headerGather({{"Shot", "ShotID"}, {"Shot", "Killed"}, {"Trace", "ConnectionID"}, {"Trace", "Counter"}},
                          {{7, 0, 1, 1}, {8, 0, 1, 2}, {7, 0, 1, 3}});
    Tools_Gather::set_shot_killed(g, 7, true);
    EXPECT_EQ(column(*g, "Shot", "Killed"), (std::vector<double>{1, 0, 1}));
    EXPECT_TRUE(g->getTrace(0, false)->flag_get("ShotKilled", false));
    EXPECT_TRUE(g->getTrace(2, false)->flag_get("Killed", false));
    EXPECT_FALSE(g->getTrace(1, false)->flag_get("Killed", true));

    // Trace kills go to the traces' own "Killed" (made when missing), never to their shot's: the
    // killed shot stays killed, and the other trace of shot 8 becomes a killed trace.
    Tools_Gather::set_shot_killed(g, 7, false);
    std::vector<std::pair<int64_t, int64_t>> list{{1, 1}, {1, 2}, {9, 9}};
    const auto c = capture([&] { Tools_Gather::set_traces_killed(g, list, true); });
    EXPECT_TRUE(c.printed("Tools_Gather::set_traces_killed 2"));
    EXPECT_EQ(column(*g, "Shot", "Killed"), (std::vector<double>{0, 0, 0}));
    EXPECT_EQ(column(*g, "Trace", "Killed"), (std::vector<double>{1, 1, 0}));
    EXPECT_TRUE(g->getTrace(1, false)->flag_get("TraceKilled", false));
    EXPECT_FALSE(g->getTrace(1, false)->flag_get("ShotKilled", true));
    EXPECT_TRUE(g->getTrace(0, false)->flag_get("Killed", false));
    EXPECT_FALSE(g->getTrace(2, false)->flag_get("Killed", true));
    EXPECT_EQ(Tools_Gather::shot_killed_list(g), std::vector<int64_t>{});
    capture([&] { Tools_Gather::set_traces_killed(g, list, false); });
    EXPECT_EQ(column(*g, "Trace", "Killed"), (std::vector<double>{0, 0, 0}));
    EXPECT_FALSE(g->getTrace(0, false)->flag_get("Killed", true));

    auto pg = headerGather({{"Shot", "Easting"}, {"Shot", "Northing"}, {"Station", "Easting"}, {"Station", "Northing"}},
                           {{10, 10, 30, 10}});
    auto square = std::make_shared<Polygon>();
    for (auto [x, y] : std::vector<std::pair<double, double>>{{0, 0}, {25, 0}, {25, 25}, {0, 25}})
        square->add(x, y);
    auto twoVertices = std::make_shared<Polygon>();
    twoVertices->add(0, 0);
    twoVertices->add(100, 100);
    for (const auto& polygon : {std::shared_ptr<Polygon>(), twoVertices}) {
        Tools_Gather::set_polygon_flags(pg, square);
        Tools_Gather::set_polygon_flags(pg, polygon);
        EXPECT_EQ(column(*pg, "Shot", "Polygon")[0] + column(*pg, "Station", "Polygon")[0] +
                      column(*pg, "Trace", "Polygon")[0],
                  0);
    }
    Tools_Gather::set_polygon_flags(pg, square);
    EXPECT_EQ(column(*pg, "Shot", "Polygon")[0], 1);
    EXPECT_EQ(column(*pg, "Station", "Polygon")[0], 0);
    EXPECT_EQ(column(*pg, "Trace", "Polygon")[0], 1);
}

TEST(ToolsGatherHeaders, PickQuality)
{
    auto g = Gather::instance();
    const int32_t pick = g->m_dictionary->index("Trace", "Pick_User", DataType::Float64);
    const struct {
        double pick;
        int window;
        double expected;
    } cases[] = {
        {0.99, 2, 0},
        // Pick 1 ms at interval 1: sample 1 (|2|); window 0.
        {1.0, 0, std::pow(1.0 - (2.0 + 1e-25) / (2.0 + 1e-20), 2)},
        // Window 1 around sample 2 (value 3): before 2 + 3, all 2 + 3 + 4.
        {2.0, 1, std::pow(1.0 - (5.0 + 1e-25) / (9.0 + 1e-20), 2)},
    };
    for (const auto& c : cases) {
        g->clearTraces();
        g->insertTrace(traceOf({1, -2, 3, 4, 5, 6}));
        g->getTrace(0, false)->putHeader_Double(pick, c.pick);
        Tools_Gather::computePickQC(g, c.window);
        EXPECT_DOUBLE_EQ(column(*g, "Trace", "WindowQC")[0], c.expected) << c.pick;
    }
}

TEST(ToolsGatherHeaders, GridPositionsAndRays)
{
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, 10, 0, 100, 100);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const struct {
        double sx, sy, rx, ry;
        int64_t inl, xl;
        bool ray;
    } cases[] = {
        {100, 50, 300, 50, 20, 5, true},
        {100, 0, 300, 50, 20, 3, false},   // a northing below 5 is missing: no ray
        {-7, 50, -7, 50, 0, 5, false},     // midpoint 0.7 nodes before the origin; easting below 5
        {100, 50, 300, nan, -9999, -9999, false},
    };
    for (const auto& c : cases) {
        auto g = headerGather({{"Shot", "Easting"}, {"Shot", "Northing"}, {"Station", "Easting"}, {"Station", "Northing"}},
                              {{c.sx, c.sy, c.rx, c.ry}});
        auto coverage = std::make_shared<CrudeRayCoverage>(1000.0);
        Tools_Gather::computeGridData(g, grid, coverage, true);
        auto t = g->getTrace(0, false);
        EXPECT_EQ(t->getHeader_Int64(slot(g, "Trace", "Inline")), c.inl) << c.sx << " " << c.sy;
        EXPECT_EQ(t->getHeader_Int64(slot(g, "Trace", "Crossline")), c.xl) << c.sx << " " << c.sy;
        EXPECT_EQ(!coverage->m_map.empty(), c.ray) << c.sx << " " << c.sy;
    }
    auto g = headerGather({{"Shot", "Easting"}, {"Shot", "Northing"}, {"Station", "Easting"}, {"Station", "Northing"}},
                          {{100, 50, 300, 50}});
    Tools_Gather::computeGridData(g, grid, nullptr, true);
    EXPECT_DOUBLE_EQ(column(*g, "Trace", "CdpX")[0], 200);
}

TEST(ToolsGatherHeaders, TraceTableHeaderTypesAndBranchLines)
{
    auto g = headerGather({{"Trace", "Held"}}, {{1}, {2}});
    const int32_t id = g->m_dictionary->index("Trace", "TraceID", DataType::Int64);
    for (int i = 0; i < 2; ++i)
        g->getTrace(i, false)->putHeader_Int64(id, 5 + i);
    auto table = Table::instance("Trace");
    const auto cId = size_t(table->column_index("TraceID", DataType::Int64));
    const auto cHeld = size_t(table->column_index("Held", DataType::Float64));
    const std::vector<std::pair<std::string, int32_t>> columns{{"I32", DataType::Int32}, {"I64", DataType::Int64}, {"F", DataType::FloatIBM}, {"D", DataType::Float64}};
    for (const auto& [name, type] : columns)
        table->column_index(name, type);
    for (int r = 0; r < 2; ++r) {
        table->row_add();
        table->putInt64(size_t(r), cId, 5 + r);
        table->putDouble(size_t(r), cHeld, 99);
    }
    Tools_Gather::add_trace_table_headers(g, table, "TraceID", false);
    EXPECT_EQ(typeOf(*g, "Trace", "I32"), 1);
    EXPECT_EQ(typeOf(*g, "Trace", "I64"), 3);
    EXPECT_EQ(typeOf(*g, "Trace", "F"), 6);
    EXPECT_EQ(typeOf(*g, "Trace", "D"), 6);
    EXPECT_EQ(column(*g, "Trace", "Held"), (std::vector<double>{1, 2}));
    EXPECT_EQ(g->m_dictionary->tableEntryList("Trace").size(), 6u);

    auto b = headerGather({{"Trace", "Branch"}}, {{1}, {2}, {1}, {1}});
    for (int i = 0; i < 4; ++i)
        setSamples(b->getTrace(i, false), {0, float(i), -1});
    const auto c = capture([&] { Tools_Gather::printInfo_Branch("L", b, 2, 1); });
    EXPECT_EQ(c.linesStartingWith("printInfo_Branch   L1   "), 2);
    EXPECT_TRUE(c.printed("printInfo_Branch   L1   2 shift = 0 min = -1 max = 2"));
}
