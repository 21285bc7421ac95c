#pragma once

#include "ProgramLogic/Base_Connection.h"
#include "ProgramLogic/Program_Connection_Table.h"

#include <map>

namespace Velmora {

class Buffer;
class DXDY_Sort;

// The connection to a dataset with samples: gathers come as one positioned read of their
// compressed record, their trace rows through the trace table's ID lookups. gather() takes no
// m_mutex: the lookups, the tables and the file names it reads are set by threaded_load() and
// only read afterwards (see Base_Connection); the positioned read and the decoding run in a
// buffer of the call's own, the trace rows under the trace table's own lock and the ID conversion
// under the maps' own, so one connection serves several gathers at once.
class Seismic_Connection : public Base_Connection {
public:
    Seismic_Connection(std::shared_ptr<Table> shots, std::shared_ptr<Table> stations, std::shared_ptr<DataStore> store);
    ~Seismic_Connection() override;

    void trace_table_load() override;
    void trace_table_add_column(const std::string& name, int32_t type) override;
    void analysis_disk_table_extract_dt() override;
    void analysis_disk_table_extract_tomo() override;
    std::vector<std::string> pick_versions() override;
    std::vector<std::string> trace_columns() override;
    std::shared_ptr<DiskTable> trace_table() override { return m_trace_table; }
    void trace_table_reload(const std::shared_ptr<DiskTable>& reopened) override;
    void stored_picks(const std::shared_ptr<Gather>& gather, const std::string& name,
                      std::vector<double>& stored) override;
    std::vector<int> update_trace_column(const std::shared_ptr<Gather>& gather, const std::string& name,
                                         std::string* refusal = nullptr) override;
    std::string update_trace_column(const std::shared_ptr<StreamBatchPickData_File>& picks) override;
    void threaded_load() override;
    std::vector<std::string> dxdy_list() override;
    std::shared_ptr<Gather> dxdy_gather(double dx, double dy, const std::string& name) override;
    std::shared_ptr<DeltaX_DeltaY_Sort_Map> dxdy_map(const std::string& name) override;
    bool dxdy_create(const std::shared_ptr<DeltaX_DeltaY_Sort_Manager>& manager, const std::string& name) override;
    std::shared_ptr<Gather> gather(int64_t row, bool convert, const std::string& order) override;
    void load_gather() override;
    std::shared_ptr<Gather> part_gather(int64_t id, const std::string& order) override;

    bool load_dxdy(const std::string& name);

    std::shared_ptr<Buffer> m_read_buffer;
    std::string m_shot_data_file, m_shot_offset_file, m_shot_count_file;
    std::string m_station_data_file, m_station_offset_file, m_station_count_file;
    // Gather ID → offset and length of its record in the data file.
    Connection_IdMap m_shot_lookup_offset, m_shot_lookup_count;
    Connection_IdMap m_station_lookup_offset, m_station_lookup_count;
    std::string m_path;
    std::shared_ptr<Table> m_shot_table;
    std::shared_ptr<Table> m_station_table;
    std::shared_ptr<DiskTable> m_trace_table;
    std::map<std::string, std::shared_ptr<DXDY_Sort>> m_dxdy_sorts;
};

} // namespace Velmora
