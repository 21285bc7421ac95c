#pragma once

// Plain SQLite access for tests that check what the code under test wrote: run statements, read
// the first column of a query's rows as text.

#include <sqlite3.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace QuandorTest {

inline void sqliteExec(const std::string& path, const std::string& sql)
{
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open(path.c_str(), &db), SQLITE_OK);
    char* error = nullptr;
    EXPECT_EQ(sqlite3_exec(db, sql.c_str(), nullptr, nullptr, &error), SQLITE_OK) << (error ? error : "");
    sqlite3_free(error);
    sqlite3_close(db);
}

// The first column of every row, as text ("NULL" for a null); nothing when the file or the query
// does not open. A text stops at its first zero byte.
inline std::vector<std::string> sqliteColumn(const std::string& path, const std::string& sql)
{
    std::vector<std::string> rows;
    sqlite3* db = nullptr;
    if (sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READONLY, nullptr) != SQLITE_OK) {
        sqlite3_close(db);
        return rows;
    }
    sqlite3_stmt* stmt = nullptr;
    if (sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr) == SQLITE_OK)
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            const auto* text = sqlite3_column_text(stmt, 0);
            rows.emplace_back(text ? reinterpret_cast<const char*>(text) : "NULL");
        }
    sqlite3_finalize(stmt);
    sqlite3_close(db);
    return rows;
}

} // namespace QuandorTest
