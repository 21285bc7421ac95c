/*
 * Checks a model of node columns laid over a map grid: how its named arrays are made, derived,
 * saved and read back, and which files a save leaves in the model's folder. Arrays come into being
 * when first asked for, while velocity is computed from slowness at each request. A model with an
 * empty path lives in memory, so many tests use one and touch no disk. The folder tests work in a
 * temporary directory and compare bytes, reopened models and the recorded order of flushes. The
 * last tests cover the tools that lay out node depths, starting velocities and vertical times.
 */
#include "VnsFixture.h"

#include "Refraction/ModelSaveSet.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Geometry/Location.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/Tools_VNS.h"

#include "FileContents.h"
#include "FlushSpy.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sys/stat.h>
#include <thread>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

std::vector<unsigned char> fileBytes(const fs::path& p)
{
    // A file that cannot be opened gives an empty vector, so two absent files would compare equal.
    // A caller comparing two files has to check that one of them is not empty.
    std::ifstream in(p, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

std::vector<unsigned char> bytes(const std::shared_ptr<Buffer>& b, size_t from, size_t count)
{
    std::vector<unsigned char> out;
    for (size_t k = 0; k < count; ++k)
        out.push_back(b->getUnsignedChar(from + k));
    return out;
}

fs::path makeFolder(const TempDir& dir, const std::string& name)
{
    const auto p = dir / name;
    fs::create_directories(p);
    return p;
}

} // namespace

TEST(TomoVNSModel, DepthListConstructorLaysColumnsOverCoverageAndWritesTheFolder)
{
    TempDir dir;
    const auto path = makeFolder(dir, "V");
    auto model = vnsModel(path.string());
    auto nodeZ = model->threeD_Get("NodeZ");
    const float depths[3] = {0, 10, 30};
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j) {
            // The fixture's default grid of 6 by 5 is covered except at two opposite corners, and
            // a column of nodes exists exactly where the grid is covered.
            const bool covered = !((i == 0 && j == 0) || (i == 5 && j == 4));
            ASSERT_EQ(nodeZ->valid(i, j), covered) << i << "," << j;
            if (covered) {
                for (int k = 0; k < 3; ++k)
                    EXPECT_FLOAT_EQ(nodeZ->get(i, j, k), 100 - depths[k]);
            }
        }
    EXPECT_EQ(model->m_nodeCountZ, 3);
    EXPECT_NEAR(model->m_options->value_getDouble("MinZ", 0), 70, 1e-3);
    EXPECT_NEAR(model->m_options->value_getDouble("MaxZ", 0), 100, 1e-3);
    for (const char* name : {"Description.file", "History.txt", "grids.data", "ModelGrid", "threed.data",
                             "ShotTable", "StationTable"})
        EXPECT_TRUE(fs::exists(path / name)) << name;
    // Made, then saved once with its arrays: no reader finds it without them.
    EXPECT_EQ(ModelSaveSet::stamp_read(path.string()).substr(0, 2), "2 ");

    auto empty = vnsModel("", 5, 4, {0, 10, 30}, false);
    // Without coverage there are no columns to take a range from, so the bounds keep their
    // inverted starting values, minimum above maximum.
    EXPECT_DOUBLE_EQ(empty->m_options->value_getDouble("MinZ", 0), 1e10);
    EXPECT_DOUBLE_EQ(empty->m_options->value_getDouble("MaxZ", 0), -1e10);
    // Velocity is listed although it is not stored, and it comes ahead of the stored names.
    EXPECT_EQ(empty->threeD_List(), std::vector<std::string>({"Velocity", "NodeZ"}));
}

TEST(TomoVNSModel, BaseElevationConstructorReachesTheBaseWithExactlyItsNodes)
{
    struct Case {
        double base;
        float bottom;
    };
    // The surface is at 100. Base 0 is reached exactly by the sixth node, while base 80, only 20
    // below the surface, is too shallow: the column is carried down to 50, a depth of 50.
    for (const Case c : {Case{0, 0}, Case{80, 50}}) {
        std::shared_ptr<TomoVNS> model;
        capture([&] {
            model = std::make_shared<TomoVNS>("", "B", flatTable("Shot", 100), flatTable("Station", 100),
                                              coveredGrid(5, 4), 6, 2.0, c.base);
        });
        EXPECT_EQ(model->m_nodeCountZ, 6);
        auto nodeZ = model->threeD_Get("NodeZ");
        EXPECT_EQ(nodeZ->m_length3, 6);
        EXPECT_FLOAT_EQ(nodeZ->get(2, 2, 0), 100);
        EXPECT_NEAR(nodeZ->get(2, 2, 5), c.bottom, 1e-3) << c.base;
        // The last interval must keep some thickness; a bottom node moved onto the base must not
        // land on the one above it.
        EXPECT_GT(nodeZ->get(2, 2, 4), nodeZ->get(2, 2, 5));
    }
}

