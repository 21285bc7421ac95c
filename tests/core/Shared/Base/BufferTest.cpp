/*
 * Drives a growable byte buffer through its put and get calls and checks the stored bytes as
 * hexadecimal text, the cursor and the allocated length. Most tests write at the cursor, set
 * m_position back by hand, and read the same values again in the same order; calls that take a
 * position are expected to leave the cursor alone. m_swap selects the byte order, so many cases
 * run once with it off and once with it on. Calls that should complain run inside capture, whose
 * report count and text are then compared. IBM floats and the EBCDIC tables are checked against
 * separate calculations in the test code, so an error in the class is not mirrored in the expected
 * values.
 */
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"

#include "TestSupport.h"
#include "Capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <limits>
#include <new>
#include <random>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// Separates bytes with single spaces and leaves none at the end, so n bytes give 3n - 1
// characters. ByteLayoutWithAndWithoutSwap relies on this to get a width back from an expected
// string.
std::string hexBytes(const unsigned char* p, uint64_t n)
{
    std::string s;
    // Room for two digits and the terminating zero that snprintf adds.
    char two[4];
    for (uint64_t i = 0; i < n; ++i) {
        std::snprintf(two, sizeof two, "%02X", p[i]);
        if (i)
            s += ' ';
        s += two;
    }
    return s;
}

// Shows allocated bytes, not just those before the cursor, so growth slack appears in the text
// too. A start at or past the end gives an empty string.
std::string hexOf(const Buffer& b, uint64_t from = 0, uint64_t n = UINT64_MAX)
{
    if (from >= b.m_arrayLength)
        return "";
    // Taking the minimum against the remaining length, instead of adding from and n, keeps the
    // default n of UINT64_MAX from wrapping.
    return hexBytes(b.m_array + from, std::min(n, b.m_arrayLength - from));
}

// Comparing bit patterns tells +0 from -0, which compare equal as floats, and lets a NaN match
// itself.
uint32_t floatBits(float v)
{
    uint32_t u;
    std::memcpy(&u, &v, 4);
    return u;
}

// A buffer holding exactly the given bytes.
std::shared_ptr<Buffer> bufferOf(const std::vector<unsigned char>& bytes)
{
    // The pointer constructor allocates exactly bytes.size() bytes. The vector constructor would
    // add 100 more, and the tests that depend on where the allocation ends could not use it.
    return std::make_shared<Buffer>(bytes.data(), bytes.size());
}

} // namespace

// ---- Construction and growth ----

TEST(BufferConstruction, AllocationCursorAndZeroFill)
{
    // The expected lengths show three sizing rules: a requested size below 4 is raised to 4, a
    // pointer and count are taken exactly (3 stays 3), and a vector gets 100 spare bytes (2
    // becomes 102).
    const unsigned char three[] = {1, 2, 3};
    struct Case {
        const char* name;
        std::shared_ptr<Buffer> buffer;
        uint64_t length;
        std::string head;
    } cases[] = {
        {"size 0", std::make_shared<Buffer>(0), 4, "00 00 00 00"},
        {"size 7", std::make_shared<Buffer>(7), 7, "00 00 00 00"},
        {"instance", Buffer::instance(2), 4, "00 00 00 00"},
        {"bytes", std::make_shared<Buffer>(three, 3), 3, "01 02 03"},
        {"vector", std::make_shared<Buffer>(std::vector<unsigned char>{1, 2}), 102, "01 02 00 00"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.buffer->length(), c.length);
        EXPECT_EQ(c.buffer->m_position, 0u);
        EXPECT_FALSE(c.buffer->m_swap);
        EXPECT_EQ(hexOf(*c.buffer, 0, 4), c.head);
        EXPECT_TRUE(std::all_of(c.buffer->m_array + 4, c.buffer->m_array + c.length,
                                [](unsigned char b) { return b == 0; }));
    }
    // The pointer is valid here, so the single report can come only from the zero count. The
    // result is still a usable buffer, of ten zero bytes.
    const unsigned char one = 9;
    std::shared_ptr<Buffer> empty;
    const Captured r = capture([&] { empty = std::make_shared<Buffer>(&one, 0); });
    EXPECT_EQ(r.reports, 1);
    EXPECT_TRUE(r.has("length == 0"));
    EXPECT_EQ(hexOf(*empty), "00 00 00 00 00 00 00 00 00 00");
}

TEST(BufferGrowth, FixedWidthGrowthAndReadsPastTheEnd)
{
    Buffer b(0);
    b.putInt32(7);
    EXPECT_EQ(b.length(), 4u);
    b.putInt32(8);
    EXPECT_EQ(b.length(), 10u) << "needed 8 plus half of 4";
    EXPECT_EQ(hexOf(b), "07 00 00 00 08 00 00 00 00 00");

    Buffer fresh(0);
    // Reading past the end grows the array just as writing does: four bytes at 100 need 104, plus
    // half of the old 4 gives 106. The new bytes are zero, hence the value 0.
    EXPECT_EQ(fresh.getInt32(100), 0);
    EXPECT_EQ(fresh.length(), 106u);
    EXPECT_EQ(fresh.m_position, 0u);

    // A cursor beyond the end: the next put grows the array first.
    Buffer far(0);
    // One byte at position 9 needs 10, plus half of 4 gives 12. The gap before it is filled with
    // zeros, and the next read takes the zero byte at position 10.
    far.m_position = 9;
    far.putUnsignedChar(0xAB);
    EXPECT_EQ(far.length(), 12u);
    EXPECT_EQ(hexOf(far), "00 00 00 00 00 00 00 00 00 AB 00 00");
    EXPECT_EQ(far.getUnsignedChar(), 0);
    EXPECT_EQ(far.m_position, 11u);
}

