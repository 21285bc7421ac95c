/*
 * Appends gathers and table rows to one SQLite file in large transactions. An append calls begin,
 * which takes the shared mutex, opens the connection if needed, starts a transaction and lists the
 * tables; commit ends the transaction and lets the mutex go. Statements stay prepared across
 * transactions, while the table and column lists are renewed with each one. A failed commit is
 * remembered in m_failed and comes out of finish, which the destructor also runs.
 */
#include "Sqlite/SqliteGatherWriter.h"

#include "Shared/Base/Errors.h"
#include "Shared/Tables/Table.h"
#include "Sqlite/SqliteShared.h"
#include "Sqlite/SqliteSupport.h"

#include <sqlite3.h>

namespace Velmora {

namespace {

const char* const kSource = "Sqlite/sqlitegatherwriter";

void report(const std::string& message, int line)
{
    Errors::handle(message, line, kSource);
}

// The texts of one column of a query's rows.
std::vector<std::string> texts(sqlite3* db, const std::string& sql, int column)
{
    // A NULL text is left out, and a query that cannot be prepared gives an empty list.
    std::vector<std::string> out;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite_prepare_repeating(db, sql.c_str(), stmt) == SQLITE_OK && stmt) {
        while (sqlite3_step(stmt) == SQLITE_ROW)
            if (const unsigned char* text = sqlite3_column_text(stmt, column))
                out.emplace_back(reinterpret_cast<const char*>(text));
    }
    sqlite3_finalize(stmt);
    return out;
}

} // namespace

// The lock is bound to the mutex without taking it; begin does that. A count below 1 becomes 1.
SqliteGatherWriter::SqliteGatherWriter(const std::string& path, int32_t gathersPerTransaction)
    : m_shared(SqliteShared::singleton()), m_path(path), m_perTransaction(std::max<int32_t>(1, gathersPerTransaction)),
      m_lock(m_shared.m_mutex, std::defer_lock)
{
}

SqliteGatherWriter::~SqliteGatherWriter()
{
    finish();
}

bool SqliteGatherWriter::begin()
{
    if (m_inTransaction)
        return true;
    // Stays locked when begin returns true, until commit; the failing paths below unlock it.
    m_lock.lock();
    if (!m_db)
        m_db = m_shared.open(m_path);
    if (m_db) {
        const auto begun = m_shared.beginWrite(m_db, 10);
        if (begun == SqliteShared::Begin::Ok) {
            m_inTransaction = true;
            m_gathers = 0;
            // Another connection may have changed the schema between transactions.
            m_tables = texts(m_db, "SELECT name FROM sqlite_master WHERE type = 'table'", 0);
            m_columns.clear();
            return true;
        }
        if (begun == SqliteShared::Begin::Busy)
            Errors::printLine("SqliteGatherWriter busy error fileName " + m_path);
    }
    m_lock.unlock();
    return false;
}

bool SqliteGatherWriter::commit()
{
    if (!m_inTransaction)
        return true;
    const bool ended = m_shared.endWrite(m_db, 0, __LINE__);
    // The connection is kept for later transactions, so a failed end must not leave this one open.
    if (!ended)
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
    m_inTransaction = false;
    m_lock.unlock();
    return ended;
}

bool SqliteGatherWriter::finish()
{
    if (!commit())
        m_failed = true;
    // Statements go before the connection: sqlite3_close refuses to close one that still has
    // statements.
    for (auto& [sql, stmt] : m_statements)
        sqlite3_finalize(stmt);
    m_statements.clear();
    if (m_db) {
        // commit released the mutex, so closing takes it again.
        std::lock_guard<std::recursive_mutex> lock(m_shared.m_mutex);
        m_shared.close(m_db);
        m_db = nullptr;
    }
    const bool ok = !m_failed;
    // Cleared so that the next use, or the destructor's second call, starts without the old
    // failure.
    m_failed = false;
    return ok;
}

sqlite3_stmt* SqliteGatherWriter::statement(const std::string& sql)
{
    auto found = m_statements.find(sql);
    if (found != m_statements.end())
        return found->second;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite_prepare_repeating(m_db, sql.c_str(), stmt) != SQLITE_OK || !stmt) {
        sqlite3_finalize(stmt);
        return nullptr;
    }
    m_statements.emplace(sql, stmt);
    return stmt;
}

