#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Velmora {

class Branch;
class CrudeRayCoverage;
class DataStore;
class DeltaX_DeltaY_Sort_Manager;
class DeltaX_DeltaY_Sort_Map;
class DiskTable;
class Gather;
class Program_Connection_Table;
class StreamBatchPickData_File;
class Table;

// One dataset attached to a merge: it opens the dataset folder, maps the dataset's shot and
// station IDs onto the merge's, and serves gathers, trace rows, picks, analysis rows and dx/dy
// sorts. The merge fills the request members, runs an operation on a thread and reads the result;
// merge gathers instead ask part_gather, which touches no request member, so several threads
// may ask one connection at once.
// What a gather reads of the connection (m_loaded, m_order, m_connection_id, the dataset's tables,
// the ID maps, the gather lookups and the trace-table pointer) is set by threaded_load() and only
// read afterwards: the merge loads its connections, and joins the loading threads, before it hands
// one out or asks it for a gather. So child_of(), part_gather() and the gather reads take no
// m_mutex; the ID maps and the trace table take their own locks. m_mutex keeps guarding what is
// changed after loading: the request members, the trace rows (m_tt_*), the analysis records, the
// dx/dy sorts and the pick writes.
class Base_Connection {
public:
    Base_Connection(std::shared_ptr<Table> shots, std::shared_ptr<Table> stations, std::shared_ptr<DataStore> store);
    virtual ~Base_Connection();

    Base_Connection(const Base_Connection&) = delete;
    Base_Connection& operator=(const Base_Connection&) = delete;

    virtual void trace_table_load() = 0;
    virtual void trace_table_add_column(const std::string& name, int32_t type) = 0;
    virtual void analysis_disk_table_extract_dt() = 0;
    virtual void analysis_disk_table_extract_tomo() = 0;
    virtual std::vector<std::string> pick_versions() = 0;
    // Every column of the dataset's trace table; none when not loaded.
    virtual std::vector<std::string> trace_columns() { return {}; }
    // The dataset's trace table, for a reading of the whole merge that holds it; null if none.
    virtual std::shared_ptr<DiskTable> trace_table() { return nullptr; }
    // Returns the positions of the traces written (flagged, this connection's, a row inside the
    // trace table, the column present), so that only their flags are cleared. Where the table
    // takes none of them (it has no such column, or holds a stopped write it cannot put back
    // now), *refusal says why, for the caller to tell the user.
    virtual std::vector<int> update_trace_column(const std::shared_ptr<Gather>& gather, const std::string& name,
                                                 std::string* refusal = nullptr) = 0;
    // The batch's values written into their rows: "" when they were, else why none was (the same
    // reasons), for the caller to tell the user.
    virtual std::string update_trace_column(const std::shared_ptr<StreamBatchPickData_File>& picks) = 0;
    virtual void threaded_load() = 0;
    virtual std::vector<std::string> dxdy_list() = 0;
    virtual std::shared_ptr<Gather> dxdy_gather(double dx, double dy, const std::string& name) = 0;
    virtual std::shared_ptr<DeltaX_DeltaY_Sort_Map> dxdy_map(const std::string& name) = 0;
    // Builds the finished sort of a fed staging store in the dataset; false when none was built.
    virtual bool dxdy_create(const std::shared_ptr<DeltaX_DeltaY_Sort_Manager>& manager, const std::string& name) = 0;
    virtual std::shared_ptr<Gather> gather(int64_t row, bool convert, const std::string& order) = 0;
    virtual void load_gather() = 0;
    // The part of the merge's gather `id` (a merge ID of that order) in this dataset, as
    // load_gather leaves it in m_part_gather, but returned: no request member is read or
    // written, so several threads may ask at once, without the connection's lock (see above).
    virtual std::shared_ptr<Gather> part_gather(int64_t id, const std::string& order) = 0;
    // The trace table opened again from its folder, called with no mutex held: the opening settles
    // what a stopped pick write left, which waits for that write's folders. Null when not loaded.
    std::shared_ptr<DiskTable> trace_table_reopened();
    // That opening becomes the trace table, and the trace rows are read again from it: what another
    // process wrote (picks, new pick columns) shows from now on. Nothing when not loaded, or when
    // the table is no longer of that folder.
    virtual void trace_table_reload(const std::shared_ptr<DiskTable>& /*reopened*/) {}
    // For each trace of the gather that this connection holds, the pick `name` as the file holds
    // it now, into stored[i] (the others are left as they are).
    virtual void stored_picks(const std::shared_ptr<Gather>&, const std::string&, std::vector<double>&) {}

    void dxdy_threaded_gather();

