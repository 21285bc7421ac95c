/*
 * Runs SQL on one SQLite connection and moves rows between the database and Table, Interpolator2D
 * and Buffer objects. Writes follow one path: begin, then exec or a prepared statement, then
 * commit, with a rollback on failure. Reads of rows go through the two extractData overloads, on
 * which the schema queries are built too. The recursive mutex lets locked methods call one
 * another, as appendTable does through columns, hasTable, tables and extractData. Transactions do
 * not nest, so missing tables and columns are added before a method begins its own. After a failed
 * open m_db stays null and operations return early.
 */
#include "Sqlite/SqliteWrapper.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Tables/Interpolator2D.h"
#include "Shared/Tables/Table.h"
#include "Shared/Base/Tools_Strings.h"
#include "Sqlite/SqliteSupport.h"

#include <sqlite3.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <cstring>

namespace Velmora {

namespace {

// Source name given with every report from here, including those the shared helpers make through
// SqliteSite.
const char* const kSource = "Sqlite/sqlitewrapper";

void report(const std::string& message, int line)
{
    Errors::handle(message, line, kSource);
}

// Takes the caller's line, so that a refused name is reported at the operation that was given it.
bool namesOk(std::initializer_list<std::reference_wrapper<const std::string>> names, int line)
{
    return sqlite_names_ok(names, {kSource, line});
}

} // namespace

// The scratch buffer is allocated before the path is copied, because copying an empty text does
// not allocate one. A failed open does not throw: the object exists with a null m_db.
SqliteWrapper::SqliteWrapper(const std::string& path)
    : m_path(path), m_tempChar(new char[1000]()), m_tempCharCapacity(1000)
{
    prepTempChar(path);
    // Every operation holds m_mutex, so the connection can go without SQLite's own lock, which
    // would otherwise be taken again for every bound value and every column read.
    if (sqlite3_open_v2(m_tempChar.get(), &m_db, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_NOMUTEX,
                        nullptr) != SQLITE_OK) {
        // SQLite usually hands out a connection even when opening fails. It carries the message,
        // which must be read before the close, and it has to be closed like any other.
        report("Cannot open database: " + sqlite_message(m_db), __LINE__);
        sqlite3_close(m_db);
        m_db = nullptr;
        return;
    }
    // Must come before any SQL runs, since the ATTACH rule holds for statements prepared after it
    // is set.
    sqlite_configure_connection(m_db);
}

// Takes no lock, so no other thread may still be using the object. sqlite3_close refuses while a
// statement is left open, which is why the methods finalize theirs on every way out.
SqliteWrapper::~SqliteWrapper()
{
    if (m_db)
        sqlite3_close(m_db);
}

// The function keeps a pointer to this object and must not outlive it. It uses the overload that
// reports errors itself and returns a table even when the query fails.
SqliteExtract SqliteWrapper::extractor()
{
    return [this](const std::string& name, const std::string& sql) { return extractData(name, sql); };
}

// Tests and reports in one, for operations that have no message to hand back.
bool SqliteWrapper::checkDb()
{
    if (m_db)
        return true;
    report("bad db", __LINE__);
    return false;
}

// Needs an open connection and the mutex held by the caller. The SQL is cut at its first zero
// byte, and sqlite3_exec runs the statements in it one after another up to the first error. The
// message is overwritten each time and is empty after success.
bool SqliteWrapper::exec(const std::string& sql, std::string& message)
{
    prepTempChar(sql);
    char* text = nullptr;
    const int rc = sqlite3_exec(m_db, m_tempChar.get(), nullptr, nullptr, &text);
    message = text ? std::string(text) : std::string();
    // The error text is allocated by SQLite and must be released with its own function, which
    // accepts null.
    sqlite3_free(text);
    return rc == SQLITE_OK;
}

void SqliteWrapper::rollback()
{
    // Autocommit is off only while a transaction is open. Some errors, a full disk for one, make
    // SQLite roll back by itself, and another ROLLBACK would then just fail.
    if (!sqlite3_get_autocommit(m_db))
        sqlite3_exec(m_db, "ROLLBACK", nullptr, nullptr, nullptr);
}

// Must not be called inside an open transaction: SQLite refuses the nested BEGIN, and the rollback
// below would then discard the outer transaction's work.
bool SqliteWrapper::begin(const char* statement, const std::string& failure, int line)
{
    std::string message;
    if (exec(statement, message))
        return true;
    report(failure + message, line);
    rollback();
    return false;
}

bool SqliteWrapper::commit(const std::string& failure, int line)
{
    std::string message;
    if (exec("END TRANSACTION", message))
        return true;
    report(failure + message, line);
    // A failed END, for example while another connection is still reading, can leave the
    // transaction open. Without the rollback the next begin would fail.
    rollback();
    return false;
}

// ---- statements --------------------------------------------------------------------------------

bool SqliteWrapper::runUpdate(const std::string& sql)
{
    // Runs the SQL in a transaction of its own, so several statements in one text are stored
    // together or not at all. Statements that SQLite refuses inside a transaction, such as VACUUM,
    // cannot go this way.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!checkDb())
        return false;
    const std::string failure = "Failed to execute query " + sql + " error = ";
    // IMMEDIATE takes the write lock at the start, so a busy database shows here, before any of
    // the SQL has run.
    if (!begin("BEGIN IMMEDIATE TRANSACTION", failure, __LINE__)) {
        Errors::printLine("SqliteWrapper::runUpdate sql " + sql);
        return false;
    }
    std::string message;
    if (!exec(sql, message)) {
        report(failure + message, __LINE__);
        rollback();
        return false;
    }
    return commit(failure, __LINE__);
}

bool SqliteWrapper::runUpdate(const std::string& sql, std::string& message)
{
    // Reports nothing itself: each failure, a closed database included, goes to the caller through
    // the message. After success the message is empty, because exec rewrites it on every call.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    message.clear();
    if (!m_db) {
        message = "The database is not open";
        return false;
    }
    if (!exec("BEGIN IMMEDIATE TRANSACTION", message)) {
        rollback();
        return false;
    }
    // END runs only when the SQL succeeded, so the message is that of the step that failed. The
    // rollback does not touch it.
    if (!exec(sql, message) || !exec("END TRANSACTION", message)) {
        rollback();
        return false;
    }
    return true;
}

bool SqliteWrapper::runUpdates(const std::vector<std::string>& sqls, bool continueOnError)
{
    // One transaction for the whole list. If the second of three statements breaks a constraint,
    // continueOnError stores the first and the third; without it nothing is stored.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!checkDb())
        return false;
    if (!begin("BEGIN TRANSACTION", "Failed to execute query,  error = ", __LINE__))
        return false;
    std::string message;
    for (const auto& sql : sqls) {
        // With continueOnError the failure is passed over without a report, and the next exec
        // replaces its message.
        if (!exec(sql, message) && !continueOnError) {
            report("Failed to execute query " + sql + " error = " + message, __LINE__);
            rollback();
            return false;
        }
    }
    return commit("Failed to execute query error = ", __LINE__);
}

// Runs one statement with bound values in its own transaction. The bind function is called once,
// between preparation and step, and must neither finalize the statement nor start a transaction.
bool SqliteWrapper::runBound(const std::string& sql, const std::function<void(sqlite3_stmt*)>& bind)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!checkDb())
        return false;
    const std::string failure = "Failed to execute query " + sql + " error = ";
    if (!begin("BEGIN IMMEDIATE TRANSACTION", failure, __LINE__)) {
        Errors::printLine("SqliteWrapper::runUpdate sql " + sql);
        return false;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        report("Failed to execute query " + sql + " error = " + sqlite_message(m_db), __LINE__);
        sqlite3_finalize(stmt);
        rollback();
        return false;
    }
    bind(stmt);
    const int rc = sqlite3_step(stmt);
    // SQLITE_ROW counts as success too, as a statement with a RETURNING clause gives a row. An
    // UPDATE that matches no row ends in SQLITE_DONE and so returns true.
    if (rc != SQLITE_DONE && rc != SQLITE_ROW) {
        report("Failed to execute query " + sql + " error = " + sqlite_message(m_db), __LINE__);
        sqlite3_finalize(stmt);
        rollback();
        return false;
    }
    // Finalized before the commit, since SQLite refuses to commit while a writing statement is
    // still in progress.
    sqlite3_finalize(stmt);
    return commit(failure, __LINE__);
}

