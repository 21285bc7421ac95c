/*
 * Checks how CrudeRayCoverage turns rays into square bins, each a row of a table with a sample
 * count and the shortest and longest ray that met it. add places samples along a ray, m_map leads
 * from a bin's indices to its row, and the bounds, iteration, merge, check and print work on the
 * result. Records are written, changed or damaged and read back. The binning is also compared with
 * two independent versions, one in C++ and one in numpy, row by row in the order bins are first
 * met.
 */
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/CrudeRayCoverage.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "RecordBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <sstream>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// (IndexX, IndexY) -> (Count, MinOffset, MaxOffset) of every bin.
struct Bin {
    // The offsets are compared exactly, without a tolerance, because the same arithmetic on the
    // same ray is expected to give the same bits.
    int64_t count;
    double minOffset;
    double maxOffset;
    bool operator==(const Bin& o) const
    {
        return count == o.count && minOffset == o.minOffset && maxOffset == o.maxOffset;
    }
};

// Collects the table into a map, so tests can name a bin without knowing its row. It reads the
// table and not m_map, and if two rows had the same indices the later one would win.
std::map<std::pair<int64_t, int64_t>, Bin> bins(CrudeRayCoverage& c)
{
    std::map<std::pair<int64_t, int64_t>, Bin> out;
    const auto t = c.m_table;
    for (uint64_t r = 0; r < t->row_count(); ++r) {
        out[{t->getInt64(r, t->column_index("IndexX", DataType::Int64)), t->getInt64(r, t->column_index("IndexY", DataType::Int64))}] = {
            t->getInt64(r, t->column_index("Count", DataType::Int64)), t->getDouble(r, t->column_index("MinOffset", DataType::Float64)),
            t->getDouble(r, t->column_index("MaxOffset", DataType::Float64))};
    }
    return out;
}

} // namespace

TEST(CrudeRayCoverage, NewCoverage)
{
    // The bin size is 50. Without any ray the coverage is not valid and iteration ends at once,
    // but the table already has its name and its seven columns.
    CrudeRayCoverage c(50);
    EXPECT_FALSE(c.valid());
    c.iter_prep();
    EXPECT_FALSE(c.iter_next());
    EXPECT_EQ(c.m_table->name(), "Crude");
    std::vector<std::string> names;
    for (size_t k = 0; k < c.m_table->column_count(); ++k)
        names.push_back(c.m_table->column_name(k));
    EXPECT_EQ(names, (std::vector<std::string>{"Easting", "Northing", "MinOffset", "MaxOffset",
                                                                    "IndexX", "IndexY", "Count"}));
    EXPECT_EQ(c.binSize(), 50);
}

