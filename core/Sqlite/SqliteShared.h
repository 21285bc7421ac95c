#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Velmora {

class Buffer;
class Gather;
class Interpolator2D;
class Table;

// The process-wide SQLite access object. It addresses database files by path: every operation
// opens the file, does its work and closes it, so that windows and jobs in other processes can
// share the file. One recursive mutex serialises all its work in the process, busy waits
// included. Writes take the write lock at their start ("BEGIN IMMEDIATE TRANSACTION") and keep
// all or nothing of one call. Values always go in as bound parameters and names as quoted
// identifiers; statements handed over whole by callers run as written, on a connection that
// cannot reach other files.
class SqliteShared {
public:
    SqliteShared();
    virtual ~SqliteShared();

    SqliteShared(const SqliteShared&) = delete;
    SqliteShared& operator=(const SqliteShared&) = delete;

    static SqliteShared& singleton();

    // ---- statements ---------------------------------------------------------------------------
    bool runUpdate(const std::string& path, const std::string& sql);
    // The same for a user's statement: a failure reports nothing and hands SQLite's message back.
    bool runUpdate(const std::string& path, const std::string& sql, std::string& message);
    // The flag has no effect.
    bool runUpdates(const std::string& path, const std::vector<std::string>& sqls, bool flag);
    // Writes the pending trace-column updates; true only once they are committed (or when there
    // is nothing to write).
    bool execute_bulk_updates(const std::string& path, bool doubles);
    void prepTempChar(const std::string& text);
    std::string binSql(const std::string& column, int32_t centre, int32_t width);

    // ---- schema -------------------------------------------------------------------------------
    std::vector<std::string> tables(const std::string& path);
    bool hasTable(const std::string& path, const std::string& table);
    std::vector<std::string> columns(const std::string& path, const std::string& table);
    bool hasColumn(const std::string& path, const std::string& table, const std::string& column);
    void addColumn(const std::string& path, const std::string& table, const std::string& column, int32_t type);
    void confirmColumn_Int(const std::string& path, const std::string& table, const std::string& column,
                           int32_t defaultValue);
    void confirmColumn_Float64(const std::string& path, const std::string& table, const std::string& column,
                               double defaultValue);
    void confirmStandardGeometryColumns(const std::string& path);
    void updateTextColumn(const std::string& path, const std::string& table, const std::string& column,
                          const std::string& text, int32_t rowID);
    bool update_double(const std::string& path, const std::string& table, const std::string& column,
                       int64_t rowID, double value);
    bool update_int64(const std::string& path, const std::string& table, const std::string& column,
                      int64_t rowID, int64_t value);
    void createIndex(const std::string& path, const std::string& table, const std::string& column);
    void dropIndex(const std::string& path, const std::string& table, const std::string& column);
    int64_t rowCount(const std::string& path, const std::string& table);
    int32_t getColumnMax(const std::string& path, const std::string& table, const std::string& column);
    std::vector<std::string> columns_intersection(const std::string& path, const std::string& table,
                                                  const std::string& other);

    // ---- tables -------------------------------------------------------------------------------
    void createTable(const std::string& path, std::shared_ptr<Table> table, bool includeKilled);
    void appendTable(const std::string& path, std::shared_ptr<Table> table, bool includeKilled);
    void createTable_Basic(const std::string& path);
    void appendTable_Basic(const std::string& path, std::shared_ptr<Table> table);
    // Never null: a table of the asked name, without rows when nothing could be read.
    std::shared_ptr<Table> extractData(const std::string& path, const std::string& name, const std::string& query);
    // The same for a user's query: a failure reports nothing and hands SQLite's message back
    // (empty after success).
    std::shared_ptr<Table> extractData(const std::string& path, const std::string& name, const std::string& query,
                                       std::string& message);
    void updateColumn(const std::string& path, std::shared_ptr<Table> table, const std::string& tableName,
                      const std::string& valueColumn, const std::string& keyColumn);

    // ---- averages and interpolation input -----------------------------------------------------
    double computeAverage(const std::string& path, const std::vector<std::string>& tableNames,
                          const std::string& column, bool skipKilled, double minimum, double maximum,
                          int32_t& count);
    std::shared_ptr<Interpolator2D> prepareSpatialInterpolator(const std::string& path, const std::string& x,
                                                               const std::string& y, const std::string& value,
                                                               const std::vector<std::string>& tableNames,
                                                               bool skipKilled);

    // ---- gathers and buffers ------------------------------------------------------------------
    void gather_table_create(const std::string& path, const std::string& kind);
    void gather_table_append(const std::string& path, std::shared_ptr<Gather> gather);
    std::shared_ptr<Gather> gather_table_read(const std::string& path, const std::string& kind, int32_t key);
    std::shared_ptr<Gather> gather_no_seismic(const std::string& path, const std::string& kind, int32_t key);
    std::shared_ptr<Buffer> gather_buffer(const std::string& name, bool reset);
    // True once the flagged values are committed; the flags are cleared only then.
    bool gather_update_trace_column(const std::string& path, std::shared_ptr<Gather> gather,
                                    const std::string& column, int32_t databaseID);
    void buffer_table_create(const std::string& path);
    void buffer_save(const std::string& path, const std::string& label, std::shared_ptr<Buffer> buffer);
    std::shared_ptr<Buffer> buffer_read(const std::string& path, const std::string& label);
    std::vector<std::string> buffer_entry_list(const std::string& path);
    void test_large(const std::string& path, int64_t rowsPerBlock, int32_t blockCount, bool index);

