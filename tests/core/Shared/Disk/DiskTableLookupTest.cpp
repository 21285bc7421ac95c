/*
 * Holds DiskTable_Lookup, which keeps runs of rows in sorted arrays, against MapLookup, a plain
 * model of the same rules on two std::map objects. The tests give both the same input, as single
 * rows, as records or as blocks of IDs, and run them under capture so that printed lines and error
 * reports can be compared as text. Then expectSame compares contents, serialized bytes and query
 * answers. The model must take its steps in the same order and word its messages in the same way
 * as the class, so a change of rule in one has to be made in the other.
 */
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Disk/DiskTable_Lookup.h"

#include "Capture.h"
#include "FileContents.h"
#include "RecordBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <limits>
#include <map>
#include <string>
#include <utility>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

constexpr int64_t kMin = std::numeric_limits<int64_t>::min();
constexpr int64_t kMax = std::numeric_limits<int64_t>::max();

// The lookup as it was kept in two ordered maps, filled node by node: the reference that the
// sorted arrays must answer as.
struct MapLookup {
    // Maps an ID to the first row of its run. Together with m_rowCount it says that the ID holds
    // the rows from first to first + count - 1.
    std::map<int64_t, int64_t> m_firstRow;
    std::map<int64_t, int64_t> m_rowCount;
    // Turns false at the first ID whose rows do not follow on. Reading a record does not set it
    // back, so a broken lookup goes on ignoring added rows.
    bool m_contiguous = true;
    // Points at the count of the run extended last, inside a node of m_rowCount. Map nodes stay
    // where they are when others are inserted, so the pointer survives new IDs, but it must be
    // null before the map is cleared. While it is null, m_lastId and m_lastFirst mean nothing.
    int64_t* m_lastCount = nullptr;
    int64_t m_lastId = 0;
    int64_t m_lastFirst = 0;

    void add(int64_t id, int64_t row)
    {
        if (!m_contiguous)
            return;
        // The common case needs no search: the row directly after the last run, with the same ID.
        // If ID 5 began at row 10 and has 2 rows, row 12 is counted here, while row 13 goes on to
        // the search below.
        if (m_lastCount && id == m_lastId && row == m_lastFirst + *m_lastCount) {
            ++*m_lastCount;
            return;
        }
        m_lastCount = nullptr;
        auto first = m_firstRow.find(id);
        if (first == m_firstRow.end()) {
            // An ID without a first row starts a run of one. The count is assigned, not
            // incremented, because a record whose halves hold different IDs may have left a count
            // for it.
            m_firstRow[id] = row;
            m_lastCount = &(m_rowCount[id] = 1);
            m_lastId = id;
            m_lastFirst = row;
            return;
        }
        // An ID that has a first row but no count gets a count of 0 here, so its run would take
        // its own first row next.
        int64_t& count = m_rowCount[id];
        if (row == first->second + count) {
            ++count;
            m_lastCount = &count;
            m_lastId = id;
            m_lastFirst = first->second;
            return;
        }
        // The line is built before the maps are cleared, since first and count refer to entries
        // inside them.
        Errors::printLine("DiskTable_Lookup::add  id " + std::to_string(id) + " current_row "
                          + std::to_string(first->second) + " current_count " + std::to_string(count) + " next_row "
                          + std::to_string(first->second + count) + " row " + std::to_string(row));
        // One broken run makes the whole lookup useless, so the runs of the other IDs go too, and
        // later rows are ignored without another line.
        m_contiguous = false;
        m_firstRow.clear();
        m_rowCount.clear();
        m_lastCount = nullptr;
    }

    void serialize(const std::shared_ptr<Buffer>& buffer) const
    {
        // A record is magic, version and count, 16 bytes, followed by the pairs of first rows and
        // then the pairs of counts. Three IDs take 16 + 3 * 32 = 112 bytes.
        buffer->putInt32(DiskTable_Lookup::Magic);
        buffer->putInt32(DiskTable_Lookup::Version);
        // One count serves both halves, so maps of different sizes cannot be written and the
        // record says 0 entries.
        if (m_firstRow.size() != m_rowCount.size()) {
            buffer->putInt64(0);
            return;
        }
        buffer->putInt64(static_cast<int64_t>(m_firstRow.size()));
        for (const auto& [id, row] : m_firstRow) {
            buffer->putInt64(id);
            buffer->putInt64(row);
        }
        for (const auto& [id, count] : m_rowCount) {
            buffer->putInt64(id);
            buffer->putInt64(count);
        }
    }

