/*
 * Pins down the one-dimensional array classes for float, double, bool and 16-, 32- and 64-bit
 * integers. The first tests serialize arrays into a Buffer, rewind m_position to 0 and read them
 * back, or hand damaged records to the readers. Later ones cover index handling, length changes,
 * the cached minimum and maximum, and the signal operations. Two rules run through them: a new
 * array has a minimum length, and a computed range stays in use until something marks it stale.
 * Tables of cases put several classes or inputs through the same checks, with a label to name the
 * one that failed.
 */
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_I16_1D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Arrays/Array_I64_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Capture.h"
#include "RecordBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <limits>
#include <random>
#include <regex>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// The base block of an array with default name, note, tag and labels.
const Bytes kDefaultBase = {0xe8, 0x03, 0x00, 0x00, 0x49, 0xc7, 0x0c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x49, 0xc7,
                            0x0c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// instance() makes at least ten elements; insertArray with true then sets the length to that of
// the list, so floats({3}) holds a single element.
std::shared_ptr<Array_Float_1D> floats(const std::vector<float>& values)
{
    auto a = Array_Float_1D::instance(values.size());
    a->insertArray(values.size(), values.data(), true);
    return a;
}

// confirm_length sets the exact length and zeroes the elements, so it has to come before the copy.
std::shared_ptr<Array_Double_1D> doubles(const std::vector<double>& values)
{
    auto a = Array_Double_1D::instance(values.size());
    a->confirm_length(values.size());
    std::copy(values.begin(), values.end(), a->m_data);
    return a;
}

// Widening to double is exact for these element types apart from 64-bit integers, where large
// values are rounded. A test that stores such values compares them as int64_t instead.
template <typename A>
std::vector<double> elements(const A& a)
{
    return std::vector<double>(a->m_data, a->m_data + a->m_length);
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Records

TEST(Array1DRecord, FloatRecordBytesAndShortRecordReadsAsTen)
{
    // The magic and the length take 4 bytes each and the three elements 12, so the base block
    // starts at byte 20 and the record ends at byte 48. On reading, the length of 3 is raised to
    // the minimum of ten with zeros behind the values, and writing that array again stores 10 at
    // byte 4.
    auto a = Array_Float_1D::instance(10);
    const float values[] = {1, 2, 3};
    a->insertArray(3, values, true);
    auto buffer = Buffer::instance(10);
    a->serialize(buffer);
    const Bytes head = {0xeb, 0xaf, 0x63, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x80,
                        0x3f, 0x00, 0x00, 0x00, 0x40, 0x00, 0x00, 0x40, 0x40};
    EXPECT_EQ(written(buffer), concat(head, kDefaultBase));

    buffer->m_position = 0;
    auto back = Array_Float_1D::instance(buffer);
    EXPECT_EQ(buffer->m_position, head.size() + kDefaultBase.size());
    EXPECT_EQ(elements(back), (std::vector<double>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));

    auto again = Buffer::instance(10);
    back->serialize(again);
    EXPECT_EQ(again->getInt32(4), 10);
}

// The classes share one pattern of magic, length and elements but differ in detail. The 64-bit
// class has an 8-byte length, so its elements start at byte 12 instead of 8; the bool class spends
// two bytes per element and writes no base block.
TEST(Array1DRecord, HeadsOfEveryClass)
{
    struct Case {
        const char* name;
        std::function<void(const std::shared_ptr<Buffer>&)> write;
        Bytes head; // magic, length and the first element
        // Where hasBase is false this is the size of the whole record.
        uint64_t bytesBeforeBase;
        bool hasBase;
    };
    const std::vector<Case> cases = {
        {"double",
         [](auto b) { auto a = Array_Double_1D::instance(2); a->put(0, 1.0); a->serialize(b); },
         {0x79, 0x72, 0x0b, 0x00, 0x02, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0, 0xf0, 0x3f}, 8 + 8 * 2, true},
        {"i16",
         [](auto b) { auto a = std::make_shared<Array_I16_1D>(10); a->put(0, -2); a->serialize(b); },
         {0x13, 0x5c, 0x45, 0x00, 0x0a, 0x00, 0x00, 0x00, 0xfe, 0xff}, 8 + 2 * 10, true},
        {"i32",
         [](auto b) { auto a = Array_I32_1D::instance(10); a->put(0, 7); a->serialize(b); },
         {0xaf, 0x20, 0x1f, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x07, 0, 0, 0}, 8 + 4 * 10, true},
        {"i64",
         [](auto b) { auto a = std::make_shared<Array_I64_1D>(10); a->put(0, -1); a->serialize(b); },
         {0x7e, 0x1a, 0x0f, 0x00, 0x0a, 0, 0, 0, 0, 0, 0, 0, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff, 0xff},
         12 + 8 * 10, true},
        {"bool",
         [](auto b) { auto a = Array_Bool_1D::instance(10); a->put(0, true); a->serialize(b); },
         {0x31, 0xc3, 0x43, 0x00, 0x0a, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00}, 8 + 2 * 10, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Four bytes are fewer than any of these records needs, so serialize has to grow the
        // buffer.
        auto buffer = Buffer::instance(4);
        c.write(buffer);
        const Bytes bytes = written(buffer);
        ASSERT_EQ(bytes.size(), c.bytesBeforeBase + (c.hasBase ? kDefaultBase.size() : 0));
        EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + c.head.size()), c.head);
        if (c.hasBase) {
            EXPECT_EQ(Bytes(bytes.begin() + c.bytesBeforeBase, bytes.end()), kDefaultBase);
        }
    }
}

// Records of six classes lie back to back in one buffer. A reader that takes a byte too many or
// too few shifts the records after it, and the check of the final position catches the same
// mistake in the last one.
TEST(Array1DRecord, ConcatenatedRecordsRoundTripWithBaseParts)
{
    // The arrays have ten or more elements, which keeps the readers' minimum length out of the
    // comparison, except for the double array with its two.
    auto f = floats({1.5f, -2, 3, 4, 5, 6, 7, 8, 9, 10, 11});
    f->m_name = "trace";
    f->m_note = "n";
    f->m_tag = 7;
    f->m_labels = {"a", "b"};
    auto d = doubles({0.1, -1e300});
    auto s = std::make_shared<Array_I16_1D>(12);
    s->put(11, -32768);
    auto i = Array_I32_1D::instance(10);
    i->put(9, INT32_MIN);
    auto l = std::make_shared<Array_I64_1D>(10);
    l->put(3, INT64_MAX);
    auto b = Array_Bool_1D::instance(11);
    b->put(10, true);

    for (bool swap : {false, true}) {
        SCOPED_TRACE(swap ? "swapped" : "native");
        auto buffer = Buffer::instance(4);
        // The flag sits on the buffer, so one setting governs both the writing and the reading.
        buffer->m_swap = swap;
        f->serialize(buffer);
        b->serialize(buffer); // no base block: the next record follows at once
        d->serialize(buffer);
        s->serialize(buffer);
        i->serialize(buffer);
        l->serialize(buffer);
        const uint64_t end = buffer->m_position;
        buffer->m_position = 0;

        auto f2 = Array_Float_1D::instance(buffer);
        auto b2 = std::make_shared<Array_Bool_1D>(buffer);
        auto d2 = Array_Double_1D::instance(buffer);
        auto s2 = std::make_shared<Array_I16_1D>(buffer);
        auto i2 = std::make_shared<Array_I32_1D>(buffer);
        auto l2 = std::make_shared<Array_I64_1D>(buffer);
        EXPECT_EQ(buffer->m_position, end);

        EXPECT_EQ(elements(f2), elements(f));
        EXPECT_EQ(f2->m_name, "trace");
        EXPECT_EQ(f2->m_note, "n");
        EXPECT_EQ(f2->m_tag, 7);
        EXPECT_EQ(f2->m_labels, (std::vector<std::string>{"a", "b"}));
        EXPECT_EQ(elements(b2), elements(b));
        // A double record of two elements still reads back as ten.
        ASSERT_EQ(d2->m_length, 10u);
        EXPECT_EQ(d2->m_data[0], 0.1);
        EXPECT_EQ(d2->m_data[1], -1e300);
        EXPECT_EQ(d2->m_data[2], 0);
        EXPECT_EQ(elements(s2), elements(s));
        EXPECT_EQ(elements(i2), elements(i));
        // INT64_MAX has no exact double, so elements() would not do here.
        EXPECT_EQ(std::vector<int64_t>(l2->m_data, l2->m_data + 10), std::vector<int64_t>(l->m_data, l->m_data + 10));
    }
}

// With m_swap the bytes are reversed within a value and not across the record: 1.0f, normally 00
// 00 80 3f, becomes 3f 80 00 00.
TEST(Array1DRecord, SwappedValuesAreReversedOneByOne)
{
    auto buffer = Buffer::instance(4);
    buffer->m_swap = true;
    floats({1, 2})->serialize(buffer);
    const Bytes bytes = written(buffer);
    const Bytes head = {0x00, 0x63, 0xaf, 0xeb, 0x00, 0x00, 0x00, 0x02, 0x3f, 0x80, 0x00, 0x00, 0x40, 0x00, 0x00, 0x00};
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + head.size()), head);

    auto i64 = Buffer::instance(4);
    i64->m_swap = true;
    std::make_shared<Array_I64_1D>(10)->serialize(i64);
    // The 8-byte length is reversed as one value. Reversing its two 4-byte halves separately would
    // put 0a in the fourth byte instead of the last.
    EXPECT_EQ(Bytes(i64->m_array + 4, i64->m_array + 12), (Bytes{0, 0, 0, 0, 0, 0, 0, 0x0a}));
}

