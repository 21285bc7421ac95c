#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Velmora {

class Buffer;
class Interpolator2D;
class Table;

// One SQLite connection, opened at construction and kept until destruction: the access object
// of databases that live as long as their connection (":memory:" above all). Offers the same
// families as SqliteShared on its own connection; without a connection every operation reports
// "bad db" and answers empty. No operation leaves a transaction open, and the connection cannot
// reach other database files whatever SQL it is handed.
class SqliteWrapper {
public:
    explicit SqliteWrapper(const std::string& path);
    virtual ~SqliteWrapper();

    SqliteWrapper(const SqliteWrapper&) = delete;
    SqliteWrapper& operator=(const SqliteWrapper&) = delete;

    bool valid() const { return m_db != nullptr; }

    // ---- statements ---------------------------------------------------------------------------
    bool runUpdate(const std::string& sql);
    // The same for a user's statement: a failure reports nothing and hands SQLite's message back.
    bool runUpdate(const std::string& sql, std::string& message);
    // With the continue flag a failing statement is passed over and the others are committed.
    bool runUpdates(const std::vector<std::string>& sqls, bool continueOnError);
    void prepTempChar(const std::string& text);
    std::string binSql(const std::string& column, int32_t centre, int32_t width);

    // ---- schema -------------------------------------------------------------------------------
    std::vector<std::string> tables();
    bool hasTable(const std::string& table);
    std::vector<std::string> columns(const std::string& table);
    bool hasColumn(const std::string& table, const std::string& column);
    void addColumn(const std::string& table, const std::string& column, int32_t type);
    void confirmColumn_Int(const std::string& table, const std::string& column, int32_t defaultValue);
    void confirmColumn_Float64(const std::string& table, const std::string& column, double defaultValue);
    void confirmStandardGeometryColumns();
    void updateTextColumn(const std::string& table, const std::string& column, const std::string& text,
                          int32_t rowID);
    bool update_double(const std::string& table, const std::string& column, int64_t rowID, double value);
    bool update_int64(const std::string& table, const std::string& column, int64_t rowID, int64_t value);
    void createIndex(const std::string& table, const std::string& column);
    void dropIndex(const std::string& table, const std::string& column);
    int64_t rowCount(const std::string& table);
    int32_t getColumnMax(const std::string& table, const std::string& column);
    std::vector<std::string> columns_intersection(const std::string& table, const std::string& other);

    // ---- tables -------------------------------------------------------------------------------
    void createTable(std::shared_ptr<Table> table, bool includeKilled);
    void appendTable(std::shared_ptr<Table> table, bool includeKilled);
    void createTable_Basic();
    void appendTable_Basic(std::shared_ptr<Table> table);
    // Never null. Integers arrive in Int32 columns (low 32 bits); NULL and BLOB values store
    // nothing.
    std::shared_ptr<Table> extractData(const std::string& name, const std::string& query);
    // For a user's query: integers arrive in Int64 columns (nothing cut), a failure reports
    // nothing and hands SQLite's message back (empty after success).
    std::shared_ptr<Table> extractData(const std::string& name, const std::string& query, std::string& message);
    void updateColumn(std::shared_ptr<Table> table, const std::string& tableName, const std::string& valueColumn,
                      const std::string& keyColumn);

    // ---- averages and interpolation input -----------------------------------------------------
    double computeAverage(const std::vector<std::string>& tableNames, const std::string& column, bool skipKilled,
                          double minimum, double maximum, int32_t& count);
    std::shared_ptr<Interpolator2D> prepareSpatialInterpolator(const std::string& x, const std::string& y,
                                                               const std::string& value,
                                                               const std::vector<std::string>& tableNames,
                                                               bool skipKilled);

    // ---- buffers ------------------------------------------------------------------------------
    void saveBuffer(int32_t id, std::shared_ptr<Buffer> buffer);
    std::shared_ptr<Buffer> readBuffer(int32_t id);

    // ---- state --------------------------------------------------------------------------------
    std::recursive_mutex m_mutex;
    std::string m_path;
    // Opened without SQLite's own lock: used only under m_mutex, as every operation here does.
    sqlite3* m_db = nullptr;
    std::unique_ptr<char[]> m_tempChar;
    uint64_t m_tempCharCapacity = 0;

private:
    bool checkDb();
    bool exec(const std::string& sql, std::string& message);
    void rollback();
    // Opens a transaction by the statement given; on failure reports the failure text with
    // SQLite's message at the caller's line and rolls back.
    bool begin(const char* statement, const std::string& failure, int line);
    // Ends the open transaction, reporting and rolling back as begin does.
    bool commit(const std::string& failure, int line);
    // Reads of this connection, for the helpers that both access objects share.
    std::function<std::shared_ptr<Table>(const std::string&, const std::string&)> extractor();
    bool runBound(const std::string& sql, const std::function<void(sqlite3_stmt*)>& bind);
    // Adds a column with the definition given unless the table has it.
    void confirmColumn(const std::string& table, const std::string& column, const std::string& definition);
    // Sets one column of the row whose key (the table's name plus "ID") is rowID; bindValue binds
    // the value as parameter 1.
    bool updateRow(const std::string& table, const std::string& column, int64_t rowID,
                   const std::function<void(sqlite3_stmt*)>& bindValue);
};

} // namespace Velmora
