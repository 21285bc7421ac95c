/*
 * The tests pin down the float and double three-index arrays: how they are built, copied, stored
 * to and read from a Buffer, indexed, interpolated, smoothed and combined. Most tests fill a
 * volume, run the calls under test inside capture(), and then compare both the cells and the
 * number and text of the reports made, so an added or dropped report fails a test just as a wrong
 * cell does. The cached minimum and maximum are shared state between the calls: writes mark them
 * stale through m_rangeStale, and the next range read clears the flag. Record tests build byte
 * strings by hand and must rewind the buffer before reading.
 */
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Double_3D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Capture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <functional>
#include <latch>
#include <limits>
#include <random>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// Expected bytes after the cells in the record of a volume whose name, note, tag and labels were
// left as constructed. A test that sets any of those cannot compare against this block.
const Bytes kDefaultBase = {0xe8, 0x03, 0x00, 0x00, 0x49, 0xc7, 0x0c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x49, 0xc7,
                            0x0c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Call sites with integer literals name T explicitly because T alone sets how many bytes are
// appended. A plain literal would also give the width of int, but only by deduction.
template <class T>
void appendLE(Bytes& bytes, T value)
{
    unsigned char raw[sizeof(T)];
    // The bytes are taken in host order, so the result is little-endian only on a little-endian
    // machine.
    std::memcpy(raw, &value, sizeof(T));
    bytes.insert(bytes.end(), raw, raw + sizeof(T));
}

// Returns a buffer ready to be read from the start. The size argument can only enlarge it: a
// 16-byte header with size 100 gives 100 bytes, while the default 0 gives just the bytes passed
// in.
std::shared_ptr<Buffer> bufferOf(const Bytes& bytes, uint64_t size = 0)
{
    auto buffer = Buffer::instance(std::max<uint64_t>(size, bytes.size()));
    std::copy(bytes.begin(), bytes.end(), buffer->m_array);
    // Readers start at m_position, so it has to stand at the first byte of the record.
    buffer->m_position = 0;
    return buffer;
}

// A sound 1 x 1 x 2 record of nonzero cells whose base block, named "x", claims 2^31 - 1 labels.
Bytes hugeLabelCount(bool isDouble)
{
    // The record comes to 53 bytes with float cells and 61 with double cells. Both fit the
    // 100-byte buffers used by the callers, so everything before the label count can be read and
    // the count alone is out of reach.
    Bytes bytes;
    appendLE<int32_t>(bytes, 110099);
    for (int32_t n : {1, 1, 2})
        appendLE<int32_t>(bytes, n);
    // Two cells match the stored lengths 1, 1 and 2. The width must match the reading class, or
    // the base block would be looked for at the wrong offset.
    for (int k = 0; k < 2; ++k) {
        if (isDouble)
            appendLE<double>(bytes, 5);
        else
            appendLE<float>(bytes, 5);
    }
    appendLE<int32_t>(bytes, 1000);
    for (const char* text : {"x", ""}) {
        appendLE<int32_t>(bytes, 837449);
        appendLE<int32_t>(bytes, static_cast<int32_t>(std::strlen(text)));
        bytes.insert(bytes.end(), text, text + std::strlen(text));
    }
    appendLE<int32_t>(bytes, 1);
    // The record ends here with no label behind the count, so a reader has to compare the count
    // with the bytes left before it reserves room for labels.
    appendLE<int32_t>(bytes, INT32_MAX);
    return bytes;
}

// Cell (i, j, k) = 100 i + 10 j + k, so every cell names its own position.
template <class Volume>
void fillPositions(Volume& volume)
{
    // Writes go straight to m_data and bypass put, so nothing here marks the range stale. The
    // positions stay distinct while j and k are below 10; cell (1, 2, 3) holds 123.
    for (int32_t i = 0; i < volume.m_length1; ++i)
        for (int32_t j = 0; j < volume.m_length2; ++j)
            for (int32_t k = 0; k < volume.m_length3; ++k)
                volume.m_data[i][j][k] = static_cast<float>(100 * i + 10 * j + k);
}

std::shared_ptr<Array_Float_1D> floatVector(uint64_t n)
{
    auto vector = Array_Float_1D::instance(n);
    vector->confirm_length(n);
    return vector;
}

} // namespace