TEST(CrudeRayCoverage, AddCases)
{
    using Map = std::map<std::pair<int64_t, int64_t>, Bin>;
    struct Case {
        const char* name;
        double x1, y1, x2, y2;
        Map expected;
    };
    // A ray of length L gets m = int(L / size) and samples at k / (m + 10) for k = -2 to m + 12,
    // so m + 15 of them. For L = 100, m is 2 and 17 samples fall at k / 6 + 0.5 bins: k up to 2
    // lands in bin 0, 3 to 8 in bin 1 and 9 to 14 in bin 2, giving 5, 6 and 6. Indices are cut
    // towards zero: x = -30 gives -0.1 and bin 0, x = -80 gives -1.1 and bin -1.
    const std::vector<Case> cases = {
        {"point", 0, 0, 0, 0, {{{0, 0}, {15, 0, 0}}}},
        {"ray of 100", 0, 0, 100, 0, {{{0, 0}, {5, 100, 100}}, {{1, 0}, {6, 100, 100}}, {{2, 0}, {6, 100, 100}}}},
        {"x -30", -30, 0, -30, 0, {{{0, 0}, {15, 0, 0}}}},
        {"x -80", -80, 0, -80, 0, {{{-1, 0}, {15, 0, 0}}}},
        {"NaN end", 0, 0, std::nan(""), 0, {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CrudeRayCoverage cover(50);
        cover.add(c.x1, c.y1, c.x2, c.y2);
        EXPECT_EQ(bins(cover), c.expected);
        // The NaN ray leaves no bin behind, so its coverage stays invalid like a new one.
        EXPECT_EQ(cover.valid(), !c.expected.empty());
    }
    CrudeRayCoverage ray(50);
    ray.add(0, 0, 100, 0);
    EXPECT_EQ(ray.m_xBounds->m_min, 0);
    // The bounds come from bin centres, index times size. The samples reach past both ends of the
    // ray, but the range is still 0 to 2 * 50 = 100.
    EXPECT_EQ(ray.m_xBounds->m_max, 100);
    // iter_prep has to come before the first iter_next. Each successful iter_next then sets
    // m_easting and m_northing to the next bin's centre.
    ray.iter_prep();
    int n = 0;
    while (ray.iter_next()) {
        EXPECT_EQ(ray.m_easting, 50.0 * n);
        EXPECT_EQ(ray.m_northing, 0);
        ++n;
    }
    EXPECT_EQ(n, 3);
}

TEST(CrudeRayCoverage, MergeAndCheck)
{
    auto other = std::make_shared<CrudeRayCoverage>(50);
    other->add(100, 100, 100, 100); // 15 samples
    other->add(100, 100, 100, 107); // 15 more, longer
    // The extra parentheses are needed because the macro would otherwise split its arguments at
    // the comma inside the braces.
    EXPECT_EQ((bins(*other)[{2, 2}].count), 30);
    CrudeRayCoverage own(50);
    own.add(100, 100, 100, 100);
    own.merge(other);
    // Merging raises a bin's count by one, not by the other's count of 30: 15 + 1 = 16. The
    // offsets widen to cover both, here from 0 to 7.
    EXPECT_EQ((bins(own)[{2, 2}]), (Bin{16, 0, 7}));
    // A null or an empty coverage adds nothing, so the count stays at 16.
    own.merge(nullptr);
    own.merge(std::make_shared<CrudeRayCoverage>(50));
    EXPECT_EQ((bins(own)[{2, 2}].count), 16);

    CrudeRayCoverage c(50);
    c.add(0, 0, 100, 0);     // bins 0..2 on row 0, offset 100
    c.add(100, 50, 100, 50); // bin (2, 1), offset 0
    EXPECT_FALSE(c.check(0, 0, -1));
    // (100, 0) is in bin (2, 0), and radius 1 also takes in its neighbours. The point's bin (2, 1)
    // supplies the count 15 and offset 0, the ray's bins the offset 100.
    EXPECT_TRUE(c.check(100, 0, 1));
    EXPECT_EQ(c.m_largestCount, 15);
    EXPECT_EQ(c.m_smallestMinOffset, 0);
    EXPECT_EQ(c.m_largestMaxOffset, 100);
    EXPECT_TRUE(c.check(0, 0, 0));
    // With radius 0 just bin (0, 0) is looked at. Its count of 5 replaces the earlier 15, so
    // results do not carry over from one check to the next.
    EXPECT_EQ(c.m_largestCount, 5);
    EXPECT_FALSE(c.check(1000, 1000, 2));
    // No bin was found, so the minimum still has its starting value. Callers have to look at the
    // return value before using these members.
    EXPECT_EQ(c.m_smallestMinOffset, 1e20);
}

TEST(CrudeRayCoverage, RecordBytesAndRoundTrip)
{
    CrudeRayCoverage c(50);
    c.add(0, 0, 0, 0);
    c.add(200, 100, 200, 100);
    auto buffer = Buffer::instance(8);
    c.serialize(buffer);
    const Bytes record = written(buffer);
    Bytes head;
    put<int32_t>(head, 93946622);
    put<int32_t>(head, 1000);
    put<double>(head, 50);
    // The slices below reach byte 72, which is 16 + 2 * 28, so a shorter record must stop the test
    // before they are taken.
    ASSERT_GT(record.size(), head.size() + 2 * 28);
    EXPECT_EQ(Bytes(record.begin(), record.begin() + 8), (Bytes{0xfe, 0x82, 0x99, 0x05, 0xe8, 0x03, 0x00, 0x00}));
    EXPECT_EQ(Bytes(record.begin(), record.begin() + 16), head);
    // Two range records of 4 + 4 + 2 + 8 + 8 bytes, then the table record.
    EXPECT_EQ(Bytes(record.begin() + 16, record.begin() + 20), (Bytes{0x64, 0x23, 0x07, 0x00}));
    // The second range record starts after the 16-byte head and one range of 26 bytes, at 42. The
    // table record follows after another 26, at 68.
    EXPECT_EQ(Bytes(record.begin() + 42, record.begin() + 46), (Bytes{0x64, 0x23, 0x07, 0x00}));
    EXPECT_EQ(Bytes(record.begin() + 68, record.begin() + 72), (Bytes{0x2d, 0x24, 0x64, 0x01}));

    buffer->m_position = 0;
    CrudeRayCoverage back(buffer);
    EXPECT_TRUE(back.valid());
    EXPECT_EQ(back.binSize(), 50);
    EXPECT_EQ(back.m_map.size(), 2u);
    EXPECT_EQ(bins(back), bins(c));
    EXPECT_EQ(back.m_xBounds->m_max, 200);

    // Two rows of one bin: the later row is the bin's.
    auto t = c.m_table;
    // Row 1 takes the indices of row 0 directly in the table, behind the back of c.m_map. The
    // record is written from the table, so the repeated bin shows up in the coverage read from it.
    t->putInt64(1, t->column_index("IndexX", DataType::Int64), 0);
    t->putInt64(1, t->column_index("IndexY", DataType::Int64), 0);
    auto dup = Buffer::instance(8);
    c.serialize(dup);
    dup->m_position = 0;
    CrudeRayCoverage twice(dup);
    EXPECT_EQ(twice.m_map.size(), 1u);
    // The map gives the row number, so 1 means the second row.
    EXPECT_EQ((twice.m_map[{0, 0}]), 1);
}

TEST(CrudeRayCoverage, RejectedCoveragesAreSafe)
{
    CrudeRayCoverage good(50);
    good.add(0, 0, 0, 0);
    // Serializes the good coverage afresh and overwrites bytes in place, so everything after them
    // keeps its position. Byte 0 is the magic, 4 the version and 8 the bin size.
    auto recordWith = [&](uint64_t position, const Bytes& bytes) {
        auto b = Buffer::instance(8);
        good.serialize(b);
        std::memcpy(b->m_array + position, bytes.data(), bytes.size());
        b->m_position = 0;
        return b;
    };
    struct Case {
        const char* name;
        std::shared_ptr<Buffer> buffer;
        int64_t reports;
    };
    // An unknown version is turned down without a report, while a wrong magic or an unusable bin
    // size gives one.
    const std::vector<Case> cases = {
        {"wrong magic", recordWith(0, le<int32_t>(1)), 1},
        {"other version", recordWith(4, le<int32_t>(1001)), 0},
        {"bin size 0", recordWith(8, le<double>(0)), 1},
        {"bin size NaN", recordWith(8, le<double>(std::nan(""))), 1},
    };
    auto donor = std::make_shared<CrudeRayCoverage>(50);
    donor->add(0, 0, 10, 0);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<CrudeRayCoverage> cover;
        const auto cap = capture([&] { cover = std::make_shared<CrudeRayCoverage>(c.buffer); });
        EXPECT_EQ(cap.reports, c.reports);
        if (std::string(c.name) == "wrong magic") {
            EXPECT_TRUE(cap.has("Bad magic"));
        }
        EXPECT_FALSE(cover->valid());
        // Even a rejected coverage has its table with all seven columns, so code that looks
        // columns up by name keeps working.
        EXPECT_EQ(cover->m_table->column_count(), 7u);
        // Rays and merges must be ignored without further reports. A coverage without a usable bin
        // size has nothing to divide by, so any row added now would have meaningless indices.
        const auto later = capture([&] {
            cover->add(0, 0, 100, 0);
            cover->merge(donor);
            cover->iter_prep();
            EXPECT_FALSE(cover->iter_next());
            cover->print("x");
        });
        EXPECT_EQ(later.reports, 0);
        EXPECT_EQ(cover->m_table->row_count(), 0u);
    }
    std::shared_ptr<CrudeRayCoverage> zero;
    const auto cap = capture([&] {
        zero = std::make_shared<CrudeRayCoverage>(0);
        zero->add(0, 0, 100, 0);
    });
    // The one report comes from the constructor or the add together: a size of 0 is said once and
    // the ray leaves no row.
    EXPECT_EQ(cap.reports, 1);
    EXPECT_EQ(zero->m_table->row_count(), 0u);
}

TEST(CrudeRayCoverage, Print)
{
    CrudeRayCoverage c(50);
    c.add(0, 0, 100, 0);
    const auto cap = capture([&] { c.print("x"); });
    // Each line gives the smallest and largest value over the bins. The ray's three bins hold 5, 6
    // and 6 samples, hence Count 5 6, and share the offset 100.
    EXPECT_EQ(cap.out, "Bounds::print CrudeRayCoverage::print x Count  5  6\n"
                       "Bounds::print CrudeRayCoverage::print x MinOffset  100  100\n"
                       "Bounds::print CrudeRayCoverage::print x MaxOffset  100  100\n");
}

TEST(CrudeRayCoverage, RecordBytesAsSampleBySampleBinning)
{
    // The binning as it stood with an ordered map and one table update per sample, written out
    // here: rows in the order bins are first met, ranges from each bin's centre.
    struct Reference {
        // The vectors run in parallel, one entry per bin, and map leads from a bin to its place in
        // them. Places are given out as bins are first met, so they equal the table's row numbers.
        double size;
        std::map<std::pair<int64_t, int64_t>, int64_t> map;
        std::vector<std::pair<int64_t, int64_t>> order;
        std::vector<int64_t> count;
        std::vector<double> low, high;
        double xmin = 0, xmax = 0, ymin = 0, ymax = 0;
        bool any = false;
        int64_t bin(int64_t p, int64_t q)
        {
            // The ranges are widened with the bin's centre before the lookup. The first centre
            // sets both ends, as starting from 0 would wrongly pull the range to the origin.
            const double cx = p * size, cy = q * size;
            if (!any) {
                xmin = xmax = cx;
                ymin = ymax = cy;
                any = true;
            }
            xmax = std::max(xmax, cx);
            xmin = std::min(xmin, cx);
            ymax = std::max(ymax, cy);
            ymin = std::min(ymin, cy);
            auto it = map.find({p, q});
            if (it != map.end())
                return it->second;
            // The new bin starts with count 0, a shortest offset of 1e10 and a longest of 0, so
            // the first sample replaces both offsets. Its row is the size after the push minus
            // one.
            order.push_back({p, q});
            count.push_back(0);
            low.push_back(1e10);
            high.push_back(0);
            return map[{p, q}] = static_cast<int64_t>(order.size()) - 1;
        }
        void add(double x1, double y1, double x2, double y2)
        {
            const double dx = x2 - x1, dy = y2 - y1, L = std::sqrt(dx * dx + dy * dy), steps = L / size;
            // Writing !(steps <= 1e8) instead of steps > 1e8 also refuses NaN, for which every
            // comparison is false. The limit keeps a very long ray from producing an endless
            // number of samples.
            if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(L) || !(steps <= 1e8))
                return;
            const auto m = static_cast<int64_t>(steps);
            for (int64_t k = -2; k <= m + 12; ++k) {
                const double t = static_cast<double>(k) / static_cast<double>(m + 10);
                const double px = (x1 + dx * t) / size + 0.5, py = (y1 + dy * t) / size + 0.5;
                // Converting a double outside the int64 range is undefined in C++, so samples far
                // beyond any real index are skipped before the cast.
                if (std::fabs(px) > 4e18 || std::fabs(py) > 4e18)
                    continue;
                const int64_t row = bin(static_cast<int64_t>(px), static_cast<int64_t>(py));
                // Each sample carries the length of its whole ray, not its distance along it, so a
                // bin records which rays met it.
                low[size_t(row)] = std::min(low[size_t(row)], L);
                high[size_t(row)] = std::max(high[size_t(row)], L);
                ++count[size_t(row)];
            }
        }
    };
    uint32_t seed = 12345;
    auto next = [&] {
        // The unsigned product wraps at 2^32 by definition. Dropping the low 8 bits leaves 24, and
        // dividing by 2^24 gives a value from 0 up to but not including 1. A fixed seed repeats
        // the same rays in each run.
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / 16777216.0;
    };
    for (double size : {40.0, 120.0, 7.5}) {
        // Only the size and the five containers are given here; the range members keep their
        // default initialisers.
        Reference ref{size, {}, {}, {}, {}, {}};
        CrudeRayCoverage c(size);
        for (int r = 0; r < 3000; ++r) {
            // Rays across the origin, along a line, of zero length and far out, all mixed.
            double x1 = -5000 + 10000 * next(), y1 = -3000 + 6000 * next();
            // Every seventh ray is level, and then the random number for y2 is not drawn, which
            // shifts the sequence for the rays that follow.
            double x2 = x1 + (next() - 0.5) * 8000, y2 = r % 7 == 0 ? y1 : y1 + (next() - 0.5) * 8000;
            if (r % 97 == 0) {
                x2 = x1;
                y2 = y1;
            }
            if (r % 211 == 0) {
                x1 += 1e7;
                x2 += 1e7;
            }
            ref.add(x1, y1, x2, y2);
            c.add(x1, y1, x2, y2);
        }
        // Rows are compared by number below, so a different number of rows has to end the test
        // first.
        ASSERT_EQ(c.m_table->row_count(), ref.order.size());
        auto t = c.m_table;
        // Mismatches are added up, each comparison giving 0 or 1. A systematic error then yields
        // one failure with a total instead of thousands of messages.
        int64_t differ = 0;
        for (size_t r = 0; r < ref.order.size(); ++r) {
            differ += t->getInt64(r, t->column_index("IndexX", DataType::Int64)) != ref.order[r].first;
            differ += t->getInt64(r, t->column_index("IndexY", DataType::Int64)) != ref.order[r].second;
            differ += t->getInt64(r, t->column_index("Count", DataType::Int64)) != ref.count[r];
            differ += t->getDouble(r, t->column_index("MinOffset", DataType::Float64)) != ref.low[r];
            differ += t->getDouble(r, t->column_index("MaxOffset", DataType::Float64)) != ref.high[r];
            differ += t->getDouble(r, t->column_index("Easting", DataType::Float64)) != ref.order[r].first * size;
        }
        EXPECT_EQ(differ, 0) << "bin size " << size;
        EXPECT_EQ(c.m_xBounds->m_min, ref.xmin);
        EXPECT_EQ(c.m_xBounds->m_max, ref.xmax);
        EXPECT_EQ(c.m_yBounds->m_min, ref.ymin);
        EXPECT_EQ(c.m_yBounds->m_max, ref.ymax);
        // Every bin is found again by its indices, and the record reads back to the same map.
        for (size_t r = 0; r < ref.order.size(); r += 37)
            EXPECT_EQ(c.m_map.at(ref.order[r]), static_cast<int64_t>(r));
        // The buffer starts small and grows with the record. Reading it back must find as many
        // different bins as the reference holds.
        auto buffer = Buffer::instance(1000);
        c.serialize(buffer);
        buffer->m_position = 0;
        CrudeRayCoverage back(buffer);
        EXPECT_EQ(back.m_map.size(), ref.order.size());
    }
}

