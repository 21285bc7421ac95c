/*
 * Checks the byte layout of the map records that Buffer writes, and how they are read back or
 * refused. The layout tests build the expected bytes by hand from header() and the byte helpers.
 * The refusal tests loop over mapKinds(), which hides the different map types behind the same
 * closures. A buffer keeps one position for writing and reading, so a test has to set m_position
 * back to 0 between the two. The readers merge into the map they are given, which is why the tests
 * start from maps that already hold entries.
 */
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_2D.h"
#include "Shared/Base/Buffer.h"
#include "Capture.h"
#include "RecordBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

using FloatMap = std::map<std::string, std::shared_ptr<Array_Float_2D>>;
using BoolMap = std::map<std::string, std::shared_ptr<Array_Bool_2D>>;
using IntMap = std::map<std::string, std::shared_ptr<Array_I32_2D>>;
using Hash64 = std::map<int64_t, int64_t>;
using Hash32 = std::map<int32_t, int32_t>;

// The bytes come in by value, so the caller's copy keeps its order. Swapped records reverse number
// by number, so this is applied to one number at a time, never to a whole record.
Bytes reversed(Bytes b)
{
    std::reverse(b.begin(), b.end());
    return b;
}

// Twelve bytes: the magic, the version 1000 and a 32-bit count at offset 8. The 64-bit hash stores
// its count in eight bytes, so its expected header is spelled out in the test instead.
Bytes header(int32_t magic, int32_t count)
{
    Bytes b = le(magic);
    put<int32_t>(b, 1000);
    put(b, count);
    return b;
}

// The cell value encodes its position, so a transposed or shifted read shows: floatGrid(3, 4, 1)
// holds 1 + 10 * 2 + 3 = 24 at (2, 3). Values stay distinct while n2 is at most 10.
std::shared_ptr<Array_Float_2D> floatGrid(int32_t n1, int32_t n2, float base)
{
    auto a = Array_Float_2D::instance(n1, n2);
    for (int32_t i = 0; i < n1; ++i)
        for (int32_t j = 0; j < n2; ++j)
            a->put(i, j, base + 10 * i + j);
    return a;
}

// True where i and j leave the same remainder when divided by 3. In mask(4, 3) that is (0, 0), (1,
// 1), (2, 2) and (3, 0), so both values occur; mask(1, 1) is a single true cell.
std::shared_ptr<Array_Bool_2D> mask(int32_t n1, int32_t n2)
{
    auto a = Array_Bool_2D::instance(n1, n2);
    for (int32_t i = 0; i < n1; ++i)
        for (int32_t j = 0; j < n2; ++j)
            a->put(i, j, (i + 2 * j) % 3 == 0);
    return a;
}

// Rows step down by 100, so negative numbers get stored too: intGrid(2, 5, 11) holds 11 - 100 + 4
// = -85 at (1, 4).
std::shared_ptr<Array_I32_2D> intGrid(int32_t n1, int32_t n2, int32_t base)
{
    auto a = Array_I32_2D::instance(n1, n2);
    for (int32_t i = 0; i < n1; ++i)
        for (int32_t j = 0; j < n2; ++j)
            a->put(i, j, base - 100 * i + j);
    return a;
}

// The map records of every kind, driven through one interface for table tests.
struct MapKind {
    // Printed with a failed check, since the tests run all kinds in one loop.
    const char* name;
    int32_t magic;
    // Size of a record without entries, which is its header alone: 12 bytes with a 32-bit count,
    // 16 with a 64-bit one.
    size_t emptyBytes;
    std::function<void(const std::shared_ptr<Buffer>&)> putSample; // two entries
    std::function<void(const std::shared_ptr<Buffer>&)> putEmpty;
    // Reads into a map that already holds one entry of its own; gives the result (true for
    // the integer maps) and the map's size afterwards.
    std::function<std::pair<bool, size_t>(const std::shared_ptr<Buffer>&)> read;
};

