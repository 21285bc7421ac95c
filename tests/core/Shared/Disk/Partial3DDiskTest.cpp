#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Disk/Partial3D_Disk.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Capture.h"
#include "FileContents.h"
#include "RecordBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

using Volume = std::shared_ptr<Partial3D_Float>;

float sampleAt(int i, int j, int k)
{
    return static_cast<float>(i * 1000 + j) + 0.25f * static_cast<float>(k);
}

Volume patterned(int n1, int n2, int n3)
{
    auto v = Partial3D_Float::instance(n1, n2, n3);
    std::vector<float> c(static_cast<size_t>(n3));
    for (int i = 0; i < n1; ++i)
        for (int j = 0; j < n2; ++j) {
            if ((i + 3 * j) % 5 == 0)
                continue;
            for (int k = 0; k < n3; ++k)
                c[k] = sampleAt(i, j, k);
            v->insert(i, j, c.data());
        }
    return v;
}

// The block holds exactly the original's columns inside the window.
void expectWindow(const Volume& block, const Volume& original, int i0, int i1, int j0, int j1)
{
    ASSERT_TRUE(block);
    ASSERT_EQ(block->size1(), original->size1());
    ASSERT_EQ(block->size2(), original->size2());
    ASSERT_EQ(block->size3(), original->size3());
    EXPECT_TRUE(block->m_block);
    EXPECT_EQ(block->m_block_i0, i0);
    EXPECT_EQ(block->m_block_i1, i1);
    EXPECT_EQ(block->m_block_j0, j0);
    EXPECT_EQ(block->m_block_j1, j1);
    for (int i = 0; i < original->size1(); ++i)
        for (int j = 0; j < original->size2(); ++j) {
            const bool inside = i >= i0 && i <= i1 && j >= j0 && j <= j1;
            ASSERT_EQ(block->valid(i, j), inside && original->valid(i, j)) << i << " " << j;
            if (block->valid(i, j)) {
                ASSERT_EQ(block->get(i, j, 3), original->get(i, j, 3));
            }
        }
}

class Partial3DDisk : public testing::Test {
protected:
    void SetUp() override
    {
        m_volume = patterned(120, 120, 4);
        m_folder = (m_dir / "vol").string();
        capture([&] { m_volume->export_to_disk(m_folder, 50); });
    }

    TempDir m_dir;
    std::string m_folder;
    Volume m_volume;
};

TEST_F(Partial3DDisk, ChunksOfAWindow)
{
    Partial3D_Disk disk(m_folder);
    EXPECT_EQ(disk.m_length1, 120);
    EXPECT_EQ(disk.m_length2, 120);
    EXPECT_EQ(disk.m_length3, 4);
    EXPECT_EQ(disk.m_chunk, 50);

    expectWindow(disk.chunk(0, 119, 0, 119), m_volume, 0, 119, 0, 119);
    expectWindow(disk.chunk(-10, 500, -10, 500), m_volume, 0, 119, 0, 119);
    EXPECT_EQ(disk.chunk(5, 5, 0, 10), nullptr);
    EXPECT_EQ(disk.chunk(0, 10, 200, 300), nullptr);

    // Only the chunk the window overlaps is read.
    for (int a = 0; a < 3; ++a)
        for (int b = 0; b < 3; ++b)
            if (a != 1 || b != 0)
                std::filesystem::remove(m_folder + "/chunk_" + std::to_string(a) + "_" + std::to_string(b));
    Volume part;
    EXPECT_EQ(capture([&] { part = disk.chunk(60, 70, 0, 10); }).reports, 0);
    expectWindow(part, m_volume, 60, 70, 0, 10);
}

TEST_F(Partial3DDisk, ChunkFileOfOtherSizesIsSkipped)
{
    auto other = Partial3D_Float::instance(10, 10, 4);
    const float c[4] = {1, 2, 3, 4};
    other->insert(0, 1, c);
    other->save(m_folder + "/chunk_0_0");
    Partial3D_Disk disk(m_folder);
    Volume whole;
    const auto out = capture([&] { whole = disk.chunk(0, 119, 0, 119); });
    EXPECT_EQ(out.reports, 1);
    EXPECT_FALSE(whole->valid(0, 1));
    EXPECT_EQ(whole->valid(60, 1), m_volume->valid(60, 1));
    EXPECT_TRUE(whole->valid(0, 51));
}