namespace {

// The bin lookup as reading a record made it before, kept as the reference: an unordered map
// filled row by row at once, the later row of a repeated bin standing.
std::map<std::pair<int64_t, int64_t>, int64_t> referenceBins(const std::shared_ptr<Table>& t)
{
    // Assigning through operator[] lets a later row replace an earlier one with the same indices,
    // which is the rule the coverage has to keep.
    std::map<std::pair<int64_t, int64_t>, int64_t> out;
    const auto x = static_cast<size_t>(t->column_index("IndexX", DataType::Int64));
    const auto y = static_cast<size_t>(t->column_index("IndexY", DataType::Int64));
    for (uint64_t r = 0; r < t->row_count(); ++r)
        out[{t->getInt64(r, x), t->getInt64(r, y)}] = static_cast<int64_t>(r);
    return out;
}

std::shared_ptr<Buffer> bufferOf(const Bytes& bytes)
{
    // The position is set to 0 so that a constructor starts at the first byte. Each call copies
    // the bytes into a buffer of its own, so several coverages can be read from one record without
    // sharing a position.
    auto b = Buffer::instance(bytes.size() + 8);
    std::memcpy(b->m_array, bytes.data(), bytes.size());
    b->m_position = 0;
    return b;
}

} // namespace

// A coverage read from a record makes its bin map at the first lookup: every bin, repeated
// bins and an empty table answer as the map made at once did, and merging, adding and checking
// on it give the bytes and results of a coverage whose map was made at once.
TEST(CrudeRayCoverage, ReadMapMadeAtFirstLookupAnswersAsMadeAtOnce)
{
    // C++ does not fix the order in which the four arguments of add below are worked out. That
    // does no harm, since all the coverages compared later are read from the same record of this
    // one.
    CrudeRayCoverage built(40);
    uint32_t seed = 77;
    auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / 16777216.0;
    };
    for (int r = 0; r < 400; ++r)
        built.add(-3000 + 6000 * next(), -2000 + 4000 * next(), -3000 + 6000 * next(), -2000 + 4000 * next());
    // Rows 5 and 9 repeat the bins of rows 1 and 2: the later rows are theirs.
    auto t = built.m_table;
    // Only the table is changed. After reading, the map therefore has two bins fewer than the
    // table has rows, and a size taken from the row count would be wrong.
    for (const auto& [from, to] : {std::pair<size_t, size_t>{1, 5}, {2, 9}})
        for (const char* name : {"IndexX", "IndexY"}) {
            const auto c = static_cast<size_t>(t->column_index(name, DataType::Int64));
            t->putInt64(to, c, t->getInt64(from, c));
        }
    CrudeRayCoverage none(40);
    // The empty coverage goes through the same steps, so a map made from no rows is covered as
    // well.
    for (CrudeRayCoverage* source : {&built, &none}) {
        const Bytes record = recordOf(*source);
        CrudeRayCoverage lazy(bufferOf(record));
        CrudeRayCoverage eager(bufferOf(record));
        // Asking for the size at once makes this map before anything else happens to the coverage.
        // This is what sets eager apart from late below.
        const size_t eagerSize = eager.m_map.size();
        EXPECT_EQ(lazy.valid(), eager.valid());
        EXPECT_EQ(lazy.valid(), source == &built);
        const auto ref = referenceBins(lazy.m_table);
        ASSERT_EQ(lazy.m_map.size(), ref.size());
        EXPECT_EQ(eagerSize, ref.size());
        int64_t differ = 0;
        for (const auto& [bin, row] : ref) {
            differ += lazy.m_map.at(bin) != row;
            // The neighbours on either side in x are mostly absent at the edge of the area. find
            // must return null for exactly those that the reference does not have.
            for (const int64_t d : {-1, 1})
                differ += (lazy.m_map.find(bin.first + d, bin.second) != nullptr)
                          != (ref.count({bin.first + d, bin.second}) == 1);
        }
        EXPECT_EQ(differ, 0);
        EXPECT_THROW(lazy.m_map.at({1 << 30, 0}), std::out_of_range);

        // The same edits on a coverage read again, left unlooked-at until they look.
        CrudeRayCoverage late(bufferOf(record));
        // Part of this ray crosses the area of the built coverage and the second ray lies well
        // outside it, so merging meets both bins that exist and bins that have to be made.
        auto other = std::make_shared<CrudeRayCoverage>(40);
        other->add(-100, -100, 2500, 900);
        other->add(5000, 5000, 5100, 5000);
        for (CrudeRayCoverage* c : {&late, &eager}) {
            // For late this merge is the first call that needs the map, so the map has to be made
            // from the rows read before any new row is added.
            c->merge(other);
            c->add(-2900, 1900, 2900, -1900);
        }
        EXPECT_EQ(recordOf(late), recordOf(eager));
        for (int k = 0; k < 50; ++k) {
            // Points reach 500 beyond the rays on each side, and the radius goes through 0, 1 and
            // 2, so lookups that find nothing are compared too.
            const double x = -3500 + 7000 * next(), y = -2500 + 5000 * next();
            const int32_t radius = k % 3;
            EXPECT_EQ(late.check(x, y, radius), eager.check(x, y, radius));
            EXPECT_EQ(late.m_largestCount, eager.m_largestCount);
            EXPECT_EQ(late.m_smallestMinOffset, eager.m_smallestMinOffset);
            EXPECT_EQ(late.m_largestMaxOffset, eager.m_largestMaxOffset);
        }
    }
}

