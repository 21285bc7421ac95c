// The synthetic merge that the job tests share: the line's picks come back out of the merge's
// delay-time extraction, and the model holds the line's one branch.

#include "DelayTime/Branch.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Tables/Table.h"

#include "ArealRefractionSurvey.h"
#include "SyntheticMergeFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

// Checks the default line: table sizes, the surface elevations, the number of extracted picks and
// the removal of scratch tables.
TEST(SyntheticMergeFixture, MergeModelAndPicks)
{
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok()) << f.built.out;
    ASSERT_TRUE(f.model) << f.built.out;
    EXPECT_EQ(f.built.reports, 0) << f.built.out;
    auto shots = f.merge->geometry_Shot();
    auto stations = f.merge->geometry_Station();
    EXPECT_EQ(shots->row_count(), 31u);
    EXPECT_EQ(stations->row_count(), 121u);

    // The model is fetched from the merge by name, and the checks below use this object instead of
    // the fixture's own pointer.
    auto model = f.merge->delayTime(f.modelName, true);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->m_branch->maxValidBranch(), 1);
    EXPECT_EQ(model->m_shotTable->row_count(), 31u);
    const size_t e = static_cast<size_t>(model->m_stationTable->column_index("Elevation", DataType::Float64));
    const size_t x = static_cast<size_t>(model->m_stationTable->column_index("Easting", DataType::Float64));
    // Each station's elevation must agree with the line's surface formula at its easting, which
    // ties the two columns to each other.
    for (uint64_t r = 0; r < model->m_stationTable->row_count(); ++r)
        EXPECT_NEAR(model->m_stationTable->getDouble(r, e),
                    SyntheticRefractionLine::surface(model->m_stationTable->getDouble(r, x)), 1e-3);

    std::vector<std::shared_ptr<DiskTable>> tables;
    capture([&] { f.merge->disk_table_dt(tables, "", "Pick_User", model); });
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_TRUE(tables[0]);
    // The 31 shots and 121 stations would make 3751 pairs, so the extraction holds only part of
    // them.
    EXPECT_EQ(tables[0]->m_totalRows, 2346);
    // The extraction's scratch tables go with the merge's connections.
    tables.clear();
    // The tables, both model pointers and then the merge are released before the check, because a
    // handle still held could keep the merge's connections open. After this, f.merge is null and
    // must not be used.
    model.reset();
    f.model.reset();
    f.merge.reset();
    EXPECT_TRUE(f.scratchLeft().empty());
}

// The areal survey as a merge: its 64 shots and 289 stations, and every pick of offset 200 to 1500
// back out of the extraction with its direction and time.
TEST(SyntheticMergeFixture, ArealSurveyMergeAndPicks)
{
    // The survey object builds the merge and also supplies the positions from which the expected
    // picks are counted and timed.
    const ArealRefractionSurvey areal;
    SyntheticMergeFixture f(areal.survey());
    ASSERT_TRUE(f.ok()) << f.built.out;
    ASSERT_TRUE(f.model) << f.built.out;
    EXPECT_EQ(f.built.reports, 0) << f.built.out;
    auto model = f.merge->delayTime(f.modelName, true);
    ASSERT_TRUE(model);
    EXPECT_EQ(model->m_shotTable->row_count(), 64u);
    EXPECT_EQ(model->m_stationTable->row_count(), 289u);
    EXPECT_EQ(model->m_modelGrid->m_nodeCountX, 53);
    EXPECT_EQ(model->m_modelGrid->m_nodeCountY, 53);
    EXPECT_EQ(model->m_branch->maxValidBranch(), 1);

    // Counts the expected picks from the geometry alone, with both offset limits included: a pair
    // exactly 200 or 1500 apart counts.
    int64_t pairs = 0;
    for (const auto& shot : areal.shots)
        for (const auto& station : areal.stations) {
            const double offset = std::hypot(station.x - shot.x, station.y - shot.y);
            pairs += offset >= 200 && offset <= 1500 ? 1 : 0;
        }
    std::vector<std::shared_ptr<DiskTable>> tables;
    capture([&] { f.merge->disk_table_dt(tables, "", "Pick_User", model); });
    ASSERT_EQ(tables.size(), 1u);
    ASSERT_TRUE(tables[0]);
    ASSERT_EQ(tables[0]->m_totalRows, pairs);
    auto& t = *tables[0];
    // Turns a row number into a position. The extraction stores rows of the model's shot and
    // station tables, not IDs, so the point must be looked up in the table the row belongs to.
    const auto point = [](const std::shared_ptr<Table>& table, int32_t row) {
        const auto r = static_cast<size_t>(row);
        return ArealRefractionSurvey::Point{table->getDouble(r, static_cast<size_t>(table->column_index("Easting", DataType::Float64))),
                                            table->getDouble(r, static_cast<size_t>(table->column_index("Northing", DataType::Float64))),
                                            0, 0};
    };
    // Every 97th row is checked, which spans the whole table without testing each pick.
    for (int64_t row = 0; row < t.m_totalRows; row += 97) {
        const auto shot = point(model->m_shotTable, t.getInt32(row, t.column_index("ShotRow")));
        const auto station = point(model->m_stationTable, t.getInt32(row, t.column_index("StationRow")));
        EXPECT_NEAR(t.getFloat(row, t.column_index("Pick")), ArealRefractionSurvey::pick(shot, station), 1e-3) << row;
        // The direction runs from shot to station in radians, anticlockwise from east: a station
        // due north of its shot gives about 1.5708. Swapping the two points would turn it by half
        // a circle.
        EXPECT_NEAR(t.getFloat(row, t.column_index("Azimuth")), std::atan2(station.y - shot.y, station.x - shot.x),
                    1e-6)
            << row;
    }
    // t refers to a table owned by this vector, so the vector is cleared only after the last read.
    tables.clear();
}
