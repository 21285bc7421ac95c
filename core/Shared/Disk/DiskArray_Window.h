/*
 * Serves get and put from one window of a file-backed array. Both go through check_index, which
 * moves the window when the index lies outside it: changed elements are written back, then the new
 * range is read. Changes reach the file only at such a move or in the destructor, so the file
 * alone may be stale while the object lives. Even get can move the window, and nothing here locks,
 * so threads sharing an object need their own lock.
 */
#pragma once

#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

namespace Velmora {

// The one mechanism behind the disk arrays: 32-bit elements in a scratch file, little-endian,
// with a window of consecutive elements in memory that is written back when changed and moved.
// A failed load leaves the no-value marker in the window, and such a window is never written
// back over the file. An array of length 0 does no file work at all.
template <typename T>
class DiskArray_Window {
public:
    // For a non-empty array windowSize must lie between 1 and length: with 0 the fill loop would
    // not advance. An existing file at the path is emptied.
    DiskArray_Window(const std::string& folder, const std::string& name, bool deleteOnClose, uint64_t length,
                     uint64_t windowSize)
        : m_deleteOnClose(deleteOnClose), m_folder(folder), m_name(name), m_path(folder + "/" + name),
          m_length(length), m_windowSize(windowSize)
    {
        m_timer.time_milli(true);
        // The file is filled from this same marker, so the window already matches the file's start
        // and needs no load.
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
        // The last piece may be shorter: length 2,500,000 with a window of 1,000,000 writes
        // 1,000,000 twice, then 500,000.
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

    virtual ~DiskArray_Window()
    {
        if (m_length == 0)
            return;
        // Pending changes are dropped here, since the file goes away with them.
        if (m_deleteOnClose) {
            QuandorFileSystem::singleton().file_delete(m_path);
            return;
        }
        if (m_dirty)
            writeBack();
    }

    // A copy would share the path, and each object would write back over or delete the other's
    // file.
    DiskArray_Window(const DiskArray_Window&) = delete;
    DiskArray_Window& operator=(const DiskArray_Window&) = delete;

    T get(uint64_t index)
    {
        if (m_length == 0)
            return static_cast<T>(-999999);
        // check_index clamps only its own copy of the index, so it is clamped again here; reading
        // past the end gives the last element.
        check_index(index);
        index = std::min(index, m_length - 1);
        return m_window[index - m_first_index];
    }

    void put(uint64_t index, T value)
    {
        if (m_length == 0)
            return;
        // Taken as the last element it would overwrite a value nobody asked to change.
        if (index >= m_length) {
            Errors::handle("Bad index", __LINE__, kSource);
            return;
        }
        check_index(index);
        m_window[index - m_first_index] = value;
        m_dirty = true;
    }

    // A new window starts at the requested index, so an ascending walk loads once per window,
    // while a descending one can reload at every step.
    void check_index(uint64_t index)
    {
        if (m_length == 0)
            return;
        if (index >= m_length)
            index = m_length - 1;
        if (index >= m_first_index && index < m_last_index)
            return;
        // Must come before the bounds change, because writeBack takes its file position and count
        // from them.
        if (m_dirty)
            writeBack();
        if (m_timing)
            m_timer.time_milli(true);
        m_first_index = index;
        m_last_index = index + m_windowSize;
        // Keeps the window full at the array's end: length 10, window 4 and index 8 give 6 to 10
        // instead of 8 to 12.
        if (m_last_index > m_length) {
            m_last_index = m_length;
            m_first_index = m_length - m_windowSize;
        }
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
    // One past the last element held.
    uint64_t m_last_index = 0;
    bool m_dirty = false;
    int64_t m_loadMilli = 0;
    bool m_timing = true;
    ElapsedTimer m_timer;
    bool m_failed = false; // the window's load failed: it holds the marker, not the file
    int64_t m_loads = 0;
    int64_t m_writes = 0;

private:
    void writeBack()
    {
        // Cleared before any outcome is known, so a failed write is not tried again.
        m_dirty = false;
        if (m_failed)
            return;
        ++m_writes;
        // "r+b" keeps the rest of the file; "w+b" would empty it.
        FILE* file = std::fopen(m_path.c_str(), "r+b");
        Errors::ok(file != nullptr, "bad", __LINE__, kSource);
        if (!file)
            return;
        const bool placed = fseeko(file, static_cast<off_t>(m_first_index * sizeof(T)), SEEK_SET) == 0;
        Errors::ok(placed, "bad", __LINE__, kSource);
        if (placed) {
            const uint64_t n = m_last_index - m_first_index;
            Errors::ok(std::fwrite(m_window.data(), sizeof(T), n, file) == n, "bad", __LINE__, kSource);
        }
        std::fclose(file);
    }

    void load(uint64_t index)
    {
        // Assumed failed until the full count has been read, so every early way out leaves the
        // window barred from write-back.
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
        // A short read may have replaced part of the window, so all of it is reset.
        if (m_failed)
            std::fill(m_window.begin(), m_window.end(), static_cast<T>(-999999));
    }
};

} // namespace Velmora
