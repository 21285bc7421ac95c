/*
 * Serves positioned binary reads and writes on one file that is opened and measured once, when the
 * object is built. Each transfer takes the object's mutex, passes the bounds check against that
 * first length, then seeks and moves the bytes, so threads sharing the object cannot disturb each
 * other's file position. A failed open leaves the object alive, and the first non-empty transfer
 * reports it. Failures go to the error reporter, which returns to the caller.
 */
#include "Shared/Base/FileWrapper.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"

#include <cerrno>
#include <cstring>
#include <unistd.h>

namespace Velmora {

namespace {

const char* const kSource = "Shared/filewrapper";

} // namespace

FileWrapper::FileWrapper(const std::string& path) : m_path(path)
{
    // This mode neither creates a missing file nor truncates an existing one.
    m_file = std::fopen(path.c_str(), "r+b");
    if (!m_file)
        return;
    fseeko(m_file, 0, SEEK_END);
    const off_t end = ftello(m_file);
    m_length = end > 0 ? end : 0;
    m_fd = fileno(m_file);
    m_locked = try_to_lock("");
}

FileWrapper::~FileWrapper()
{
    if (m_file) {
        // Written bytes reach the file before another process can take the lock.
        std::fflush(m_file);
        if (m_locked)
            lockf(m_fd, F_ULOCK, 0);
        std::fclose(m_file);
    }
}

bool FileWrapper::try_to_lock(const std::string& label)
{
    constexpr int attempts = 100;
    for (int n = 1; n <= attempts; ++n) {
        if (lockf(m_fd, F_LOCK, 0) == 0)
            return true;
        // Saved before the printing and sleeping below can overwrite errno.
        const int error = errno;
        if (n == attempts)
            return false;
        ++m_lock_fails;
        // The count runs over the object's life, and a call's last attempt returns before adding
        // to it. One call that fails throughout therefore adds 99 and prints 9 lines; the next
        // prints its first line at 100.
        if (m_lock_fails <= 9 || m_lock_fails % 100 == 0)
            Errors::printLine("LOCK FAIL " + label + " --- cmd F_LOCK  --- m_fd " + std::to_string(m_fd) + " --- errno "
                              + std::to_string(error) + " --- " + std::strerror(error)
                              + " --- m_lock_fails: " + std::to_string(m_lock_fails));
        usleep(10000);
    }
    return false;
}

bool FileWrapper::check(int64_t position, uint64_t count)
{
    if (count == 0) {
        Errors::handle("Invalid byte count", __LINE__, kSource);
        return false;
    }
    if (!m_file) {
        Errors::handle("null file", __LINE__, kSource);
        return false;
    }
    // Compared without forming position + count, which a huge count would wrap.
    // A negative position lies outside the file as much as one past its end.
    if (position < 0 || count > static_cast<uint64_t>(m_length)
        || position > m_length - static_cast<int64_t>(count)) {
        Errors::handle("too many bytes", __LINE__, kSource);
        return false;
    }
    return true;
}

void FileWrapper::buffer_read(int64_t position, uint64_t count, const std::shared_ptr<Buffer>& buffer)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!check(position, count))
        return;
    if (!buffer || buffer->m_arrayLength < count) {
        Errors::handle(buffer ? "buffer too small" : "buffer null", __LINE__, kSource);
        return;
    }
    // Seeking before every transfer also lets reads and writes alternate, which C streams opened
    // for update require.
    if (fseeko(m_file, position, SEEK_SET) != 0 || ftello(m_file) != position) {
        Errors::handle("offset != position", __LINE__, kSource);
        return;
    }
    const size_t num = std::fread(buffer->m_array, 1, count, m_file);
    Errors::ok(num == count, "bad read", __LINE__, kSource);
}

std::shared_ptr<Buffer> FileWrapper::buffer_read(int64_t position, uint64_t count)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!check(position, count))
        return nullptr;
    auto buffer = Buffer::instance(count);
    // Takes the mutex a second time on this thread, which is why it is recursive.
    buffer_read(position, count, buffer);
    return buffer;
}

void FileWrapper::buffer_write(int64_t position, uint64_t count, const void* bytes)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!check(position, count))
        return;
    if (!bytes) {
        Errors::handle("bytes null", __LINE__, kSource);
        return;
    }
    if (fseeko(m_file, position, SEEK_SET) != 0 || ftello(m_file) != position) {
        Errors::handle("offset != position", __LINE__, kSource);
        return;
    }
    const size_t num = std::fwrite(bytes, 1, count, m_file);
    // Flushed at once, so a full disk shows here and not silently at the close.
    const bool flushed = std::fflush(m_file) == 0;
    Errors::ok(num == count && flushed, "bad save", __LINE__, kSource);
}

} // namespace Velmora
