/*
 * Runs the first-layer edits of DelayTimeMath on models kept in a temporary folder. With delay
 * time and refractor velocity fixed, Velocity_0 and Elevation_1 determine each other, so an edit
 * that sets one must recompute the other in both the shot and the station table. folderModel
 * builds and saves a model marked dirty, the edit runs inside capture, and column and dirtyOnDisk
 * then read the outcome from memory and from disk. A model without an enabled branch must come
 * through untouched.
 */
#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "DelayTime/DelayTimeMath.h"
#include "DelayTime/Model_DT.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {


// Rows spread over a 10 × 10 grid of spacing 10, surface flat at 100, one refractor with delay
// time 10 and velocity 2000; a first layer of 1000 that does not yet match the refractor
// elevation, so that every edit must derive the quantity it does not set.
std::shared_ptr<Table> layerTable(const std::string& name, size_t rows, double offset,
                                  const std::function<double(size_t)>& z1)
{
    auto t = Table::instance(name, rows);
    const auto id = static_cast<size_t>(t->column_index(name + "ID", DataType::Int64));
    const auto cols = [&](const char* column) { return static_cast<size_t>(t->column_index(column, DataType::Float64)); };
    const size_t e = cols("Easting"), n = cols("Northing"), z = cols("Elevation"), d = cols("DelayTime_1"),
                 v1 = cols("Velocity_1"), v0 = cols("Velocity_0"), e1 = cols("Elevation_1");
    for (size_t r = 0; r < rows; ++r) {
        // IDs start at 1000, so an ID never equals its row number.
        t->putInt64(r, id, 1000 + static_cast<int64_t>(r));
        // Six points to a line keep all rows inside the grid: shots reach easting 65 and northing
        // 50, stations reach 69 in both.
        t->putDouble(r, e, offset + 12.0 * static_cast<double>(r % 6));
        t->putDouble(r, n, offset + 15.0 * static_cast<double>(r / 6));
        t->putDouble(r, z, 100);
        t->putDouble(r, d, 10);
        t->putDouble(r, v1, 2000);
        t->putDouble(r, v0, 1000);
        t->putDouble(r, e1, z1(r));
    }
    return t;
}

// One location with branches 1 to count enabled. A count of 0 leaves the location without an
// enabled branch, which model_prep refuses as MaxBranch 0.
std::shared_ptr<Branch> branchesUpTo(int32_t count)
{
    auto b = std::make_shared<Branch>();
    auto loc = std::make_shared<BranchLocation>(40, 40);
    for (int32_t n = 1; n <= count; ++n)
        loc->m_enabled->put(n, true);
    b->m_list.push_back(loc);
    return b;
}

struct Folder {
    std::string path;
    std::shared_ptr<Model_DT> model;
};

Folder folderModel(const TempDir& dir, const std::string& name, int32_t branches,
                   const std::function<double(size_t)>& z1 = [](size_t) { return 85.0; })
{
    Folder f{(dir / name).string(), nullptr};
    std::filesystem::create_directories(f.path);
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, 10, 0, 10, 10);
    capture([&] {
        f.model = std::make_shared<Model_DT>(f.path, name, layerTable("Shot", 24, 5, z1),
                                             layerTable("Station", 30, 9, z1), grid);
        f.model->branch_set(branchesUpTo(branches));
        // The flag starts as true and reaches the description file at once, so an edit that should
        // leave the model clean has to clear it there.
        f.model->option_bool_set("ModelDirty", true);
    });
    return f;
}

// "ModelDirty" as the model's description file holds it (-1 when absent).
int32_t dirtyOnDisk(const std::string& path)
{
    // An unreadable description also gives -1, so a failed read cannot pass for a clean model.
    auto store = QuandorFileSystem::singleton().dataStore_read(path + "/Description.file");
    return store ? store->value_getInt32("ModelDirty", -1) : -1;
}

// Values of both tables in one list, the 24 shots first and then the 30 stations, so one loop
// checks them all.
std::vector<double> column(const std::shared_ptr<Model_DT>& model, const std::string& name)
{
    std::vector<double> values;
    for (const auto& t : {model->m_shotTable, model->m_stationTable}) {
        const auto c = static_cast<size_t>(t->column_index(name, DataType::Float64));
        for (size_t r = 0; r < t->row_count(); ++r)
            values.push_back(t->getDouble(r, c));
    }
    return values;
}

// The weathering velocity that puts the refractor h below the surface for delay time 10, V1 2000.
double v0ForDepth(double h)
{
    // This is the thickness formula h = t * V0 * V1 / sqrt(V1^2 - V0^2) solved for V0, with t =
    // 0.01 s. A depth of 15 gives 30000 / 25 = 1200, and a depth of 20 gives 1414.21.
    return 2000 * h / std::sqrt(0.01 * 0.01 * 2000 * 2000 + h * h);
}

