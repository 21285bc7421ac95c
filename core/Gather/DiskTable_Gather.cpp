/*
 * Moves pick values between gather trace headers, pick batches and the columns of a disk table,
 * with the Counter header or the batch key as the row number. Modified picks of a gather go
 * through putFloat and one save, while a batch is patched straight into the data file in blocks of
 * nearby rows. The opposite direction fills a gather's headers from the table's columns. The
 * working members take a ReadHold first and then the mutex, and that order must stay the same in
 * them.
 */
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Disk/DiskTable.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/StreamBatchPickData.h"
#include "Gather/Trace.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Disk/DiskTable_Column.h"

#include <algorithm>
#include <mutex>
#include <string>

// The disk table's members that take gathers and pick batches, beside the types they name.

namespace Velmora {

namespace {

using Lock = std::lock_guard<DiskTable::Mutex>;

std::string num(int64_t v)
{
    return std::to_string(v);
}

} // namespace

void DiskTable::merge_picks(const std::shared_ptr<Gather>& gather, const std::string& column, int32_t connection)
{
    const ReadHold hold(*this); // for the whole walk, before the mutex
    Lock lock(m_mutex);
    if (!gather || !gather->m_dictionary)
        return;
    GatherDictionary& d = *gather->m_dictionary;
    // Existence is tested before the slots are requested below. The ConnectionID header is
    // required only when a connection is given; a negative connection means no filtering.
    if (!d.exists(WG::Trace, column) || !d.exists(WG::Trace, WG::Counter)
        || (connection >= 0 && !d.exists(WG::Trace, WG::ConnectionID)) || !column_exists(column))
        return;
    const int32_t counterSlot = d.index(WG::Trace, WG::Counter, DataType::Int64);
    const int32_t pickSlot = d.index(WG::Trace, column, DataType::FloatIEEE);
    const int32_t connectionSlot = connection >= 0 ? d.index(WG::Trace, WG::ConnectionID, DataType::Int64) : -1;
    const int32_t diskColumn = m_columnMap[column]->Index;
    const int n = gather->traceCount();
    for (int i = 0; i < n; ++i) {
        auto trace = gather->getTrace(i, false);
        // Only traces flagged as modified are written, so rows whose picks were not touched in
        // this gather keep their table values.
        if (!trace->flag_get(WG::PickModified, false))
            continue;
        if (connection >= 0 && trace->getHeader_Int64(connectionSlot) != connection)
            continue;
        putFloat(trace->getHeader_Int64(counterSlot), diskColumn, static_cast<float>(trace->getHeader_Double(pickSlot)));
    }
    saveCurrentBuffer();
}

// Patches one column in rows first to last, both included, through a single buffer_update call. It
// takes no lock itself: the batch merge_picks calls it with the mutex held and with pending
// changes already saved.
void DiskTable::mergeBlock(const StreamBatchPickData_File& picks, const DiskTable_Column& column, int64_t first,
                           int64_t last, int64_t& written)
{
    const int64_t count = last - first + 1;
    // The scratch buffer is kept between blocks and sized with room to spare: 500 rows in a table
    // of 10000 allocate 1500, so later blocks of up to 1499 rows reuse it.
    if (!m_buffer_merge_picks || m_buffer_merge_picks_rows <= count) {
        m_buffer_merge_picks_rows = std::max<int64_t>(std::min<int64_t>(count + 1000, m_totalRows), 10);
        m_buffer_merge_picks = Buffer::instance(static_cast<uint64_t>(m_buffer_merge_picks_rows * m_bytesPerRow));
    }
    const uint64_t bytes = static_cast<uint64_t>(count * m_bytesPerRow);
    int64_t landed = 0;
    ++m_fileWrites;
    const bool ok = QuandorFileSystem::singleton().buffer_update(
        m_fileName_Data, static_cast<uint64_t>(first * m_bytesPerRow), bytes, m_buffer_merge_picks,
        [&](Buffer& block) {
            for (auto it = picks.Map.lower_bound(first); it != picks.Map.end() && it->first <= last; ++it) {
                // The position is relative to the block, not the file: with 40 bytes per row,
                // first 1000 and column offset 12, row 1003 lands at 3 * 40 + 12 = 132.
                unsigned char* at = block.m_array + (it->first - first) * m_bytesPerRow + column.Offset;
                storeReal(at, column.Type, it->second);
                ++landed;
            }
        });
    if (!ok) {
        Errors::printLine("DiskTable::merge_picks ERROR  row_min " + num(first) + " row_max " + num(last) + " count "
                          + num(count) + " m_buffer_merge_picks_rows " + num(m_buffer_merge_picks_rows)
                          + " m_totalRows " + num(m_totalRows));
        return;
    }
    // Counted only after a successful update, so a failed block adds nothing to the total while
    // the caller goes on with the remaining blocks.
    written += landed;
}

void DiskTable::merge_picks(const std::shared_ptr<StreamBatchPickData_File>& picks, bool verbose,
                            const std::string& label)
{
    const ReadHold hold(*this); // for the whole walk, before the mutex
    Lock lock(m_mutex);
    if (!picks || picks->Map.empty() || !column_exists(picks->PickName))
        return;
    const DiskTable_Column& column = *m_columnMap[picks->PickName];
    // The map is sorted by row, so its two ends give the span, cut to the table: keys -3 to 250 in
    // a table of 100 rows give 0 to 99.
    const int64_t rowMin = std::max<int64_t>(picks->Map.begin()->first, 0);
    const int64_t rowMax = std::min<int64_t>(picks->Map.rbegin()->first, m_totalRows - 1);
    const int64_t rowCount = rowMax - rowMin + 1;
    if (verbose)
        Errors::printLine("DiskTable::merge_picks " + label + " ---  row_min " + num(rowMin) + " row_max "
                          + num(rowMax) + " row_count " + num(rowCount) + " picks->PickName " + picks->PickName
                          + " picks->Map.size() " + num(static_cast<int64_t>(picks->Map.size())) + " Offset "
                          + num(column.Offset) + " Index " + num(column.Index) + " m_totalRows " + num(m_totalRows));
    // Reached when the picks lie wholly outside the table: keys 120 to 130 with 100 rows give 120
    // to 99, a count of -20.
    if (rowCount < 1) {
        Errors::printLine("DiskTable::merge_picks ERROR  row_min " + num(rowMin) + " row_max " + num(rowMax)
                          + " count " + num(rowCount) + " m_buffer_merge_picks_rows " + num(m_buffer_merge_picks_rows)
                          + " m_totalRows " + num(m_totalRows));
        return;
    }
    // The window's changes reach the file before the blocks are read.
    saveCurrentBuffer();
    // Blocks of nearby rows: I/O and memory follow the picks, not the span between them.
    int64_t written = 0;
    int64_t blockFirst = -1;
    int64_t blockLast = -1;
    for (auto it = picks->Map.lower_bound(rowMin); it != picks->Map.end() && it->first <= rowMax; ++it) {
        // A gap wider than WindowRows closes the current block, and the pick that revealed the gap
        // opens the next one. blockFirst at -1 means no block is open.
        if (blockFirst >= 0 && it->first - blockLast > WindowRows) {
            mergeBlock(*picks, column, blockFirst, blockLast, written);
            blockFirst = -1;
        }
        if (blockFirst < 0)
            blockFirst = it->first;
        blockLast = it->first;
    }
    // The loop writes a block only when a later pick lies far away, so the last one is still open
    // here.
    if (blockFirst >= 0)
        mergeBlock(*picks, column, blockFirst, blockLast, written);
    // The file has changed underneath the rows held in memory, so they are marked for reloading.
    m_reloadBuffer = true;
    if (written == 0)
        Errors::printLine("DiskTable::merge_picks ERROR  num_written 0");
}

void DiskTable::gather_add_picks(const std::shared_ptr<Gather>& gather)
{
    // Every pick of the gather from one state of the table.
    const ReadHold hold(*this);
    if (hold.readsNothing())
        return;
    Lock lock(m_mutex);
    if (!gather || !gather->m_dictionary || gather->traceCount() == 0
        || !gather->m_dictionary->exists(WG::Trace, WG::Counter))
        return;
    GatherDictionary& d = *gather->m_dictionary;
    const int32_t counterSlot = d.index(WG::Trace, WG::Counter, DataType::Int64);
    std::vector<std::pair<int32_t, int32_t>> pairs;
    // Header slots and disk columns are paired once here, so the loop over traces needs no lookup
    // by name.
    for (const auto& name : column_list(true))
        pairs.emplace_back(d.index(WG::Trace, name, DataType::Float64), m_columnMap[name]->Index);
    // Sorting by row brings reads of neighbouring rows together. The gather keeps this new trace
    // order after the call.
    gather->sort_int64(WG::Trace, WG::Counter, true);
    const int n = gather->traceCount();
    for (int i = 0; i < n; ++i) {
        auto trace = gather->getTrace(i, false);
        const int64_t r = trace->getHeader_Int64(counterSlot);
        for (const auto& [slot, column] : pairs)
            trace->putHeader_Double(slot, getFloat(r, column));
    }
}

void DiskTable::gather_probability_read(const std::shared_ptr<Gather>&) {}

void DiskTable::gather_probability_save(const std::shared_ptr<Gather>&, int32_t) {}

} // namespace Velmora