// The key already held differs from the sample's keys in each kind. A size of 1 after a read
// therefore means that nothing was added, while accepting the whole sample would give 3.
std::vector<MapKind> mapKinds()
{
    return {
        {"float", 7373701, 12,
         [](auto b) { Buffer::putMap_F_2({{"x", floatGrid(2, 3, 1)}, {"y", floatGrid(1, 1, 5)}}, b); },
         [](auto b) { Buffer::putMap_F_2({}, b); },
         [](auto b) {
             FloatMap m = {{"held", floatGrid(1, 1, 0)}};
             const bool ok = Buffer::getMap_F_2(m, b);
             return std::make_pair(ok, m.size());
         }},
        {"bool", 9344422, 12, [](auto b) { Buffer::putMap_B_2({{"x", mask(3, 2)}, {"y", mask(1, 4)}}, b); },
         [](auto b) { Buffer::putMap_B_2({}, b); },
         [](auto b) {
             BoolMap m = {{"held", mask(1, 1)}};
             const bool ok = Buffer::getMap_B_2(m, b);
             return std::make_pair(ok, m.size());
         }},
        {"i32 grid", 209976, 12,
         [](auto b) { Buffer::putMap_I_2({{"x", intGrid(2, 2, 7)}, {"y", intGrid(3, 1, -7)}}, b); },
         [](auto b) { Buffer::putMap_I_2({}, b); },
         [](auto b) {
             IntMap m = {{"held", intGrid(1, 1, 0)}};
             const bool ok = Buffer::getMap_I_2(m, b);
             return std::make_pair(ok, m.size());
         }},
        {"i64 hash", 723830011, 16, [](auto b) { Buffer::put_hash_i64_i64({{-1, 5}, {3, 7}}, b); },
         [](auto b) { Buffer::put_hash_i64_i64({}, b); },
         [](auto b) {
             Hash64 m = {{100, 1}};
             const bool ok = Buffer::get_hash_i64_i64(m, b);
             return std::make_pair(ok, m.size());
         }},
        {"i32 hash", 7230011, 12, [](auto b) { Buffer::put_hash_i32_i32({{-1, 5}, {3, 7}}, b); },
         [](auto b) { Buffer::put_hash_i32_i32({}, b); },
         [](auto b) {
             Hash32 m = {{100, 1}};
             const bool ok = Buffer::get_hash_i32_i32(m, b);
             return std::make_pair(ok, m.size());
         }},
    };
}

} // namespace

// The literals list key 3 first, but std::map sorts its keys, so the entry for -1 is expected
// first in the record.
TEST(BufferMap, IntegerMapBytes)
{
    auto b64 = Buffer::instance(8);
    Buffer::put_hash_i64_i64({{3, 7}, {-1, 5}}, b64);
    Bytes expected = {0xfb, 0xc4, 0x24, 0x2b, 0xe8, 0x03, 0x00, 0x00, 0x02, 0, 0, 0, 0, 0, 0, 0};
    for (int64_t v : {-1, 5, 3, 7})
        put(expected, v);
    EXPECT_EQ(written(b64), expected);

    auto b32 = Buffer::instance(8);
    Buffer::put_hash_i32_i32({{3, 7}, {-1, 5}}, b32);
    expected = header(7230011, 2);
    for (int32_t v : {-1, 5, 3, 7})
        put(expected, v);
    EXPECT_EQ(written(b32), expected);

    // With swap set every number is reversed.
    auto swapped = Buffer::instance(8);
    // Has to be set before the write, because it decides the byte order of the numbers put
    // afterwards.
    swapped->m_swap = true;
    Buffer::put_hash_i64_i64({{-1, 5}}, swapped);
    expected = reversed(le<int32_t>(723830011));
    append(expected, reversed(le<int32_t>(1000)));
    // The leading 1 is the entry count, which is 64 bits wide in this record like the key -1 and
    // the value 5 behind it.
    for (int64_t v : {1, -1, 5})
        append(expected, reversed(le(v)));
    EXPECT_EQ(written(swapped), expected);
}