TEST(TomoVNSArrays, VelocityIsAnIndependentCopyAndNewNamesFollowCoverage)
{
    auto model = vnsModel("");
    auto slowness = model->threeD_Get("Slowness");
    slowness->put(1, 1, 0, 0.5f);
    auto v1 = model->threeD_Get("Velocity");
    auto v2 = model->threeD_Get("Velocity");
    EXPECT_NE(v1, v2);
    // Velocity is 1000 / slowness, here 1000 / 0.5. Each request computes a new array, so writing
    // to one changes neither another copy nor the slowness, and a velocity cannot be set this way.
    EXPECT_FLOAT_EQ(v1->get(1, 1, 0), 2000);
    EXPECT_FLOAT_EQ(v1->get(1, 1, 1), 0); // a slowness of 0 stays 0
    v1->put(1, 1, 0, 7);
    EXPECT_FLOAT_EQ(v2->get(1, 1, 0), 2000);
    EXPECT_FLOAT_EQ(slowness->get(1, 1, 0), 0.5f);

    auto bare = vnsModel("", 5, 4, {0, 10, 30}, false);
    // With its last stored array gone, the model still has to size a new one, 5 by 4 from the grid
    // and 3 from its node count. No node is covered, so the new array has no columns.
    bare->threeD_Remove("NodeZ");
    EXPECT_EQ(bare->threeD_List(), std::vector<std::string>({"Velocity"}));
    auto fresh = bare->threeD_Get("Density");
    EXPECT_EQ(fresh->m_length1, 5);
    EXPECT_EQ(fresh->m_length2, 4);
    EXPECT_EQ(fresh->m_length3, 3);
    EXPECT_EQ(fresh->validCount(), 0);

    std::vector<std::shared_ptr<Partial3D_Float>> got(8);
    std::vector<std::thread> threads;
    // Eight threads ask at once for a name that does not exist yet. Each writes its own slot of
    // got, so the vector needs no lock, and the slots are read after the joins. One shared array
    // must come out, or values written by one thread would be lost to the others.
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([&, t] { got[static_cast<size_t>(t)] = model->threeD_Get("Shared"); });
    for (auto& t : threads)
        t.join();
    for (const auto& g : got)
        EXPECT_EQ(g, got[0]);
}

TEST(TomoVNSArrays, WaterVelocityInterpolationChecksAndLabels)
{
    auto model = vnsModel("", 6, 5, {0, 10, 30});
    auto depth = Array_Float_2D::instance(6, 5);
    auto bottom = Array_Float_2D::instance(6, 5);
    // Node (1, 1) has its top at 100, above the water bottom at 99.9, so only the depth test can
    // keep it unchanged: water has to be deeper than 0.1. At (2, 2) the nodes at 100 and 90 lie
    // above the bottom at 85 and the one at 70 lies below.
    depth->m_data[1][1] = 0.1f;
    depth->m_data[2][2] = 15;
    bottom->m_data[1][1] = 99.9f;
    bottom->m_data[2][2] = 85;
    model->grid_put("WaterDepth", depth);
    model->grid_put("WaterBottom", bottom);
    // A water velocity of 100 is too low to be used and is raised to 800, hence the expected
    // slowness of 1000 / 800.
    model->m_options->value_putDouble("WaterVelocity", 100);
    auto slowness = model->threeD_Get("Slowness");
    slowness->clear(0.25f);
    model->setWaterVelocity();
    EXPECT_FLOAT_EQ(slowness->get(1, 1, 0), 0.25f); // WaterDepth exactly 0.1
    EXPECT_FLOAT_EQ(slowness->get(2, 2, 0), 1000.0f / 800.0f);
    EXPECT_FLOAT_EQ(slowness->get(2, 2, 1), 1000.0f / 800.0f);
    EXPECT_FLOAT_EQ(slowness->get(2, 2, 2), 0.25f); // at or below the water bottom

    auto nodeZ = model->threeD_Get("NodeZ");
    float values[3] = {-1, -1, -1};
    ASSERT_TRUE(model->m_modelGrid->setWorldCoords(20, 20));
    ASSERT_TRUE(model->interpolateArray(nodeZ, values, true));
    EXPECT_FLOAT_EQ(values[0], 100);
    EXPECT_FLOAT_EQ(values[2], 70);
    ASSERT_TRUE(model->m_modelGrid->setWorldCoords(10, 10)); // lower corner (1, 1), upper (2, 2)
    auto partial = Partial3D_Float::instance(6, 5, 3);
    const float col[3] = {1, 2, 3};
    // Three of the four corners around the point get a column and (2, 2) gets none. Interpolation
    // then refuses and leaves the caller's values as they were, so the result must be tested
    // before they are used.
    partial->insert(1, 1, col);
    partial->insert(1, 2, col);
    partial->insert(2, 1, col);
    float kept[3] = {9, 9, 9};
    EXPECT_FALSE(model->interpolateArray(partial, kept, false));
    EXPECT_FLOAT_EQ(kept[0], 9);

    // Both indexes are bad, but the check stops at the first, so y is not mentioned.
    auto c = capture([&] { EXPECT_FALSE(model->check_index(nodeZ, -1, -7)); });
    EXPECT_TRUE(c.printed("TomoVNS::check_index ERROR index x -1"));
    EXPECT_EQ(c.out.find("index y"), std::string::npos);

    const auto labels = model->depth_List();
    EXPECT_EQ(labels, std::vector<std::string>({"1-(0 to 0)", "2-(10 to 10)", "3-(30 to 30)"}));
    // The labels are kept in m_depthList once made, so a later change to NodeZ does not show in
    // them. rangeZ() does see the new value.
    nodeZ->put(2, 2, 2, -500);
    EXPECT_EQ(model->depth_List(), labels);
    EXPECT_FLOAT_EQ(static_cast<float>(model->rangeZ()->m_min), -500);
}

