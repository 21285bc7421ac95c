// The export folder of a sparse volume, each file written straight from the volume, holds the
// bytes the whole-record saves wrote (kept in tests/data/golden), and its planes and chunks read
// back as the volume's own.

#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/RecordStream.h"
#include "Shared/Disk/Partial3D_Disk.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include "Capture.h"
#include "FailingSave.h"
#include "FileContents.h"
#include "GoldenFile.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// 7 × 5 columns of 4 samples, every third column absent.
std::shared_ptr<Partial3D_Float> volume()
{
    auto v = Partial3D_Float::instance(7, 5, 4);
    std::vector<float> c(4);
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 5; ++j) {
            if ((i * 5 + j) % 3 == 2)
                continue;
            for (int k = 0; k < 4; ++k)
                c[static_cast<size_t>(k)] = 0.125f * static_cast<float>(i * 100 + j * 10 + k) - 3.0f;
            v->insert(i, j, c.data());
        }
    return v;
}

} // namespace

TEST(ExportBytes, FolderAsTheWholeRecordSavesWroteIt)
{
    TempDir dir;
    auto v = volume();
    const std::string folder = (dir / "export").string();
    capture([&] { v->export_to_disk(folder, 3); });
    EXPECT_TRUE(sameAsGolden("partial3d_export.bin", folderImage(folder)));

    Partial3D_Disk disk(folder);
    auto flags = Array_Bool_2D::instance(7, 5);
    auto expected = Array_Float_2D::instance(7, 5);
    auto mask = Array_Bool_2D::instance(7, 5);
    for (int k = 0; k < 4; ++k) {
        auto plane = disk.plane_3(k, flags);
        ASSERT_TRUE(plane);
        v->extractPlane3(k, expected, mask, 0);
        for (int i = 0; i < 7; ++i)
            for (int j = 0; j < 5; ++j) {
                EXPECT_EQ(plane->m_data[i][j], expected->m_data[i][j]);
                EXPECT_EQ(flags->m_data[i][j], v->valid(i, j));
            }
    }
    auto rowFlags = Array_Bool_1D::instance(5);
    auto plane1 = disk.plane_1(4, rowFlags);
    ASSERT_TRUE(plane1);
    EXPECT_EQ(plane1->m_data[1][3], v->get(4, 1, 3));
    auto block = disk.chunk(0, 6, 0, 4);
    ASSERT_TRUE(block);
    for (int i = 0; i < 7; ++i)
        for (int j = 0; j < 5; ++j) {
            ASSERT_EQ(block->valid(i, j), v->valid(i, j));
            if (v->valid(i, j)) {
                EXPECT_EQ(block->get(i, j, 3), v->get(i, j, 3));
            }
        }
}

TEST(ExportBytes, AFileWhoseSaveFailsHalfWayKeepsItsOldBytes)
{
    TempDir dir;
    const std::string folder = (dir / "export").string();
    // One chunk of several blocks; the planes are far smaller.
    auto make = [](float offset) {
        auto v = Partial3D_Float::instance(60, 60, 200);
        std::vector<float> c(200);
        for (int i = 0; i < 60; ++i)
            for (int j = 0; j < 60; ++j) {
                for (int k = 0; k < 200; ++k)
                    c[static_cast<size_t>(k)] = offset + static_cast<float>(i + j + k);
                v->insert(i, j, c.data());
            }
        return v;
    };
    capture([&] { make(0)->export_to_disk(folder, 60); });
    const std::string chunk = folder + "/chunk_0_0";
    const std::string before = readFile(chunk);
    ASSERT_GT(before.size(), 2 * RecordStream::BlockBytes);
    const std::string plane = readFile(folder + "/index3_7");
    const auto entries = folderEntries(folder);
    {
        FailingSave failing(before.size() / 2);
        capture([&] { make(1)->export_to_disk(folder, 60); });
        EXPECT_EQ(failing.m_failures, 1);
    }
    EXPECT_EQ(readFile(chunk), before);
    // The rest of the folder stays the old volume too: no plane of the new one beside the old chunk.
    EXPECT_EQ(readFile(folder + "/index3_7"), plane);
    EXPECT_EQ(folderEntries(folder), entries);
}
