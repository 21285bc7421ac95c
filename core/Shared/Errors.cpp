/*
 * Prints errors to standard output with their file, line and call stack, and ends the process once
 * too many have been reported. The static entry points go through one shared instance, whose
 * recursive mutex keeps the separate writes of a report together when several threads report at
 * once. Stack frames are captured as text, and the symbol name in each is demangled before
 * printing.
 */
#include "Shared/Errors.h"

#include <cstdio>
#include <cstdlib>
#include <cxxabi.h>
#include <execinfo.h>

namespace Velmora {

namespace {
constexpr int64_t kReportLimit = 100;
constexpr int kMaxFrames = 256;

// Takes no lock itself, so callers hold m_printMutex. The flush after each piece keeps text
// already written from being lost if the process dies next.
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

void Errors::endProcess()
{
    // _Exit need not flush stdio buffers, so pending output is pushed out first.
    std::fflush(nullptr);
    // _Exit: other threads may still run, and static destructors must not race them.
    std::_Exit(1);
}

void Errors::report(const std::string& message, int32_t line, const std::string& file)
{
    std::lock_guard<std::recursive_mutex> lock(m_printMutex);
    writeLine("\n");
    writeLine("\n");
    writeLine("ERROR FILE: " + file + " LINE: " + std::to_string(line) + " MESSAGE: " + message + "\n");
    printBacktrace();
    // Counted after printing: the 100th report still returns, while the 101st is printed in full
    // and then ends the process.
    if (m_count.fetch_add(1) + 1 > kReportLimit) {
        writeLine("Too many serious errors, exiting program\n");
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
    char** symbols = ::backtrace_symbols(frames, n);
    if (!symbols)
        return;
    for (int i = 0; i < n; ++i)
        writeLine(formatFrame(symbols[i]) + "\n");
    // One allocation holds both the pointers and their strings, so the strings must not be freed
    // singly.
    std::free(symbols);
}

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
    // For "app(_Z3foov+0x1a) [0x40]" the name is "_Z3foov" and the result "app(foo()+0x1a)
    // [0x40]".
    const std::string name = text.substr(open + 1, plus - open - 1);
    return text.substr(0, open + 1) + demangle(name.c_str()) + "+" + text.substr(plus + 1);
}

std::string Errors::demangle(const char* name)
{
    if (!name)
        return std::string();
    int status = 0;
    char* readable = abi::__cxa_demangle(name, nullptr, nullptr, &status);
    if (!readable)
        return std::string(name);
    std::string result(readable);
    std::free(readable);
    return result;
}

} // namespace Velmora