// Two records are written back to back and compared byte by byte, then read back through both ways
// of loading, the instance factory and the constructor.
TEST(Array3D, RecordBytesAndRoundTrip)
{
    Array_Float_3D floats(1, 2, 2);
    Array_Double_3D doubles(1, 2, 2);
    // The floats become 1, 2, 3, 4 and the doubles 0.5, 1.5, 2.5, 3.5 in storage order, so a
    // swapped j and k would show up in the bytes.
    for (int32_t j = 0; j < 2; ++j)
        for (int32_t k = 0; k < 2; ++k) {
            floats.put(0, j, k, static_cast<float>(1 + 2 * j + k));
            doubles.put(0, j, k, 0.5 + 2 * j + k);
        }
    // The request is for 8 bytes, yet the records need 60 and 76, so serialize has to cope with a
    // buffer that starts too small.
    auto buffer = Buffer::instance(8);
    floats.serialize(buffer);
    // Marks where the float record ends; it splits the bytes below and later checks that reading
    // stops at the same place.
    const uint64_t floatEnd = buffer->m_position;
    doubles.serialize(buffer);

    Bytes expectedFloat = {0x13, 0xae, 0x01, 0x00, 1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0};
    for (float v : {1.0f, 2.0f, 3.0f, 4.0f}) // first index slowest, third fastest
        appendLE(expectedFloat, v);
    expectedFloat.insert(expectedFloat.end(), kDefaultBase.begin(), kDefaultBase.end());
    Bytes expectedDouble = {0x13, 0xae, 0x01, 0x00, 1, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0};
    for (double v : {0.5, 1.5, 2.5, 3.5})
        appendLE(expectedDouble, v);
    expectedDouble.insert(expectedDouble.end(), kDefaultBase.begin(), kDefaultBase.end());
    const Bytes all = written(buffer);
    EXPECT_EQ(Bytes(all.begin(), all.begin() + floatEnd), expectedFloat);
    EXPECT_EQ(Bytes(all.begin() + floatEnd, all.end()), expectedDouble);

    // Writing left the position at the end of the second record, so it is rewound before the first
    // is read.
    buffer->m_position = 0;
    auto floatsBack = Array_Float_3D::instance(buffer);
    // The second record has no offset of its own. Reading one byte too many or too few here would
    // make the double volume start in the wrong place.
    EXPECT_EQ(buffer->m_position, floatEnd);
    Array_Double_3D doublesBack(buffer);
    EXPECT_EQ(buffer->m_position, all.size());
    for (int32_t j = 0; j < 2; ++j)
        for (int32_t k = 0; k < 2; ++k) {
            EXPECT_EQ(floatsBack->get(0, j, k), floats.get(0, j, k));
            EXPECT_EQ(doublesBack.get(0, j, k), doubles.get(0, j, k));
        }

    // Swapped: every value reversed on its own.
    auto swapped = Buffer::instance(8);
    swapped->m_swap = true;
    // The label is set only now because the comparison above relies on the default base block. It
    // makes the swapped trip carry text as well as numbers.
    floats.m_labels = {"depth"};
    floats.serialize(swapped);
    const Bytes head = {0x00, 0x01, 0xae, 0x13, 0, 0, 0, 1, 0, 0, 0, 2, 0, 0, 0, 2, 0x3f, 0x80, 0, 0};
    EXPECT_EQ(Bytes(swapped->m_array, swapped->m_array + head.size()), head);
    // The swap flag stays on for the reading, which therefore undoes the reversal done while
    // writing.
    swapped->m_position = 0;
    Array_Float_3D swappedBack(swapped);
    EXPECT_EQ(swappedBack.get(0, 1, 1), 4.0f);
    EXPECT_EQ(swappedBack.m_labels, floats.m_labels);
}