TEST(TomoVNSArrays, DepthLabelsSpanEachLevelsDepthsBelowTheColumnTops)
{
    // Column tops vary; the depth below the top at level 1 runs from 8 to 12.5, at level 2 from
    // 20.49 to 35 (labels round half up). A volume of fewer levels than the model labels the
    // missing ones 0 to 0.
    auto model = vnsModel("", 6, 5, {0, 10, 30});
    auto nodeZ = model->threeD_Get("NodeZ");
    int columns = 0;
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j)
            if (float* c = nodeZ->m_pData[i][j]) {
                c[0] = 100.0f + float(i);
                c[1] = c[0] - 10.0f;
                c[2] = c[0] - 30.0f;
                ++columns;
            }
    ASSERT_GT(columns, 4);
    float* a = nodeZ->m_pData[1][1];
    float* b = nodeZ->m_pData[2][3];
    ASSERT_TRUE(a && b);
    // The extremes of one level come from different columns: a gives 8 and 35, b gives 12.5 and
    // 20.49. The other columns stay at 10 and 30, inside both ranges, so a label made from a
    // single column would fail.
    a[1] = a[0] - 8.0f;
    a[2] = a[0] - 35.0f;
    b[1] = b[0] - 12.5f;
    b[2] = b[0] - 20.49f;
    // The list has to be emptied before the labels are asked for, or labels made earlier could be
    // returned.
    model->m_depthList.clear();
    EXPECT_EQ(model->depth_List(), std::vector<std::string>({"1-(0 to 0)", "2-(8 to 13)", "3-(20 to 35)"}));

    auto shorter = Partial3D_Float::instance(6, 5, 2);
    const float column[2] = {50, 40};
    shorter->insert(3, 3, column);
    // Put straight into the map to replace the model's own array with one of two levels, while
    // m_nodeCountZ stays 3.
    model->m_threeD["NodeZ"] = shorter;
    model->m_depthList.clear();
    EXPECT_EQ(model->depth_List(), std::vector<std::string>({"1-(0 to 0)", "2-(10 to 10)", "3-(0 to 0)"}));
}

TEST(TomoVNSArrays, CheckAllDataPrintsAtMost19LinesPerKind)
{
    auto model = vnsModel("", 8, 6, {0, 10});
    model->m_threeD["Holes"] = Partial3D_Float::instance(8, 6, 2); // 46 covered nodes lack a column
    model->m_threeD["Holes2"] = Partial3D_Float::instance(8, 6, 2);
    auto c = capture([&] { model->checkAllData(); });
    // The limit counts for each array by name: the second one gets its own 19 lines although the
    // first has used up its share.
    EXPECT_EQ(c.linesStartingWith("TomoVNS::checkAllData() bad1   name  Holes  x"), 19);
    EXPECT_EQ(c.linesStartingWith("TomoVNS::checkAllData() bad1   name  Holes2  x"), 19);
    EXPECT_EQ(c.reports, 0);
}