// The map reads as the unordered map it replaced: operator[] makes a bin at 0, at() throws
// for a bin it lacks, and it grows past its first size.
TEST(CrudeRayCoverage, BinMapReadsAsAMap)
{
    // find takes the two indices and returns a pointer, null for a missing bin, and does not
    // create one. operator[] takes the pair and does create it.
    CrudeRayCoverage::BinMap m;
    EXPECT_TRUE(m.empty());
    EXPECT_EQ(m.find(0, 0), nullptr);
    EXPECT_EQ((m[{3, -4}]), 0);
    m[{3, -4}] = 12;
    std::map<std::pair<int64_t, int64_t>, int64_t> ref{{{3, -4}, 12}};
    // i % 37 and i / 37 together are different for each i, so the loop adds 1000 bins to the one
    // already there. The sizes agree at 1001.
    for (int64_t i = 0; i < 1000; ++i) {
        m[{i % 37, i / 37}] = i;
        ref[{i % 37, i / 37}] = i;
    }
    EXPECT_EQ(m.size(), ref.size());
    int64_t differ = 0;
    for (const auto& [bin, value] : ref)
        differ += m.at(bin) != value;
    EXPECT_EQ(differ, 0);
    // A bin with negative indices that was never added has to throw, even though the map now holds
    // another negative index.
    EXPECT_THROW(m.at({-1, -1}), std::out_of_range);
    m.clear();
    EXPECT_EQ(m.size(), 0u);
}

