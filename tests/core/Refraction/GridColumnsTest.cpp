/*
 * Turns station and shot columns into grids, copies grids back into columns, samples a column
 * along a line and edits grids in place, checking the results cell by cell. Each test builds its
 * own model, on a temporary folder where saved files matter. The tests hold the shared grid
 * pointers they get from the model, so they can tell an edit in place from a replaced grid. Steps
 * within a test build on each other: killed rows, added columns and edited cells stay in force for
 * the checks below them.
 */
#include "ModelFixture.h"

#include "Refraction/Model_Base_GridInterp.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Grids/Interpolator_Geometry.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Tables/TableFileManager.h"

#include "TestPolygons.h"

#include <gmock/gmock.h>

#include <cmath>
#include <regex>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Writes into the grid it is given, so the model that holds the same pointer sees the new cells at
// once. The callback gets the first index, then the second.
void fill(const std::shared_ptr<Array_Float_2D>& g, const std::function<float(int, int)>& f)
{
    for (int i = 0; i < g->m_length1; ++i)
        for (int j = 0; j < g->m_length2; ++j)
            g->m_data[i][j] = f(i, j);
}

} // namespace

TEST(GridsFromColumns, CreationRulesAndFailures)
{
    auto model = memoryModel();
    // The column exists in the station table alone, which is what makes the five creation calls
    // below fail.
    setColumn(model->m_stationTable, "OnlyStation", {1, 2, 3, 4});
    auto kept = Array_Float_2D::instance(10, 10);
    // The 42 marks this grid: a failed creation must leave both the stored pointer and the
    // contents behind it as they were.
    kept->m_data[0][0] = 42;
    model->grid_put("OnlyStation", kept);
    const auto all = rectangle(-1, -1, 200, 200);
    // One entry for each way to create a grid. The array form returns a pointer, so it is compared
    // with null to give the same yes or no as the others.
    const std::vector<std::pair<std::string, std::function<bool()>>> missing = {
        {"range", [&] { return model->grid_CreateFromTables("OnlyStation", -1e9, 1e9); }},
        {"array", [&] { return model->grid_CreateFromTables_array("OnlyStation", -1e9, 1e9) != nullptr; }},
        {"weighted", [&] { return model->grid_CreateFromTables("OnlyStation", "Elevation", -1e9, 1e9); }},
        {"inside", [&] { return model->grid_CreateFromTables_use_inside_polygon("OnlyStation", all); }},
        {"outside", [&] { return model->grid_CreateFromTables_use_outside_polygon("OnlyStation", all); }},
    };
    for (const auto& [label, create] : missing) {
        EXPECT_FALSE(create()) << label;
        EXPECT_EQ(model->grid_get("OnlyStation"), kept) << label;
        EXPECT_EQ(kept->m_data[0][0], 42) << label;
    }

    // A missing weight column makes the call fail, but not without effect: the column is added to
    // both tables, and the row checked holds 0.
    EXPECT_FALSE(model->grid_CreateFromTables("Elevation", "NoWeight", -1e9, 1e9));
    EXPECT_TRUE(model->m_shotTable->column_exists("NoWeight"));
    EXPECT_TRUE(model->m_stationTable->column_exists("NoWeight"));
    EXPECT_EQ(cell(model->m_shotTable, "NoWeight", 0), 0);

    // Two points enclose no area, so neither the inside nor the outside form accepts the line. The
    // outside form does not treat it as "everything is outside".
    auto line = std::make_shared<Polygon>();
    line->add(0, 0);
    line->add(100, 100);
    EXPECT_FALSE(model->grid_CreateFromTables_use_inside_polygon("Elevation", line));
    EXPECT_FALSE(model->grid_CreateFromTables_use_outside_polygon("Elevation", line));
    EXPECT_FALSE(model->grid_CreateFromTables_use_inside_polygon("Elevation", nullptr));

    // Shot 0 sits on node (2, 2) with 100, station 0 on (1, 1) with 105; rows out of the
    // window or killed stay out.
    setKilled(model->m_stationTable, 0, 1);
    ASSERT_TRUE(model->grid_CreateFromTables("Elevation", 0, 125));
    EXPECT_FLOAT_EQ(model->grid_value("Elevation", 21, 21), 100);
    // Station 0 is killed and the 130 is above the limit of 125, so neither value may be
    // reproduced at its own node. The checks ask only for a difference, since the interpolated
    // value there depends on the other rows.
    EXPECT_NE(model->grid_value("Elevation", 11, 11), 105);
    EXPECT_NE(model->grid_value("Elevation", 81, 81), 130);
    // A window that no row falls into gives false.
    EXPECT_FALSE(model->grid_CreateFromTables("Elevation", 1000, 2000));

    setColumn(model->m_shotTable, "W", {1, 3, 1});
    // The last station gets weight 0, which drops its 130 although the range now admits it. The
    // weight column only steers the gridding and must not become a grid itself.
    setColumn(model->m_stationTable, "W", {1, 1, 1, 0});
    ASSERT_TRUE(model->grid_CreateFromTables("Elevation", "W", -1e9, 1e9));
    EXPECT_FALSE(model->grid_exists("W"));
    EXPECT_FLOAT_EQ(model->grid_value("Elevation", 41, 51), 110);
    EXPECT_NE(model->grid_value("Elevation", 81, 81), 130);

    // With station 0 still killed, shot 0 and its 100 are all that counts inside this square. The
    // grid is therefore 100 even along the far edge j = 9. The outside form reverses the choice:
    // 110 is matched again and 100 is not.
    const auto lowerLeft = rectangle(0, 0, 45, 45);
    ASSERT_TRUE(model->grid_CreateFromTables_use_inside_polygon("Elevation", lowerLeft));
    for (int i = 0; i < 10; ++i)
        EXPECT_FLOAT_EQ(model->grid_get("Elevation")->get(i, 9), 100);
    ASSERT_TRUE(model->grid_CreateFromTables_use_outside_polygon("Elevation", lowerLeft));
    EXPECT_FLOAT_EQ(model->grid_value("Elevation", 41, 51), 110);
    EXPECT_NE(model->grid_value("Elevation", 21, 21), 100);
}

