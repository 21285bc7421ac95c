/*
 * Runs a small model of three shots and four stations through its row selections, column
 * statistics, table merging, CSV export and column edits, and compares the resulting columns and
 * files. memoryModel has no folder and keeps its results in the tables, while newModel works in a
 * temporary folder, so saved columns can be checked as well. Shots and stations are handled
 * together: averages and grids draw on the live rows of both tables. Within a test the edits
 * follow one another on the same tables, so killed flags and columns set early still count further
 * down.
 */
#include "ModelFixture.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Interpolator2D.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Tables/TableFileManager.h"

#include "FileContents.h"
#include "TestPolygons.h"

#include <gmock/gmock.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Returns the selected row numbers. They are the keys of the map, so they come out in rising
// order; the mapped values are not looked at.
std::vector<int> keys(const std::map<int32_t, int32_t>& map)
{
    std::vector<int> k;
    for (const auto& e : map)
        k.push_back(e.first);
    return k;
}

std::vector<double> column(const std::shared_ptr<Table>& t, const std::string& name)
{
    std::vector<double> v;
    for (size_t r = 0; r < t->row_count(); ++r)
        v.push_back(cell(t, name, r));
    return v;
}

} // namespace

// Mode 1 keeps the rows inside the polygon or value range and mode 2 those outside. A null polygon
// or condition mode 0 keeps all rows, and an absent column keeps none in either mode 1 or mode 2.
TEST(GeometrySelections, PolygonConditionAndEditableRows)
{
    auto model = memoryModel();
    setColumn(model->m_shotTable, "V", {5, 4, 5});
    // The range 5 to 5 includes its ends but allows no tolerance, so 5.0001 counts as outside.
    setColumn(model->m_stationTable, "V", {1, 5, 5.0001, 5});
    const auto left = rectangle(0, 0, 50, 100);

    struct Case {
        std::string label;
        std::function<void()> select;
        std::vector<int> shots;
        std::vector<int> stations;
        // Tells which pair of maps the case fills, and so which pair is compared.
        bool polyMap;
    };
    const std::vector<Case> cases = {
        {"null polygon mode 1", [&] { model->prepPolyMap(nullptr, 1); }, {0, 1, 2}, {0, 1, 2, 3}, true},
        {"polygon mode 3", [&] { model->prepPolyMap(left, 3); }, {}, {}, true},
        {"polygon inside", [&] { model->prepPolyMap(left, 1); }, {0, 1}, {0, 1}, true},
        {"polygon outside", [&] { model->prepPolyMap(left, 2); }, {2}, {2, 3}, true},
        {"value 5", [&] { model->prepConMap("V", 1, 5, 5); }, {0, 2}, {1, 3}, false},
        {"outside 5", [&] { model->prepConMap("V", 2, 5, 5); }, {1}, {0, 2}, false},
        {"mode 0", [&] { model->prepConMap("absent", 0, 5, 5); }, {0, 1, 2}, {0, 1, 2, 3}, false},
        {"absent mode 1", [&] { model->prepConMap("absent", 1, -1e9, 1e9); }, {}, {}, false},
        {"absent mode 2", [&] { model->prepConMap("absent", 2, 0, 0); }, {}, {}, false},
    };
    for (const auto& c : cases) {
        // The cases share one model, so each selection must replace the rows left by the one
        // before it.
        c.select();
        EXPECT_EQ(keys(c.polyMap ? model->m_polyMapShot : model->m_conMapShot), c.shots) << c.label;
        EXPECT_EQ(keys(c.polyMap ? model->m_polyMapStation : model->m_conMapStation), c.stations) << c.label;
    }

    // Editable rows are those in both selections. The polygon gives shots 0 and 1 and the value
    // gives 0 and 2, leaving shot 0; for stations, 0 and 1 against 1 and 3 leave station 1.
    model->prepPolyMap(left, 1);
    model->prepConMap("V", 1, 5, 5);
    model->prepEditable();
    EXPECT_EQ(model->m_editableShotRows, (std::vector<int32_t>{0}));
    EXPECT_EQ(model->m_editableStationRows, (std::vector<int32_t>{1}));
    EXPECT_EQ(column(model->m_shotTable, "Editable"), (std::vector<double>{1, 0, 0}));
    EXPECT_EQ(column(model->m_stationTable, "Editable"), (std::vector<double>{0, 1, 0, 0}));
    EXPECT_EQ(model->m_shotTable->column_datatype("Editable"), DataType::Int32);
}

