/*
 * Checks the boolean mask and the 32-bit and 64-bit integer grids, from their stored bytes to
 * index handling and distance computation. Helpers build inputs by hand: byte lists become buffers
 * for the reading constructors, and rows of letters become masks. The tests then compare written
 * bytes, cell contents, buffer positions and the reports or printed text collected by running a
 * lambda through capture. Records go through a buffer whose m_position moves as it is written or
 * read, so a test rewinds it before reading back what it wrote. Distances are checked both against
 * fixed tables and against an independent search.
 */
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_I32_2D.h"
#include "Shared/Arrays/Array_I64_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Capture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <fstream>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// The base block of an array with default name, note, tag and labels.
const Bytes kDefaultBase = {0xe8, 0x03, 0x00, 0x00, 0x49, 0xc7, 0x0c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x49, 0xc7,
                            0x0c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// Appends the low width bytes of value, lowest first: 0x12345678 with width 4 adds 78 56 34 12.
// Width must not exceed 8, because shifting a 64-bit value by 64 or more is undefined. Negative
// numbers are passed as their two's complement bits.
void appendLE(Bytes& bytes, uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes.push_back(static_cast<unsigned char>(value >> (8 * i)));
}

// Makes a buffer ready for reading from its first byte. The size argument only enlarges it: a
// 12-byte header with size 100 gives a 100-byte buffer, while the default 0 gives exactly the
// bytes passed in.
std::shared_ptr<Buffer> bufferOf(const Bytes& bytes, uint64_t size = 0)
{
    auto buffer = Buffer::instance(std::max<uint64_t>(size, bytes.size()));
    std::copy(bytes.begin(), bytes.end(), buffer->m_array);
    buffer->m_position = 0;
    return buffer;
}

// Reads the storage directly instead of through get, so that out-of-range handling and its reports
// play no part in the answer.
template <class Grid>
bool allZero(const Grid& grid)
{
    for (int32_t i1 = 0; i1 < grid.m_length1; ++i1)
        for (int32_t i2 = 0; i2 < grid.m_length2; ++i2)
            if (grid.m_data[i1][i2])
                return false;
    return true;
}

// Multi-source breadth-first search from every false cell, 4-neighbours inside the mask only.
std::vector<int32_t> referenceDistances(const std::vector<bool>& mask, int n1, int n2)
{
    // The large start value means "not reached". It survives only when the mask has no false cell
    // at all, because the search crosses the whole grid from any single start.
    std::vector<int32_t> distance(mask.size(), 100000000);
    std::deque<int> queue;
    // Queuing all the false cells at distance 0 before the search begins makes each true cell take
    // the distance to its nearest one.
    for (int c = 0; c < n1 * n2; ++c)
        if (!mask[c]) {
            distance[c] = 0;
            queue.push_back(c);
        }
    while (!queue.empty()) {
        const int c = queue.front();
        queue.pop_front();
        // Cells are numbered row by row: with n2 = 50, cell 123 is row 2, column 23.
        const int i1 = c / n2, i2 = c % n2;
        const int next[4][2] = {{i1 - 1, i2}, {i1 + 1, i2}, {i1, i2 - 1}, {i1, i2 + 1}};
        for (const auto& p : next) {
            // Neighbours beyond the grid are skipped, so the border of the grid does not itself
            // count as an edge of the mask.
            if (p[0] < 0 || p[1] < 0 || p[0] >= n1 || p[1] >= n2)
                continue;
            const int d = p[0] * n2 + p[1];
            // The queue hands out cells in order of distance, so the first value a cell receives
            // is its shortest. The strict comparison then keeps it from being queued again.
            if (distance[d] > distance[c] + 1) {
                distance[d] = distance[c] + 1;
                queue.push_back(d);
            }
        }
    }
    return distance;
}

// Builds a mask with one string per row, where 'T' is true and any other letter is false. There
// must be at least one row, and no row may be longer than the first, which sets the width.
std::shared_ptr<Array_Bool_2D> maskOf(const std::vector<std::string>& rows)
{
    auto mask = Array_Bool_2D::instance(static_cast<int32_t>(rows.size()), static_cast<int32_t>(rows[0].size()));
    for (size_t i1 = 0; i1 < rows.size(); ++i1)
        for (size_t i2 = 0; i2 < rows[i1].size(); ++i2)
            mask->m_data[i1][i2] = rows[i1][i2] == 'T';
    return mask;
}

} // namespace

