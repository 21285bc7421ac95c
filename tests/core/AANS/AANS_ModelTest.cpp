/*
 * Checks a gridded model held in memory and in a folder on disk: its files, its serialized record,
 * its named 3D and decimated arrays, and the steps that fill air and water. Most tests build a
 * model with newAans in a temporary folder, put values that encode their own indices into an
 * array, run one operation and compare nodes or bytes. Two models are often compared, one from the
 * folder or a record and the one it came from, so a lost field or a shared array shows. Calls that
 * print or report run inside capture, which lets a test count the reports as well as the results.
 */
#include "AansFixture.h"

#include "Refraction/ModelSaveSet.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/TableFileManager.h"

#include "FileContents.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Lists the columns that have storage, told by a non-null pointer in m_pData. The order is i first
// and then j, the same as in covered, so the two lists can be compared directly without sorting.
std::vector<std::pair<int, int>> allocated(const std::shared_ptr<Partial3D_Float>& a)
{
    std::vector<std::pair<int, int>> cols;
    for (int i = 0; i < a->m_length1; ++i)
        for (int j = 0; j < a->m_length2; ++j)
            if (a->m_pData[i][j])
                cols.emplace_back(i, j);
    return cols;
}

// Builds the expected list for an nx by ny grid by leaving out the uncovered pairs. A 4 by 5 grid
// with the two kHoles gives 20 - 2 = 18 pairs.
std::vector<std::pair<int, int>> covered(int nx, int ny, const std::vector<std::pair<int, int>>& uncovered)
{
    std::vector<std::pair<int, int>> cols;
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j)
            if (std::find(uncovered.begin(), uncovered.end(), std::pair{i, j}) == uncovered.end())
                cols.emplace_back(i, j);
    return cols;
}

// The length is clamped to the size of b, so a file that is too short gives a shorter result and a
// failed comparison instead of a read past the end.
Bytes head(const Bytes& b, size_t n)
{
    return Bytes(b.begin(), b.begin() + static_cast<long>(std::min(n, b.size())));
}

// Writing leaves the position behind the last byte, so it is set back to 0 here; a model
// constructed from the buffer then reads from the start of the record.
std::shared_ptr<Buffer> recordOf(AANS_Model& m)
{
    auto buffer = Buffer::instance(1000);
    m.serialize(buffer);
    buffer->m_position = 0;
    return buffer;
}

// Uncovered columns shared by several tests. The pair {2, 3} lies inside a grid of at least 3 by 4
// columns, which the grids that take this list all have.
const std::vector<std::pair<int, int>> kHoles{{0, 0}, {2, 3}};

} // namespace

// ---- model, record and folder ----------------------------------------------------------------------

TEST(AansModel, NewModelWritesItsFolderAndOpensAgain)
{
    TempDir dir;
    auto m = newAans(dir, aansGrid(4, 5, 50, 0, kHoles));
    ASSERT_TRUE(m);
    EXPECT_EQ(m->m_modelType, "ANS");
    EXPECT_EQ(m->Analysis_Decimation, 5);
    EXPECT_EQ(m->m_options->value_get("m_nodeCountZ", ""), "10");
    EXPECT_EQ(m->m_options->value_get("m_maximumZ", ""), "500.000000");
    EXPECT_EQ(m->m_options->value_get("m_nodeSpacingZ", ""), "20.000000");
    // The labels run from the top node down: ten nodes from 500 every 20 end at 500 - 9 * 20 =
    // 320.
    const auto labels = m->elevation_List();
    ASSERT_EQ(labels.size(), 10u);
    EXPECT_EQ(labels.front(), "500.000000");
    EXPECT_EQ(labels.back(), "320.000000");

    const fs::path folder = dir / "m1";
    // With the folder's lock file, which the model's opening took, and the stamp of its save.
    EXPECT_EQ(folderEntries(folder), (std::set<std::string>{"3D/", "Description.file", "History.txt", "ModelGrid",
                                                         "ShotTable/", "StationTable/", "grids.data",
                                                         "threed.data", FolderLock::FileName,
                                                         ModelSaveSet::StampName}));
    // The arrays of a new model are kept together in "threed.data", so its "3D" folder exists but
    // holds no entry.
    EXPECT_TRUE(folderEntries(folder / "3D").empty());
    // Made, then saved once with its arrays: no reader finds it without them.
    EXPECT_EQ(ModelSaveSet::stamp_read(folder.string()).substr(0, 2), "2 ");
    EXPECT_EQ(allocated(m->threeD_Get("Slowness")), covered(4, 5, kHoles));
    EXPECT_EQ(capture([&] { m->checkAllData(); }).out, "");

    // A second model is read from the folder alone, so the node axis and the gaps in the coverage
    // must have come through the files.
    auto opened = openAans(folder.string());
    EXPECT_EQ(opened->m_nodeCountZ, 10);
    EXPECT_DOUBLE_EQ(opened->m_maximumZ, 500);
    EXPECT_DOUBLE_EQ(opened->m_nodeSpacingZ, 20);
    EXPECT_EQ(opened->m_options->value_get("m_maximumZ", ""), "500.000000");
    EXPECT_EQ(allocated(opened->threeD_Get("Slowness")), covered(4, 5, kHoles));
    EXPECT_EQ(capture([&] { opened->checkAllData(); }).reports, 0);
}

