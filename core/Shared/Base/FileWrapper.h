#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <mutex>
#include <string>

namespace Velmora {

class Buffer;

// One existing binary file kept open and record-locked for the life of the object, read and
// written by absolute position. Serves many small positioned reads of one large file without
// reopening it; the file never grows through it.
class FileWrapper {
public:
    explicit FileWrapper(const std::string& path);
    virtual ~FileWrapper();

    FileWrapper(const FileWrapper&) = delete;
    FileWrapper& operator=(const FileWrapper&) = delete;
    FileWrapper(FileWrapper&&) = delete;
    FileWrapper& operator=(FileWrapper&&) = delete;

    bool try_to_lock(const std::string& label);
    bool check(int64_t position, uint64_t count);

    // Reads into the start of the buffer's array; the buffer must hold count bytes.
    void buffer_read(int64_t position, uint64_t count, const std::shared_ptr<Buffer>& buffer);
    std::shared_ptr<Buffer> buffer_read(int64_t position, uint64_t count);
    void buffer_write(int64_t position, uint64_t count, const void* bytes);

    std::string m_path;
    int64_t m_length = 0;
    FILE* m_file = nullptr;
    int32_t m_fd = -9999;
    bool m_locked = false;
    std::recursive_mutex m_mutex;
    int32_t m_lock_fails = 0;
};

} // namespace Velmora
