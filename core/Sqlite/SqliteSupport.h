#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

struct sqlite3;
struct sqlite3_stmt;

namespace Velmora {

class Interpolator2D;
class Table;

// What every connection of the SQLite layer shares: the busy handler, the connection set-up
// that keeps outside SQL inside its own file, quoting of names, and the retry limits.

// SQLite's busy callback: prints "attempt: n" past the third call of one wait, gives up at the
// handler-call limit, else sleeps 10 ms and asks SQLite to try again.
int busy_handler(void* unused, int calls);

// Retry limits of the access objects. Tests lower them through sqlite_limits() so that the
// give-up paths run in seconds; nothing else changes them.
struct SqliteLimits {
    int32_t busyHandlerCalls = 100;   // calls of busy_handler in one wait
    int32_t beginAttempts = 501;      // busy results of "BEGIN IMMEDIATE TRANSACTION"
    int32_t statementRepeats = 100;   // repetitions of a busy statement or step
    int32_t prepareRepeats = 2000;    // repetitions of a busy or locked preparation
    int32_t firstStepRepeats = 1000;  // repetitions of a busy or locked first step
};
SqliteLimits& sqlite_limits();

// Set-up of every new connection: ATTACH of any file (and so VACUUM INTO) is refused, while
// plain VACUUM, which attaches an unnamed scratch database, still runs; double-quoted texts
// are names only, never string literals.
void sqlite_configure_connection(sqlite3* db);

// A name as a quoted SQL identifier: in double quotes, each inner double quote doubled.
std::string sqlite_quote(const std::string& name);

// Whether a name may be put into a statement as an identifier: not empty and without NUL.
bool sqlite_name_ok(const std::string& name);

// SQLite's message for the connection as a text (empty without a connection).
std::string sqlite_message(sqlite3* db);

// Pause of the retry loops, in milliseconds.
void sqlite_pause(int32_t milliseconds);

// ---- what both access objects do alike, whatever their connection ----------------------------

// Where a report of these helpers is said to come from: the access object's source and line.
struct SqliteSite {
    const char* source;
    int line;
};

// Names go into statements as quoted identifiers; only an empty name, or one holding a NUL byte
// that would cut the statement short, is refused (and reported).
bool sqlite_names_ok(std::initializer_list<std::reference_wrapper<const std::string>> names, const SqliteSite& site);
// The table's name and every column name.
bool sqlite_table_names_ok(Table& table, const SqliteSite& site);

// The condition that selects one bin of an integer column.
std::string sqlite_bin_condition(const std::string& column, int32_t centre, int32_t width);
// Copies a text up to its first zero character into a scratch buffer, growing the buffer when the
// text comes within 10 characters of its capacity.
void sqlite_scratch_copy(const std::string& text, std::unique_ptr<char[]>& scratch, uint64_t& capacity);
// "ALTER TABLE … ADD COLUMN …" with the column's definition.
std::string sqlite_add_column_sql(const std::string& table, const std::string& column, const std::string& definition);
// "UPDATE" of one column of the rows whose key column matches: value then key as parameters.
std::string sqlite_update_sql(const std::string& table, const std::string& column, const std::string& key);
// A preparation repeated while the database is busy or locked, up to the preparation limit.
int sqlite_prepare_repeating(sqlite3* db, const char* sql, sqlite3_stmt*& stmt);
// Appends the rows of a stepped statement (rc: the result of its first step) to the table, one
// column per result column typed from the first row: TEXT as text, REAL as Float64, every other
// value as Int64, so no integer is cut. Returns the result of the last step (SQLITE_DONE when
// every row was read).
int sqlite_read_rows(sqlite3_stmt* stmt, int rc, Table& table);
// SQL declaration of a Table column in a new table.
const char* sqlite_create_declaration(int32_t type);
// Definition of a column added to a table that has rows: the failed-read marker as default.
const char* sqlite_added_column_definition(int32_t type);
// "CREATE TABLE" of a Table: the column named after the table plus "ID" is the primary key.
std::string sqlite_create_table_sql(Table& table);
// "INSERT INTO" of all columns of a Table, one bound parameter each.
std::string sqlite_insert_sql(Table& table);
// Binds one row of a Table to sqlite_insert_sql's parameters, by the columns' types.
void sqlite_bind_row(sqlite3_stmt* stmt, Table& table, uint64_t row, const std::vector<int32_t>& types);

// The columns of a basic trace table, made in the Table where missing.
struct SqliteBasicColumns {
    size_t shot = 0;
    size_t station = 0;
    size_t counter = 0;
};
SqliteBasicColumns sqlite_basic_columns(Table& table);
// One row of a basic trace table as a literal INSERT: only numbers the layer formats itself.
std::string sqlite_basic_insert_sql(Table& table, uint64_t row, const SqliteBasicColumns& columns);

// The texts of a result's column in row order (none when the column is missing).
std::vector<std::string> sqlite_text_column(Table& table, const std::string& column);
// Whether a list holds a name, letter case aside.
bool sqlite_contains_ignore_case(const std::vector<std::string>& names, const std::string& name);
// The names in both lists, sorted.
std::vector<std::string> sqlite_intersection(const std::vector<std::string>& first,
                                             const std::vector<std::string>& second);

// A query's result by table name and statement: how each access object reads.
using SqliteExtract = std::function<std::shared_ptr<Table>(const std::string& name, const std::string& sql)>;
// Mean of a column over several tables, values outside [minimum, maximum] left out.
double sqlite_average(const SqliteExtract& extract, const std::vector<std::string>& tableNames,
                      const std::string& column, bool skipKilled, double minimum, double maximum, int32_t& count,
                      const SqliteSite& site);
// Adds the (x, y, value) rows of several tables to an interpolator.
void sqlite_add_points(const SqliteExtract& extract, Interpolator2D& interpolator, const std::string& x,
                       const std::string& y, const std::string& value, const std::vector<std::string>& tableNames,
                       bool skipKilled, const SqliteSite& site);

} // namespace Velmora