// A folder saved by the base class has neither the node options nor the arrays file. Opening it
// must still give a usable model: ten nodes, zero for the top and the spacing, and a "Slowness"
// array made from the grid.
TEST(AansModel, OpenWithoutNodeKeysOrArraysFile)
{
    TempDir dir;
    const std::string path = (dir / "plain").string();
    fs::create_directory(path);
    capture([&] {
        Model_Base base(path, "plain", flatTable("Shot", 400), flatTable("Station", 400), aansGrid(3, 3));
        base.save_base();
    });
    std::shared_ptr<AANS_Model> m;
    const auto c = capture([&] { m = AANS_Model::instance(path, flatTable("Shot", 400), flatTable("Station", 400)); });
    EXPECT_EQ(m->m_nodeCountZ, 10);
    EXPECT_EQ(m->m_maximumZ, 0.0);
    EXPECT_EQ(m->m_nodeSpacingZ, 0.0);
    // The missing "threed.data" is the file layer's to print; "Slowness" was made on first use.
    EXPECT_NE(c.out.find("threed.data"), std::string::npos);
    ASSERT_TRUE(m->m_threeD.count("Slowness"));
    // With no uncovered columns, 3 by 3 gives nine allocated columns.
    EXPECT_EQ(allocated(m->m_threeD["Slowness"]).size(), 9u);
}

// Fixes the leading bytes of the record and of "threed.data", so a change of layout fails here
// even when reading and writing still agree with one another.
TEST(AansModel, RecordAndArraysFileBytes)
{
    TempDir dir;
    auto m = newAans(dir, aansGrid(3, 3));
    // Four different values, one of them negative, so that two fields written in the wrong order
    // cannot pass.
    m->m_analysisSumWeight = 1.5;
    m->m_analysisSumAbsResidual = 2.5;
    m->m_analysisSumWeightedResidual = -3;
    m->m_analysisCount = 4;
    const Bytes record = written([&] {
        auto b = Buffer::instance(100);
        m->serialize(b);
        return b;
    }());
    Bytes expected{0x0c, 0x46, 0x05, 0x00, 0x02, 0x00, 0x00, 0x00};
    for (double v : {1.5, 2.5, -3.0, 4.0}) {
        // The doubles are copied as they lie in memory, which ties the expected bytes to the byte
        // order of the machine running the test.
        unsigned char raw[8];
        std::memcpy(raw, &v, 8);
        expected.insert(expected.end(), raw, raw + 8);
    }
    for (unsigned char c : {0x9e, 0xaf, 0x70, 0x00, 0x01, 0x00, 0x00, 0x00})
        expected.push_back(c);
    // The expected part is 8 + 4 * 8 + 8 = 48 bytes long. What follows it in the record is not
    // compared.
    EXPECT_EQ(head(record, expected.size()), expected);

    Bytes arrays{0x01, 0x00, 0x00, 0x00, 0x49, 0xc7, 0x0c, 0x00, 0x08, 0x00, 0x00, 0x00};
    for (char c : std::string("Slowness"))
        arrays.push_back(static_cast<unsigned char>(c));
    // These bytes follow the name directly, with no terminator between them; only this leading
    // part of the file is compared.
    for (unsigned char c : {0x8b, 0x67, 0x04, 0x00})
        arrays.push_back(c);
    EXPECT_EQ(head(readBytes((dir / "m1" / "threed.data").string()), arrays.size()), arrays);
}