TEST(TomoVNSRecord, LayoutRoundTripAndOlderVersions)
{
    auto model = vnsModel("");
    model->threeD_Get("Slowness")->clear(0.5f);
    model->decimated_get(6, "Change")->clear(3);
    model->m_errorSumWeight = 1;
    model->m_errorSumAbs = 2;
    model->m_errorSumWeighted = 3;
    model->m_errorCount = 4;
    auto buffer = Buffer::instance(1000);
    model->serialize(buffer);
    // The record opens with the magic number and the version, 3, each four bytes with the low byte
    // first. The four error sums follow as doubles from byte 8, so the base's part starts at 8 + 4
    // * 8 = 40.
    EXPECT_EQ(bytes(buffer, 0, 8), std::vector<unsigned char>({0x8e, 0xad, 0x89, 0, 3, 0, 0, 0}));
    for (int k = 0; k < 4; ++k)
        EXPECT_DOUBLE_EQ(buffer->getDouble(8 + 8 * static_cast<uint64_t>(k)), k + 1.0);
    EXPECT_EQ(bytes(buffer, 40, 8), std::vector<unsigned char>({0x9e, 0xaf, 0x70, 0, 1, 0, 0, 0}));

    // Writing leaves the position at the end; the reading constructor starts from the current
    // position, so it is set back first.
    buffer->m_position = 0;
    auto copy = std::make_shared<TomoVNS>(buffer);
    EXPECT_EQ(copy->m_nodeCountZ, 3);
    EXPECT_EQ(copy->threeD_List(), model->threeD_List());
    EXPECT_FLOAT_EQ(copy->threeD_Get("Slowness")->get(3, 3, 2), 0.5f);
    EXPECT_FLOAT_EQ(copy->threeD_Get("NodeZ")->get(3, 3, 2), 70);
    EXPECT_TRUE(copy->decimated_exists(6, "Change"));
    EXPECT_DOUBLE_EQ(copy->m_errorCount, 4);
    EXPECT_TRUE(copy->m_path.empty());

    // Older versions: the same record with the statistics cut out (1) or the decimated block
    // left to read as nothing (2).
    for (int version : {1, 2}) {
        auto old = Buffer::instance(1000);
        old->putInt32(TomoVNS::RecordMagic);
        old->putInt32(version);
        // The order of these calls is the layout: statistics, then the base's part, then the
        // arrays. The record stops there, without decimated arrays, which a reader of versions 1
        // and 2 must not expect.
        if (version == 2)
            for (int k = 0; k < 4; ++k)
                old->putDouble(7);
        model->serialize_base(old);
        model->threeD_serialize(old);
        old->m_position = 0;
        auto m = std::make_shared<TomoVNS>(old);
        // Version 1 holds no statistics, so the sum keeps its tiny starting value 1e-20; version 2
        // gives back the 7 written above.
        EXPECT_DOUBLE_EQ(m->m_errorSumAbs, version == 1 ? 1e-20 : 7);
        EXPECT_TRUE(m->m_decimated.empty());
        EXPECT_FLOAT_EQ(m->threeD_Get("Slowness")->get(3, 3, 2), 0.5f);
    }

    // A wrong magic with a good version, then a good magic with a version one too high. Each is
    // reported once, and construction still finishes, with no arrays and no grids.
    for (const auto& [magic, version, message] :
         {std::tuple<int32_t, int32_t, std::string>{123, 3, "magic"}, {TomoVNS::RecordMagic, 4, "bad version"}}) {
        auto bad = Buffer::instance(100);
        bad->putInt32(magic);
        bad->putInt32(version);
        bad->m_position = 0;
        std::shared_ptr<TomoVNS> m;
        auto c = capture([&] { m = std::make_shared<TomoVNS>(bad); });
        EXPECT_EQ(c.count(message), 1);
        EXPECT_EQ(c.reports, 1);
        EXPECT_TRUE(m->m_threeD.empty());
        EXPECT_TRUE(m->m_grids.empty());
    }
}