// Lengths below 1 are reported and raised to 1, a default-constructed volume has no storage at
// all, and a clone shares nothing with its source.
TEST(Array3D, ConstructionAndClone)
{
    std::shared_ptr<Array_Float_3D> floats;
    std::shared_ptr<Array_Double_3D> doubles;
    const Captured run = capture([&] {
        floats = std::make_shared<Array_Float_3D>(0, 5, 5);
        doubles = std::make_shared<Array_Double_3D>(2, -1, 0);
    });
    // One report comes from the float volume's length 0 and two from the double volume's -1 and 0,
    // so each bad length is reported by itself.
    EXPECT_EQ(run.reports, 3);
    EXPECT_TRUE(reported(run, "length1 < 1"));
    EXPECT_TRUE(reported(run, "length2 < 1"));
    EXPECT_TRUE(reported(run, "length3 < 1"));
    // Only the bad length is replaced: 0, 5, 5 becomes 1, 5, 5.
    EXPECT_EQ(std::vector<int32_t>({floats->m_length1, floats->m_length2, floats->m_length3}),
              std::vector<int32_t>({1, 5, 5}));
    EXPECT_EQ(std::vector<int32_t>({doubles->m_length1, doubles->m_length2, doubles->m_length3}),
              std::vector<int32_t>({2, 1, 1}));
    EXPECT_EQ(floats->minimum(), 0.0f);
    EXPECT_EQ(floats->maximum(), 0.0f);

    // Without storage the lengths hold -9999 rather than 0, which tells this state from that of a
    // freed volume, whose first length is 0.
    Array_Float_3D empty;
    EXPECT_EQ(empty.m_data, nullptr);
    EXPECT_EQ(empty.m_length1, -9999);
    EXPECT_EQ(empty.m_length3, -9999);

    auto source = std::make_shared<Array_Float_3D>(2, 3, 4);
    fillPositions(*source);
    source->m_name = "density";
    source->m_note = "g/cc";
    source->m_tag = 3;
    source->m_labels = {"a", "b"};
    auto copy = source->clone();
    EXPECT_EQ(copy->m_length1, 2);
    EXPECT_EQ(copy->m_length2, 3);
    EXPECT_EQ(copy->m_length3, 4);
    EXPECT_EQ(copy->get(1, 2, 3), 123.0f);
    EXPECT_EQ(copy->m_name, "density");
    EXPECT_EQ(copy->m_note, "g/cc");
    EXPECT_EQ(copy->m_tag, 3);
    EXPECT_EQ(copy->m_labels, source->m_labels);
    // The clone begins with a stale range, so its first minimum or maximum comes from its own
    // cells.
    EXPECT_TRUE(copy->m_rangeStale);
    // A write to the clone must not show in the source, which proves that the cells were copied
    // and not shared.
    copy->put(1, 2, 3, -1.0f);
    EXPECT_EQ(source->get(1, 2, 3), 123.0f);

    // Without storage the copy has none either, rather than a 1 by 1 by 1 volume.
    Array_Float_3D bare;
    bare.m_name = "bare";
    const Captured cloneRun = capture([&] { copy = bare.clone(); });
    EXPECT_EQ(cloneRun.reports, 0);
    EXPECT_EQ(copy->m_data, nullptr);
    EXPECT_EQ(copy->m_name, "bare");
}

// A record that cannot be read gives one report and a volume that looks default-constructed, not
// one that is half filled.
TEST(Array3D, RejectedRecords)
{
    // Marks the cases in which the final position is not checked. The null case needs it, since
    // there is no buffer whose position could be read.
    constexpr uint64_t kAnyCursor = ~0ULL;
    Bytes wrongMagic;
    // Only the first value is off, by one from the accepted 110099. The lengths after it are good,
    // so the rejection can come from nothing else.
    appendLE<int32_t>(wrongMagic, 110098);
    for (int n = 0; n < 3; ++n)
        appendLE<int32_t>(wrongMagic, 1);
    // 2000 cubed is 8,000,000,000 cells, or 32 GB of floats and 64 GB of doubles, while only 84
    // bytes follow the 16-byte header.
    Bytes huge;
    appendLE<int32_t>(huge, 110099);
    for (int n = 0; n < 3; ++n)
        appendLE<int32_t>(huge, 2000);
    struct Case {
        std::string name;
        // Builds a new buffer per call because reading moves the position. The flag picks the cell
        // width for records that contain cells.
        std::function<std::shared_ptr<Buffer>(bool isDouble)> buffer;
        std::string message;
        uint64_t cursor;
    };
    const std::vector<Case> cases = {
        {"null", [](bool) { return std::shared_ptr<Buffer>(); }, "null", kAnyCursor},
        {"wrong magic", [&](bool) { return bufferOf(wrongMagic); }, "bad magic", 4},
        {"2000 cubed in 100 bytes", [&](bool) { return bufferOf(huge, 100); }, "bad length", kAnyCursor},
        {"label count beyond the bytes", [](bool isDouble) { return bufferOf(hugeLabelCount(isDouble), 100); },
         "bad length", kAnyCursor},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto forFloat = c.buffer(false);
        auto forDouble = c.buffer(true);
        std::shared_ptr<Array_Float_3D> floats;
        std::shared_ptr<Array_Double_3D> doubles;
        const Captured run = capture([&] {
            floats = Array_Float_3D::instance(forFloat);
            doubles = std::make_shared<Array_Double_3D>(forDouble);
        });
        // Two volumes are loaded, so one report each.
        EXPECT_EQ(run.reports, 2);
        EXPECT_TRUE(reported(run, c.message));
        EXPECT_EQ(floats->m_data, nullptr);
        EXPECT_EQ(doubles->m_data, nullptr);
        // The lengths were present in two of the records, yet they must not remain in the volume
        // once the load has failed.
        EXPECT_EQ(std::vector<int32_t>({floats->m_length1, floats->m_length2, floats->m_length3}),
                  std::vector<int32_t>({-9999, -9999, -9999}));
        EXPECT_EQ(doubles->m_length1, -9999);
        EXPECT_EQ(floats->m_name, "");
        EXPECT_EQ(doubles->m_name, "");
        if (c.cursor != kAnyCursor) {
            // With a wrong first value the reader stops right behind it, after 4 bytes, and leaves
            // the lengths unread.
            EXPECT_EQ(forFloat->m_position, c.cursor);
            EXPECT_EQ(forDouble->m_position, c.cursor);
        }
    }
}