TEST(GeometryColumns, AveragesRangesInterpolatorAndCoverageSkipKilledRows)
{
    auto model = memoryModel();
    setColumn(model->m_shotTable, "A", {10, 20, 1000});
    setColumn(model->m_stationTable, "A", {30, 40, 50, -1000});
    // The killed rows hold the extreme values 1000 and -1000, so a statistic that let them in
    // would be far off.
    setKilled(model->m_shotTable, 2, 1);
    setKilled(model->m_stationTable, 3, 1);
    // The five live values 10 to 50 average 30. The limits narrow this to values within them, so
    // 25 to 45 leaves 30 and 40.
    EXPECT_DOUBLE_EQ(model->geom_columnAverage("A", -1e9, 1e9), 30);
    EXPECT_DOUBLE_EQ(model->geom_columnAverage("A", 25, 45), 35);
    // When no value lies within the limits, the lower limit is returned.
    EXPECT_DOUBLE_EQ(model->geom_columnAverage("A", 60, 70), 60);
    EXPECT_DOUBLE_EQ(model->geom_columnAverage("Created", -1, 1), 0);
    EXPECT_TRUE(model->geom_columnExists("Created"));
    auto range = model->geom_columnRange("A");
    EXPECT_EQ(range->m_min, 10);
    EXPECT_EQ(range->m_max, 50);
    auto c = capture([&] { model->geom_columnRange_print("A", "label"); });
    EXPECT_THAT(c.out, testing::HasSubstr("label"));

    auto interp = model->geom_interp2D("A");
    // The killed rows at (61, 31) and (81, 81) did not go in: their neighbourhood answers live values.
    EXPECT_NE(interp->nearest(61, 31), 1000);
    EXPECT_NE(interp->nearest(81, 81), -1000);

    EXPECT_THAT(model->geom_columns_union_prefix("Ea"), testing::ElementsAre("Easting"));
    EXPECT_THAT(model->geom_columns_intersection(), testing::Contains("A"));

    // A hundred covered cells of 100 by 100 make 1,000,000 square units. The same number is read
    // as square feet for miles (5280² = 27,878,400) and as square metres for kilometres, so the
    // caller has to pick the function that matches the model's units.
    auto coverageModel = memoryModel(100);
    auto coverage = coverageModel->m_modelGrid->arrayBool2D_get("RayPath_Coverage", false);
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            coverage->m_data[i][j] = true;
    EXPECT_DOUBLE_EQ(coverageModel->raypathCoverage_area_sqmiles(), 1000000.0 / 27878400.0);
    EXPECT_DOUBLE_EQ(coverageModel->raypathCoverage_area_sqkm(), 1.0);
}