// A model built from a record has no folder. It must carry options, grids, sums and both kinds of
// array, and calls that would normally reach the disk must leave it unchanged.
TEST(AansModel, RecordCopyHoldsEverythingAndNeverTouchesTheDisk)
{
    TempDir dir;
    auto m = newAans(dir, aansGrid(6, 4, 50, 30, kHoles));
    // Each index contributes a different step to the value, so swapped axes or shifted columns
    // would show in the node by node comparison below.
    fillArray(m->threeD_Get("Slowness"), [](int i, int j, int k) { return 0.5 + i + 0.1 * j + 0.01 * k; });
    fillArray(m->threeD_Get("Weight"), [](int, int, int k) { return k; });
    fillArray(m->decimated_get(5, "AANS_SumX"), [](int i, int, int) { return i + 7; });
    m->m_analysisCount = 12;
    m->m_options->value_put("WaterVelocity", "1500");

    // Taken after the model's own folder is complete and before the copy exists, so a later
    // difference can come only from the copy.
    const auto before = folderEntries(dir / "m1");
    AANS_Model copy(recordOf(*m));
    EXPECT_TRUE(copy.m_path.empty());
    EXPECT_FALSE(copy.m_hasFolder);
    EXPECT_EQ(copy.m_options->value_get("WaterVelocity", ""), "1500");
    EXPECT_EQ(copy.m_grids.size(), m->m_grids.size());
    EXPECT_EQ(copy.m_nodeCountZ, 10);
    EXPECT_EQ(copy.m_analysisCount, 12);
    for (const char* name : {"Slowness", "Weight"}) {
        auto a = m->threeD_Get(name);
        auto b = copy.threeD_Get(name);
        ASSERT_EQ(allocated(a), allocated(b)) << name;
        for (const auto& [i, j] : allocated(a))
            for (int k = 0; k < 10; ++k)
                EXPECT_EQ(a->get(i, j, k), b->get(i, j, k));
    }
    ASSERT_TRUE(copy.decimated_exists(5, "AANS_SumX"));
    // The fill gave block i the value i + 7, so block 1 holds 8.
    EXPECT_EQ(copy.decimated_get(5, "AANS_SumX")->get(1, 0, 3), 8.0f);

    // These calls look up, list and save arrays on a model with an empty path. "Other" is created
    // in memory, yet it has no file name and no file.
    const auto c = capture([&] {
        copy.threeD_Get("Other");
        copy.threeD_List();
        copy.threeD_save();
        copy.save_base();
        EXPECT_EQ(copy.fileName_3D_array("Other"), "");
        EXPECT_FALSE(copy.threeD_Exists("Missing"));
    });
    EXPECT_EQ(c.reports, 0);
    EXPECT_EQ(folderEntries(dir / "m1"), before);
    EXPECT_EQ(folderEntries(dir.path()), std::set<std::string>{"m1/"});
    // This is the path that results from putting "/3D" behind an empty model path, so it would
    // reveal a folder made without checking for one.
    EXPECT_FALSE(fs::exists("/3D"));
}

