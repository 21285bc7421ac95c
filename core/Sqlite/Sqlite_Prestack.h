#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Velmora {

class Gather;
class StreamBatchPickData_File;
class Table;

// The read and pick-write view of one prestack database (the SQLite file written next to an
// exported SEG-Y file). Validity is decided once at construction: the file must hold "Shot",
// "Station" and "Trace", and neither geometry table may repeat an ID (m_refusal names the
// repeat); the shot and station geometry is then kept in memory with prepared ID maps. Trace queries and gather reads always go to the file through SqliteShared.
class Sqlite_Prestack {
public:
    explicit Sqlite_Prestack(const std::string& path);
    ~Sqlite_Prestack();

    Sqlite_Prestack(const Sqlite_Prestack&) = delete;
    Sqlite_Prestack& operator=(const Sqlite_Prestack&) = delete;

    // ---- trace table --------------------------------------------------------------------------
    std::shared_ptr<Table> trace_table(int decimation);
    std::shared_ptr<Table> trace_table(int decimation, int64_t first, int64_t last);
    std::shared_ptr<Table> trace_table(const std::vector<std::string>& columns, int decimation);
    std::shared_ptr<Table> trace_table(const std::vector<std::string>& columns, int decimation, int64_t first,
                                       int64_t last);
    std::vector<std::string> trace_table_columns(const std::string& unused);
    void trace_table_add_column(const std::string& name, int32_t type, bool unused, int32_t intDefault,
                                float floatDefault);
    // True once the flagged values are in the file.
    bool trace_table_update_column(std::shared_ptr<Gather> gather, const std::string& column, int32_t databaseID);
    // Batch picks are not written through this view.
    void trace_table_update_column(std::shared_ptr<StreamBatchPickData_File> picks);

    // ---- gathers ------------------------------------------------------------------------------
    std::shared_ptr<Gather> gather_shot(int64_t id, bool withSamples, bool withGeometry);
    std::shared_ptr<Gather> gather_station(int64_t id, bool withSamples, bool withGeometry);

    // ---- state --------------------------------------------------------------------------------
    std::recursive_mutex m_mutex;
    bool m_valid = false;
    std::string m_refusal;
    int64_t m_trace_count = 0;
    std::string m_path;
    std::shared_ptr<Table> m_shotTable;
    int64_t m_shotIDMin = 10000000;
    int64_t m_shotIDMax = -10000000;
    std::shared_ptr<Table> m_stationTable;
    int64_t m_stationIDMin = 10000000;
    int64_t m_stationIDMax = -10000000;

private:
    std::shared_ptr<Gather> gather(const std::string& kind, int64_t id, bool withSamples, bool withGeometry);
    std::string selectPart(const std::vector<std::string>& columns) const;
};

} // namespace Velmora