TEST(GridsFromColumns, InterpolatorBinsAndRadius)
{
    auto model = memoryModel(25);
    // The bin count is the whole number of bins in the radius plus one: 600 / 75 gives 8 + 1 = 9,
    // and 1200 / 100 gives 12 + 1 = 13. A radius of 10 is shorter than its bin of 75 and still
    // leaves 1 bin.
    struct Case {
        double radius;
        double bin;
        int bins;
    };
    for (const Case& c : {Case{600, 75, 9}, Case{1200, 100, 13}, Case{10, 75, 1}}) {
        auto interp = model->interpolator(c.radius);
        EXPECT_DOUBLE_EQ(interp->m_binSize, c.bin) << c.radius;
        EXPECT_EQ(interp->SmoothRadiusInBins, c.bins) << c.radius;
    }
}

TEST(GridsFromColumns, InterpolationLevelCountsFailedCriteria)
{
    auto model = memoryModel();
    fill(model->grid_get("Fold"), [](int, int) { return 10.0f; });
    fill(model->grid_get("RayPath_MinOffset"), [](int, int) { return 100.0f; });
    fill(model->grid_get("RayPath_MaxOffset"), [](int, int) { return 2000.0f; });
    // Node (1, 1) breaks all three limits: 2 is below 5, 600 is above 500 and 800 is below 1000,
    // so its level is 3. Node (2, 2) breaks only the first and gets 1.
    model->grid_get("Fold")->m_data[1][1] = 2;
    model->grid_get("RayPath_MinOffset")->m_data[1][1] = 600;
    model->grid_get("RayPath_MaxOffset")->m_data[1][1] = 800;
    model->grid_get("Fold")->m_data[2][2] = 2;
    std::vector<std::shared_ptr<Model_Base_GridInterp>> criteria = {
        Model_Base_GridInterp::instance("Fold", 5, 1e7), Model_Base_GridInterp::instance("RayPath_MinOffset", 0, 500),
        Model_Base_GridInterp::instance("RayPath_MaxOffset", 1000, 1e8), Model_Base_GridInterp::instance("Absent", 0, 1),
        nullptr};
    ASSERT_TRUE(model->grid_PrepInterpolation("InterpolationLevel", criteria));
    auto level = model->grid_get("InterpolationLevel");
    EXPECT_EQ(level->get(1, 1), 3);
    EXPECT_EQ(level->get(2, 2), 1);
    EXPECT_EQ(level->get(5, 5), 0);
    // The preparation stores the grid it found in each criterion. A criterion whose grid does not
    // exist keeps a null pointer, adds nothing to the level and does not cause the grid to be
    // created; a null criterion is passed over.
    EXPECT_EQ(criteria[0]->m_grid, model->grid_get("Fold"));
    EXPECT_FALSE(criteria[3]->m_grid);
    EXPECT_FALSE(model->grid_exists("Absent"));

    // With no usable criterion the call returns false but still clears the level grid. The pointer
    // taken earlier sees the zeros, so the 3 and the 1 from the first run are gone.
    EXPECT_FALSE(model->grid_PrepInterpolation("InterpolationLevel", {Model_Base_GridInterp::instance("Absent", 0, 1)}));
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            ASSERT_EQ(level->get(i, j), 0);
}