    void unserialize(const std::shared_ptr<Buffer>& buffer)
    {
        // Pairs are laid over what the maps already hold, and a refused record leaves them as they
        // were; emptying them is left to read. The pointer is dropped because the counts may
        // change beneath it.
        m_lastCount = nullptr;
        Buffer& b = *buffer;
        // The min keeps the subtraction from wrapping when the position lies past the end. A
        // record too short for its 16-byte header is reported like a wrong magic.
        if (b.m_arrayLength - std::min(b.m_position, b.m_arrayLength) < 16) {
            Errors::handle("bad magic", __LINE__, "Shared/disktable");
            return;
        }
        if (b.getInt32() != DiskTable_Lookup::Magic) {
            Errors::handle("bad magic", __LINE__, "Shared/disktable");
            return;
        }
        if (b.getInt32() != DiskTable_Lookup::Version) {
            Errors::handle("bad version", __LINE__, "Shared/disktable");
            return;
        }
        const int64_t n = b.getInt64();
        // A count below one adds nothing and is not reported.
        if (n < 1)
            return;
        // Each entry needs 32 bytes, a pair in either half. Dividing the bytes left avoids the
        // overflow that n * 32 could have: 96 bytes hold 3 entries, so a count of 4 is refused,
        // and so is a count of 3 with one byte cut off, as 95 / 32 is 2.
        if (static_cast<uint64_t>(n) > (b.m_arrayLength - b.m_position) / 32) {
            Errors::handle("bad length", __LINE__, "Shared/disktable");
            return;
        }
        for (int64_t i = 0; i < n; ++i) {
            // The ID is read in a statement of its own, because in an assignment the right side is
            // evaluated first and would take the ID's bytes as the value. For a repeated ID the
            // later pair replaces the earlier.
            const int64_t id = b.getInt64();
            m_firstRow[id] = b.getInt64();
        }
        for (int64_t i = 0; i < n; ++i) {
            const int64_t id = b.getInt64();
            m_rowCount[id] = b.getInt64();
        }
    }

    // read() without the file: emptied, filled, and both maps dropped when their sizes differ.
    void read(const Bytes& bytes)
    {
        m_firstRow.clear();
        m_rowCount.clear();
        m_lastCount = nullptr;
        if (bytes.empty())
            return;
        unserialize(bufferOf(bytes));
        // Sizes are compared, not IDs: halves with IDs {1, 2} and {1} are dropped, while {1, 2}
        // and {1, 3} stay, and find then answers for ID 1 alone.
        if (m_firstRow.size() != m_rowCount.size()) {
            m_firstRow.clear();
            m_rowCount.clear();
        }
    }

    bool find(int64_t id, int64_t& firstRow, int64_t& count) const
    {
        // An ID must stand in both halves. On a miss the outputs keep their values, which
        // expectSame checks as well.
        auto first = m_firstRow.find(id);
        auto rows = m_rowCount.find(id);
        if (first == m_firstRow.end() || rows == m_rowCount.end())
            return false;
        firstRow = first->second;
        count = rows->second;
        return true;
    }

    bool runsWithin(int64_t rows) const
    {
        for (const auto& [id, first] : m_firstRow) {
            // Comparing count with rows - first avoids the sum first + count, which overflows for
            // a count near kMax. The earlier tests make first lie between 0 and rows. A run of 2
            // rows from row 10 fits in 12 rows but not in 11.
            const auto count = m_rowCount.find(id);
            if (count == m_rowCount.end() || first < 0 || count->second < 1 || first > rows
                || count->second > rows - first)
                return false;
        }
        return true;
    }

    static std::shared_ptr<Buffer> bufferOf(const Bytes& bytes)
    {
        // The buffer is made as long as the record, because unserialize judges what fits by
        // m_arrayLength. An empty record still gets one byte, too few for a header.
        auto buffer = Buffer::instance(std::max<size_t>(bytes.size(), 1));
        if (!bytes.empty())
            std::memcpy(buffer->m_array, bytes.data(), bytes.size());
        buffer->m_position = 0;
        return buffer;
    }
};

