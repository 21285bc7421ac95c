/*
 * Builds the SQL texts, connection settings, retry loop and row transfers shared by the access
 * objects of the SQLite layer. Names are handled in two separate steps: sqlite_names_ok refuses
 * and reports bad ones, sqlite_quote only quotes. Values are bound as parameters or, for basic
 * trace rows, written as plain numbers. The average and interpolation helpers own no connection
 * and read through the SqliteExtract they are given. Apart from the shared SqliteLimits nothing is
 * kept between calls, so locking, transactions and the finalizing of returned statements are left
 * to the caller.
 */
#include "Sqlite/SqliteSupport.h"

#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Tables/Interpolator2D.h"
#include "Shared/Tables/Table.h"
#include "Shared/Base/Tools_Strings.h"

#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace Velmora {

// SQLite counts the calls of one wait from 0. With the default limit of 100, calls 0 to 99 sleep,
// about one second in total, and call 100 returns 0, which lets the blocked operation fail with
// SQLITE_BUSY.
int busy_handler(void* /*unused*/, int calls)
{
    // As the count starts at 0, the first line printed reads "attempt: 4".
    if (calls > 3) {
        std::printf("attempt: %d\n", calls);
        std::fflush(stdout);
    }
    if (calls >= sqlite_limits().busyHandlerCalls)
        return 0;
    sqlite3_sleep(10);
    return 1;
}

// The one instance is made on the first call and handed out by reference, so a changed limit
// applies at once to every later check in the process. Nothing here guards a change against a
// reader in another thread.
SqliteLimits& sqlite_limits()
{
    static SqliteLimits limits;
    return limits;
}

namespace {

// Outside SQL (typed by a user, or kept in a stored sequence from another user) must not reach
// other files: ATTACH is allowed only for the empty name, which is plain VACUUM's scratch
// database. An ATTACH by expression reaches here with no name at all and is refused too.
int authorizer(void* /*unused*/, int action, const char* first, const char* /*second*/,
               const char* /*database*/, const char* /*trigger*/)
{
    // SQLite asks while it prepares a statement, so a refused ATTACH fails there and no file is
    // opened. For this action the first text is the file name.
    if (action == SQLITE_ATTACH)
        return (first != nullptr && first[0] == '\0') ? SQLITE_OK : SQLITE_DENY;
    return SQLITE_OK;
}

} // namespace

void sqlite_configure_connection(sqlite3* db)
{
    if (db == nullptr)
        return;
    sqlite3_set_authorizer(db, authorizer, nullptr);
    // Switches off the fallback that reads an unknown double-quoted name as a text. With it on, a
    // misspelt column from sqlite_quote would select a constant text instead of failing. The call
    // is variadic, hence the null cast to the int* it reads.
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, static_cast<int*>(nullptr));
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, static_cast<int*>(nullptr));
}

