#include "Shared/Disk/DiskArray_Float.h"
#include "Shared/Disk/DiskArray_Int.h"
#include "Shared/Disk/DiskArray_Window.h"

#include "Capture.h"
#include "DiskArrayWindowReference.h"
#include "FileContents.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <iterator>
#include <random>
#include <string>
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

// Puts and gets of every kind, the same on the window and on the window as it was before its
// put path was shortened: the same values, window places, loads and write-backs after every
// step, and the same file bytes at the end, also over a file cut short.
TEST(DiskArray, EveryStepAsTheReferenceWindow)
{
    TempDir dir;
    constexpr uint64_t n = 1300000;
    constexpr uint64_t window = 500000; // runs write back in blocks of 262144
    std::mt19937_64 gen(41);
    {
        DiskArray_Window<int32_t> a(dir.str(), "a", false, n, window);
        DiskArray_WindowReference<int32_t> r(dir.str(), "r", false, n, window);
        int32_t value = 0;
        auto same = [&](const std::string& step) {
            ASSERT_EQ(a.m_first_index, r.m_first_index) << step;
            ASSERT_EQ(a.m_last_index, r.m_last_index) << step;
            ASSERT_EQ(a.m_loads, r.m_loads) << step;
            ASSERT_EQ(a.m_writes, r.m_writes) << step;
            ASSERT_EQ(a.m_dirty, r.m_dirty) << step;
            ASSERT_EQ(a.m_loaded, r.m_loaded) << step;
        };
        auto put = [&](uint64_t i) {
            a.put(i, ++value);
            r.put(i, value);
        };
        // Places next to the window's edges, the blocks' and the array's, and anywhere.
        auto place = [&]() -> uint64_t {
            const uint64_t first = r.m_first_index, last = r.m_last_index, run = r.m_runEnd;
            const uint64_t near[] = {first, last - 1, last, first > 0 ? first - 1 : 0, run, run + 1,
                                     first + 262144, n - 1, gen() % n};
            return std::min<uint64_t>(near[gen() % std::size(near)], n - 1);
        };
        for (int step = 0; step < 400; ++step) {
            const std::string label = "step " + std::to_string(step);
            const uint64_t kind = gen() % 4;
            const uint64_t at = place();
            if (kind == 0) {
                const uint64_t count = std::min<uint64_t>(1 + gen() % 700000, n - at);
                for (uint64_t i = at; i < at + count; ++i)
                    put(i);
            } else if (kind == 1) {
                put(at);
            } else {
                ASSERT_EQ(a.get(at), r.get(at)) << label;
            }
            same(label);
        }
        // A put past the end is reported and dropped by both.
        const auto outA = capture([&] { a.put(n, 1); });
        const auto outR = capture([&] { r.put(n, 1); });
        EXPECT_EQ(outA.messages(), outR.messages());
        same("past the end");
    }
    EXPECT_EQ(readBytes(dir.str() + "/a"), readBytes(dir.str() + "/r"));

    // Over files cut short, whatever fails fails alike.
    {
        DiskArray_Window<int32_t> a(dir.str(), "a2", false, n, window);
        DiskArray_WindowReference<int32_t> r(dir.str(), "r2", false, n, window);
        std::filesystem::resize_file(dir.str() + "/a2", 4 * 700000);
        std::filesystem::resize_file(dir.str() + "/r2", 4 * 700000);
        int32_t value = 0;
        for (const uint64_t at : {600000u, 900000u, 1299999u, 100u, 499999u, 500000u}) {
            const auto outA = capture([&] {
                for (uint64_t i = at; i < std::min<uint64_t>(at + 300000, n); ++i)
                    a.put(i, static_cast<int32_t>(i) + value);
                a.put(at, 5);
                a.get(at + 1);
            });
            const auto outR = capture([&] {
                for (uint64_t i = at; i < std::min<uint64_t>(at + 300000, n); ++i)
                    r.put(i, static_cast<int32_t>(i) + value);
                r.put(at, 5);
                r.get(at + 1);
            });
            ++value;
            EXPECT_EQ(outA.messages(), outR.messages()) << at;
            EXPECT_EQ(a.get(at + 2), r.get(at + 2)) << at;
            EXPECT_EQ(a.m_loads, r.m_loads) << at;
            EXPECT_EQ(a.m_writes, r.m_writes) << at;
        }
    }
    EXPECT_EQ(readBytes(dir.str() + "/a2"), readBytes(dir.str() + "/r2"));
}