// A record that fails its check must stop the read with a single report and leave the model at its
// starting values, not half filled. The array readers are held to the same rule for counts the
// buffer cannot satisfy.
TEST(AansModel, BadRecordsGiveOneReportAndAnEmptyModel)
{
    TempDir dir;
    auto m = newAans(dir, aansGrid(3, 3));
    const Bytes good = written([&] {
        auto b = Buffer::instance(100);
        m->serialize(b);
        return b;
    }());
    // One way to spoil a good record: four bytes at offset at are replaced by value, and the
    // report must contain the given text.
    struct Case {
        const char* what;
        size_t at;
        int32_t value;
        const char* report;
    };
    for (const auto& tc : {Case{"magic", 0, 345613, "magic"}, Case{"v1", 4, 1, "bad version"},
                           Case{"v3", 4, 3, "bad version"}}) {
        // Each case starts from a fresh copy, so the damage of one case does not carry over to the
        // next.
        Bytes bytes = good;
        std::memcpy(bytes.data() + tc.at, &tc.value, 4);
        auto buffer = std::make_shared<Buffer>(bytes);
        std::shared_ptr<AANS_Model> bad;
        const auto c = capture([&] { bad = std::make_shared<AANS_Model>(buffer); });
        EXPECT_EQ(c.reports, 1) << tc.what;
        EXPECT_EQ(c.count(tc.report), 1) << tc.what;
        EXPECT_TRUE(bad->m_grids.empty()) << tc.what;
        EXPECT_TRUE(bad->m_threeD.empty()) << tc.what;
        EXPECT_TRUE(bad->m_decimated.empty()) << tc.what;
        // The same defaults as for a folder without node options: ten nodes, zero top and zero
        // spacing.
        EXPECT_EQ(bad->m_nodeCountZ, 10) << tc.what;
        EXPECT_EQ(bad->m_maximumZ, 0.0) << tc.what;
        EXPECT_EQ(bad->m_nodeSpacingZ, 0.0) << tc.what;
    }

    // An arrays record whose count runs past the bytes left: one report, nothing allocated.
    auto huge = Buffer::instance(16);
    huge->putInt32(2000000000);
    huge->putInt32(0);
    huge->m_position = 0;
    const auto c = capture([&] { m->threeD_unserialize(huge); });
    EXPECT_EQ(c.reports, 1);
    // The model held "Slowness" before the call, so the empty map shows that a failed read also
    // drops the arrays held until then.
    EXPECT_TRUE(m->m_threeD.empty());
    auto cut = Buffer::instance(8);
    // The count promises one array, but no array was written behind it.
    cut->putInt32(1);
    cut->m_position = 0;
    EXPECT_EQ(capture([&] { m->decimated_unserialize(cut); }).reports, 1);
}

// Separates three choices: which arrays a clone takes, which arrays a save writes, and whether
// saveToPath moves the model to the new folder.
TEST(AansModel, CloneAndSaveToPath)
{
    TempDir dir;
    auto m = newAans(dir, aansGrid(4, 4));
    fillArray(m->threeD_Get("Slowness"), [](int, int, int) { return 0.5; });
    for (const char* name : {"Weight", "Count"})
        m->threeD_Get(name);
    m->decimated_get(5, "Prior_Minus0");

    auto copy = m->clone(true);
    // Of the three 3D arrays the clone takes "Slowness" alone, while the decimated array comes
    // along.
    EXPECT_EQ(copy->m_threeD.size(), 1u);
    EXPECT_TRUE(copy->m_threeD.count("Slowness"));
    EXPECT_TRUE(copy->decimated_exists(5, "Prior_Minus0"));
    // Writing to the copy and then reading the source proves that the two do not share storage.
    copy->threeD_Get("Slowness")->put(1, 1, 2, 9.0f);
    EXPECT_EQ(m->threeD_Get("Slowness")->get(1, 1, 2), 0.5f);

    // The source writes only "Slowness" until its list is cleared.
    capture([&] { m->threeD_save(); });
    // The file starts with the number of arrays, and for counts this small the first byte alone
    // shows it: 1 with the list in force, then 3 for "Slowness", "Weight" and "Count" once the
    // list is empty.
    EXPECT_EQ(readBytes((dir / "m1" / "threed.data").string())[0], 1);
    m->threeD_serialize_list_clear();
    capture([&] { m->threeD_save(); });
    EXPECT_EQ(readBytes((dir / "m1" / "threed.data").string())[0], 3);

    // Both tables get the four columns first, so the check below can look for a file per column in
    // the target folder.
    for (const auto& t : {m->m_shotTable, m->m_stationTable})
        for (const char* column : {"AANS_Residual", "AANS_Error", "AANS_DirectVelocity", "AANS_DirectVelocity_Count"})
            t->column_index(column, DataType::Float64);
    const std::string other = (dir / "other").string();
    fs::create_directory(other);
    capture([&] { m->saveToPath(other, false); });
    // With false as the second argument the files go to the other folder, but the model keeps its
    // own path. The clone saved with true further down takes the new path.
    EXPECT_EQ(m->m_path, (dir / "m1").string());
    for (const char* f : {"Description.file", "History.txt", "grids.data", "ModelGrid", "threed.data"})
        EXPECT_TRUE(fs::exists(fs::path(other) / f)) << f;
    for (const char* table : {"ShotTable", "StationTable"})
        for (const char* column : {"AANS_Residual", "AANS_Error", "AANS_DirectVelocity", "AANS_DirectVelocity_Count"})
            EXPECT_TRUE(QuandorFileSystem::singleton().file_exists(
                TableFileManager::instance(other + "/" + table, std::string(table) == "ShotTable" ? "Shot" : "Station")
                    ->fileName_Col(column)))
                << table << " " << column;

    // A clone saved into an existing folder opens again.
    capture([&] { copy->saveToPath(other, true); });
    EXPECT_EQ(copy->m_path, other);
    auto reopened = openAans(other);
    // The folder already held the source's 0.5 at this node, so reading 9.0 shows that the clone's
    // save replaced the earlier array.
    EXPECT_EQ(reopened->threeD_Get("Slowness")->get(1, 1, 2), 9.0f);
    EXPECT_EQ(reopened->m_nodeCountZ, 10);
}

