#include "Shared/Disk/DiskArray_Float.h"
#include "Shared/Disk/DiskArray_Int.h"

#include "Capture.h"
#include "FileContents.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>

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