TEST(Array2DMask, MaskRecordBytesAndRoundTrip)
{
    Array_Bool_2D mask(2, 3);
    mask.put(0, 1, true);
    auto buffer = Buffer::instance(1000);
    mask.serialize(buffer);

    // The record starts with the magic and the two lengths, four bytes each. Six cells of two
    // bytes and the 28-byte base block follow, which makes 52 bytes in total.
    Bytes expected = {0x2d, 0x4c, 0x08, 0x00, 0x02, 0, 0, 0, 0x03, 0, 0, 0};
    for (int cell = 0; cell < 6; ++cell)
        appendLE(expected, cell == 1 ? 1 : 0, 2);
    expected.insert(expected.end(), kDefaultBase.begin(), kDefaultBase.end());
    EXPECT_EQ(written(buffer), expected);

    // A cell stored as 5 is true and is written back as 1; the next record starts right after.
    Bytes stored = expected;
    // The header takes 12 bytes and each cell two, so offset 22 is the low byte of cell 5, which
    // is row 1, column 2.
    stored[12 + 2 * 5] = 5;
    // This marker value shows that the reader consumed its own record exactly; one byte too many
    // or too few would garble it.
    appendLE(stored, 0x12345678, 4);
    auto in = bufferOf(stored);
    Array_Bool_2D read(in);
    EXPECT_EQ(in->m_position, expected.size());
    EXPECT_EQ(in->getInt32(), 0x12345678);
    ASSERT_EQ(read.m_length1, 2);
    ASSERT_EQ(read.m_length2, 3);
    for (int cell = 0; cell < 6; ++cell)
        EXPECT_EQ(read.get(cell / 3, cell % 3), cell == 1 || cell == 5) << cell;
    auto again = Buffer::instance(1000);
    read.serialize(again);
    Bytes rewritten = expected;
    rewritten[12 + 2 * 5] = 1;
    EXPECT_EQ(written(again), rewritten);
}