// Covers three steps that depend on the node axis: turning an elevation into two nodes and
// weights, filling the air above the surface, and leaving slowness alone when no water bottom is
// known.
TEST(AansModel, NodeAxisWaterAndAir)
{
    TempDir dir;
    auto m = newAans(dir, aansGrid(3, 3), 10, 500, 20, 400);
    // An elevation with the two nodes and weights expected for it. With nodes from 500 every 20,
    // elevation 450 lies (500 - 450) / 20 = 2.5 nodes down, so nodes 2 and 3 share it equally.
    // Above the top the point is held 1e-6 below node 0; at or below node 9 both indices are 9 and
    // the first weight is 1.
    struct Z {
        double elevation;
        int i1, i2;
        double w1, w2;
    };
    for (const auto& z : {Z{600, 0, 1, 1 - 1e-6 / 20, 1e-6 / 20}, Z{450, 2, 3, 0.5, 0.5}, Z{320, 9, 9, 1, 0},
                          Z{100, 9, 9, 1, 0}}) {
        // The outputs start at -1, which no expected index or weight equals, so a value left unset
        // is noticed.
        int32_t i1 = -1, i2 = -1;
        double w1 = -1, w2 = -1;
        m->compute_index_z(z.elevation, i1, i2, w1, w2);
        EXPECT_EQ(i1, z.i1) << z.elevation;
        EXPECT_EQ(i2, z.i2) << z.elevation;
        EXPECT_NEAR(w1, z.w1, 1e-12) << z.elevation;
        EXPECT_NEAR(w2, z.w2, 1e-12) << z.elevation;
    }

    // Air: surface 400 is node 5; nodes 0..4 are air.
    auto s = m->threeD_Get("Slowness");
    // Nodes 0 to 5 start at zero. The surface node 5 takes 0.5 from node 6, and going up each air
    // node is 1.02 times the one below: 0.51 at node 4, 0.5202 at node 3.
    fillArray(s, [](int, int, int k) { return k >= 6 ? 0.5 : 0.0; });
    s->put(0, 0, 0, 3.0f);
    m->setAirSlowness(1.02f);
    EXPECT_FLOAT_EQ(s->get(1, 1, 5), 0.5f);
    EXPECT_FLOAT_EQ(s->get(1, 1, 4), 0.51f);
    EXPECT_FLOAT_EQ(s->get(1, 1, 3), 0.5202f);
    // This node held 3.0 before the call. Growth from below would have given about 0.552, so the
    // result shows that an existing value is kept but limited to 2.5.
    EXPECT_FLOAT_EQ(s->get(0, 0, 0), 2.5f);
    // Started from 2.4 the growth meets the limit: 2.448 at node 4 and 2.497 at node 3, but node 2
    // would reach 2.547 and must be held at 2.5.
    fillArray(s, [](int, int, int k) { return k >= 6 ? 2.4 : 0.0; });
    m->setAirSlowness(1.02f);
    for (int k = 0; k < 5; ++k)
        EXPECT_LE(s->get(2, 2, k), 2.5f);

    // Water: no "WaterBottom" grid leaves the slowness alone.
    fillArray(s, [](int, int, int) { return 1.0; });
    m->setWaterVelocity();
    EXPECT_EQ(s->get(1, 1, 0), 1.0f);
}

