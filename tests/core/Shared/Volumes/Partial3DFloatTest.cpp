/*
 * Checks the Partial3D_Float container itself: its binary records, access to columns and samples,
 * copies, the compact copy and use from several threads. Records are either assembled field by
 * field with header and put or written by the volume, then read back through a Buffer whose
 * position has to be at the start. Damaged records must give a small empty volume and one message,
 * and the cases about memory run in a child process with limited address space. Element access is
 * checked for both its result and its reports, since some calls refuse silently and others do not.
 */
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Capture.h"
#include "FileContents.h"
#include "RecordBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <new>
#include <random>
#include <thread>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Both strings are the conditions as they appear in the reports. They are compared exactly, so
// changing the wording of a check in the volume breaks these tests.
const char* const kRange = "index1 < 0 || index1 >= m_length1 || index2 < 0 || index2 >= m_length2";
const char* const kMissing = "(m_pData[index1][index2] == 0)";

// The position is set to 0 so that reading starts at the first byte of the record.
std::shared_ptr<Buffer> bufferOf(const Bytes& bytes)
{
    auto b = std::make_shared<Buffer>(bytes.data(), bytes.size());
    b->m_position = 0;
    return b;
}

// The head of a record is six 32-bit integers, 24 bytes: magic number, version, three sizes and
// the number of columns. Columns are not added here, so a count above 0 needs them appended by the
// caller, unless the mismatch is the point of the test.
Bytes header(int32_t version, int32_t n1, int32_t n2, int32_t n3, int32_t count)
{
    Bytes b;
    for (int32_t v : {288651, version, n1, n2, n3, count})
        put<int32_t>(b, v);
    return b;
}

// Sizes the result from the volume and ignores what extract returns, so an absent column gives
// zeros.
std::vector<float> column(Partial3D_Float& v, int i, int j)
{
    std::vector<float> out(static_cast<size_t>(v.size3()));
    v.extract(i, j, out.data());
    return out;
}

// Compares bytes instead of values: a NaN equals itself when its bits agree, and -0.0 differs from
// 0.0. With == both would go the other way.
bool sameBits(const std::vector<float>& a, const std::vector<float>& b)
{
    return a.size() == b.size() && std::memcmp(a.data(), b.data(), a.size() * sizeof(float)) == 0;
}

// ---------------------------------------------------------------------------------------------
// Records

TEST(Partial3DFloat, SizesBelowOneBecomeOneAndTheEmptyRecordIsExact)
{
    // The sizes are raised to 1 on construction, and the record must hold the raised sizes, not
    // those asked for.
    Partial3D_Float v(0, -3, 5);
    EXPECT_EQ(v.size1(), 1);
    EXPECT_EQ(v.size2(), 1);
    EXPECT_EQ(v.size3(), 5);
    EXPECT_FALSE(v.valid(0, 0));
    // The bytes are the head fields with the lowest byte first: 288651 is 0x0004678b, 1001 is
    // 0x03e9, then 1, 1, 5 and a count of 0.
    const Bytes expected = {0x8b, 0x67, 0x04, 0x00, 0xe9, 0x03, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                            0x01, 0x00, 0x00, 0x00, 0x05, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};
    EXPECT_EQ(recordOf(v), expected);

    // The file holds the whole allocation of the buffer the record was written into.
    TempDir dir;
    const std::string path = (dir / "volume.bin").string();
    v.save(path);
    auto fresh = Buffer::instance(0);
    v.serialize(fresh);
    // length() covers the whole allocation, which may go beyond the 24 bytes written. The file is
    // compared with all of it.
    Bytes whole(fresh->m_array, fresh->m_array + fresh->length());
    // Stops the test if the buffer is too short, because the checks below step 24 bytes into it.
    ASSERT_GE(whole.size(), expected.size());
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), whole.begin()));
    EXPECT_TRUE(std::all_of(whole.begin() + 24, whole.end(), [](unsigned char c) { return c == 0; }));
    EXPECT_EQ(readBytes(path), whole);
}

