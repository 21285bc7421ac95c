#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Velmora {

class Gather;
class SqliteShared;
class Table;

// Appends many gathers and their trace rows to one database file through one connection and
// statements prepared once, committing every gathersPerTransaction gathers and at finish().
// The rows, their order and the schema are those that SqliteShared::gather_table_append and
// createTable/appendTable give when called gather by gather; only the commits are fewer. The
// process-wide SQLite mutex is held through each transaction and released between them.
// Use it from one thread.
class SqliteGatherWriter {
public:
    SqliteGatherWriter(const std::string& path, int32_t gathersPerTransaction);
    ~SqliteGatherWriter();

    SqliteGatherWriter(const SqliteGatherWriter&) = delete;
    SqliteGatherWriter& operator=(const SqliteGatherWriter&) = delete;

    // As gather_table_append: the "<kind>Gather" table made when missing, then the gather's row.
    void appendGather(const std::shared_ptr<Gather>& gather);
    // As createTable: the table made when missing, missing columns added, then its rows; a
    // failing row discards the rows of this call only.
    void appendTable(const std::shared_ptr<Table>& table, bool includeKilled);
    // Commits what is pending and closes the connection; false when a commit failed.
    bool finish();

private:
    bool begin();
    bool commit();
    // Prepared once per text and kept; null (nothing reported) when SQLite refuses it.
    sqlite3_stmt* statement(const std::string& sql);
    bool hasTable(const std::string& table) const;
    const std::vector<std::string>& columns(const std::string& table);
    bool exec(const std::string& sql);

    SqliteShared& m_shared;
    std::string m_path;
    int32_t m_perTransaction;
    int32_t m_gathers = 0; // appended in the open transaction
    bool m_failed = false;
    sqlite3* m_db = nullptr;
    bool m_inTransaction = false;
    std::unique_lock<std::recursive_mutex> m_lock;
    std::map<std::string, sqlite3_stmt*> m_statements;
    // The schema as this transaction sees it.
    std::vector<std::string> m_tables;
    std::map<std::string, std::vector<std::string>> m_columns;
};

} // namespace Velmora
