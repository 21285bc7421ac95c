#include "ProgramLogic/Program_Connection_Table.h"
#include "Shared/Table.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

struct Point {
    int64_t id, line, point, index;
    double x, y, fold;
};

std::shared_ptr<Table> points(const std::string& name, const std::vector<Point>& rows)
{
    auto t = Table::instance(name);
    const auto ci = t->column_index(name + "ID", 1);
    const auto cl = t->column_index("LineNumber", 1);
    const auto cp = t->column_index("PointNumber", 1);
    const auto cx = t->column_index("PointIndex", 1);
    const auto ce = t->column_index("Easting", 6);
    const auto cn = t->column_index("Northing", 6);
    const auto cf = t->column_index("Fold", 1);
    for (const auto& p : rows) {
        const auto k = static_cast<size_t>(t->row_add());
        t->putInt64(k, ci, p.id);
        t->putInt64(k, cl, p.line);
        t->putInt64(k, cp, p.point);
        t->putInt64(k, cx, p.index);
        t->putDouble(k, ce, p.x);
        t->putDouble(k, cn, p.y);
        t->putDouble(k, cf, p.fold);
    }
    return t;
}

int64_t cell(const std::shared_ptr<Table>& t, size_t row, const std::string& column)
{
    return t->getInt64(row, static_cast<size_t>(t->column_indexIfValid(column, -1)));
}

} // namespace

TEST(Program_Connection_Table, NewParentRowsTakeNewIds)
{
    auto parent = Table::instance("Shot");
    auto child = points("Shot", {{7, 1, 10, 1, 0, 0, 1}, {8, 1, 11, 1, 0, 0, 1}, {9, 2, 10, 1, 0, 0, 1}});
    Captured cap;
    std::shared_ptr<Program_Connection_Table> c;
    cap = capture([&] { c = Program_Connection_Table::instance(parent, child, 0); });
    EXPECT_EQ(cap.reports, 0) << cap.out;
    EXPECT_EQ(c->m_child_to_row, (std::map<int64_t, int64_t>{{7, 0}, {8, 1}, {9, 2}}));
    EXPECT_EQ(c->m_child_to_parent, (std::map<int64_t, int64_t>{{7, 1000}, {8, 1001}, {9, 1002}}));
    ASSERT_EQ(parent->row_count(), 3u);
    EXPECT_EQ(cell(parent, 2, "ShotID"), 1002);
    EXPECT_EQ(cell(parent, 2, "LineNumber"), 2);
    EXPECT_EQ(c->m_conflicts->row_count(), 0u);

    auto bigger = points("Shot", {{4711, 9, 9, 1, 0, 0, 1}, {12, 9, 8, 1, 0, 0, 1}});
    auto more = Program_Connection_Table::instance(bigger, points("Shot", {{1, 3, 3, 1, 0, 0, 1}}), 0);
    EXPECT_EQ(more->m_child_to_parent.at(1), 4712);
}

TEST(Program_Connection_Table, MatchedPointsShareOneParentRow)
{
    auto parent = points("Station", {{4000, 1000005, 20, 1, 100, 200, 3}});
    auto child = points("Station", {{1, 5, 20, 1, 100, 210, 2}, {2, 5, 20, 1, 110.5, 200, 4}});
    std::shared_ptr<Program_Connection_Table> c;
    capture([&] { c = Program_Connection_Table::instance(parent, child, 1000000); });
    EXPECT_EQ(parent->row_count(), 1u);
    EXPECT_EQ(c->m_child_to_row, (std::map<int64_t, int64_t>{{1, 0}, {2, 0}}));
    EXPECT_EQ(c->m_parent_to_child, (std::map<int64_t, int64_t>{{4000, 2}}));
    EXPECT_EQ(cell(parent, 0, "Fold"), 9);
    // 10 apart is no conflict; 10.5 apart is one with distance 10.
    ASSERT_EQ(c->m_conflicts->row_count(), 1u);
    EXPECT_EQ(cell(c->m_conflicts, 0, "LineNumber"), 1000005);
    EXPECT_EQ(cell(c->m_conflicts, 0, "Error"), 10);
}

TEST(Program_Connection_Table, CheckFindsTheFirstInconsistency)
{
    auto parent = Table::instance("Shot");
    auto child = points("Shot", {{7, 1, 10, 1, 0, 0, 1}, {8, 1, 11, 1, 0, 0, 1}});
    auto c = Program_Connection_Table::instance(parent, child, 0);
    Captured cap = capture([&] { c->checkStuff(parent); });
    EXPECT_EQ(cap.reports, 0);

    parent->putInt64(1, static_cast<size_t>(parent->column_indexIfValid("LineNumber", -1)), 99);
    cap = capture([&] { c->checkStuff(parent); });
    EXPECT_EQ(cap.fileMessages(), (std::vector<std::string>{"ProgramLogic/program_connection: bad line"}));

    c->m_child_to_parent.erase(7);
    cap = capture([&] { c->checkStuff(parent); });
    EXPECT_TRUE(cap.printed("Program_Connection_Table::checkStuff() FAIL 7"));
    EXPECT_EQ(cap.messages(), (std::vector<std::string>{"bad child id"}));
}