TEST(Partial3DFloat, ColumnsAreWrittenByIThenJAndRoundTripBitForBit)
{
    // The columns are inserted with (1, 0) first, yet the record must start with (0, 2): the order
    // follows the indices and not the insertions. Each column is its i, its j and then its raw
    // samples, so the record takes 24 + 2 * (8 + 12) = 64 bytes.
    Partial3D_Float v(2, 3, 3);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    // -0.0 and NaN are values that a comparison with == cannot check, hence the use of sameBits
    // after reading back.
    const float a[3] = {1.5f, -0.0f, nan};
    const float b[3] = {7, 8, 9};
    v.insert(1, 0, a);
    v.insert(0, 2, b);

    Bytes expected = header(1001, 2, 3, 3, 2);
    put<int32_t>(expected, 0);
    put<int32_t>(expected, 2);
    for (float x : b)
        put<float>(expected, x);
    put<int32_t>(expected, 1);
    put<int32_t>(expected, 0);
    for (float x : a)
        put<float>(expected, x);
    EXPECT_EQ(recordOf(v), expected);

    Partial3D_Float back(bufferOf(expected));
    EXPECT_EQ(back.size1(), 2);
    EXPECT_EQ(back.size2(), 3);
    EXPECT_EQ(back.validCount(), 2);
    EXPECT_TRUE(sameBits(column(back, 1, 0), {a[0], a[1], a[2]}));
    EXPECT_TRUE(sameBits(column(back, 0, 2), {7, 8, 9}));
    // Writing the volume again must give the same bytes, which also covers the head and the column
    // order.
    EXPECT_EQ(recordOf(back), expected);
}

TEST(Partial3DFloat, VersionThousandReadsFloatsOneAtATimeAlsoSwapped)
{
    Partial3D_Float original(2, 2, 3);
    const float a[3] = {1.25f, -2.5f, 1e30f};
    original.insert(1, 1, a);
    for (bool swap : {false, true}) {
        auto buffer = Buffer::instance(10);
        // The byte order has to be chosen before anything is put, since the same buffer is used to
        // write and then to read the fields.
        buffer->m_swap = swap;
        // The head of version 1000 with sizes 2, 2, 3 and one column, followed by that column's
        // indices 1 and 1. The floats come next, each put on its own.
        for (int32_t x : {288651, 1000, 2, 2, 3, 1, 1, 1})
            buffer->putInt32(x);
        for (float x : a)
            buffer->putFloatIEEE(x);
        // Writing leaves the position behind the last field; without going back to 0 the reader
        // would start after the record.
        buffer->m_position = 0;
        Partial3D_Float back(buffer);
        EXPECT_EQ(back.validCount(), 1) << swap;
        EXPECT_TRUE(sameBits(column(back, 1, 1), column(original, 1, 1))) << swap;
    }
}

TEST(Partial3DFloat, SamplesAreRawBytesWhateverTheBufferOrder)
{
    // The samples are copied as a block, so m_swap must not touch them in either direction. Bytes
    // 32 to 43 are the three floats: 24 bytes of head and 8 of indices come before them.
    Partial3D_Float v(1, 2, 3);
    const float a[3] = {1, 2, 300};
    v.insert(0, 1, a);
    auto plain = Buffer::instance(16);
    v.serialize(plain);
    for (bool int16 : {false, true}) {
        auto swapped = Buffer::instance(16);
        swapped->m_swap = true;
        int16 ? v.serialize_int16(swapped) : v.serialize(swapped);
        if (!int16) {
            // Only the integer fields are byte-reversed.
            EXPECT_EQ(Bytes(swapped->m_array + 32, swapped->m_array + 44), Bytes(plain->m_array + 32, plain->m_array + 44));
        }
        swapped->m_position = 0;
        Partial3D_Float back(swapped);
        EXPECT_EQ(back.size2(), 2);
        EXPECT_TRUE(back.valid(0, 1));
        // Full floats must come back exactly. In the 16-bit form one code step is (300 - 1) /
        // 60000 = 0.005, so 0.01 allows for two steps.
        EXPECT_NEAR(back.get(0, 1, 2), 300, int16 ? 0.01 : 0) << int16;
        EXPECT_NEAR(back.get(0, 1, 0), 1, int16 ? 0.01 : 0) << int16;
    }
}

// Decodes the 1002 record of a one-column volume: lo, hi and the codes.
struct Coded {
    // Lower and upper end of the column; the codes below spread over the range between them.
    float lo = 0;
    float hi = 0;
    std::vector<int16_t> codes;
};

// Expects a volume with exactly one column, because the offsets are fixed: after 24 bytes of head
// and 8 of indices come lo at 32, hi at 36 and the 16-bit codes from 40.
Coded codedColumn(Partial3D_Float& v)
{
    auto buffer = Buffer::instance(16);
    v.serialize_int16(buffer);
    Coded c;
    // Reads the version, the second field, at byte offset 4.
    EXPECT_EQ(buffer->getInt32(4), 1002);
    std::memcpy(&c.lo, buffer->m_array + 32, 4);
    std::memcpy(&c.hi, buffer->m_array + 36, 4);
    c.codes.resize(static_cast<size_t>(v.size3()));
    std::memcpy(c.codes.data(), buffer->m_array + 40, c.codes.size() * 2);
    // The record must end right after the codes, two bytes each, with nothing added behind them.
    EXPECT_EQ(buffer->m_position, 40 + c.codes.size() * 2);
    return c;
}