TEST(GridsToColumns, CopyStopsBeforeAnyRowAtAMissingValue)
{
    TempDir dir;
    auto model = newModel(dir);
    auto& shots = model->m_shotTable;
    setKilled(shots, 0, 1);
    auto g = model->grid_get("G");
    // Each cell spells out its own node, so a copied value tells where it was read: 11 comes from
    // (1, 1) and 88 from (8, 8).
    fill(g, [](int i, int j) { return static_cast<float>(i * 10 + j); });
    // The third live row: station 2 at (71, 61), node (7, 6).
    auto& stations = model->m_stationTable;
    setKilled(stations, 1, 1);
    g->m_data[7][6] = -9999;
    // The -1 shows whether a row was written. Station 0 comes before the row with the missing
    // value and must keep its -1 too, so the grid values have to be checked before the first
    // write.
    setColumn(stations, "G", {-1, -1, -1, -1});
    auto c = capture([&] { model->grid_CopyToTable("G", 0, stations, true); });
    EXPECT_TRUE(c.printed("Model_Base::grid_CopyToTable 7  6")) << c.out;
    EXPECT_EQ(c.reports, 1);
    for (size_t r = 0; r < 4; ++r)
        EXPECT_EQ(cell(stations, "G", r), -1);
    // The last argument asks for the column to be saved, but a copy that stops must not leave a
    // file either.
    EXPECT_FALSE(fs::exists(dir / "model" / "StationTable" / "G_column.bin"));

    // Puts back the value that fits the pattern, so the same call now succeeds, skips the killed
    // station 1 and writes the column file.
    g->m_data[7][6] = 76;
    model->grid_CopyToTable("G", 0, stations, true);
    EXPECT_EQ(cell(stations, "G", 0), 11);
    EXPECT_EQ(cell(stations, "G", 1), -1);
    EXPECT_EQ(cell(stations, "G", 3), 88);
    EXPECT_TRUE(fs::exists(dir / "model" / "StationTable" / "G_column.bin"));

    // A new grid takes the default; the killed shot keeps its value.
    setColumn(shots, "New", {-5, -5, -5});
    model->grid_CopyToTable("New", 4, shots, false);
    EXPECT_EQ(cell(shots, "New", 0), -5);
    EXPECT_EQ(cell(shots, "New", 1), 4);
    EXPECT_FALSE(fs::exists(dir / "model" / "ShotTable" / "New_column.bin"));

    // The table form writes the editable rows only: inside the lower-left square.
    model->grid_CopyToTables("G", 0.0f, false, rectangle(0, 0, 45, 45), 1, "", 0, 0, 0);
    // Shot 0 is still killed, yet this form writes it, unlike the single-table copy above: it gets
    // 22 from node (2, 2). Shot 2 is outside the square and reads 0.
    EXPECT_EQ(cell(shots, "G", 0), 22);
    EXPECT_EQ(cell(shots, "G", 2), 0);
}