TEST(AansModel, WaterVelocityClampedAndOnlyAboveTheBottom)
{
    TempDir dir;
    auto m = newAans(dir, aansGrid(3, 3), 10, 500, 20, 400, "w", 30);
    ASSERT_TRUE(m->grid_exists("WaterBottom"));
    auto s = m->threeD_Get("Slowness");
    // A text for the "WaterVelocity" option and the slowness it must lead to; a null value means
    // the option is absent. 20000 is limited to 9000 and 100 is raised to 800, while the absent
    // option gives 0.2, a velocity of 5000.
    struct W {
        const char* value;
        float slowness;
    };
    for (const auto& w : {W{"20000", 1000.0f / 9000}, W{"100", 1000.0f / 800}, W{nullptr, 0.2f}}) {
        // A new store for each case removes the previous value, without which the case with no
        // option would still find one. The slowness is refilled below for the same reason.
        m->m_options = DataStore::instance();
        if (w.value)
            m->m_options->value_put("WaterVelocity", w.value);
        fillArray(s, [](int, int, int) { return 1.0; });
        m->setWaterVelocity();
        // Water bottom at 370: nodes 0..6 (500..380) lie above it, node 7 (360) below.
        EXPECT_FLOAT_EQ(s->get(1, 1, 6), w.slowness);
        EXPECT_FLOAT_EQ(s->get(1, 1, 0), w.slowness);
        EXPECT_EQ(s->get(1, 1, 7), 1.0f);
    }
}

// ---- arrays --------------------------------------------------------------------------------------

TEST(AansArrays, VelocityViewsAndCreatedArrays)
{
    TempDir dir;
    auto m = newAans(dir, aansGrid(3, 4, 50, 0, kHoles));
    auto s = m->threeD_Get("Slowness");
    // Node 0 has zero slowness, which must come out as velocity 0 and not as a division by zero.
    // The other nodes give 1000 / 0.5 = 2000.
    fillArray(s, [](int, int, int k) { return k == 0 ? 0.0 : 0.5; });
    auto v1 = m->threeD_Get("Velocity");
    auto v2 = m->threeD_Get("Velocity");
    // Velocity is computed anew on each request and is not held by the model. Writing into one
    // result therefore changes neither the other result nor the slowness.
    EXPECT_NE(v1, v2);
    EXPECT_EQ(v1->get(1, 1, 0), 0.0f);
    EXPECT_EQ(v1->get(1, 1, 3), 2000.0f);
    v1->put(1, 1, 3, 7);
    EXPECT_EQ(v2->get(1, 1, 3), 2000.0f);
    EXPECT_EQ(s->get(1, 1, 3), 0.5f);
    EXPECT_FALSE(m->m_threeD.count("Velocity"));

    // Asking whether an array exists must not create it; threeD_Get does create it, zero filled on
    // the covered columns, and returns the same object from then on.
    EXPECT_FALSE(m->threeD_Exists("Fresh"));
    auto fresh = m->threeD_Get("Fresh");
    EXPECT_EQ(allocated(fresh), covered(3, 4, kHoles));
    EXPECT_EQ(fresh->get(2, 2, 9), 0.0f);
    EXPECT_TRUE(m->threeD_Exists("Fresh"));
    EXPECT_EQ(m->threeD_Get("Fresh"), fresh);
    m->threeD_Remove("Fresh");
    EXPECT_FALSE(m->threeD_Exists("Fresh"));

    m->threeD_Copy("Slowness", "Copy");
    EXPECT_EQ(m->threeD_Get("Copy")->get(2, 1, 4), 0.5f);
}

// The list limits what threeD_serialize writes, and an empty list means all held arrays. Reading
// replaces the reader's arrays and does not add to them.
TEST(AansArrays, SerializeListAndCounts)
{
    TempDir dir;
    auto m = newAans(dir, aansGrid(2, 2));
    // The names are added from "A9" down to "A1", so the sorted order found later cannot be the
    // order of insertion.
    for (int n = 0; n < 9; ++n)
        m->threeD_Get("A" + std::to_string(9 - n));
    ASSERT_EQ(m->m_threeD.size(), 10u);
    m->threeD_serialize_list_add("Slowness");
    m->threeD_serialize_list_add("NotHeld");
    // "Slowness" was already listed by newAans and is not entered twice; a name the model does not
    // hold is ignored.
    EXPECT_EQ(m->m_threeD_serialize_list, std::vector<std::string>{"Slowness"});
    auto b = Buffer::instance(100);
    m->threeD_serialize(b);
    EXPECT_EQ(b->getInt32(0), 1);
    EXPECT_EQ(b->getStdString(4), "Slowness");

    m->threeD_serialize_list_clear();
    auto all = Buffer::instance(100);
    m->threeD_serialize(all);
    all->m_position = 0;
    AANS_Model reader(recordOf(*m));
    reader.threeD_unserialize(all);
    std::vector<std::string> names;
    for (const auto& e : reader.m_threeD)
        names.push_back(e.first);
    EXPECT_EQ(names, (std::vector<std::string>{"A1", "A2", "A3", "A4", "A5", "A6", "A7", "A8", "A9", "Slowness"}));
    EXPECT_EQ(all->getInt32(0), 10);
    EXPECT_EQ(all->getStdString(4), "A1");

    auto none = Buffer::instance(8);
    none->putInt32(0);
    none->m_position = 0;
    reader.threeD_unserialize(none);
    // A count of zero is a valid record, and it empties the ten arrays read just before.
    EXPECT_TRUE(reader.m_threeD.empty());
}

