/*
 * The tests pin down the two-dimensional float and double grids: their record bytes, how they
 * handle bad input, cell access, cached range and whole-grid arithmetic. Small grids are filled
 * directly through m_data, so the values under test do not depend on the checked accessors.
 * Operations that may complain run inside a capture call, which yields both the printed text and
 * the number of reports, since the grids use the two channels for different cases. Cases that cap
 * memory or end the process run as death tests in a child process. Float and double grids differ
 * on purpose in several places, above all for indexes outside the grid, so an expectation for one
 * type must not be carried over to the other.
 */
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Capture.h"
#include "RecordBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// The base block of an array with default name, note, tag and labels.
const Bytes kDefaultBase = {0xe8, 0x03, 0x00, 0x00, 0x49, 0xc7, 0x0c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x49, 0xc7,
                            0x0c, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00};

// The width comes from the first row alone, so rows must not be empty and no later row may be
// longer than the first. Cells are stored without put, which leaves m_rangeStale as construction
// set it.
std::shared_ptr<Array_Float_2D> floatGrid(const std::vector<std::vector<float>>& rows)
{
    auto g = Array_Float_2D::instance(static_cast<int32_t>(rows.size()), static_cast<int32_t>(rows[0].size()));
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = 0; j < rows[i].size(); ++j)
            g->m_data[i][j] = rows[i][j];
    return g;
}

std::shared_ptr<Array_Double_2D> doubleGrid(const std::vector<std::vector<double>>& rows)
{
    auto g = Array_Double_2D::instance(static_cast<int32_t>(rows.size()), static_cast<int32_t>(rows[0].size()));
    for (size_t i = 0; i < rows.size(); ++i)
        for (size_t j = 0; j < rows[i].size(); ++j)
            g->m_data[i][j] = rows[i][j];
    return g;
}

// Works for both grid types through their public lengths and cells. A NaN cell counts as non-zero
// because NaN compares unequal to 0.
template <class Grid>
bool allZero(const Grid& g)
{
    for (int32_t i = 0; i < g.m_length1; ++i)
        for (int32_t j = 0; j < g.m_length2; ++j)
            if (g.m_data[i][j] != 0)
                return false;
    return true;
}

