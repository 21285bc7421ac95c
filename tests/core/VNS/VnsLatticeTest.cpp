/*
 * Checks two exports that walk a square lattice over the survey area of a small model: synthetic
 * uphole text files and vertical profile collections. The shared model has one slowness
 * throughout, and counts and weights that vary only by level, so expected output can be worked out
 * by hand. The uphole tests split the written text back into blocks and compare the times with the
 * model's own; the profile test loads the saved collection from disk. Both exports are also run on
 * an empty survey area and with refused arguments.
 */
#include "Shared/Base/DataTypeTools.h"
#include "VNS/TomoVNS.h"
#include "VNS/Tools_VNS.h"

#include "Refraction/VerticalProfile_Collection.h"
#include "Refraction/VerticalProfile_Location.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Tables/Table.h"

#include "FileContents.h"
#include "VnsLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Shots and stations over eastings 1200 … 2600 and northings 100 … 400 (none with rows: an
// empty survey area) on a grid of spacing 500, 8 × 3 nodes, every node covered but `hole`.
std::shared_ptr<TomoVNS> latticeModel(const std::string& path, bool rows = true, int holeI = -1, int holeJ = -1)
{
    // With rows false the columns still exist but hold nothing, so the model gets well-formed
    // tables and no survey extent. Both rows share elevation 100, which keeps the surface flat.
    auto table = [&](const std::string& name) {
        auto t = Table::instance(name, rows ? 2 : 0);
        const auto e = t->column_index("Easting", DataType::Float64);
        const auto n = t->column_index("Northing", DataType::Float64);
        const auto z = t->column_index("Elevation", DataType::Float64);
        if (rows) {
            t->putDouble(size_t{0}, e, 1200.0);
            t->putDouble(size_t{0}, n, 100.0);
            t->putDouble(size_t{1}, e, 2600.0);
            t->putDouble(size_t{1}, n, 400.0);
            t->putDouble(size_t{0}, z, 100.0);
            t->putDouble(size_t{1}, z, 100.0);
        }
        return t;
    };
    auto grid = std::make_shared<ModelGrid>();
    grid->set(0, 0, 500, 0, 8, 3);
    auto c = grid->arrayBool2D_get("RayPath_Coverage", false);
    // The default hole of (-1, -1) matches no index and leaves all 24 nodes covered.
    for (int i = 0; i < 8; ++i)
        for (int j = 0; j < 3; ++j)
            c->put(i, j, !(i == holeI && j == holeJ));
    if (!path.empty())
        fs::create_directories(path);
    std::shared_ptr<TomoVNS> model;
    capture([&] { model = std::make_shared<TomoVNS>(path, "V", table("Shot"), table("Station"), grid, list({0, 10, 30})); });
    // Slowness 0.5 is a velocity of 1000 / 0.5 = 2000 and makes the time to depth z simply 0.5 z.
    // Count (3, 4, 5) and weight (0, 0.25, 0.5) differ by level, so a mixed-up level or array
    // shows in the checks.
    fillArray(*model, "Slowness", [](int, int, int) { return 0.5f; });
    fillArray(*model, "Count", [](int, int, int k) { return 3.0f + k; });
    fillArray(*model, "Weight", [](int, int, int k) { return 0.25f * k; });
    return model;
}

std::pair<double, double> pairOf(const std::string& line)
{
    double a = 0;
    double b = 0;
    // A line that does not parse is reported with its text, but the test goes on with 0 for the
    // fields not read.
    EXPECT_EQ(std::sscanf(line.c_str(), "%lf,%lf", &a, &b), 2) << line;
    return {a, b};
}

} // namespace

TEST(VnsSyntheticUphole, BlocksOfJitteredLatticePoints)
{
    TempDir dir;
    auto m = latticeModel("");
    const std::string path = (dir / "uphole.txt").string();
    ASSERT_TRUE(Tools_VNS::generateSyntheticUphole(m.get(), path, 500, 5, 25, 10, 0, 42u));
    const auto text = readFile(path);
    std::vector<std::string> lines;
    {
        std::string line;
        for (char ch : text) {
            if (ch == '\n') {
                lines.push_back(line);
                line.clear();
            } else {
                line += ch;
            }
        }
        // Text after the last newline would still be held here, so the file has to end with a
        // newline.
        ASSERT_TRUE(line.empty());
    }
    // Blocks: a position line, depth-time lines, an empty line.
    std::set<long> columns;
    size_t blocks = 0;
    for (size_t at = 0; at < lines.size();) {
        const auto [x, y] = pairOf(lines[at]);
        // Rounding undoes the jitter: a point moved by less than half the spacing still falls to
        // its own column, as 1130 / 500 = 2.26 gives 2.
        columns.insert(std::lround(x / 500));
        ++blocks;
        size_t k = at + 1;
        for (; k < lines.size() && !lines[k].empty(); ++k) {
            const auto [z, t] = pairOf(lines[k]);
            float model = 0;
            ASSERT_TRUE(m->computeTimeToDepth(x, y, z, model));
            // The time must agree with the model at the jittered position and, separately, with
            // the constant slowness: 7.5 at depth 15.
            EXPECT_NEAR(t, model, 1e-5) << lines[k];
            EXPECT_NEAR(t, 0.5 * z, 1e-3);
        }
        EXPECT_GE(k - at - 1, 2u);
        // The scan must have stopped on an empty line, not at the end of the text, so the last
        // block is closed like the others.
        ASSERT_LT(k, lines.size());
        at = k + 1;
    }
    EXPECT_EQ(columns, (std::set<long>{1, 2, 3, 4, 5, 6}));
    EXPECT_GE(blocks, 6u);

    // The same seed, the same file; noise moves the times.
    const std::string again = (dir / "again.txt").string();
    ASSERT_TRUE(Tools_VNS::generateSyntheticUphole(m.get(), again, 500, 5, 25, 10, 0, 42u));
    EXPECT_EQ(readFile(again), text);
    // The seed stays the same, so the change in the text comes from the noise argument alone.
    ASSERT_TRUE(Tools_VNS::generateSyntheticUphole(m.get(), again, 500, 5, 25, 10, 1, 42u));
    EXPECT_NE(readFile(again), text);
}

