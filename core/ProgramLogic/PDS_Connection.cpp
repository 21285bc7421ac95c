#include "ProgramLogic/PDS_Connection.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Tables/Table.h"

#include <iostream>

namespace Velmora {

PDS_Connection::PDS_Connection(std::shared_ptr<Table> shots, std::shared_ptr<Table> stations,
                               std::shared_ptr<DataStore> store)
    : Base_Connection(std::move(shots), std::move(stations), std::move(store))
{
}

PDS_Connection::~PDS_Connection() = default;

void PDS_Connection::threaded_load()
{
    if (m_loadStarted)
        return;
    m_loadStarted = true;
    std::cout << "PDS_Connection::PDS_Connection " << " " << m_store->value_get(WG::Path, "") << " m_line_shift_shot "
              << m_store->value_getInt64(WG::LineShiftShot, 0) << " m_line_shift_station "
              << m_store->value_getInt64(WG::LineShiftStation, 0) << std::endl;
    if (!load_dataset(m_path, m_shot_table, m_station_table, m_trace_table))
        return;
    m_loaded = true;
}

void PDS_Connection::load_gather()
{
    load_gather_from(m_shot_table, m_station_table);
}

std::shared_ptr<Gather> PDS_Connection::part_gather(int64_t id, const std::string& order)
{
    return part_gather_from(m_shot_table, m_station_table, id, order);
}

std::shared_ptr<Gather> PDS_Connection::gather(int64_t row, bool convert, const std::string& order)
{
    auto result = Gather::instance();
    int64_t id = 0;
    std::shared_ptr<DiskTable> traces;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (!gather_id(m_shot_table, m_station_table, row, order, id))
            return result;
        traces = m_trace_table;
    }
    // The rows are read without the connection's lock, as the seismic connection reads them: a
    // writer of this process (a batch run's picks) takes that lock under the table's exclusive
    // one, and a reading that waited for the table holding it would hold the writer up for ever.
    // As there, a stopped pick import is settled before the rows are read.
    if (!traces || !traces->settleJournal())
        return result;
    auto rows = traces->table_int64(order + "ID", id, id, true, m_verbose);
    if (!rows || rows->row_count() == 0)
        return result;
    const size_t n = rows->row_count();
    for (size_t k = 0; k < n; ++k)
        result->appendTrace();
    for (size_t c = 0; c < rows->column_count(); ++c) {
        const int32_t type = rows->column_datatype(c);
        const bool integer = type == DataType::Int32 || type == DataType::Int64;
        const int32_t slot = result->m_dictionary->index("Trace", rows->column_name(c), integer ? 3 : 6);
        for (size_t k = 0; k < n; ++k) {
            auto trace = result->getTrace(static_cast<int>(k), false);
            if (integer)
                trace->putHeader_Int64(slot, rows->getInt64(k, c));
            else
                trace->putHeader_Double(slot, rows->getDouble(k, c));
        }
    }
    stamp_and_convert(result, convert);
    return result;
}

void PDS_Connection::trace_table_load()
{
    load_trace_rows(m_trace_table);
}

void PDS_Connection::trace_table_add_column(const std::string&, int32_t)
{
}

void PDS_Connection::trace_table_reload(const std::shared_ptr<DiskTable>& reopened)
{
    reload_trace_table(m_trace_table, reopened);
}

void PDS_Connection::stored_picks(const std::shared_ptr<Gather>& gather, const std::string& name,
                                std::vector<double>& stored)
{
    read_stored_picks(m_trace_table, gather, name, stored);
}

std::vector<std::string> PDS_Connection::pick_versions()
{
    return pick_columns(m_trace_table);
}

std::vector<std::string> PDS_Connection::trace_columns()
{
    return all_columns(m_trace_table);
}

// Header-only datasets keep picks too: they are written back as for a seismic dataset, so that
// the merge clears only the flags of traces that reached a trace table.
std::vector<int> PDS_Connection::update_trace_column(const std::shared_ptr<Gather>& gather,
                                                     const std::string& name, std::string* refusal)
{
    return write_picks(m_trace_table, gather, name, refusal);
}

std::string PDS_Connection::update_trace_column(const std::shared_ptr<StreamBatchPickData_File>& picks)
{
    return write_batch_picks(m_trace_table, picks);
}

void PDS_Connection::analysis_disk_table_extract_dt()
{
    extract_analysis(m_trace_table, true);
}

void PDS_Connection::analysis_disk_table_extract_tomo()
{
    extract_analysis(m_trace_table, false);
}

std::vector<std::string> PDS_Connection::dxdy_list()
{
    return {};
}

std::shared_ptr<Gather> PDS_Connection::dxdy_gather(double, double, const std::string&)
{
    return Gather::instance();
}

std::shared_ptr<DeltaX_DeltaY_Sort_Map> PDS_Connection::dxdy_map(const std::string&)
{
    return {};
}

bool PDS_Connection::dxdy_create(const std::shared_ptr<DeltaX_DeltaY_Sort_Manager>&, const std::string&)
{
    // A header-only dataset has no samples to sort.
    return false;
}

} // namespace Velmora