TEST(Array1DRecord, NegativeStoredLengthReadsNoElementsButTheBase)
{
    // A length of -5 counts as no elements, so the base block is read directly after it and
    // nothing is reported. The array still gets its minimum of ten, and the name shows that
    // reading went on from the right place.
    auto buffer = Buffer::instance(4);
    buffer->putInt32(Array_Float_1D::Magic);
    buffer->putInt32(-5);
    Array_Float_1D named(10);
    named.m_name = "x";
    named.serialize_base(buffer);
    buffer->m_position = 0;
    Captured c;
    std::shared_ptr<Array_Float_1D> a;
    c = capture([&] { a = Array_Float_1D::instance(buffer); });
    EXPECT_TRUE(c.messages().empty());
    EXPECT_EQ(a->m_length, 10u);
    EXPECT_EQ(a->m_name, "x");
}

namespace {

// What every 1-D reader gives for a rejected record: ten zeros and the default base part.
struct Rejected {
    uint64_t length;
    bool allZero;
    std::string name;
};

template <typename A>
Rejected readRejected(const std::shared_ptr<Buffer>& buffer)
{
    // The array is gone once this function returns, so the facts to check are copied into the
    // result.
    A a(buffer);
    bool zero = true;
    for (uint64_t i = 0; i < a.m_length; ++i)
        zero = zero && a.m_data[i] == 0;
    return {a.m_length, zero, a.m_name};
}

struct ReaderCase {
    const char* name;
    int32_t magic;
    // True where the length field takes eight bytes instead of four.
    bool longLength;
    std::function<Rejected(const std::shared_ptr<Buffer>&)> read;
    uint64_t elementBytes;
    bool hasBase; // the mask writes no base block
};

const std::vector<ReaderCase>& readerCases()
{
    // I64LengthBeyondThirtyTwoBitsIsRejected picks the 64-bit entry by its position, 4, so a new
    // entry belongs after it, or that index has to change too.
    static const std::vector<ReaderCase> cases = {
        {"float", Array_Float_1D::Magic, false, readRejected<Array_Float_1D>, 4, true},
        {"double", Array_Double_1D::Magic, false, readRejected<Array_Double_1D>, 8, true},
        {"i16", Array_I16_1D::Magic, false, readRejected<Array_I16_1D>, 2, true},
        {"i32", Array_I32_1D::Magic, false, readRejected<Array_I32_1D>, 4, true},
        {"i64", Array_I64_1D::Magic, true, readRejected<Array_I64_1D>, 8, true},
        {"bool", Array_Bool_1D::Magic, false, readRejected<Array_Bool_1D>, 2, false},
    };
    return cases;
}

// Just 20 bytes of filler follow the length, so it can claim far more elements than were written.
// The position goes back to 0 so that the reader starts at the magic.
std::shared_ptr<Buffer> recordWithLength(const ReaderCase& c, int64_t length)
{
    auto buffer = Buffer::instance(100);
    buffer->putInt32(c.magic);
    if (c.longLength)
        buffer->putInt64(length);
    else
        buffer->putInt32(static_cast<int32_t>(length));
    for (int k = 0; k < 5; ++k)
        buffer->putInt32(0x11111111); // elements that must not be read
    buffer->m_position = 0;
    return buffer;
}

// A sound record of three nonzero elements whose base block, named "x", claims 2^31 - 1
// labels in a 100-byte buffer.
std::shared_ptr<Buffer> recordWithHugeLabelCount(const ReaderCase& c)
{
    auto buffer = Buffer::instance(100);
    buffer->putInt32(c.magic);
    if (c.longLength)
        buffer->putInt64(3);
    else
        buffer->putInt32(3);
    // Nonzero bytes matter here: a reader that kept these elements after rejecting the labels
    // would fail the all-zero check.
    const Bytes elements(3 * c.elementBytes, 0x11);
    buffer->putBytes(elements.data(), elements.size());
    // The base block holds its version, the name, the note, the tag and the number of labels, in
    // that order.
    buffer->putInt32(1000);
    buffer->putStdString("x");
    buffer->putStdString("");
    buffer->putInt32(1);
    buffer->putInt32(INT32_MAX);
    buffer->m_position = 0;
    return buffer;
}

} // namespace