TEST(TomoVNSRecord, ThreeDFileLayoutListsAndDamage)
{
    TempDir dir;
    const auto path = makeFolder(dir, "V");
    auto model = vnsModel(path.string());
    model->threeD_Get("Slowness");
    model->threeD_Get("Count");
    // Count is removed before the save, so the file's leading number is 2. Stored names come in
    // sorted order, which puts NodeZ first.
    model->threeD_Remove("Count");
    model->threeD_save();
    const auto file = fileBytes(path / "threed.data");
    const std::vector<unsigned char> head = {0x02, 0, 0, 0, 0x49, 0xc7, 0x0c, 0, 0x05, 0, 0, 0, 'N', 'o', 'd', 'e', 'Z',
                                             0x8b, 0x67, 0x04, 0};
    ASSERT_GE(file.size(), head.size());
    EXPECT_EQ(std::vector<unsigned char>(file.begin(), file.begin() + static_cast<long>(head.size())), head);
    size_t entries = 0;
    // Counts hidden files other than the lock file, since a temporary left over from the save
    // would have a name starting with a dot.
    for (const auto& e : fs::directory_iterator(path))
        entries += e.path().filename().string().rfind(".", 0) == 0 && e.path().filename() != FolderLock::FileName ? 1 : 0;
    EXPECT_EQ(entries, 0u); // no temporary file left (the one hidden file is the folder's lock file)

    model->threeD_Get("Count");
    // Cloning with true leaves the source with a list of arrays to write, Slowness and then NodeZ.
    // The save that follows obeys it, so Count is left out and Slowness comes first in the file.
    auto copy = model->clone(true);
    model->threeD_save();
    auto reread = vnsModel("");
    // The path is set after construction, so that making this model writes nothing into the folder
    // it is about to read.
    reread->m_path = path.string();
    reread->threeD_read();
    EXPECT_EQ(reread->threeD_List(), std::vector<std::string>({"Velocity", "NodeZ", "Slowness"}));
    auto b = fileBytes(path / "threed.data");
    // The first name starts at byte 12, after three four-byte numbers, the last of which is the
    // name's length.
    EXPECT_EQ(std::string(b.begin() + 12, b.begin() + 20), "Slowness");
    // Emptying the list makes the next save write all stored arrays again, Count included.
    model->threeD_serialize_list_clear();
    model->threeD_save();
    reread->threeD_read();
    EXPECT_EQ(reread->threeD_List(), std::vector<std::string>({"Velocity", "Count", "NodeZ", "Slowness"}));

    auto missing = vnsModel("");
    missing->threeD_Remove("NodeZ");
    // Neither array exists now, yet both are named in the list. Writing makes them on the way
    // instead of skipping them, so the count of 2 at the front agrees with what follows it.
    missing->m_threeD_serializeList = {"Slowness", "NodeZ"};
    auto out = Buffer::instance(100);
    missing->threeD_serialize(out);
    EXPECT_EQ(out->getInt32(0), 2);
    EXPECT_TRUE(missing->m_threeD.count("NodeZ"));

    // A cut file and an overstated count keep what could be read, with one report.
    const auto full = fileBytes(path / "threed.data");
    for (size_t cut : {full.size() / 2, full.size()}) {
        auto data = full;
        // Byte 2 of the count is worth 65536 a unit, so 15 there adds 983040 to it. The reader has
        // to stop when the data ends and must not rely on the count.
        if (cut == full.size())
            data[2] = 0x0f; // count 983042
        auto damaged = std::make_shared<Buffer>(data.data(), cut);
        damaged->m_position = 0;
        auto c = capture([&] { reread->threeD_unserialize(damaged); });
        // Whatever was read before the damage is kept, so the map neither ends up empty nor grows
        // past the names known to this model.
        EXPECT_GE(reread->m_threeD.size(), 1u);
        EXPECT_LE(reread->m_threeD.size(), 4u);
        EXPECT_GE(c.reports, 1);
        EXPECT_LE(c.reports, 2);
    }
}

TEST(TomoVNSFolder, ClonesWriteNothingAndSaveToPathMovesOnlyWhenAsked)
{
    TempDir dir;
    const auto path = makeFolder(dir, "V");
    auto model = vnsModel(path.string());
    auto copy = model->clone(false);
    EXPECT_TRUE(copy->m_path.empty());
    // With an empty path, a file name joined to it would land in the working folder or in the
    // root. The number of entries here and the two root names checked below would show such a
    // write.
    const auto cwdBefore = std::distance(fs::directory_iterator(fs::current_path()), fs::directory_iterator());
    capture([&] {
        copy->threeD_save();
        copy->location_reloadAttributes();
        copy->save_base();
    });
    EXPECT_EQ(std::distance(fs::directory_iterator(fs::current_path()), fs::directory_iterator()), cwdBefore);
    EXPECT_FALSE(fs::exists("/threed.data"));
    EXPECT_FALSE(fs::exists("/locations.csv"));

    const auto other = makeFolder(dir, "W");
    // With false the save is a copy elsewhere: later saves still go to the old folder. With true,
    // as further down, the model moves and m_path follows.
    capture([&] { model->saveToPath(other.string(), false); });
    EXPECT_EQ(model->m_path, path.string());
    EXPECT_TRUE(fs::exists(other / "threed.data"));
    EXPECT_TRUE(fs::exists(other / "ShotTable"));

    const auto third = makeFolder(dir, "X");
    capture([&] { model->saveToPath(third.string(), true); });
    EXPECT_EQ(model->m_path, third.string());

    // A model built from a record saves a folder that opens again.
    const auto fourth = makeFolder(dir, "Y");
    capture([&] { copy->saveToPath(fourth.string(), true); });
    std::shared_ptr<TomoVNS> opened;
    auto c = capture([&] { opened = TomoVNS::instance(fourth.string(), flatTable("Shot", 100), flatTable("Station", 100)); });
    EXPECT_EQ(c.reports, 0) << c.out;
    EXPECT_EQ(opened->m_nodeCountZ, 3);
    EXPECT_FLOAT_EQ(opened->threeD_Get("NodeZ")->get(3, 3, 2), 70);
    // An opening reads: the location lists come with the merge's locations, from its opening.
    EXPECT_FALSE(fs::exists(fourth / "locations.csv"));
    // Looked up in the map itself, because threeD_Get would make the array and so hide that the
    // opening had not.
    EXPECT_TRUE(opened->m_threeD.count("VerticalTime"));

    // Opening a folder that does not exist gives one report and does not throw.
    auto c2 = capture([&] { TomoVNS::instance((dir / "none").string(), flatTable("Shot", 100), flatTable("Station", 100)); });
    EXPECT_EQ(c2.reports, 1);
}

