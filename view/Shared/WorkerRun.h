#pragma once

#include <atomic>
#include <exception>
#include <functional>
#include <string>

class QWidget;

namespace Velmora {

// Long work of a window, on a worker thread.
// start: the window is greyed with the wait cursor over it while the work runs, so none of its
// actions can start meanwhile, and the call returns at once: every other window stays usable and
// no event loop is nested. `done` then runs on the interface thread with the exception the work
// threw (or null), only if the window still exists: a window closed or deleted meanwhile gets
// nothing, so the work must hold all it uses (shared pointers, copies), never the window. What
// the work and `done` hold is let go on the interface thread after `done` (or after the result
// found no window): a last reference to an object of that thread never ends off it.
// run: the older form that waits for the work in a nested loop without user input, the window
// disabled; an exception thrown by the work is thrown again there.
// Neither form lets the work touch widgets.
class WorkerRun {
public:
    static void start(QWidget* window, std::function<void()> work,
                      std::function<void(std::exception_ptr)> done);
    static void run(QWidget* window, const std::function<void()>& work);

    // From a work of start or run, while it runs: `item` runs on the interface thread before the
    // work's result does, whether the window still exists or not, and is let go there.
    static void handOver(std::function<void()> item);
    // What a failure handed to `done` says: the exception's own text where it has one.
    static std::string failureText(const std::exception_ptr& failure);

    // Works started and not yet ended (their `done` may still be queued).
    static int running();
    // Runs on the worker before each work started, until reset with an empty function: for tests
    // that hold a worker on a latch.
    static void setWorkerHook(std::function<void()> hook);
    // Runs on the interface thread as each result of a start with a window arrives, before its
    // `done`, with whether the window still existed, until reset with an empty function: for
    // tests that check that a window closed meanwhile got nothing although its result came.
    static void setResultHook(std::function<void(bool delivered)> hook);
};

} // namespace Velmora