// Each reader meets a wrong magic, a null buffer and a length that cannot fit, and those with a
// base block also a label count that cannot fit. The first two give the report "0", the others
// "bad length".
TEST(Array1DRecord, RejectedRecordsGiveTenZeros)
{
    for (const auto& c : readerCases()) {
        SCOPED_TRACE(c.name);
        // Wrong magic: the cursor stays just after it.
        auto bad = Buffer::instance(100);
        bad->putInt32(c.magic + 1);
        bad->putInt32(3);
        bad->m_position = 0;
        Rejected r{};
        Captured out = capture([&] { r = c.read(bad); });
        EXPECT_EQ(out.messages(), std::vector<std::string>{"0"});
        EXPECT_EQ(r.length, 10u);
        EXPECT_TRUE(r.allZero);
        EXPECT_EQ(bad->m_position, 4u);

        out = capture([&] { r = c.read(nullptr); });
        EXPECT_EQ(out.messages(), std::vector<std::string>{"0"});
        EXPECT_EQ(r.length, 10u);
        EXPECT_TRUE(r.allZero);

        // A length beyond the bytes left.
        auto huge = recordWithLength(c, int64_t(1) << 30);
        // 2^30 elements of at least two bytes need 2 GiB or more, against a buffer of 100 bytes.
        out = capture([&] { r = c.read(huge); });
        EXPECT_EQ(out.messages(), std::vector<std::string>{"bad length"});
        EXPECT_EQ(r.length, 10u);
        EXPECT_TRUE(r.allZero);
        EXPECT_EQ(r.name, "");
        EXPECT_LE(huge->m_arrayLength, 200u) << "the buffer must not be grown to the stated length";

        // A label count beyond the bytes left rejects the elements already read as well.
        if (c.hasBase) {
            auto labels = recordWithHugeLabelCount(c);
            out = capture([&] { r = c.read(labels); });
            EXPECT_EQ(out.messages(), std::vector<std::string>{"bad length"});
            EXPECT_EQ(r.length, 10u);
            EXPECT_TRUE(r.allZero);
            EXPECT_EQ(r.name, "");
            EXPECT_EQ(labels->m_arrayLength, 100u);
        }
    }
}

TEST(Array1DRecord, I64LengthBeyondThirtyTwoBitsIsRejected)
{
    // The entry is taken by position, so the name is checked before the record is built from it.
    const auto& c = readerCases()[4];
    ASSERT_STREQ(c.name, "i64");
    // Taken as a 32-bit count this would be 3: a damaged record, not three elements.
    auto buffer = recordWithLength(c, (int64_t(1) << 32) + 3);
    Rejected r{};
    Captured out = capture([&] { r = c.read(buffer); });
    EXPECT_EQ(out.messages(), std::vector<std::string>{"bad length"});
    EXPECT_EQ(r.length, 10u);
}

// A reader that allocated first and checked afterwards would ask for 2^30 elements, 4 GiB in the
// case of floats. The child process runs under a capped address space, where such a request is
// meant to fail, so reaching exit code 0 shows that the length was checked first.
TEST(Array1DRecordDeathTest, HugeLengthAllocatesNothingLarge)
{
    // Exit code 2 means that a stated length was mishandled, and 3 that a label count was. _Exit
    // leaves at once, without running exit handlers.
    EXPECT_EXIT(
        {
            limitAddressSpace(512);
            std::freopen("/dev/null", "w", stdout); // the reports are not wanted here
            for (const auto& c : readerCases()) {
                const Rejected r = c.read(recordWithLength(c, int64_t(1) << 30));
                if (r.length != 10)
                    std::_Exit(2);
                if (c.hasBase && c.read(recordWithHugeLabelCount(c)).length != 10)
                    std::_Exit(3);
            }
            std::_Exit(0);
        },
        testing::ExitedWithCode(0), "");
}

// An unknown base-block version (a damaged or foreign record) rejects the record, as damaged
// labels do: the line, one report, and the minimum array of zeros.
TEST(Array1DRecord, UnknownBaseVersionRejectsTheRecord)
{
    // Two floats, then a base block of version 1001 at position 16.
    auto buffer = Buffer::instance(100);
    buffer->putInt32(Array_Float_1D::Magic);
    buffer->putInt32(2);
    buffer->putFloatIEEE(1);
    buffer->putFloatIEEE(2);
    buffer->putInt32(1001);
    buffer->m_position = 0;
    // The expected line quotes the buffer's length, so that length is confirmed first.
    ASSERT_EQ(buffer->length(), 100u);
    Rejected r{};
    const Captured out = capture([&] { r = readRejected<Array_Float_1D>(buffer); });
    EXPECT_TRUE(out.printed("       Array_Base::deserialize_base  version 1001 pos 16 buffer->length() 100")) << out.out;
    EXPECT_EQ(out.messages(), std::vector<std::string>{"Unrecognized version"});
    EXPECT_EQ(r.length, 10u);
    EXPECT_TRUE(r.allZero);
}

// ---------------------------------------------------------------------------------------------
// Index contracts and construction

