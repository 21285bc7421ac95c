// The disk-array window as it was before its put path was shortened, kept as the reference the
// window's counts, positions and file bytes are compared with (DiskArrayTest).
#pragma once

#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"

#include <algorithm>
#include <cstdint>
#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

namespace QuandorTest {

using Velmora::ElapsedTimer;
using Velmora::Errors;
using Velmora::QuandorFileSystem;

// The one mechanism behind the disk arrays: 32-bit elements in a scratch file, little-endian,
// with a window of consecutive elements in memory that is written back when changed and moved.
// A failed load leaves the no-value marker in the window, and such a window is never written
// back over the file. An array of length 0 does no file work at all.
// A window moved to by a put is not read from the file at once: puts that follow each other
// gather in a run, and only the run goes back to the file, so a pass that writes every element
// in order never reads what it overwrites. The rest of the window is read when a get or a put
// outside the run needs it.
template <typename T>
class DiskArray_WindowReference {
public:
    DiskArray_WindowReference(const std::string& folder, const std::string& name, bool deleteOnClose, uint64_t length,
                     uint64_t windowSize)
        : m_deleteOnClose(deleteOnClose), m_folder(folder), m_name(name), m_path(folder + "/" + name),
          m_length(length), m_windowSize(windowSize)
    {
        m_timer.time_milli(true);
        m_window.assign(m_windowSize, static_cast<T>(-999999));
        m_first_index = 0;
        m_last_index = m_windowSize;
        if (m_length == 0) {
            Errors::handle("Bad length", __LINE__, kSource);
            return;
        }
        FILE* file = std::fopen(m_path.c_str(), "w+b");
        Errors::ok(file != nullptr, "bad", __LINE__, kSource);
        if (!file)
            return;
        for (uint64_t done = 0; done < m_length;) {
            const uint64_t n = std::min(m_windowSize, m_length - done);
            const bool wrote = std::fwrite(m_window.data(), sizeof(T), n, file) == n;
            Errors::ok(wrote, "bad", __LINE__, kSource);
            if (!wrote)
                break;
            done += n;
        }
        std::fclose(file);
    }

    virtual ~DiskArray_WindowReference()
    {
        if (m_length == 0)
            return;
        if (m_deleteOnClose) {
            QuandorFileSystem::singleton().file_delete(m_path);
            return;
        }
        if (m_dirty)
            writeBack();
    }

    DiskArray_WindowReference(const DiskArray_WindowReference&) = delete;
    DiskArray_WindowReference& operator=(const DiskArray_WindowReference&) = delete;

    T get(uint64_t index)
    {
        if (m_length == 0)
            return static_cast<T>(-999999);
        check_index(index);
        index = std::min(index, m_length - 1);
        return m_window[index - m_first_index];
    }

    void put(uint64_t index, T value)
    {
        // The element next to the run, or any element of a window read from the file: the
        // path of a pass in order, kept short. An array of length 0 has an empty window.
        if (index >= m_first_index && index < m_last_index) [[likely]] {
            if (!m_loaded) {
                if (index == m_runEnd) {
                    m_window[index - m_first_index] = value;
                    m_dirty = true;
                    if (++m_runEnd == m_runFlushAt)
                        writeRunSoFar();
                    return;
                }
                if (index < m_runFirst || index > m_runEnd)
                    fill();
            }
            m_window[index - m_first_index] = value;
            m_dirty = true;
            return;
        }
        putOutside(index, value);
    }

    // The window holds the element, read from the file.
    void check_index(uint64_t index)
    {
        if (m_length == 0)
            return;
        if (index >= m_length)
            index = m_length - 1;
        if (index >= m_first_index && index < m_last_index) {
            if (!m_loaded && (index < m_runFirst || index >= m_runEnd))
                fill();
            return;
        }
        if (m_dirty)
            writeBack();
        if (m_timing)
            m_timer.time_milli(true);
        place(index);
        m_loaded = true;
        load(index);
        ++m_loads;
        if (m_timing)
            m_loadMilli += m_timer.time_milli();
    }

    static constexpr const char* kSource = "Shared/diskarray";

    bool m_deleteOnClose = false;
    std::string m_folder;
    std::string m_name;
    std::string m_path;
    uint64_t m_length = 0;
    uint64_t m_windowSize = 0;
    std::vector<T> m_window;
    uint64_t m_first_index = 0;
    uint64_t m_last_index = 0;
    bool m_dirty = false;
    int64_t m_loadMilli = 0;
    bool m_timing = true;
    ElapsedTimer m_timer;
    bool m_failed = false; // the window's load failed: it holds the marker, not the file
    bool m_loaded = true;  // the window was read from the file; else only its run is known
    uint64_t m_runFirst = 0; // the run of elements put since the window moved, when not loaded
    uint64_t m_runEnd = 0;
    uint64_t m_runWritten = 0; // the run's elements before this are in the file already
    uint64_t m_runFlushAt = UINT64_MAX; // the run's end at which its next block goes to the file
    static constexpr uint64_t kRunBlock = (uint64_t(1) << 20) / sizeof(T);
    int64_t m_loads = 0;
    int64_t m_writes = 0;

private:
    // A put that moves the window: the run starts at index and nothing is read.
    [[gnu::noinline]] void putOutside(uint64_t index, T value)
    {
        if (m_length == 0)
            return;
        // Taken as the last element it would overwrite a value nobody asked to change.
        if (index >= m_length) {
            Errors::handle("Bad index", __LINE__, kSource);
            return;
        }
        if (m_dirty)
            writeBack();
        place(index);
        m_loaded = false;
        m_failed = false;
        m_runFirst = index;
        m_runEnd = index + 1;
        m_runWritten = index;
        m_runFlushAt = index + kRunBlock;
        m_window[index - m_first_index] = value;
        m_dirty = true;
    }