TEST(BufferGrowth, LengthManagementKeepsBytesAndCursor)
{
    Buffer b(4);
    b.clear(0xAB);
    b.m_position = 3;
    // setMinimumLength grows to exactly the requested size, while the _expand form used below adds
    // half of the old length. Both do nothing when the buffer is already long enough.
    b.setMinimumLength(9);
    EXPECT_EQ(hexOf(b), "AB AB AB AB 00 00 00 00 00");
    b.setMinimumLength(5);
    b.setMinimumLength(0);
    EXPECT_EQ(b.length(), 9u) << "never shrinks";
    b.setMinimumLength_expand(9);
    b.setMinimumLength_expand(0);
    EXPECT_EQ(b.length(), 9u);
    b.setMinimumLength_expand(12);
    // The half is an integer division: 9 / 2 is 4, so 12 + 4 = 16.
    EXPECT_EQ(b.length(), 16u) << "12 plus half of 9";
    b.clear();
    EXPECT_EQ(hexOf(b, 0, 4), "00 00 00 00");
    EXPECT_EQ(b.m_position, 3u);

    // A range that wraps around the 64-bit positions is an allocation failure, not a write.
    b.m_position = UINT64_MAX - 1;
    // The end of this write would be 2^64 - 2 + 4, which wraps to 2. A plain comparison with the
    // length 16 would then take the range as fitting, so the wrap itself has to be detected.
    EXPECT_THROW(b.putInt32(1), std::bad_alloc);
    EXPECT_EQ(b.length(), 16u);
}

// ---- Fixed-width values ----

TEST(BufferValues, ByteLayoutWithAndWithoutSwap)
{
    const unsigned char raw[] = {1, 2, 3};
    // plain is the little-endian layout, swapped its reverse. The IBM float has the same bytes in
    // both columns because its format is big-endian whatever m_swap says, and a raw run of bytes
    // is reversed as one unit.
    struct Case {
        const char* name;
        std::function<void(Buffer&)> put;
        std::function<bool(Buffer&)> readsBack;
        std::string plain;
        std::string swapped;
    } cases[] = {
        {"uchar", [](Buffer& b) { b.putUnsignedChar(0xAB); },
         [](Buffer& b) { return b.getUnsignedChar() == 0xAB; }, "AB", "AB"},
        {"int16", [](Buffer& b) { b.putInt16(0x0102); }, [](Buffer& b) { return b.getInt16() == 0x0102; },
         "02 01", "01 02"},
        {"uint16", [](Buffer& b) { b.putUnsignedInt16(0xFFFE); },
         [](Buffer& b) { return b.getUnsignedInt16() == 0xFFFE; }, "FE FF", "FF FE"},
        {"int32", [](Buffer& b) { b.putInt32(1); }, [](Buffer& b) { return b.getInt32() == 1; },
         "01 00 00 00", "00 00 00 01"},
        {"int64", [](Buffer& b) { b.putInt64(0x0102030405060708); },
         [](Buffer& b) { return b.getInt64() == 0x0102030405060708; }, "08 07 06 05 04 03 02 01",
         "01 02 03 04 05 06 07 08"},
        {"float", [](Buffer& b) { b.putFloatIEEE(1.0f); }, [](Buffer& b) { return b.getFloatIEEE() == 1.0f; },
         "00 00 80 3F", "3F 80 00 00"},
        {"double", [](Buffer& b) { b.putDouble(1.0); }, [](Buffer& b) { return b.getDouble() == 1.0; },
         "00 00 00 00 00 00 F0 3F", "3F F0 00 00 00 00 00 00"},
        {"ibm", [](Buffer& b) { b.putFloatIBM(1.0f); }, [](Buffer& b) { return b.getFloatIBM() == 1.0f; },
         "41 10 00 00", "41 10 00 00"},
        {"bytes", [&](Buffer& b) { b.putBytes(raw, 3); },
         [&](Buffer& b) {
             unsigned char back[3] = {};
             b.getBytes(back, 3);
             return std::memcmp(back, raw, 3) == 0;
         },
         "01 02 03", "03 02 01"},
    };
    for (const Case& c : cases) {
        for (bool swap : {false, true}) {
            SCOPED_TRACE(std::string(c.name) + (swap ? " swapped" : " plain"));
            Buffer b(0);
            b.m_swap = swap;
            b.putUnsignedChar(0xEE); // an offset, so that positions other than 0 are exercised
            c.put(b);
            const std::string& expected = swap ? c.swapped : c.plain;
            // Inverts the spacing of hexBytes: "02 01" has 5 characters, and (5 + 1) / 3 = 2
            // bytes.
            const uint64_t width = (expected.size() + 1) / 3;
            EXPECT_EQ(b.m_position, 1 + width);
            EXPECT_EQ(hexOf(b, 1, width), expected);
            // Goes back to just after the 0xEE byte, where the value under test starts.
            b.m_position = 1;
            EXPECT_TRUE(c.readsBack(b));
            EXPECT_EQ(b.m_position, 1 + width);
        }
    }
}

TEST(BufferValues, PositionedReadsLeaveTheCursor)
{
    // The values are packed without padding, so they start at 0, 2, 4, 8, 16, 20 and 28, and end
    // is 32. The positioned reads below use these offsets, which must be recalculated if a put is
    // added or moved.
    Buffer b(0);
    b.putInt16(-2);
    b.putUnsignedInt16(65535);
    b.putInt32(std::numeric_limits<int32_t>::min());
    b.putInt64(std::numeric_limits<int64_t>::min() + 5);
    b.putFloatIEEE(-3.5f);
    b.putDouble(M_PI);
    b.putFloatIBM(-118.625f);
    const uint64_t end = b.m_position;
    EXPECT_EQ(b.getInt16(0), -2);
    EXPECT_EQ(b.getUnsignedInt16(2), 65535);
    EXPECT_EQ(b.getInt32(4), std::numeric_limits<int32_t>::min());
    EXPECT_EQ(b.getInt64(8), std::numeric_limits<int64_t>::min() + 5);
    EXPECT_EQ(b.getFloatIEEE(16), -3.5f);
    EXPECT_EQ(b.getDouble(20), M_PI);
    EXPECT_EQ(b.getFloatIBM(28), -118.625f);
    unsigned char two[2] = {};
    b.getBytes(0, two, 2);
    EXPECT_EQ(hexBytes(two, 2), "FE FF");
    EXPECT_EQ(b.m_position, end);

    // A negative 16-bit position is refused rather than turned into a huge offset.
    const uint64_t length = b.length();
    // Starts at 1 so that the 0 checked below must have come from the call. The length is compared
    // as well because a read beyond the end would otherwise grow the array.
    uint16_t v = 1;
    const Captured r = capture([&] { v = b.getUnsignedInt16(-1); });
    EXPECT_EQ(v, 0);
    EXPECT_EQ(r.reports, 1);
    EXPECT_EQ(b.length(), length);
}