TEST(Array1DIndex, ContractsOutsideTheArray)
{
    // The cases run in order on shared arrays, so a case sees what earlier ones stored. Outside
    // its bounds the float array reports a bad index, while the integer and bool arrays return 0
    // or ignore the write without a report.
    struct Case {
        const char* name;
        std::function<double()> call;
        double result;
        std::vector<std::string> reports;
    };
    auto f = Array_Float_1D::instance(10);
    f->clear(5);
    auto s = std::make_shared<Array_I16_1D>(10);
    auto i = Array_I32_1D::instance(10);
    auto l = std::make_shared<Array_I64_1D>(10);
    auto b = Array_Bool_1D::instance(10);
    s->clear(4);
    i->clear(4);
    l->clear(4);
    b->clear(true);
    const std::vector<Case> cases = {
        {"float get past end", [&] { return f->get(uint64_t(10)); }, 0, {"Bad index"}},
        {"float put past end", [&] { f->put(10, 1); return f->get(uint64_t(9)); }, 5, {"Bad index"}},
        {"float add past end", [&] { f->add(10, 1); return 0.0; }, 0, {"Bad index"}},
        {"float add inside", [&] { f->add(2, 1); return f->get(uint64_t(2)); }, 6, {}},
        {"i16 get -1", [&] { return s->get(-1); }, 0, {}},
        {"i16 get 10", [&] { return s->get(10); }, 0, {}},
        {"i16 put 10", [&] { s->put(10, 9); s->put(-1, 9); return s->get(9); }, 4, {}},
        {"i32 get -1", [&] { return i->get(-1); }, 0, {}},
        {"i32 get 10", [&] { return i->get(10); }, 0, {}},
        {"i32 put 10", [&] { i->put(10, 9); return i->get(9); }, 4, {}},
        {"i64 get -1", [&] { return double(l->get(-1)); }, 0, {}},
        {"i64 get 10", [&] { return double(l->get(10)); }, 0, {}},
        {"bool get -1", [&] { return b->get(-1); }, 0, {}},
        {"bool get 10", [&] { return b->get(10); }, 0, {}},
        {"bool put 10", [&] { b->put(10, false); return b->get(9); }, 1, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // No case expects -1, so a result that was not assigned shows up.
        double result = -1;
        const Captured out = capture([&] { result = c.call(); });
        EXPECT_EQ(result, c.result);
        EXPECT_EQ(out.messages(), c.reports);
    }
    // Writes past the end must not have grown these arrays, unlike those of the double class.
    EXPECT_EQ(f->m_length, 10u);
    EXPECT_EQ(i->m_length, 10u);
}

// get and put past the end grow a double array to the index plus 50 and fill the new elements with
// -9999: get(12) leads to 62 elements and put(70) to 120. add past the end changes nothing.
TEST(Array1DIndex, DoubleGrowsPastTheEnd)
{
    auto d = Array_Double_1D::instance(10);
    d->clear(1);
    Captured out = capture([&] {
        EXPECT_EQ(d->get(12), -9999);
        d->add(100, 5); // no growth for add
    });
    EXPECT_TRUE(out.messages().empty());
    ASSERT_EQ(d->m_length, 62u);
    for (uint64_t k = 0; k < 62; ++k)
        EXPECT_EQ(d->m_data[k], k < 10 ? 1 : -9999) << k;

    // The range has to be computed first. put must then mark it stale, or max() would go on
    // returning 1.
    d->computeMinMax();
    d->put(70, 3); // grows to 120 and stores
    EXPECT_EQ(d->m_length, 120u);
    EXPECT_EQ(d->get(70), 3);
    EXPECT_TRUE(d->m_rangeStale);
    EXPECT_EQ(d->max(), 3);
}

// A negative index does not grow the array but ends the process, for reads and writes alike; put
// prints the same "get error" line as get. The dup2 calls send stdout to stderr, where a death
// test looks for its pattern.
TEST(Array1DIndexDeathTest, DoubleNegativeIndexEndsTheProcess)
{
    EXPECT_EXIT(
        {
            dup2(2, 1);
            Array_Double_1D(10).put(-1, 1);
        },
        testing::ExitedWithCode(1), "Array_Double_1D get error -1 10\n(.|\n)*MESSAGE: Bad index");
    EXPECT_EXIT(
        {
            dup2(2, 1);
            Array_Double_1D(3).get(-7);
        },
        testing::ExitedWithCode(1), "Array_Double_1D get error -7 3\n");
}

// The float, integer and bool arrays get at least ten elements and the double array at least two.
// A larger request, such as 12, is kept as it is, and the new elements are 0.
TEST(Array1DConstruction, MinimumLengthsAndZeroFill)
{
    struct Case {
        const char* name;
        std::vector<double> values;
        std::vector<double> expected;
    };
    const std::vector<Case> cases = {
        {"float 3", elements(Array_Float_1D::instance(3)), std::vector<double>(10, 0)},
        {"double 1", elements(Array_Double_1D::instance(1)), std::vector<double>(2, 0)},
        {"double 0", elements(Array_Double_1D::instance(0)), std::vector<double>(2, 0)},
        {"i16 0", elements(std::make_shared<Array_I16_1D>(0)), std::vector<double>(10, 0)},
        {"i32 12", elements(Array_I32_1D::instance(12)), std::vector<double>(12, 0)},
        {"i64 1", elements(std::make_shared<Array_I64_1D>(1)), std::vector<double>(10, 0)},
        {"bool 2", elements(Array_Bool_1D::instance(2)), std::vector<double>(10, 0)},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.values, c.expected) << c.name;
}

TEST(Array1DConstruction, ConfirmLengthCloneInsertAndExtract)
{
    auto a = Array_Float_1D::instance(10);
    a->clear(9);
    a->m_name = "source";
    // confirm_length replaces the contents with zeros and can go below the minimum that instance()
    // applies.
    a->confirm_length(4);
    EXPECT_EQ(elements(a), (std::vector<double>{0, 0, 0, 0}));
    a->confirm_length(0); // nothing
    EXPECT_EQ(a->m_length, 4u);
    for (uint64_t k = 0; k < 4; ++k)
        a->put(k, float(k + 1));
    // The clone has the minimum length again, so four elements become ten with zeros at the end.
    // The name and the tag are at their defaults and do not come from the source.
    auto copy = a->clone();
    EXPECT_EQ(elements(copy), (std::vector<double>{1, 2, 3, 4, 0, 0, 0, 0, 0, 0}));
    EXPECT_EQ(copy->m_name, "");
    EXPECT_EQ(copy->m_tag, 1);
    EXPECT_TRUE(copy->m_rangeStale);
    copy->put(0, 100); // independent storage
    EXPECT_EQ(a->get(uint64_t(0)), 1);

    auto b = Array_Float_1D::instance(10);
    b->clear(7);
    const float v[] = {1, 2, 3};
    // With false the length stays at ten and the elements behind the inserted ones become 0, so
    // the old sevens are gone. With true the length becomes 3.
    b->insertArray(3, v, false);
    EXPECT_EQ(elements(b), (std::vector<double>{1, 2, 3, 0, 0, 0, 0, 0, 0, 0}));
    b->insertArray(3, v, true);
    EXPECT_EQ(elements(b), (std::vector<double>{1, 2, 3}));
    // Values taken from the array's own storage survive the replacement.
    auto c = floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
    // The source pointer lies inside the storage that is being replaced, so the values must be
    // copied before that storage is released.
    c->insertArray(5, c->m_data + 2, true);
    EXPECT_EQ(elements(c), (std::vector<double>{3, 4, 5, 6, 7}));
    c->insertArray(b); // an exact copy of the other's elements
    EXPECT_EQ(elements(c), (std::vector<double>{1, 2, 3}));

    // A count of zero or a null pointer is reported and leaves the array as it was.
    const Captured out = capture([&] {
        b->insertArray(0, v, true);
        b->insertArray(2, nullptr, true);
    });
    EXPECT_EQ(out.messages(), (std::vector<std::string>{" (len < 1 || pData == 0)", " (len < 1 || pData == 0)"}));
    EXPECT_EQ(elements(b), (std::vector<double>{1, 2, 3}));

    auto ten = floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10});
    std::vector<float> d(14, -1);
    // extractArray writes exactly as many values as asked for. The array has ten elements, so a
    // request for 12 ends in two zeros, and the -1 markers behind them stay.
    ten->extractArray(3, d.data());
    EXPECT_EQ(std::vector<double>(d.begin(), d.end()),
              (std::vector<double>{1, 2, 3, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1, -1}));
    ten->extractArray(12, d.data());
    EXPECT_EQ(std::vector<double>(d.begin(), d.end()),
              (std::vector<double>{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 0, 0, -1, -1}));
}