// Merging copies changed columns from the project tables into the model and saves just those. The
// column files are deleted first, so a file that exists afterwards was written by the merge.
TEST(GeometryColumns, MergingProjectTablesWritesOnlyChangedColumns)
{
    TempDir dir;
    newModel(dir)->save_base();
    const std::string path = (dir / "model").string();
    std::shared_ptr<Model_Base> model;
    capture([&] { model = std::make_shared<Model_Base>(path, nullptr, nullptr); });
    model->m_projectShotTable = model->m_shotTable->clone();
    model->m_projectStationTable = model->m_stationTable->clone();
    const auto stationFile = dir / "model" / "StationTable" / "Elevation_column.bin";
    const auto shotFile = dir / "model" / "ShotTable" / "Elevation_column.bin";
    const auto shotKilled = dir / "model" / "ShotTable" / "Killed_column.bin";
    fs::remove(stationFile);
    fs::remove(shotFile);
    fs::remove(shotKilled);

    const auto elevation = static_cast<size_t>(model->m_projectStationTable->column_indexIfValid("Elevation", -1));
    // A value this close to the stored one counts as unchanged: nothing is printed and no file
    // appears. The larger change to 115.5 below is merged.
    model->m_projectStationTable->putDouble(1, elevation, 115.005);
    auto quiet = capture([&] { model->geom_merge_project_tables(); });
    EXPECT_EQ(quiet.out, "");
    EXPECT_FALSE(fs::exists(stationFile));

    model->m_projectStationTable->putDouble(1, elevation, 115.5);
    auto changed = capture([&] { model->geom_merge_project_tables(); });
    EXPECT_TRUE(changed.printed("Model_Base::geom_merge_project_tables( ) station,   Elevation")) << changed.out;
    // One line per changed column: the untouched shot table adds none, and its file stays absent.
    EXPECT_EQ(changed.linesStartingWith("Model_Base::geom_merge_project_tables"), 1);
    EXPECT_TRUE(fs::exists(stationFile));
    EXPECT_FALSE(fs::exists(shotFile));
    EXPECT_EQ(cell(model->m_stationTable, "Elevation", 1), 115.5);

    // The killed flag is merged like any other column, so a row killed in the project is also
    // killed here.
    setKilled(model->m_projectShotTable, 0, 1);
    auto killed = capture([&] { model->geom_merge_project_tables(); });
    EXPECT_TRUE(killed.printed("Model_Base::geom_merge_project_tables( ) shot,   Killed"));
    EXPECT_TRUE(fs::exists(shotKilled));
}

TEST(GeometryColumns, ExportWritesOnlyRowsInsideTheGrid)
{
    TempDir dir;
    auto model = newModel(dir);
    // The second shot is left out, which leaves a header and two rows. The value 0.7 counts as
    // inside, so the flag must not be cut to an integer before it is tested.
    setColumn(model->m_shotTable, "InsideGrid", {1, 0, 0.7});
    model->geom_exportCSV();
    std::vector<std::string> lines;
    std::string text = readFile((dir / "model" / "Shot.csv").string());
    // Collects just the lines that end in a newline; text after the last newline would be left
    // out, so the count of three also shows that the last row is terminated.
    for (size_t at = 0, end; (end = text.find('\n', at)) != std::string::npos; at = end + 1)
        lines.push_back(text.substr(at, end - at));
    ASSERT_EQ(lines.size(), 3u) << text;
    EXPECT_THAT(lines[0], testing::HasSubstr("Easting"));
    EXPECT_THAT(lines[1], testing::HasSubstr("21.000000"));
    EXPECT_THAT(lines[2], testing::HasSubstr("61.000000"));
    EXPECT_TRUE(fs::exists(dir / "model" / "Station.csv"));
}