TEST(GridsToColumns, ProfilesSampleLiveRowsAlongTheLine)
{
    auto model = memoryModel();
    // The only 9 belongs to the station killed on the next line. If that row took part, samples
    // near it would move away from 7.
    setColumn(model->m_stationTable, "P", {7, 7, 7, 9});
    setKilled(model->m_stationTable, 3, 1);
    auto c = capture([&] { model->profile_create("P", 0, 0, 90, 90, 10); });
    EXPECT_TRUE(model->m_profileValid);
    // The 10 samples asked for are raised to 50, while the 200 asked for further down stay 200.
    // Fifty samples have 49 gaps, hence the division by 49, and the last sample falls exactly on
    // the end of the line.
    EXPECT_EQ(model->m_profileCount, 50);
    EXPECT_DOUBLE_EQ(model->m_profileLength, std::hypot(90, 90));
    EXPECT_DOUBLE_EQ(model->m_profileStep, std::hypot(90, 90) / 49);
    EXPECT_DOUBLE_EQ(model->m_profileX->get(49), 90);
    for (int k = 0; k < 50; ++k)
        ASSERT_NEAR(model->m_profileValues->get(k), 7, 1e-9) << k;
    EXPECT_TRUE(c.printed("Model_Base::profile_create  name P count 3")) << c.out;
    // The shot table has no such column and must not gain one from being looked at.
    EXPECT_FALSE(model->m_shotTable->column_exists("P"));

    // A line of no length has no direction to sample along. It is reported once and marks the
    // profile invalid, but the arrays still take the requested size and the first value reads 0.
    auto r = capture([&] { model->profile_create("P", 5, 5, 5, 5, 200); });
    EXPECT_EQ(r.reports, 1);
    EXPECT_FALSE(model->m_profileValid);
    EXPECT_EQ(model->m_profileCount, 200);
    EXPECT_EQ(model->m_profileValues->get(0), 0);
}

TEST(GridEdits, RefusalsLeaveGridHistoryAndFolderAlone)
{
    TempDir dir;
    auto model = newModel(dir);
    for (const std::string name : {"Fold", "Fold_2", "FoldCount", "elevation", "V"})
        fill(model->grid_get(name), [](int, int) { return 3.0f; });
    // A copy, not a reference, so it stays as it was whatever the edits append.
    const auto history = model->m_history;
    struct Case {
        std::string grid;
        std::shared_ptr<Polygon> polygon;
        int mode;
        std::string line;
    };
    // The refusal covers names that begin with Fold, not just the exact name, and it depends on
    // case: "Elevation" is refused while "elevation" is edited below. The last entry asks for the
    // inside of a polygon without giving one.
    const std::vector<Case> cases = {
        {"Fold", nullptr, 0, "Model_Base::gridEdit_Prep Fold"},
        {"Fold_2", nullptr, 0, "Model_Base::gridEdit_Prep Fold"},
        {"FoldCount", nullptr, 0, "Model_Base::gridEdit_Prep Fold"},
        {"Elevation", nullptr, 0, "Model_Base::gridEdit_Prep Elevation "},
        {"Missing", nullptr, 0, "Model_Base::gridEdit_Prep not exists Missing"},
        {"V", nullptr, 1, "Model_Base::gridEdit_Prep bad poly options"},
    };
    for (const auto& c : cases) {
        // The 0 only fills in for a grid that does not exist; it is not compared in that case.
        const float before = model->grid_exists(c.grid) ? model->grid_get(c.grid)->get(1, 1) : 0;
        auto out = capture([&] { model->gridEdit_SetConstant(c.grid, c.polygon, c.mode, 9); });
        EXPECT_TRUE(out.printed(c.line)) << c.grid << out.out;
        // A refusal prints its line but does not count as a report.
        EXPECT_EQ(out.reports, 0);
        if (model->grid_exists(c.grid)) {
            EXPECT_EQ(model->grid_get(c.grid)->get(1, 1), before) << c.grid;
        }
        EXPECT_FALSE(model->grid_exists("Missing"));
        EXPECT_EQ(model->m_history, history) << c.grid;
    }
    EXPECT_FALSE(fs::exists(dir / "model" / "History.txt"));
    EXPECT_FALSE(fs::exists(dir / "model" / "grids.data"));

    // An accepted edit does write the grid file, which shows that the file was absent above
    // because of the refusals.
    model->gridEdit_SetConstant("elevation", nullptr, 0, 9);
    EXPECT_EQ(model->grid_get("elevation")->get(4, 4), 9);
    EXPECT_EQ(model->m_history.back(), "Set elevation to value 9.000000, Polygon not used");
    EXPECT_TRUE(fs::exists(dir / "model" / "grids.data"));
}