using Edit = std::function<void(DelayTimeMath&, const std::shared_ptr<Model_DT>&)>;

} // namespace

TEST(FirstLayerEdits, EachEditSetsOneQuantityAndDerivesTheOther)
{
    // start is Elevation_1 before the edit, while v0 and z1 are the values expected after it.
    // clean tells whether the edit clears ModelDirty, recordsFractions whether it stores the two
    // fractions it is given.
    struct Case {
        std::string label;
        Edit edit;
        double start, v0, z1;
        bool clean;
        bool recordsFractions;
    };
    const double r = 25;
    // 60 percent of 2000 is 1200, which needs a layer 15 thick and so an elevation of 85. The
    // hybrid edit blends thicknesses: 0 takes the given 20, 100 takes the 15 implied by 1200, and
    // 50 takes 17.5, hence 82.5. Compressing a flat refractor leaves it at 85, but Velocity_0
    // still moves from 1000 to the matching 1200.
    const std::vector<Case> cases = {
        {"setV0_Percent", [&](DelayTimeMath& m, auto model) { m.setV0_Percent(model, 60, r); }, 88, 1200, 85, true, false},
        {"setV0_Shortcut", [&](DelayTimeMath& m, auto model) { m.setV0_Shortcut(model, 1200, r); }, 88, 1200, 85, true,
         false},
        {"setZ1_ConstElevation", [](DelayTimeMath& m, auto model) { m.setZ1_ConstElevation(model, 90, 0.1, 0.9); },
         88, 894.43, 90, true, true},
        {"setZ1_SurfaceElevation",
         [&](DelayTimeMath& m, auto model) { m.setZ1_SurfaceElevation(model, 20, r, 0.1, 0.9); }, 88, 1414.21, 80, true,
         true},
        {"setZ1_Hybrid 0", [&](DelayTimeMath& m, auto model) { m.setZ1_Hybrid(model, 1200, 20, 0, r); },
         88, v0ForDepth(20), 80, false, false},
        {"setZ1_Hybrid 100", [&](DelayTimeMath& m, auto model) { m.setZ1_Hybrid(model, 1200, 20, 100, r); }, 88, 1200, 85,
         false, false},
        {"setZ1_Hybrid 50", [&](DelayTimeMath& m, auto model) { m.setZ1_Hybrid(model, 1200, 20, 50, r); },
         88, v0ForDepth(17.5), 82.5, false, false},
        {"setZ1_Shift", [](DelayTimeMath& m, auto model) { m.setZ1_Shift(model, -5); }, 85, v0ForDepth(20), 80, false,
         false},
        {"setZ1_Compress", [](DelayTimeMath& m, auto model) { m.setZ1_Compress(model, 2); }, 85, 1200, 85, false, false},
    };
    TempDir dir;
    int index = 0;
    for (const auto& c : cases) {
        // Edits change the saved model, so each case works in a folder of its own.
        auto f = folderModel(dir, "m" + std::to_string(index++), 1, [&](size_t) { return c.start; });
        ASSERT_EQ(dirtyOnDisk(f.path), 1) << c.label;
        DelayTimeMath math;
        // A new object already holds 0.1 as its minimum fraction, the same value the elevation
        // edits pass. Starting from -1 shows whether an edit really stored it.
        math.m_weatheringMinFraction = -1;
        math.m_weatheringMaxFraction = -1;
        const auto cap = capture([&] { c.edit(math, f.model); });
        EXPECT_EQ(cap.reports, 0) << c.label << cap.out;
        for (const double v : column(f.model, "Velocity_0"))
            EXPECT_NEAR(v, c.v0, 0.01) << c.label;
        for (const double z : column(f.model, "Elevation_1"))
            EXPECT_NEAR(z, c.z1, 0.01) << c.label;
        // The flag is checked in the file and in memory, since the two must agree after an edit.
        EXPECT_EQ(dirtyOnDisk(f.path), c.clean ? 0 : 1) << c.label;
        EXPECT_EQ(f.model->m_options->value_getBool("ModelDirty", true), !c.clean) << c.label;
        EXPECT_EQ(math.m_weatheringMinFraction, c.recordsFractions ? 0.1 : -1) << c.label;
        EXPECT_EQ(math.m_weatheringMaxFraction, c.recordsFractions ? 0.9 : -1) << c.label;
    }
}

