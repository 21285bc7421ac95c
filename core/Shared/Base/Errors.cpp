/*
 * Writes error reports with a stack trace to standard output, counts them, and ends the process
 * after a fatal one or after too many. Reports go through one shared instance, whose recursive
 * mutex keeps the output of different threads apart and guards the last message. Ending the
 * process first runs the installed hook, if there is one, with that message as the reason. A
 * separate count per thread lets a caller compare it before and after a read to learn whether the
 * reader reported anything.
 */
#include "Shared/Base/Errors.h"

#include "Shared/Base/BoundedLock.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>
#include <cxxabi.h>
#include <execinfo.h>

namespace Velmora {

namespace {
constexpr int64_t kReportLimit = 100;
constexpr int kMaxFrames = 256;

std::atomic<Errors::EndProcessHook> g_hook{nullptr};
std::atomic<bool> g_hookRunning{false};
std::atomic<bool> g_hookDone{false};
thread_local bool t_inHook = false;

void writeLine(const std::string& text)
{
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fflush(stdout);
}
} // namespace

Errors& Errors::singleton()
{
    static Errors instance;
    return instance;
}

void Errors::handle(const std::string& message, int32_t line, const std::string& file)
{
    singleton().report(message, line, file);
}

void Errors::ok(bool condition, const std::string& message, int32_t line, const std::string& file)
{
    if (!condition)
        singleton().report(message, line, file);
}

void Errors::ok(bool condition, const char* message, int32_t line, const char* file)
{
    if (!condition)
        singleton().report(message, line, file);
}

void Errors::fatal(const std::string& message, int32_t line, const std::string& file)
{
    singleton().report(message, line, file);
    endProcess();
}

void Errors::printLine(const std::string& text)
{
    // Under the report lock, so a line never lands inside another thread's report or line.
    std::lock_guard<std::recursive_mutex> lock(singleton().m_printMutex);
    std::fwrite(text.data(), 1, text.size(), stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

void Errors::endProcess_setHook(EndProcessHook hook)
{
    g_hook.store(hook);
    g_hookRunning.store(false);
    g_hookDone.store(false);
}

void Errors::endProcess()
{
    std::fflush(nullptr);
    // A hook that itself ends the process skips this block and exits at once; otherwise it would
    // wait for its own completion.
    if (!t_inHook) {
        // The exchange hands the hook to a single thread, so it runs once however many threads end
        // the process together.
        EndProcessHook hook = g_hook.exchange(nullptr);
        if (hook) {
            t_inHook = true;
            g_hookRunning.store(true);
            std::string reason;
            Errors& self = singleton();
            // The wait is bounded because another thread may hold this lock in report() while it
            // waits below for the hook to finish. Without the lock the reason stays empty and the
            // general text is passed instead.
            if (lockWithin(self.m_printMutex, std::chrono::seconds(2))) {
                reason = self.m_lastMessage;
                self.m_printMutex.unlock();
            }
            hook(reason.empty() ? std::string("fatal error") : reason);
            g_hookDone.store(true);
            std::fflush(nullptr);
        } else if (g_hookRunning.load()) {
            // Another thread announces the end: let it finish, but not for ever.
            for (int i = 0; i < 3000 && !g_hookDone.load(); ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    }
    // _Exit: other threads may still run, and static destructors must not race them.
    std::_Exit(1);
}

namespace {
// Reports made by this thread: a reader can tell its own rejections from other threads' reports.
thread_local int64_t t_threadCount = 0;
}

int64_t Errors::threadCount()
{
    return t_threadCount;
}

void Errors::report(const std::string& message, int32_t line, const std::string& file)
{
    ++t_threadCount;
    std::lock_guard<std::recursive_mutex> lock(m_printMutex);
    m_lastMessage = message;
    writeLine("\n");
    writeLine("\n");
    writeLine("ERROR FILE: " + file + " LINE: " + std::to_string(line) + " MESSAGE: " + message + "\n");
    printBacktrace();
    // fetch_add gives the count before this report, so the 100th passes (99 + 1) and the 101st
    // ends the process.
    if (m_count.fetch_add(1) + 1 > kReportLimit) {
        writeLine("Too many serious errors, exiting program\n");
        m_lastMessage = "Too many serious errors, exiting program (last: " + message + ")";
        endProcess();
    }
}

void Errors::backtrace()
{
    Errors& self = singleton();
    std::lock_guard<std::recursive_mutex> lock(self.m_printMutex);
    self.printBacktrace();
}

void Errors::printBacktrace()
{
    void* frames[kMaxFrames];
    const int n = ::backtrace(frames, kMaxFrames);
    // One allocation holds the array and its strings, so a single free releases both; if it fails,
    // the trace is left out.
    char** symbols = ::backtrace_symbols(frames, n);
    if (!symbols)
        return;
    for (int i = 0; i < n; ++i)
        writeLine(formatFrame(symbols[i]) + "\n");
    std::free(symbols);
}

// Demangles the name between the last '+' and the '(' before it: "app(_Z3foov+0x1a)" becomes
// "app(foo()+0x1a)". Text without that shape is returned as it came.
std::string Errors::formatFrame(const std::string& text)
{
    const size_t plus = text.rfind('+');
    if (plus == std::string::npos || plus == 0)
        return text;
    if (plus < 2)
        return text;
    const size_t open = text.rfind('(', plus - 1);
    if (open == std::string::npos || open == 0)
        return text;
    const std::string name = text.substr(open + 1, plus - open - 1);
    return text.substr(0, open + 1) + demangle(name.c_str()) + "+" + text.substr(plus + 1);
}

std::string Errors::demangle(const char* name)
{
    if (!name)
        return std::string();
    int status = 0;
    // The result comes from malloc, hence the free below; null means the name could not be
    // demangled, and it is then used as it stands.
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (!readable)
        return std::string(name);
    std::string result(readable);
    std::free(readable);
    return result;
}

} // namespace Velmora