using Pairs = std::vector<std::pair<int64_t, int64_t>>;

Pairs pairsOf(const std::map<int64_t, int64_t>& m)
{
    // Both overloads give the same vector type, so the two kinds of lookup compare directly. The
    // map yields ascending IDs, so the arrays must hold theirs in that order to be equal.
    return Pairs(m.begin(), m.end());
}

Pairs pairsOf(const DiskTable_Lookup::Runs& m)
{
    return Pairs(m.begin(), m.end());
}

template <class L> Bytes serialized(const L& lookup)
{
    // The buffer starts with room for the header alone, so a lookup with entries also depends on
    // the buffer growing as it is written.
    auto buffer = Buffer::instance(16);
    lookup.serialize(buffer);
    return written(buffer);
}

// Both halves, the record, and the answers of find and runsWithin about every ID, its neighbours
// and the extremes, against the reference.
void expectSame(const DiskTable_Lookup& ours, const MapLookup& ref, const std::string& what)
{
    SCOPED_TRACE(what);
    EXPECT_EQ(pairsOf(ours.m_firstRow), pairsOf(ref.m_firstRow));
    EXPECT_EQ(pairsOf(ours.m_rowCount), pairsOf(ref.m_rowCount));
    EXPECT_EQ(ours.m_contiguous, ref.m_contiguous);
    EXPECT_EQ(serialized(ours), serialized(ref));
    // IDs near zero and at both ends of the range are asked for even when the lookup is empty.
    std::vector<int64_t> probes{kMin, kMin + 1, -1, 0, 1, kMax - 1, kMax};
    // Walking both halves also brings in IDs that stand in one of them only. The neighbours show a
    // search that lands one place off, and the condition leaves out the two sums that would
    // overflow.
    for (const auto* half : {&ref.m_firstRow, &ref.m_rowCount})
        for (const auto& [id, value] : *half)
            for (const int64_t d : {-1, 0, 1})
                if (!(d < 0 && id == kMin) && !(d > 0 && id == kMax))
                    probes.push_back(id + d);
    int differ = 0;
    for (const int64_t id : probes) {
        // The outputs start at -7, so a find that writes to them and then returns false shows up
        // as a difference.
        int64_t f1 = -7, c1 = -7, f2 = -7, c2 = -7;
        const bool a = ours.find(id, f1, c1), b = ref.find(id, f2, c2);
        // Mismatches are summed and checked once, as thousands of probes would otherwise print a
        // failure each.
        differ += a != b || f1 != f2 || c1 != c2;
    }
    EXPECT_EQ(differ, 0);
    for (const int64_t rows : {int64_t{0}, int64_t{1}, int64_t{5}, int64_t{12}, int64_t{1000}, int64_t{100000}, kMax})
        EXPECT_EQ(ours.runsWithin(rows), ref.runsWithin(rows)) << "rows " << rows;
}

// A lookup record written by hand: the two halves as given, each n pairs.
Bytes record(const Pairs& first, const Pairs& counts, int64_t n = -1, int32_t magic = DiskTable_Lookup::Magic,
             int32_t version = DiskTable_Lookup::Version)
{
    Bytes b;
    put<int32_t>(b, magic);
    put<int32_t>(b, version);
    // The count is the size of the first half unless one of zero or more is given, which lets a
    // record claim more entries than it holds.
    put<int64_t>(b, n < 0 ? static_cast<int64_t>(first.size()) : n);
    for (const auto* half : {&first, &counts})
        for (const auto& [id, value] : *half) {
            put<int64_t>(b, id);
            put<int64_t>(b, value);
        }
    return b;
}

} // namespace