TEST(VnsSyntheticUphole, EmptyAndRefusedRuns)
{
    TempDir dir;
    auto m = latticeModel("");
    const std::string empty = (dir / "empty.txt").string();
    // Depths from 50 to 40 leave nothing to write, which still counts as success: the file is
    // created with no bytes.
    ASSERT_TRUE(Tools_VNS::generateSyntheticUphole(m.get(), empty, 500, 50, 40, 10, 0, 1u));
    ASSERT_TRUE(fs::exists(empty));
    EXPECT_EQ(fs::file_size(empty), 0u);

    for (const auto& [spacing, step] : std::vector<std::pair<double, double>>{{0, 10}, {500, 0}, {-1, 10}}) {
        const std::string path = (dir / "refused.txt").string();
        bool ok = true;
        auto c = capture([&] { ok = Tools_VNS::generateSyntheticUphole(m.get(), path, spacing, 5, 25, step, 0, 1u); });
        EXPECT_FALSE(ok);
        EXPECT_EQ(c.reports, 1);
        EXPECT_FALSE(fs::exists(path));
    }

    auto none = latticeModel("", false);
    ASSERT_TRUE(Tools_VNS::generateSyntheticUphole(none.get(), empty, 500, 5, 25, 10, 0, 1u));
    EXPECT_EQ(fs::file_size(empty), 0u);
}

TEST(VnsVerticalProfiles, OneLocationPerCoveredLatticePoint)
{
    TempDir dir;
    const std::string path = (dir / "vns").string();
    auto m = latticeModel(path, true, 3, 1);
    bool ok = false;
    capture([&] { ok = Tools_VNS::verticalProfile_Create(m.get(), "CurrentProfiles", 500); });
    ASSERT_TRUE(ok);
    const std::string file = path + "/VerticalProfiles/CurrentProfiles";
    VerticalProfile_Collection read(file);
    // Lattice columns 1 … 6, rows 0 and 1 on the grid; the cells around node (3, 1) are dropped.
    ASSERT_EQ(read.m_locations.size(), 8u);
    // Six columns by two rows make 12 points; the hole is a corner of the cells starting at (2,
    // 0), (3, 0), (2, 1) and (3, 1), which leaves 8.
    std::set<std::pair<long, long>> points;
    for (const auto& l : read.m_locations) {
        points.insert({std::lround(l->m_x / 500), std::lround(l->m_y / 500)});
        EXPECT_FLOAT_EQ(static_cast<float>(l->m_z), 100.0f);
        const auto v = l->array_get("Velocity");
        const auto e = l->array_get("Elevation");
        const auto c = l->array_get("Count");
        const auto w = l->array_get("Weight");
        for (uint64_t k = 0; k < 3; ++k) {
            EXPECT_FLOAT_EQ(v->get(k), 2000.0f);
            EXPECT_FLOAT_EQ(c->get(k), 3.0f + k);
            EXPECT_FLOAT_EQ(w->get(k), 0.25f * k);
        }
        EXPECT_FLOAT_EQ(e->get(0), 100.0f);
        EXPECT_FLOAT_EQ(e->get(2), 70.0f);
    }
    EXPECT_EQ(points, (std::set<std::pair<long, long>>{{1, 0}, {1, 1}, {4, 0}, {4, 1}, {5, 0}, {5, 1}, {6, 0}, {6, 1}}));

    // Bad names and spacings write nothing.
    for (const std::string name : {"", "a/b", ".."}) {
        auto c = capture([&] { ok = Tools_VNS::verticalProfile_Create(m.get(), name, 500); });
        EXPECT_FALSE(ok) << name;
        EXPECT_EQ(c.reports, 1);
    }
    auto c = capture([&] { ok = Tools_VNS::verticalProfile_Create(m.get(), "Zero", 0); });
    EXPECT_FALSE(ok);
    EXPECT_FALSE(fs::exists(path + "/VerticalProfiles/Zero"));
    // The refused name "a/b" must not leave its parent folder behind either.
    EXPECT_FALSE(fs::exists(path + "/VerticalProfiles/a"));

    // An empty survey area gives an empty collection.
    const std::string emptyPath = (dir / "empty").string();
    auto none = latticeModel(emptyPath, false);
    capture([&] { ok = Tools_VNS::verticalProfile_Create(none.get(), "H500", 500); });
    ASSERT_TRUE(ok);
    VerticalProfile_Collection empty(emptyPath + "/VerticalProfiles/H500");
    EXPECT_TRUE(empty.m_locations.empty());
}