void SqliteWrapper::prepTempChar(const std::string& text)
{
    // The buffer is shared by exec and the extractData overloads, so its text holds only until the
    // next of these calls. That is enough, as a prepared statement no longer needs the SQL it was
    // made from.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    sqlite_scratch_copy(text, m_tempChar, m_tempCharCapacity);
}

std::string SqliteWrapper::binSql(const std::string& column, int32_t centre, int32_t width)
{
    return sqlite_bin_condition(column, centre, width);
}

// ---- schema ------------------------------------------------------------------------------------

std::vector<std::string> SqliteWrapper::tables()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<std::string> list;
    if (!checkDb())
        return list;
    // Views are not listed, so hasTable, and with it columns and hasColumn, treats a view as
    // missing. "Tables" is just the name of the result table.
    auto table = extractData("Tables", "SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY name");
    return sqlite_text_column(*table, "name");
}

bool SqliteWrapper::hasTable(const std::string& table)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!checkDb())
        return false;
    // Letter case is ignored, as SQLite does for table names. The list is read anew on each call,
    // so a table made a moment ago is found.
    return sqlite_contains_ignore_case(tables(), table);
}

std::vector<std::string> SqliteWrapper::columns(const std::string& table)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    std::vector<std::string> list;
    if (!checkDb())
        return list;
    if (!hasTable(table)) {
        Errors::printLine("SqliteWrapper::columns ERROR NO TABLE  tableName " + table);
        return list;
    }
    const std::string sql = "PRAGMA table_info(" + sqlite_quote(table) + ")";
    auto info = extractData("Info", sql);
    if (!info->column_exists("name")) {
        report("table->column_exists(name) == false ", __LINE__);
        Errors::printLine("SqliteWrapper::columns np column name " + sql);
        return list;
    }
    list = sqlite_text_column(*info, "name");
    // The result is in sorted order, not in the order of declaration, and cannot be used for
    // column positions.
    std::sort(list.begin(), list.end());
    return list;
}