TEST(Array1DConstruction, DoubleResizeCopyAndIntegerInsert)
{
    // resize keeps the old values and fills up with -9999, while confirm_length discards them even
    // when the length does not change.
    auto d = doubles({1, 2, 3});
    d->resize(2); // shorter: nothing
    d->resize(5);
    EXPECT_EQ(elements(d), (std::vector<double>{1, 2, 3, -9999, -9999}));
    d->confirm_length(5);
    EXPECT_EQ(elements(d), (std::vector<double>(5, 0)));

    auto f = floats({1.5f, 2.5f});
    // copy_from takes over the length of its source, so five elements become two. Values going
    // from double to float are rounded, hence 0.1f and 1e30f in the next expectation.
    d->copy_from(f);
    EXPECT_EQ(elements(d), (std::vector<double>{1.5, 2.5}));
    auto g = Array_Float_1D::instance(10);
    g->copy_from(doubles({0.1, 1e30}));
    EXPECT_EQ(elements(g), (std::vector<double>{0.1f, 1e30f}));
    // A null source leaves the array as it was.
    g->copy_from(std::shared_ptr<Array_Double_1D>());
    EXPECT_EQ(g->m_length, 2u);
    // Copying an array onto itself keeps its values.
    g->copy_from(g);
    EXPECT_EQ(elements(g), (std::vector<double>{0.1f, 1e30f}));
    d->copy_from(d);
    EXPECT_EQ(elements(d), (std::vector<double>{1.5, 2.5}));

    auto i = Array_I32_1D::instance(10);
    const int32_t v[] = {5, -6, 7};
    i->insertArray(3, v);
    EXPECT_EQ(elements(i), (std::vector<double>{5, -6, 7}));
    const Captured out = capture([&] { i->insertArray(0, v); });
    EXPECT_EQ(out.messages(), std::vector<std::string>{" (len < 1 || pData == 0)"});
    // buffer_size counts the magic, the length and the elements, here 4 + 4 + 3 x 4 = 20, but not
    // the base block that serialize adds.
    EXPECT_EQ(i->buffer_size(), 8u + 12);
    EXPECT_EQ(std::make_shared<Array_I16_1D>(10)->buffer_size(), 28u);
    EXPECT_EQ(Array_Float_1D::instance(11)->buffer_size(), 52u);
}

// ---------------------------------------------------------------------------------------------
// Range caches

TEST(Array1DRange, StaleMarksAndStartingValues)
{
    // min() and max() work from a cached range and scan again when it is marked stale. put on a
    // float array does not set the mark, so the old minimum survives; data() does set it, as a
    // caller may write through the pointer. After multiply the maximum is up to date as well: 2 x
    // 3 = 6.
    auto f = floats({1, 2, 3});
    EXPECT_EQ(f->min(), 1);
    f->put(0, -5); // leaves the mark alone
    EXPECT_EQ(f->min(), 1);
    f->data();
    EXPECT_EQ(f->min(), -5);
    f->multiply(2);
    EXPECT_EQ(f->max(), 6);

    const float nan = std::nanf("");
    // NaN is skipped, so the one number left is both the minimum and the maximum.
    auto n = floats({nan, 4, nan});
    EXPECT_EQ(n->min(), 4);
    EXPECT_EQ(n->max(), 4);

    // With no number to compare, the scan gives back its starting values. This constant is 1e20f
    // widened to double, which is why it is not a round number.
    auto d = doubles({std::nan(""), std::nan("")});
    EXPECT_EQ(d->min(), 1.0000000200408773e20);
    EXPECT_EQ(d->max(), -1.0000000200408773e20);

    // The search for a maximum starts at -2000000000 in this class, so an array whose values lie
    // below that gives the starting value and not an element. The 16-bit class does the same from
    // -32000.
    auto l = std::make_shared<Array_I64_1D>(10);
    l->clear(-3000000000LL);
    EXPECT_EQ(l->max(), -2000000000);
    EXPECT_EQ(l->min(), -3000000000LL);
    auto s = std::make_shared<Array_I16_1D>(10);
    s->clear(-32768);
    EXPECT_EQ(s->max(), -32000);
    auto i = Array_I32_1D::instance(10);
    i->clear(5);
    EXPECT_EQ(i->min(), 5);
    i->clear(1); // clear leaves the mark alone on the integer classes
    EXPECT_EQ(i->min(), 5);
    i->computeMinMax();
    EXPECT_EQ(i->min(), 1);
}