TEST(FirstLayerEdits, ShiftAndCompressWorkAroundTheAverageAndKeepDeeperLayersInStep)
{
    TempDir dir;
    // Half the rows at 80, half at 90: the average is 85.
    const auto alternating = [](size_t r) { return r % 2 == 0 ? 80.0 : 90.0; };
    auto f = folderModel(dir, "m", 1, alternating);
    DelayTimeMath math;
    // A factor of 2 halves the distance to the average of 85: 80 becomes 82.5 and 90 becomes 87.5.
    // The depths of 17.5 and 12.5 then give velocities of about 1317 and 1060.
    capture([&] { math.setZ1_Compress(f.model, 2); });
    auto z = column(f.model, "Elevation_1");
    auto v = column(f.model, "Velocity_0");
    for (size_t i = 0; i < z.size(); ++i) {
        const double expected = z[i] < 85 ? 82.5 : 87.5;
        EXPECT_NEAR(z[i], expected, 1e-6) << i;
        EXPECT_NEAR(v[i], v0ForDepth(100 - expected), 1e-6) << i;
    }
    // Works on the compressed values, so 82.5 and 87.5 move to 85 and 90.
    capture([&] { math.setZ1_Shift(f.model, 2.5); });
    z = column(f.model, "Elevation_1");
    for (const double e : z)
        EXPECT_TRUE(std::fabs(e - 85) < 1e-6 || std::fabs(e - 90) < 1e-6) << e;
    // The shifted column is in the folder: a reopened model reads it.
    std::shared_ptr<Model_DT> reopened;
    // The tables handed in hold 0 for Elevation_1, so matching values can only have come from the
    // folder. The comparison is exact, which means storing must not round.
    capture([&] {
        reopened = std::make_shared<Model_DT>(f.path, layerTable("Shot", 24, 5, [](size_t) { return 0.0; }),
                                              layerTable("Station", 30, 9, [](size_t) { return 0.0; }));
    });
    EXPECT_EQ(column(reopened, "Elevation_1"), z);
}

TEST(FirstLayerEdits, ModelWithoutFirstBranchIsLeftUnchanged)
{
    const std::vector<std::pair<std::string, Edit>> edits = {
        {"setV0_Percent", [](DelayTimeMath& m, auto model) { m.setV0_Percent(model, 60, 25); }},
        {"setV0_Shortcut", [](DelayTimeMath& m, auto model) { m.setV0_Shortcut(model, 1500, 25); }},
        {"setZ1_ConstElevation", [](DelayTimeMath& m, auto model) { m.setZ1_ConstElevation(model, 90, 0.2, 0.8); }},
        {"setZ1_SurfaceElevation",
         [](DelayTimeMath& m, auto model) { m.setZ1_SurfaceElevation(model, 20, 25, 0.2, 0.8); }},
        {"setZ1_Hybrid", [](DelayTimeMath& m, auto model) { m.setZ1_Hybrid(model, 1200, 20, 50, 25); }},
        {"setZ1_Shift", [](DelayTimeMath& m, auto model) { m.setZ1_Shift(model, -5); }},
        {"setZ1_Compress", [](DelayTimeMath& m, auto model) { m.setZ1_Compress(model, 2); }},
    };
    TempDir dir;
    auto f = folderModel(dir, "m", 0, [](size_t r) { return 80.0 + static_cast<double>(r % 3); });
    const auto z = column(f.model, "Elevation_1");
    const auto v = column(f.model, "Velocity_0");
    // The edits share one model. Since none may change it, each starts from the same state.
    for (const auto& [label, edit] : edits) {
        DelayTimeMath math;
        const auto cap = capture([&] { edit(math, f.model); });
        EXPECT_EQ(column(f.model, "Elevation_1"), z) << label;
        EXPECT_EQ(column(f.model, "Velocity_0"), v) << label;
        EXPECT_EQ(dirtyOnDisk(f.path), 1) << label;
        // The elevation edits pass 0.2 here, so the initial 0.1 shows that a refused edit does not
        // store its fractions.
        EXPECT_EQ(math.m_weatheringMinFraction, 0.1) << label;
        EXPECT_EQ(cap.reports, 0) << label << cap.out;
        // setV0_Percent works through setV0_Shortcut, so both end with the message of the latter.
        // The elevation edits print only the line from model_prep.
        const bool velocityEdit = label.rfind("setV0_", 0) == 0;
        const std::string expected = std::string("DelayTimeMath::model_prep error MaxBranch 0\n") +
                                     (velocityEdit ? "DelayTimeMath::setV0_Shortcut (model_prep(dt) == false)\n" : "");
        EXPECT_EQ(cap.out, expected) << label;
    }
    // A missing model is refused the same way.
    DelayTimeMath math;
    // Without a model there is no branch count to print, so the MaxBranch line is absent.
    const auto none = capture([&] { math.setV0_Percent(nullptr, 60, 25); });
    EXPECT_EQ(none.out, "DelayTimeMath::setV0_Shortcut (model_prep(dt) == false)\n");
}