TEST(TomoVNSFolder, DecimationAndLocations)
{
    TempDir dir;
    const auto path = makeFolder(dir, "V");
    auto model = vnsModel(path.string(), 13, 7, {0, 10, 30});
    auto mask = model->decimated_coverage(6);
    // Nodes 0, 6 and 12 by 0 and 6 would need 3 by 2; the mask has one more each way.
    EXPECT_EQ(mask->m_length1, 4);
    EXPECT_EQ(mask->m_length2, 3);
    EXPECT_FALSE(mask->get(2, 1)); // (12, 6) is the uncovered corner
    model->m_modelGrid->arrayBool2D_get("RayPath_Coverage", false)->put(12, 6, true);
    // Masks are kept once made. After a change to the coverage they have to be cleared, or the old
    // mask would be handed out again.
    model->m_decimatedCoverage.clear();
    EXPECT_TRUE(model->decimated_coverage(6)->get(2, 1));

    // A decimation below 2 gives a message and the full array itself, not a copy. No decimated
    // Count is stored by this, as the check further down shows.
    auto c = capture([&] { EXPECT_EQ(model->decimated_get(1, "Count"), model->threeD_Get("Count")); });
    EXPECT_EQ(c.count("decimation < 2"), 1);
    model->decimated_get(6, "Slowness")->clear(0.5f);
    auto v = model->decimated_get(6, "Velocity");
    EXPECT_FLOAT_EQ(v->get(1, 1, 0), 2000);
    EXPECT_FALSE(model->decimated_exists(6, "Count"));
    EXPECT_NE(v, model->decimated_get(6, "Velocity"));

    // 1000 / 0.0005 would be 2000000, but the file shows 999999.9375, which is 1000 / 0.001 in
    // float: slowness is held at 0.001 or more before it is divided into 1000.
    model->threeD_Get("Slowness")->clear(0.0005f);
    auto inside = std::make_shared<Location>();
    inside->m_x = 20;
    inside->m_y = 20;
    inside->m_name = "L1";
    auto edge = std::make_shared<Location>();
    // With 13 nodes at spacing 10, x = 120 is the last column, which has no neighbour beyond it to
    // interpolate with. This location is reported, gets no attributes and is left out of the text
    // file.
    edge->m_x = 120;
    edge->m_y = 20;
    edge->m_name = "L2";
    model->m_locations = {inside, edge};
    auto out = capture([&] { model->location_reloadAttributes(); });
    EXPECT_NE(out.out.find("TomoVNS::location_reloadAttribute error coord "), std::string::npos) << out.out;
    const auto text = QuandorTest::readFile((path / "locations.csv").string());
    EXPECT_EQ(text, "20.000000, 20.000000, 100.000000, L1\n"
                    "Node, Elevation, Depth, Velocity, VelChange, Count\n"
                    "0, 100.000000, 0.000000, 999999.937500, 0.000000, 0.000000\n"
                    "1, 90.000000, 10.000000, 999999.937500, 0.000000, 0.000000\n"
                    "2, 70.000000, 30.000000, 999999.937500, 0.000000, 0.000000\n"
                    " \n");
    EXPECT_TRUE(inside->m_attributesLoaded);
    EXPECT_FALSE(edge->m_attributesLoaded);
    EXPECT_TRUE(fs::exists(path / "locations.data"));
}

