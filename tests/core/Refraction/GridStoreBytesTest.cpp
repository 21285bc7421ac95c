// The model's grid file, written straight from the grids, holds the bytes the whole-record save
// wrote (kept in tests/data/golden), padding included; reading it gives the grids back.

#include "ModelFixture.h"

#include "Shared/Base/RecordStream.h"

#include "Capture.h"
#include "FailingSave.h"
#include "FileContents.h"
#include "GoldenFile.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

TEST(GridStoreBytes, GridFileAsTheWholeRecordSaveWroteIt)
{
    TempDir dir;
    auto model = newModel(dir);
    int k = 0;
    for (const char* name : {"Alpha", "Beta", "Elevation"}) {
        auto g = model->grid_get(name);
        for (int i = 0; i < g->m_length1; ++i)
            for (int j = 0; j < g->m_length2; ++j)
                g->m_data[i][j] = 0.5f * static_cast<float>(k * 1000 + i * 17 - j * 3) + 1e-4f;
        ++k;
    }
    auto labelled = model->grid_get("Beta");
    labelled->m_name = "beta grid";
    labelled->m_note = "note";
    labelled->m_tag = 7;
    labelled->m_labels = {"one", "two"};
    // A grid of its own sizes, as imports leave them, large enough that the file passes its
    // least size of 20000 bytes.
    model->m_grids["Odd"] = Array_Float_2D::instance(50, 61);
    model->m_grids["Odd"]->m_data[2][3] = -1.5f;
    model->m_grids["Odd"]->m_data[49][60] = 7.25f;
    model->grid_save();
    const std::string path = model->m_path + "/grids.data";
    EXPECT_TRUE(sameAsGolden("model_grids.bin", readFile(path)));

    const auto names = model->grid_list();
    EXPECT_EQ(model->m_grids.size(), names.size());
    EXPECT_EQ(model->grid_get("Beta")->m_labels, (std::vector<std::string>{"one", "two"}));
    EXPECT_EQ(model->grid_get("Odd")->m_data[2][3], -1.5f);
    EXPECT_EQ(model->grid_get("Odd")->m_data[49][60], 7.25f);
    EXPECT_EQ(model->grid_get("Alpha")->m_data[9][9], 0.5f * static_cast<float>(9 * 17 - 27) + 1e-4f);
}

TEST(GridStoreBytes, LabelsBeyondTheAllowanceKeepTheGrownFile)
{
    TempDir dir;
    auto model = newModel(dir);
    // Large enough that the record passes the file's least size, so that the labels overflow
    // the allowance the save sized its buffer with and the buffer grew.
    model->m_grids["Long"] = Array_Float_2D::instance(80, 70);
    auto g = model->grid_get("Long");
    g->m_data[3][4] = 2.5f;
    g->m_labels = {std::string(1500, 'a'), std::string(900, 'b')};
    model->grid_save();
    EXPECT_TRUE(sameAsGolden("model_grids_grown.bin", readFile(model->m_path + "/grids.data")));
    model->grid_read();
    EXPECT_EQ(model->grid_get("Long")->m_labels.size(), 2u);
    EXPECT_EQ(model->grid_get("Long")->m_data[3][4], 2.5f);
}

TEST(GridStoreBytes, ASaveFailingHalfWayKeepsTheOldFile)
{
    TempDir dir;
    auto model = newModel(dir);
    // A grid of several blocks, so that the failure comes between blocks.
    model->m_grids["Big"] = Array_Float_2D::instance(800, 700);
    model->m_grids["Big"]->m_data[799][699] = 3.0f;
    model->grid_save();
    const std::string path = model->m_path + "/grids.data";
    const std::string before = readFile(path);
    ASSERT_GT(before.size(), 2 * RecordStream::BlockBytes);
    const auto entries = folderEntries(model->m_path);

    model->m_grids["Big"]->m_data[0][0] = 4.0f;
    {
        FailingSave failing(before.size() / 2);
        capture([&] { model->grid_save(); });
        EXPECT_TRUE(failing.m_failed);
        EXPECT_GE(failing.m_blocks, 2);
    }
    EXPECT_EQ(readFile(path), before);
    EXPECT_EQ(folderEntries(model->m_path), entries);
    model->grid_read();
    EXPECT_EQ(model->grid_get("Big")->m_data[0][0], 0.0f);
    EXPECT_EQ(model->grid_get("Big")->m_data[799][699], 3.0f);
}