TEST(AansArrays, DecimatedArrays)
{
    TempDir dir;
    std::shared_ptr<AANS_Model> m;
    {
        // The local grid pointer ends with this block, so the work below relies on the model
        // keeping its own share of the grid.
        auto grid = aansGrid(103, 7, 10);
        m = newAans(dir, grid, 4, 500, 20, 400);
    }
    auto d = m->decimated_get(5, "AANS_SumW");
    // 103 columns in blocks of five make 21 blocks, the last with three columns, and 7 rows make
    // 2. Both lengths are one larger than that, while the four node levels are not reduced.
    EXPECT_EQ(d->m_length1, 22);
    EXPECT_EQ(d->m_length2, 3);
    EXPECT_EQ(d->m_length3, 4);
    EXPECT_EQ(m->decimated_coverage(5)->m_length1, 22);
    EXPECT_TRUE(m->decimated_coverage(5)->get(20, 1));
    // Index 21 is the extra place at the end: it has storage in the coverage but no columns behind
    // it.
    EXPECT_FALSE(m->decimated_coverage(5)->get(21, 0));
    EXPECT_TRUE(m->decimated_exists(5, "AANS_SumW"));
    EXPECT_EQ(m->decimated_get(5, "AANS_SumW"), d);

    std::shared_ptr<Partial3D_Float> full;
    const auto c = capture([&] { full = m->decimated_get(1, "Slowness"); });
    // A decimation of 1 is reported, and the caller still gets the full array itself instead of
    // null.
    EXPECT_EQ(c.reports, 1);
    EXPECT_TRUE(c.has("decimation < 2"));
    EXPECT_EQ(full, m->threeD_Get("Slowness"));

    // A value linear in i and j makes the mean of a block equal to the value at its middle, which
    // can be worked out by hand.
    fillArray(m->threeD_Get("Slowness"), [](int i, int j, int k) { return i + 10 * j + k; });
    auto block = m->decimated_get(5, "Prior_Minus0", "Slowness");
    // Block (1, 0): i 5..9, j 0..4, mean i + 10 j = 7 + 20 = 27 at k = 0; the stored value is half.
    EXPECT_NEAR(block->get(1, 0, 0), 27.0 / 2, 1e-4);
    EXPECT_NEAR(block->get(1, 0, 2), 29.0 / 2, 1e-4);
    // Block (20, 1): i 100..102, j 5..6: mean 101 + 55 = 156.
    EXPECT_NEAR(block->get(20, 1, 0), 156.0 / 2, 1e-4);
}