TEST(Partial3DFloat, SixteenBitRecordCodesEachColumnBetweenItsEnds)
{
    struct Case {
        std::vector<float> samples;
        float lo, hi;
        std::vector<int16_t> codes;
    };
    // The ends map to -30000 and 30000, so 150 lies halfway between 100 and 200 and gets 0. In the
    // all-negative column the upper end is the smallest positive normal float, practically 0: -3
    // is 2/5 of the way up from -5, which gives -30000 + 0.4 * 60000 = -6000.
    const std::vector<Case> cases = {
        {{100, 150, 200}, 100, 200, {-30000, 0, 30000}},
        {{-5, -3}, -5, 1.1754944e-38f, {-30000, -6000}},
    };
    for (const auto& c : cases) {
        const int n = static_cast<int>(c.samples.size());
        auto v = Partial3D_Float::instance(1, 1, n);
        v->insert(0, 0, c.samples.data());
        const Coded coded = codedColumn(*v);
        EXPECT_EQ(coded.lo, c.lo);
        EXPECT_EQ(coded.hi, c.hi);
        EXPECT_EQ(coded.codes, c.codes);
        auto buffer = Buffer::instance(16);
        v->serialize_int16(buffer);
        buffer->m_position = 0;
        Partial3D_Float back(buffer);
        const auto values = column(back, 0, 0);
        for (int k = 0; k < n; ++k)
            EXPECT_NEAR(values[k], c.samples[k], 1e-4 * std::fabs(c.samples[k]));
    }

    // Random columns decode within two code steps; an all-equal large column decodes without a
    // division by zero.
    std::mt19937 gen(7);
    std::uniform_real_distribution<float> u(-3000, 5000);
    auto v = Partial3D_Float::instance(3, 4, 20);
    std::vector<float> samples(20);
    // Just the first three of the four j are filled here, nine columns in all. The constant column
    // at (2, 3) makes the tenth, and (0, 3) and (1, 3) stay absent.
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            for (auto& s : samples)
                s = u(gen);
            v->insert(i, j, samples.data());
        }
    std::fill(samples.begin(), samples.end(), 1000.0f);
    v->insert(2, 3, samples.data());
    auto buffer = Buffer::instance(16);
    v->serialize_int16(buffer);
    buffer->m_position = 0;
    Partial3D_Float back(buffer);
    EXPECT_EQ(back.validCount(), 10);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            // Twice the width of one code for this column: a range of 6000 gives 2 * 6000 / 60000
            // = 0.2. The last argument of max and min is the value for an absent column and plays
            // no part here.
            const float step = 2 * (v->max(i, j, 0) - v->min(i, j, 0)) / 60000;
            const auto a = column(*v, i, j);
            const auto b = column(back, i, j);
            for (int k = 0; k < 20; ++k)
                EXPECT_NEAR(b[k], a[k], step);
        }
    for (float x : column(back, 2, 3))
        EXPECT_NEAR(x, 1000.0f, 0.001f);
}

TEST(Partial3DFloat, RejectedRecordsGiveAnEmptyUsableVolume)
{
    struct Case {
        const char* name;
        std::shared_ptr<Buffer> buffer;
        const char* message;
    };
    // Changes the lowest byte of the magic number from 0x8b to 0x8c and leaves the rest of the
    // head intact.
    Bytes wrongMagic = header(1001, 2, 2, 2, 0);
    wrongMagic[0] = 0x8c;
    // Claims 2147483647 columns although the record has just 76 bytes after its head.
    Bytes hugeCount = header(1001, 2, 2, 2, 2147483647);
    hugeCount.resize(100);
    // The last two rows have positive sizes that are too large: 20000 x 20000 is 400 million
    // columns, and a depth of 300 million floats is 1.2 GB for one column. Neither has a column in
    // the record, so the sizes alone must be enough to refuse them.
    const std::vector<Case> cases = {
        {"magic", bufferOf(wrongMagic), "Bad magic"},
        {"version", bufferOf(header(999, 2, 2, 2, 0)), "version"},
        {"null", nullptr, "null buffer"},
        {"size 0", bufferOf(header(1001, 0, 2, 2, 0)), "bad length"},
        {"size -4", bufferOf(header(1001, 2, 2, -4, 0)), "bad length"},
        {"count", bufferOf(hugeCount), "bad length"},
        {"table", bufferOf(header(1001, 20000, 20000, 1, 0)), "bad length"},
        {"work", bufferOf(header(1001, 1, 1, 300000000, 0)), "bad length"},
    };
    // A refused record still yields an object, of size 1 x 1 x 1 and without columns. Inserting
    // and reading a sample shows that it works like any other volume.
    for (const auto& c : cases) {
        std::shared_ptr<Partial3D_Float> v;
        const auto out = capture([&] { v = Partial3D_Float::instance(c.buffer); });
        EXPECT_EQ(out.messages(), std::vector<std::string>{c.message}) << c.name;
        EXPECT_EQ(v->size1(), 1) << c.name;
        EXPECT_EQ(v->size2(), 1) << c.name;
        EXPECT_EQ(v->size3(), 1) << c.name;
        EXPECT_EQ(v->validCount(), 0) << c.name;
        const float x = 4;
        v->insert(0, 0, &x);
        EXPECT_EQ(v->get(0, 0, 0), 4.0f) << c.name;
    }
}