bool SqliteWrapper::hasColumn(const std::string& table, const std::string& column)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // Empty names answer false here, so the methods that go on to add a column must check names
    // themselves.
    if (!checkDb() || table.empty() || column.empty())
        return false;
    return sqlite_contains_ignore_case(columns(table), column);
}

void SqliteWrapper::addColumn(const std::string& table, const std::string& column, int32_t type)
{
    // Holding the mutex from the check to the ALTER keeps another thread on this object from
    // adding the same column in between.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!checkDb())
        return;
    if (!sqlite_name_ok(column) || !sqlite_name_ok(table)) {
        report("columnName.length() < 1 || tableName.length() << 1", __LINE__);
        Errors::printLine("ERROR SqliteWrapper::addColumn tableName " + table);
        Errors::printLine("ERROR SqliteWrapper::addColumn columnName " + column);
        return;
    }
    // An existing column is left alone, whatever its type. SQLite would refuse to add the name a
    // second time.
    if (hasColumn(table, column))
        return;
    const std::string sql = sqlite_add_column_sql(table, column, sqlite_added_column_definition(type));
    // Runs a transaction of its own, so addColumn must not be called between begin and commit.
    if (!runUpdate(sql)) {
        report("SqliteWrapper::addColumn failed ", __LINE__);
        Errors::printLine(sql);
    }
}

void SqliteWrapper::confirmColumn(const std::string& table, const std::string& column, const std::string& definition)
{
    // Like addColumn, but the caller supplies the definition and with it the default. ("Shot",
    // "Killed", " INTEGER DEFAULT 0") becomes ALTER TABLE "Shot" ADD COLUMN "Killed" INTEGER
    // DEFAULT 0.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!checkDb() || hasColumn(table, column))
        return;
    if (!namesOk({table, column}, __LINE__))
        return;
    runUpdate(sqlite_add_column_sql(table, column, definition));
}

void SqliteWrapper::confirmColumn_Int(const std::string& table, const std::string& column, int32_t defaultValue)
{
    confirmColumn(table, column, " INTEGER DEFAULT " + std::to_string(defaultValue));
}

void SqliteWrapper::confirmColumn_Float64(const std::string& table, const std::string& column, double defaultValue)
{
    confirmColumn(table, column, " REAL DEFAULT " + Tools_Strings::toStr(defaultValue, 6));
}

void SqliteWrapper::confirmStandardGeometryColumns()
{
    // Each column is added in its own transaction, so one failure does not undo the others. Rows
    // already stored then read as not killed and with polarity 1. Killed is the column that the
    // skipKilled filters test.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!checkDb())
        return;
    confirmColumn_Int("Shot", "Killed", 0);
    confirmColumn_Int("Station", "Killed", 0);
    confirmColumn_Int("Shot", "Polarity", 1);
    confirmColumn_Int("Station", "Polarity", 1);
}