TEST(ToolsVNS, NodeLayoutsAndStartingVelocities)
{
    auto flat = Array_Float_1D::instance(10);
    Tools_VNS::depth_flat(flat, 2, 1000);
    // The steps grow evenly, and the last, 148.148, is twice the first, 74.074, as the ratio of 2
    // asks. With ratio 1 below, the nine steps are all 10.
    const float expected[10] = {0, 74.074f, 157.407f, 250, 351.852f, 462.963f, 583.333f, 712.963f, 851.852f, 1000};
    for (int k = 0; k < 10; ++k)
        EXPECT_NEAR(flat->get(static_cast<uint64_t>(k)), expected[k], 1e-3);
    Tools_VNS::depth_flat(flat, 1, 90);
    for (int k = 0; k < 10; ++k)
        EXPECT_NEAR(flat->get(static_cast<uint64_t>(k)), 10.0 * k, 1e-4);

    std::shared_ptr<Array_Float_1D> linear;
    auto c = capture([&] { linear = Tools_VNS::depth_linear(25, 75, 500); });
    EXPECT_NE(c.out.find(" maxNodes 22"), std::string::npos);
    ASSERT_EQ(linear->length(), 12u);
    // Steps start at 25 and grow by 5.05. Eleven of them sum to 275 + 55 * 5.05 = 552.75, the
    // first node past 500; ten reach 477.25.
    EXPECT_NEAR(linear->get(11), 552.75, 1e-2);
    EXPECT_NEAR(linear->get(2), 55.05, 1e-3);
    capture([&] { linear = Tools_VNS::depth_linear(10, 10, 100); });
    ASSERT_EQ(linear->length(), 12u);
    // The node at 100 meets the asked depth exactly, and one more still follows it.
    EXPECT_FLOAT_EQ(linear->get(11), 110);
    capture([&] { linear = Tools_VNS::depth_linear(0.5, 0.2, 1); });
    ASSERT_EQ(linear->length(), 6u);
    // Very small steps and depth still give six nodes down to 5, a mean step of 1, not the 0.5 and
    // 0.2 asked for.
    EXPECT_FLOAT_EQ(linear->get(5), 5);

    // Arguments are pairs of step and block thickness, not of step and bottom depth: 20 in steps
    // of 5, then 50 in steps of 10 to 70, then 100 in steps of 20 to 170. That is 4 + 5 + 5 steps
    // and so 15 nodes.
    auto blocks = Tools_VNS::depth_blocks(5, 20, 10, 50, 20, 100);
    const float b[15] = {0, 5, 10, 15, 20, 30, 40, 50, 60, 70, 90, 110, 130, 150, 170};
    ASSERT_EQ(blocks->length(), 15u);
    for (int k = 0; k < 15; ++k)
        EXPECT_FLOAT_EQ(blocks->get(static_cast<uint64_t>(k)), b[k]);

    struct V {
        double top, bottom;
        float v0, v1, v2;
    };
    // The top is limited to 30000 and the bottom to 50000. A bottom slower than the top is
    // replaced by 1.2 times the top: 3000 gives 3600, and 60000, cut to 30000, gives 36000. The
    // middle node at half depth takes the mean.
    for (const V& v : {V{3000, 7000, 3000, 5000, 7000}, V{3000, 2000, 3000, 3300, 3600},
                       V{60000, 1000, 30000, 33000, 36000}, V{60000, 90000, 30000, 40000, 50000}}) {
        auto vel = Tools_VNS::vel_initial(v.top, v.bottom, list({0, 50, 100}));
        ASSERT_EQ(vel->length(), 3u);
        EXPECT_FLOAT_EQ(vel->get(0), v.v0);
        EXPECT_FLOAT_EQ(vel->get(1), v.v1);
        EXPECT_FLOAT_EQ(vel->get(2), v.v2);
    }
    auto bad = capture([&] { EXPECT_EQ(Tools_VNS::vel_initial(1, 2, nullptr)->length(), 5u); });
    EXPECT_TRUE(bad.has("depth is null"));

    auto model = vnsModel("", 5, 4, {0, 10, 30});
    auto nodeZ = model->threeD_Get("NodeZ");
    const float z[3] = {100, 90, 70};
    // Velocities are 1000, 1000 and 3000. The second interval is 20 thick and uses the mean
    // velocity 2000, so it adds 10 and the total is 20; averaging slowness instead would add 13.3.
    const float s[3] = {1, 1, 1.0f / 3.0f};
    nodeZ->insert(2, 2, z);
    model->threeD_Get("Slowness")->insert(2, 2, s);
    capture([&] { Tools_VNS::vertical_time(model.get()); });
    auto t = model->threeD_Get("VerticalTime");
    EXPECT_FLOAT_EQ(t->get(2, 2, 0), 0);
    EXPECT_FLOAT_EQ(t->get(2, 2, 1), 10);
    EXPECT_FLOAT_EQ(t->get(2, 2, 2), 20);
}