std::string sqlite_quote(const std::string& name)
{
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted.push_back('"');
    for (char c : name) {
        // Doubling keeps the quote inside the identifier: a"b becomes "a""b", where a single one
        // would end the name early.
        if (c == '"')
            quoted.push_back('"');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

bool sqlite_name_ok(const std::string& name)
{
    // The search covers the string's full length, so a zero byte in the middle is found even
    // though a C string would end there.
    return !name.empty() && name.find('\0') == std::string::npos;
}

std::string sqlite_message(sqlite3* db)
{
    if (db == nullptr)
        return std::string();
    // The text belongs to SQLite and later calls on the connection may replace it, hence the copy.
    // Callers take it before they finalize or roll back.
    const char* message = sqlite3_errmsg(db);
    return message ? std::string(message) : std::string();
}

void sqlite_pause(int32_t milliseconds)
{
    sqlite3_sleep(milliseconds);
}

bool sqlite_names_ok(std::initializer_list<std::reference_wrapper<const std::string>> names, const SqliteSite& site)
{
    // Stops at the first bad name, so one call makes at most one report.
    for (const std::string& name : names)
        if (!sqlite_name_ok(name)) {
            Errors::handle("Bad SQL name: empty or holding a NUL byte", site.line, site.source);
            return false;
        }
    return true;
}

bool sqlite_table_names_ok(Table& table, const SqliteSite& site)
{
    if (!sqlite_names_ok({table.name()}, site))
        return false;
    // The column name is kept in a local because the list holds reference wrappers, which cannot
    // be made from a temporary.
    for (size_t c = 0; c < table.column_count(); ++c)
        if (const std::string name = table.column_name(c); !sqlite_names_ok({name}, site))
            return false;
    return true;
}

std::string sqlite_bin_condition(const std::string& column, int32_t centre, int32_t width)
{
    const std::string name = sqlite_quote(column);
    if (width <= 1)
        return name + " = " + std::to_string(centre);
    // Computed in 64 bits, since a centre near the int32 limits would overflow. Centre 100 and
    // width 5 give 98 to 102; an even width reaches one further up, so width 4 gives 99 to 102.
    const int64_t upper = static_cast<int64_t>(centre) + width / 2;
    const int64_t lower = upper - width + 1;
    return name + " >= " + std::to_string(lower) + " AND " + name + " <= " + std::to_string(upper);
}

void sqlite_scratch_copy(const std::string& text, std::unique_ptr<char[]>& scratch, uint64_t& capacity)
{
    const char* source = text.c_str();
    const uint64_t length = std::strlen(source); // up to the first zero character
    // With a capacity of 1000, a length of 989 still fits and 990 makes a new buffer of 1990. The
    // old content is dropped and pointers into the old buffer become invalid. An empty text never
    // allocates, so the caller must pass a buffer that already exists.
    if (length + 10 >= capacity && length >= 1) {
        capacity = length + 1000;
        scratch.reset(new char[capacity]());
    }
    std::memcpy(scratch.get(), source, length);
    scratch[length] = '\0';
}

std::string sqlite_add_column_sql(const std::string& table, const std::string& column, const std::string& definition)
{
    // The definition is appended as raw SQL, neither quoted nor checked, and must bring its own
    // leading space.
    return "ALTER TABLE " + sqlite_quote(table) + " ADD COLUMN " + sqlite_quote(column) + definition;
}

std::string sqlite_update_sql(const std::string& table, const std::string& column, const std::string& key)
{
    return "UPDATE " + sqlite_quote(table) + " SET " + sqlite_quote(column) + " = ? WHERE " + sqlite_quote(key) +
           " = ?";
}

// On success the caller owns the statement and must finalize it. SQLITE_OK can come with a null
// statement when the text holds no SQL, such as an empty string or a lone comment.
int sqlite_prepare_repeating(sqlite3* db, const char* sql, sqlite3_stmt*& stmt)
{
    int rc = SQLITE_OK;
    for (int32_t repeat = 0;; ++repeat) {
        rc = sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        // The default limit of 2000 allows 2001 preparations with 2000 pauses of 5 ms between
        // them, about ten seconds of pausing. Any other error ends the loop at once.
        if ((rc != SQLITE_BUSY && rc != SQLITE_LOCKED) || repeat >= sqlite_limits().prepareRepeats)
            break;
        sqlite3_finalize(stmt);
        stmt = nullptr;
        sqlite_pause(5);
    }
    return rc;
}

const char* sqlite_create_declaration(int32_t type)
{
    switch (type) {
    case DataType::Int32:
    case DataType::Int16:
    case DataType::Int64:
        return " INTEGER";
    case DataType::Text:
        return " TEXT";
    // Every type not listed above, floating point or unknown, is stored as a real number.
    default:
        return " Real";
    }
}

// The texts end in a semicolon, so they must come last in the statement. Rows already stored read
// as -999999 in a new number column and as NULL in a new text column.
const char* sqlite_added_column_definition(int32_t type)
{
    if (type == DataType::Int32 || type == DataType::Int16 || type == DataType::Int64)
        return " INTEGER DEFAULT -999999;";
    if (type == DataType::Text)
        return " TEXT;";
    return " REAL DEFAULT -999999;";
}

std::string sqlite_create_table_sql(Table& table)
{
    const std::string key = table.name() + "ID";
    std::vector<std::string> declarations;
    // Stops after the first match, so the key is declared once and comes first. A table "Shot"
    // with the columns X (Float64) and shotid gives "shotid" INTEGER PRIMARY KEY ASC, "X" Real.
    // Without a match the table gets no declared key.
    for (size_t c = 0; c < table.column_count() && declarations.empty(); ++c)
        if (Tools_Strings::compareIgnoreCase(table.column_name(c), key))
            declarations.push_back(sqlite_quote(table.column_name(c)) + " INTEGER PRIMARY KEY ASC");
    for (size_t c = 0; c < table.column_count(); ++c) {
        const std::string name = table.column_name(c);
        // Skips every spelling of the key, not just the one declared above, because SQLite would
        // refuse the repeated column name.
        if (Tools_Strings::compareIgnoreCase(name, key))
            continue;
        declarations.push_back(sqlite_quote(name) + sqlite_create_declaration(table.column_datatype(c)));
    }
    std::string sql = "CREATE TABLE " + sqlite_quote(table.name()) + " (";
    for (size_t i = 0; i < declarations.size(); ++i)
        sql += (i ? ", " : "") + declarations[i];
    sql += ")";
    return sql;
}

std::string sqlite_insert_sql(Table& table)
{
    // Columns and marks are built in the same pass, so mark n belongs to table column n - 1.
    // sqlite_bind_row depends on that order.
    std::string sql = "INSERT INTO " + sqlite_quote(table.name()) + " (";
    std::string marks;
    for (size_t c = 0; c < table.column_count(); ++c) {
        sql += (c ? ", " : "") + sqlite_quote(table.column_name(c));
        marks += c ? ",?" : "?";
    }
    sql += ") VALUES (" + marks + ")";
    return sql;
}

// Loops over the types, not the table, so the list must hold one entry per inserted column in
// table order. Bindings outlive sqlite3_reset; since each parameter is set again here, no value of
// the row before is carried over.
void sqlite_bind_row(sqlite3_stmt* stmt, Table& table, uint64_t row, const std::vector<int32_t>& types)
{
    for (size_t c = 0; c < types.size(); ++c) {
        // SQLite numbers parameters from 1, the table its columns from 0.
        const int p = static_cast<int>(c + 1);
        switch (types[c]) {
        case DataType::Int32:
        case DataType::Int16:
        case DataType::Int64:
            sqlite3_bind_int64(stmt, p, table.getInt64(row, c));
            break;
        case DataType::Text: {
            const std::string text = table.getString(row, c);
            // SQLITE_TRANSIENT makes SQLite copy the bytes, as the local text is gone before the
            // statement is stepped. The explicit size keeps zero bytes inside the text.
            sqlite3_bind_text(stmt, p, text.data(), static_cast<int>(text.size()), SQLITE_TRANSIENT);
            break;
        }
        default:
            sqlite3_bind_double(stmt, p, table.getDouble(row, c));
            break;
        }
    }
}

// Changes the caller's table when one of the three columns is missing. The indices are looked up
// once and then reused for each row.
SqliteBasicColumns sqlite_basic_columns(Table& table)
{
    SqliteBasicColumns columns;
    columns.shot = static_cast<size_t>(table.column_index("ShotID", DataType::Int32));
    columns.station = static_cast<size_t>(table.column_index("StationID", DataType::Int32));
    columns.counter = static_cast<size_t>(table.column_index("Counter", DataType::Int64));
    return columns;
}

std::string sqlite_basic_insert_sql(Table& table, uint64_t row, const SqliteBasicColumns& columns)
{
    return "INSERT INTO Trace (ShotID, StationID, Counter) Values (" + std::to_string(table.getInt32(row, columns.shot)) +
           "," + std::to_string(table.getInt32(row, columns.station)) + "," +
           std::to_string(table.getInt64(row, columns.counter)) + ");";
}

std::vector<std::string> sqlite_text_column(Table& table, const std::string& column)
{
    std::vector<std::string> list;
    // Checked first because column_index would add a missing column to the table.
    if (!table.column_exists(column))
        return list;
    const size_t c = static_cast<size_t>(table.column_index(column, DataType::Text));
    for (uint64_t r = 0; r < table.row_count(); ++r)
        list.push_back(table.getString(r, c));
    return list;
}

bool sqlite_contains_ignore_case(const std::vector<std::string>& names, const std::string& name)
{
    for (const auto& candidate : names)
        if (Tools_Strings::compareIgnoreCase(candidate, name))
            return true;
    return false;
}

// Names are compared with their letter case, unlike sqlite_contains_ignore_case: "Killed" and
// "killed" do not meet. A name repeated in the second list is repeated in the result.
std::vector<std::string> sqlite_intersection(const std::vector<std::string>& first,
                                             const std::vector<std::string>& second)
{
    std::vector<std::string> result;
    for (const auto& name : second)
        if (std::find(first.begin(), first.end(), name) != first.end())
            result.push_back(name);
    std::sort(result.begin(), result.end());
    return result;
}

double sqlite_average(const SqliteExtract& extract, const std::vector<std::string>& tableNames,
                      const std::string& column, bool skipKilled, double minimum, double maximum, int32_t& count,
                      const SqliteSite& site)
{
    // The sum starts at zero but the count does not, so the caller must pass count as 0 for the
    // mean to be right.
    double sum = 0;
    for (const auto& name : tableNames) {
        if (!sqlite_names_ok({name, column}, site))
            continue;
        // SQLite matches column names without regard to case, so KILLED also finds "Killed". A row
        // whose flag is NULL fails the comparison and is left out as well.
        auto table = extract(name, "SELECT " + sqlite_quote(column) + " FROM " + sqlite_quote(name) +
                                       (skipKilled ? " WHERE KILLED = 0" : ""));
        // The column is missing when the query failed or gave no rows; such a table adds nothing
        // and the others still count.
        const int32_t c = table->column_indexIfValid(column, -9999);
        if (c == -9999)
            continue;
        for (uint64_t r = 0; r < table->row_count(); ++r) {
            const double v = table->getDouble(r, static_cast<size_t>(c));
            // Both limits are included, and a NaN fails the test. With the range 0 to 100 the
            // values 2, 4 and 900 give sum 6, count 2 and the mean 3.
            if (v >= minimum && v <= maximum) {
                sum += v;
                ++count;
            }
        }
    }
    // A result of 0 with count 0 means that no value was in range, not that the mean is 0.
    return count >= 1 ? sum / count : 0;
}

void sqlite_add_points(const SqliteExtract& extract, Interpolator2D& interpolator, const std::string& x,
                       const std::string& y, const std::string& value, const std::vector<std::string>& tableNames,
                       bool skipKilled, const SqliteSite& site)
{
    for (const auto& name : tableNames) {
        if (!sqlite_names_ok({name, x, y, value}, site))
            continue;
        auto table = extract(name, "SELECT " + sqlite_quote(x) + ", " + sqlite_quote(y) + ", " + sqlite_quote(value) +
                                       " FROM " + sqlite_quote(name) + (skipKilled ? " WHERE KILLED = 0" : ""));
        const int32_t cx = table->column_indexIfValid(x, -9999);
        const int32_t cy = table->column_indexIfValid(y, -9999);
        const int32_t cv = table->column_indexIfValid(value, -9999);
        // A point needs all three values, so a table that lacks one of the columns is passed over
        // as a whole.
        if (cx == -9999 || cy == -9999 || cv == -9999)
            continue;
        for (uint64_t r = 0; r < table->row_count(); ++r)
            interpolator.add(table->getDouble(r, static_cast<size_t>(cx)), table->getDouble(r, static_cast<size_t>(cy)),
                             table->getDouble(r, static_cast<size_t>(cv)), 1);
    }
}

// The statement stays the caller's to finalize. Without any row the table gets no columns either,
// as these are made from the first row.
int sqlite_read_rows(sqlite3_stmt* stmt, int rc, Table& table)
{
    std::vector<size_t> index;
    std::vector<int32_t> kind;
    const int count = stmt ? sqlite3_column_count(stmt) : 0;
    while (stmt && rc == SQLITE_ROW && count > 0) {
        const uint64_t row = static_cast<uint64_t>(table.row_add());
        // The first row fixes each column's type, and SQLite converts later values to it: the text
        // "12" in a column that began with an integer is read as 12. A NULL or blob in the first
        // row counts as Int64.
        if (index.empty()) {
            for (int c = 0; c < count; ++c) {
                const int type = sqlite3_column_type(stmt, c);
                const int32_t k = type == SQLITE_TEXT ? DataType::Text
                                                      : (type == SQLITE_FLOAT ? DataType::Float64 : DataType::Int64);
                const char* columnName = sqlite3_column_name(stmt, c);
                kind.push_back(k);
                index.push_back(static_cast<size_t>(table.column_index(columnName ? columnName : "", k)));
            }
        }
        for (int c = 0; c < count; ++c) {
            const auto i = static_cast<size_t>(c);
            if (kind[i] == DataType::Text) {
                const unsigned char* text = sqlite3_column_text(stmt, c);
                // A NULL writes nothing, leaving the cell as row_add made it. The length is asked
                // for after the text, so it counts the bytes of the text form just fetched.
                if (text != nullptr)
                    table.putString(row, index[i],
                                    std::string(reinterpret_cast<const char*>(text),
                                                static_cast<size_t>(sqlite3_column_bytes(stmt, c))));
            } else if (kind[i] == DataType::Float64) {
                table.putDouble(row, index[i], sqlite3_column_double(stmt, c));
            } else {
                table.putInt64(row, index[i], sqlite3_column_int64(stmt, c));
            }
        }
        rc = sqlite3_step(stmt);
    }
    return rc;
}

} // namespace Velmora
