#pragma once

// A pick import's write phase as the windows meet it, without an import: a child process that
// holds a trace table folder's lock, for the tests of windows that must not wait for it.

#include "LockWaiters.h"
#include "SteppedChild.h"

#include "Shared/Base/FolderLock.h"

#include <filesystem>
#include <functional>
#include <string>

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
inline std::function<int(const SteppedChild::Side&)> pickWriteHolding(const std::string& table)
{
    return [table](const SteppedChild::Side& side) {
        const Velmora::FolderLock lock(table);
        side.say(lock.locked() ? 'L' : 'n');
        pollfd word{side.hearFd, POLLIN, 0};
        bool waited = false;
        while (::poll(&word, 1, 1) == 0 && !waited)
            for (const LockLine& l : locksOn(table + "/" + Velmora::FolderLock::FileName))
                waited = waited || l.waiting;
        return waited ? 3 : 0;
    };
}

} // namespace QuandorTest
