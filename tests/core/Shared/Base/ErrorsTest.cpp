#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/Tools_System.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <latch>
#include <regex>
#include <sstream>
#include <unistd.h>
#include <thread>
#include <vector>

using namespace Velmora;

TEST(Errors, OkFalsePrintsReportLineAndBacktrace)
{
    const int64_t before = Errors::singleton().count();
    testing::internal::CaptureStdout();
    Errors::ok(false, "x", 7, "a");
    const std::string out = testing::internal::GetCapturedStdout();
    const std::string head = "\n\nERROR FILE: a LINE: 7 MESSAGE: x\n";
    ASSERT_EQ(out.substr(0, head.size()), head);
    // The backtrace: one frame a line, "object(function+offset) [address]", names demangled,
    // starting inside the reporter itself.
    std::istringstream trace(out.substr(head.size()));
    const std::regex frame(R"(.*\[0x[0-9a-f]+\])");
    int frames = 0;
    for (std::string line; std::getline(trace, line); ++frames)
        EXPECT_TRUE(std::regex_match(line, frame)) << line;
    EXPECT_GE(frames, 3);
    EXPECT_NE(out.find("(Velmora::Errors::"), std::string::npos) << out;
    EXPECT_EQ(Errors::singleton().count(), before + 1);
}

TEST(Errors, OkTruePrintsNothingAndCountsNothing)
{
    const int64_t before = Errors::singleton().count();
    testing::internal::CaptureStdout();
    Errors::ok(true, "x", 7, "a");
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "");
    EXPECT_EQ(Errors::singleton().count(), before);
}

TEST(ErrorsDeathTest, ReportLimit)
{
    // Each child runs this test alone in a fresh process, so earlier reports of this executable
    // do not count towards its limit; a child that starts with reports counted fails.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // 100 reports leave the process running.
    EXPECT_EXIT({
        if (Errors::singleton().count() != 0)
            std::_Exit(4);
        for (int i = 0; i < 100; ++i)
            Errors::handle("r", i, "t");
        std::fflush(stdout);
        std::_Exit(0);
    }, testing::ExitedWithCode(0), "");
    // The 101st prints its report, its backtrace and the limit line, and ends with status 1.
    // Standard output goes to standard error so that the matcher sees it.
    EXPECT_EXIT({
        if (Errors::singleton().count() != 0)
            std::_Exit(4);
        dup2(2, 1);
        for (int i = 0; i < 101; ++i)
            Errors::handle("r" + std::to_string(i), i, "t");
    }, testing::ExitedWithCode(1), "MESSAGE: r100\n(.|\n)+\nToo many serious errors, exiting program\n$");
}

TEST(Errors, ConcurrentReportsDoNotInterleave)
{
    testing::internal::CaptureStdout();
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back([t] {
            for (int i = 0; i < 12; ++i)
                Errors::handle("thread" + std::to_string(t) + "_" + std::to_string(i), i, "conc");
        });
    for (auto& th : threads)
        th.join();
    const std::string out = testing::internal::GetCapturedStdout();
    // Every report line is whole, and each is followed by its own backtrace before the next.
    std::regex reportLine("ERROR FILE: conc LINE: ([0-9]+) MESSAGE: thread([0-9])_([0-9]+)\n");
    int count = 0;
    for (auto it = std::sregex_iterator(out.begin(), out.end(), reportLine); it != std::sregex_iterator(); ++it) {
        EXPECT_EQ((*it)[1].str(), (*it)[3].str());
        ++count;
    }
    EXPECT_EQ(count, 96);
    // Each report starts with its two blank lines: no report line is glued to another's output.
    size_t pos = 0;
    int starts = 0;
    while ((pos = out.find("ERROR FILE:", pos)) != std::string::npos) {
        ASSERT_GE(pos, 2u);
        EXPECT_EQ(out.substr(pos - 2, 2), "\n\n");
        ++starts;
        ++pos;
    }
    EXPECT_EQ(starts, 96);
}