    // Sample coding of the gather tables: one trace's int16 codes on its own range [lo, hi].
    static void code_trace(const float* samples, int64_t available, int64_t count, int16_t* codes, float& lo,
                           float& hi);
    static float decode_sample(int16_t code, float lo, float hi);

    // ---- state --------------------------------------------------------------------------------
    std::recursive_mutex m_mutex;

    // Scratch text through which paths and statements reach SQLite.
    std::unique_ptr<char[]> m_tempChar;
    uint64_t m_tempCharCapacity = 0;

    // Pending trace-column updates, one entry per trace row.
    std::vector<std::string> m_bulkColumn;
    std::vector<int64_t> m_bulkValueInt64;
    std::vector<double> m_bulkValueDouble;
    std::vector<int64_t> m_bulkCounter;

    // Scratch buffers of the gather operations, by name.
    std::map<std::string, std::shared_ptr<Buffer>> m_gatherBuffers;

private:
    friend class SqliteGatherWriter;

    enum class Begin { Ok, Busy, Failed };

    // ---- gather rows, shared by gather_table_append and the batch writer ----------------------
    // The row of a gather in its "<kind>Gather" table; its blobs wait in the scratch buffers.
    struct GatherRow {
        int32_t key = -1;
        int32_t traceCount = 0;
        int64_t sampleCount = 0;
        double sampleInterval = 0.0;
    };
    static std::string gather_table_sql(const std::string& kind);
    static std::string gather_insert_sql(const std::string& kind);
    // "Shot" or "Station" when every trace has the same one, else empty (as for no traces).
    static std::string gather_kind(const std::shared_ptr<Gather>& gather);
    // Copies the gather's shot and station keys into its trace headers and codes its row; false
    // (with the printed lines) when its key is missing.
    bool gather_row(const std::shared_ptr<Gather>& gather, const std::string& kind, GatherRow& row);
    // Binds the row and the scratch blobs in place and steps; a failure is reported.
    bool gather_row_insert(sqlite3* db, sqlite3_stmt* stmt, const GatherRow& row);
    // Binds and steps every row of the table (the killed ones only when asked) through the
    // prepared sqlite_insert_sql; the first failing row is shown and reported.
    bool table_rows_insert(sqlite3* db, sqlite3_stmt* stmt, Table& table, const std::vector<int32_t>& types,
                           bool includeKilled, const std::string& sql);
    void table_rows_failed(Table& table, uint64_t row, const std::string& sql, const std::string& message);

    sqlite3* open(const std::string& path);
    void close(sqlite3* db);
    Begin beginWrite(sqlite3* db, int32_t pauseMs);
    // A connection inside its write transaction, or null (the note printed when the write lock
    // stayed busy, unless empty).
    sqlite3* openWrite(const std::string& path, int32_t pauseMs, const std::string& busyNote);
    // Commits, trying again after a busy answer up to busyRetries times (without limit when
    // negative); a failure is reported at the caller's line.
    bool endWrite(sqlite3* db, int32_t busyRetries, int line);
    // Runs one statement text, repeating it while busy; reports a failure.
    bool execStatement(sqlite3* db, const std::string& sql);
    // Runs the statement with the busy repeats; on failure SQLite's message is in text.
    bool execQuiet(sqlite3* db, const std::string& sql, std::string& text);
    std::shared_ptr<Table> extractWith(const std::string& path, const std::string& name, const std::string& query,
                                       std::string* message);
    // The rows of a query on an open connection added to table, by the rules of extractData.
    void extractOn(sqlite3* db, const std::string& path, const std::string& query, Table& table,
                   std::string* message);
    // The reading rule: preparation and first step repeated while busy or locked. Returns the
    // statement positioned on its first step result (in firstStep), or null.
    sqlite3_stmt* prepareRead(sqlite3* db, const std::string& query, int& firstStep, bool& prepared);
    // Adds a column with the definition given unless the table has it.
    void confirmColumn(const std::string& path, const std::string& table, const std::string& column,
                       const std::string& definition);
    // Sets one column of the row whose key (the table's name plus "ID") is rowID; bindValue binds
    // the value as parameter 1.
    bool updateRow(const std::string& path, const std::string& table, const std::string& column, int64_t rowID,
                   const std::function<void(sqlite3_stmt*)>& bindValue);
    // One bound statement in its own write transaction, by the rules of runUpdates.
    bool runBound(const std::string& path, const std::string& sql, const std::function<void(sqlite3_stmt*)>& bind);
};

} // namespace Velmora
