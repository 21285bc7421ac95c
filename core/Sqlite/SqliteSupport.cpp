#include "Sqlite/SqliteSupport.h"

#include <sqlite3.h>

#include <cstdio>

namespace Velmora {

int busy_handler(void* /*unused*/, int calls)
{
    if (calls > 3) {
        std::printf("attempt: %d\n", calls);
        std::fflush(stdout);
    }
    if (calls >= sqlite_limits().busyHandlerCalls)
        return 0;
    sqlite3_sleep(10);
    return 1;
}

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
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DML, 0, static_cast<int*>(nullptr));
    sqlite3_db_config(db, SQLITE_DBCONFIG_DQS_DDL, 0, static_cast<int*>(nullptr));
}

std::string sqlite_quote(const std::string& name)
{
    std::string quoted;
    quoted.reserve(name.size() + 2);
    quoted.push_back('"');
    for (char c : name) {
        if (c == '"')
            quoted.push_back('"');
        quoted.push_back(c);
    }
    quoted.push_back('"');
    return quoted;
}

bool sqlite_name_ok(const std::string& name)
{
    return !name.empty() && name.find('\0') == std::string::npos;
}

std::string sqlite_message(sqlite3* db)
{
    if (db == nullptr)
        return std::string();
    const char* message = sqlite3_errmsg(db);
    return message ? std::string(message) : std::string();
}

void sqlite_pause(int32_t milliseconds)
{
    sqlite3_sleep(milliseconds);
}

} // namespace Velmora