// Rows added one by one, IDs in and out of order, repeated, extreme, and a run broken: the sorted
// arrays hold, print, save and answer what the ordered maps did.
TEST(DiskTableLookup, AddsAsTheOrderedMapReference)
{
    using Rows = std::vector<std::pair<int64_t, int64_t>>; // (id, row)
    // Turns a list of IDs into rows numbered from 0, so {5, 7} becomes ID 5 at row 0 and ID 7 at
    // row 1.
    auto inOrder = [](const std::vector<int64_t>& ids) {
        Rows rows;
        for (size_t r = 0; r < ids.size(); ++r)
            rows.emplace_back(ids[r], static_cast<int64_t>(r));
        return rows;
    };
    // In {5, 7, 5, 9} the second 5 comes at row 2 although its run would go on at row 1, so the
    // lookup breaks there and 9 is ignored. In the first list with explicit rows, the runs of 5
    // (rows 10 to 12) and 7 (rows 0 to 2) grow in turn and stay whole.
    std::vector<Rows> fixtures{
        {},
        inOrder({5}),
        inOrder({5, 5, 5, 7, 7}),
        inOrder({9, 3, 3, 1, 12, 12, -4}),
        inOrder({5, 7, 5, 9}),
        inOrder({kMax, kMax, kMin, 0, kMin + 1}),
        inOrder({4, 4, 2, 4}),
        // Rows that come out of order: a run extends only by its next row.
        {{5, 10}, {5, 11}, {7, 0}, {5, 12}, {7, 1}, {3, 20}, {7, 2}},
        {{5, 10}, {7, 0}, {5, 9}},
        {{9, 5}, {9, 4}},
    };
    std::vector<int64_t> descending, shuffled;
    for (int64_t s = 0; s < 2000; ++s)
        for (int t = 0; t < 3; ++t) {
            descending.push_back(100000 - 7 * s);
            // 389 and 2000 have no common factor, so s * 389 % 2000 takes each value once: every
            // ID has a single run of three rows and nothing breaks.
            shuffled.push_back((s * 389) % 2000 * 5 - 4000);
        }
    fixtures.push_back(inOrder(descending));
    fixtures.push_back(inOrder(shuffled));
    // The first ID, -4000, holds rows 0 to 2 and now returns at row 6000 instead of 3, which
    // breaks a lookup that already has 2000 runs.
    shuffled.push_back(shuffled.front());
    fixtures.push_back(inOrder(shuffled));

    for (size_t f = 0; f < fixtures.size(); ++f) {
        DiskTable_Lookup ours;
        MapLookup ref;
        const Captured got = capture([&] {
            for (const auto& [id, row] : fixtures[f])
                ours.add(id, row);
        });
        const Captured want = capture([&] {
            for (const auto& [id, row] : fixtures[f])
                ref.add(id, row);
        });
        EXPECT_EQ(got.out, want.out) << "fixture " << f;
        expectSame(ours, ref, "fixture " + std::to_string(f));
    }
}