// A sound 1 x 2 record whose base block, named "x", claims 2^31 - 1 labels in a 100-byte buffer.
std::shared_ptr<Buffer> recordWithHugeLabelCount(bool isDouble)
{
    // The whole record takes 49 bytes for float and 57 for double, so both variants fit in the 100
    // bytes. Everything before the label count can therefore be read, and the count is the only
    // reason to reject the record.
    auto b = Buffer::instance(100);
    b->putInt32(isDouble ? Array_Double_2D::Magic : Array_Float_2D::Magic);
    b->putInt32(1);
    b->putInt32(2);
    for (int k = 0; k < 2; ++k) {
        if (isDouble)
            b->putDouble(5);
        else
            b->putFloatIEEE(5);
    }
    b->putInt32(1000);
    b->putStdString("x");
    b->putStdString("");
    b->putInt32(1);
    // At most 51 bytes remain after this count, so a reader must refuse it before reserving room
    // for the labels.
    b->putInt32(INT32_MAX);
    // Writing moved the cursor to the end; the grid constructors read from m_position, so it must
    // go back to the start.
    b->m_position = 0;
    return b;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Records

TEST(Array2D, FloatRecordBytesAndRoundTrip)
{
    auto g = floatGrid({{1, 2}});
    // The record needs 48 bytes, 20 for header and cells plus 28 for the base block, so starting
    // at 10 also makes the buffer grow while it is written.
    auto buffer = Buffer::instance(10);
    g->serialize(buffer);
    // Layout without swapping: magic, both lengths, then the cells, with the low byte first. 1.0f
    // is 00 00 80 3f and 2.0f is 00 00 00 40. The base block comes last.
    const Bytes expected = concat({0xf2, 0xf4, 0x52, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                   0x80, 0x3f, 0x00, 0x00, 0x00, 0x40},
                                  kDefaultBase);
    EXPECT_EQ(written(buffer), expected);

    // A full base part and several rows travel through the record.
    auto big = floatGrid({{1.5f, -2, 3}, {4, 5, 6e30f}});
    // None of these values equals its default (empty name and note, tag 1, no labels), so a base
    // field that is skipped on reading shows up.
    big->m_name = "velocity";
    big->m_note = "n";
    big->m_tag = -7;
    big->m_labels = {"a", "bb"};
    auto b2 = Buffer::instance(10);
    big->serialize(b2);
    g->serialize(b2); // a second record right after the first
    b2->m_position = 0;
    auto back = Array_Float_2D::instance(b2);
    // Reading starts where the first record ended. This works only if the first reader consumed
    // exactly its own bytes, labels included.
    auto second = Array_Float_2D::instance(b2);
    ASSERT_EQ(back->m_length1, 2);
    ASSERT_EQ(back->m_length2, 3);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(back->m_data[i][j], big->m_data[i][j]);
    EXPECT_EQ(back->m_name, "velocity");
    EXPECT_EQ(back->m_note, "n");
    EXPECT_EQ(back->m_tag, -7);
    EXPECT_EQ(back->m_labels, (std::vector<std::string>{"a", "bb"}));
    EXPECT_EQ(second->m_length2, 2);
    EXPECT_EQ(second->m_data[0][1], 2.0f);
    // The cached minimum and maximum are not part of the record, so a grid that was just read must
    // compute them on first use.
    EXPECT_TRUE(back->m_rangeStale);
}

TEST(Array2D, DoubleRecordBytesAndRoundTrip)
{
    auto g = doubleGrid({{1}, {-2}});
    auto buffer = Buffer::instance(10);
    g->serialize(buffer);
    // A grid of two rows and one column shows that length1 is written first and that rows follow
    // each other: 1.0 ends in f0 3f and -2.0 in 00 c0.
    const Bytes expected = concat({0x69, 0x38, 0x7a, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00,
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xf0, 0x3f,
                                   0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xc0},
                                  kDefaultBase);
    EXPECT_EQ(written(buffer), expected);
    buffer->m_position = 0;
    auto back = Array_Double_2D::instance(buffer);
    ASSERT_EQ(back->m_length1, 2);
    ASSERT_EQ(back->m_length2, 1);
    EXPECT_EQ(back->m_data[0][0], 1.0);
    EXPECT_EQ(back->m_data[1][0], -2.0);
    // The reader must stop right behind the base block, here after 12 + 16 + 28 = 56 bytes.
    EXPECT_EQ(buffer->m_position, expected.size());
}

TEST(Array2D, SwappedRowsTravelAsOneReversedRun)
{
    auto buffer = Buffer::instance(10);
    // With m_swap set, each integer of the header is reversed by itself, so the magic f2 f4 52 00
    // becomes 00 52 f4 f2.
    buffer->m_swap = true;
    floatGrid({{1, 2}})->serialize(buffer);
    const Bytes bytes = written(buffer);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 12),
              (Bytes{0x00, 0x52, 0xf4, 0xf2, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02}));
    // The row is reversed as one block of 8 bytes, not cell by cell. 00 00 80 3f 00 00 00 40 turns
    // into 40 00 00 00 3f 80 00 00, which puts the second cell first. Reversing each float alone
    // would give 3f 80 00 00 40 00 00 00.
    EXPECT_EQ(Bytes(bytes.begin() + 12, bytes.begin() + 20), (Bytes{0x40, 0x00, 0x00, 0x00, 0x3f, 0x80, 0x00, 0x00}));
    buffer->m_position = 0;
    auto back = Array_Float_2D::instance(buffer);
    EXPECT_EQ(back->m_data[0][0], 1.0f);
    EXPECT_EQ(back->m_data[0][1], 2.0f);

    auto db = Buffer::instance(10);
    db->m_swap = true;
    // Three cells are used because reversing the row swaps its ends and leaves the middle in
    // place; cells 0 and 2 are the ones that reveal a reader that undoes the swap per cell.
    doubleGrid({{1, 2, 3}})->serialize(db);
    db->m_position = 0;
    auto dback = Array_Double_2D::instance(db);
    EXPECT_EQ(dback->m_data[0][0], 1.0);
    EXPECT_EQ(dback->m_data[0][2], 3.0);
}