void SqliteWrapper::updateTextColumn(const std::string& table, const std::string& column, const std::string& text,
                                     int32_t rowID)
{
    // Checked before the lock, since this step touches neither the connection nor any other
    // member.
    if (!namesOk({table, column}, __LINE__))
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!checkDb())
        return;
    // The column is added in a separate transaction and stays even if the update after it fails.
    if (!hasColumn(table, column))
        addColumn(table, column, DataType::Text);
    // The row is matched on a column named ID, whereas updateRow uses the table name plus "ID".
    runBound("UPDATE " + sqlite_quote(table) + " SET " + sqlite_quote(column) + " = ? WHERE ID = ?",
             [&](sqlite3_stmt* stmt) {
                 sqlite3_bind_text(stmt, 1, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
                 sqlite3_bind_int(stmt, 2, rowID);
             });
}

// Splits the binding in two: bindValue sets parameter 1, the value, and this method sets parameter
// 2, the key. For the table "Shot" the key column is "ShotID". True means that the statement ran,
// not that a row had that key.
bool SqliteWrapper::updateRow(const std::string& table, const std::string& column, int64_t rowID,
                              const std::function<void(sqlite3_stmt*)>& bindValue)
{
    if (!namesOk({table, column}, __LINE__))
        return false;
    return runBound(sqlite_update_sql(table, column, table + "ID"), [&](sqlite3_stmt* stmt) {
        bindValue(stmt);
        sqlite3_bind_int64(stmt, 2, rowID);
    });
}

bool SqliteWrapper::update_double(const std::string& table, const std::string& column, int64_t rowID, double value)
{
    return updateRow(table, column, rowID, [&](sqlite3_stmt* stmt) { sqlite3_bind_double(stmt, 1, value); });
}

bool SqliteWrapper::update_int64(const std::string& table, const std::string& column, int64_t rowID, int64_t value)
{
    return updateRow(table, column, rowID, [&](sqlite3_stmt* stmt) { sqlite3_bind_int64(stmt, 1, value); });
}

// The index is named after the column alone, "IDX_Counter" for Counter; dropIndex builds the same
// name, so the two must change together.
void SqliteWrapper::createIndex(const std::string& table, const std::string& column)
{
    if (!namesOk({table, column}, __LINE__))
        return;
    runUpdate("CREATE INDEX " + sqlite_quote("IDX_" + column) + " ON " + sqlite_quote(table) + " (" +
              sqlite_quote(column) + ")");
}

void SqliteWrapper::dropIndex(const std::string& /*table*/, const std::string& column)
{
    if (!namesOk({column}, __LINE__))
        return;
    // IF EXISTS makes dropping a missing index a success, so this may be called without a check.
    runUpdate("DROP INDEX IF EXISTS " + sqlite_quote("IDX_" + column));
}

int64_t SqliteWrapper::rowCount(const std::string& table)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!checkDb())
        return 0;
    // The result column is called "count(*)", so the value is read by position instead of by name.
    auto count = extractData("Count", "SELECT count(*) FROM " + sqlite_quote(table));
    // A failed query gives an empty table, for instance when the database table is missing. The 0
    // returned then looks the same as the count of an empty table.
    if (count->row_count() < 1 || count->column_count() < 1) {
        Errors::printLine("SqliteWrapper::rowCount FAIL ");
        return 0;
    }
    const int64_t n = count->getInt64(0, 0);
    Errors::printLine("SqliteWrapper::rowCount column_name " + count->column_name(0));
    Errors::printLine("SqliteWrapper::rowCount count " + std::to_string(n));
    return n;
}

// Reads the whole table and searches it in memory. The answer is 1 when the column is not in the
// result, which includes a table without rows, as result columns are made by their first value.
int32_t SqliteWrapper::getColumnMax(const std::string& table, const std::string& column)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!checkDb())
        return 1;
    auto data = extractData(table, "SELECT * FROM " + sqlite_quote(table));
    if (!data->column_exists(column))
        return 1;
    const size_t c = static_cast<size_t>(data->column_index(column, DataType::Int32));
    // Starts at 0, so negative values never win: -5 and -2 give 0, while 3 and 7 give 7.
    int32_t answer = 0;
    for (uint64_t r = 0; r < data->row_count(); ++r)
        answer = std::max(answer, data->getInt32(r, c));
    return answer;
}

std::vector<std::string> SqliteWrapper::columns_intersection(const std::string& table, const std::string& other)
{
    // Held over both reads, so no other thread can change the schema through this object between
    // them. Column names must agree in letter case to count as shared.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const auto first = columns(table);
    return sqlite_intersection(first, columns(other));
}