TEST(GeometryEdits, ClipsCompressionsTiesAndConstants)
{
    auto model = memoryModel();
    auto& shots = model->m_shotTable;
    auto& stations = model->m_stationTable;

    setColumn(shots, "C", {5, 15, 25});
    setColumn(stations, "C", {5, 15, 25, 100});
    setColumn(shots, "Sel", {1, 1, 1});
    setColumn(stations, "Sel", {1, 1, 1, 0});
    // Both tables are clipped to 10..20 where Sel is 1. The last station has Sel 0 and keeps its
    // 100.
    model->geomEdit_ClipRange("C", nullptr, 0, "Sel", 1, 1, 1, 10, 20);
    EXPECT_EQ(column(shots, "C"), (std::vector<double>{10, 15, 20}));
    EXPECT_EQ(column(stations, "C"), (std::vector<double>{10, 15, 20, 100}));

    setColumn(shots, "P", {50, 150, 100});
    setColumn(stations, "P", {100, 80, 120, 100});
    // The limits lie 10 percent either side of the average over both tables: 700 / 7 = 100, so
    // values are held within 90 and 110.
    model->geomEdit_ClipPercent("P", nullptr, 0, "", 0, 0, 0, 10);
    EXPECT_THAT(column(shots, "P"), testing::Pointwise(testing::DoubleNear(1e-5), std::vector<double>{90, 110, 100}));
    EXPECT_THAT(column(stations, "P"), testing::Pointwise(testing::DoubleNear(1e-5), std::vector<double>{100, 90, 110, 100}));

    setColumn(shots, "L", {100, 300, 200});
    setColumn(stations, "L", {200, 200, 200, 1000});
    setKilled(stations, 3, 1);
    // Each value moves toward the live average, its distance divided by the factor: 100 becomes
    // 200 - 100 / 2 = 150. The killed station stays out of the average, which would otherwise be
    // 314, yet is compressed too, from 1000 to 600.
    model->geomEdit_CompressRange("L", 2);
    EXPECT_EQ(column(shots, "L"), (std::vector<double>{150, 250, 200}));
    EXPECT_EQ(column(stations, "L"), (std::vector<double>{200, 200, 200, 600}));
    // A factor of zero or NaN cannot divide the distances. It is reported once and the column
    // keeps its values.
    for (const double bad : {0.0, std::nan("")}) {
        auto c = capture([&] { model->geomEdit_CompressRange("L", bad); });
        EXPECT_EQ(c.reports, 1);
        EXPECT_EQ(column(shots, "L"), (std::vector<double>{150, 250, 200}));
    }

    setColumn(shots, "T", {50, 60, 70});
    setColumn(stations, "T", {60, 60, 60, 5000});
    // All rows shift by one amount, so that the average of the live values within 0..100 becomes
    // 50. That average is 60, so 10 is taken off everywhere, including the station at 5000, which
    // the average leaves out.
    model->geom_tieColumns(50, "T", 0, 100);
    EXPECT_EQ(column(shots, "T"), (std::vector<double>{40, 50, 60}));
    EXPECT_EQ(column(stations, "T"), (std::vector<double>{50, 50, 50, 4990}));
    setColumn(shots, "R", {80, 80, 80});
    setColumn(stations, "R", {80, 80, 80, 80});
    // Here the target is the average of another column, 80. T averages 50 after the first tie, so
    // 30 is added.
    model->geom_tieColumns("R", "T", 0, 100);
    EXPECT_EQ(column(shots, "T"), (std::vector<double>{70, 80, 90}));

    // A constant is written to killed rows as well, and the column is created if absent. All rows
    // end up editable afterwards.
    setKilled(shots, 1, 1);
    model->geomEdit_SetToConstant("K", 7);
    EXPECT_EQ(column(shots, "K"), (std::vector<double>{7, 7, 7}));
    EXPECT_EQ(column(stations, "K"), (std::vector<double>{7, 7, 7, 7}));
    EXPECT_EQ(column(shots, "Editable"), (std::vector<double>{1, 1, 1}));
    EXPECT_EQ(column(stations, "Editable"), (std::vector<double>{1, 1, 1, 1}));
}

