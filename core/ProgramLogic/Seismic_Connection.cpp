/*
 * Serves gathers, picks and DX/DY sorts from a dataset folder that holds the samples of shot and
 * station gathers in separate data files. threaded_load comes first: it sets the file names, opens
 * the tables and reads the lookups by which gather() finds a record, decodes it and lays the trace
 * rows on it. The calls on the trace table pass this connection's own tables to shared helpers.
 * DX/DY sorts are opened on first use and kept in a map under m_mutex.
 */
#include "ProgramLogic/Seismic_Connection.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Connection_Table.h"
#include "Seismic/DXDY_Sort.h"
#include "Seismic/DeltaX_DeltaY_Sort_Manager.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Tables/CrudeRayCoverage.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include <sys/stat.h>

#include <cstdio>
#include <iostream>
#include <utility>
#include <vector>

namespace Velmora {

namespace {

const char* const kSource = "ProgramLogic/program_connection";

// Length in bytes, or -1 when stat fails, which keeps a missing file apart from an empty one.
int64_t fileLength(const std::string& path)
{
    struct stat s {};
    return ::stat(path.c_str(), &s) == 0 ? static_cast<int64_t>(s.st_size) : -1;
}

int32_t nearestIndex(double v)
{
    return v <= 0 ? -static_cast<int32_t>(0.5 - v) : static_cast<int32_t>(v + 0.5);
}

} // namespace

Seismic_Connection::Seismic_Connection(std::shared_ptr<Table> shots, std::shared_ptr<Table> stations,
                                       std::shared_ptr<DataStore> store)
    : Base_Connection(std::move(shots), std::move(stations), std::move(store))
{
}

Seismic_Connection::~Seismic_Connection() = default;

void Seismic_Connection::threaded_load()
{
    // The flag is set before anything is read, so a load that failed is not tried again by a
    // second call; m_loaded tells whether it succeeded.
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    auto& files = QuandorFileSystem::singleton();
    m_path = m_store->value_get(WG::Path, "");
    m_read_buffer = Buffer::instance(300000);
    m_shot_data_file = m_path + "/ShotGathers.data";
    m_shot_offset_file = m_path + "/ShotGathers.lookup_offset";
    m_shot_count_file = m_path + "/ShotGathers.lookup_count";
    m_station_data_file = m_path + "/StationGathers.data";
    m_station_offset_file = m_path + "/StationGathers.lookup_offset";
    m_station_count_file = m_path + "/StationGathers.lookup_count";

    // On failure the file names are set but m_loaded stays false, and the DX/DY calls then answer
    // with an empty list, null or false.
    if (!load_dataset(m_path, m_shot_table, m_station_table, m_trace_table))
        return;
    // Pairs read in their stored order after the map's own, then sorted once: the map that
    // setting them one by one would give.
    const auto readMap = [&](const std::string& path, Connection_IdMap& map) {
        // A file that gives no buffer, or whose pairs cannot be decoded, leaves the map as it was:
        // the pairs gather in a vector apart and replace the map's content only on success.
        auto b = files.buffer_read_file(path);
        if (b) {
            b->m_position = 0;
            std::vector<std::pair<int64_t, int64_t>> pairs(map.begin(), map.end());
            if (Buffer::get_hash_i64_i64(pairs, b))
                map.assign_stored(std::move(pairs));
        }
    };
    // The offset file decides for both lookups of its kind. A dataset without it still loads; its
    // maps stay empty and gather() reports "Bad ID" for that order.
    if (files.file_exists(m_station_offset_file)) {
        readMap(m_station_count_file, m_station_lookup_count);
        readMap(m_station_offset_file, m_station_lookup_offset);
    }
    if (files.file_exists(m_shot_offset_file)) {
        readMap(m_shot_count_file, m_shot_lookup_count);
        readMap(m_shot_offset_file, m_shot_lookup_offset);
    }
    m_loaded = true;
}

void Seismic_Connection::load_gather()
{
    load_gather_from(m_shot_table, m_station_table);
}

std::shared_ptr<Gather> Seismic_Connection::part_gather(int64_t id, const std::string& order)
{
    return part_gather_from(m_shot_table, m_station_table, id, order);
}

std::shared_ptr<Gather> Seismic_Connection::gather(int64_t row, bool convert, const std::string& order)
{
    // No connection lock: the lookups are only read once loaded (see the header); the read goes
    // to a local buffer, the trace rows take the trace table's lock, the conversion the maps'.
    auto result = Gather::instance();
    int64_t id = 0;
    if (!gather_id(m_shot_table, m_station_table, row, order, id))
        return result;
    // Any order but "Shot" takes the station files, while the trace column is named from the
    // string itself.
    const bool shot = order == "Shot";
    const auto& counts = shot ? m_shot_lookup_count : m_station_lookup_count;
    const auto& offsets = shot ? m_shot_lookup_offset : m_station_lookup_offset;
    auto c = counts.find(id);
    auto o = offsets.find(id);
    if (c == counts.end() || o == offsets.end()) {
        if (shot) {
            std::cout << "Seismic_Connection::gather ERROR m_shot_lookup_count " << m_shot_lookup_count.size()
                      << std::endl;
            std::cout << "Seismic_Connection::gather ERROR m_shot_lookup_offset " << m_shot_lookup_offset.size()
                      << std::endl;
        }
        Errors::handle("Bad ID", __LINE__, kSource);
        return result;
    }
    const std::string& dataFile = shot ? m_shot_data_file : m_station_data_file;
    const int64_t length = c->second, offset = o->second;
    // A lookup entry is checked against the data file before the read buffer grows for it.
    const int64_t fileSize = fileLength(dataFile);
    // The offset is tested against the file size first, so the subtraction cannot go negative, and
    // offset + length, which could overflow, is never formed. With a file of 1000 bytes and offset
    // 900, a length of 100 passes and 101 is refused.
    if (length <= 0 || offset < 0 || fileSize < 0 || offset > fileSize || length > fileSize - offset) {
        Errors::handle("gather record outside the data file: " + dataFile, __LINE__, kSource);
        return result;
    }
    const auto& traces = m_trace_table;
    const bool verbose = m_verbose;

    auto buffer = Buffer::instance(static_cast<uint64_t>(length + 20000));
    buffer->m_position = 0;
    if (!QuandorFileSystem::singleton().buffer_read_fill_buffer(dataFile, static_cast<uint64_t>(offset),
                                                                static_cast<uint64_t>(length), buffer, false))
        return result;
    // Decoding starts at the record's first byte, wherever the read left the position.
    buffer->m_position = 0;
    auto decoded = Gather::prestack_gather_extract(buffer);
    if (!decoded)
        return result;
    // A table kept open since before a pick import was stopped is settled before its rows are
    // read; one that cannot be settled gives no gather rather than a half-written one.
    if (traces && !traces->settleJournal())
        return Gather::instance();
    result = decoded;
    // The range has the same ID at both ends, so it picks one gather's rows: order "Shot" and ID
    // 1042 ask for "ShotID" from 1042 to 1042, and "StationID" is the other key for the headers.
    // Without a table or rows the decoded gather is still stamped and returned.
    auto rows = traces ? traces->table_int64(order + "ID", id, id, true, verbose) : nullptr;
    if (rows)
        Tools_Gather::add_trace_table_headers(result, rows, shot ? "StationID" : "ShotID", verbose);

    stamp_and_convert(result, convert);
    return result;
}

void Seismic_Connection::trace_table_load()
{
    load_trace_rows(m_trace_table);
}

void Seismic_Connection::trace_table_add_column(const std::string&, int32_t)
{
}

void Seismic_Connection::trace_table_reload(const std::shared_ptr<DiskTable>& reopened)
{
    reload_trace_table(m_trace_table, reopened);
}

void Seismic_Connection::stored_picks(const std::shared_ptr<Gather>& gather, const std::string& name,
                                std::vector<double>& stored)
{
    read_stored_picks(m_trace_table, gather, name, stored);
}

std::vector<std::string> Seismic_Connection::pick_versions()
{
    return pick_columns(m_trace_table);
}

std::vector<std::string> Seismic_Connection::trace_columns()
{
    return all_columns(m_trace_table);
}

std::vector<int> Seismic_Connection::update_trace_column(const std::shared_ptr<Gather>& gather,
                                                         const std::string& name, std::string* refusal)
{
    return write_picks(m_trace_table, gather, name, refusal);
}

std::string Seismic_Connection::update_trace_column(const std::shared_ptr<StreamBatchPickData_File>& picks)
{
    return write_batch_picks(m_trace_table, picks);
}

void Seismic_Connection::analysis_disk_table_extract_dt()
{
    extract_analysis(m_trace_table, true);
}

void Seismic_Connection::analysis_disk_table_extract_tomo()
{
    extract_analysis(m_trace_table, false);
}

// Subfolder names, in the form load_dxdy takes.
std::vector<std::string> Seismic_Connection::dxdy_list()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!m_loaded)
        return {};
    return QuandorFileSystem::singleton().subdirs(m_path + "/DX_DY_Sorts");
}

