/*
 * Gives callers a dataset's loading, pick, sort and gather calls through the Base_Connection
 * interface, over shot and station tables plus a trace table on disk. The constructor is given the
 * first two; the trace table is no argument of it, and trace_table() hands it out. The tables are
 * shared pointers, so a caller may hold one beyond the connection's life.
 */
#pragma once

#include "ProgramLogic/Base_Connection.h"

namespace Velmora {

// The connection to a header-only dataset: its gathers are built from trace-table rows alone,
// so their traces carry headers and picks but no samples; it has no dx/dy sorts.
class PDS_Connection : public Base_Connection {
public:
    PDS_Connection(std::shared_ptr<Table> shots, std::shared_ptr<Table> stations, std::shared_ptr<DataStore> store);
    ~PDS_Connection() override;

    void trace_table_load() override;
    void trace_table_add_column(const std::string& name, int32_t type) override;
    void analysis_disk_table_extract_dt() override;
    void analysis_disk_table_extract_tomo() override;
    std::vector<std::string> pick_versions() override;
    std::vector<std::string> trace_columns() override;
    // Returns the pointer held at the time of the call: a caller that keeps it goes on with the
    // same table even if m_trace_table is later set to another.
    std::shared_ptr<DiskTable> trace_table() override { return m_trace_table; }
    void trace_table_reload(const std::shared_ptr<DiskTable>& reopened) override;
    void stored_picks(const std::shared_ptr<Gather>& gather, const std::string& name,
                      std::vector<double>& stored) override;
    // refusal may be null, and is by default, so an override has to test it before writing through
    // it.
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

    std::string m_path;
    std::shared_ptr<Table> m_shot_table;
    std::shared_ptr<Table> m_station_table;
    std::shared_ptr<DiskTable> m_trace_table;
};

} // namespace Velmora