namespace {

// Rays of a survey laid out as field crews lay them: long lines along either axis at projected
// coordinates, slanted and diagonal shots, short ones, ones across the origin and at negative
// coordinates, and ends on a bin edge.
std::vector<std::array<double, 4>> surveyRays()
{
    std::vector<std::array<double, 4>> rays;
    uint32_t seed = 777;
    const auto next = [&] {
        seed = seed * 1664525u + 1013904223u;
        return static_cast<double>(seed >> 8) / 16777216.0;
    };
    // Even rays run along x and odd ones along y, up to 15000 long and at most 200 to the side.
    // Their large coordinates leave fewer bits for the fraction, which makes rounding differences
    // near bin edges more likely to show.
    for (int r = 0; r < 120; ++r) {
        const double x0 = 351000 + 20000 * next(), y0 = 6120000 + 20000 * next();
        const double along = (next() - 0.5) * 30000, across = (next() - 0.5) * 400;
        if (r % 2 == 0)
            rays.push_back({x0, y0, x0 + along, y0 + across});
        else
            rays.push_back({x0, y0, x0 + across, y0 + along});
    }
    for (int r = 0; r < 60; ++r) {
        const double x0 = 20000 * next(), y0 = 20000 * next();
        // The factor is 2 pi, so the angle covers all directions, with lengths from 100 to 9100.
        const double a = 6.283185307179586 * next(), len = 100 + 9000 * next();
        rays.push_back({x0, y0, x0 + len * std::cos(a), y0 + len * std::sin(a)});
    }
    for (int r = 0; r < 40; ++r) {
        const double x0 = -3000 + 6000 * next(), y0 = -3000 + 6000 * next();
        rays.push_back({x0, y0, x0 + (next() - 0.5) * 9000, y0 + (next() - 0.5) * 900});
    }
    // Along the lines, exactly on bin edges and centres, and a pair crossing the origin.
    rays.push_back({0, 0, 25000, 0});
    // For size 40, y = 100 gives 100 / 40 + 0.5 = 3 exactly, right on a bin edge. The smallest
    // difference in how a sample is worked out would move it to bin 2.
    rays.push_back({25000, 100, 0, 100});
    rays.push_back({20, 20, 20, 12020});
    rays.push_back({3980, -60, 3980, 11940});
    rays.push_back({-5000, -20, 5000, 20});
    return rays;
}

} // namespace