TEST(Array2DMask, IntegerRecordBytesAndSwappedRoundTrip)
{
    Array_I32_2D i32(2, 2);
    Array_I64_2D i64(1, 2);
    i32.put(0, 0, 1);
    i32.put(0, 1, -2);
    i32.put(1, 1, 0x01020304);
    i64.put(0, 0, -3);
    i64.put(0, 1, 0x0102030405060708LL);
    i32.m_name = "n";
    i32.m_labels = {"a", "b"};

    // Both records together need far more than these 16 bytes, so serialize has to enlarge the
    // buffer as it writes.
    auto buffer = Buffer::instance(16);
    i32.serialize(buffer);
    // Marks where the first record ends and the second begins. The byte-swapped record further
    // down must have the same length.
    const uint64_t i32End = buffer->m_position;
    i64.serialize(buffer);

    Bytes expected = {0x99, 0xf8, 0x0b, 0x00, 2, 0, 0, 0, 2, 0, 0, 0};
    // Cells are stored row by row. The third value, cell (1,0), was not set above, so it also
    // shows that a new grid starts at zero.
    for (int64_t v : {1LL, -2LL, 0LL, 0x01020304LL})
        appendLE(expected, static_cast<uint64_t>(v), 4);
    // Only the header and cells are compared as bytes here. The name and labels that follow them
    // are checked after reading back.
    const Bytes i32Cells(expected.begin(), expected.end());
    EXPECT_EQ(Bytes(buffer->m_array, buffer->m_array + i32Cells.size()), i32Cells);
    Bytes i64Expected = {0x1d, 0x51, 0x47, 0x00, 1, 0, 0, 0, 2, 0, 0, 0};
    appendLE(i64Expected, static_cast<uint64_t>(-3LL), 8);
    appendLE(i64Expected, 0x0102030405060708ULL, 8);
    i64Expected.insert(i64Expected.end(), kDefaultBase.begin(), kDefaultBase.end());
    EXPECT_EQ(Bytes(buffer->m_array + i32End, buffer->m_array + buffer->m_position), i64Expected);

    // After this one rewind the two constructors run in the order of writing, the second starting
    // where the first left the position.
    buffer->m_position = 0;
    Array_I32_2D i32Read(buffer);
    Array_I64_2D i64Read(buffer);
    EXPECT_EQ(i32Read.m_data[0][1], -2);
    EXPECT_EQ(i32Read.m_data[1][1], 0x01020304);
    EXPECT_EQ(i32Read.m_name, "n");
    EXPECT_EQ(i32Read.m_labels, (std::vector<std::string>{"a", "b"}));
    EXPECT_EQ(i64Read.m_data[0][0], -3);
    EXPECT_EQ(i64Read.m_data[0][1], 0x0102030405060708LL);

    // With swap set every value is reversed on its own, and the reader undoes it.
    auto swapped = Buffer::instance(16);
    swapped->m_swap = true;
    i32.serialize(swapped);
    // The same header and cells with the high byte first: 2 becomes 00 00 00 02 and -2 becomes ff
    // ff ff fe.
    Bytes big = {0x00, 0x0b, 0xf8, 0x99, 0, 0, 0, 2, 0, 0, 0, 2, 0, 0, 0, 1, 0xff, 0xff, 0xff, 0xfe,
                 0, 0, 0, 0, 0x01, 0x02, 0x03, 0x04};
    EXPECT_EQ(Bytes(swapped->m_array, swapped->m_array + big.size()), big);
    swapped->m_position = 0;
    Array_I32_2D back(swapped);
    EXPECT_EQ(back.m_data[0][0], 1);
    EXPECT_EQ(back.m_data[0][1], -2);
    EXPECT_EQ(back.m_data[1][1], 0x01020304);
    // Swapping changes the order of bytes within a value but not the size of the record.
    EXPECT_EQ(swapped->m_position, i32End);
}

TEST(Array2DMask, ClonesCarryTheBasePart)
{
    auto mask = maskOf({"TF", "FT", "TT"});
    mask->m_name = "valid";
    mask->m_note = "note";
    mask->m_tag = 7;
    mask->m_labels = {"x"};
    auto maskCopy = mask->clone();
    EXPECT_EQ(maskCopy->m_name, "valid");
    EXPECT_EQ(maskCopy->m_note, "note");
    EXPECT_EQ(maskCopy->m_tag, 7);
    EXPECT_EQ(maskCopy->m_labels, mask->m_labels);
    for (int32_t i1 = 0; i1 < 3; ++i1)
        for (int32_t i2 = 0; i2 < 2; ++i2)
            EXPECT_EQ(maskCopy->get(i1, i2), mask->get(i1, i2));

    auto grid = Array_I32_2D::instance(2, 3);
    grid->put(1, 2, 42);
    grid->m_name = "counts";
    auto gridCopy = grid->clone();
    EXPECT_EQ(gridCopy->m_length1, 2);
    EXPECT_EQ(gridCopy->m_length2, 3);
    EXPECT_EQ(gridCopy->get(1, 2), 42);
    EXPECT_EQ(gridCopy->m_name, "counts");
    // Changing the copy must leave the source at 42, which proves that the two grids do not share
    // cells.
    gridCopy->put(1, 2, 1);
    EXPECT_EQ(grid->get(1, 2), 42);
}

