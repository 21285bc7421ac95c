#pragma once

// Helpers of the SQLite tests: reading what the code wrote through Python's sqlite3 module, and a
// child process that holds a lock on a database until it is told to let go.

#include "Sqlite/SqliteSupport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

extern char** environ;

namespace QuandorTest {

// Rows of a query as lines, cells joined by '|': NULL, integers and texts as they are, REAL as
// Python's repr, BLOBs as lowercase hex. The file is opened read-only, so a missing file stays
// missing (the query then prints "NOFILE").
inline std::string pyQuery(const std::string& path, const std::string& query)
{
    static const std::string script = R"PY(
import sqlite3, sys, os
if not os.path.exists(sys.argv[1]):
    print("NOFILE"); sys.exit(0)
c = sqlite3.connect("file:" + sys.argv[1] + "?mode=ro", uri=True)
def cell(v):
    if v is None: return "NULL"
    if isinstance(v, bytes): return v.hex()
    if isinstance(v, float): return repr(v)
    return str(v)
for r in c.execute(sys.argv[2]):
    print("|".join(cell(v) for v in r))
)PY";
    return runProgram({"/usr/bin/python3", "-c", script, path, query});
}

inline std::string integrity(const std::string& path)
{
    return pyQuery(path, "PRAGMA integrity_check");
}

// Runs statements on a file through Python (autocommit), for fixtures the code must not make.
inline void pyExec(const std::string& path, const std::string& statements)
{
    static const std::string script = R"PY(
import sqlite3, sys
c = sqlite3.connect(sys.argv[1], isolation_level=None)
c.executescript(sys.argv[2])
c.close()
)PY";
    int status = 0;
    runProgram({"/usr/bin/python3", "-c", script, path, statements}, &status);
    ASSERT_EQ(status, 0) << statements;
}

inline std::string fileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A Python child that opens the file, runs its start statements, writes "locked" and holds what
// they took until the test writes a line; then it commits, writes "released" and ends.
class LockingChild {
public:
    LockingChild(const std::string& path, const std::string& statements)
    {
        static const std::string script = R"PY(
import sqlite3, sys
c = sqlite3.connect(sys.argv[1], isolation_level=None, timeout=0)
for s in sys.argv[2].split(";"):
    if s.strip():
        c.execute(s).fetchall()
print("locked", flush=True)
sys.stdin.readline()
c.execute("COMMIT")
print("released", flush=True)
)PY";
        int in[2], out[2];
        if (pipe(in) != 0 || pipe(out) != 0)
            return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, in[1]);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> args = {"/usr/bin/python3", "-c", script, path, statements};
        std::vector<char*> argv;
        for (auto& a : args)
            argv.push_back(a.data());
        argv.push_back(nullptr);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0)
            m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        close(in[0]);
        close(out[1]);
        m_toChild = in[1];
        m_fromChild = out[0];
    }
    ~LockingChild()
    {
        release();
        if (m_pid > 0) {
            int status = 0;
            waitpid(m_pid, &status, 0);
        }
        if (m_toChild >= 0)
            close(m_toChild);
        if (m_fromChild >= 0)
            close(m_fromChild);
    }
    // The next line the child wrote ("" when it ended).
    std::string readLine()
    {
        std::string line;
        char c;
        while (read(m_fromChild, &c, 1) == 1 && c != '\n')
            line.push_back(c);
        return line;
    }
    bool waitLocked() { return readLine() == "locked"; }
    // Tells the child to commit and waits until it has.
    bool release()
    {
        if (m_released || m_toChild < 0)
            return true;
        m_released = true;
        const char line = '\n';
        if (write(m_toChild, &line, 1) != 1)
            return false;
        return readLine() == "released";
    }

private:
    pid_t m_pid = -1;
    int m_toChild = -1;
    int m_fromChild = -1;
    bool m_released = false;
};

// Lowers the retry limits of the access objects for one test and restores them afterwards.
class LoweredLimits {
public:
    explicit LoweredLimits(int32_t beginAttempts) : m_saved(Velmora::sqlite_limits())
    {
        Velmora::sqlite_limits().beginAttempts = beginAttempts;
    }
    ~LoweredLimits() { Velmora::sqlite_limits() = m_saved; }

private:
    Velmora::SqliteLimits m_saved;
};

} // namespace QuandorTest