TEST(GridEdits, PercentClipsRangesAndSavedHistory)
{
    TempDir dir;
    auto model = newModel(dir);
    auto v = model->grid_get("V");
    // The limits are the mean divided by and multiplied by 1 + percent / 100. The first two cases
    // have a mean of 100. A percent of 0 still leaves a narrow band, 99.9 to 100.1, and 150 acts
    // as 99.5, so 10 rises to 100 / 1.995, about 50.1, while 190 stays under 199.5.
    struct Case {
        float percent;
        std::function<float(int, int)> values;
        float lo;
        float hi;
    };
    const std::vector<Case> cases = {
        {0, [](int i, int) { return i % 2 ? 50.0f : 150.0f; }, 99.9f, 100.1f},
        {150, [](int i, int) { return i % 2 ? 10.0f : 190.0f; }, 100 / 1.995f, 190},
        {10, [](int, int) { return -100.0f; }, -110, -110},
    };
    for (const auto& c : cases) {
        fill(v, c.values);
        model->gridEdit_ClipPercent("V", nullptr, 0, c.percent);
        for (int i = 0; i < 10; ++i)
            for (int j = 0; j < 10; ++j) {
                ASSERT_GE(v->m_data[i][j], c.lo - 1e-3f) << c.percent;
                ASSERT_LE(v->m_data[i][j], c.hi + 1e-3f) << c.percent;
            }
    }

    fill(v, [](int i, int) { return i < 5 ? 50.0f : 150.0f; });
    const auto lowerLeft = rectangle(-1, -1, 45, 45);
    model->gridEdit_ClipPercent("V", lowerLeft, 1, 10);
    // The mean comes from the whole grid, not from the polygon: the cells inside are all 50, yet
    // they rise to 100 / 1.1, about 90.9. Cells outside the polygon keep 50 and 150.
    EXPECT_FLOAT_EQ(v->get(2, 2), 100 / 1.1f);
    EXPECT_FLOAT_EQ(v->get(2, 7), 50);
    EXPECT_FLOAT_EQ(v->get(7, 2), 150);
    const size_t n = model->m_history.size();
    ASSERT_GE(n, 3u);
    // An edit ends the history with three entries: a blank one, a date line and the description.
    EXPECT_EQ(model->m_history[n - 3], " ");
    EXPECT_TRUE(std::regex_match(model->m_history[n - 2], std::regex("^[A-Z][a-z]{2} [A-Z][a-z]{2} .*")));
    EXPECT_EQ(model->m_history[n - 1], "Clipped V, 10.000000 percent, Inside polygon");

    // Opening the folder as a second model proves that both the history and the clipped cells
    // reached the disk.
    std::shared_ptr<Model_Base> opened;
    capture([&] { opened = std::make_shared<Model_Base>((dir / "model").string(), nullptr, nullptr); });
    EXPECT_EQ(opened->m_history.back(), "Clipped V, 10.000000 percent, Inside polygon");
    EXPECT_FLOAT_EQ(opened->grid_get("V")->get(2, 2), 100 / 1.1f);

    model->gridEdit_ClipRange("V", lowerLeft, 2, 60, 70);
    // Mode 2 works outside the polygon: the 150 comes down to 70, while the 90.9 inside stays
    // although it is out of the range 60 to 70.
    EXPECT_FLOAT_EQ(v->get(7, 2), 70);
    EXPECT_FLOAT_EQ(v->get(2, 2), 100 / 1.1f);
    EXPECT_EQ(model->m_history.back(), "Clipped V to range 60.000000 to 70.000000, Outside polygon");

    // Mode 2 with a polygon over the whole grid selects nothing, but records and saves.
    const auto before = v->clone();
    model->gridEdit_SetConstant("V", rectangle(-50, -50, 500, 500), 2, 1);
    for (int i = 0; i < 10; ++i)
        for (int j = 0; j < 10; ++j)
            ASSERT_EQ(v->m_data[i][j], before->m_data[i][j]);
    EXPECT_EQ(model->m_history.back(), "Set V to value 1.000000, Outside polygon");

    // The mask narrows to the nodes whose other grid lies outside the range.
    model->gridEdit_Prep("V", nullptr, 0);
    auto other = Array_Float_2D::instance(10, 10);
    other->m_data[3][3] = 5;
    // The mask must first be set up by the preparation call, since this step only narrows it.
    // Without a second grid there is nothing to test against, so every node checked stays
    // selected.
    model->gridEdit_UpdateModFlagUsingRanges(nullptr, -1, 1);
    EXPECT_TRUE(model->m_gridEditMask->get(4, 4));
    model->gridEdit_UpdateModFlagUsingRanges(other, -1, 1);
    // The 5 lies outside -1 to 1 and keeps its node selected; node (4, 4) lies within the range
    // and is dropped.
    EXPECT_TRUE(model->m_gridEditMask->get(3, 3));
    EXPECT_FALSE(model->m_gridEditMask->get(4, 4));
}