// Reading such records must refuse them before any memory of the claimed size is asked for;
// checking the message alone would not show that. The three records use versions 1001, 1002 and
// 1000, so each format is covered.
TEST(Partial3DFloatDeathTest, DamagedSizesAndCountsAllocateNothing)
{
    // The statement runs in a child process, so the address limit does not affect the other tests.
    // The child leaves through _Exit, which skips the normal clean-up and does not flush stdout,
    // hence the flush before it. Exit code 0 requires all three volumes to have fallen back to
    // size 1.
    EXPECT_EXIT(
        {
            limitAddressSpace(256);
            Bytes hugeCount = header(1001, 2, 2, 2, 2147483647);
            hugeCount.resize(100);
            Partial3D_Float count(bufferOf(hugeCount));
            Partial3D_Float table(bufferOf(header(1002, 20000, 20000, 1, 0)));
            Partial3D_Float work(bufferOf(header(1000, 1, 1, 300000000, 0)));
            std::fflush(stdout);
            std::_Exit(count.size1() == 1 && table.size1() == 1 && work.size3() == 1 ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

// A record cut inside its sizes or count reads zeros there: it is refused, not read as an empty
// volume of whatever sizes were left.
TEST(Partial3DFloat, RecordCutInsideItsHeadIsRefused)
{
    // A cut at 8 keeps the magic number and version, 12 also the first size, 20 all three sizes
    // and 23 all but the last byte of the count. The version stays readable in each case, so the
    // refusal has to come from the length check.
    for (size_t cut : {8u, 12u, 20u, 23u}) {
        Bytes record = header(1001, 2, 2, 2, 1);
        record.resize(cut);
        std::shared_ptr<Partial3D_Float> v;
        const auto out = capture([&] { v = Partial3D_Float::instance(bufferOf(record)); });
        EXPECT_EQ(out.messages(), std::vector<std::string>{"bad length"}) << cut;
        EXPECT_EQ(v->size1(), 1) << cut;
        EXPECT_EQ(v->validCount(), 0) << cut;
    }
}

// Sizes within the reader's bounds can still ask for more column table than there is memory:
// the failed read throws, and leaves nothing of the table behind, so that the process can go on
// reading (a damaged record once made every later read of a sweep child fail).
TEST(Partial3DFloatDeathTest, TableThatCannotBeHadLeavesNoMemoryBehind)
{
    // The test needs an allocation that fails with an exception it can catch; where that cannot
    // happen there is nothing to check.
    if (!kFailedAllocationThrows)
        GTEST_SKIP() << "the sanitizer's allocator ends the process where an allocation fails";
    // The limit lies below the table's size, so both reads must throw. The large vector afterwards
    // fits just if the rows already allocated were given back, and reading one of its elements
    // puts it to use. Running in a child keeps the limit away from the other tests.
    EXPECT_EXIT(
        {
            limitAddressSpace(256);
            // 16,711,683 x 3 columns: a 401 MB table, of rows of 24 bytes each.
            const Bytes huge = header(1001, 16711683, 3, 2, 0);
            int thrown = 0;
            for (int k = 0; k < 2; ++k) {
                // Tried twice, so that memory left over from the first failure would already be
                // missing in the second attempt.
                try {
                    Partial3D_Float v(bufferOf(huge));
                } catch (const std::bad_alloc&) {
                    ++thrown;
                }
            }
            std::vector<char> after(size_t{150} << 20, 1);
            std::fflush(stdout);
            std::_Exit(thrown == 2 && after[12345] == 1 ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Partial3DFloat, EntriesOutsideTheSizesAreSkippedWithOneReport)
{
    // Two of the four entries, (5, 0) and (1, -1), lie outside the 2 x 2 grid. The reader has to
    // step over their samples too, or the entry (1, 1) behind them would be read from the wrong
    // place.
    Bytes record = header(1001, 2, 2, 2, 4);
    for (auto [i, j] : std::vector<std::pair<int32_t, int32_t>>{{0, 1}, {5, 0}, {1, -1}, {1, 1}}) {
        put<int32_t>(record, i);
        put<int32_t>(record, j);
        // The first sample encodes the indices, 10 * 1 + 1 = 11 for (1, 1), so data stored under
        // the wrong column would be noticed.
        put<float>(record, static_cast<float>(10 * i + j));
        put<float>(record, 1.0f);
    }
    std::shared_ptr<Partial3D_Float> v;
    const auto out = capture([&] { v = Partial3D_Float::instance(bufferOf(record)); });
    // Two entries are skipped but one message is expected, so the report is not repeated for each
    // entry.
    EXPECT_EQ(out.messages(), std::vector<std::string>{kRange});
    EXPECT_EQ(v->validCount(), 2);
    EXPECT_EQ(v->get(0, 1, 0), 1.0f);
    EXPECT_EQ(v->get(1, 1, 0), 11.0f);
}

// ---------------------------------------------------------------------------------------------
// Element access

TEST(Partial3DFloat, AccessContracts)
{
    // Starts with the single column (0, 0). The rows below share this volume and some of them add
    // columns, so they have to run in the listed order.
    auto v = Partial3D_Float::instance(3, 4, 5);
    const float ramp[5] = {10, 11, 12, 13, 14};
    v->insert(0, 0, ramp);

    struct Case {
        const char* name;
        std::function<void()> step;
        std::vector<std::string> messages;
    };
    // Filled with 7 so that a call that leaves the output alone can be told from one that writes
    // zeros: extract clears it for an absent column but does not touch it for indices outside the
    // grid.
    std::vector<float> out(5, 7.0f);
    std::vector<double> outDouble(5, 7.0);
    float value = -1;
    float* pointer = nullptr;
    // get(i, j) creates a missing column, and the next row reads a sample of it, while get(i, j,
    // k), put and add report a missing column and do not create it; add_alloc creates it. For
    // indices outside the grid get(i, j) returns the m_work array, so the caller receives a usable
    // pointer. valid_radius is false when the window leaves the grid, but a radius of -1 gives an
    // empty window and true, although (0, 1) has no column.
    const std::vector<Case> cases = {
        {"extract absent", [&] { EXPECT_FALSE(v->extract(2, 3, out.data())); EXPECT_EQ(out, std::vector<float>(5, 0.0f)); }, {}},
        {"extract outside", [&] { out.assign(5, 7); EXPECT_FALSE(v->extract(3, 0, out.data())); EXPECT_EQ(out, std::vector<float>(5, 7.0f)); }, {}},
        {"extract_double outside", [&] { EXPECT_FALSE(v->extract_double(7, 0, outDouble.data())); EXPECT_EQ(outDouble, std::vector<double>(5, 7.0)); }, {kRange}},
        {"extract_double valid", [&] { EXPECT_TRUE(v->extract_double(0, 0, outDouble.data())); EXPECT_EQ(outDouble[4], 14.0); }, {}},
        {"get absent column", [&] { pointer = v->get(1, 1); EXPECT_TRUE(v->valid(1, 1)); EXPECT_EQ(pointer[4], 0.0f); }, {}},
        {"get sample of created column", [&] { EXPECT_EQ(v->get(1, 1, 2), 0.0f); }, {}},
        {"get outside", [&] { EXPECT_EQ(v->get(9, 9), v->m_work->m_data); }, {kRange}},
        {"get bad k", [&] { EXPECT_EQ(v->get(0, 0, 5), 0.0f); }, {kRange}},
        {"get absent sample", [&] { EXPECT_EQ(v->get(2, 2, 0), 0.0f); }, {kMissing}},
        {"put bad k", [&] { v->put(0, 0, 5, 99); }, {kRange}},
        {"add bad k", [&] { v->add(0, 0, -1, 99); }, {kRange}},
        {"put absent", [&] { v->put(2, 0, 1, 99); EXPECT_FALSE(v->valid(2, 0)); }, {kMissing}},
        {"add absent", [&] { v->add(2, 0, 1, 99); }, {kMissing}},
        {"add_alloc creates", [&] { value = v->add_alloc(2, 1, 3, 2.5f); EXPECT_EQ(value, 2.5f); EXPECT_TRUE(v->valid(2, 1)); }, {}},
        {"add_alloc bad k", [&] { EXPECT_EQ(v->add_alloc(2, 1, 5, 1), 0.0f); }, {kRange}},
        {"insert outside", [&] { v->insert(-1, 0, ramp); }, {kRange}},
        {"insert_double outside", [&] { v->insert_double(0, 4, outDouble.data()); }, {kRange}},
        {"valid outside", [&] { EXPECT_FALSE(v->valid(-1, 0)); EXPECT_FALSE(v->valid(0, 4)); }, {}},
        {"valid_radius edge", [&] { EXPECT_FALSE(v->valid_radius(0, 1, 1, 1)); EXPECT_TRUE(v->valid_radius(0, 1, -1, 1)); }, {}},
        {"fractional", [&] {
             // Between samples the value is interpolated, 12.5 halfway between 12 and 13. Below 0
             // the first sample is returned, and at 3.2 the last one.
             EXPECT_FLOAT_EQ(v->get_fractionalIndex(0, 0, 2.5f), 12.5f);
             EXPECT_EQ(v->get_fractionalIndex(0, 0, 3.2f), 14.0f);
             EXPECT_EQ(v->get_fractionalIndex(0, 0, -1), 10.0f);
             EXPECT_FLOAT_EQ(v->get_fractionalIndex(0, 0, 0.25f), 10.25f);
         }, {}},
        {"fractional absent", [&] { EXPECT_EQ(v->get_fractionalIndex(2, 3, 1), 0.0f); }, {kMissing}},
        {"min max", [&] {
             // The third argument is what comes back when there is no column, both for the absent
             // (2, 3) and for (5, 0) outside the grid; neither case is reported.
             EXPECT_EQ(v->min(0, 0, -7), 10.0f);
             EXPECT_EQ(v->max(0, 0, -7), 14.0f);
             EXPECT_EQ(v->min(2, 3, -7), -7.0f);
             EXPECT_EQ(v->max(5, 0, -8), -8.0f);
         }, {}},
    };
    // The expectations inside each step run within capture, and the messages are compared after
    // it, so both parts of a contract are checked per row.
    for (const auto& c : cases) {
        const auto captured = capture(c.step);
        EXPECT_EQ(captured.messages(), c.messages) << c.name;
    }
    // Nothing was written by the refused puts and adds.
    EXPECT_EQ(column(*v, 0, 0), std::vector<float>({10, 11, 12, 13, 14}));
    // The same calls with valid indices do change the column: 14 + 1 = 15 at the end and -1 at the
    // start.
    v->add(0, 0, 4, 1);
    v->put(0, 0, 0, -1);
    const float more[5] = {1, 1, 1, 1, 1};
    // Adding a whole column to the absent (1, 2) creates it, so the result is the added samples
    // themselves. The single-sample add above refuses in that situation.
    v->add(1, 2, more);
    EXPECT_EQ(column(*v, 0, 0), std::vector<float>({-1, 11, 12, 13, 15}));
    EXPECT_EQ(column(*v, 1, 2), std::vector<float>(5, 1.0f));
}

// The columns form a 3 x 3 block in a 4 x 4 grid. Around (1, 1) the window fits the block exactly;
// around (2, 2) it reaches index 3, which is inside the grid but has no columns. Radius 0 tests
// just the cell itself.
TEST(Partial3DFloat, ValidRadiusNeedsEveryColumnOfTheWindow)
{
    auto v = Partial3D_Float::instance(4, 4, 1);
    const float x = 1;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            v->insert(i, j, &x);
    EXPECT_TRUE(v->valid_radius(1, 1, 1, 1));
    EXPECT_FALSE(v->valid_radius(2, 2, 1, 1));
    EXPECT_TRUE(v->valid_radius(2, 2, 0, 0));
    EXPECT_FALSE(v->valid_radius(3, 3, 0, 0));
}

// ---------------------------------------------------------------------------------------------
// Copies, sizes and the compact copy

TEST(Partial3DFloat, CloneAndSubset)
{
    auto v = Partial3D_Float::instance(4, 5, 3);
    for (auto [i, j] : std::vector<std::pair<int, int>>{{0, 0}, {1, 1}, {2, 4}, {3, 2}, {1, 3}}) {
        // The samples are made from the indices, so a column copied to the wrong place does not
        // match.
        const float c[3] = {float(i), float(j), float(i * j)};
        v->insert(i, j, c);
    }
    EXPECT_EQ(recordOf(*v->clone()), recordOf(*v));

    // The arguments are the first i and j and then the two lengths. The part covers j from 1 to 5
    // although the volume ends at 4; its last j has no source and must stay without columns.
    auto part = v->subset(1, 1, 2, 5);
    EXPECT_EQ(part->size1(), 2);
    EXPECT_EQ(part->size2(), 5);
    EXPECT_EQ(part->size3(), 3);
    EXPECT_EQ(part->validCount(), 3); // (1,1), (1,3) and (2,4); (3,2) and (0,0) lie outside
    for (int a = 0; a < 2; ++a)
        for (int b = 0; b < 5; ++b) {
            // valid answers false for 1 + b = 5 outside the volume, so the comparison also holds
            // for the cells beyond the edge.
            EXPECT_EQ(part->valid(a, b), v->valid(1 + a, 1 + b)) << a << " " << b;
            if (part->valid(a, b)) {
                EXPECT_EQ(column(*part, a, b), column(*v, 1 + a, 1 + b));
            }
        }
}

TEST(Partial3DFloat, ZeroColumnsMadeAtOnceAreThoseMadeOneByOne)
{
    // Columns made at once where they are absent and asked for: the same record as asking for
    // each on its own, columns already there kept as they are; then written, removed and cloned.
    const auto wanted = [](int32_t i, int32_t j) { return (i + j) % 2 == 0 || (i == 1 && j == 2); };
    auto atOnce = Partial3D_Float::instance(5, 4, 7);
    auto oneByOne = Partial3D_Float::instance(5, 4, 7);
    const float kept[7] = {1, -2, 3.5f, -0.0f, 5, 6, 7};
    // Three kinds of existing column: (2, 2) and (1, 2) are asked for as well and must keep their
    // samples, and (4, 1) is not asked for and must stay.
    for (auto& v : {atOnce, oneByOne}) {
        v->insert(2, 2, kept);
        v->insert(1, 2, kept);
        v->insert(4, 1, kept);
    }
    atOnce->createZeroColumns(wanted);
    // get with two indices makes a zero column where none exists, which serves as the one-by-one
    // counterpart.
    for (int32_t i = 0; i < 5; ++i)
        for (int32_t j = 0; j < 4; ++j)
            if (wanted(i, j))
                oneByOne->get(i, j);
    EXPECT_EQ(recordOf(*atOnce), recordOf(*oneByOne));
    // Ten cells of the 5 x 4 grid have an even index sum; (1, 2) is asked for separately and (4,
    // 1) was there before, which makes 12.
    EXPECT_EQ(atOnce->validCount(), 12);
    EXPECT_EQ(column(*atOnce, 2, 2), std::vector<float>(kept, kept + 7));
    EXPECT_EQ(column(*atOnce, 0, 0), std::vector<float>(7, 0.0f));
    // Columns made together must still be separate in use: each can be written through its pointer
    // and removed without changing the others. (2, 0) is one made by the call and (4, 1) one that
    // was inserted.
    for (auto& v : {atOnce, oneByOne}) {
        v->get(0, 0)[6] = 9;
        v->get(3, 3)[0] = -4;
        v->remove(2, 0);
        v->remove(4, 1);
    }
    EXPECT_FALSE(atOnce->valid(2, 0));
    EXPECT_EQ(recordOf(*atOnce), recordOf(*oneByOne));
    EXPECT_EQ(recordOf(*atOnce->clone()), recordOf(*oneByOne));
    // Nothing asked for, or all there: nothing changes.
    atOnce->createZeroColumns([](int32_t, int32_t) { return false; });
    // Of the wanted columns just (2, 0) is missing by now. The removed (4, 1) is not wanted, so it
    // does not return, and the 9 written to (0, 0) must survive.
    atOnce->createZeroColumns(wanted);
    EXPECT_EQ(atOnce->valid(2, 0), true); // absent again and asked for: made again, zero
    EXPECT_EQ(column(*atOnce, 2, 0), std::vector<float>(7, 0.0f));
    EXPECT_EQ(column(*atOnce, 0, 0)[6], 9.0f);
}

TEST(Partial3DFloat, VerticalDecimationAveragesAroundEveryKeptSample)
{
    auto v = Partial3D_Float::instance(2, 1, 10);
    std::vector<float> c(10);
    // Squares are used because the mean around a sample differs from the sample itself, so plain
    // picking of every fourth value would fail.
    for (int k = 0; k < 10; ++k)
        c[k] = static_cast<float>(k * k);
    v->insert(1, 0, c.data());

    // The depth is 10 / 4 rounded down to 2. Output sample m averages the source from 4m - 2 to 4m
    // + 2, cut at the top: samples 0 to 2 give 5 / 3, and samples 2 to 6 give 90 / 5 = 18.
    auto d4 = v->clone_vertical_decimation(4);
    EXPECT_EQ(d4->size3(), 2);
    EXPECT_FALSE(d4->valid(0, 0));
    EXPECT_FLOAT_EQ(d4->get(1, 0, 0), (0 + 1 + 4) / 3.0f);
    EXPECT_FLOAT_EQ(d4->get(1, 0, 1), (4 + 9 + 16 + 25 + 36) / 5.0f);

    EXPECT_EQ(recordOf(*v->clone_vertical_decimation(1)), recordOf(*v));

    // A factor beyond the depth gives 10 / 20 = 0, raised to one sample. The column is still
    // present and its sample is 0.
    auto d20 = v->clone_vertical_decimation(20);
    EXPECT_EQ(d20->size3(), 1);
    EXPECT_TRUE(d20->valid(1, 0));
    EXPECT_EQ(d20->get(1, 0, 0), 0.0f);
}

TEST(Partial3DFloat, MemoryRangeAndCompactCopy)
{
    auto v = Partial3D_Float::instance(3, 2, 4);
    // Without columns there are no samples to take a range from, so the range must be marked as
    // not valid.
    EXPECT_EQ(v->dataRange()->m_valid, false);
    const float a[4] = {1, 2, 3, 4};
    const float b[4] = {-5, 6, 7, 8};
    v->insert(2, 0, a);
    v->insert(0, 1, b);
    // memory counts 4 samples of 4 bytes plus 8 bytes per column, 2 * 24 = 48. sizeC counts the
    // samples alone, 32 bytes.
    EXPECT_EQ(v->memory(), 2 * (4 * 4 + 8));
    EXPECT_EQ(v->sizeC(), 2 * 4 * 4);
    const auto range = v->dataRange();
    EXPECT_EQ(range->m_min, -5);
    EXPECT_EQ(range->m_max, 8);

    int64_t* index = nullptr;
    // The index table comes into being with createC; asking for it earlier gives a report and a
    // null pointer.
    const auto before = capture([&] { index = v->getCIndices(); });
    EXPECT_EQ(before.messages(), std::vector<std::string>{"c index array not created"});
    EXPECT_EQ(index, nullptr);

    // The returned block belongs to the caller, who releases it with std::free. The index table is
    // kept by the volume and must not be freed here.
    float* block = v->createC();
    index = v->getCIndices();
    ASSERT_NE(index, nullptr);
    // (0, 1) comes first (i ascending), at position j * N1 + i.
    EXPECT_EQ(index[1 * 3 + 0], 0);
    // Offsets count samples, not bytes: the second column starts after the four samples of the
    // first.
    EXPECT_EQ(index[0 * 3 + 2], 4);
    EXPECT_EQ(std::vector<float>(block, block + 8), std::vector<float>({-5, 6, 7, 8, 1, 2, 3, 4}));
    std::free(block);

    // A column added later moves the others: the table is refilled in place.
    const float c[4] = {9, 9, 9, 9};
    // In order of ascending i the new (1, 0) falls between (0, 1) and (2, 0), so (2, 0) moves from
    // offset 4 to 8. Offsets read before the second createC no longer match the new block.
    v->insert(1, 0, c);
    block = v->createC();
    EXPECT_EQ(v->getCIndices(), index);
    EXPECT_EQ(index[1 * 3 + 0], 0);
    EXPECT_EQ(index[0 * 3 + 1], 4);
    EXPECT_EQ(index[0 * 3 + 2], 8);
    EXPECT_EQ(block[index[0 * 3 + 2] + 3], 4.0f);
    std::free(block);
}

// ---------------------------------------------------------------------------------------------
// Threads

TEST(Partial3DFloat, ConcurrentInsertsTestsAndExtracts)
{
    // Eight threads insert columns while eight others read random ones. A reader must see a column
    // either complete or absent with zeros, without a mixture of the two.
    constexpr int n = 48;
    constexpr int depth = 16;
    auto v = Partial3D_Float::instance(n, n, depth);
    std::atomic<bool> writing{true};
    // Errors are counted in an atomic and checked once after all threads have ended, which keeps
    // test expectations out of the threads.
    std::atomic<int> bad{0};
    auto valueAt = [](int i, int j, int k) { return static_cast<float>(i * 1000 + j * 10 + k); };

    std::vector<std::thread> readers;
    for (int t = 0; t < 8; ++t) {
        readers.emplace_back([&, t] {
            std::mt19937 gen(t);
            std::uniform_int_distribution<int> pick(0, n - 1);
            std::vector<float> out(depth);
            int rounds = 0;
            // Readers go on for as long as columns are being written, but do at least 2000 rounds,
            // so they still do some work when the writers finish early.
            while (writing.load() || rounds < 2000) {
                ++rounds;
                const int i = pick(gen);
                const int j = pick(gen);
                // The answers of valid and valid_radius depend on timing and are not checked; the
                // calls are there to run at the same time as the inserts.
                v->valid(i, j);
                v->valid_radius(i, j, 1, 1);
                if (v->extract(i, j, out.data())) {
                    for (int k = 0; k < depth; ++k)
                        if (out[k] != valueAt(i, j, k))
                            ++bad;
                } else {
                    for (int k = 0; k < depth; ++k)
                        if (out[k] != 0)
                            ++bad;
                }
            }
        });
    }
    std::vector<std::thread> writers;
    for (int t = 0; t < 8; ++t) {
        writers.emplace_back([&, t] {
            std::vector<float> c(depth);
            // Each writer takes every eighth row starting at its own number, 6 of the 48, so no
            // column is written twice and together they cover the grid.
            for (int i = t; i < n; i += 8)
                for (int j = 0; j < n; ++j) {
                    for (int k = 0; k < depth; ++k)
                        c[k] = valueAt(i, j, k);
                    v->insert(i, j, c.data());
                }
        });
    }
    for (auto& w : writers)
        w.join();
    // The flag is cleared after the writers are joined and before the readers are: joining the
    // readers first would wait forever, as they loop while it is set.
    writing = false;
    for (auto& r : readers)
        r.join();
    EXPECT_EQ(bad.load(), 0);
    EXPECT_EQ(v->validCount(), n * n);
}

} // namespace
