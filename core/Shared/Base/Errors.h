#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>

namespace Velmora {

// The one way the system reports an internal error: a report on standard output with the
// source file, line and message, then a backtrace. Reporting does not stop the caller; the
// 101st report of a process ends it.
class Errors {
public:
    static Errors& singleton();

    static void handle(const std::string& message, int32_t line, const std::string& file);
    static void ok(bool condition, const std::string& message, int32_t line, const std::string& file);
    // The same for literal texts: a check that holds builds no string.
    static void ok(bool condition, const char* message, int32_t line, const char* file);

    // Reports, then ends the process: for callers that cannot go on after a bad record.
    [[noreturn]] static void fatal(const std::string& message, int32_t line, const std::string& file);

    // Ends the process after a fatal report. Every "report and end the process" path goes
    // through here so that such an end is always seen as a failure (status 1).
    [[noreturn]] static void endProcess();

    // A step run once before a fatal end (the job runner announces the failed job there), given
    // the reason: the last report's message. A second end while the step runs on another thread
    // waits for it a bounded time; one from inside the step ends at once. nullptr removes it.
    using EndProcessHook = void (*)(const std::string& reason);
    static void endProcess_setHook(EndProcessHook hook);

    // Writes text and a line end to standard output and flushes, so that plain lines and
    // reports appear in the order they were written.
    static void printLine(const std::string& text);

    static void backtrace();
    static std::string demangle(const char* name);

    // One backtrace line: "object(mangled+offset) [address]" with the name demangled.
    static std::string formatFrame(const std::string& symbolText);

    int64_t count() const { return m_count.load(); }
    // The reports made so far by the calling thread.
    static int64_t threadCount();

private:
    Errors() = default;
    void report(const std::string& message, int32_t line, const std::string& file);
    void printBacktrace();

    std::atomic<int64_t> m_count{0};
    // Keeps the lines of concurrent reports together; a fatal end takes it only with a bound.
    std::recursive_mutex m_printMutex;
    std::string m_lastMessage; // under m_printMutex
};

} // namespace Velmora