// An array may also lie in its own file under "3D". Such a file is found by name, loaded on first
// use and then treated like the held arrays.
TEST(AansArrays, ArraysStoredApartInThe3DFolder)
{
    TempDir dir;
    auto m = newAans(dir, aansGrid(3, 3));
    auto extra = Partial3D_Float::instance(3, 3, 10);
    std::vector<float> col(10, 4.0f);
    extra->insert(1, 2, col.data());
    auto b = Buffer::instance(100);
    extra->serialize(b);
    QuandorFileSystem::singleton().buffer_save((dir / "m1" / "3D" / "Extra").string(), b, true);
    // A file without bytes does not count as an array, and a name that starts with a dot is left
    // out of the list.
    writeText((dir / "m1" / "3D" / "Empty").string(), "");
    writeText((dir / "m1" / "3D" / ".hidden").string(), "x");

    EXPECT_TRUE(m->threeD_Exists("Extra"));
    EXPECT_FALSE(m->threeD_Exists("Empty"));
    // The list gives "Velocity", then the held arrays by name, then those found only in the
    // folder. Loading "Extra" in the next line moves it in front of "Slowness".
    EXPECT_EQ(m->threeD_List(), (std::vector<std::string>{"Velocity", "Slowness", "Extra"}));
    EXPECT_EQ(m->threeD_Get("Extra")->get(1, 2, 5), 4.0f);
    EXPECT_EQ(m->threeD_List(), (std::vector<std::string>{"Velocity", "Extra", "Slowness"}));

    // Names that are not one path component are held in memory only.
    for (const std::string name : {"../m1/threed.data", "a/b", ".."}) {
        EXPECT_EQ(m->fileName_3D_array(name), "");
        EXPECT_FALSE(m->threeD_Exists(name));
        // Nine columns show that a new array was made from the 3 by 3 grid, not read from the path
        // the name spells.
        EXPECT_EQ(allocated(m->threeD_Get(name)).size(), 9u);
    }
}

TEST(AansArrays, VerticalProfileAndSliceOnARotatedGrid)
{
    TempDir dir;
    auto grid = aansGrid(5, 5, 50, 25, {{4, 4}}, 1000, 2000);
    auto m = newAans(dir, grid, 30, 500, 10, 400);
    // The survey rows lie off this grid: the surface is set here.
    m->grid_get("Elevation")->clear(400.0f);
    // Slowness known as a function of elevation: s = 0.2 + 0.001 * (500 - z).
    fillArray(m->threeD_Get("Slowness"), [](int, int, int k) { return 0.2 + 0.001 * (10.0 * k); });
    // The point lies between nodes 1 and 2 in i and 2 and 3 in j, so four columns contribute. The
    // coordinates come from the grid itself, which takes its rotation and origin into account.
    const double x = grid->nodeX(1.3, 2.6);
    const double y = grid->nodeY(1.3, 2.6);
    auto elev = Array_Float_1D::instance(10);
    auto values = Array_Float_1D::instance(10);
    ASSERT_EQ(elev->m_length, 10u);
    for (int i = 0; i < 10; ++i)
        elev->m_data[i] = 480.0f - 23.7f * i;
    ASSERT_TRUE(m->threeD_verticalProfile("Slowness", x, y, elev, values, false));
    for (int i = 0; i < 10; ++i)
        EXPECT_NEAR(values->m_data[i], 0.2 + 0.001 * (500 - elev->m_data[i]), 1e-5) << i;

    // A corner node uncovered: false, values untouched.
    for (int i = 0; i < 10; ++i)
        values->m_data[i] = -1;
    // The corners around (3.5, 3.5) include the uncovered column (4, 4), which is enough to refuse
    // the profile.
    EXPECT_FALSE(m->threeD_verticalProfile("Slowness", grid->nodeX(3.5, 3.5), grid->nodeY(3.5, 3.5), elev, values,
                                           false));
    EXPECT_EQ(values->m_data[0], -1);

    // Filling runs from the nearest node's surface to the bottom node.
    ASSERT_TRUE(m->threeD_verticalProfile("Slowness", x, y, elev, values, true));
    // With true as the last argument the elevations are output: the 480 put in above is replaced
    // by the surface 400, and the last entry is the bottom node at 210.
    EXPECT_FLOAT_EQ(elev->m_data[0], 400);
    EXPECT_FLOAT_EQ(elev->m_data[9], 500 - 29 * 10);
    EXPECT_NEAR(values->m_data[9], 0.2 + 0.001 * 290, 1e-5);
    // Twelve values against ten elevations: the lengths must match, or the call reports and
    // returns false.
    auto other = Array_Float_1D::instance(12);
    bool ok = true;
    const auto c = capture([&] { ok = m->threeD_verticalProfile("Slowness", x, y, elev, other, true); });
    EXPECT_FALSE(ok);
    EXPECT_TRUE(c.has("invalid length"));

    auto map = m->slice("Slowness", 0);
    // Slice 0 is taken at the surface, not at the top node: elevation 400 is node 10, with
    // slowness 0.3, whereas node 0 holds 0.2.
    EXPECT_NEAR(map->get(2, 2), 0.2 + 0.001 * 100, 1e-5);
    EXPECT_NEAR(map->get(0, 3), 0.2 + 0.001 * 100, 1e-5);
}