// An entry is its key as a string followed by the array's own record, with nothing between
// entries.
TEST(BufferMap, ArrayMapBytesInKeyOrder)
{
    auto a = floatGrid(1, 2, 1);
    auto b = floatGrid(2, 1, 9);
    auto buffer = Buffer::instance(8);
    Buffer::putMap_F_2({{"b", b}, {"a", a}}, buffer);
    Bytes expected = header(7373701, 2);
    str(expected, "a");
    append(expected, recordOf(*a));
    str(expected, "b");
    append(expected, recordOf(*b));
    EXPECT_EQ(written(buffer), expected);

    // Swapped: header and string marker and length reversed, the key's characters not.
    auto swapped = Buffer::instance(8);
    swapped->m_swap = true;
    Buffer::putMap_I_2({{"key", intGrid(1, 1, 3)}}, swapped);
    // 23 bytes cover the header (12), the string marker (4), the key's length (4) and its three
    // characters. The array's record starts after them and is checked by reading it back.
    const Bytes head(swapped->m_array, swapped->m_array + 23);
    expected = reversed(le<int32_t>(209976));
    append(expected, reversed(le<int32_t>(1000)));
    append(expected, reversed(le<int32_t>(1)));
    append(expected, reversed(le<int32_t>(837449)));
    append(expected, reversed(le<int32_t>(3)));
    append(expected, Bytes{'k', 'e', 'y'});
    EXPECT_EQ(head, expected);
    // The swap flag is still set, so the reader turns the numbers round again.
    swapped->m_position = 0;
    IntMap back;
    EXPECT_TRUE(Buffer::getMap_I_2(back, swapped));
    // An assertion that ends the test, because back["key"] would otherwise insert a null pointer
    // that the next check dereferences.
    ASSERT_EQ(back.count("key"), 1u);
    EXPECT_EQ(back["key"]->get(0, 0), 3);

    // An entry without an array is left out and not counted.
    auto withNull = Buffer::instance(8);
    Buffer::putMap_B_2({{"none", nullptr}, {"m", mask(1, 1)}}, withNull);
    // The count sits at offset 8, behind magic and version. It says 1 although the map had two
    // keys.
    EXPECT_EQ(withNull->getInt32(8), 1);
}

// Five records of different kinds lie back to back in one buffer. They must be read in the order
// they were written, and a reader has to stop exactly at the end of its record or the next one
// would not find its magic.
TEST(BufferMap, RoundTripsIntoMapsThatHoldOtherKeys)
{
    auto buffer = Buffer::instance(100);
    Buffer::putMap_F_2({{"c", floatGrid(2, 2, 50)}, {"a", floatGrid(3, 4, 1)}}, buffer);
    Buffer::putMap_B_2({{"m", mask(4, 3)}}, buffer);
    Buffer::putMap_I_2({{"i", intGrid(2, 5, 11)}}, buffer);
    // 2^40 and -2^41 do not fit in 32 bits, so a key or value cut short on the way would show.
    Buffer::put_hash_i64_i64({{-1, 5}, {int64_t(1) << 40, -(int64_t(1) << 41)}}, buffer);
    Buffer::put_hash_i32_i32({{9, -9}, {-4, 4}}, buffer);
    const uint64_t end = buffer->m_position;
    buffer->m_position = 0;

    // "c" starts as a 1 x 1 grid and must be replaced by the stored 2 x 2 one, "keep" must survive
    // and "a" is new, which makes three keys.
    FloatMap floats = {{"c", floatGrid(1, 1, -1)}, {"keep", floatGrid(1, 1, -2)}};
    ASSERT_TRUE(Buffer::getMap_F_2(floats, buffer));
    ASSERT_EQ(floats.size(), 3u);
    EXPECT_EQ(floats["keep"]->get(0, 0), -2);
    ASSERT_EQ(floats["c"]->m_length1, 2);
    EXPECT_EQ(floats["c"]->get(1, 1), 61);
    ASSERT_EQ(floats["a"]->m_length2, 4);
    EXPECT_EQ(floats["a"]->get(2, 3), 24);

    BoolMap masks;
    ASSERT_TRUE(Buffer::getMap_B_2(masks, buffer));
    auto expectedMask = mask(4, 3);
    for (int32_t i = 0; i < 4; ++i)
        for (int32_t j = 0; j < 3; ++j)
            EXPECT_EQ(masks["m"]->get(i, j), expectedMask->get(i, j));

    IntMap ints;
    ASSERT_TRUE(Buffer::getMap_I_2(ints, buffer));
    EXPECT_EQ(ints["i"]->get(1, 4), 11 - 100 + 4);

    // Key -1 is in the record as well, so its 0 gives way to 5, while key 2 is left alone.
    Hash64 h64 = {{-1, 0}, {2, 2}};
    Buffer::get_hash_i64_i64(h64, buffer);
    EXPECT_EQ(h64, (Hash64{{-1, 5}, {2, 2}, {int64_t(1) << 40, -(int64_t(1) << 41)}}));
    Hash32 h32 = {{0, 0}};
    Buffer::get_hash_i32_i32(h32, buffer);
    EXPECT_EQ(h32, (Hash32{{-4, 4}, {0, 0}, {9, -9}}));
    // Nothing was left over or read twice across the five records.
    EXPECT_EQ(buffer->m_position, end);
}