TEST(Array1DRange, LongFloatRangesAsTheOrderedScan)
{
    // Lengths around the block sizes of the scan, NaN anywhere, extremes at either end, values past
    // the starting marks, and zeros of both signs as the extreme: the values are those of the
    // elements that are numbers (with the marks as bounds), and an extreme of ±0 is the first such
    // zero, as the scan from the first element gives it.
    std::mt19937 random(11);
    // The seed is fixed, so a failing length and variant can be run again on the same values.
    std::uniform_real_distribution<float> uniform(-3, 3);
    const float nan = std::nanf("");
    for (const int n : {31, 32, 33, 39, 40, 41, 64, 1000, 1003}) {
        for (int variant = 0; variant < 7; ++variant) {
            std::vector<float> v(static_cast<size_t>(n));
            for (auto& x : v)
                x = uniform(random);
            // Variant 0 keeps the random values. Variant 4 makes -0 the first zero among
            // non-negative values, so the minimum must be -0; variant 5 puts +0 first among
            // non-positive ones, so the maximum must be +0. Variant 6 has no number at all, which
            // leaves the starting marks.
            switch (variant) {
            case 1: for (size_t k = 0; k < v.size(); k += 3) v[k] = nan; break;
            case 2: v.front() = 50; v.back() = -60; break;
            case 3: v[size_t(n) / 2] = 3e20f; v[size_t(n) - 2] = -4e20f; break;
            case 4: for (auto& x : v) x = std::fabs(x); v[5] = -0.0f; v[size_t(n) - 1] = 0.0f; break;
            case 5: for (auto& x : v) x = -std::fabs(x); v[3] = 0.0f; v[size_t(n) - 3] = -0.0f; break;
            case 6: for (auto& x : v) x = nan; break;
            default: break;
            }
            SCOPED_TRACE("n " + std::to_string(n) + " variant " + std::to_string(variant));
            // std::max and std::min keep the earlier of equal values, so the first of equal zeros.
            float max = -1e20f, min = 1e20f;
            for (const float x : v)
                if (!std::isnan(x)) {
                    max = std::max(max, x);
                    min = std::min(min, x);
                }
            // These lengths are above the minimum of ten, so the array has exactly n elements and
            // the copy fills it.
            auto a = Array_Float_1D::instance(uint64_t(n));
            std::copy(v.begin(), v.end(), a->data());
            a->computeMinMax();
            EXPECT_EQ(a->max(), max);
            EXPECT_EQ(a->min(), min);
            // 0 and -0 compare equal, so the sign needs a check of its own.
            EXPECT_EQ(std::signbit(a->max()), std::signbit(max));
            EXPECT_EQ(std::signbit(a->min()), std::signbit(min));
        }
    }
}

// ---------------------------------------------------------------------------------------------
// Signal operations

TEST(Array1DSignal, ThreePointFilter)
{
    // An inner element becomes a quarter, a half and a quarter of the three values around it, so a
    // single 4 turns into 1, 2, 1. An end element is averaged with its one neighbour: {2, 0, 0, 4}
    // starts with (2 + 0) / 2 = 1. A lone element stays as it is.
    auto f = floats({0, 0, 4, 0, 0, 0, 0, 0, 0, 0});
    f->filter_threepoint();
    EXPECT_EQ(elements(f), (std::vector<double>{0, 1, 2, 1, 0, 0, 0, 0, 0, 0}));
    auto ends = floats({2, 0, 0, 4});
    ends->filter_threepoint();
    EXPECT_EQ(elements(ends), (std::vector<double>{1, 0.5, 1, 2}));
    auto one = floats({3});
    one->filter_threepoint();
    EXPECT_EQ(elements(one), (std::vector<double>{3}));

    // The argument is the number of passes. The first pass gives {0, 1, 2, 1, 0.25, 0.5}, and the
    // second makes element 3 (2 + 2 x 1 + 0.25) / 4 = 1.0625. Zero passes change nothing.
    auto twice = doubles({0, 0, 4, 0, 0, 1});
    auto once = doubles({0, 0, 4, 0, 0, 1});
    twice->filter_threepoint(2);
    once->filter_threepoint(1);
    once->filter_threepoint(1);
    EXPECT_EQ(elements(twice), elements(once));
    EXPECT_EQ(elements(twice), (std::vector<double>{0.5, 1, 1.5, 1.0625, 0.5, 0.375}));
    twice->filter_threepoint(0);
    EXPECT_EQ(elements(twice), elements(once));
}

// A position is inside when it lies strictly between 0 and n - 1, and there both calls
// interpolate. At the ends and beyond them get returns the nearest end element while get_zero
// returns 0. NaN counts as outside and goes to element 0.
TEST(Array1DSignal, FractionalReads)
{
    auto f = floats({0, 1, 2, 3, 4});
    struct Case {
        double position;
        float value;
        bool inside;
        float zero;
    };
    const double nan = std::nan("");
    const std::vector<Case> cases = {
        {2.5, 2.5f, true, 2.5f},  {1.25, 1.25f, true, 1.25f}, {0, 0, false, 0},   {-3, 0, false, 0},
        {4, 4, false, 0},         {3.999, 3.999f, true, 3.999f}, {1e30, 4, false, 0}, {nan, 0, false, 0},
        {-1e30, 0, false, 0},
    };
    // The end elements of this array differ from 0, which tells a read of element 0 apart from a
    // plain zero.
    auto g = floats({10, 1, 2, 3, 40});
    for (const auto& c : cases) {
        SCOPED_TRACE(c.position);
        // Starts as the opposite of the expected value, so the call has to write it.
        bool inside = !c.inside;
        EXPECT_FLOAT_EQ(f->get(c.position, inside), c.value);
        EXPECT_EQ(inside, c.inside);
        EXPECT_FLOAT_EQ(f->get_zero(c.position), c.zero);
    }
    bool inside = true;
    EXPECT_EQ(g->get(nan, inside), 10); // element 0, not element n-1
    EXPECT_FALSE(inside);
    EXPECT_EQ(g->get(99.0, inside), 40);
}

