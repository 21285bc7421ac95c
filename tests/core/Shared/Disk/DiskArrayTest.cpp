#include "Shared/Disk/DiskArray_Float.h"
#include "Shared/Disk/DiskArray_Int.h"

#include "Capture.h"
#include "FileContents.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

TEST(DiskArray, NewFilesHoldTheMarker)
{
    TempDir dir;
    {
        DiskArray_Float f(dir.str(), "f", false, 3);
        DiskArray_Int i(dir.str(), "i", false, 2);
        EXPECT_EQ(f.get(1), -999999.0f);
        EXPECT_EQ(i.get(0), -999999);
    }
    EXPECT_EQ(readBytes(dir.str() + "/f"), (Bytes{0xf0, 0x23, 0x74, 0xc9, 0xf0, 0x23, 0x74, 0xc9, 0xf0, 0x23, 0x74, 0xc9}));
    EXPECT_EQ(readBytes(dir.str() + "/i"), (Bytes{0xc1, 0xbd, 0xf0, 0xff, 0xc1, 0xbd, 0xf0, 0xff}));
}

TEST(DiskArray, WindowSizesAndMoves)
{
    TempDir dir;
    {
        DiskArray_Float small(dir.str(), "small", true, 3000000);
        EXPECT_EQ(small.m_windowSize, 3000000u);
        small.put(2999999, 1.0f);
        small.get(0);
        EXPECT_EQ(small.m_loads, 0);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.str() + "/small"));
    EXPECT_EQ(DiskArray_Int(dir.str(), "a", true, 2000000).m_windowSize, 1000000u);
    EXPECT_EQ(DiskArray_Int(dir.str(), "b", true, 1999999).m_windowSize, 1999999u);
    {
        DiskArray_Float big(dir.str(), "big", false, 12000000);
        big.put(11999999, 5.0f);
        EXPECT_EQ(big.m_first_index, 7000000u);
        EXPECT_EQ(big.m_last_index, 12000000u);
        EXPECT_EQ(big.get(100), -999999.0f);
        EXPECT_EQ(big.m_writes, 1);
        EXPECT_EQ(big.m_first_index, 100u);
        EXPECT_EQ(big.m_last_index, 5000100u);
        big.put(200, 7.0f);
        EXPECT_EQ(big.get(11999999 + 10), 5.0f); // past the end: the last element
    }
    const auto bytes = readBytes(dir.str() + "/big");
    ASSERT_EQ(bytes.size(), 48000000u);
    float v;
    std::memcpy(&v, bytes.data() + 4 * 200, 4);
    EXPECT_EQ(v, 7.0f);
    std::memcpy(&v, bytes.data() + 4 * 11999999, 4);
    EXPECT_EQ(v, 5.0f);
}

TEST(DiskArray, BadIndexesLengthZeroAndDeletion)
{
    TempDir dir;
    {
        DiskArray_Int a(dir.str(), "a", false, 5);
        a.put(4, 44);
        Captured cap = capture([&] { a.put(15, 1); });
        EXPECT_EQ(cap.messages(), (std::vector<std::string>{"Bad index"}));
        EXPECT_EQ(a.get(15), 44);
    }
    Captured cap = capture([&] {
        DiskArray_Float empty(dir.str(), "empty", false, 0);
        EXPECT_EQ(empty.get(0), -999999.0f);
        empty.put(0, 1.0f);
    });
    EXPECT_EQ(cap.messages(), (std::vector<std::string>{"Bad length"}));
    EXPECT_FALSE(std::filesystem::exists(dir.str() + "/empty"));
    {
        DiskArray_Float gone(dir.str(), "gone", true, 10);
        gone.put(3, 1.0f);
    }
    EXPECT_FALSE(std::filesystem::exists(dir.str() + "/gone"));
}

TEST(DiskArray, FailedLoadIsNeverWrittenBack)
{
    TempDir dir;
    DiskArray_Int a(dir.str(), "a", false, 3000000);
    std::filesystem::resize_file(dir.str() + "/a", 4 * 1500000);
    Captured cap = capture([&] { EXPECT_EQ(a.get(2500000), -999999); });
    EXPECT_EQ(cap.linesStartingWith("check_index ERROR "), 1);
    EXPECT_TRUE(cap.has("bad"));
    a.put(2500001, 5);
    capture([&] { a.get(0); });
    EXPECT_EQ(std::filesystem::file_size(dir.str() + "/a"), 4u * 1500000);
}

// Windows moved to by puts are read only when a get or an out-of-run put needs them; the file
// ends as if every window had been read and written back whole.
TEST(DiskArray, APutPassReadsNothingAndTheFileHoldsEveryPut)
{
    TempDir dir;
    constexpr uint64_t n = 3000000; // windows of 1000000
    std::vector<int32_t> expected(n, -999999);
    int64_t loadsOfThePass = -1;
    {
        DiskArray_Int a(dir.str(), "a", false, n);
        auto put = [&](uint64_t i, int32_t v) {
            a.put(i, v);
            expected[i] = v;
        };
        for (uint64_t i = 0; i < 1500000; ++i)
            put(i, static_cast<int32_t>(i) * 3);
        loadsOfThePass = a.m_loads;
        put(2999999, 7);
        put(2500000, 8); // outside the run: the window is read first
        EXPECT_EQ(a.get(2000001), -999999);
        EXPECT_EQ(a.get(2999999), 7);
        put(1200000, 9); // back into a window whose run went to the file
        EXPECT_EQ(a.get(1200001), 1200001 * 3);
        EXPECT_EQ(a.get(1499999), 1499999 * 3);
        put(2200000, 10);
        put(2200001, 11);
        EXPECT_EQ(a.get(2200000), 10); // within the run: nothing read
        EXPECT_EQ(a.get(1000), 3000);
    }
    EXPECT_EQ(loadsOfThePass, 0);
    const auto bytes = readBytes(dir.str() + "/a");
    ASSERT_EQ(bytes.size(), 4 * n);
    EXPECT_EQ(std::memcmp(bytes.data(), expected.data(), bytes.size()), 0);
}

TEST(DiskArray, ARunIsNotWrittenPastTheEndOfAFileCutShort)
{
    TempDir dir;
    DiskArray_Int a(dir.str(), "a", false, 3000000);
    std::filesystem::resize_file(dir.str() + "/a", 4 * 1500000);
    a.put(2500000, 5);
    a.put(2500001, 6);
    EXPECT_EQ(a.get(2500001), 6);
    Captured cap = capture([&] { a.get(0); });
    EXPECT_TRUE(cap.has("bad"));
    EXPECT_EQ(std::filesystem::file_size(dir.str() + "/a"), 4u * 1500000);
    // A get outside the run of a window over the cut: the marker, as a failed load gives.
    a.put(2600000, 1);
    cap = capture([&] { EXPECT_EQ(a.get(2600001), -999999); });
    EXPECT_EQ(cap.linesStartingWith("check_index ERROR "), 1);
    EXPECT_EQ(a.get(2600000), -999999);
}
