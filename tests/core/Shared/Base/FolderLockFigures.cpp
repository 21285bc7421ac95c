// Figures, not tests: the waits of a writer and of a later reading beside one program whose
// threads read a folder in turn, measured from outside, for the note of the lock change. It takes
// seconds and measures time, so it is disabled for the test command and run by hand:
//   build/bin/test_core_Shared --gtest_also_run_disabled_tests --gtest_filter='FolderLockFigures.*'
// Program A (a child) reads the folder on `threads` threads started `gapMs` apart, each holding
// it `holdMs` and asking again at once, for `lifeMs`; a writer (a second child) asks a second
// after A began and writes for 50 ms; a reading of a third child asks half a second after the
// writer. Each says how long it waited for the folder; the writer's wait is to stay within the
// holds there when it asked (one hold), the later reading's within that wait and the write.

#include "Shared/Base/FolderLock.h"

#include "SteppedChild.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <thread>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

using Clock = std::chrono::steady_clock;

double secondsSince(Clock::time_point start)
{
    return std::chrono::duration<double>(Clock::now() - start).count();
}

std::function<int(const SteppedChild::Side&)> readingProgram(const std::string& folder, int threads, int holdMs,
                                                             int gapMs, int lifeMs)
{
    return [=](const SteppedChild::Side& side) {
        const auto end = Clock::now() + std::chrono::milliseconds(lifeMs);
        std::vector<std::thread> readers;
        for (int k = 0; k < threads; ++k)
            readers.emplace_back([&, k] {
                std::this_thread::sleep_for(std::chrono::milliseconds(gapMs * k));
                while (Clock::now() < end) {
                    const FolderLock::Shared hold(folder);
                    if (k == 0)
                        side.say('L'); // once per hold; the test reads the first
                    std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
                }
            });
        for (auto& t : readers)
            t.join();
        return 0;
    };
}

// A child that asks for the folder (to write it for writeMs, or to read it) and says how long it waited.
std::function<int(const SteppedChild::Side&)> timedAsker(const std::string& folder, bool writes, int writeMs)
{
    return [=](const SteppedChild::Side& side) {
        const auto asked = Clock::now();
        double waited = 0;
        if (writes) {
            const FolderLock lock(folder);
            waited = secondsSince(asked);
            std::this_thread::sleep_for(std::chrono::milliseconds(writeMs));
        } else {
            const FolderLock::Shared hold(folder);
            waited = secondsSince(asked);
        }
        char text[64];
        std::snprintf(text, sizeof text, "%.3f", waited);
        side.sayLine(text);
        return 0;
    };
}

} // namespace

TEST(FolderLockFigures, DISABLED_WaitsBesideOneProgramsReadingsInTurn)
{
    struct Scenario {
        int threads, holdMs, gapMs, lifeMs;
    };
    for (const Scenario s : {Scenario{2, 200, 100, 15000}, Scenario{3, 600, 200, 10000}}) {
        TempDir dir;
        const std::string folder = dir.str();
        FolderLock::makeFile(folder);
        SteppedChild program(readingProgram(folder, s.threads, s.holdMs, s.gapMs, s.lifeMs));
        ASSERT_EQ(program.next(), 'L');
        const auto started = Clock::now();
        std::this_thread::sleep_for(std::chrono::seconds(1));
        SteppedChild writer(timedAsker(folder, true, 50));
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        SteppedChild later(timedAsker(folder, false, 0));
        const std::string writerWait = writer.nextLine(), laterWait = later.nextLine();
        EXPECT_EQ(writer.wait(), 0);
        EXPECT_EQ(later.wait(), 0);
        EXPECT_EQ(program.wait(), 0);
        std::printf("%d reading threads of %d ms holds, %d ms apart, for %.1f s: the writer waited %s s "
                    "(asked 1.0 s in, writes 0.05 s), the later reading %s s (asked 1.5 s in); the program "
                    "read for %.1f s\n",
                    s.threads, s.holdMs, s.gapMs, s.lifeMs / 1000.0, writerWait.c_str(), laterWait.c_str(),
                    secondsSince(started));
    }
}