// Every bin against numpy placing each sample of each ray on its own (positions k / (m + 10)
// along the ray, k = −2 … m + 12, truncated bin indices) and grouping them: rows in the order
// the bins are first met, each with its sample count and shortest and longest ray.
TEST(CrudeRayCoverage, BinsAsNumpyPlacingEverySample)
{
    QuandorTest::TempDir dir;
    const auto rays = surveyRays();
    // The rays go to the script through a file in a temporary directory, which dir has to keep
    // alive until the last run.
    const std::string path = (dir / "rays.txt").string();
    {
        std::FILE* out = std::fopen(path.c_str(), "w");
        ASSERT_NE(out, nullptr);
        for (const auto& r : rays)
            std::fprintf(out, "%.17g %.17g %.17g %.17g\n", r[0], r[1], r[2], r[3]);
        std::fclose(out);
    }
    // Each bin becomes one number, its x index times the width plus its y index, both counted from
    // their minimum, and is split again by division and remainder. np.unique sorts these numbers,
    // so the rows are put back in the order of each bin's first sample. arange leaves out its end,
    // hence m + 13 for samples up to m + 12.
    const char* const script = R"PY(
import sys, numpy as np
rays = np.loadtxt(sys.argv[1], ndmin=2)
size = float(sys.argv[2])
P, Q, Ls = [], [], []
for x1, y1, x2, y2 in rays:
    dx, dy = x2 - x1, y2 - y1
    L = np.sqrt(dx * dx + dy * dy)
    m = int(L / size)
    t = np.arange(-2, m + 13, dtype=np.float64) / np.float64(m + 10)
    px = (x1 + dx * t) / size + 0.5
    py = (y1 + dy * t) / size + 0.5
    P.append(px.astype(np.int64)); Q.append(py.astype(np.int64)); Ls.append(np.full(len(t), L))
P, Q, Ls = np.concatenate(P), np.concatenate(Q), np.concatenate(Ls)
width = Q.max() - Q.min() + 1
keys, first, inverse, counts = np.unique((P - P.min()) * width + (Q - Q.min()), return_index=True, return_inverse=True, return_counts=True)
byBin = Ls[np.argsort(inverse, kind='stable')]
starts = np.cumsum(counts) - counts
low, high = np.minimum.reduceat(byBin, starts), np.maximum.reduceat(byBin, starts)
order = np.argsort(first, kind='stable')
rows = zip((keys[order] // width + P.min()).tolist(), (keys[order] % width + Q.min()).tolist(), counts[order].tolist(),
           low[order].tolist(), high[order].tolist())
sys.stdout.write(''.join(f'{p} {q} {n} {a!r} {b!r}\n' for p, q, n, a, b in rows))
)PY";
    for (double size : {40.0, 120.0}) {
        SCOPED_TRACE(size);
        int status = -1;
        // This needs python3 with numpy at the given path; otherwise the status is not 0 and the
        // test fails with the program's output. std::to_string writes six decimals, which is exact
        // for 40 and 120 but would not be for a size with more digits.
        const std::string expected = runProgram({"/usr/bin/python3", "-c", script, path, std::to_string(size)}, &status);
        ASSERT_EQ(status, 0) << expected;
        CrudeRayCoverage c(size);
        for (const auto& r : rays)
            c.add(r[0], r[1], r[2], r[3]);
        const auto t = c.m_table;
        const auto column = [&](const char* name, int32_t type) { return static_cast<size_t>(t->column_index(name, type)); };
        // Compared number by number: the offsets as doubles, the rest as integers.
        std::istringstream in(expected);
        uint64_t row = 0;
        int64_t differ = 0;
        long long p = 0, q = 0, n = 0;
        std::string lowText, highText;
        // The offsets are read as text and converted by strtod. The script prints them with repr,
        // whose digits give back the same double, so they can be compared exactly.
        while (in >> p >> q >> n >> lowText >> highText) {
            if (row >= t->row_count()) {
                // Rows beyond the table are still counted but not looked up. The row check at the
                // end then reports the difference, and no cell outside the table is read.
                ++row;
                continue;
            }
            differ += t->getInt64(row, column("IndexX", DataType::Int64)) != p;
            differ += t->getInt64(row, column("IndexY", DataType::Int64)) != q;
            differ += t->getInt64(row, column("Count", DataType::Int64)) != n;
            differ += t->getDouble(row, column("MinOffset", DataType::Float64)) != std::strtod(lowText.c_str(), nullptr);
            differ += t->getDouble(row, column("MaxOffset", DataType::Float64)) != std::strtod(highText.c_str(), nullptr);
            differ += t->getDouble(row, column("Easting", DataType::Float64)) != static_cast<double>(p) * size;
            differ += t->getDouble(row, column("Northing", DataType::Float64)) != static_cast<double>(q) * size;
            ++row;
        }
        // Empty output would produce no mismatch at all, so a minimum number of rows is required
        // before the total means anything.
        EXPECT_GT(row, 1000u);
        EXPECT_EQ(row, t->row_count());
        EXPECT_EQ(differ, 0);
    }
}