bool SqliteGatherWriter::hasTable(const std::string& table) const
{
    return sqlite_contains_ignore_case(m_tables, table);
}

const std::vector<std::string>& SqliteGatherWriter::columns(const std::string& table)
{
    auto found = m_columns.find(table);
    if (found == m_columns.end())
        found = m_columns.emplace(table, texts(m_db, "PRAGMA table_info(" + sqlite_quote(table) + ")", 1)).first;
    return found->second;
}

bool SqliteGatherWriter::exec(const std::string& sql)
{
    return m_shared.execStatement(m_db, sql);
}

void SqliteGatherWriter::appendGather(const std::shared_ptr<Gather>& gather)
{
    const std::string kind = SqliteShared::gather_kind(gather);
    if (kind.empty())
        return;
    // A full transaction is ended when the next gather comes: with a limit of 100, gather 101
    // commits the first 100. Tables appended in between share that transaction and do not count.
    if (m_inTransaction && m_gathers >= m_perTransaction && !commit())
        m_failed = true;
    if (!begin())
        return;
    ++m_gathers;
    const std::string table = kind + "Gather";
    if (!hasTable(table)) {
        const std::string sql = SqliteShared::gather_table_sql(kind);
        Errors::printLine("SqliteShared::gather_table_create " + sql);
        if (exec(sql)) {
            Errors::printLine("SqliteShared::gather_table_create OK " + sql);
            m_tables.push_back(table);
        } else {
            report("SqliteShared::gather_table_create failed ", __LINE__);
        }
    }
    SqliteShared::GatherRow row;
    if (!m_shared.gather_row(gather, kind, row))
        return;
    if (sqlite3_stmt* stmt = statement(SqliteShared::gather_insert_sql(kind)))
        m_shared.gather_row_insert(m_db, stmt, row);
    else
        report("Cannot prepare statement: " + sqlite_message(m_db), __LINE__);
}

void SqliteGatherWriter::appendTable(const std::shared_ptr<Table>& table, bool includeKilled)
{
    if (!table) {
        report("SqliteShared::createTable, table.get() == nullptr ", __LINE__);
        return;
    }
    if (!sqlite_table_names_ok(*table, {kSource, __LINE__}))
        return;
    if (!begin())
        return;
    const std::string name = table->name();
    if (!hasTable(name)) {
        if (!exec(sqlite_create_table_sql(*table))) {
            report("SqliteShared::createTable failed ", __LINE__);
            return;
        }
        m_tables.push_back(name);
        // A list cached before the table existed would be out of date.
        m_columns.erase(name);
    }
    const size_t columnCount = table->column_count();
    std::vector<int32_t> types(columnCount);
    for (size_t c = 0; c < columnCount; ++c) {
        types[c] = table->column_datatype(c);
        const std::string column = table->column_name(c);
        // SQLite ignores case in column names, so adding one that differs in case alone would
        // fail.
        if (sqlite_contains_ignore_case(columns(name), column))
            continue;
        const std::string sql = sqlite_add_column_sql(name, column, sqlite_added_column_definition(types[c]));
        if (exec(sql)) {
            // Recorded at once, so a later column of the same name is not added twice.
            m_columns[name].push_back(column);
        } else {
            report("SqliteShared::addColumn failed ", __LINE__);
            Errors::printLine(sql);
        }
    }
    const std::string sql = sqlite_insert_sql(*table);
    sqlite3_stmt* stmt = statement(sql);
    if (!stmt) {
        m_shared.table_rows_failed(*table, 0, sql, sqlite_message(m_db));
        return;
    }
    // A failing row takes back the rows of this call only, as a call of its own would.
    if (!exec("SAVEPOINT append_rows"))
        return;
    if (!m_shared.table_rows_insert(m_db, stmt, *table, types, includeKilled, sql))
        exec("ROLLBACK TO append_rows");
    // ROLLBACK TO undoes the rows but keeps the savepoint open; RELEASE removes it in both cases,
    // and the rest of the transaction stays.
    exec("RELEASE append_rows");
}

} // namespace Velmora