TEST(BufferMap, EmptyMapsAndRejectedRecords)
{
    for (const auto& kind : mapKinds()) {
        auto buffer = Buffer::instance(4);
        kind.putEmpty(buffer);
        EXPECT_EQ(buffer->m_position, kind.emptyBytes) << kind.name;
        buffer->m_position = 0;
        // An empty record is valid: the read succeeds and the entry already held stays.
        EXPECT_EQ(kind.read(buffer), std::make_pair(true, size_t(1))) << kind.name;
        EXPECT_EQ(buffer->m_position, kind.emptyBytes) << kind.name;

        struct Case {
            const char* name;
            std::function<std::shared_ptr<Buffer>()> make;
            std::string report;
        };
        const std::vector<Case> cases = {
            {"version",
             [&] {
                 auto b = Buffer::instance(100);
                 kind.putSample(b);
                 // Offset 4 holds the version, 1000 in a good record.
                 poke(*b, 4, 1001);
                 return b;
             },
             "Bad version"},
            {"count",
             [&] {
                 auto b = Buffer::instance(100);
                 kind.putSample(b);
                 // For the 64-bit hash this replaces the low half of the count. The high half is
                 // zero, so the count is INT32_MAX there as well, far more entries than the buffer
                 // can hold.
                 poke(*b, 8, INT32_MAX);
                 return b;
             },
             "bad length"},
            {"null", [] { return std::shared_ptr<Buffer>(); }, "Bad buffer"},
        };
        for (const auto& c : cases) {
            auto b = c.make();
            // The "null" case has no buffer to rewind.
            if (b)
                b->m_position = 0;
            std::pair<bool, size_t> result;
            const Captured out = capture([&] { result = kind.read(b); });
            EXPECT_EQ(out.messages(), std::vector<std::string>{c.report}) << kind.name << " " << c.name;
            EXPECT_EQ(result.second, 1u) << kind.name << " " << c.name; // unchanged
            EXPECT_FALSE(result.first) << kind.name << " " << c.name;
        }
        const Captured out = capture([&] { kind.putEmpty(nullptr); });
        EXPECT_EQ(out.messages(), std::vector<std::string>{"Bad buffer"}) << kind.name;
    }
}

// A wrong magic (a damaged or foreign file) is refused like the other damage: one report, false,
// and the map gains nothing.
TEST(BufferMap, WrongMagicIsRefused)
{
    for (const auto& kind : mapKinds()) {
        auto buffer = Buffer::instance(100);
        // Two whole entries follow the header, so a reader that ignored the magic would have
        // something to add.
        kind.putSample(buffer);
        poke(*buffer, 0, kind.magic + 1);
        buffer->m_position = 0;
        std::pair<bool, size_t> result;
        const Captured out = capture([&] { result = kind.read(buffer); });
        EXPECT_EQ(out.messages(), std::vector<std::string>{"Bad magic"}) << kind.name;
        EXPECT_FALSE(result.first) << kind.name;
        EXPECT_EQ(result.second, 1u) << kind.name; // unchanged
    }
}

// The block runs in a child process, so the memory limit and the redirected stdout do not reach
// the other tests. Exit code 2 means that a map with a held entry changed size, 3 that the 64-bit
// map gained entries. Reserving room for the claimed count would run into the limit and end the
// child without code 0.
TEST(BufferMapDeathTest, HugeCountsAllocateNothingLarge)
{
    EXPECT_EXIT(
        {
            limitAddressSpace(512);
            std::freopen("/dev/null", "w", stdout);
            for (const auto& kind : mapKinds()) {
                auto buffer = Buffer::instance(100);
                kind.putEmpty(buffer);
                // The header now claims INT32_MAX entries although none were written.
                poke(*buffer, 8, INT32_MAX);
                buffer->m_position = 0;
                if (kind.read(buffer).second != 1)
                    std::_Exit(2);
            }
            // The int64 count: beyond every int32.
            auto buffer = Buffer::instance(100);
            Buffer::put_hash_i64_i64({}, buffer);
            buffer->m_position = 8;
            buffer->putInt64(int64_t(1) << 60);
            buffer->m_position = 0;
            Hash64 m;
            Buffer::get_hash_i64_i64(m, buffer);
            std::_Exit(m.empty() ? 0 : 3);
        },
        testing::ExitedWithCode(0), "");
}