// The same oversized records are loaded with the address space limited, so an attempt to allocate
// first and check later fails instead of passing unnoticed on a large machine.
TEST(Array3DDeathTest, HugeStoredDimensionsAllocateNothing)
{
    // EXPECT_EXIT runs the block in a child process, so the limit does not touch the other tests.
    // The child ends with 0 only if all three volumes have no storage, and with 2 otherwise. Since
    // _Exit does not flush the C streams, stdout is flushed by hand just before.
    EXPECT_EXIT(
        {
            limitAddressSpace(256);
            Bytes bytes;
            appendLE<int32_t>(bytes, 110099);
            for (int n = 0; n < 3; ++n)
                appendLE<int32_t>(bytes, 2000);
            Array_Float_3D floats(bufferOf(bytes, 100));
            Array_Double_3D doubles(bufferOf(bytes, 100));
            Array_Float_3D labelled(bufferOf(hugeLabelCount(false), 100));
            std::fflush(stdout);
            std::_Exit(floats.m_data == nullptr && doubles.m_data == nullptr && labelled.m_data == nullptr ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

// An index outside the volume gives one report per call, get returns -999999, and put and add
// leave the cells alone.
TEST(Array3D, IndexContracts)
{
    Array_Float_3D floats(2, 2, 2);
    Array_Double_3D doubles(2, 2, 2);
    Array_Float_3D bare;
    floats.clear(1.0f);
    doubles.clear(1.0);
    // Each row breaks one axis only, so a missing check on that axis cannot hide behind another.
    // With length 2 the first index too large is 2.
    const int32_t outside[][3] = {{2, 0, 0}, {0, -1, 0}, {0, 0, 2}};
    for (const auto& p : outside) {
        SCOPED_TRACE(std::to_string(p[0]) + "," + std::to_string(p[1]) + "," + std::to_string(p[2]));
        const Captured run = capture([&] {
            EXPECT_EQ(floats.get(p[0], p[1], p[2]), -999999.0f);
            EXPECT_EQ(doubles.get(p[0], p[1], p[2]), -999999.0);
            floats.put(p[0], p[1], p[2], 5.0f);
            floats.add(p[0], p[1], p[2], 5.0f);
            doubles.put(p[0], p[1], p[2], 5.0);
        });
        // Five calls are made inside the capture: two gets, two puts and one add.
        EXPECT_EQ(run.reports, 5);
        EXPECT_TRUE(reported(run, "Bad index"));
    }
    const Captured bareRun = capture([&] { EXPECT_EQ(bare.get(0, 0, 0), -999999.0f); });
    EXPECT_EQ(bareRun.reports, 1);
    // Had one of the rejected writes of 5 landed in some other cell, the maximum would no longer
    // be 1.
    EXPECT_EQ(floats.minimum(), 1.0f);
    EXPECT_EQ(floats.maximum(), 1.0f);
    EXPECT_EQ(doubles.maximum(), 1.0);

    // The cell goes from 1 to 3.5. The add only marks the range stale; reading the maximum does
    // the scan and clears the flag.
    floats.add(1, 1, 1, 2.5f);
    EXPECT_TRUE(floats.m_rangeStale);
    EXPECT_EQ(floats.maximum(), 3.5f);
    EXPECT_FALSE(floats.m_rangeStale);
}

// Threads that each own some layers put to one volume at the same moment (the inversion's layer
// workers do): every cell holds its thread's value and the range, read after the join, covers
// them all. A ThreadSanitizer build reports a race here if put writes shared state unguarded.
TEST(Array3D, ThreadsPutToTheirOwnLayersAtOnce)
{
    constexpr int kThreads = 4;
    // The third index is the layer, two per thread. Both ranges are read once before the threads
    // start, which clears the stale flags, so the flags found set after the join come from the
    // threads' own writes.
    Array_Float_3D floats(6, 5, kThreads * 2);
    Array_Double_3D doubles(6, 5, kThreads * 2);
    (void)floats.minimum();
    (void)doubles.minimum();
    // No thread passes the latch until all four have arrived, which makes the writes overlap
    // instead of running one thread after another.
    std::latch start(kThreads);
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop changes it. The rest is captured by
    // reference and outlives the threads, which are joined below.
    for (int t = 0; t < kThreads; ++t)
        threads.emplace_back([&, t] {
            start.arrive_and_wait();
            for (int k = 2 * t; k < 2 * t + 2; ++k)
                for (int i = 0; i < 6; ++i)
                    for (int j = 0; j < 5; ++j) {
                        floats.put(i, j, k, static_cast<float>(100 * t + k));
                        doubles.put(i, j, k, -(100.0 * t + k));
                        // This add needs the value put just above. It is well defined because no
                        // other thread touches layer k.
                        floats.add(i, j, k, 0.5f);
                    }
        });
    // The range and the flags are read only after the join; a read during the writes could miss
    // cells or race with them.
    for (auto& t : threads)
        t.join();
    EXPECT_TRUE(floats.m_rangeStale);
    EXPECT_TRUE(doubles.m_rangeStale);
    for (int k = 0; k < kThreads * 2; ++k) {
        // Inverts the layer split: layers 0 and 1 belong to thread 0, layers 6 and 7 to thread 3.
        const int t = k / 2;
        EXPECT_EQ(floats.get(5, 4, k), static_cast<float>(100 * t + k) + 0.5f) << k;
        EXPECT_EQ(doubles.get(0, 0, k), -(100.0 * t + k)) << k;
    }
    // The extremes lie in the first and last layers: thread 0 at k = 0 gives 0 + 0.5, and thread 3
    // at k = 7 gives 300 + 7 + 0.5. The doubles are the negatives without the added half.
    EXPECT_EQ(floats.minimum(), 0.5f);
    EXPECT_EQ(floats.maximum(), 307.5f);
    EXPECT_EQ(doubles.minimum(), -307.0);
    EXPECT_EQ(doubles.maximum(), 0.0);
}

// Interpolation works on the first two indices and returns the whole line along the third. The
// chosen cells and weights stay in the volume's members, where the test reads them.
TEST(Array3D, InterpolateAlongTheThirdAxis)
{
    Array_Float_3D floats(3, 3, 4);
    Array_Double_3D doubles(3, 3, 4);
    fillPositions(floats);
    fillPositions(doubles);
    struct Case {
        double x, y;
        // For each axis there are two neighbours and their weights: i1 with w1 and i1n with w1n,
        // then the same for the second axis. The weights of a pair add up to 1.
        int32_t i1, i1n;
        float w1, w1n;
        int32_t i2, i2n;
        float w2, w2n;
        float base; // out[k] = base + k
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    // In the first row x = 0.5 lies midway between 0 and 1, while y = 2.7 is past the last index 2
    // and sticks there, so the base is 50 + 20 = 70. At or below 0, for NaN, and past the end,
    // both indices are the edge and the second carries the full weight. An exact inner position
    // such as x = 1 keeps its next neighbour with weight 0.
    const std::vector<Case> cases = {
        {0.5, 2.7, 0, 1, 0.5f, 0.5f, 2, 2, 0.0f, 1.0f, 70.0f},
        {-1, -1, 0, 0, 0.0f, 1.0f, 0, 0, 0.0f, 1.0f, 0.0f},
        {nan, 1.25, 0, 0, 0.0f, 1.0f, 1, 2, 0.75f, 0.25f, 12.5f},
        {10, 1e300, 2, 2, 0.0f, 1.0f, 2, 2, 0.0f, 1.0f, 220.0f},
        {1.0, 0.0, 1, 2, 1.0f, 0.0f, 0, 0, 0.0f, 1.0f, 100.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + " " + std::to_string(c.y));
        auto out = floatVector(4);
        auto outDouble = Array_Double_1D::instance(4);
        ASSERT_TRUE(floats.interpolate(c.x, c.y, out));
        ASSERT_TRUE(doubles.interpolate(c.x, c.y, outDouble));
        for (auto* volume : {&floats}) {
            EXPECT_EQ(volume->m_index1, c.i1);
            EXPECT_EQ(volume->m_index1Next, c.i1n);
            EXPECT_FLOAT_EQ(volume->m_weight1, c.w1);
            EXPECT_FLOAT_EQ(volume->m_weight1Next, c.w1n);
            EXPECT_EQ(volume->m_index2, c.i2);
            EXPECT_EQ(volume->m_index2Next, c.i2n);
            EXPECT_FLOAT_EQ(volume->m_weight2, c.w2);
            EXPECT_FLOAT_EQ(volume->m_weight2Next, c.w2n);
        }
        EXPECT_EQ(doubles.m_index1Next, c.i1n);
        EXPECT_FLOAT_EQ(doubles.m_weight2, c.w2);
        for (int32_t k = 0; k < 4; ++k) {
            // The cells are linear in every index, so the interpolated line is the base plus k,
            // here compared with room for float rounding.
            EXPECT_NEAR(out->m_data[k], c.base + k, 1e-4);
            EXPECT_NEAR(outDouble->m_data[k], c.base + k, 1e-4);
        }
    }

    // Wrong output length or no output or no storage: false after one report, output untouched.
    auto five = floatVector(5);
    // The fill value makes any write to the refused output visible.
    five->clear(7.0f);
    Array_Float_3D bare;
    auto four = floatVector(4);
    const Captured run = capture([&] {
        EXPECT_FALSE(floats.interpolate(0.5, 0.5, five));
        EXPECT_FALSE(doubles.interpolate(0.5, 0.5, Array_Double_1D::instance(5)));
        EXPECT_FALSE(floats.interpolate(0.5, 0.5, nullptr));
        EXPECT_FALSE(bare.interpolate(0.5, 0.5, four));
    });
    // Four refused calls, one report each.
    EXPECT_EQ(run.reports, 4);
    EXPECT_TRUE(reported(run, "array->length() != m_length3"));
    EXPECT_TRUE(reported(run, "alloc"));
    for (uint64_t k = 0; k < 5; ++k)
        EXPECT_EQ(five->m_data[k], 7.0f);
}

TEST(Array3D, PlanesOfConstantThirdIndex)
{
    Array_Float_3D floats(2, 3, 4);
    Array_Double_3D doubles(2, 3, 4);
    fillPositions(floats);
    fillPositions(doubles);
    // Each pair is the index asked for and the plane expected. Indices outside 0 to 3 are moved to
    // the nearest end without being refused: -3 gives plane 0 and 99 gives plane 3.
    for (const auto& [k, plane] : std::vector<std::pair<int32_t, int32_t>>{{-3, 0}, {2, 2}, {99, 3}}) {
        auto floatPlane = floats.getFixed3(k);
        auto doublePlane = doubles.getFixed3(k);
        ASSERT_EQ(floatPlane->m_length1, 2);
        ASSERT_EQ(floatPlane->m_length2, 3);
        ASSERT_EQ(doublePlane->m_length2, 3);
        for (int32_t i = 0; i < 2; ++i)
            for (int32_t j = 0; j < 3; ++j) {
                EXPECT_EQ(floatPlane->m_data[i][j], 100 * i + 10 * j + plane) << k;
                EXPECT_EQ(doublePlane->m_data[i][j], 100 * i + 10 * j + plane) << k;
            }
    }

    Array_Float_3D bare;
    Array_Double_3D bareDouble;
    std::shared_ptr<Array_Float_2D> floatPlane;
    std::shared_ptr<Array_Double_2D> doublePlane;
    // A volume without storage still yields a plane, 1 by 1 and zero, so callers get something
    // they can dereference along with the report.
    const Captured run = capture([&] {
        floatPlane = bare.getFixed3(0);
        doublePlane = bareDouble.getFixed3(0);
    });
    EXPECT_EQ(run.reports, 2);
    EXPECT_TRUE(reported(run, "alloc"));
    EXPECT_EQ(floatPlane->m_length1, 1);
    EXPECT_EQ(floatPlane->m_length2, 1);
    EXPECT_EQ(floatPlane->m_data[0][0], 0.0f);
    EXPECT_EQ(doublePlane->m_length1, 1);
    EXPECT_EQ(doublePlane->m_data[0][0], 0.0);
}

// Smoothing the volume must equal cutting out each plane of constant k and smoothing it alone, so
// no value leaks between layers.
TEST(Array3D, SmoothHSmoothsEachPlane)
{
    Array_Float_3D volume(7, 9, 3);
    // The fixed seed makes a failure repeatable.
    std::mt19937 random(7);
    std::uniform_real_distribution<float> value(-5.0f, 5.0f);
    for (int32_t i = 0; i < 7; ++i)
        for (int32_t j = 0; j < 9; ++j)
            for (int32_t k = 0; k < 3; ++k)
                volume.m_data[i][j][k] = value(random);
    std::vector<std::shared_ptr<Array_Float_2D>> expected;
    for (int32_t k = 0; k < 3; ++k) {
        // The planes have to be taken before smoothH runs, because it overwrites the cells they
        // are compared with.
        expected.push_back(volume.getFixed3(k));
        expected.back()->smooth(2);
    }
    // Cleared by hand so that the check after the call shows that smoothH leaves the flag false.
    volume.m_rangeStale = false;
    volume.smoothH(2);
    EXPECT_FALSE(volume.m_rangeStale);
    for (int32_t k = 0; k < 3; ++k)
        for (int32_t i = 0; i < 7; ++i)
            for (int32_t j = 0; j < 9; ++j)
                EXPECT_FLOAT_EQ(volume.m_data[i][j][k], expected[k]->m_data[i][j]) << i << " " << j << " " << k;
}

TEST(Array3D, ForceIncreaseAndDivide)
{
    struct Case {
        float factor;
        std::vector<float> expected;
    };
    // Each cell is raised to at least the factor times the already adjusted cell before it. With
    // 1.1 the start 3, 1, 2, 5 becomes 3, 3.3, 3.63, 5: the last is kept because 3.63 * 1.1 =
    // 3.993 is below it.
    for (const auto& c : std::vector<Case>{{1.0f, {3, 3, 3, 5}}, {1.1f, {3, 3.3f, 3.63f, 5}}}) {
        Array_Float_3D volume(1, 1, 4);
        const float start[] = {3, 1, 2, 5};
        std::copy(start, start + 4, volume.m_data[0][0]);
        volume.force_increase(c.factor);
        for (int32_t k = 0; k < 4; ++k)
            EXPECT_NEAR(volume.m_data[0][0][k], c.expected[k], 1e-5) << c.factor << " " << k;
    }

    auto numerator = std::make_shared<Array_Float_3D>(1, 1, 3);
    auto zeros = std::make_shared<Array_Float_3D>(1, 1, 3);
    auto divisor = std::make_shared<Array_Float_3D>(1, 1, 3);
    const float values[] = {3, -2, 8};
    const float divisors[] = {2, 0.5f, -4};
    std::copy(values, values + 3, numerator->m_data[0][0]);
    std::copy(divisors, divisors + 3, divisor->m_data[0][0]);
    // Cloned before the first divide, which changes the numerator in place.
    auto copy = numerator->clone();
    // With zero cells and a zero floor the divisor becomes 1e-20, so the quotient is huge but
    // finite.
    numerator->divide(zeros, 0.0f);
    for (int32_t k = 0; k < 3; ++k)
        EXPECT_FLOAT_EQ(numerator->m_data[0][0][k], values[k] / 1e-20f);
    // The divisors 2, 0.5 and -4 act as 2, 1 and 1. A negative divisor is replaced by the floor
    // too, so the sign of 8 does not flip.
    copy->divide(divisor, 1.0f); // max(1, divisor)
    EXPECT_FLOAT_EQ(copy->m_data[0][0][0], 1.5f);
    EXPECT_FLOAT_EQ(copy->m_data[0][0][1], -2.0f);
    EXPECT_FLOAT_EQ(copy->m_data[0][0][2], 8.0f);
}

// The other volume covers 8 of the target's 27 cells. The 19 missing ones together give a single
// report, not one each.
TEST(Array3D, CombiningWithASmallerVolumeReportsOnce)
{
    auto small = std::make_shared<Array_Float_3D>(2, 2, 2);
    small->clear(2.0f);
    auto target = std::make_shared<Array_Float_3D>(3, 3, 3);
    auto inside = [](int32_t i, int32_t j, int32_t k) { return i < 2 && j < 2 && k < 2; };

    struct Case {
        std::string name;
        std::function<void()> action;
        float start, within, beyond;
    };
    // Beyond the smaller volume, copy_from stores the -999999 that a bad read returns, while add
    // and divide keep the old cell. Within it, add gives 5 + 0.5 * 2 = 6 and divide gives 5 / 2 =
    // 2.5.
    const std::vector<Case> cases = {
        {"copy_from", [&] { target->copy_from(small); }, 5.0f, 2.0f, -999999.0f},
        {"add", [&] { target->add(small, 0.5f); }, 5.0f, 6.0f, 5.0f},
        {"divide", [&] { target->divide(small, 0.0f); }, 5.0f, 2.5f, 5.0f},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The cases share one target, so it is refilled before each action.
        target->clear(c.start);
        const Captured run = capture(c.action);
        EXPECT_EQ(run.reports, 1);
        EXPECT_TRUE(reported(run, "Bad index"));
        for (int32_t i = 0; i < 3; ++i)
            for (int32_t j = 0; j < 3; ++j)
                for (int32_t k = 0; k < 3; ++k)
                    EXPECT_EQ(target->m_data[i][j][k], inside(i, j, k) ? c.within : c.beyond);
    }

    // Equal sizes: no report; a null other changes nothing.
    auto same = std::make_shared<Array_Float_3D>(3, 3, 3);
    same->clear(1.0f);
    target->clear(4.0f);
    // The first add gives 4 + 2 * 1 = 6. The null calls come after it, so a range of exactly 6
    // also shows that they changed nothing.
    const Captured run = capture([&] {
        target->add(same, 2.0f);
        target->copy_from(nullptr);
        target->add(nullptr, 1.0f);
        target->divide(nullptr, 1.0f);
    });
    EXPECT_EQ(run.reports, 0);
    EXPECT_EQ(target->minimum(), 6.0f);
    EXPECT_EQ(target->maximum(), 6.0f);
}

// The double add differs from the float one: it reports per mismatched length, here the second and
// third, and adds only where both volumes have cells.
TEST(Array3D, DoubleAddOverTheCommonRange)
{
    auto target = std::make_shared<Array_Double_3D>(2, 3, 2);
    auto other = std::make_shared<Array_Double_3D>(2, 2, 3);
    target->clear(1.0);
    other->clear(10.0);
    const Captured run = capture([&] { target->add(other); });
    EXPECT_EQ(run.reports, 2);
    EXPECT_TRUE(reported(run, "bad 2"));
    EXPECT_TRUE(reported(run, "bad 3"));
    for (int32_t j = 0; j < 3; ++j)
        for (int32_t k = 0; k < 2; ++k)
            EXPECT_EQ(target->get(1, j, k), j < 2 ? 11.0 : 1.0);

    auto same = std::make_shared<Array_Double_3D>(2, 3, 2);
    same->clear(0.25);
    const Captured equalRun = capture([&] { target->add(same); });
    EXPECT_EQ(equalRun.reports, 0);
    // This cell has j = 2, outside the common range of the first add, so it still held 1 before
    // 0.25 was added.
    EXPECT_EQ(target->get(0, 2, 1), 1.25);
}

TEST(Array3D, RangesAndPrintRange)
{
    Array_Float_3D floats(1, 2, 2);
    floats.put(0, 0, 0, -3.5f);
    floats.put(0, 1, 1, 8.0f);
    const Captured run = capture([&] { floats.printRange("vp"); });
    EXPECT_EQ(run.out, "Array_Float_3D::printRange vp minimum = -3.5 maximum = 8\n");
    EXPECT_FALSE(floats.m_rangeStale);

    // A single stored cell is the whole range.
    Bytes one;
    appendLE<int32_t>(one, 110099);
    for (int n = 0; n < 3; ++n)
        appendLE<int32_t>(one, 1);
    appendLE(one, 4.25f);
    one.insert(one.end(), kDefaultBase.begin(), kDefaultBase.end());
    // Loading must leave a range that reflects the stored cell; a leftover 0 would show up as the
    // minimum.
    Array_Float_3D single(bufferOf(one));
    EXPECT_EQ(single.minimum(), 4.25f);
    EXPECT_EQ(single.maximum(), 4.25f);

    Array_Double_3D doubles(2, 2, 2);
    doubles.put(1, 1, 1, 2.0);
    const Captured doubleRun = capture([&] { doubles.printRange("x"); });
    EXPECT_EQ(doubleRun.out, "Array_Double_3D::printRange x minimum = 0 maximum = 2\n");
    doubles.free();
    EXPECT_EQ(doubles.m_length1, 0);
    // With no cells to scan, minimum and maximum give 1e40 and -1e40, so the minimum exceeds the
    // maximum. In the float class these show as infinities, since 1e40 is beyond the float range.
    EXPECT_EQ(doubles.minimum(), 1e40);
    EXPECT_EQ(doubles.maximum(), -1e40);
    floats.free();
    EXPECT_EQ(floats.minimum(), std::numeric_limits<float>::infinity());
    EXPECT_EQ(floats.maximum(), -std::numeric_limits<float>::infinity());
    const Captured freedRun = capture([&] { EXPECT_EQ(floats.get(0, 0, 0), -999999.0f); });
    EXPECT_EQ(freedRun.reports, 1);
}