// ---- tables ------------------------------------------------------------------------------------

void SqliteWrapper::createTable(std::shared_ptr<Table> table, bool includeKilled)
{
    // Creates the table if needed and then hands the rows to appendTable. The creation is
    // committed first, so a failed append leaves an empty table behind.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!checkDb())
        return;
    if (!table) {
        report("SqliteWrapper::createTable, table.get() == nullptr ", __LINE__);
        return;
    }
    // Checked before any SQL is built, so a bad column name stops the work before the table
    // exists.
    if (!sqlite_table_names_ok(*table, {kSource, __LINE__}))
        return;
    // An existing table is not replaced: its rows stay and the new ones are added after it has
    // gained any missing columns.
    if (hasTable(table->name())) {
        appendTable(table, includeKilled);
        return;
    }
    if (runUpdate(sqlite_create_table_sql(*table)))
        appendTable(table, includeKilled);
    else
        report("SqliteWrapper::createTable failed ", __LINE__);
}

void SqliteWrapper::appendTable(std::shared_ptr<Table> table, bool includeKilled)
{
    // Brings the stored columns up to date first, then inserts the rows in one transaction, so a
    // failing row, such as one with a duplicate key, undoes the whole append. Columns added before
    // that stay.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!checkDb())
        return;
    if (!table) {
        report("SqliteWrapper::appendTable, table.get() == nullptr ", __LINE__);
        return;
    }
    if (!sqlite_table_names_ok(*table, {kSource, __LINE__}))
        return;
    const size_t columnCount = table->column_count();
    std::vector<int32_t> types(columnCount);
    // The stored columns are read once; only an added column makes them read again.
    std::vector<std::string> stored = columns(table->name());
    // Done before begin, because addColumn opens its own transaction. The types collected here
    // later decide how sqlite_bind_row binds each value.
    for (size_t c = 0; c < columnCount; ++c) {
        types[c] = table->column_datatype(c);
        if (!sqlite_contains_ignore_case(stored, table->column_name(c))) {
            addColumn(table->name(), table->column_name(c), types[c]);
            stored = columns(table->name());
        }
    }
    const std::string sql = sqlite_insert_sql(*table);
    if (!begin("BEGIN TRANSACTION", "Failed to execute query BEGIN TRANSACTION error = ", __LINE__))
        return;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        Errors::printLine("SqliteWrapper::appendTable Error on row 0   SQL = " + sql);
        report("Failed to execute query " + sql + " error = " + sqlite_message(m_db), __LINE__);
        sqlite3_finalize(stmt);
        rollback();
        return;
    }
    // NoIndex switches the filter off, either because killed rows are wanted or because the table
    // has no such column.
    const int32_t killedColumn = includeKilled ? Table::NoIndex : table->column_indexIfValid("Killed", Table::NoIndex);
    for (uint64_t r = 0; r < table->row_count(); ++r) {
        // Any nonzero flag leaves the row out.
        if (killedColumn != Table::NoIndex && table->getInt32(r, static_cast<size_t>(killedColumn)) != 0)
            continue;
        sqlite_bind_row(stmt, *table, r, types);
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            // The message is taken before sqlite3_finalize and the rollback, which could replace
            // it.
            const std::string text = sqlite_message(m_db);
            sqlite3_finalize(stmt);
            Errors::printLine("SqliteWrapper::appendTable Error on row " + std::to_string(r) + "   SQL = " + sql);
            report("Failed to execute query " + sql + " error = " + text, __LINE__);
            rollback();
            return;
        }
        // Makes the one prepared statement ready for the next row, so the SQL is parsed once
        // however many rows follow.
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    commit("Failed to execute query error = ", __LINE__);
}

// There is no IF NOT EXISTS, so the call fails and reports when Trace is already there. The lock
// is taken inside runUpdate.
void SqliteWrapper::createTable_Basic()
{
    if (!runUpdate("CREATE TABLE Trace (ShotID INTEGER, StationID INTEGER, Counter INTEGER);"))
        report("SqliteWrapper::createTable failed ", __LINE__);
}