TEST(BufferValues, RawRunsAreReversedAsAWholeUnderSwap)
{
    // Lengths around the block sizes of the reversal, plus a long one.
    for (uint64_t n : {1u, 2u, 7u, 8u, 9u, 31u, 32u, 33u, 40u, 63u, 65u, 1000u}) {
        SCOPED_TRACE(n);
        std::vector<unsigned char> run(n);
        // The factor 7 is odd, so the byte values repeat only after 256 positions and a byte put
        // in the wrong place within a block shows up.
        for (uint64_t i = 0; i < n; ++i)
            run[i] = static_cast<unsigned char>(i * 7 + 1);
        Buffer b(0);
        b.m_swap = true;
        // Shifts the run to position 1, so the reversal also has to work from an odd offset.
        b.putUnsignedChar(0xEE);
        b.putBytes(run.data(), n);
        std::vector<unsigned char> expected(run.rbegin(), run.rend());
        EXPECT_EQ(hexOf(b, 1, n), hexBytes(expected.data(), n));
        std::vector<unsigned char> back(n);
        // Reading reverses a second time, which restores the order in run. It works only if the
        // same n is read as was written: two shorter reads would each reverse their own part.
        b.getBytes(1, back.data(), n);
        EXPECT_EQ(back, run);
        // copyFromBuffer applies the same reversal as putBytes, so copying the same run to the
        // same position must leave the stored bytes as they were.
        b.copyFromBuffer(run.data(), 1, n);
        EXPECT_EQ(hexOf(b, 1, n), hexBytes(expected.data(), n));
    }
}

TEST(BufferValues, MixedRecordRoundTripIsSymmetricUnderSwap)
{
    // The explicit length keeps the zero byte and the y after it; built from the literal alone,
    // the string would end at the x.
    const std::string text("x\0y", 3);
    const unsigned char raw[] = {5, 6, 7, 8, 9};
    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap);
        // The inner buffer keeps its default byte order even when the outer one swaps. Its payload
        // is carried over unchanged, so the copy read back must also be unswapped for 1234 to come
        // out right.
        auto inner = Buffer::instance(0);
        inner->putInt32(1234);
        inner->putStdString("in");
        Buffer b(0);
        b.m_swap = swap;
        b.putInt16(-2);
        b.putUnsignedChar(200);
        b.putInt32(-7);
        b.putStdString(text);
        b.putBuffer(inner);
        b.putFloatIBM(0.5f);
        b.putBytes(raw, 5);
        b.putInt64(-9);
        b.putDouble(-0.25);
        b.putFloatIEEE(2.5f);
        // The reads below must follow the puts in the same order, since the fields carry no type.
        // Ending at this same position shows that each get consumed as many bytes as its put
        // produced.
        const uint64_t end = b.m_position;

        b.m_position = 0;
        EXPECT_EQ(b.getInt16(), -2);
        EXPECT_EQ(b.getUnsignedChar(), 200);
        EXPECT_EQ(b.getInt32(), -7);
        EXPECT_EQ(b.getStdString(), text);
        auto back = b.getBuffer();
        EXPECT_FALSE(back->m_swap);
        EXPECT_EQ(back->getInt32(), 1234);
        EXPECT_EQ(back->getStdString(), "in");
        EXPECT_EQ(b.getFloatIBM(), 0.5f);
        unsigned char got[5] = {};
        b.getBytes(got, 5);
        EXPECT_EQ(hexBytes(got, 5), "05 06 07 08 09");
        EXPECT_EQ(b.getInt64(), -9);
        EXPECT_EQ(b.getDouble(), -0.25);
        EXPECT_EQ(b.getFloatIEEE(), 2.5f);
        EXPECT_EQ(b.m_position, end);
    }
}

// ---- Strings ----

TEST(BufferStrings, RecordLayout)
{
    for (bool swap : {false, true}) {
        Buffer b(0);
        b.m_swap = swap;
        b.putStdString("abc");
        EXPECT_EQ(b.length(), 11u);
        EXPECT_EQ(b.m_position, 11u);
        // A record is a 4-byte marker (837449, or 0x000CC749), a 4-byte length and then the
        // characters. Swapping reverses the two integers but not the text. The total is 4 + 4 + 3
        // = 11 with no growth slack.
        EXPECT_EQ(hexOf(b), swap ? "00 0C C7 49 00 00 00 03 61 62 63" : "49 C7 0C 00 03 00 00 00 61 62 63");
        b.m_position = 0;
        EXPECT_EQ(b.getStdString(), "abc");
    }
    EXPECT_EQ(Buffer::sizeof_string("abc"), 11u);
    EXPECT_EQ(Buffer::sizeof_stringjustchar("abc"), 3u);

    // Positioned writes grow to the exact size and leave the cursor.
    Buffer p(0);
    p.putStdString(5, "hi");
    // The record starts at 5 and takes 8 bytes of fields plus 2 characters, which makes 15. The
    // _JustChar form writes the characters without marker or length, so "xyz" at 15 ends at 18.
    EXPECT_EQ(p.length(), 15u);
    EXPECT_EQ(p.m_position, 0u);
    EXPECT_EQ(p.getStdString(5), "hi");
    p.putStdString_JustChar(15, "xyz");
    EXPECT_EQ(p.length(), 18u);
    p.m_position = 18;
    p.putStdString_JustChar("Q");
    EXPECT_EQ(p.m_position, 19u);
    EXPECT_EQ(hexOf(p, 13), "68 69 78 79 7A 51");
}