TEST_F(Partial3DDisk, Planes)
{
    Partial3D_Disk disk(m_folder);
    auto flags = std::make_shared<Array_Bool_1D>(120);
    auto first = disk.plane_1(-3, flags);
    ASSERT_TRUE(first);
    EXPECT_EQ(first->m_length1, 120);
    EXPECT_EQ(first->m_length2, 4);
    for (int j = 0; j < 120; ++j) {
        EXPECT_EQ(flags->get(j), m_volume->valid(0, j));
        EXPECT_EQ(first->m_data[j][2], m_volume->valid(0, j) ? sampleAt(0, j, 2) : 0.0f);
    }
    auto last = disk.plane_1(125, flags);
    ASSERT_TRUE(last);
    EXPECT_EQ(last->m_data[1][0], m_volume->valid(119, 1) ? sampleAt(119, 1, 0) : 0.0f);
    EXPECT_EQ(flags->get(1), m_volume->valid(119, 1));

    auto second = disk.plane_2(7, flags);
    ASSERT_TRUE(second);
    EXPECT_EQ(second->m_data[3][1], m_volume->valid(3, 7) ? sampleAt(3, 7, 1) : 0.0f);

    auto mask = Array_Bool_2D::instance(120, 120);
    auto third = disk.plane_3(3, mask);
    auto wantPlane = Array_Float_2D::instance(120, 120);
    auto wantMask = Array_Bool_2D::instance(120, 120);
    m_volume->extractPlane3(3, wantPlane, wantMask, 0);
    ASSERT_TRUE(third);
    for (int i = 0; i < 120; ++i)
        for (int j = 0; j < 120; ++j) {
            ASSERT_EQ(third->m_data[i][j], wantPlane->m_data[i][j]);
            ASSERT_EQ(mask->get(i, j), wantMask->get(i, j));
        }

    struct Case {
        const char* name;
        std::function<bool()> step; // true when the result was null
    };
    auto untouched = Array_Bool_2D::instance(120, 120);
    untouched->put(0, 0, true);
    auto longFlags = std::make_shared<Array_Bool_1D>(130);
    longFlags->put(0, true);
    const std::vector<Case> cases = {
        {"k past the end", [&] { return disk.plane_3(4, untouched) == nullptr; }},
        {"k negative", [&] { return disk.plane_3(-1, untouched) == nullptr; }},
        {"flags too long", [&] { return disk.plane_2(0, longFlags) == nullptr; }},
        {"no flags", [&] { return disk.plane_1(0, nullptr) == nullptr; }},
        {"flags of other shape", [&] { return disk.plane_3(0, Array_Bool_2D::instance(120, 119)) == nullptr; }},
    };
    for (const auto& c : cases) {
        bool isNull = false;
        const auto out = capture([&] { isNull = c.step(); });
        EXPECT_TRUE(isNull) << c.name;
        EXPECT_EQ(out.messages(), std::vector<std::string>{"Bad params"}) << c.name;
    }
    EXPECT_TRUE(untouched->get(0, 0));
    EXPECT_FALSE(untouched->get(0, 1));
    EXPECT_TRUE(longFlags->get(0));

    // A missing or truncated plane file gives null.
    std::filesystem::remove(m_folder + "/index3_1");
    EXPECT_EQ(disk.plane_3(1, mask), nullptr);
    const Bytes plane = readBytes(m_folder + "/index2_4");
    writeBytes(m_folder + "/index2_4", Bytes(plane.begin(), plane.begin() + 200));
    EXPECT_EQ(disk.plane_2(4, flags), nullptr);
    writeBytes(m_folder + "/index2_4", Bytes(plane.begin(), plane.end() - 30));
    EXPECT_EQ(disk.plane_2(4, flags), nullptr);
}

TEST_F(Partial3DDisk, DamagedDescriptions)
{
    const std::string path = m_folder + "/Description.file";
    const Bytes good = readBytes(path);
    struct Case {
        const char* name;
        size_t position;
        int32_t value;
        const char* message;
    };
    const std::vector<Case> cases = {
        {"magic", 0, 53535627, "bad magic"},
        {"version", 4, 1001, "Bad version"},
        {"chunk size", 8, 0, "bad magic"},
        {"size", 16, -1, "bad magic"},
        {"map magic", 24, 543788, "bad magic"},
        {"map rows", 28, 119, "bad magic"},
    };
    for (const auto& c : cases) {
        Bytes damaged = good;
        std::memcpy(damaged.data() + c.position, &c.value, 4);
        writeBytes(path, damaged);
        std::shared_ptr<Partial3D_Disk> disk;
        const auto out = capture([&] { disk = std::make_shared<Partial3D_Disk>(m_folder); });
        EXPECT_EQ(out.messages(), std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(disk->m_length1, 0) << c.name;
        EXPECT_EQ(disk->chunk(0, 119, 0, 119), nullptr) << c.name;
        EXPECT_EQ(disk->chunk(-10, 500, -10, 500), nullptr) << c.name;
    }
    std::filesystem::remove(path);
    std::shared_ptr<Partial3D_Disk> disk;
    const auto out = capture([&] { disk = std::make_shared<Partial3D_Disk>(m_folder); });
    EXPECT_EQ(out.messages(), std::vector<std::string>{"bad magic"});
    EXPECT_EQ(disk->chunk(0, 119, 0, 119), nullptr);
}

} // namespace