// The window is the given count of elements ending at the index, and the result is the mean
// absolute value of those that exist. Index 4 with count 2 gives (4 + 5) / 2 = 4.5; index 2 with
// count 5 reaches back past the start and gives (1 + 2 + 3) / 3 = 2. Index 0, a negative index and
// a count of 0 give 0.
TEST(Array1DSignal, WindowedAverage)
{
    auto f = floats({-1, 2, -3, 4, -5, 6, 7, 8, 9, 10});
    struct Case {
        int32_t index;
        int32_t count;
        float expected;
    };
    // With both arguments at INT32_MAX the window starts at element 1, so the result is the mean
    // of 2 to 10, which is 6. Adding index and count in 32 bits would overflow here.
    const std::vector<Case> cases = {
        {0, 5, 0}, {2, 5, 2}, {2, 0, 0}, {-1, 3, 0}, {4, 2, 4.5f}, {20, 3, 0}, {10, 2, 10}, {9, 100, 5.5f},
        {INT32_MAX, INT32_MAX, 6},
    };
    for (const auto& c : cases)
        EXPECT_FLOAT_EQ(f->windowedAverage(c.index, c.count), c.expected) << c.index << " " << c.count;
}

// is_peak leaves the refined position and value of a peak in the array's fields; the failed check
// at index 1 resets the position to 0. Indices close to the end are refused: with seven elements,
// 5 is past n - 3 = 4, even though the threshold of -1 would let it through.
TEST(Array1DSignal, Peaks)
{
    auto f = floats({0, 0, 1, 3, 1, 0, 0});
    EXPECT_TRUE(f->is_peak(3, 0));
    EXPECT_FLOAT_EQ(f->m_peakPosition, 3);
    EXPECT_FLOAT_EQ(f->m_peakValue, 3);
    EXPECT_FALSE(f->is_peak(1, 0));
    EXPECT_EQ(f->m_peakPosition, 0);
    EXPECT_FALSE(f->is_peak(3, 3.5f)); // below the threshold
    EXPECT_FALSE(f->is_peak(5, -1)); // past n - 3

    // Skewed: the parabola through the three points peaks right of the index.
    auto s = floats({0, 0, 1, 3, 2, 0, 0});
    // The top lies (1 - 2) / (2 x (1 - 2 x 3 + 2)) = 1/6 to the right of index 3, and 1/24 above
    // the sample there.
    EXPECT_TRUE(s->is_peak(3, 0));
    EXPECT_FLOAT_EQ(s->m_peakPosition, 3 + 1.0f / 6);
    EXPECT_FLOAT_EQ(s->m_peakValue, 3 + 1.0f / 24);
    // Both sides of a two-sample plateau count, each placing the peak at its middle.
    auto p = floats({0, 0, 1, 3, 3, 1, 0, 0});
    // For 1, 3, 3 the same formula gives (1 - 3) / (2 x (1 - 6 + 3)) = 0.5. Seen from index 4 it
    // is -0.5, which is the same place.
    EXPECT_TRUE(p->is_peak(3, 0));
    EXPECT_FLOAT_EQ(p->m_peakPosition, 3.5f);
    EXPECT_TRUE(p->is_peak(4, 0));
    EXPECT_FLOAT_EQ(p->m_peakPosition, 3.5f);
    // A wider plateau's inner samples are no peak.
    auto w = floats({0, 0, 1, 3, 3, 3, 1, 0, 0});
    EXPECT_FALSE(w->is_peak(4, 0));

    // The form with a range passes over the 1 at index 2, which is below the threshold of 2. A
    // range that starts after its end finds nothing.
    auto r = floats({0, 0, 1, 0, 0, 5, 0, 0});
    EXPECT_TRUE(r->is_peak(0, 7, 2)); // the first peak above the threshold
    EXPECT_FLOAT_EQ(r->m_peakPosition, 5);
    EXPECT_FALSE(r->is_peak(6, 2, 0));
}

// The result compares the quietest window with the loudest: 1 for a constant array, and 1 / 4
// where half of the elements are 1 and half are 4. Nine elements are too few for a window of 5 and
// give 0.
TEST(Array1DSignal, Noise)
{
    EXPECT_EQ(floats(std::vector<float>(9, 1))->noise(5), 0);
    auto flat = floats(std::vector<float>(100, 100));
    EXPECT_FLOAT_EQ(flat->noise(5), 1);
    std::vector<float> quiet(100, 1);
    for (int k = 50; k < 100; ++k)
        quiet[k] = 4;
    EXPECT_FLOAT_EQ(floats(quiet)->noise(10), 0.25f);
    // Non-finite elements are set to 0 in the array itself. With the window at 5, the quietest one
    // holds four ones and the new zero, sum 4, and the loudest holds five fours, sum 20.
    quiet[3] = std::nanf("");
    quiet[60] = std::numeric_limits<float>::infinity();
    auto bad = floats(quiet);
    const float ratio = bad->noise(3); // window raised to 5
    EXPECT_EQ(bad->m_data[3], 0);
    EXPECT_EQ(bad->m_data[60], 0);
    EXPECT_FLOAT_EQ(ratio, 4.0f / 20);
}

