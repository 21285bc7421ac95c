#pragma once

#include <cstdint>
#include <string>

struct sqlite3;

namespace Velmora {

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

} // namespace Velmora
