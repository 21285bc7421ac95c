#pragma once

// A pick import's write phase as the windows meet it, without an import: a child process that
// holds a trace table folder's lock, for the tests of windows that must not wait for it.

#include "LockWaiters.h"
#include "SteppedChild.h"

#include "Shared/Base/FolderLock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include <poll.h>

namespace QuandorTest {

// The first trace table folder below root; "" when there is none.
inline std::string traceTableBelow(const std::string& root)
{
    for (const auto& e : std::filesystem::recursive_directory_iterator(root))
        if (e.is_directory() && e.path().filename() == "TraceTable")
            return e.path().string();
    return {};
}

// The child's body: says 'L' once it holds the table's lock ('n' when it could not), and holds it
// until the test says so or until a reader waits for it, then ends with status 3: a window that
// waited on its thread would otherwise never return, and shows as a failure rather than a hang.
// With reading, the hold is a reading's (an analysis or an export reading every pick): shared.
inline std::function<int(const SteppedChild::Side&)> tableHolding(const std::string& table, bool reading)
{
    return [table, reading](const SteppedChild::Side& side) {
        std::unique_ptr<Velmora::FolderLock> lock;
        std::unique_ptr<Velmora::FolderLock::Shared> shared;
        if (reading)
            shared = std::make_unique<Velmora::FolderLock::Shared>(table);
        else
            lock = std::make_unique<Velmora::FolderLock>(table);
        side.say((reading ? shared->held() : lock->locked()) ? 'L' : 'n');
        pollfd word{side.hearFd, POLLIN, 0};
        bool waited = false;
        while (::poll(&word, 1, 1) == 0 && !waited)
            for (const LockLine& l : locksOn(table + "/" + Velmora::FolderLock::FileName))
                waited = waited || l.waiting;
        return waited ? 3 : 0;
    };
}

inline std::function<int(const SteppedChild::Side&)> pickWriteHolding(const std::string& table)
{
    return tableHolding(table, false);
}

inline std::function<int(const SteppedChild::Side&)> pickReadHolding(const std::string& table)
{
    return tableHolding(table, true);
}

// Another run holding the folder from now on (a reading, or a writer), as a job that has a model
// open holds it; what lets it go again, which checks that the holder never met anyone waiting
// behind it (who should have refused instead).
inline std::function<void()> heldByAnotherRun(const std::string& folder, bool reading)
{
    auto child = std::make_shared<SteppedChild>(tableHolding(folder, reading));
    EXPECT_EQ(child->next(), 'L') << folder;
    return [child] {
        child->tell();
        EXPECT_EQ(child->wait(), 0) << "someone waited for the holder";
    };
}

// The body of a child that comes to write a folder while the test's reading or job holds it: says
// 'h' once it holds the folder's exclusive lock ('n' when it could not), and keeps it until the
// test's word.
inline std::function<int(const SteppedChild::Side&)> writerComing(const std::string& folder)
{
    return [folder](const SteppedChild::Side& side) {
        Velmora::FolderLock lock(folder);
        side.say(lock.exclusive() ? 'h' : 'n');
        side.hear();
        return 0;
    };
}

// What such a writer did within two minutes: it waits in the kernel's list of locks for the
// folder, or it already holds the lock.
struct WriterComing {
    bool waits = false;
    bool wrote = false;
};

inline WriterComing watchWriter(SteppedChild& writer, const std::string& folder)
{
    WriterComing seen;
    for (const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
         !seen.waits && !seen.wrote && std::chrono::steady_clock::now() < end;) {
        for (const LockLine& l : locksOn(folder + "/" + Velmora::FolderLock::FileName))
            seen.waits = seen.waits || l.waiting;
        seen.wrote = writer.hasSaid();
        if (!seen.waits && !seen.wrote)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return seen;
}

} // namespace QuandorTest