    // The run's elements not yet in the file go there while they are still in the processor's
    // cache, a block at a time, instead of being fetched from memory again when the window
    // moves. Only where the file reaches the window's end: then the run's end reaches it too,
    // and the file ends as the write-back of the whole run would leave it.
    [[gnu::noinline]] void writeRunSoFar()
    {
        m_runFlushAt = m_runEnd + kRunBlock;
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_CLOEXEC);
        if (fd < 0)
            return; // the write-back reports it
        struct stat st;
        if (fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) >= m_last_index * sizeof(T)
            && transfer(fd, true, m_window.data() + (m_runWritten - m_first_index), m_runWritten,
                        m_runEnd - m_runWritten))
            m_runWritten = m_runEnd;
        else
            m_runFlushAt = UINT64_MAX; // left to the write-back, which reports what fails
        ::close(fd);
    }

    // The window that starts at index, or ends at the array's end.
    void place(uint64_t index)
    {
        m_first_index = index;
        m_last_index = index + m_windowSize;
        if (m_last_index > m_length) {
            m_last_index = m_length;
            m_first_index = m_length - m_windowSize;
        }
    }

    // Whole bytes to or from the file at its element offset, through the descriptor.
    static bool transfer(int fd, bool writing, T* values, uint64_t first, uint64_t count)
    {
        auto* bytes = reinterpret_cast<unsigned char*>(values);
        uint64_t left = count * sizeof(T);
        off_t offset = static_cast<off_t>(first * sizeof(T));
        while (left > 0) {
            const size_t part = static_cast<size_t>(std::min<uint64_t>(left, uint64_t(1) << 30));
            const ssize_t done = writing ? ::pwrite(fd, bytes, part, offset) : ::pread(fd, bytes, part, offset);
            if (done < 0 && errno == EINTR)
                continue;
            if (done <= 0)
                return false;
            bytes += done;
            offset += done;
            left -= static_cast<uint64_t>(done);
        }
        return true;
    }

    // The window's elements outside the run, read from the file, as a load would read them.
    void fill()
    {
        m_loaded = true;
        ++m_loads;
        const int fd = ::open(m_path.c_str(), O_RDONLY | O_CLOEXEC);
        Errors::ok(fd >= 0, "bad", __LINE__, kSource);
        const bool read = fd >= 0
            && transfer(fd, false, m_window.data(), m_first_index, m_runFirst - m_first_index)
            && transfer(fd, false, m_window.data() + (m_runEnd - m_first_index), m_runEnd, m_last_index - m_runEnd);
        if (fd >= 0)
            ::close(fd);
        m_failed = !read;
        if (m_failed) {
            Errors::printLine("check_index ERROR  m_first_index " + std::to_string(m_first_index) + " m_last_index "
                              + std::to_string(m_last_index) + " m_length " + std::to_string(m_length));
            Errors::ok(false, "bad", __LINE__, kSource);
            std::fill(m_window.begin(), m_window.end(), static_cast<T>(-999999));
        }
    }

    void writeBack()
    {
        m_dirty = false;
        if (m_failed)
            return;
        ++m_writes;
        const int fd = ::open(m_path.c_str(), O_WRONLY | O_CLOEXEC);
        Errors::ok(fd >= 0, "bad", __LINE__, kSource);
        if (fd < 0)
            return;
        // A window never read goes back as its run only, and only where the file already reaches:
        // a file cut short is not filled out with the run's values, as a failed load would not.
        const uint64_t first = m_loaded ? m_first_index : m_runWritten;
        const uint64_t end = m_loaded ? m_last_index : m_runEnd;
        struct stat st;
        const bool reaches = m_loaded
            || (fstat(fd, &st) == 0 && static_cast<uint64_t>(st.st_size) >= end * sizeof(T));
        Errors::ok(reaches, "bad", __LINE__, kSource);
        if (reaches)
            Errors::ok(transfer(fd, true, m_window.data() + (first - m_first_index), first, end - first), "bad",
                       __LINE__, kSource);
        ::close(fd);
    }

    void load(uint64_t index)
    {
        m_failed = true;
        FILE* file = std::fopen(m_path.c_str(), "r+b");
        Errors::ok(file != nullptr, "bad", __LINE__, kSource);
        if (file) {
            const off_t offset = static_cast<off_t>(m_first_index * sizeof(T));
            const bool placed = fseeko(file, offset, SEEK_SET) == 0;
            Errors::ok(placed, "bad", __LINE__, kSource);
            if (placed) {
                const uint64_t n = m_last_index - m_first_index;
                const uint64_t got = std::fread(m_window.data(), sizeof(T), n, file);
                if (got != n) {
                    Errors::printLine("check_index ERROR  index " + std::to_string(index) + " m_first_index "
                                      + std::to_string(m_first_index) + " m_last_index " + std::to_string(m_last_index)
                                      + " m_length " + std::to_string(m_length) + " offset " + std::to_string(offset)
                                      + " position " + std::to_string(ftello(file)) + " numRead "
                                      + std::to_string(got * sizeof(T)) + " count " + std::to_string(n * sizeof(T)));
                    Errors::ok(false, "bad", __LINE__, kSource);
                } else {
                    m_failed = false;
                }
            }
            std::fclose(file);
        }
        if (m_failed)
            std::fill(m_window.begin(), m_window.end(), static_cast<T>(-999999));
    }
};

} // namespace QuandorTest