    int32_t m_connection_id = -9999;
    std::shared_ptr<DataStore> m_store;
    std::shared_ptr<Table> m_merge_shot_table;
    std::shared_ptr<Table> m_merge_station_table;
    std::recursive_mutex m_mutex;
    std::string m_order = "error";
    bool m_loaded = false;
    // Why the dataset was refused as it loaded ("" when it was not): a table that repeats an ID
    // has no lookup, so the merge that opens the connection refuses to open.
    std::string m_refusal;
    int64_t m_trace_count = 0;
    int64_t m_line_shift_shot = 0;
    int64_t m_line_shift_station = 0;
    std::shared_ptr<Program_Connection_Table> m_shot_map;
    std::shared_ptr<Program_Connection_Table> m_station_map;
    std::vector<std::string> m_tt_columns;
    int64_t m_tt_first_row = 0;
    int64_t m_tt_last_row = -1;
    int64_t m_tt_step = 1;
    std::shared_ptr<Table> m_tt_table;
    std::shared_ptr<DiskTable> m_analysis_table;
    std::shared_ptr<Branch> m_analysis_branch;
    std::string m_analysis_pick;
    std::string m_analysis_folder;
    std::shared_ptr<Table> m_analysis_shot_table;
    std::shared_ptr<Table> m_analysis_station_table;
    int64_t m_analysis_decimation = 1;
    double m_analysis_min_offset = 0;
    double m_analysis_max_offset = 0;
    // What the last extraction read: every trace, and those without a pick of the version.
    int64_t m_analysis_traces = 0;
    int64_t m_analysis_unpicked = 0;
    std::shared_ptr<CrudeRayCoverage> m_coverage;
    std::shared_ptr<Gather> m_dxdy_gather;
    std::string m_dxdy_name;
    double m_dxdy_dx = 0;
    double m_dxdy_dy = 0;
    int64_t m_request_id = 0;
    int64_t m_request_child_id = -999;
    bool m_request_flag = true;
    std::string m_request_order;
    std::shared_ptr<Gather> m_part_gather;
    bool m_verbose = false;
    // Analysis rows gather in memory up to this many before they go to the disk table.
    int64_t m_analysis_chunk_rows = 2000000;

protected:
    // The analysis rows of one dataset: with branches for the delay-time inversion, else the
    // tomography's offset window and far-offset decimation.
    void extract_analysis(const std::shared_ptr<DiskTable>& traces, bool delayTime);
    // The loading steps both dataset kinds share: keys, folder checks, the dataset's tables, the ID
    // maps, the trace table and the coverage. False leaves the connection unloaded (one report).
    bool load_dataset(std::string& path, std::shared_ptr<Table>& shots, std::shared_ptr<Table>& stations,
                      std::shared_ptr<DiskTable>& traces);
    void load_trace_rows(const std::shared_ptr<DiskTable>& traces);
    std::vector<int> write_picks(const std::shared_ptr<DiskTable>& traces, const std::shared_ptr<Gather>& gather,
                                 const std::string& name, std::string* refusal);
    std::string write_batch_picks(const std::shared_ptr<DiskTable>& traces,
                                  const std::shared_ptr<StreamBatchPickData_File>& picks);
    std::vector<std::string> pick_columns(const std::shared_ptr<DiskTable>& traces);
    std::vector<std::string> all_columns(const std::shared_ptr<DiskTable>& traces);
    void reload_trace_table(std::shared_ptr<DiskTable>& traces, const std::shared_ptr<DiskTable>& reopened);
    // `table` is the connection's member, read under the mutex (a reload replaces it).
    void read_stored_picks(const std::shared_ptr<DiskTable>& table, const std::shared_ptr<Gather>& gather,
                           const std::string& name, std::vector<double>& stored);
    // The dataset ID of merge ID `id` of that order, when this connection is loaded, serves
    // gathers of that order and maps the ID; false otherwise. Reads only what loading set.
    bool child_of(int64_t id, const std::string& order, int64_t& child);
    void load_gather_from(const std::shared_ptr<Table>& shots, const std::shared_ptr<Table>& stations);
    std::shared_ptr<Gather> part_gather_from(const std::shared_ptr<Table>& shots, const std::shared_ptr<Table>& stations,
                                             int64_t id, const std::string& order);
    // The dataset ID of that row of the dataset's shot or station table, when this connection is
    // loaded and serves gathers of that order; false otherwise.
    bool gather_id(const std::shared_ptr<Table>& shots, const std::shared_ptr<Table>& stations, int64_t row,
                   const std::string& order, int64_t& id);
    void stamp_and_convert(const std::shared_ptr<Gather>& gather, bool convert);

    bool m_loadStarted = false;
};

} // namespace Velmora