// Writes the three fixed columns to Trace with one literal INSERT per row. Killed flags are not
// looked at, and Trace must already exist. All rows share one transaction, so a failure at any row
// stores none.
void SqliteWrapper::appendTable_Basic(std::shared_ptr<Table> table)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!checkDb())
        return;
    if (!table) {
        report("SqliteWrapper::appendTable, table.get() == nullptr ", __LINE__);
        return;
    }
    if (!begin("BEGIN TRANSACTION", "Failed to execute query BEGIN TRANSACTION error = ", __LINE__))
        return;
    // Adds those of the three columns that the caller's table lacks, so the table passed in may
    // come back wider.
    const SqliteBasicColumns basic = sqlite_basic_columns(*table);
    std::string message;
    for (uint64_t r = 0; r < table->row_count(); ++r) {
        const std::string sql = sqlite_basic_insert_sql(*table, r, basic);
        if (!exec(sql, message)) {
            Errors::printLine("SqliteWrapper::appendTable_Basic ====================================================");
            Errors::printLine("SqliteWrapper::appendTable_Basic Error " + std::to_string(r) + "  " + sql);
            report("Failed to execute query " + sql + " error = " + message, __LINE__);
            rollback();
            return;
        }
    }
    commit("Failed to execute query error = ", __LINE__);
}

// Returns a table in every case, empty on failure, so callers use the result without a null check.
// Columns are made by the values met, not by the query: one that holds nothing but NULL does not
// appear, which is why callers ask for a column before reading it.
std::shared_ptr<Table> SqliteWrapper::extractData(const std::string& name, const std::string& query)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto table = Table::instance(name);
    if (!checkDb())
        return table;
    prepTempChar(query);
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite_prepare_repeating(m_db, m_tempChar.get(), stmt);
    // A text without any SQL gives SQLITE_OK and a null statement; that returns the empty table
    // without a report.
    if (rc != SQLITE_OK || stmt == nullptr) {
        sqlite3_finalize(stmt);
        if (rc != SQLITE_OK) {
            Errors::printLine("SqliteWrapper::extractData ERROR SQL = " + query);
            report("Cannot prepare query: " + sqlite_message(m_db), __LINE__);
        }
        return table;
    }
    const int count = sqlite3_column_count(stmt);
    // A result column's table column is made by its first text, real or integer value and found
    // by name from then on; columns are only ever appended, so the index found first holds.
    std::vector<int64_t> indices(static_cast<size_t>(std::max(count, 0)), -1);
    // An index of -1 means that the column has not been made yet. Two result columns of the same
    // name end up in one table column, where the later value overwrites the earlier.
    const auto indexOf = [&](int c, int32_t type) {
        int64_t& index = indices[static_cast<size_t>(c)];
        if (index < 0) {
            const char* columnName = sqlite3_column_name(stmt, c);
            index = table->column_index(columnName ? columnName : "", type);
        }
        return static_cast<size_t>(index);
    };
    while (sqlite3_step(stmt) == SQLITE_ROW) {
        if (count < 1) {
            report("columnCount < 1", __LINE__);
            break;
        }
        // The row is added before its values are known, so a row of NULLs still counts in
        // row_count.
        const uint64_t row = static_cast<uint64_t>(table->row_add());
        for (int c = 0; c < count; ++c) {
            // The type is asked for each value and before it is read, because reading it as
            // another type may convert it and change the answer.
            switch (sqlite3_column_type(stmt, c)) {
            case SQLITE_TEXT: {
                const unsigned char* text = sqlite3_column_text(stmt, c);
                const size_t index = indexOf(c, DataType::Text);
                table->putString(row, index,
                                 std::string(reinterpret_cast<const char*>(text),
                                             static_cast<size_t>(sqlite3_column_bytes(stmt, c))));
                break;
            }
            case SQLITE_FLOAT:
                table->putDouble(row, indexOf(c, DataType::Float64), sqlite3_column_double(stmt, c));
                break;
            case SQLITE_INTEGER:
                // Integers are read as 32 bits in this overload; the one that takes a message
                // reads them as Int64.
                table->putInt32(row, indexOf(c, DataType::Int32), sqlite3_column_int(stmt, c));
                break;
            // NULL and blob values write nothing and make no column.
            default:
                break;
            }
        }
    }
    sqlite3_finalize(stmt);
    return table;
}

