/*
 * Checks the average of a column within a value window, and the points handed to a spatial
 * interpolator, over one to several tables. One small fixture, written by an outside process,
 * feeds both tests. The average runs the same case list through each access that bothAccesses
 * supplies, so they must agree on value, count and number of reports. A table that lacks a needed
 * column adds a report and no rows, while the other tables in the list still count.
 */
#include "Shared/Tables/Interpolator2D.h"
#include "Sqlite/SqliteShared.h"
#include "Sqlite/SqliteWrapper.h"
#include "Capture.h"
#include "AccessAdapter.h"
#include "SqliteTestSupport.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Table a has one KILLED row, the value 3. Table b has no KILLED column and table c has no v,
// which makes their queries fail to prepare. The x and y values run from 1 to 8 over a and b, so a
// point can be told by its place.
const char* kFixture = "CREATE TABLE a (v REAL, KILLED INTEGER, x REAL, y REAL);"
                       "INSERT INTO a VALUES (1, 0, 1, 1); INSERT INTO a VALUES (2, 0, 2, 2);"
                       "INSERT INTO a VALUES (3, 1, 3, 3); INSERT INTO a VALUES (10, 0, 4, 4);"
                       "INSERT INTO a VALUES (0, 0, 5, 5);"
                       "CREATE TABLE b (v REAL, x REAL, y REAL); INSERT INTO b VALUES (2, 6, 6);"
                       "INSERT INTO b VALUES (4, 7, 7); INSERT INTO b VALUES (5, 8, 8);"
                       "CREATE TABLE c (w REAL); INSERT INTO c VALUES (3);";

} // namespace

TEST(SqliteAverage, ComputeAverage)
{
    TempDir dir;
    struct Case {
        std::vector<std::string> tables;
        bool skipKilled;
        double lo, hi;
        double average;
        int32_t count;
        int64_t reports;
    };
    const std::vector<Case> cases = {
        {{"a"}, false, 1, 5, 2, 3, 0},           // 1, 2, 3 with both ends included; 10 and 0 outside
        {{"a"}, true, 1, 5, 1.5, 2, 0},          // the KILLED 1 row (3) is left out
        {{"b"}, false, 1.5, 4.5, 3, 2, 0},       // 2 and 4
        {{"a", "b"}, false, 100, 200, 0, 0, 0},  // a window excluding all
        {{"b"}, true, 0, 10, 0, 0, 1},           // no KILLED column: nothing, one report
        {{"c", "b"}, false, 0, 2.5, 2, 1, 1},    // c lacks v: nothing from c, one report
        {{}, false, 0, 10, 0, 0, 0},
    };
    for (auto& [path, a] : bothAccesses(dir.str())) {
        SCOPED_TRACE(a->name());
        pyExec(path, kFixture);
        for (size_t i = 0; i < cases.size(); ++i) {
            const Case& k = cases[i];
            // Starting from -1 shows that the call writes the count, and returns 0, even when no
            // row matches.
            int32_t count = -1;
            double average = -1;
            auto c = capture([&] { average = a->computeAverage(k.tables, "v", k.skipKilled, k.lo, k.hi, count); });
            EXPECT_DOUBLE_EQ(average, k.average) << i;
            EXPECT_EQ(count, k.count) << i;
            EXPECT_EQ(c.reports, k.reports) << i;
            if (k.reports) {
                EXPECT_EQ(c.messages()[0].rfind("Cannot prepare query: ", 0), 0u) << i;
            }
        }
    }
    // A database file that does not exist counts as no rows and still sets the count to 0.
    int32_t count = -1;
    EXPECT_EQ(SqliteShared::singleton().computeAverage((dir / "none.db").string(), {"a"}, "v", false, 0, 10, count), 0);
    EXPECT_EQ(count, 0);
}

TEST(SqliteAverage, SpatialInterpolatorInput)
{
    TempDir dir;
    const std::string path = (dir / "i.db").string();
    pyExec(path, kFixture);
    SqliteWrapper w(path);
    {
        auto shared = SqliteShared::singleton().prepareSpatialInterpolator(path, "x", "y", "v", {"a", "b"}, false);
        auto wrapped = w.prepareSpatialInterpolator("x", "y", "v", {"a", "b"}, false);
        for (const auto& interpolator : {shared, wrapped}) {
            ASSERT_EQ(interpolator->m_count, 8);
            // Every point lies in bin (0, 0) of the 500-unit bins, in table order.
            ASSERT_EQ(interpolator->m_bins.size(), 1u);
            std::vector<double> values;
            for (const auto& p : interpolator->m_bins.begin()->second->m_points)
                values.push_back(p->m_value);
            // No value window applies here, so 10 and 0 are present, and the KILLED row's 3 stays
            // because skipKilled is false.
            EXPECT_EQ(values, (std::vector<double>{1, 2, 3, 10, 0, 2, 4, 5}));
        }
    }
    auto killed = SqliteShared::singleton().prepareSpatialInterpolator(path, "x", "y", "v", {"a"}, true);
    // Leaving out the KILLED row takes the five rows of a down to four.
    EXPECT_EQ(killed->m_count, 4);
    EXPECT_EQ(SqliteShared::singleton().prepareSpatialInterpolator((dir / "no.db").string(), "x", "y", "v", {"a"}, false)->m_count, 0);
}
