#pragma once

#include "Shared/WorkerRun.h"

#include <chrono>
#include <condition_variable>
#include <limits>
#include <memory>
#include <mutex>

// Holds every worker that WorkerRun starts until the test opens the latch: the worker says it
// started, then waits (a minute at most, so that a build which never lets the test go on fails
// instead of hanging). With firstHeld, the workers started before that one (counted from 1) only
// say that they started, and with lastHeld so do those after that one. close() opens it and takes
// the hook away; the latch's end does the same.
class WorkerLatch {
public:
    explicit WorkerLatch(int firstHeld = 1, int lastHeld = std::numeric_limits<int>::max())
        : m_state(std::make_shared<State>())
    {
        Velmora::WorkerRun::setWorkerHook([state = m_state, firstHeld, lastHeld] {
            std::unique_lock<std::mutex> lock(state->m);
            const int n = ++state->entered;
            state->cv.notify_all();
            if (n >= firstHeld && n <= lastHeld)
                state->cv.wait_for(lock, std::chrono::seconds(60), [&] { return state->open; });
        });
    }
    ~WorkerLatch() { close(); }
    WorkerLatch(const WorkerLatch&) = delete;
    WorkerLatch& operator=(const WorkerLatch&) = delete;

    // The workers that have reached the latch so far.
    int entered() const
    {
        std::lock_guard<std::mutex> lock(m_state->m);
        return m_state->entered;
    }
    bool isOpen() const
    {
        std::lock_guard<std::mutex> lock(m_state->m);
        return m_state->open;
    }
    void open()
    {
        std::lock_guard<std::mutex> lock(m_state->m);
        m_state->open = true;
        m_state->cv.notify_all();
    }
    void close()
    {
        open();
        Velmora::WorkerRun::setWorkerHook({});
    }

private:
    struct State {
        std::mutex m;
        std::condition_variable cv;
        int entered = 0;
        bool open = false;
    };
    std::shared_ptr<State> m_state;
};
