#pragma once

// A thread of this program holding a folder, as a reading does (FolderLock::Shared) or as a
// writer (FolderLock), from its start until released, or for a minute at most (so that a build
// which never lets the test go on fails instead of hanging). The constructor returns once the
// thread holds the folder, or has found that it could not (held() false).

#include "Shared/Base/FolderLock.h"

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

namespace QuandorTest {

class FolderHoldThread {
public:
    enum class As { Reading, Writer };

    FolderHoldThread(const std::string& folder, As as) : m_state(std::make_shared<State>())
    {
        m_thread = std::thread([state = m_state, folder, as] {
            std::unique_ptr<Velmora::FolderLock::Shared> reading;
            std::unique_ptr<Velmora::FolderLock> writer;
            bool held = false;
            if (as == As::Reading) {
                reading = std::make_unique<Velmora::FolderLock::Shared>(folder);
                held = reading->held();
            } else {
                writer = std::make_unique<Velmora::FolderLock>(folder);
                held = writer->locked();
            }
            std::unique_lock<std::mutex> lock(state->m);
            state->held = held;
            state->started = true;
            state->cv.notify_all();
            state->cv.wait_for(lock, std::chrono::seconds(60), [&] { return state->release; });
        });
        std::unique_lock<std::mutex> lock(m_state->m);
        m_state->cv.wait_for(lock, std::chrono::seconds(20), [&] { return m_state->started; });
    }
    ~FolderHoldThread() { join(); }
    FolderHoldThread(const FolderHoldThread&) = delete;
    FolderHoldThread& operator=(const FolderHoldThread&) = delete;

    bool held() const
    {
        std::lock_guard<std::mutex> lock(m_state->m);
        return m_state->held;
    }
    // Lets the folder go; from any thread (a wait notice's callback among others).
    void release()
    {
        std::lock_guard<std::mutex> lock(m_state->m);
        m_state->release = true;
        m_state->cv.notify_all();
    }
    // Releases and waits for the thread's end.
    void join()
    {
        release();
        if (m_thread.joinable())
            m_thread.join();
    }

private:
    struct State {
        mutable std::mutex m;
        std::condition_variable cv;
        bool started = false;
        bool held = false;
        bool release = false;
    };
    std::shared_ptr<State> m_state;
    std::thread m_thread;
};

} // namespace QuandorTest