TEST(Array2DMask, ConstructionClampsDimensions)
{
    // Requested lengths l1 and l2, the expected report, and the lengths e1 and e2 the grid ends up
    // with. A length below 1 is raised to 1 and the other is kept, so (-5, 2) becomes (1, 2).
    struct Case {
        int32_t l1, l2;
        std::string message;
        int32_t e1, e2;
    };
    const std::vector<Case> cases = {{3, 0, "length2 < 1", 3, 1}, {0, 4, "length1 < 1", 1, 4}, {-5, 2, "length1 < 1", 1, 2}};
    for (const auto& c : cases) {
        std::shared_ptr<Array_Bool_2D> mask;
        std::shared_ptr<Array_I32_2D> i32;
        std::shared_ptr<Array_I64_2D> i64;
        const Captured run = capture([&] {
            mask = Array_Bool_2D::instance(c.l1, c.l2);
            i32 = Array_I32_2D::instance(c.l1, c.l2);
            i64 = std::make_shared<Array_I64_2D>(c.l1, c.l2);
        });
        // Only one length is bad in each case, so the three grids make one report apiece.
        EXPECT_EQ(run.reports, 3) << c.l1 << " " << c.l2;
        EXPECT_TRUE(reported(run, c.message));
        EXPECT_EQ(mask->m_length1, c.e1);
        EXPECT_EQ(mask->m_length2, c.e2);
        EXPECT_EQ(i32->m_length1, c.e1);
        EXPECT_EQ(i32->m_length2, c.e2);
        EXPECT_EQ(i64->m_length1, c.e1);
        EXPECT_EQ(i64->m_length2, c.e2);
        EXPECT_TRUE(allZero(*mask) && allZero(*i32) && allZero(*i64));
    }
}