TEST(GeometryEdits, NonlinearCompressionKeepsSignsAndLeavesFlatColumns)
{
    auto model = memoryModel();
    auto& shots = model->m_shotTable;
    auto& stations = model->m_stationTable;
    const std::vector<double> s0 = {10, 30, 20};
    const std::vector<double> t0 = {20, 0, 40, 25};
    // The reference values worked out by hand: the average over both tables, and m, the mean
    // distance from it, which serves as the unit for the compressed distances.
    const double a = (10 + 30 + 20 + 20 + 0 + 40 + 25) / 7.0;
    double m = 0;
    for (const double v : {10, 30, 20, 20, 0, 40, 25})
        m += std::fabs(v - a);
    m /= 7;
    for (const double factor : {0.0, 2.0}) {
        // The edit works in place, so the columns are set again for each factor.
        setColumn(shots, "N", s0);
        setColumn(stations, "N", t0);
        model->geomEdit_CompressRange_Nonlinear("N", factor);
        const auto s1 = column(shots, "N");
        const auto t1 = column(stations, "N");
        std::vector<double> before = s0;
        before.insert(before.end(), t0.begin(), t0.end());
        std::vector<double> after = s1;
        after.insert(after.end(), t1.begin(), t1.end());
        for (size_t k = 0; k < before.size(); ++k) {
            // For the value 40 the average is 20.71 and m is 9.39, so d = 2.05. With factor 2, g²
            // + 2g = 2.05 gives g = 0.75 and a new value of about 27.7; with factor 0, g is the
            // root 1.43 and the value about 34.2.
            const double d = (before[k] - a) / m;
            // The equation fixes only the size of g, so the side of the average is checked
            // separately.
            EXPECT_EQ(std::signbit(after[k] - a), std::signbit(before[k] - a)) << factor << " " << k;
            const double g = (after[k] - a) / m;
            // g² + factor·|g| = |d|
            EXPECT_NEAR(g * g + factor * std::fabs(g), std::fabs(d), 1e-9) << factor << " " << k;
            if (factor == 0) {
                EXPECT_NEAR(g, std::copysign(std::sqrt(std::fabs(d)), d), 1e-9);
            }
        }
    }

    // The live values are all equal, so their mean distance is 0 and cannot serve as a unit. The
    // column is left alone, the killed row's 99 included.
    setColumn(shots, "F", {5, 5, 5});
    setColumn(stations, "F", {5, 5, 5, 99});
    setKilled(stations, 3, 1);
    model->geomEdit_CompressRange_Nonlinear("F", 1);
    EXPECT_EQ(column(shots, "F"), (std::vector<double>{5, 5, 5}));
    EXPECT_EQ(column(stations, "F"), (std::vector<double>{5, 5, 5, 99}));
}

TEST(GeometryEdits, CopyShiftSmoothInterpolateAndOutliers)
{
    TempDir dir;
    auto model = newModel(dir);
    auto& shots = model->m_shotTable;
    auto& stations = model->m_stationTable;
    const auto shotFolder = (dir / "model" / "ShotTable").string();

    model->geomEdit_Copy("Elevation", "E2");
    // Copy and shift both reach the files as well as the tables, so the shifted value must be
    // found in the table read back from disk and in memory.
    model->geomEdit_Shift("E2", 1);
    EXPECT_TRUE(fs::exists(dir / "model" / "StationTable" / "E2_column.bin"));
    std::shared_ptr<Table> onDisk;
    capture([&] { onDisk = TableFileManager::table_read(shotFolder, "Shot"); });
    EXPECT_EQ(cell(onDisk, "E2", 2), 121);
    EXPECT_EQ(cell(shots, "E2", 2), 121);

    // Outliers: killed rows end at 0, live rows hold their deviation from the smoothed grid.
    setKilled(shots, 1, 1);
    model->geomEdit_ComputeOutlier("Elevation", "Out", 30);
    ASSERT_TRUE(model->grid_exists("Out"));
    EXPECT_EQ(cell(shots, "Out", 1), 0);
    for (const auto& table : {shots, stations})
        for (size_t r = 0; r < table->row_count(); ++r) {
            // Shot 1 was killed above and holds 0, so the deviation formula does not apply to it.
            if (table == shots && r == 1)
                continue;
            const double expected = cell(table, "Elevation", r) -
                                    model->grid_value("Out", cell(table, "Easting", r), cell(table, "Northing", r));
            EXPECT_NEAR(cell(table, "Out", r), expected, 1e-4) << table->name() << r;
        }
    capture([&] { onDisk = TableFileManager::table_read(shotFolder, "Shot"); });
    EXPECT_EQ(cell(onDisk, "Out", 0), cell(shots, "Out", 0));

    // Invalid values: killed and out-of-range rows take the grid of the valid ones.
    setColumn(shots, "D", {10, 10, 999});
    // Two kinds of invalid row: shot 2 is out of range with 999, while station 1 holds 50, within
    // range but killed. The remaining values are all 10, so the grid gives 10 for both.
    setColumn(stations, "D", {10, 50, 10, 10});
    setKilled(stations, 1, 1);
    EXPECT_TRUE(model->geomEdit_InterpolateInvalid("D", 0, 100));
    EXPECT_THAT(column(shots, "D"), testing::Pointwise(testing::DoubleNear(1e-5), std::vector<double>{10, 10, 10}));
    EXPECT_THAT(column(stations, "D"), testing::Pointwise(testing::DoubleNear(1e-5), std::vector<double>{10, 10, 10, 10}));
    // The column must be in both tables; with the stations' copy gone the edit returns false.
    stations->column_drop("D");
    EXPECT_FALSE(model->geomEdit_InterpolateInvalid("D", 0, 100));

    // Smoothing overwrites killed rows with grid values.
    setColumn(shots, "S", {100, 5000, 100});
    setColumn(stations, "S", {100, 100, 100, 100});
    auto c = capture([&] { model->geomEdit_Smooth("S", 600); });
    EXPECT_TRUE(c.printed("Model_Base::geomEdit_Smooth  name S radius 600 interp->SmoothRadiusInBins 13")) << c.out;
    EXPECT_NEAR(cell(shots, "S", 1), 100, 1e-3);
    EXPECT_TRUE(fs::exists(dir / "model" / "ShotTable" / "S_column.bin"));
}

