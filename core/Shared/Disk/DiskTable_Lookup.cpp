/*
 * Records where the rows of each ID start and how many follow, and gives that up once an ID turns
 * up outside its run. Rows come in singly through add or in batches through addRows, and a break
 * leaves the same message and the same emptied state either way. save and read wrap serialize and
 * unserialize for files. m_lastCount points into m_rowCount, so code that inserts into, clears or
 * replaces that map must null or renew the pointer.
 */
#include "Shared/Disk/DiskTable_Lookup.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"

#include <algorithm>
#include <vector>

namespace Velmora {

namespace {
const char* const kSource = "Shared/disktable";
}

void DiskTable_Lookup::add(int64_t id, int64_t row)
{
    std::string line;
    if (addOne(id, row, line))
        Errors::printLine(line);
}

bool DiskTable_Lookup::addOne(int64_t id, int64_t row, std::string& line)
{
    if (!m_contiguous)
        return false;
    // Rows of one ID come in runs: the run being extended needs no map search.
    if (m_lastCount && id == m_lastId && row == m_lastFirst + *m_lastCount) {
        // With a run from row 10 and a count of 3, only row 13 of the same ID gets here.
        ++*m_lastCount;
        return false;
    }
    // Cleared before the searches because an insertion can move the entry it points at.
    m_lastCount = nullptr;
    auto first = m_firstRow.find(id);
    if (first == m_firstRow.end()) {
        m_firstRow[id] = row;
        m_lastCount = &(m_rowCount[id] = 1);
        m_lastId = id;
        m_lastFirst = row;
        return false;
    }
    int64_t& count = m_rowCount[id];
    if (row == first->second + count) {
        ++count;
        m_lastCount = &count;
        m_lastId = id;
        m_lastFirst = first->second;
        return false;
    }
    // Built before the maps are cleared: count is a reference into m_rowCount and first an
    // iterator into m_firstRow.
    line = brokenRunLine(id, first->second, count, row);
    m_contiguous = false;
    m_firstRow.clear();
    m_rowCount.clear();
    m_lastCount = nullptr;
    return true;
}

std::string DiskTable_Lookup::brokenRunLine(int64_t id, int64_t first, int64_t count, int64_t row)
{
    return "DiskTable_Lookup::add  id " + std::to_string(id) + " current_row " + std::to_string(first)
           + " current_count " + std::to_string(count) + " next_row " + std::to_string(first + count) + " row "
           + std::to_string(row);
}

int64_t DiskTable_Lookup::addRows(const std::vector<int64_t>& ids, int64_t firstRow, std::string& line)
{
    line.clear();
    const auto n = static_cast<int64_t>(ids.size());
    int64_t i = 0;
    // Rows that extend the run the last add extended.
    while (m_contiguous && i < n && m_lastCount && ids[i] == m_lastId && firstRow + i == m_lastFirst + *m_lastCount) {
        ++*m_lastCount;
        ++i;
    }
    if (!m_contiguous || i == n)
        return -1;
    // The rest as runs in row order: (ID, first row, count).
    struct Run {
        int64_t id, first, count;
    };
    std::vector<Run> runs;
    // IDs 5, 5, 7, 5 from row 100 become (5, 100, 2), (7, 102, 1), (5, 103, 1).
    for (; i < n; ++i) {
        if (!runs.empty() && runs.back().id == ids[i])
            ++runs.back().count;
        else
            runs.push_back({ids[i], firstRow + i, 1});
    }
    // An ID that comes again breaks the lookup at the start of its second run; the earliest such
    // row is where the adds one by one would have stopped.
    std::vector<size_t> order(runs.size());
    for (size_t k = 0; k < order.size(); ++k)
        order[k] = k;
    // Stable, so runs of one ID stay in row order and the entry before a repeated run is the run
    // it repeats. In the example above, 5 meets 5 at row 103 with (5, 100, 2) as the run it
    // breaks.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return runs[a].id < runs[b].id; });
    int64_t breakRow = -1;
    Run current{};
    for (size_t k = 0; k < order.size(); ++k) {
        const Run& run = runs[order[k]];
        int64_t row = -1;
        Run before{};
        const auto known = m_firstRow.find(run.id);
        if (known != m_firstRow.end()) {
            const auto count = m_rowCount.find(run.id);
            // None of these runs has been stored yet, so the replay starts at the first of them
            // and leaves out rows the loop at the top has counted. If that loop took two rows from
            // row 100, runs.front().first is 102 and r starts at 2.
            if (count == m_rowCount.end() || run.first == known->second + count->second) {
                // A run read from a file that these rows extend: one by one, as add takes them.
                for (int64_t r = runs.front().first - firstRow; r < n; ++r)
                    if (addOne(ids[r], firstRow + r, line))
                        return firstRow + r;
                return -1;
            }
            row = run.first;
            before = {run.id, known->second, count->second};
        } else if (k > 0 && runs[order[k - 1]].id == run.id) {
            row = run.first;
            before = runs[order[k - 1]];
        }
        // Candidates come in ID order, not row order, so the smallest row is kept together with
        // the run it collides with.
        if (row >= 0 && (breakRow < 0 || row < breakRow)) {
            breakRow = row;
            current = before;
        }
    }
    if (breakRow >= 0) {
        line = brokenRunLine(current.id, current.first, current.count, breakRow);
        m_contiguous = false;
        m_firstRow.clear();
        m_rowCount.clear();
        m_lastCount = nullptr;
        return breakRow;
    }
    // New IDs only: merged into both halves in one pass each.
    for (Runs* half : {&m_firstRow, &m_rowCount}) {
        // Stored and new IDs are both sorted and share none, so a strict comparison is enough: 2
        // and 9 with a new 5 give 2, 5, 9.
        std::vector<Runs::value_type> pairs;
        pairs.reserve(half->size() + order.size());
        auto at = half->begin();
        for (const size_t k : order) {
            for (; at != half->end() && at->first < runs[k].id; ++at)
                pairs.push_back(*at);
            pairs.emplace_back(runs[k].id, half == &m_firstRow ? runs[k].first : runs[k].count);
        }
        pairs.insert(pairs.end(), at, half->end());
        half->assign_stored(std::move(pairs));
    }
    // The last run of the batch becomes the one the next add can extend. Its pointer is taken only
    // after assign_stored has replaced the contents.
    m_lastId = runs.back().id;
    m_lastFirst = runs.back().first;
    m_lastCount = &m_rowCount[m_lastId];
    return -1;
}

void DiskTable_Lookup::serialize(const std::shared_ptr<Buffer>& buffer) const
{
    if (!buffer)
        return;
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    if (m_firstRow.size() != m_rowCount.size()) {
        // Halves of unequal size are written as an empty lookup, which unserialize accepts without
        // changing what it holds.
        buffer->putInt64(0);
        return;
    }
    // One number serves both halves: 3 IDs take 16 bytes of header and 2 * 3 * 16 bytes of pairs,
    // 112 in all.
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

void DiskTable_Lookup::unserialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    m_lastCount = nullptr;
    Buffer& b = *buffer;
    if (record_bytesLeft(b) < 16) {
        Errors::handle("bad magic", __LINE__, kSource);
        return;
    }
    if (b.getInt32() != Magic) {
        Errors::handle("bad magic", __LINE__, kSource);
        return;
    }
    if (b.getInt32() != Version) {
        Errors::handle("bad version", __LINE__, kSource);
        return;
    }
    const int64_t n = b.getInt64();
    if (n < 1)
        return;
    // Both maps, 32 bytes per ID, must lie in the bytes left.
    if (!record_fits(b, n, 32)) {
        Errors::handle("bad length", __LINE__, kSource);
        return;
    }
    // Each half as stored, over what the lookup held: a later pair of an ID stands.
    for (Runs* half : {&m_firstRow, &m_rowCount}) {
        std::vector<Runs::value_type> pairs;
        pairs.reserve(half->size() + static_cast<size_t>(n));
        pairs.assign(half->begin(), half->end());
        for (int64_t i = 0; i < n; ++i) {
            // Read in a statement of its own: as two arguments of one call, the reads could run in
            // either order and swap ID and value.
            const int64_t id = b.getInt64();
            pairs.emplace_back(id, b.getInt64());
        }
        half->assign_stored(std::move(pairs));
    }
}

void DiskTable_Lookup::read(const std::string& path)
{
    m_firstRow.clear();
    m_rowCount.clear();
    m_lastCount = nullptr;
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    if (!fs.file_exists(path))
        return;
    auto buffer = fs.buffer_read_file(path);
    buffer->m_position = 0;
    unserialize(buffer);
    // A damaged second map must not leave IDs without a count.
    if (m_firstRow.size() != m_rowCount.size()) {
        // A repeated ID shrinks a half: first rows for 1, 2, 3 and counts for 1, 1, 2 give sizes 3
        // and 2, and both are emptied.
        m_firstRow.clear();
        m_rowCount.clear();
    }
}

void DiskTable_Lookup::save(const std::string& path) const
{
    auto buffer = Buffer::instance(100);
    serialize(buffer);
    QuandorFileSystem::singleton().buffer_save(path, buffer, false);
}

bool DiskTable_Lookup::find(int64_t id, int64_t& firstRow, int64_t& count) const
{
    auto first = m_firstRow.find(id);
    auto rows = m_rowCount.find(id);
    if (first == m_firstRow.end() || rows == m_rowCount.end())
        return false;
    firstRow = first->second;
    count = rows->second;
    return true;
}

bool DiskTable_Lookup::runsWithin(int64_t rows) const
{
    // Both halves are sorted by ID: one walk pairs each run with its count.
    auto count = m_rowCount.begin();
    for (const auto& [id, first] : m_firstRow) {
        while (count != m_rowCount.end() && count->first < id)
            ++count;
        // The count is compared with rows - first because first + count could overflow on damaged
        // values. With 100 rows, a run from row 98 may count 2 but not 3.
        if (count == m_rowCount.end() || count->first != id || first < 0 || count->second < 1 || first > rows
            || count->second > rows - first)
            return false;
    }
    return true;
}

void DiskTable_Lookup::drop()
{
    m_firstRow.clear();
    m_rowCount.clear();
    m_lastCount = nullptr;
    // Makes addOne and addRows return at once, so later rows cannot start a partial lookup.
    m_contiguous = false;
}

} // namespace Velmora