// Run only in a child by the test below: a test that ends its process early.
TEST(TestProcessGuard, DISABLED_EndsItsProcessMidTest)
{
    dup2(1, 2); // the guard writes to standard error; the parent reads standard output
    std::exit(0);
}

TEST(TestProcessGuard, EarlyEndFailsVisibly)
{
    const std::string self = std::filesystem::read_symlink("/proc/self/exe").string();
    int status = -1;
    const std::string out = QuandorTest::runProgram(
        {self, "--gtest_also_run_disabled_tests", "--gtest_filter=TestProcessGuard.DISABLED_EndsItsProcessMidTest"},
        &status);
    EXPECT_GT(status, 0) << out; // a status 0 would let the early end pass unseen
    EXPECT_NE(out.find("TEST PROCESS ENDED BEFORE ITS TESTS FINISHED"), std::string::npos) << out;
}

TEST(Errors, FrameRewriting)
{
    const std::string mangled = "_ZN7Velmora6Errors6handleERKNSt7__cxx1112basic_stringIcSt11char_traitsIcESaIcEEEiS8_";
    int status = 0;
    std::string expected = QuandorTest::runProgram({"c++filt", mangled}, &status);
    ASSERT_EQ(status, 0);
    while (!expected.empty() && expected.back() == '\n')
        expected.pop_back();
    ASSERT_NE(expected, mangled);

    struct Case { std::string in, out; };
    const std::vector<Case> cases = {
        {"lib.so(" + mangled + "+0x1f) [0x7f00]", "lib.so(" + expected + "+0x1f) [0x7f00]"},
        {"noplus", "noplus"},
        {"+abc", "+abc"},
        {"x(+0x5) [0x1]", "x(+0x5) [0x1]"},
        {"(f+0x5)", "(f+0x5)"},            // '(' only at the first character
        {"exe(main+0x10) [0x2]", "exe(main+0x10) [0x2]"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Errors::formatFrame(c.in), c.out) << c.in;
    EXPECT_EQ(Errors::demangle("main"), "main");
}

TEST(ElapsedTimer, TimeText)
{
    struct Case { int64_t seconds; const char* text; };
    const Case cases[] = {{59, "0 min 59 sec"}, {3725, "1 h 2 m 5 s"}, {90061, "1 d 1 h 1 m 1 s"}};
    for (const auto& c : cases) {
        // The text is exact unless a whole second passed around the call; then the call is repeated.
        std::string text;
        for (int attempt = 0; attempt < 20; ++attempt) {
            ElapsedTimer t;
            const int64_t before = ElapsedTimer::now();
            t.m_start = before - c.seconds * 1000000000LL;
            text = t.time();
            if (ElapsedTimer::now() - before < 1000000000LL)
                break;
        }
        EXPECT_EQ(text, c.text);
    }
}

// Threads that read one timer's text at the same moment each get a whole text (a job's thread
// and its failure path do); under ThreadSanitizer they share no scratch space.
TEST(ElapsedTimer, TimeTextFromThreadsAtOnce)
{
    ElapsedTimer t;
    t.m_start = ElapsedTimer::now() - 3725 * 1000000000LL;
    constexpr int kThreads = 4;
    std::latch start(kThreads);
    std::vector<std::vector<std::string>> texts(kThreads);
    std::vector<std::thread> threads;
    for (int k = 0; k < kThreads; ++k)
        threads.emplace_back([&, k] {
            start.arrive_and_wait();
            for (int n = 0; n < 200; ++n)
                texts[static_cast<size_t>(k)].push_back(t.time());
        });
    for (auto& thread : threads)
        thread.join();
    const std::regex whole("1 h 2 m [0-9]+ s");
    for (const auto& list : texts)
        for (const auto& text : list)
            EXPECT_TRUE(std::regex_match(text, whole)) << text;
}

TEST(ElapsedTimer, PrintsAndResets)
{
    constexpr int64_t second = 1000000000LL;
    constexpr int64_t milli = 1000000LL;
    ElapsedTimer t;
    int64_t before = ElapsedTimer::now();
    t.m_start = before - 5 * second;
    testing::internal::CaptureStdout();
    t.sec("Load", true);
    const std::string printed = testing::internal::GetCapturedStdout();
    int64_t after = ElapsedTimer::now();
    // Exactly 5 unless this thread stood still for a second around the call.
    long long shown = -1;
    ASSERT_EQ(std::sscanf(printed.c_str(), "Load, sec = %lld\n", &shown), 1) << printed;
    EXPECT_EQ(printed, "Load, sec = " + std::to_string(shown) + "\n");
    EXPECT_GE(shown, 5);
    EXPECT_LE(shown, 5 + (after - before) / second);
    // Restarted during the call.
    EXPECT_GE(t.m_start, before);
    EXPECT_LE(t.m_start, after);

    before = ElapsedTimer::now();
    t.m_start = before - 2 * milli;
    const int64_t took = t.time_milli(true);
    after = ElapsedTimer::now();
    EXPECT_GE(took, 2);
    EXPECT_LE(took, 2 + (after - before) / milli);
    EXPECT_GE(t.m_start, before);
    EXPECT_LE(t.m_start, after);

    // Without a reset the start stays.
    const int64_t start = t.m_start;
    EXPECT_GE(t.time_milli(), 0);
    EXPECT_EQ(t.m_start, start);
}

TEST(Tools_System, Probes)
{
    const std::string rss = Tools_System::memory_vmsrss();
    EXPECT_EQ(rss.rfind("VmRSS:", 0), 0u);
    EXPECT_EQ(rss.back(), '\n');
    EXPECT_EQ(Tools_System::memory_vmsize().rfind("VmSize:", 0), 0u);
    // The machine's memory as the kernel lists it, in whole mebibytes.
    int64_t totalKiB = -1;
    std::ifstream meminfo("/proc/meminfo");
    for (std::string line; std::getline(meminfo, line);)
        if (std::sscanf(line.c_str(), "MemTotal: %" SCNd64 " kB", &totalKiB) == 1)
            break;
    ASSERT_GT(totalKiB, 0);
    EXPECT_EQ(Tools_System::megabytes(), totalKiB / 1024);
    EXPECT_EQ(Tools_System::maxThreads(), static_cast<int>(std::thread::hardware_concurrency()));
    EXPECT_GE(Tools_System::maxThreads(), 1);
}

namespace {
// Says on standard error (the death-test matcher's stream) what the end hook was given, and
// ends the process from inside itself once: that nested end must not run the hook again.
void sayingHook(const std::string& reason)
{
    std::fprintf(stderr, "hook: %s\n", reason.c_str());
    std::fflush(stderr);
    Errors::endProcess();
}
} // namespace

TEST(ErrorsDeathTest, EndHookRunsOnceWithTheReasonThenStatusOne)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT({
        Errors::endProcess_setHook(sayingHook);
        Errors::fatal("the reason", 1, "t");
    }, testing::ExitedWithCode(1), "^hook: the reason\n$");
    // A second thread ending while the hook runs waits for it; the hook runs once.
    EXPECT_EXIT({
        Errors::endProcess_setHook([](const std::string& reason) {
            std::thread second([] { Errors::endProcess(); });
            std::fprintf(stderr, "hook: %s\n", reason.c_str());
            std::fflush(stderr);
            second.detach();
        });
        Errors::fatal("first", 1, "t");
    }, testing::ExitedWithCode(1), "^hook: first\n$");
    // Removed: an end runs no hook.
    EXPECT_EXIT({
        Errors::endProcess_setHook(sayingHook);
        Errors::endProcess_setHook(nullptr);
        Errors::fatal("x", 1, "t");
    }, testing::ExitedWithCode(1), "^$");
}