// Records read from files, well formed or damaged: the halves as the maps read them, the same
// reports, and the same record written back.
TEST(DiskTableLookup, ReadsAsTheOrderedMapReference)
{
    TempDir dir;
    const Pairs runs{{1, 0}, {4, 3}, {9, 10}};
    const Pairs counts{{1, 3}, {4, 7}, {9, 2}};
    struct Case {
        std::string name;
        Bytes bytes;
    };
    Bytes cut = record(runs, counts);
    // One byte less leaves room for two whole entries where the header promises three.
    cut.resize(cut.size() - 1);
    std::vector<Case> cases{
        {"missing", {}},
        {"empty", record({}, {})},
        {"one", record({{42, 0}}, {{42, 5}})},
        {"sorted", record(runs, counts)},
        {"out of order", record({{9, 10}, {1, 0}, {4, 3}}, {{4, 7}, {9, 2}, {1, 3}})},
        {"repeated, the later stands", record({{1, 0}, {4, 3}, {1, 8}}, {{1, 3}, {1, 4}, {4, 7}})},
        {"extremes", record({{kMax, 1}, {kMin, 0}, {0, 2}}, {{kMin, 1}, {0, 1}, {kMax, kMax}})},
        {"halves of other IDs", record({{1, 0}, {2, 1}}, {{1, 1}, {3, 1}})},
        {"halves of other sizes", record({{1, 0}, {2, 1}}, {{1, 1}, {1, 1}})},
        {"runs beyond the rows", record({{1, -1}, {2, 0}}, {{1, 1}, {2, 0}})},
        {"count too large", record(runs, counts, 4)},
        {"negative count", record(runs, counts, -5)},
        {"cut", cut},
        {"bad magic", record(runs, counts, -1, 77)},
        {"bad version", record(runs, counts, -1, DiskTable_Lookup::Magic, 999)},
        {"short", Bytes(12, 0)},
    };
    Bytes padded = record(runs, counts);
    // Bytes after the last pair do no harm, since the length test only asks that the entries fit.
    padded.resize(padded.size() + 100, 0);
    cases.push_back({"padded", padded});

    for (const auto& c : cases) {
        const std::string path = (dir / "lookup").string();
        // All cases share one path, so the file of the case before must go; a case without bytes
        // then really finds no file.
        std::filesystem::remove(path);
        if (!c.bytes.empty())
            writeBytes(path, c.bytes);
        DiskTable_Lookup ours;
        MapLookup ref;
        const Captured got = capture([&] { ours.read(path); });
        const Captured want = capture([&] { ref.read(c.bytes); });
        EXPECT_EQ(got.messages(), want.messages()) << c.name;
        expectSame(ours, ref, c.name);

        // Unserialized without read's check, twice over the same lookup (the second record's
        // pairs stand over the first's), then rows added to what was read.
        if (c.bytes.empty())
            continue;
        DiskTable_Lookup raw;
        MapLookup rawRef;
        // The result is dropped because damaged records report here too, and those reports were
        // compared above.
        capture([&] {
            for (int i = 0; i < 2; ++i) {
                raw.unserialize(MapLookup::bufferOf(i == 0 ? c.bytes : record({{4, 30}, {0, 1}}, {{4, 1}, {0, 1}})));
                rawRef.unserialize(MapLookup::bufferOf(i == 0 ? c.bytes : record({{4, 30}, {0, 1}}, {{4, 1}, {0, 1}})));
            }
        });
        expectSame(raw, rawRef, c.name + ", unserialized twice");
        // After "sorted" and the second record, every row here fits: 4 now starts at row 30 and
        // takes 31, 6 begins at 40, 1 goes on at 3 and 4, and 2 is new at 50. After other records,
        // such as one that left ID 1 with a single row, the third kind of row, ID 1 at 3, breaks
        // the lookup.
        const Captured addGot = capture([&] {
            for (const auto& [id, row] : Pairs{{4, 31}, {6, 40}, {6, 41}, {1, 3}, {2, 50}, {1, 4}})
                raw.add(id, row);
        });
        const Captured addWant = capture([&] {
            for (const auto& [id, row] : Pairs{{4, 31}, {6, 40}, {6, 41}, {1, 3}, {2, 50}, {1, 4}})
                rawRef.add(id, row);
        });
        EXPECT_EQ(addGot.out, addWant.out) << c.name;
        expectSame(raw, rawRef, c.name + ", rows added");
    }
}

