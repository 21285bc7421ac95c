// The model's array file, written straight from the arrays, holds the bytes the whole-record save
// wrote (kept in tests/data/golden).

#include "VnsFixture.h"

#include "Shared/Base/RecordStream.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include "Capture.h"
#include "FailingSave.h"
#include "FileContents.h"
#include "GoldenFile.h"

#include <gtest/gtest.h>

#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Values that differ per array, column and level, so that a moved byte shows.
void fill(TomoVNS& model)
{
    int a = 0;
    for (const char* name : {"Slowness", "Count", "Weight"}) {
        auto v = model.threeD_Get(name);
        for (int i = 0; i < v->size1(); ++i)
            for (int j = 0; j < v->size2(); ++j)
                if (float* c = v->get(i, j))
                    for (int k = 0; k < v->size3(); ++k)
                        c[k] = 0.25f * static_cast<float>(a * 1000 + i * 100 + j * 10 + k) + 1e-3f;
        ++a;
    }
}

} // namespace

TEST(VnsStoreBytes, ArrayFileAsTheWholeRecordSaveWroteIt)
{
    TempDir dir;
    const fs::path path = dir / "V";
    fs::create_directories(path);
    auto model = vnsModel(path.string(), 7, 5, {0, 10, 30, 60});
    fill(*model);
    model->threeD_Remove("Count");
    model->threeD_Get("Count");
    model->threeD_save();
    EXPECT_TRUE(sameAsGolden("vns_threed_all.bin", readFile((path / "threed.data").string())));
    EXPECT_EQ(folderEntries(path.string()).count("threed.data"), 1u);

    // A save list naming an array the model lacks makes it and writes it in the list's order.
    model->threeD_Remove("Weight");
    model->threeD_serialize_list_add("Slowness");
    model->threeD_serialize_list_add("NodeZ");
    model->m_threeD_serializeList.push_back("Weight");
    model->threeD_save();
    EXPECT_TRUE(model->m_threeD.count("Weight"));
    EXPECT_TRUE(sameAsGolden("vns_threed_list.bin", readFile((path / "threed.data").string())));

    // Read back, the arrays are the ones saved.
    auto reread = vnsModel("", 7, 5, {0, 10, 30, 60});
    reread->m_path = path.string();
    reread->threeD_read();
    EXPECT_EQ(reread->threeD_List(), (std::vector<std::string>{"Velocity", "NodeZ", "Slowness", "Weight"}));
    auto a = model->threeD_Get("Slowness");
    auto b = reread->threeD_Get("Slowness");
    for (int i = 0; i < a->size1(); ++i)
        for (int j = 0; j < a->size2(); ++j) {
            ASSERT_EQ(a->valid(i, j), b->valid(i, j));
            if (a->valid(i, j)) {
                for (int k = 0; k < a->size3(); ++k)
                    EXPECT_EQ(a->get(i, j, k), b->get(i, j, k));
            }
        }
}

TEST(VnsStoreBytes, ASaveFailingHalfWayKeepsTheOldFile)
{
    TempDir dir;
    const fs::path path = dir / "V";
    fs::create_directories(path);
    // Arrays of several blocks, so that the failure comes between blocks.
    std::vector<float> depths;
    for (int k = 0; k < 120; ++k)
        depths.push_back(5.0f * static_cast<float>(k));
    auto model = vnsModel(path.string(), 40, 40, depths);
    fill(*model);
    model->threeD_save();
    const std::string file = (path / "threed.data").string();
    const std::string before = readFile(file);
    ASSERT_GT(before.size(), 2 * RecordStream::BlockBytes);
    const auto entries = folderEntries(path.string());

    model->threeD_Get("Slowness")->get(3, 4)[5] = 99.0f;
    {
        FailingSave failing(before.size() / 2);
        capture([&] { model->threeD_save(); });
        EXPECT_TRUE(failing.m_failed);
        EXPECT_GE(failing.m_blocks, 2);
    }
    EXPECT_EQ(readFile(file), before);
    EXPECT_EQ(folderEntries(path.string()), entries);

    // The object still holds the change that was not saved: it saves nothing, the file as it
    // was, until it has read its folder again. Read again, the same change made again is saved.
    capture([&] { model->threeD_save(); });
    EXPECT_EQ(model->save_lastRefusal(), model->save_unsavedRefusal());
    EXPECT_EQ(readFile(file), before);
    capture([&] {
        TomoVNS fresh(path.string(), flatTable("Shot", 100, 0), flatTable("Station", 100, 0));
        model->takeRead(fresh);
    });
    EXPECT_TRUE(model->m_unsaved.empty());
    EXPECT_NE(model->threeD_Get("Slowness")->get(3, 4)[5], 99.0f);
    model->threeD_Get("Slowness")->get(3, 4)[5] = 99.0f;
    model->threeD_save();
    EXPECT_NE(readFile(file), before);
    EXPECT_EQ(folderEntries(path.string()), entries);
}