TEST(Array2D, OlderRecordsAreReadCellByCellAndWrittenAnew)
{
    // Without swapping, the per-cell and whole-row layouts hold the same cell bytes. Only the
    // swapped pass proves that the older magic selects per-cell reading; reversing whole rows
    // there would return 2, 1, 4, 3.
    for (bool swap : {false, true}) {
        auto buffer = Buffer::instance(10);
        buffer->m_swap = swap;
        buffer->putInt32(Array_Float_2D::MagicCellByCell);
        buffer->putInt32(2);
        buffer->putInt32(2);
        for (float v : {1.0f, 2.0f, 3.0f, 4.0f})
            buffer->putFloatIEEE(v);
        // A default base block completes the record, since the reader expects one after the cells
        // in the older layout too.
        Array_Base().serialize_base(buffer);
        buffer->m_position = 0;
        auto g = Array_Float_2D::instance(buffer);
        EXPECT_EQ(g->m_data[0][1], 2.0f) << swap;
        EXPECT_EQ(g->m_data[1][0], 3.0f) << swap;
        // Writing uses the current magic whatever magic the grid was read from, so the older
        // layout is only ever read.
        auto out = Buffer::instance(10);
        g->serialize(out);
        EXPECT_EQ(out->getInt32(0), Array_Float_2D::Magic);

        auto dbuffer = Buffer::instance(10);
        dbuffer->m_swap = swap;
        dbuffer->putInt32(Array_Double_2D::MagicCellByCell);
        dbuffer->putInt32(1);
        dbuffer->putInt32(2);
        dbuffer->putDouble(5);
        dbuffer->putDouble(6);
        Array_Base().serialize_base(dbuffer);
        dbuffer->m_position = 0;
        auto d = Array_Double_2D::instance(dbuffer);
        EXPECT_EQ(d->m_data[0][1], 6.0) << swap;
        auto dout = Buffer::instance(10);
        d->serialize(dout);
        EXPECT_EQ(dout->getInt32(0), Array_Double_2D::Magic);
    }
}

// A rejected buffer does not throw: the constructor makes one report and leaves a zeroed 22 x 22
// grid with an empty name. Callers therefore have to look at the lengths or the report to notice
// the failure.
TEST(Array2D, RejectedRecordsGiveZeroGrids)
{
    // A 100-byte buffer holding a record header; magic 0 stands for the class's own magic.
    auto header = [](int32_t magic, int32_t n1, int32_t n2) {
        // The inner lambda copies the three numbers, because it is stored in the table and called
        // long after the outer call has returned.
        return [=](bool isDouble) {
            auto b = Buffer::instance(100);
            b->putInt32(magic != 0 ? magic : (isDouble ? Array_Double_2D::Magic : Array_Float_2D::Magic));
            b->putInt32(n1);
            b->putInt32(n2);
            b->m_position = 0;
            return b;
        };
    };
    struct Case {
        std::string name;
        std::function<std::shared_ptr<Buffer>(bool)> buffer;
        std::string message;
        // Shows how far the reader got: 4 means it stopped after the magic, 12 after both lengths.
        // In the null case there is no buffer, so the value is not compared.
        uint64_t cursorAfter;
    };
    constexpr uint64_t kAnyCursor = ~0ULL;
    // 50000 x 50000 is 2,500,000,000 cells, more than an int32_t can hold, so the size check must
    // use wider arithmetic. With lengths 0 and 2147483647 the product is 0 and would fit in any
    // buffer, so the lengths need a check of their own. In the label case cells and the name "x"
    // are readable, yet nothing of them may remain in the grid.
    const std::vector<Case> cases = {
        {"null", [](bool) { return std::shared_ptr<Buffer>(); }, "null", 0},
        {"wrong magic", header(1234, 2, 2), "bad magic", 4},
        {"cells beyond the bytes", header(0, 50000, 50000), "bad length", 12},
        {"one huge dimension", header(0, 0, 2147483647), "bad length", 12},
        {"label count beyond the bytes", recordWithHugeLabelCount, "bad length", kAnyCursor},
    };
    for (const auto& c : cases) {
        for (bool isDouble : {false, true}) {
            auto buffer = c.buffer(isDouble);
            int32_t n1 = 0, n2 = 0;
            bool zero = false;
            // A start value that no record contains, so the empty name expected below must really
            // come from the grid.
            std::string name = "unread";
            const Captured out = capture([&] {
                if (isDouble) {
                    Array_Double_2D g(buffer);
                    // The grid lives only inside this block, so what the checks need is copied out
                    // before it is destroyed.
                    n1 = g.m_length1;
                    n2 = g.m_length2;
                    zero = allZero(g);
                    name = g.m_name;
                } else {
                    Array_Float_2D g(buffer);
                    n1 = g.m_length1;
                    n2 = g.m_length2;
                    zero = allZero(g);
                    name = g.m_name;
                }
            });
            SCOPED_TRACE(c.name + (isDouble ? " double" : " float"));
            EXPECT_EQ(out.reports, 1);
            EXPECT_TRUE(reported(out, c.message));
            EXPECT_EQ(n1, 22);
            EXPECT_EQ(n2, 22);
            EXPECT_TRUE(zero);
            EXPECT_EQ(name, "");
            if (buffer && c.cursorAfter != kAnyCursor) {
                EXPECT_EQ(buffer->m_position, c.cursorAfter);
            }
        }
    }
}