TEST(Array2DMask, RejectedRecords)
{
    // Marks a case in which the position after rejection is not checked.
    constexpr uint64_t kAnyCursor = ~0ULL;
    Bytes wrongMagic;
    appendLE(wrongMagic, 12345, 4);
    appendLE(wrongMagic, 2, 4);
    appendLE(wrongMagic, 2, 4);
    // One kind of unreadable input. The buffer function receives the magic of the grid about to
    // read it, so a case can get past the magic check and fail on something later.
    struct Case {
        std::string name;
        std::function<std::shared_ptr<Buffer>(int32_t magic)> buffer;
        std::string message;
        uint64_t cursor;
        bool mask; // the mask reader takes this case (a wrong mask magic ends the process)
    };
    // The magic is right, but 50000 by 50000 is 2,500,000,000 cells, which is more than a signed
    // 32-bit integer can hold and far more than a 100-byte buffer can contain.
    auto tooLong = [](int32_t magic) {
        Bytes bytes;
        appendLE(bytes, static_cast<uint32_t>(magic), 4);
        appendLE(bytes, 50000, 4);
        appendLE(bytes, 50000, 4);
        return bufferOf(bytes, 100);
    };
    const std::vector<Case> cases = {
        {"null", [](int32_t) { return std::shared_ptr<Buffer>(); }, "null", 0, true},
        {"wrong magic", [&](int32_t) { return bufferOf(wrongMagic); }, "bad magic", 4, false},
        {"too long", tooLong, "bad length", kAnyCursor, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each reader gets a buffer of its own, because reading moves the position and would
        // disturb the next reader.
        auto forI32 = c.buffer(Array_I32_2D::Magic);
        auto forI64 = c.buffer(Array_I64_2D::Magic);
        auto forMask = c.buffer(Array_Bool_2D::Magic);
        std::shared_ptr<Array_I32_2D> i32;
        std::shared_ptr<Array_I64_2D> i64;
        std::shared_ptr<Array_Bool_2D> mask;
        const Captured run = capture([&] {
            i32 = std::make_shared<Array_I32_2D>(forI32);
            i64 = std::make_shared<Array_I64_2D>(forI64);
            if (c.mask)
                mask = std::make_shared<Array_Bool_2D>(forMask);
        });
        EXPECT_EQ(run.reports, c.mask ? 3 : 2);
        EXPECT_TRUE(reported(run, c.message));
        // A rejected record still leaves a usable object: an 11 by 11 grid of zeros with an empty
        // name, whatever lengths were stored.
        EXPECT_EQ(i32->m_length1, 11);
        EXPECT_EQ(i32->m_length2, 11);
        EXPECT_EQ(i64->m_length1, 11);
        EXPECT_EQ(i64->m_length2, 11);
        EXPECT_TRUE(allZero(*i32) && allZero(*i64));
        EXPECT_EQ(i32->m_name, "");
        // The null case has no buffer to inspect. For the wrong magic the position must be 4,
        // meaning that reading stopped before the lengths.
        if (forI32 && c.cursor != kAnyCursor) {
            EXPECT_EQ(forI32->m_position, c.cursor);
            EXPECT_EQ(forI64->m_position, c.cursor);
        }
        if (c.mask) {
            EXPECT_EQ(mask->m_length1, 11);
            EXPECT_EQ(mask->m_length2, 11);
            EXPECT_TRUE(allZero(*mask));
        }
    }
}

// A mask record of a wrong magic (another grid's record, a damaged file) is rejected as the other
// grids reject theirs: one report and the rejected grid of zeros.
TEST(Array2DMask, MaskWithWrongMagicIsRejected)
{
    Bytes bytes;
    appendLE(bytes, 784537, 4); // an integer grid's magic
    // The lengths are valid and the buffer has room to spare, so the magic alone can cause the
    // rejection. A result of 11 by 11 also shows that the stored 1 by 1 was not used.
    appendLE(bytes, 1, 4);
    appendLE(bytes, 1, 4);
    auto buffer = bufferOf(bytes, 100);
    std::shared_ptr<Array_Bool_2D> mask;
    const Captured out = capture([&] { mask = std::make_shared<Array_Bool_2D>(buffer); });
    EXPECT_EQ(out.messages(), std::vector<std::string>{"bad magic"});
    EXPECT_EQ(mask->m_length1, 11);
    EXPECT_EQ(mask->m_length2, 11);
    EXPECT_TRUE(allZero(*mask));
}

// The body runs in a child process, so the memory limit does not affect the other tests. The child
// exits with 0 only if all three readers fall back to a length of 11; output is flushed first
// because _Exit need not do so.
TEST(Array2DMaskDeathTest, HugeStoredDimensionsAllocateNothing)
{
    // Under an address-space limit a 2.5 GB mask or a 20 GB grid would fail to allocate.
    EXPECT_EXIT(
        {
            limitAddressSpace(256);
            bool ok = true;
            for (int32_t magic : {Array_Bool_2D::Magic, Array_I32_2D::Magic, Array_I64_2D::Magic}) {
                Bytes bytes;
                appendLE(bytes, static_cast<uint32_t>(magic), 4);
                appendLE(bytes, 50000, 4);
                appendLE(bytes, 50000, 4);
                auto buffer = bufferOf(bytes, 100);
                if (magic == Array_Bool_2D::Magic)
                    ok = ok && Array_Bool_2D(buffer).m_length1 == 11;
                else if (magic == Array_I32_2D::Magic)
                    ok = ok && Array_I32_2D(buffer).m_length1 == 11;
                else
                    ok = ok && Array_I64_2D(buffer).m_length1 == 11;
            }
            std::fflush(stdout);
            std::_Exit(ok ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Array2DMask, IndexContracts)
{
    Array_Bool_2D mask(4, 4);
    Array_I32_2D i32(4, 4);
    Array_I64_2D i64(4, 4);
    // The fill values make stray access visible: a false from get cannot have come from a cell,
    // and a misplaced put would change the contents checked at the end.
    mask.clear(true);
    i32.clear(5);
    i64.clear(6);
    const int32_t outside[][2] = {{4, 0}, {-1, 0}, {0, 4}, {0, -1}};
    for (const auto& p : outside) {
        SCOPED_TRACE(std::to_string(p[0]) + "," + std::to_string(p[1]));
        const Captured maskRun = capture([&] {
            EXPECT_FALSE(mask.get(p[0], p[1]));
            mask.put(p[0], p[1], false);
        });
        // The mask treats an outside index as an ordinary question: get answers false and put does
        // nothing, both without a report.
        EXPECT_EQ(maskRun.reports, 0);
        EXPECT_EQ(maskRun.out, "");

        const Captured intRun = capture([&] {
            EXPECT_EQ(i32.get(p[0], p[1]), -999999);
            EXPECT_LT(i64.get(p[0], p[1]), 0);
            i32.put(p[0], p[1], 1);
            i64.put(p[0], p[1], 1);
        });
        // The integer grids do report, once for each of the two gets and two puts.
        EXPECT_EQ(intRun.reports, 4);
        EXPECT_TRUE(reported(intRun, "Bad index"));
    }
    EXPECT_DOUBLE_EQ(mask.percentTrue(), 100.0);
    for (int32_t i1 = 0; i1 < 4; ++i1)
        for (int32_t i2 = 0; i2 < 4; ++i2) {
            EXPECT_EQ(i32.get(i1, i2), 5);
            EXPECT_EQ(i64.get(i1, i2), 6);
        }
}

TEST(Array2DMask, MaskOperations)
{
    EXPECT_DOUBLE_EQ(maskOf({"TF", "FF"})->percentTrue(), 25.0);

    auto big = maskOf({"TTT", "TTT", "TTT"});
    // A smaller source fills the top left corner, and the cells beyond it become false instead of
    // keeping their old true.
    big->copyFromOther(maskOf({"TF", "TT"}));
    const std::vector<std::vector<bool>> expected = {{true, false, false}, {true, true, false}, {false, false, false}};
    for (int32_t i1 = 0; i1 < 3; ++i1)
        for (int32_t i2 = 0; i2 < 3; ++i2)
            EXPECT_EQ(big->get(i1, i2), expected[i1][i2]) << i1 << "," << i2;
    // A null source leaves the mask as it was.
    big->copyFromOther(nullptr);
    EXPECT_TRUE(big->get(0, 0));

    // The true cells are (1,2) and (3,0), so the rows span 1 to 3 and the columns 0 to 2.
    const Captured ranges = capture([] { maskOf({"FFFFF", "FFTFF", "FFFFF", "TFFFF"})->print_true_ranges("L"); });
    EXPECT_EQ(ranges.out, "Array_Bool_2D::print_true_ranges() L min_true1 1 max_true1 3 m_length1 4\n"
                          "Array_Bool_2D::print_true_ranges() L min_true2 0 max_true2 2 m_length2 5\n");
    // With no true cell the minimum stays at the length and the maximum at 0, so a minimum above
    // the maximum means an empty range.
    const Captured none = capture([] { maskOf({"FF"})->print_true_ranges("E"); });
    EXPECT_EQ(none.out, "Array_Bool_2D::print_true_ranges() E min_true1 1 max_true1 0 m_length1 1\n"
                        "Array_Bool_2D::print_true_ranges() E min_true2 2 max_true2 0 m_length2 2\n");
}

TEST(Array2DMask, IntegerAddNeedsEqualDimensions)
{
    auto grid = Array_I32_2D::instance(3, 2);
    grid->clear(1);
    // Both grids have six cells, so comparing cell counts would not be enough; each length must
    // match. A mismatch or a null is ignored without a report.
    auto other = Array_I32_2D::instance(2, 3);
    other->clear(10);
    const Captured run = capture([&] {
        grid->add(other);
        grid->add(nullptr);
    });
    EXPECT_EQ(run.reports, 0);
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(grid->get(2, 1), 1);

    auto same = Array_I32_2D::instance(3, 2);
    same->put(2, 1, 4);
    grid->add(same);
    EXPECT_EQ(grid->get(2, 1), 5);
    EXPECT_EQ(grid->get(0, 0), 1);
}

TEST(Array2DMask, DistanceFromEdgeFixtures)
{
    // A mask, its expected distances row by row, and the number of passes the computation should
    // print.
    struct Case {
        std::vector<std::string> mask;
        std::vector<int32_t> distances;
        int passes;
    };
    const int32_t far = 100000000;
    // In the first case the leftmost cell is 4 steps from the only false cell, although it lies on
    // the grid border. Without any false cell the distances keep the large start value.
    const std::vector<Case> cases = {
        {{"TTTTF"}, {4, 3, 2, 1, 0}, 2},
        {{"TTT", "TFT", "TTT"}, {2, 1, 2, 1, 0, 1, 2, 1, 2}, 2},
        {{"TT", "TT"}, {far, far, far, far}, 1},
        {{"FF", "FF"}, {0, 0, 0, 0}, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.mask[0]);
        auto mask = maskOf(c.mask);
        std::shared_ptr<Array_I32_2D> distance;
        const Captured run = capture([&] { distance = mask->distance_from_edge(); });
        EXPECT_EQ(run.reports, 0);
        // The distances are handed back to the caller only; the mask's own m_distance stays null.
        EXPECT_EQ(mask->m_distance, nullptr);
        ASSERT_EQ(distance->m_length1, mask->m_length1);
        ASSERT_EQ(distance->m_length2, mask->m_length2);
        for (int32_t i1 = 0; i1 < mask->m_length1; ++i1)
            for (int32_t i2 = 0; i2 < mask->m_length2; ++i2)
                EXPECT_EQ(distance->get(i1, i2), c.distances[i1 * mask->m_length2 + i2]);

        std::istringstream lines(run.out);
        std::vector<std::string> all;
        for (std::string line; std::getline(lines, line);)
            all.push_back(line);
        // One line gives the number of true cells and each pass adds another. For TTTTF that is 4
        // true cells and two passes, so three lines, the last showing num_loops 1 because passes
        // count from 0.
        ASSERT_EQ(static_cast<int>(all.size()), 1 + c.passes);
        int trueCells = 0;
        for (const auto& row : c.mask)
            trueCells += static_cast<int>(std::count(row.begin(), row.end(), 'T'));
        EXPECT_EQ(all[0], "Array_Bool_2D::distance_from_edge()   m_temp_counter  " + std::to_string(trueCells));
        EXPECT_EQ(all.back(), "Array_Bool_2D::distance_from_edge()   num_loops  " + std::to_string(c.passes - 1)
                                  + "  m_temp_counter  0");
    }
}

TEST(Array2DMask, DistanceFromEdgeMatchesBreadthFirstSearch)
{
    // The fixed seed repeats the same masks on every run with a given standard library, so a
    // failure can be reproduced.
    std::mt19937 random(12345);
    for (double falseShare : {0.01, 0.05, 0.2, 0.5}) {
        const int n1 = 50, n2 = 50;
        std::bernoulli_distribution isFalse(falseShare);
        std::vector<bool> cells(n1 * n2);
        auto mask = Array_Bool_2D::instance(n1, n2);
        for (int c = 0; c < n1 * n2; ++c) {
            // The draw says whether a cell is false, hence the negation. The flat copy in cells
            // feeds the reference search, which uses the same row-by-row numbering.
            cells[c] = !isFalse(random);
            mask->put(c / n2, c % n2, cells[c]);
        }
        std::shared_ptr<Array_I32_2D> distance;
        const Captured run = capture([&] { distance = mask->distance_from_edge(); });
        const auto expected = referenceDistances(cells, n1, n2);
        // Counting the differences gives one failure per mask instead of up to 2500.
        int mismatches = 0;
        for (int c = 0; c < n1 * n2; ++c)
            mismatches += distance->m_data[c / n2][c % n2] != expected[c];
        EXPECT_EQ(mismatches, 0) << falseShare;
        // The pass numbered 1 must already end with a counter of 0 and no pass 2 may follow, so
        // two passes are enough however the false cells are scattered.
        EXPECT_NE(run.out.find("num_loops  1  m_temp_counter  0\n"), std::string::npos) << falseShare;
        EXPECT_EQ(run.out.find("num_loops  2"), std::string::npos) << falseShare;
    }
}
