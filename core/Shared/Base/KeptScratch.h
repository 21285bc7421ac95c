#pragma once

#include <cstddef>
#include <memory>
#include <mutex>
#include <utility>
#include <vector>

namespace Velmora {

// Work objects kept from one call to the next, for an operation whose threads are new on every
// call: each thread takes one as it starts and gives it back when it is done, so that the next
// call's threads find grids whose pages are in already instead of making them and faulting them
// in again, all threads at once. Only objects whose every cell is written before it is read on
// the next use belong here. Kept objects hold at most a byte limit; one given back beyond it is
// dropped. Any thread.
template <typename T>
class KeptScratch {
public:
    explicit KeptScratch(size_t byteLimit)
        : m_limit(byteLimit)
    {
    }

    KeptScratch(const KeptScratch&) = delete;
    KeptScratch& operator=(const KeptScratch&) = delete;

    // The last one given back, or a new one.
    std::unique_ptr<T> take()
    {
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (!m_kept.empty()) {
                auto entry = std::move(m_kept.back());
                m_kept.pop_back();
                m_bytes -= entry.second;
                return std::move(entry.first);
            }
        }
        return std::make_unique<T>();
    }

    // Keeps the object if its bytes fit under the limit beside the others kept; frees it
    // otherwise (outside the lock).
    void giveBack(std::unique_ptr<T> object, size_t bytes)
    {
        if (!object)
            return;
        {
            std::lock_guard<std::mutex> lock(m_mutex);
            if (bytes <= m_limit - m_bytes) {
                m_bytes += bytes;
                m_kept.emplace_back(std::move(object), bytes);
                return;
            }
        }
        object.reset();
    }

    // Frees what is kept (tests, and a caller that is done with a large model).
    void drop()
    {
        std::vector<std::pair<std::unique_ptr<T>, size_t>> gone;
        std::lock_guard<std::mutex> lock(m_mutex);
        gone.swap(m_kept);
        m_bytes = 0;
    }

    size_t keptCount()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_kept.size();
    }

private:
    std::mutex m_mutex;
    std::vector<std::pair<std::unique_ptr<T>, size_t>> m_kept;
    size_t m_bytes = 0;
    const size_t m_limit;
};

} // namespace Velmora