std::shared_ptr<Table> SqliteWrapper::extractData(const std::string& name, const std::string& query,
                                                  std::string& message)
{
    // Differs from the overload above in two ways: errors go to the message instead of being
    // reported, and sqlite_read_rows makes the columns from the first row, so a NULL there still
    // gives a column.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    message.clear();
    auto table = Table::instance(name);
    if (!m_db) {
        message = "The database is not open";
        return table;
    }
    prepTempChar(query);
    sqlite3_stmt* stmt = nullptr;
    if (sqlite_prepare_repeating(m_db, m_tempChar.get(), stmt) != SQLITE_OK || stmt == nullptr) {
        // A null statement without an error code means that the text held no SQL; the message then
        // stays empty, as there was no failure.
        message = stmt ? sqlite_message(m_db) : (sqlite3_errcode(m_db) == SQLITE_OK ? "" : sqlite_message(m_db));
        sqlite3_finalize(stmt);
        return table;
    }
    const int rc = sqlite_read_rows(stmt, sqlite3_step(stmt), *table);
    // Anything but SQLITE_DONE means that reading stopped early. The rows read so far stay in the
    // table, so callers have to look at the message.
    if (rc != SQLITE_DONE)
        message = sqlite_message(m_db);
    sqlite3_finalize(stmt);
    return table;
}

void SqliteWrapper::updateColumn(std::shared_ptr<Table> table, const std::string& tableName,
                                 const std::string& valueColumn, const std::string& keyColumn)
{
    // Writes one column of the table into the database, row by row, matched on the key column.
    // Keys unknown to the database change nothing, and if a key occurs twice in the table the
    // later row wins.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!checkDb())
        return;
    if (!table) {
        report("SqliteWrapper::updateColumn, table.get() == nullptr ", __LINE__);
        return;
    }
    if (!table->column_exists(keyColumn)) {
        report("SqliteWrapper::updateColumn, table->column_exists(idName) == false", __LINE__);
        return;
    }
    // Both checks end the call without a report. They come before column_index below, which would
    // otherwise add an empty value column to the caller's table.
    if (!table->column_exists(valueColumn) || !hasColumn(tableName, keyColumn))
        return;
    if (!namesOk({tableName, valueColumn, keyColumn}, __LINE__))
        return;
    if (!hasColumn(tableName, valueColumn)) {
        addColumn(tableName, valueColumn, DataType::Float64);
        // addColumn returns no result, so looking again is the way to learn whether it worked.
        // Database rows that no key matches keep the default of the new column, -999999.
        if (!hasColumn(tableName, valueColumn))
            return;
    }
    const size_t cValue = static_cast<size_t>(table->column_index(valueColumn, DataType::Float64));
    const size_t cKey = static_cast<size_t>(table->column_index(keyColumn, DataType::Int64));
    const std::string sql = sqlite_update_sql(tableName, valueColumn, keyColumn);
    // Begun after the column was added, as that needed its own transaction. From here on the rows
    // are updated together or not at all.
    if (!begin("BEGIN TRANSACTION", "Failed to execute query BEGIN TRANSACTION error = ", __LINE__))
        return;
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr) != SQLITE_OK) {
        report("Failed to execute query " + sql + " error = " + sqlite_message(m_db), __LINE__);
        sqlite3_finalize(stmt);
        rollback();
        return;
    }
    for (uint64_t r = 0; r < table->row_count(); ++r) {
        sqlite3_bind_double(stmt, 1, table->getDouble(r, cValue));
        sqlite3_bind_int64(stmt, 2, table->getInt64(r, cKey));
        if (sqlite3_step(stmt) != SQLITE_DONE) {
            report("Failed to execute query " + sql + " error = " + sqlite_message(m_db), __LINE__);
            sqlite3_finalize(stmt);
            rollback();
            return;
        }
        sqlite3_reset(stmt);
    }
    sqlite3_finalize(stmt);
    commit("Failed to execute query error = ", __LINE__);
}

// ---- averages and interpolation input ----------------------------------------------------------

double SqliteWrapper::computeAverage(const std::vector<std::string>& tableNames, const std::string& column,
                                     bool skipKilled, double minimum, double maximum, int32_t& count)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // sqlite_average adds to the count it is given, so it must start at 0. It also stays 0 when
    // the database is closed.
    count = 0;
    if (!checkDb())
        return 0;
    return sqlite_average(extractor(), tableNames, column, skipKilled, minimum, maximum, count, {kSource, __LINE__});
}