TEST(BufferStrings, EmbeddedZeroBytesAndEmptyText)
{
    // The stored length, not a terminator, decides where the text ends, so the last zero byte must
    // survive as well. Its record takes 8 + 4 = 12 bytes and the empty one 8, which gives the
    // cursors 12 and 20 below.
    const std::string text("a\0b\0", 4);
    Buffer b(0);
    b.putStdString(text);
    b.putStdString("");
    b.putInt32(99);
    b.m_position = 0;
    const std::string back = b.getStdString();
    EXPECT_EQ(back.size(), 4u);
    EXPECT_EQ(back, text);
    EXPECT_EQ(b.m_position, 12u);
    EXPECT_EQ(b.getStdString(), "");
    EXPECT_EQ(b.m_position, 20u);
    EXPECT_EQ(b.getInt32(), 99);

    // A non-positive length gives the empty text and moves past the two fields only.
    Buffer neg(0);
    neg.putInt32(Buffer::StringMagic);
    neg.putInt32(-3);
    neg.m_position = 0;
    EXPECT_EQ(neg.getStdString(), "");
    EXPECT_EQ(neg.m_position, 8u);
}

TEST(BufferStrings, DamagedRecordsReportOnce)
{
    // Wrong marker: "bad magic", cursor moved by 17.
    Buffer wrong(0);
    wrong.putInt32(5);
    wrong.putInt32(3);
    wrong.m_position = 0;
    std::string s;
    Captured r = capture([&] { s = wrong.getStdString(); });
    EXPECT_EQ(s, "bad magic");
    // 17 is the 8 bytes of marker and length plus the 9 characters of "bad magic"; the length 3
    // stored in the record plays no part.
    EXPECT_EQ(wrong.m_position, 17u);
    EXPECT_EQ(r.reports, 1);
    EXPECT_TRUE(r.has("magic != 837449"));

    // Running past the end: one report for the record, the bytes that exist, the cursor at
    // the end of the data.
    struct Case {
        const char* name;
        int32_t n;
        std::string payload;
        std::string expected;
    } cases[] = {
        {"short by seven", 10, "abc", "abc"},
        {"no payload", 50, "", ""},
        {"wild length", std::numeric_limits<int32_t>::max(), "abcd", "abcd"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto b = Buffer::instance(0);
        b->putInt32(Buffer::StringMagic);
        b->putInt32(c.n);
        b->putStdString_JustChar(c.payload);
        // Copies just the bytes before the cursor. Growth can leave slack in b: with no payload
        // the cursor is at 8 while 10 bytes are allocated, and those two spare bytes would count
        // as text that exists.
        auto exact = std::make_shared<Buffer>(b->m_array, b->m_position);
        r = capture([&] { s = exact->getStdString(); });
        EXPECT_EQ(s, c.expected);
        EXPECT_EQ(r.reports, 1);
        EXPECT_TRUE(r.has("Bad index"));
        // Unlike the fixed-width reads, a string read does not grow the buffer to reach the length
        // the record claims. For the largest int32_t that would mean an allocation of about 2 GB.
        EXPECT_EQ(exact->length(), 8 + c.payload.size());
        EXPECT_EQ(exact->m_position, exact->length());
    }
}

// ---- Nested buffers ----

TEST(BufferNested, RecordLayoutAndPayloadLength)
{
    // Cursor 0: the whole allocation is the payload.
    auto whole = Buffer::instance(100);
    Buffer a(0);
    a.putBuffer(whole);
    // The record is a 4-byte marker, an 8-byte length and the payload: 4 + 8 + 100 = 112. The
    // length field shows 100 as 64 in hexadecimal.
    EXPECT_EQ(a.m_position, 112u);
    EXPECT_EQ(a.length(), 112u);
    EXPECT_EQ(hexOf(a, 0, 12), "77 AA 32 01 64 00 00 00 00 00 00 00");

    // A buffer just written: only its contents. Under swap the marker and the length are
    // reversed, the payload is not.
    auto written = Buffer::instance(0);
    written->putInt32(0x11223344);
    for (bool swap : {false, true}) {
        Buffer b(0);
        b.m_swap = swap;
        b.putUnsignedChar(0xEE);
        // The form with a position returns the payload length, 4 here, and leaves the cursor. The
        // record covers bytes 1 to 16, which is why reading it back ends at 17.
        EXPECT_EQ(b.putBuffer(1, written), 4);
        EXPECT_EQ(b.m_position, 1u);
        EXPECT_EQ(hexOf(b, 1), swap ? "01 32 AA 77 00 00 00 00 00 00 00 04 44 33 22 11"
                                    : "77 AA 32 01 04 00 00 00 00 00 00 00 44 33 22 11");
        b.m_position = 1;
        auto back = b.getBuffer();
        EXPECT_EQ(b.m_position, 17u);
        EXPECT_EQ(hexOf(*back), "44 33 22 11");
    }

    // A cursor inside the contents takes the bytes before it; one beyond the allocation takes
    // zero bytes for the missing part.
    auto partial = bufferOf({1, 2, 3, 4, 5, 6});
    // The first record takes 12 + 2 = 14 bytes, so the second starts at 14, its length field at 18
    // and its payload at 26. That payload is 6 bytes long: the four that exist and two zeros.
    partial->m_position = 2;
    auto beyond = bufferOf({7, 8, 9, 10});
    beyond->m_position = 6;
    Buffer c(0);
    c.putBuffer(partial);
    c.putBuffer(beyond);
    EXPECT_EQ(hexOf(c, 12, 2), "01 02");
    EXPECT_EQ(c.getInt64(18), 6);
    EXPECT_EQ(hexOf(c, 26), "07 08 09 0A 00 00");
}

TEST(BufferNested, ReadingShortAndGoodRecords)
{
    Buffer b(0);
    b.putInt32(Buffer::BufferMagic);
    b.putInt64(2);
    b.putUnsignedChar(9);
    b.putUnsignedChar(8);
    b.putInt32(77);
    b.m_position = 0;
    auto back = b.getBuffer();
    // The payload has 2 bytes, but the new buffer has the minimum allocation of 4. The outer
    // cursor moves by the length in the record, 4 + 8 + 2 = 14; moving by the allocated size would
    // skip half of the 77 that follows.
    EXPECT_EQ(back->length(), 4u);
    EXPECT_EQ(hexOf(*back), "09 08 00 00");
    EXPECT_EQ(back->m_position, 0u);
    EXPECT_EQ(b.m_position, 14u);
    EXPECT_EQ(b.getInt32(), 77);
    EXPECT_EQ(hexOf(*b.getBuffer(0)), "09 08 00 00");

    // Nesting a buffer in itself keeps the bytes it had before the record.
    auto self = Buffer::instance(0);
    self->putInt32(5);
    // Source and destination are the same object, so its length and cursor change while it is
    // being written. The payload has to be fixed at the 4 bytes present beforehand: 4 + 4 + 8 + 4
    // = 20.
    self->putBuffer(self);
    EXPECT_EQ(self->m_position, 20u);
    self->m_position = 0;
    EXPECT_EQ(self->getInt32(), 5);
    EXPECT_EQ(hexOf(*self->getBuffer()), "05 00 00 00");
}

TEST(BufferNested, DamagedRecords)
{
    // Wrong marker: an empty buffer of 10 bytes, cursor moved by 22.
    Buffer wrong(30);
    std::shared_ptr<Buffer> back;
    Captured r = capture([&] { back = wrong.getBuffer(); });
    EXPECT_EQ(hexOf(*back), "00 00 00 00 00 00 00 00 00 00");
    EXPECT_EQ(wrong.m_position, 22u);
    EXPECT_EQ(r.reports, 1);
    EXPECT_TRUE(r.has("bad magic"));

    // Truncated: the printed line, one report, the bytes that exist.
    auto truncated = Buffer::instance(0);
    // The record claims 10 bytes of payload but holds 3, so the data ends at 4 + 8 + 3 = 15. The
    // returned buffer has length 4, the minimum allocation, and its fourth byte is zero.
    truncated->putInt32(Buffer::BufferMagic);
    truncated->putInt64(10);
    truncated->putStdString_JustChar("abc");
    auto exact = std::make_shared<Buffer>(truncated->m_array, truncated->m_position);
    r = capture([&] { back = exact->getBuffer(); });
    EXPECT_EQ(r.reports, 1);
    EXPECT_TRUE(r.has("bad index"));
    // rfind with start position 0 can match only at the beginning, so this tests that the output
    // starts with the line; more may follow it.
    EXPECT_EQ(r.out.rfind("Buffer::putBuffer BAD INDEX len 10 k 15 m_arrayLength 15 buffer->length() 4\n", 0), 0u)
        << r.out.substr(0, 120);
    EXPECT_EQ(hexOf(*back), "61 62 63 00");
    EXPECT_EQ(exact->m_position, 15u);

    // A wild or negative length allocates no more than the bytes there are.
    for (int64_t L : {int64_t(1) << 40, std::numeric_limits<int64_t>::max(), int64_t(-5)}) {
        SCOPED_TRACE(L);
        auto b = Buffer::instance(0);
        b->putInt32(Buffer::BufferMagic);
        b->putInt64(L);
        b->putStdString_JustChar(std::string(20, 'z'));
        auto e = std::make_shared<Buffer>(b->m_array, b->m_position);
        r = capture([&] { back = e->getBuffer(); });
        EXPECT_EQ(r.reports, 1);
        EXPECT_TRUE(r.has("bad index"));
        EXPECT_EQ(back->length(), L < 0 ? 4u : 20u);
        EXPECT_EQ(e->length(), 32u);
        EXPECT_LE(e->m_position, 32u);
    }

    // A null buffer: nothing written, cursor left.
    Buffer n(0);
    n.m_position = 2;
    // Starts at -1 so that the 0 expected below shows the call returned a value. Each of the three
    // calls reports once.
    int64_t L = -1;
    r = capture([&] {
        n.putBuffer(nullptr);
        L = n.putBuffer(0, nullptr);
        n.appendRawBuffer(nullptr);
    });
    EXPECT_EQ(r.reports, 3);
    EXPECT_TRUE(r.has("bad ptr"));
    EXPECT_EQ(L, 0);
    EXPECT_EQ(n.m_position, 2u);
    EXPECT_EQ(hexOf(n), "00 00 00 00");
}

// ---- Whole-buffer operations ----

TEST(BufferWhole, AppendAndReplace)
{
    auto other = Buffer::instance(0);
    other->putInt32(static_cast<int32_t>(0xAABBCCDD));
    other->putUnsignedChar(0xEE);
    Buffer b(0);
    b.m_swap = true; // whole-buffer operations never reverse
    b.putInt16(0x0102);
    b.appendRawBuffer(other);
    // The append starts at b's cursor, 2, and takes the 5 bytes before other's cursor, not its
    // whole allocation. The array grows to exactly 7.
    EXPECT_EQ(b.length(), 7u);
    EXPECT_EQ(b.m_position, 7u);
    EXPECT_EQ(hexOf(b), "01 02 DD CC BB AA EE");
    // With the cursor at 0 there is nothing to append. putBuffer treats the same state differently
    // and takes the whole allocation.
    other->m_position = 0;
    b.appendRawBuffer(other);
    EXPECT_EQ(b.m_position, 7u);

    const unsigned char tail[] = {1, 2, 3};
    Buffer a(0);
    // appendArray adds after the allocated bytes, not at the cursor: the 4 zero bytes of the new
    // buffer stay in front. A null pointer or a zero count changes nothing.
    a.appendArray(tail, 3);
    a.appendArray(nullptr, 3);
    a.appendArray(tail, 0);
    EXPECT_EQ(hexOf(a), "00 00 00 00 01 02 03");
    EXPECT_EQ(a.m_position, 0u);
    // Growing from 7 to 10 bytes can replace the array that the argument points into, so the
    // source bytes must still be readable after the growth.
    a.appendArray(a.m_array + 4, 3); // bytes that lie inside the buffer itself
    EXPECT_EQ(hexOf(a), "00 00 00 00 01 02 03 01 02 03");

    Buffer p(8);
    p.clear(0xFF);
    p.m_position = 3;
    // putArray replaces the whole contents from position 0: the rest of the allocation becomes
    // zero, so no 0xFF remains, and the cursor is not used. A longer array grows the buffer to its
    // exact size.
    p.putArray(tail, 2);
    EXPECT_EQ(hexOf(p), "01 02 00 00 00 00 00 00");
    EXPECT_EQ(p.m_position, 3u);
    const std::vector<unsigned char> ten(10, 0x5A);
    p.putArray(ten.data(), 10);
    EXPECT_EQ(p.length(), 10u);
    EXPECT_EQ(hexOf(p, 8), "5A 5A");
}

TEST(BufferWhole, CopyBetweenBuffers)
{
    auto source = bufferOf({1, 2, 3, 4, 5, 6, 7, 8});
    source->m_swap = true;
    auto target = Buffer::instance(8);
    // Arguments are the source position, the count, the target and the target position. The source
    // has m_swap set, yet 03 04 05 arrive in order.
    source->copyToBuffer(2, 3, target, 4);
    EXPECT_EQ(hexOf(*target), "00 00 00 00 03 04 05 00");

    // The source range and the target range are checked separately, one report for each that does
    // not fit, and a failure of either copies nothing. The printed line gives position, count and
    // source length and belongs to the source check. In the wrapping row 1 + UINT64_MAX is 0,
    // which must not pass as a small end. A zero count succeeds even at positions outside both
    // buffers.
    struct Case {
        const char* name;
        uint64_t position, count, targetPosition;
        int64_t reports;
        std::string printed;
    } cases[] = {
        {"source past the end", 6, 5, 0, 1, "Buffer::copyToBuffer ERROR 6 5 8\n"},
        {"target past the end", 0, 4, 6, 1, ""},
        {"both", 7, 4, 7, 2, "Buffer::copyToBuffer ERROR 7 4 8\n"},
        {"wrapping count", 1, UINT64_MAX, 0, 2, "Buffer::copyToBuffer ERROR 1 18446744073709551615 8\n"},
        {"count zero", 100, 0, 100, 0, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto t = bufferOf({9, 9, 9, 9, 9, 9, 9, 9});
        const Captured r = capture([&] { source->copyToBuffer(c.position, c.count, t, c.targetPosition); });
        EXPECT_EQ(r.reports, c.reports);
        EXPECT_EQ(r.out.rfind(c.printed, 0), 0u);
        EXPECT_EQ(hexOf(*t), "09 09 09 09 09 09 09 09");
    }
    // A null target is ignored without a report, unlike a null buffer given to putBuffer.
    const Captured r = capture([&] { source->copyToBuffer(0, 2, nullptr, 0); });
    EXPECT_EQ(r.reports, 0);
}

TEST(BufferWhole, CloneAndVectors)
{
    auto small = bufferOf({1, 2});
    small->m_swap = true;
    small->m_position = 1;
    auto copy = small->clone();
    // The clone copies the bytes and m_swap but starts with its cursor at 0. Its allocation is at
    // least 4, so the two source bytes are followed by two zeros.
    EXPECT_EQ(hexOf(*copy), "01 02 00 00");
    EXPECT_EQ(copy->m_position, 0u);
    EXPECT_TRUE(copy->m_swap);
    // Changing the source must not show in the clone, which has to own a separate array.
    small->m_array[0] = 7;
    EXPECT_EQ(copy->m_array[0], 1);

    std::vector<unsigned char> v{42};
    Buffer b(0);
    // The bytes before the cursor replace the vector's contents, so with the cursor at 0 the 42
    // disappears and the vector ends up empty.
    b.vector_copy_to_vector(v);
    EXPECT_TRUE(v.empty());
    b.putInt16(0x0201);
    b.putUnsignedChar(3);
    b.vector_copy_to_vector(v);
    EXPECT_EQ(hexBytes(v.data(), v.size()), "01 02 03");
    b.m_position = 6; // beyond the allocation of 4: zero bytes for the rest
    b.vector_copy_to_vector(v);
    EXPECT_EQ(hexBytes(v.data(), v.size()), "01 02 03 00 00 00");

    Buffer f(200);
    f.clear(0xEE);
    f.m_position = 50;
    // The 200 bytes already allocated are enough, so the array keeps its length and the bytes
    // after the copied three, but the cursor returns to 0. The empty buffer g below grows to 3 +
    // 100 = 103.
    f.vector_copy_from_vector({1, 2, 3});
    EXPECT_EQ(f.length(), 200u);
    EXPECT_EQ(f.m_position, 0u);
    EXPECT_EQ(hexOf(f, 0, 4), "01 02 03 EE");
    Buffer g(0);
    g.vector_copy_from_vector({1, 2, 3});
    EXPECT_EQ(g.length(), 103u);
}

// ---- IBM floats ----

namespace {

// Exact value of an IBM pattern, rounded once to single precision.
float ibmExact(uint32_t bits)
{
    const int sign = bits >> 31;
    const int E = (bits >> 24) & 0x7F;
    const uint32_t F = bits & 0xFFFFFF;
    // Returns +0 before the sign is applied, so 0x80000000 does not become -0.
    if (E == 0 && F == 0)
        return 0.0f;
    // A double holds each such value exactly: F needs 24 of its 53 bits and the powers of two lie
    // well within its range. The only rounding is the conversion to float below.
    const double d = std::ldexp(static_cast<double>(F), 4 * (E - 64) - 24);
    // Converting a double beyond the range of float is undefined in C++, so the overflow is turned
    // into infinity first.
    float r = d > std::numeric_limits<float>::max() ? std::numeric_limits<float>::infinity() : static_cast<float>(d);
    return sign ? -r : r;
}

std::vector<uint32_t> randomPatterns(size_t n)
{
    // A fixed seed makes every run use the same patterns, so a failing one can be reproduced.
    std::mt19937 rng(20240611);
    std::vector<uint32_t> v(n);
    for (auto& x : v)
        x = static_cast<uint32_t>(rng());
    return v;
}

// Lays the pattern out most significant byte first and stores it with putArray, which does not
// reverse. The cursor is still at 0 afterwards, so getFloatIBM reads these four bytes.
float decodePattern(uint32_t bits)
{
    Buffer b(0);
    b.m_swap = true; // must not matter
    const unsigned char be[4] = {static_cast<unsigned char>(bits >> 24), static_cast<unsigned char>(bits >> 16),
                                 static_cast<unsigned char>(bits >> 8), static_cast<unsigned char>(bits)};
    b.putArray(be, 4);
    return b.getFloatIBM();
}

} // namespace

TEST(BufferIbm, KnownEncodingsAndDecodings)
{
    const float inf = std::numeric_limits<float>::infinity();
    // 118.625 is 0x76.A, so the fraction is 76A000 with exponent 66 (0x42), and the sign bit makes
    // that C2. Values too small for the encoder and NaN become four zero bytes without a sign;
    // infinities become the largest pattern of their sign.
    struct Case {
        float value;
        std::string bytes;
    } encodings[] = {
        {1.0f, "41 10 00 00"},  {-1.0f, "C1 10 00 00"},       {0.5f, "40 80 00 00"},
        {-118.625f, "C2 76 A0 00"}, {1e-31f, "00 00 00 00"},  {-1e-31f, "00 00 00 00"},
        {0.0f, "00 00 00 00"},  {inf, "7F FF FF FF"},         {-inf, "FF FF FF FF"},
        {std::nanf(""), "00 00 00 00"},
    };
    for (const Case& c : encodings) {
        for (bool swap : {false, true}) {
            SCOPED_TRACE(c.bytes);
            Buffer b(0);
            b.m_swap = swap;
            // Fills the array with 0x55 so that the cases expecting zeros prove the bytes were
            // written.
            b.clear(0x55);
            b.putFloatIBM(c.value);
            EXPECT_EQ(hexOf(b), c.bytes);
        }
    }
    // The largest patterns decode to infinity, and 0x00000001 is too small for a float and gives
    // +0. For 0x21800000, E is 33 and F is 2^23, so the value is 2^(-124 - 24 + 23) = 2^-125,
    // still a normal float.
    struct Decoding {
        uint32_t bits;
        float value;
    } decodings[] = {
        {0x41100000, 1.0f}, {0xC276A000, -118.625f}, {0x80000000, 0.0f}, {0x00000001, 0.0f},
        {0x7FFFFFFF, inf},  {0xFFFFFFFF, -inf},      {0x21800000, std::ldexp(1.0f, -125)},
    };
    for (const Decoding& d : decodings) {
        SCOPED_TRACE(d.bits);
        EXPECT_EQ(floatBits(decodePattern(d.bits)), floatBits(d.value));
    }
    // The encoder and decoder at positions, cursor untouched.
    Buffer p(0);
    p.putFloatIBM(6, 118.625f);
    // Four bytes at position 6 need 10, plus half of the old 4 gives 12.
    EXPECT_EQ(p.length(), 12u);
    EXPECT_EQ(p.getFloatIBM(6), 118.625f);
    EXPECT_EQ(p.m_position, 0u);
}

TEST(BufferIbm, EncodingTruncatesToIbmPrecision)
{
    std::vector<float> values;
    // The IBM exponent changes at each power of 16, so the power and the float just below it get
    // different exponents. Here k runs from 2^-96 to 2^124.
    for (int k = -24; k <= 31; ++k) // every power of 16 in range, and its neighbours
        for (float v : {std::ldexp(1.0f, 4 * k), std::nextafter(std::ldexp(1.0f, 4 * k), 0.0f)})
            values.push_back(v);
    values.push_back(std::numeric_limits<float>::max());
    values.push_back(1e-30f);
    std::mt19937 rng(7);
    // Drawing the logarithm uniformly spreads the samples evenly over the magnitudes; drawing the
    // value itself would put nearly all of them near the upper end.
    std::uniform_real_distribution<double> logMagnitude(std::log(1e-30), std::log(3.4e38));
    for (int i = 0; i < 100000; ++i)
        values.push_back(static_cast<float>(std::exp(logMagnitude(rng))) * (i % 2 ? -1.0f : 1.0f));

    Buffer b(0);
    for (float v : values) {
        b.m_position = 0;
        b.putFloatIBM(v);
        const int E = b.m_array[0] & 0x7F;
        const uint32_t F = (uint32_t(b.m_array[1]) << 16) | (uint32_t(b.m_array[2]) << 8) | b.m_array[3];
        // F of at least 2^20 means that the leading hexadecimal digit is not 0, so the encoding is
        // normalised. Exponents 40 and 96 belong to the ends of the sampled range, 1e-30 and the
        // largest float.
        ASSERT_TRUE(E >= 40 && E <= 96 && F >= (1u << 20) && F < (1u << 24)) << v;
        ASSERT_EQ(b.m_array[0] >> 7, std::signbit(v) ? 1 : 0) << v;
        const double back = std::fabs(static_cast<double>(b.getFloatIBM(0)));
        // The weight of the last fraction bit; for 1.0, E is 65 and this is 2^-20. Normalising to
        // a hexadecimal digit can leave up to three leading zero bits, so some floats lose low
        // bits. Truncation means that the magnitude never grows and drops by less than this unit.
        const double ulp = std::ldexp(1.0, 4 * (E - 64) - 24);
        ASSERT_LE(back, std::fabs(v)) << v;
        ASSERT_LT(std::fabs(v) - back, ulp) << v;
    }
}

// Takes in unnormalised fractions, underflow and overflow too, as the patterns are not filtered.
// Comparing bits also checks the sign of zero.
TEST(BufferIbm, RandomPatternsDecodeExactly)
{
    for (uint32_t bits : randomPatterns(100000))
        ASSERT_EQ(floatBits(decodePattern(bits)), floatBits(ibmExact(bits))) << std::hex << bits;
}

TEST(BufferIbm, RandomPatternsAgreeWithSegyio)
{
    // segyio turns overflow into NaN, flushes the subnormal range to +0 and misreads fractions
    // whose leading hexadecimal digit is 0, so the two are compared on normalised patterns whose
    // value is a normal float; the exact decoder above covers the rest.
    const std::vector<uint32_t> patterns = randomPatterns(100000);
    QuandorTest::TempDir dir;
    const std::string in = (dir / "ibm.bin").string();
    const std::string out = (dir / "ieee.bin").string();
    // The patterns big-endian, as a SEG-Y trace holds them.
    Buffer b(0);
    for (uint32_t bits : patterns)
        for (int shift : {24, 16, 8, 0})
            b.putUnsignedChar(static_cast<unsigned char>(bits >> shift));
    {
        // The enclosing block closes the stream, and so flushes it, before the Python program
        // opens the file.
        std::ofstream f(in, std::ios::binary);
        // Writes up to the cursor, 4 bytes for each pattern; the allocation may be longer because
        // of growth.
        f.write(reinterpret_cast<const char*>(b.m_array), static_cast<std::streamsize>(b.m_position));
    }
    const std::string script =
        "import sys, numpy as np, segyio, segyio._segyio\n"
        "d = np.fromfile(sys.argv[1], dtype=np.uint32)\n"
        "segyio.tools.native(d, format=1).astype('<f4').tofile(sys.argv[2])\n";
    int status = -1;
    const std::string log = QuandorTest::runProgram({"/usr/bin/python3", "-c", script, in, out}, &status);
    // A missing interpreter or module skips the test, since it says nothing about the buffer.
    if (status != 0)
        GTEST_SKIP() << "segyio not usable: " << log;
    std::ifstream f(out, std::ios::binary);
    std::vector<float> theirs(patterns.size());
    f.read(reinterpret_cast<char*>(theirs.data()), static_cast<std::streamsize>(theirs.size() * 4));
    // A read that comes up short sets the fail bit, so this also catches an output file with too
    // few floats.
    ASSERT_TRUE(f.good());

    // The whole run decoded through the same buffer, as a SEG-Y reader would.
    b.m_position = 0;
    size_t compared = 0;
    for (size_t i = 0; i < patterns.size(); ++i) {
        // Must run for every pattern, before the filter below, because it moves the cursor;
        // skipping it would pair later values with the wrong entries of theirs.
        const float ours = b.getFloatIBM();
        if (!std::isnormal(ours) || (patterns[i] & 0xF00000) == 0)
            continue;
        ++compared;
        ASSERT_EQ(floatBits(ours), floatBits(theirs[i])) << std::hex << patterns[i];
    }
    // Keeps the test from passing with hardly anything compared. Nearly half of the exponents give
    // normal floats and 15 of 16 fractions have a nonzero leading digit, so about 46% of the
    // patterns should remain, above the 40% required.
    EXPECT_GT(compared, patterns.size() * 2 / 5);
}

// ---- EBCDIC ----

namespace {

// Both tables written out from the character lists, independently of the class's own arrays.
struct Tables {
    // The constructor fills both arrays in layers, defaults first and then ranges and single
    // characters, with later assignments replacing earlier ones. The order of the statements
    // therefore matters.
    unsigned char toAscii[256];
    unsigned char toEbcdic[256];
    Tables()
    {
        for (int c = 0; c < 256; ++c)
            toAscii[c] = '.';
        for (int c = 0; c < 0x40; ++c)
            toAscii[c] = static_cast<unsigned char>(c);
        // Three exceptions to the identity range just filled, so they have to come after that
        // loop.
        toAscii[0x30] = toAscii[0x31] = toAscii[0x3E] = '.';
        toAscii[0x40] = ' ';
        // Each run maps consecutive EBCDIC codes, starting at from, to the characters listed;
        // "<(+|&" covers 0x4C to 0x50. The same list fills both directions.
        const struct {
            int from;
            const char* chars;
        } runs[] = {
            {0xF0, "0123456789"}, {0x81, "abcdefghi"}, {0x91, "jklmnopqr"}, {0xA2, "stuvwxyz"},
            {0xC1, "ABCDEFGHI"},  {0xD1, "JKLMNOPQR"}, {0xE2, "STUVWXYZ"},  {0x4C, "<(+|&"},
            {0x5A, "!$*);^-/"},   {0x6A, "|,%_>?"},    {0x7A, ":#@'=\""},   {0xA1, "~"},
            {0xAD, "["},          {0xBD, "]"},         {0xC0, "{"},         {0xD0, "}"},
            {0xE0, "\\"},
        };
        for (const auto& r : runs)
            for (int i = 0; r.chars[i]; ++i)
                toAscii[r.from + i] = static_cast<unsigned char>(r.chars[i]);
        // 0x4B is the EBCDIC full stop, so a character with no counterpart becomes a dot in this
        // direction too.
        for (int c = 0; c < 256; ++c)
            toEbcdic[c] = 0x4B;
        for (int c = 0; c < 0x20; ++c)
            toEbcdic[c] = static_cast<unsigned char>(c);
        for (const auto& r : runs)
            for (int i = 0; r.chars[i]; ++i)
                toEbcdic[static_cast<unsigned char>(r.chars[i])] = static_cast<unsigned char>(r.from + i);
        toEbcdic[' '] = 0x40;
        // The bar occurs in two runs, at 0x4F and 0x6A. Both decode to it, but encoding needs a
        // single answer, and that is 0x6A.
        toEbcdic['|'] = 0x6A;
        toEbcdic['.'] = 0x4B;
        // The backtick shares 0x7D with the apostrophe, so it cannot survive a conversion there
        // and back.
        toEbcdic['`'] = 0x7D;
    }
};

} // namespace

TEST(BufferEbcdic, TablesEntryByEntry)
{
    const Tables t;
    for (int c = 0; c < 256; ++c) {
        SCOPED_TRACE(c);
        EXPECT_EQ(Buffer::ASCII_From_EBCDIC[c], t.toAscii[c]);
        EXPECT_EQ(Buffer::EBCDIC_From_ASCII[c], t.toEbcdic[c]);
    }
}

TEST(BufferEbcdic, ConvertsEveryAllocatedByte)
{
    auto b = bufferOf({0xC1, 0xC2, 0x40, 0xF1, 0x30, 0x4B});
    // The conversion covers the whole allocation and ignores the cursor, so the two bytes before
    // position 2 must change as well. 0x30 has no ASCII counterpart in the table and becomes a
    // dot, as does the real full stop 0x4B.
    b->m_position = 2;
    b->convertFromEbcdicToAscii();
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b->m_array), 6), "AB 1..");
    EXPECT_EQ(b->m_position, 2u);

    std::string printable;
    for (int c = 0x20; c < 0x7F; ++c)
        printable += static_cast<char>(c);
    auto p = std::make_shared<Buffer>(reinterpret_cast<const unsigned char*>(printable.data()), printable.size());
    p->convertFromAsciiToEbcdic();
    EXPECT_EQ(hexOf(*p, 0, 4), "40 5A 7F 7B");
    p->convertFromEbcdicToAscii();
    std::string expected = printable;
    // Of the 95 printable characters only the backtick changes in the round trip, coming back as
    // an apostrophe.
    std::replace(expected.begin(), expected.end(), '`', '\'');
    EXPECT_EQ(std::string(reinterpret_cast<char*>(p->m_array), printable.size()), expected);
}