TEST(Array2DDeathTest, HugeDimensionsAllocateNothing)
{
    // The statement runs in a child process, so the memory limit does not touch other tests. 50000
    // x 50000 floats would need 10 GB, so allocating before checking the lengths fails under the
    // limit. The second half overwrites only the magic in place and keeps the two lengths for the
    // double grid. Exit code 0 requires the 22 fallback from all three grids; 2 marks a wrong
    // length.
    EXPECT_EXIT(
        {
            limitAddressSpace(512);
            auto b = Buffer::instance(100);
            b->putInt32(Array_Float_2D::Magic);
            b->putInt32(50000);
            b->putInt32(50000);
            b->m_position = 0;
            testing::internal::CaptureStdout();
            Array_Float_2D f(b);
            b->m_position = 0;
            b->putInt32(Array_Double_2D::Magic);
            b->m_position = 0;
            Array_Double_2D d(b);
            Array_Float_2D labelled(recordWithHugeLabelCount(false));
            testing::internal::GetCapturedStdout();
            std::_Exit(f.m_length1 == 22 && d.m_length1 == 22 && labelled.m_length1 == 22 ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

// ---------------------------------------------------------------------------------------------
// Construction and cell access

TEST(Array2D, ConstructionClampsDimensionsAndZeroes)
{
    // Lengths below 1 are raised to 1 one by one, while the other length is kept: 3 x -2 becomes 3
    // x 1. This differs from a rejected record, which falls back to 22 x 22.
    struct Case {
        int32_t n1, n2;
        int32_t want1, want2;
        std::vector<std::string> messages;
    };
    const std::vector<Case> cases = {
        {0, 5, 1, 5, {"length1 < 1"}},
        {3, -2, 3, 1, {"length2 < 1"}},
        {-1, 0, 1, 1, {"length1 < 1", "length2 < 1"}},
        {4, 6, 4, 6, {}},
    };
    for (const auto& c : cases) {
        std::shared_ptr<Array_Float_2D> f;
        std::shared_ptr<Array_Double_2D> d;
        const Captured out = capture([&] {
            f = Array_Float_2D::instance(c.n1, c.n2);
            d = Array_Double_2D::instance(c.n1, c.n2);
        });
        // Both grid types are built inside one capture, so each expected message is reported
        // twice.
        EXPECT_EQ(out.reports, 2 * static_cast<int64_t>(c.messages.size()));
        for (const auto& m : c.messages)
            EXPECT_TRUE(reported(out, m)) << m;
        EXPECT_EQ(f->m_length1, c.want1);
        EXPECT_EQ(f->m_length2, c.want2);
        EXPECT_EQ(d->m_length1, c.want1);
        EXPECT_EQ(d->m_length2, c.want2);
        EXPECT_TRUE(allZero(*f));
        EXPECT_TRUE(allZero(*d));
        EXPECT_TRUE(f->m_rangeStale);
    }
}

TEST(Array2D, FloatReadsOutsideClampAndPrintTheFirstHundred)
{
    auto g = Array_Float_2D::instance(4, 4);
    // Each cell encodes its own position as 10 * i + j, so a value read back tells which cell was
    // used.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            g->m_data[i][j] = static_cast<float>(10 * i + j);

    float v = 0;
    // Each index is clamped by itself: (-1, 3) reads cell (0, 3), and (2, 9) below reads (2, 3) =
    // 23. The message is only printed and does not count as a report.
    Captured out = capture([&] { v = g->get(-1, 3); });
    EXPECT_EQ(v, 3.0f);
    EXPECT_EQ(out.out, "Array_Float_2D::get ERROR i1 -1 i2 3 m_length1 4 m_length2 4\n");
    EXPECT_EQ(out.reports, 0);
    out = capture([&] { v = g->get(2, 9); });
    EXPECT_EQ(v, 23.0f);
    // Together with the two reads above this makes 100 bad indexes, the last that still prints.
    out = capture([&] {
        for (int k = 0; k < 98; ++k)
            g->get(7, -7);
    });
    EXPECT_EQ(g->m_indexErrors, 100);
    // The 101st bad read prints nothing, but it still clamps to (3, 3) = 33 and still raises the
    // counter.
    out = capture([&] { v = g->get(9, 9); });
    EXPECT_EQ(out.out, "");
    EXPECT_EQ(v, 33.0f);
    EXPECT_EQ(g->m_indexErrors, 101);

    // Writes: put outside is reported, add outside is silent; neither stores.
    out = capture([&] {
        g->add(9, 9, 1);
        g->add(-1, 0, 1);
    });
    EXPECT_EQ(out.out, "");
    out = capture([&] { g->put(4, 0, 1); });
    EXPECT_EQ(out.reports, 1);
    EXPECT_TRUE(reported(out, "Bad index"));
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            EXPECT_EQ(g->m_data[i][j], static_cast<float>(10 * i + j));
}

TEST(Array2D, DoubleCellsOutsideAreReported)
{
    auto g = Array_Double_2D::instance(4, 4);
    g->clear(1);
    double v = 0;
    // Row 4 is the first one past the end. Unlike the float grid, the double grid does not clamp:
    // it reports and returns the marker value -999999.
    Captured out = capture([&] { v = g->get(4, 0); });
    EXPECT_EQ(v, -999999.0);
    EXPECT_TRUE(reported(out, "Bad index"));
    out = capture([&] {
        g->put(4, 0, 7);
        g->add(0, -1, 7);
    });
    EXPECT_EQ(out.reports, 2);
    // Minimum and maximum both staying at 1 proves that neither call stored anything; a clamped
    // put or add would have left a 7 or 8 as the maximum.
    EXPECT_EQ(g->min(), 1.0);
    EXPECT_EQ(g->max(), 1.0);
    g->add(3, 3, 2);
    EXPECT_EQ(g->get(3, 3), 3.0);
}

TEST(Array2D, RangeCacheFollowsTheStaleMark)
{
    auto f = floatGrid({{1, 5}, {-2, 3}});
    EXPECT_EQ(f->max(), 5.0f);
    EXPECT_EQ(f->min(), -2.0f);
    // The largest cell is now 10, but multiply does not set m_rangeStale, so max keeps answering 5
    // until the flag is set by hand or by put. Code that needs the range after such an operation
    // must set the flag first.
    f->multiply(2);
    EXPECT_EQ(f->max(), 5.0f); // direct writes leave the cache alone
    f->m_rangeStale = true;
    EXPECT_EQ(f->max(), 10.0f);
    f->put(0, 0, 20);
    EXPECT_EQ(f->max(), 20.0f);

    // NaN fails every comparison, so a grid without other cells returns a minimum of 1e30 and a
    // maximum of -1e30, with the minimum above the maximum.
    auto nan = floatGrid({{std::nanf("")}});
    EXPECT_EQ(nan->min(), 1e30f);
    EXPECT_EQ(nan->max(), -1e30f);

    auto d = doubleGrid({{1, 5}});
    EXPECT_EQ(d->max(), 5.0);
    d->multiply(3.0);
    EXPECT_EQ(d->max(), 5.0);
    // put marks the range stale. The cells were 3 and 15 after multiply, and the new scan finds
    // 15.
    d->put(0, 0, 0);
    EXPECT_EQ(d->max(), 15.0);
}

// ---------------------------------------------------------------------------------------------
// Whole-grid operations

TEST(Array2D, CellwiseOperations)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        std::string name;
        std::vector<float> cells;
        std::function<void(Array_Float_2D&)> op;
        std::vector<float> want;
    };
    // clip_percent averages the cells within its bounds: 10, 20 and 30 give 20, so the limits are
    // 20 / 1.1 = 18.18 and 20 * 1.1 = 22; with none inside, the midpoint 15 fills the grid.
    // math_log10 turns -0.5 into -log10(0.5) = 0.30103. With lo above hi, clip ends at hi, because
    // the upper limit is applied last. derivative_axis2 takes half the difference of the
    // neighbours, (4 - 0) / 2 = 2, and sets both ends to 0.
    const std::vector<Case> cases = {
        {"clip_percent", {10, 20, 30, 200}, [](Array_Float_2D& g) { g.clip_percent(10, 0, 100); },
         {18.181818f, 20, 22, 22}},
        {"clip_percent nothing inside", {-5, 5, 500}, [](Array_Float_2D& g) { g.clip_percent(10, 10, 20); },
         {15, 15, 15}},
        {"math_log10", {1000, -0.5f, 1e-5f, 0}, [](Array_Float_2D& g) { g.math_log10(); }, {3, 0.30103f, 0, 0}},
        {"math_log10 ignores NaN for the cap", {1000, nan, 100}, [](Array_Float_2D& g) { g.math_log10(); },
         {3, nan, 2}},
        {"compress_range_linear", {0, 4}, [](Array_Float_2D& g) { g.compress_range_linear(2); }, {1, 3}},
        {"compress_range_nonlinear equal cells", {7, 7, 7}, [](Array_Float_2D& g) { g.compress_range_nonlinear(1); },
         {7, 7, 7}},
        // m 0, d 1; z = -2, 0, 2 with x 2: min(2, sqrt(2 + 1) - 1) = 0.7320508
        {"compress_range_nonlinear", {-2, 0, 2, 0}, [](Array_Float_2D& g) { g.compress_range_nonlinear(2); },
         {-0.7320508f, 0, 0.7320508f, 0}},
        {"invert", {0, 4, -1, nan}, [](Array_Float_2D& g) { g.invert(2); }, {0, 0.5f, -2, nan}},
        {"clip", {-5, 5, 50, nan}, [](Array_Float_2D& g) { g.clip(0, 10); }, {0, 5, 10, nan}},
        {"clip with lo above hi", {-5, 5, 50}, [](Array_Float_2D& g) { g.clip(10, 0); }, {0, 0, 0}},
        {"math_sqrt", {4, -9, 0, nan}, [](Array_Float_2D& g) { g.math_sqrt(); }, {2, -3, 0, nan}},
        {"convertToZeroMean", {1, 2, 6}, [](Array_Float_2D& g) { g.convertToZeroMean(); }, {-2, -1, 3}},
        {"derivative_axis2", {0, 1, 4, 9},
         [](Array_Float_2D& g) {
             // The source is a separate copy, so the neighbours being read are not overwritten by
             // results.
             auto source = g.clone();
             g.derivative_axis2(source);
         },
         {0, 2, 4, 0}},
        {"derivative_axis2 of other size", {1, 2, 3},
         [](Array_Float_2D& g) { g.derivative_axis2(Array_Float_2D::instance(2, 3)); }, {0, 0, 0}},
    };
    for (const auto& c : cases) {
        auto g = Array_Float_2D::instance(1, static_cast<int32_t>(c.cells.size()));
        for (size_t j = 0; j < c.cells.size(); ++j)
            g->m_data[0][j] = c.cells[j];
        c.op(*g);
        for (size_t j = 0; j < c.want.size(); ++j) {
            // NaN is not equal to itself and EXPECT_NEAR would fail on it, so an expected NaN
            // needs its own check.
            if (std::isnan(c.want[j]))
                EXPECT_TRUE(std::isnan(g->m_data[0][j])) << c.name << " " << j;
            else
                EXPECT_NEAR(g->m_data[0][j], c.want[j], 1e-5) << c.name << " " << j;
        }
    }
    // The table above uses single-row grids; this one checks that the average runs over several
    // rows, 10 / 4 = 2.5.
    EXPECT_NEAR(floatGrid({{1, 2}, {3, 4}})->mean(), 2.5f, 1e-6);
}

TEST(Array2D, DoubleClearRampAndRandom)
{
    auto g = Array_Double_2D::instance(2, 3);
    // The two-value form fills each row with a ramp from 5 to 7 in steps of (7 - 5) / (3 - 1) = 1.
    g->clear(5, 7);
    for (int i = 0; i < 2; ++i)
        EXPECT_EQ(std::vector<double>(g->m_data[i], g->m_data[i] + 3), (std::vector<double>{5, 6, 7}));
    // With one column the step would divide by zero, so the cell must simply take the start value.
    auto one = Array_Double_2D::instance(2, 1);
    one->clear(5, 7);
    EXPECT_EQ(one->m_data[1][0], 5.0);

    auto a = Array_Double_2D::instance(20, 20);
    auto b = Array_Double_2D::instance(20, 20);
    // Values lie in the half-open range from -1 up to but not including 3. Two grids filled in
    // succession must differ in at least one of 400 cells, so the generator may not restart with
    // each call.
    a->clear_random(-1, 3);
    b->clear_random(-1, 3);
    bool differs = false;
    for (int i = 0; i < 20; ++i) {
        for (int j = 0; j < 20; ++j) {
            EXPECT_GE(a->m_data[i][j], -1.0);
            EXPECT_LT(a->m_data[i][j], 3.0);
            differs |= a->m_data[i][j] != b->m_data[i][j];
        }
    }
    EXPECT_TRUE(differs);
}

TEST(Array2D, BilinearRead)
{
    auto f = Array_Float_2D::instance(4, 4);
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            f->m_data[i][j] = static_cast<float>(10 * i + j);
    auto d = f->clone_double();
    const double nan = std::nan("");
    struct Case {
        double x, y;
        float want;
    };
    // The cells are linear in both indexes, so inside the grid the result is 10 * x + y, for
    // example 12.5 + 2.5 = 15. Coordinates outside are clamped: (2.5, 99) uses y = 3 and gives 28.
    // A NaN coordinate acts as 0 here. (3, 1) lies on the last row, where no next row exists to
    // blend with.
    const std::vector<Case> cases = {
        {1.5, 0, 15},  {-3, 0, 0}, {10, 10, 33}, {nan, 0, 0}, {0, nan, 0},
        {1.25, 2.5, 15}, {3, 1, 31}, {2.5, 99, 28},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(f->interpolate(c.x, c.y), c.want, 1e-5) << c.x << " " << c.y;
        EXPECT_NEAR(d->interpolate(c.x, c.y), c.want, 1e-5) << c.x << " " << c.y;
    }
    // These coordinates do not fit in an integer, so they must be clamped before conversion to an
    // index. The empty output shows that get saw no bad index.
    const Captured out = capture([&] { f->interpolate(1e300, -1e300); });
    EXPECT_EQ(out.out, "");
}

TEST(Array2D, GridPairOperations)
{
    auto g = floatGrid({{1, 5}, {3, 0}});
    auto other = floatGrid({{2, 2}, {2, 2}});
    g->minimum(other);
    EXPECT_EQ(g->m_data[0][1], 2.0f);
    EXPECT_EQ(g->m_data[0][0], 1.0f);
    g->maximum(floatGrid({{4, 0}, {0, 0}}));
    EXPECT_EQ(g->m_data[0][0], 4.0f);
    g->copy_from(other);
    EXPECT_EQ(g->m_data[1][1], 2.0f);

    const auto small = Array_Float_2D::instance(1, 2);
    struct Rejected {
        std::function<void()> op;
        std::string message;
    };
    const std::vector<Rejected> rejected = {
        {[&] { g->minimum(nullptr); }, "nullptr"},
        {[&] { g->maximum(small); }, "bad lengths"},
        {[&] { g->copy_from(small); }, "bad lengths"},
    };
    // A null or differently sized partner is refused as a whole with one report, so the 2 that
    // copy_from left in the first cell must survive.
    for (const auto& r : rejected) {
        const Captured out = capture(r.op);
        EXPECT_EQ(out.reports, 1);
        EXPECT_TRUE(reported(out, r.message)) << r.message;
        EXPECT_EQ(g->m_data[0][0], 2.0f);
    }

    // add(other, factor): a smaller other is read through its clamped get.
    auto sum = Array_Float_2D::instance(2, 2);
    // Clearing the flag first makes sure that the true checked at the end was set by add.
    sum->m_rangeStale = false;
    // The other grid has a single row, so row 1 reads its row 0 again: cell (1, 1) becomes 0 + 2 *
    // 3 = 6. Unlike minimum and copy_from, a size mismatch is accepted here and shows only as
    // printed get messages.
    const Captured out = capture([&] { sum->add(floatGrid({{1, 2}}), 3); });
    EXPECT_NE(out.out.find("Array_Float_2D::get ERROR i1 1 i2 0 m_length1 1 m_length2 2"), std::string::npos);
    EXPECT_EQ(out.reports, 0);
    EXPECT_EQ(sum->m_data[1][1], 6.0f);
    EXPECT_TRUE(sum->m_rangeStale);

    auto d = doubleGrid({{1, 2}, {3, 4}});
    // The product is taken cell by cell: 4 * 0.5 = 2. A matrix product would give 3 * 2 + 4 * 0.5
    // = 8 in that place.
    d->multiply(doubleGrid({{2, 2}, {2, 0.5}}));
    EXPECT_EQ(d->m_data[1][1], 2.0);
    const Captured bad = capture([&] {
        d->multiply(std::shared_ptr<Array_Double_2D>());
        d->copy_from(Array_Double_2D::instance(1, 2));
    });
    EXPECT_EQ(bad.reports, 2);
    EXPECT_TRUE(reported(bad, "bad"));
    EXPECT_EQ(d->m_data[0][0], 2.0);
}

TEST(Array2D, ClonesCopyCellsButNotTheBasePart)
{
    auto f = floatGrid({{1.25f, 2}, {3, 4}});
    f->m_name = "x";
    f->m_tag = 9;
    // Only the cells are taken over: the clone starts with the default empty name and tag 1. It
    // owns its cells, so writing to it leaves the source unchanged.
    auto c = f->clone();
    EXPECT_EQ(c->m_data[1][0], 3.0f);
    EXPECT_EQ(c->m_name, "");
    EXPECT_EQ(c->m_tag, 1);
    c->m_data[0][0] = 0;
    EXPECT_EQ(f->m_data[0][0], 1.25f);

    auto d = f->clone_double();
    EXPECT_EQ(d->m_data[0][0], 1.25);
    EXPECT_EQ(d->m_name, "");
    // One third has no exact form in either type, so it shows where precision is lost: clone_float
    // rounds to the nearest float, while clone keeps the full double.
    d->m_data[0][0] = 1.0 / 3.0;
    auto back = d->clone_float();
    EXPECT_EQ(back->m_data[0][0], static_cast<float>(1.0 / 3.0));
    EXPECT_EQ(d->clone()->m_data[0][0], 1.0 / 3.0);
}

TEST(Array2D, FloatDiagnostics)
{
    auto g = Array_Float_2D::instance(4, 5);
    g->m_data[2][3] = std::numeric_limits<float>::infinity();
    g->m_data[3][0] = std::nanf("");
    // The float check scans row by row and stops at the first bad cell, so the infinity at (2, 3)
    // hides the NaN at (3, 0) until it is cleared below. With 1 as second argument nothing is
    // printed although both cells are still bad.
    EXPECT_EQ(capture([&] { g->check("x", -1); }).out, "Array_Float_2D::check  x  2  3\n");
    EXPECT_EQ(capture([&] { g->check("x", 1); }).out, "");
    g->m_data[2][3] = 0;
    EXPECT_EQ(capture([&] { g->check("y", 99); }).out, "Array_Float_2D::check  y  3  0\n");

    // Each printed line holds a column index followed by the smallest and largest cell of that
    // column: -1 and 1 for column 0, 2 and 4 for column 5. The zero columns get no line.
    auto r = floatGrid({{1, 0, 0, 0, 0, 2, 0}, {-1, 0, 0, 0, 0, 4, 0}});
    EXPECT_EQ(capture([&] { r->print_ranges_y("L"); }).out,
              " Array_Float_2D::print_ranges_y   L  0  -1  1\n"
              " Array_Float_2D::print_ranges_y   L  5  2  4\n");
}

TEST(Array2D, DoubleCheckPrintsEveryProblem)
{
    auto g = Array_Double_2D::instance(2, 2);
    g->m_data[0][1] = std::numeric_limits<double>::infinity();
    g->m_data[1][0] = -2e60;
    g->m_data[1][1] = std::nan("");
    const Captured out = capture([&] { g->check("L", false); });
    // Unlike the float version, this check goes on after a problem and can print two lines for one
    // cell: infinity is both HUGE and ISINF. HUGE goes by magnitude, so -2e60 counts, while NaN
    // fails that comparison and appears only as ISNAN.
    EXPECT_EQ(out.out, "Array_Double_2D::check  L n1 0 n2 1 HUGE inf\n"
                       "Array_Double_2D::check  L n1 0 n2 1 ISINF \n"
                       "Array_Double_2D::check  L n1 1 n2 0 HUGE -2e+60\n"
                       "Array_Double_2D::check  L n1 1 n2 1 ISNAN \n");
    EXPECT_EQ(out.reports, 0);
    auto fine = Array_Double_2D::instance(2, 2);
    // Passing true ends the process only when a problem is found; on a clean grid the call returns
    // and prints nothing.
    EXPECT_EQ(capture([&] { fine->check("L", true); }).out, "");
}

TEST(Array2DDeathTest, DoubleCheckEndsTheProcessOnAProblem)
{
    auto g = Array_Double_2D::instance(2, 2);
    g->m_data[1][1] = std::nan("");
    // The same call with a NaN cell exits with code 1, so it has to run in a child process to keep
    // the test program alive.
    EXPECT_EXIT(g->check("L", true), testing::ExitedWithCode(1), "");
}

TEST(Array2D, Determinants)
{
    const double nan = std::nan("");
    struct Case {
        std::vector<std::vector<double>> rows;
        double want;
        std::vector<std::string> messages;
    };
    // The third case expands to 2 * (6 - 2) + 1 * (1 - 3) = 6. The fourth has a zero in its first
    // cell, which breaks elimination without a row exchange, and the exchange flips the sign to
    // -1. A 1 x 1 grid is reported as too small but still returns its cell, whereas a grid that is
    // not square returns NaN. The 1 x 3 grid draws both reports, so the two checks are
    // independent.
    const std::vector<Case> cases = {
        {{{1, 2}, {3, 4}}, -2, {}},
        {{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, 1, {}},
        {{{2, 0, 1}, {1, 3, 2}, {1, 1, 2}}, 6, {}},
        {{{0, 1, 0}, {1, 0, 0}, {0, 0, 1}}, -1, {}},
        {{{2, 1, 0, 0}, {1, 2, 1, 0}, {0, 1, 2, 1}, {0, 0, 1, 2}}, 5, {}},
        {{{7.5}}, 7.5, {"too small"}},
        {{{1, 2, 3}, {4, 5, 6}}, nan, {"must be square"}},
        {{{1, 2, 3}}, nan, {"must be square", "too small"}},
    };
    for (const auto& c : cases) {
        auto g = doubleGrid(c.rows);
        double det = 0;
        const Captured out = capture([&] { det = g->determinant(); });
        if (std::isnan(c.want))
            EXPECT_TRUE(std::isnan(det));
        else
            EXPECT_NEAR(det, c.want, 1e-12);
        EXPECT_EQ(out.reports, static_cast<int64_t>(c.messages.size()));
        for (const auto& m : c.messages)
            EXPECT_TRUE(reported(out, m)) << m;
    }
}