TEST(GeometryEdits, PolygonSmoothingRebuildsOneSideFromTheOther)
{
    auto model = memoryModel();
    setColumn(model->m_shotTable, "S", {500, 100, 100});
    setColumn(model->m_stationTable, "S", {100, 100, 100, 100});
    // The rectangle holds shot 0 alone. With mode 1 the rows inside are replaced by a grid built
    // from the rows outside, so its own 500 does not count; the other rows must keep their values
    // exactly.
    model->geomEdit_Smooth("S", rectangle(15, 15, 25, 25), 1, 600);
    EXPECT_NEAR(cell(model->m_shotTable, "S", 0), 100, 1e-3);
    EXPECT_EQ(column(model->m_shotTable, "S")[1], 100);
    EXPECT_EQ(column(model->m_stationTable, "S"), (std::vector<double>{100, 100, 100, 100}));
}

TEST(GeometryColumns, InitSavesAndReadRestoresAColumn)
{
    TempDir dir;
    auto model = newModel(dir);
    model->geom_columnInit("I", 3);
    EXPECT_TRUE(fs::exists(dir / "model" / "ShotTable" / "I_column.bin"));
    EXPECT_TRUE(fs::exists(dir / "model" / "StationTable" / "I_column.bin"));
    // setColumn changes just the tables in memory. The 9s are therefore lost when the column is
    // read back, and the saved 3s return.
    setColumn(model->m_shotTable, "I", {9, 9, 9});
    setColumn(model->m_stationTable, "I", {9, 9, 9, 9});
    capture([&] { model->geom_columnRead("I"); });
    EXPECT_EQ(column(model->m_shotTable, "I"), (std::vector<double>{3, 3, 3}));
    EXPECT_EQ(column(model->m_stationTable, "I"), (std::vector<double>{3, 3, 3, 3}));

    // A model without a folder neither saves nor reads columns.
    auto memory = memoryModel();
    memory->geom_columnInit("I", 4);
    // With no file to read, the call must keep the values in memory rather than clear them.
    memory->geom_columnRead("I");
    EXPECT_EQ(column(memory->m_shotTable, "I"), (std::vector<double>{4, 4, 4}));
}