std::shared_ptr<Interpolator2D> SqliteWrapper::prepareSpatialInterpolator(const std::string& x, const std::string& y,
                                                                          const std::string& value,
                                                                          const std::vector<std::string>& tableNames,
                                                                          bool skipKilled)
{
    // Returns an interpolator even when the database is closed or no table gives a point; it then
    // simply has no points added. The extractor locks the same mutex again for each table, which
    // the recursive type allows.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto interpolator = std::make_shared<Interpolator2D>(500, 100);
    if (!m_db) {
        report("Invalid db", __LINE__);
        return interpolator;
    }
    sqlite_add_points(extractor(), *interpolator, x, y, value, tableNames, skipKilled, {kSource, __LINE__});
    return interpolator;
}

// ---- buffers -----------------------------------------------------------------------------------

void SqliteWrapper::saveBuffer(int32_t id, std::shared_ptr<Buffer> buffer)
{
    // Stores the bytes under the id, replacing what was there. The CREATE runs outside the
    // transaction and is committed by itself, so the table remains even if the insert fails.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!checkDb())
        return;
    if (!buffer) {
        report("empty buffer", __LINE__);
        return;
    }
    std::string message;
    if (!exec("CREATE TABLE IF NOT EXISTS DataTable (BlobID INTEGER PRIMARY KEY, BlobData BLOB)", message)) {
        report("Failed to execute query CREATE TABLE DataTable error = " + message, __LINE__);
        return;
    }
    // The old row goes in the same transaction as the new one, so a failed insert keeps it.
    if (!begin("BEGIN IMMEDIATE TRANSACTION", "Failed to execute query BEGIN IMMEDIATE TRANSACTION error = ",
               __LINE__))
        return;
    // Deleting an id that is not stored is no error, so first save and replacement take the same
    // path. Without the delete the primary key would refuse a second save.
    const std::string deleteSql = "DELETE FROM DataTable WHERE BlobID = " + std::to_string(id) + ";";
    if (!exec(deleteSql, message)) {
        report("Failed to execute query " + deleteSql + " error = " + message, __LINE__);
        rollback();
        return;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(m_db, "INSERT INTO DataTable (BlobID, BlobData) VALUES (?,?)", -1, &stmt, nullptr) !=
        SQLITE_OK) {
        report("Cannot prepare statement: " + sqlite_message(m_db), __LINE__);
        sqlite3_finalize(stmt);
        rollback();
        return;
    }
    sqlite3_bind_int(stmt, 1, id);
    // SQLITE_TRANSIENT makes SQLite take its own copy of the bytes at this call.
    sqlite3_bind_blob64(stmt, 2, buffer->m_array, buffer->m_arrayLength, SQLITE_TRANSIENT);
    if (sqlite3_step(stmt) != SQLITE_DONE) {
        report("Cannot insert: " + sqlite_message(m_db), __LINE__);
        sqlite3_finalize(stmt);
        rollback();
        return;
    }
    sqlite3_finalize(stmt);
    commit("Failed to execute query error = ", __LINE__);
}

std::shared_ptr<Buffer> SqliteWrapper::readBuffer(int32_t id)
{
    // Never returns null. On a closed database, a missing table or id, or an empty blob the caller
    // gets the default Buffer made here.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto result = std::make_shared<Buffer>(10);
    if (!checkDb())
        return result;
    const std::string sql = "SELECT BlobData FROM DataTable WHERE BlobID = " + std::to_string(id) + "\n";
    sqlite3_stmt* stmt = nullptr;
    const int rc = sqlite3_prepare_v2(m_db, sql.c_str(), -1, &stmt, nullptr);
    if (rc != SQLITE_OK) {
        // The preparation is tried once, without the repeats of extractData, so the report names a
        // busy or locked database explicitly.
        const std::string prefix = rc == SQLITE_BUSY     ? "rc == SQLITE_BUSY,  "
                                   : rc == SQLITE_LOCKED ? "rc == SQLITE_LOCKED,  "
                                                         : "";
        report(prefix + "Cannot prepare query: " + sqlite_message(m_db), __LINE__);
        sqlite3_finalize(stmt);
        return result;
    }
    if (sqlite3_step(stmt) == SQLITE_ROW) {
        const void* bytes = sqlite3_column_blob(stmt, 0);
        const int length = sqlite3_column_bytes(stmt, 0);
        // SQLite gives a null pointer for an empty blob, which keeps the default Buffer and is not
        // reported. The bytes belong to the statement, so they must be used before it is
        // finalized.
        if (bytes != nullptr && length > 0)
            result = std::make_shared<Buffer>(static_cast<const unsigned char*>(bytes), static_cast<uint64_t>(length));
    } else {
        report("Failed to read array", __LINE__);
    }
    sqlite3_finalize(stmt);
    return result;
}

} // namespace Velmora
