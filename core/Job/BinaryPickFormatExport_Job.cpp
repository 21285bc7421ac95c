/*
 * run() resolves the merge and the polygon, holds the datasets, writes filtered copies of the shot
 * and station tables, and then walks the filtered shots to gather their traces. Three header
 * values of each trace go into parallel vectors, and a flush hands these to appendPickRecords()
 * and empties them. The order matters: everything that can refuse the merge or the folder comes
 * before the first file, and "pick.dat" is emptied once before the appends begin. Failures go
 * through status_Fail and end the run early.
 */
#include "Job/BinaryPickFormatExport_Job.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Job/PickExportFrame.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <cstring>
#include <iostream>
#include <vector>

namespace Velmora {

namespace {

// Records gathered before they go to "pick.dat", so that memory stays bounded however large the
// merge, and records packed per write: a block small enough to stay in cache while it is filled.
constexpr size_t kRecordsPerFlush = 1 << 20;
// 65536 records of 12 bytes make 786432 bytes per full block.
constexpr size_t kRecordsPerBlock = 1 << 16;
// Three 4-byte fields without padding; the offsets 0, 4 and 8 in appendPickRecords() must agree
// with this size.
constexpr size_t kRecordBytes = 12;

// The unkilled rows (inside the polygon when one is used), every cell copied: integers as
// 64-bit integers, everything else through its double value.
std::shared_ptr<Table> filtered(const std::shared_ptr<Table>& table, const std::shared_ptr<Polygon>& polygon, bool usePolygon)
{
    // The copy takes the columns in their order but no rows, so one column index serves both
    // tables below.
    auto out = table->clone_justColumns();
    const int64_t ce = table->column_index("Easting", DataType::Float64);
    const int64_t cn = table->column_index("Northing", DataType::Float64);
    const int64_t ck = table->column_index("Killed", DataType::Int32);
    for (uint64_t r = 0; r < table->row_count(); ++r) {
        const double x = table->getDouble(r, size_t(ce)), y = table->getDouble(r, size_t(cn));
        // A row with any nonzero "Killed" is dropped. The polygon is asked only when usePolygon is
        // set, so an empty polygon does no harm otherwise.
        if (table->getInt32(r, size_t(ck)) != 0 || (usePolygon && !polygon->contains(x, y)))
            continue;
        const int64_t row = out->row_add();
        for (size_t c = 0; c < table->column_count(); ++c) {
            const int32_t type = table->column_datatype(c);
            // Stops at the width of the copy, which was fixed when it was cloned, in case the
            // source is wider by now.
            if (c >= out->column_count())
                break;
            // Integers keep a path of their own because a double cannot hold every 64-bit integer
            // above 2^53 exactly.
            if (type == DataType::Int32 || type == DataType::Int64)
                out->putInt64(size_t(row), c, table->getInt64(r, c));
            else
                out->putDouble(size_t(row), c, table->getDouble(r, c));
        }
    }
    // Comes after the last row_add, so that it works on the complete set of rows.
    out->prepMapID();
    return out;
}

} // namespace

BinaryPickFormatExport_Job::BinaryPickFormatExport_Job(bool flag)
    : Job_Base(flag)
{
}

BinaryPickFormatExport_Job::~BinaryPickFormatExport_Job() = default;

std::string BinaryPickFormatExport_Job::processDescription()
{
    return "Export binary  picks";
}

void BinaryPickFormatExport_Job::exportTrace(const std::shared_ptr<Program_Merge>&, const std::string&, const std::string&)
{
}

// All three arrays must hold n values, where index k is the same trace in each. For n = 150000 the
// file grows by blocks of 65536, 65536 and 18928 records; n = 0 appends nothing.
void BinaryPickFormatExport_Job::appendPickRecords(const std::string& path, const int32_t* shots,
                                                   const int32_t* stations, const float* picks, size_t n)
{
    // The copies below move exactly 4 bytes per value, so other type sizes must not compile.
    static_assert(sizeof(float) == 4 && sizeof(int32_t) == 4);
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    // One buffer serves every block. It is sized for the first block, which is the largest.
    auto block = Buffer::instance(std::min(n, kRecordsPerBlock) * kRecordBytes);
    for (size_t start = 0; start < n; start += kRecordsPerBlock) {
        const size_t count = std::min(kRecordsPerBlock, n - start);
        unsigned char* out = block->m_array;
        // The buffer's little-endian order is the machine's (Buffer checks it), so each value is
        // its own bytes.
        for (size_t k = start; k < start + count; ++k, out += kRecordBytes) {
            std::memcpy(out, shots + k, 4);
            std::memcpy(out + 4, stations + k, 4);
            std::memcpy(out + 8, picks + k, 4);
        }
        // The raw copies bypass the buffer's cursor, so it is set by hand. It must follow count,
        // since the last block is usually shorter and would otherwise carry leftovers of the block
        // before.
        block->m_position = count * kRecordBytes;
        fs.buffer_append(path, block, block->m_position);
    }
}

void BinaryPickFormatExport_Job::run()
{
    m_options->printContents("BinaryPickFormatExport_Job::run() ", true);
    // Handed to the helpers below so that a refusal of theirs is both printed and recorded as the
    // job's failure; run() itself then only has to return.
    auto refuse = [this](const std::string& reason) {
        std::cout << "BinaryPickFormatExport_Job::run() " << reason << std::endl;
        status_Fail(reason);
    };
    auto merge = merge_fromOptions(m_options, refuse);
    if (!merge)
        return;
    const std::string pickName = m_options->value_get("pickName", "Pick_User");
    auto polygon = PickExportFrame::polygon(merge);
    // Fewer than three vertices enclose no area, so the "poly" option is then ignored and every
    // unkilled row is exported.
    const bool usePolygon = polygon->size() >= 3 && m_options->value_getBool("poly", false);
    std::cout << "BinaryPickFormatExport_Job::run() polygon->size() " << polygon->size() << std::endl;
    std::cout << "BinaryPickFormatExport_Job::run() use_polygon " << (usePolygon ? 1 : 0) << std::endl;

    // Held before anything is written: an export that cannot read every dataset leaves the
    // folder as it was.
    const auto held = PickExportFrame::holdTables(*merge, refuse);
    // held is not read again, but it stays in scope to the end of run() and so covers the gather
    // loop.
    if (!held)
        return;
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    const std::string path = m_options->value_get("path", "");
    // An empty path is refused before the file system is asked. A missing folder is made, and the
    // last test looks for it again rather than relying on the result of path_create alone.
    if (path.empty() || (!fs.path_exists(path) && !fs.path_create(path)) || !fs.path_exists(path)) {
        status_Fail("The output folder (\"path\") cannot be made: " + path);
        return;
    }

    // These filtered copies, not the merge's own tables, feed the geometry files and drive the
    // shot loop, so a killed shot gets no pick records.
    m_shotTable = filtered(merge->geometry_Shot(), polygon, usePolygon);
    m_stationTable = filtered(merge->geometry_Station(), polygon, usePolygon);
    const bool written = Table::exportCSV(m_shotTable, path + "/shot.csv") && Table::exportCSV(m_stationTable, path + "/rec.csv");
    fs.buffer_save(path + "/shot.dat", m_shotTable->buffer_pickFileFormat(), true);
    fs.buffer_save(path + "/rec.dat", m_stationTable->buffer_pickFileFormat(), true);
    // Returns before "pick.dat" is touched, so one from an earlier export stays as it was.
    if (!written) {
        status_Fail("The geometry tables cannot be written into " + path);
        return;
    }
    std::cout << "BinaryPickFormatExport_Job::run() m_shotTable " << m_shotTable->row_count() << std::endl;
    std::cout << "BinaryPickFormatExport_Job::run() m_stationTable " << m_stationTable->row_count() << std::endl;

    const std::string pickPath = path + "/pick.dat";
    // An empty save replaces what stood there; the records are appended after it.
    fs.buffer_save(pickPath, Buffer::instance(0), true);
    // Parallel vectors: entry k of each belongs to the same trace, so they are filled and cleared
    // together.
    std::vector<int32_t> shotIDs, stationIDs;
    std::vector<float> picks;
    int64_t records = 0, withPick = 0;
    const auto flush = [&] {
        // The totals are taken here, before the vectors are emptied, and add up over all flushes.
        records += static_cast<int64_t>(picks.size());
        for (const float p : picks)
            withPick += PickExportFrame::holdsPick(p) ? 1 : 0;
        appendPickRecords(pickPath, shotIDs.data(), stationIDs.data(), picks.data(), picks.size());
        // clear() keeps the capacity, so the next batch can reuse the memory.
        shotIDs.clear();
        stationIDs.clear();
        picks.clear();
    };
    auto gather = Gather::instance();
    const int64_t idColumn = m_shotTable->column_index("ShotID", DataType::Int32);
    const int64_t ce = m_shotTable->column_index("Easting", DataType::Float64);
    const int64_t cn = m_shotTable->column_index("Northing", DataType::Float64);
    const uint64_t rows = m_shotTable->row_count();
    for (uint64_t n = 0; n < rows; ++n) {
        const int32_t id = m_shotTable->getInt32(n, size_t(idColumn));
        if (usePolygon && !polygon->contains(m_shotTable->getDouble(n, size_t(ce)), m_shotTable->getDouble(n, size_t(cn))))
            continue;
        // One gather object serves all shots and is emptied before each fill.
        gather->clearTraces();
        merge->gather(gather, id, false, "Shot");
        // With 250 rows this reports at n = 0, 100 and 200, which is 0, 40 and 80 percent. rows
        // cannot be 0 inside the loop, so the division holds.
        if (n % 100 == 0) {
            const double percent = double(n) * 100.0 / double(rows);
            status_Percent(percent);
            std::cout << "BinaryPickFormatExport_Job::run() percent " << percent << std::endl;
        }
        // Without a polygon, kept is the shared gather itself, so its traces must be read before
        // the next clearTraces().
        auto kept = usePolygon ? gather->clone_polygon(polygon, true, true, true) : gather;
        if (!kept || kept->traceCount() == 0)
            continue;
        // The slots are looked up again for each shot because they belong to the dictionary of
        // kept, which can be another object every time.
        auto& d = *kept->m_dictionary;
        const int32_t shotSlot = d.index("Trace", "ShotID", DataType::Int64);
        const int32_t stationSlot = d.index("Trace", "StationID", DataType::Int64);
        const int32_t pickSlot = d.index("Trace", pickName, DataType::Float64);
        const int count = kept->traceCount();
        for (int t = 0; t < count; ++t) {
            const auto trace = kept->getTrace(t, false);
            // IDs are narrowed to 32 bits and the pick to a float, the widths of the record's
            // fields.
            shotIDs.push_back(int32_t(trace->getHeader_Int64(shotSlot)));
            stationIDs.push_back(int32_t(trace->getHeader_Int64(stationSlot)));
            picks.push_back(float(trace->getHeader_Double(pickSlot)));
        }
        // Tested after a whole shot, so a shot is not split between flushes and a batch may pass
        // 1048576 records by up to one shot's traces.
        if (picks.size() >= kRecordsPerFlush)
            flush();
    }
    // Writes the remainder below the threshold; with nothing left it appends nothing.
    flush();
    // Every trace has a record, picked or not: the count of picks tells an empty version.
    const std::string said = "Pick records written: " + std::to_string(records) + " to " + pickPath + ", "
        + std::to_string(withPick) + " of them with a pick of \"" + pickName + "\"";
    std::cout << "BinaryPickFormatExport_Job::run() " << said << std::endl;
    status_AddComment(said);
}

} // namespace Velmora