TEST(Array1DSignal, SumsAndScaling)
{
    auto f = floats({1, -2, 3, -4, 5, -6, 7, -8, 9, -10});
    EXPECT_FLOAT_EQ(f->average(), -0.5f);
    EXPECT_FLOAT_EQ(f->average_absolutevalue(), 5.5f);
    // rms() rescales the array in place so that the mean absolute value becomes 10. scale_square
    // then rescales it so that the squares add up to its argument.
    f->rms();
    EXPECT_NEAR(f->average_absolutevalue(), 10, 1e-5);
    f->scale_square(4);
    double squares = 0;
    for (uint64_t k = 0; k < f->m_length; ++k)
        squares += f->m_data[k] * f->m_data[k];
    EXPECT_NEAR(squares, 4, 1e-5);

    // The variance is taken over n - 1 = 5, as in the check below. The constant array further down
    // has no spread to divide by and becomes zeros.
    auto z = floats({1, 2, 3, 4, 5, 6});
    z->zeromean_normalize();
    double mean = 0, var = 0;
    for (uint64_t k = 0; k < 6; ++k)
        mean += z->m_data[k] / 6;
    for (uint64_t k = 0; k < 6; ++k)
        var += (z->m_data[k] - mean) * (z->m_data[k] - mean) / 5;
    EXPECT_NEAR(mean, 0, 1e-6);
    EXPECT_NEAR(var, 1, 1e-6);

    auto flat = floats({3, 3, 3});
    flat->zeromean_normalize();
    EXPECT_EQ(elements(flat), (std::vector<double>{0, 0, 0}));

    // Non-finite results are reported once per call, however many elements they touch.
    std::vector<float> values(50, 1);
    values[7] = std::numeric_limits<float>::infinity();
    auto inf = floats(values);
    // One infinite element makes the mean infinite, so results other than element 7 are spoiled
    // too, and there is still one report.
    const Captured out = capture([&] { inf->zeromean_normalize(); });
    EXPECT_EQ(out.messages(), std::vector<std::string>{"NAN"});
}

TEST(Array1DSignal, ConvolutionAndAutocorrelation)
{
    // The output takes the length of the second input, four here, and holds the leading part of
    // the convolution: element 2 is 1 + 2 + 3 = 6. A null input leaves the output as it was.
    auto out = Array_Float_1D::instance(10);
    out->convolution(floats({1, 2, 3}), floats({1, 1, 1, 1}));
    EXPECT_EQ(elements(out), (std::vector<double>{1, 3, 6, 6}));
    auto self = floats({1, 1, 1, 1});
    // Writing results straight into the array would overwrite input values that later elements
    // still need.
    self->convolution(floats({1, 2, 3}), self); // the output may be an input
    EXPECT_EQ(elements(self), (std::vector<double>{1, 3, 6, 6}));
    out->convolution(nullptr, self);
    EXPECT_EQ(elements(out), (std::vector<double>{1, 3, 6, 6}));

    auto dout = Array_Double_1D::instance(2);
    // The second input has two elements, so the result has two: 1, and 2 x 1 + 1 x 0.5 = 2.5.
    dout->convolution(doubles({1, 2, 3, 4, 5}), doubles({1, 0.5}));
    EXPECT_EQ(elements(dout), (std::vector<double>{1, 2.5}));

    // The length of the array passed in sets the number of lags. Lag 0 is 1 + 4 + 9 = 14, lag 1 is
    // 1 x 2 + 2 x 3 = 8, and lag 3 is 0 because no two elements are that far apart.
    auto lags = floats({9, 9, 9, 9});
    floats({1, 2, 3})->autocorrelation(lags);
    EXPECT_EQ(elements(lags), (std::vector<double>{14, 8, 3, 0}));
    auto dlags = doubles({9, 9, 9, 9});
    // Caches a range while the elements are still 9, so a maximum of 14 afterwards shows that
    // autocorrelation marked it stale.
    dlags->computeMinMax();
    doubles({1, 2, 3})->autocorrelation(dlags);
    EXPECT_EQ(elements(dlags), (std::vector<double>{14, 8, 3, 0}));
    EXPECT_EQ(dlags->max(), 14);
}

TEST(Array1DSignal, CheckForCrapAndPrints)
{
    std::vector<float> values = {1, 2, 3, 4, 5, 6, 7, 8, 9, 0};
    // A bad element is replaced by the mean of the good ones, here 40 / 9. A second call then
    // finds nothing wrong and prints nothing. Without a good element to average, the replacement
    // is 0.
    values[4] = std::nanf("");
    auto f = floats(values);
    Captured out = capture([&] { f->checkForCrap("L"); });
    EXPECT_EQ(out.out, "Array_Float_1D::checkForCrap  L ok 9 bad 1\n");
    EXPECT_FLOAT_EQ(f->m_data[4], 40.0f / 9);
    out = capture([&] { f->checkForCrap("L"); });
    EXPECT_EQ(out.out, "");
    auto allBad = floats({std::nanf(""), -std::numeric_limits<float>::infinity()});
    capture([&] { allBad->checkForCrap("x"); });
    EXPECT_EQ(elements(allBad), (std::vector<double>{0, 0}));

    auto p = floats({1.5f, -2});
    out = capture([&] { p->print("lab"); });
    EXPECT_EQ(out.out, "Array_Float_1D::print   lab\nArray_Float_1D::print   0  1.5\nArray_Float_1D::print   1  -2\n");
    p->computeMinMax();
    p->m_data[0] = 7; // stale cache: print_range recomputes
    out = capture([&] { p->print_range("r"); });
    EXPECT_EQ(out.out, "Array_Float_1D::print_range   r   -2   7\n");

    // check stops at the first bad element, so the infinity at 1 hides the NaN at 2 until it is
    // replaced.
    auto d = doubles({1, std::numeric_limits<double>::infinity(), std::nan("")});
    out = capture([&] { d->check(); });
    EXPECT_EQ(out.out, "Array_Double_1D::check() isinf error 1\n");
    d->m_data[1] = 0;
    out = capture([&] { d->check(); });
    EXPECT_EQ(out.out, "Array_Double_1D::check() isnan error 2\n");
}

TEST(Array1DSignal, AddRandomStaysWithinTheAmplitude)
{
    auto f = Array_Float_1D::instance(2000);
    f->clear(10);
    // Computing the range first means that the stale mark tested below comes from add_random.
    f->computeMinMax();
    f->add_random(0.5f);
    EXPECT_TRUE(f->m_rangeStale);
    // The sum is formed in double and stored as float, which may round 10 + (a − ε) up to 10.5.
    EXPECT_GE(f->min(), 9.5f);
    EXPECT_LE(f->max(), 10.5f);
    // Among 2000 draws some should land near either end, so these two checks catch a spread much
    // smaller than the amplitude.
    EXPECT_LT(f->min(), 9.6f);
    EXPECT_GT(f->max(), 10.4f);
    // A new array holds zeros, so this one differs from a second new array if add_random changed
    // something.
    auto g = Array_Float_1D::instance(2000);
    g->add_random(0.5f);
    EXPECT_NE(elements(g), elements(Array_Float_1D::instance(2000)));
}