// Rows taken by blocks give what the adds row by row gave: the halves, the line printed and the
// row it was met at, for IDs in and out of order, repeated ones, and blocks that extend runs
// read from a file.
TEST(DiskTableLookup, RowsByBlocksAsTheAddsOneByOne)
{
    struct Case {
        std::string name;
        Bytes start; // a record read first, or none
        int64_t firstRow;
        std::vector<int64_t> ids;
    };
    std::vector<int64_t> descending, shuffled, stations;
    for (int64_t s = 0; s < 700; ++s)
        for (int t = 0; t < 3; ++t) {
            descending.push_back(100000 - 7 * s);
            shuffled.push_back((s * 389) % 700 * 5 - 1000);
            // These IDs run 0, 1, 2, 1, 2, 3 and so on, so ID 1 comes again at row 3 when its next
            // row was 2, and the lookup breaks early.
            stations.push_back(s + t);
        }
    // The record covers rows 0 to 11, so blocks that start at row 12 follow it. Starting at row 3
    // instead extends the run of ID 1 over rows that ID 4 holds: only an ID's own next row is
    // checked, not overlap.
    const Bytes read = record({{1, 0}, {4, 3}, {9, 10}}, {{1, 3}, {4, 7}, {9, 2}});
    std::vector<Case> cases{
        {"none", {}, 0, {}},
        {"one", {}, 0, {5}},
        {"runs", {}, 0, {5, 5, 5, 7, 7}},
        {"out of order", {}, 0, {9, 3, 3, 1, 12, 12, -4}},
        {"broken", {}, 0, {5, 7, 5, 9}},
        {"broken twice, the earlier stands", {}, 0, {3, 8, 8, 2, 8, 3, 2}},
        {"extremes", {}, 0, {kMax, kMax, kMin, 0, kMin + 1}},
        {"descending", {}, 0, descending},
        {"shuffled", {}, 0, shuffled},
        {"stations", {}, 0, stations},
        {"after a record, extending its last run", read, 12, {9, 9, 20, 4}},
        {"after a record, extending its first run", read, 3, {1, 1, 30}},
        {"after a record, an ID of it again", read, 12, {20, 20, 1, 21}},
        {"after a record, new IDs", read, 12, {0, 0, 5, 30, -2}},
    };
    shuffled.push_back(shuffled.front());
    cases.push_back({"shuffled, the first again at the end", {}, 0, shuffled});

    for (const auto& c : cases)
        for (const int64_t block : {1, 2, 3, 7, 64, 100000}) {
            // Blocks of 1, 2 and 7 cut through the runs of three, while 100000 takes all the IDs
            // at once.
            const std::string what = c.name + ", blocks of " + std::to_string(block);
            DiskTable_Lookup ours;
            MapLookup ref;
            if (!c.start.empty()) {
                ours.unserialize(MapLookup::bufferOf(c.start));
                ref.unserialize(MapLookup::bufferOf(c.start));
            }
            const Captured want = capture([&] {
                for (size_t r = 0; r < c.ids.size(); ++r)
                    ref.add(c.ids[r], c.firstRow + static_cast<int64_t>(r));
            });
            std::string lines;
            int64_t breaks = 0, brokeAt = -1;
            const Captured got = capture([&] {
                for (size_t first = 0; first < c.ids.size(); first += static_cast<size_t>(block)) {
                    const std::vector<int64_t> ids(c.ids.begin() + static_cast<std::ptrdiff_t>(first),
                                                   c.ids.begin() + static_cast<std::ptrdiff_t>(std::min(c.ids.size(), first + static_cast<size_t>(block))));
                    std::string line;
                    // addRows returns the row at which the lookup broke, or a negative number, and
                    // hands the line over in its last argument instead of printing it. The checks
                    // below hold it to that: nothing captured, and text exactly when a row is
                    // returned.
                    const int64_t row = ours.addRows(ids, c.firstRow + static_cast<int64_t>(first), line);
                    if (row >= 0) {
                        ++breaks;
                        brokeAt = row;
                        lines += line + "\n";
                    }
                    EXPECT_EQ(row < 0, line.empty()) << what;
                }
            });
            EXPECT_EQ(got.out, "") << what;
            EXPECT_EQ(lines, want.out) << what;
            // Blocks that follow a break must be ignored quietly, as single rows are.
            EXPECT_LE(breaks, 1) << what;
            if (breaks == 1) {
                // The leading space and the newline tie the match to the final "row" field, so the
                // "next_row" value in the same line cannot satisfy it.
                EXPECT_NE(want.out.find(" row " + std::to_string(brokeAt) + "\n"), std::string::npos) << what;
            }
            expectSame(ours, ref, what);
            // Rows added after the blocks carry on from the same last run.
            const int64_t next = c.firstRow + static_cast<int64_t>(c.ids.size());
            // For the IDs {5, 5, 5, 7, 7} this adds 7 at row 5, which extends its run, and 8 at
            // row 6, which starts one. A last run not carried over from the blocks would show
            // here.
            const int64_t lastId = c.ids.empty() ? 0 : c.ids.back();
            const Captured after = capture([&] {
                ours.add(lastId, next);
                ours.add(lastId + 1, next + 1);
            });
            const Captured afterRef = capture([&] {
                ref.add(lastId, next);
                ref.add(lastId + 1, next + 1);
            });
            EXPECT_EQ(after.out, afterRef.out) << what;
            expectSame(ours, ref, what + ", then rows added");
        }
}