// A save to a folder replaces the description, the grids and the arrays' file as one save: the
// same bytes as each saved on its own, each file flushed before the folder, which is flushed once
// for all three after they are renamed. The base's own save does the same for its two files.
TEST(TomoVNSFolder, SaveToPathReplacesItsRecordsWithOneFolderFlush)
{
    TempDir dir;
    const auto path = makeFolder(dir, "V");
    auto model = vnsModel(path.string());
    // The grid and the array get values other than zero, so that the byte comparison below covers
    // real contents.
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 5; ++j)
            model->grid_get("Thickness")->m_data[i][j] = static_cast<float>(3 * i + j) + 0.25f;
    model->threeD_Get("Weight")->clear(0.75f);

    // The reference: each record saved on its own, as before.
    const auto single = fs::canonical(makeFolder(dir, "single"));
    // True moves the model here, so the three single saves below, and save_base() at the end,
    // write into this folder.
    capture([&] { model->saveToPath(single.string(), true); });
    capture([&] {
        model->dataStore_save();
        model->grid_save();
        model->threeD_save();
    });
    const auto together = fs::canonical(makeFolder(dir, "together"));
    const char* const names[] = {"Description.file", "grids.data", "threed.data"};
    // The save goes through a set: its records are written into the set's staging folder in the
    // model folder, and the set's commit moves them (the same files) into place. The first flush
    // of the staging folder that finds the records finds all of them: they were renamed together
    // and the folder flushed once for them, each file flushed before.
    const auto expectOneFlushOfTheSet = [](const FlushSpy& spy, const fs::path& model,
                                           const std::vector<std::string>& records) {
        // Accepts a folder directly inside the model folder whose name starts with the staging
        // prefix; flushes of other folders are left out.
        const auto staged = [&](const std::string& path) {
            const fs::path p(path);
            return p.parent_path() == model && p.filename().string().rfind(ModelSaveSet::StagingPrefix, 0) == 0;
        };
        std::vector<size_t> folders;
        for (size_t k = 0; k < spy.m_flushes.size(); ++k)
            if (spy.m_flushes[k].what == FlushSpy::What::Folder && staged(spy.m_flushes[k].path))
                folders.push_back(k);
        size_t at = 0;
        for (const size_t k : folders) {
            size_t found = 0;
            for (const std::string& name : records)
                found += spy.m_flushes[k].folder.count(name) ? 1 : 0;
            if (found == 0)
                continue;
            // A failed ASSERT leaves this lambda and not the whole test, so the checks after the
            // call still run.
            ASSERT_EQ(found, records.size()) << "the records share one flush of the folder";
            at = k;
            break;
        }
        // Index 0 can serve as not found, because the flush looked for has file flushes before it
        // and so cannot be the first.
        ASSERT_GT(at, 0u) << "no flush of the staging folder found the records";
        const auto& folder = spy.m_flushes[at].folder;
        for (const std::string& name : records) {
            const auto entry = folder.find(name);
            ASSERT_NE(entry, folder.end()) << name;
            // Starts past the end, so a file that was never flushed fails the comparison below.
            // Files are matched by inode because a rename changes the name and keeps the inode.
            size_t flushed = spy.m_flushes.size();
            for (size_t k = 0; k < at; ++k)
                if (spy.m_flushes[k].what == FlushSpy::What::File && spy.m_flushes[k].inode == entry->second)
                    flushed = k;
            EXPECT_LT(flushed, at) << name << " flushed before the folder's flush";
            // The same inode under the final name shows that the flushed file itself was moved
            // into place and not copied, since a copy would need a flush of its own.
            struct stat st {};
            ASSERT_EQ(::stat((model / name).c_str(), &st), 0) << name;
            EXPECT_EQ(st.st_ino, entry->second) << name << " moved into the model folder as it was flushed";
        }
        for (const auto& [name, inode] : folder)
            EXPECT_NE(name[0], '.') << "no temporary left at the folder's flush: " << name;
    };
    {
        FlushSpy spy;
        // False keeps the model in the single folder, where the base's own save is checked later.
        capture([&] { model->saveToPath(together.string(), false); });
        expectOneFlushOfTheSet(spy, together, {names[0], names[1], names[2]});
    }
    for (const char* name : names) {
        // Rules out a match between two absent or empty files.
        EXPECT_GT(fileBytes(single / name).size(), 0u) << name;
        EXPECT_EQ(fileBytes(together / name), fileBytes(single / name)) << name;
    }
    auto c = capture([&] { TomoVNS::instance(together.string(), flatTable("Shot", 100), flatTable("Station", 100)); });
    EXPECT_EQ(c.reports, 0) << c.out;

    // The base's own save, outside any set of the caller's, is a set of its own: its two files
    // and the model grid the same way.
    {
        FlushSpy spy;
        capture([&] { model->save_base(); });
        EXPECT_TRUE(model->save_lastRefusal().empty()) << model->save_lastRefusal();
        expectOneFlushOfTheSet(spy, single, {"Description.file", "grids.data", "ModelGrid"});
    }
    // The base's save has rewritten these files in the single folder, and the contents must still
    // equal those of the combined save.
    EXPECT_EQ(fileBytes(single / "grids.data"), fileBytes(together / "grids.data"));
    EXPECT_EQ(fileBytes(single / "Description.file"), fileBytes(together / "Description.file"));
}
