#pragma once

// What a step printed and how many reports it made: the one way tests look at the error reporter.
// Header-only because the test main does not link the data library; every test executable does.

#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <regex>
#include <memory>
#include <string>
#include <vector>

namespace QuandorTest {

using Bytes = std::vector<unsigned char>;

struct Captured {
    int64_t reports = 0;
    std::string out;

    // A report whose message is exactly this text.
    bool has(const std::string& message) const { return out.find("MESSAGE: " + message + "\n") != std::string::npos; }
    bool reported(const std::string& message) const { return has(message); }
    // How many reports carry exactly this message.
    int count(const std::string& message) const
    {
        int n = 0;
        const std::string needle = "MESSAGE: " + message + "\n";
        for (size_t at = out.find(needle); at != std::string::npos; at = out.find(needle, at + 1))
            ++n;
        return n;
    }
    // The messages of the reports, in order.
    std::vector<std::string> messages() const
    {
        static const std::regex message("ERROR FILE: [^\n]* MESSAGE: ([^\n]*)\n");
        std::vector<std::string> list;
        for (auto it = std::sregex_iterator(out.begin(), out.end(), message); it != std::sregex_iterator(); ++it)
            list.push_back((*it)[1].str());
        return list;
    }
    // The reports as "file: message", in order: for steps where it matters which source reported.
    std::vector<std::string> fileMessages() const
    {
        static const std::regex report("ERROR FILE: ([^\n]*) LINE: [0-9]+ MESSAGE: ([^\n]*)\n");
        std::vector<std::string> list;
        for (auto it = std::sregex_iterator(out.begin(), out.end(), report); it != std::sregex_iterator(); ++it)
            list.push_back((*it)[1].str() + ": " + (*it)[2].str());
        return list;
    }
    // A whole printed line.
    bool printed(const std::string& line) const { return out.find(line + "\n") != std::string::npos; }
    // How many printed lines begin with this text.
    int linesStartingWith(const std::string& prefix) const
    {
        int n = 0;
        for (size_t at = 0; at < out.size();) {
            n += out.compare(at, prefix.size(), prefix) == 0 ? 1 : 0;
            const size_t end = out.find('\n', at);
            if (end == std::string::npos)
                break;
            at = end + 1;
        }
        return n;
    }
};

// Runs step with standard output captured.
inline Captured capture(const std::function<void()>& step)
{
    const int64_t before = Velmora::Errors::singleton().count();
    testing::internal::CaptureStdout();
    step();
    Captured c;
    c.out = testing::internal::GetCapturedStdout();
    c.reports = Velmora::Errors::singleton().count() - before;
    return c;
}

inline bool reported(const Captured& c, const std::string& message)
{
    return c.has(message);
}

// The bytes written so far: from the start of the buffer to its cursor.
inline Bytes written(const std::shared_ptr<Velmora::Buffer>& buffer)
{
    return Bytes(buffer->m_array, buffer->m_array + buffer->m_position);
}

} // namespace QuandorTest