// Opens a sort once and keeps it. dxdy_map and dxdy_gather call this with m_mutex already held,
// which works because the mutex is recursive.
bool Seismic_Connection::load_dxdy(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (m_dxdy_sorts.count(name))
        return true;
    // Checked before the name becomes part of a path.
    if (!m_loaded || !QuandorFileSystem::name_valid(name))
        return false;
    const std::string folder = m_path + "/DX_DY_Sorts/" + name;
    if (!QuandorFileSystem::singleton().path_exists(folder))
        return false;
    m_dxdy_sorts[name] = std::make_shared<DXDY_Sort>(folder, false);
    return true;
}

std::shared_ptr<DeltaX_DeltaY_Sort_Map> Seismic_Connection::dxdy_map(const std::string& name)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!load_dxdy(name))
        return {};
    return m_dxdy_sorts[name]->m_foldMap;
}

std::shared_ptr<Gather> Seismic_Connection::dxdy_gather(double dx, double dy, const std::string& name)
{
    std::shared_ptr<Gather> g;
    std::shared_ptr<DiskTable> traces;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!load_dxdy(name))
            return Gather::instance();
        auto& sort = *m_dxdy_sorts[name];
        // The bin size divides both distances below.
        if (sort.m_binSize <= 0)
            return Gather::instance();
        // Distances become signed bin indices: with a bin size of 50, dx = 130 gives 2.6 and so
        // bin 3, and -130 gives bin -3.
        g = sort.gather(nearestIndex(dx / sort.m_binSize), nearestIndex(dy / sort.m_binSize));
        if (!g || g->traceCount() == 0)
            return g ? g : Gather::instance();
        // This copy, taken under the lock, keeps the table alive for the picks once the lock is
        // released.
        traces = m_trace_table;
    }
    // The picks are laid without the connection's lock (see gather): a writer of this process
    // takes it under the table's exclusive lock.
    stamp_and_convert(g, true);
    if (traces)
        traces->gather_add_picks(g);
    return g;
}

// The folder name comes from the manager's values, not from the name argument: bin size 50 and
// maximum offset 6000 give binsize_50____offset_6000.
bool Seismic_Connection::dxdy_create(const std::shared_ptr<DeltaX_DeltaY_Sort_Manager>& manager, const std::string&)
{
    std::string folder;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!m_loaded || !manager)
            return false;
        QuandorFileSystem::singleton().path_create(m_path + "/DX_DY_Sorts");
        char name[96];
        std::snprintf(name, sizeof name, "binsize_%d____offset_%d", manager->m_binSize, manager->m_maxOffset);
        folder = m_path + "/DX_DY_Sorts/" + name;
    }
    // Built after the lock is released, so a long build does not hold up other calls. The new sort
    // is not put in m_dxdy_sorts; load_dxdy opens it from its folder when it is asked for.
    DXDY_Sort sort(folder, true);
    return sort.build(manager);
}

} // namespace Velmora
