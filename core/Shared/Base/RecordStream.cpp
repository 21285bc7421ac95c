#include "Shared/Base/RecordStream.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"

#include <algorithm>
#include <atomic>
#include <bit>
#include <cerrno>
#include <climits>
#include <fcntl.h>
#include <unistd.h>

namespace Velmora {

static_assert(std::endian::native == std::endian::little, "records are little-endian");

namespace {
const char* const kSource = "Shared/recordstream";

// The block of the last stream that closed, kept for the next one: a folder of many small files
// would otherwise map and fault in a fresh block for each. A plain atomic pointer, so that it
// needs no destruction and serves saves made while the process ends.
std::atomic<unsigned char*> g_spareBlock{nullptr};
} // namespace

RecordStream::RecordStream(int fd, const std::function<bool(uint64_t)>* after, bool writeBehind)
    : m_fd(fd), m_after(after), m_writeBehind(writeBehind)
{
    unsigned char* spare = g_spareBlock.exchange(nullptr);
    m_block.reset(spare ? spare : new unsigned char[BlockBytes]);
}

RecordStream::~RecordStream()
{
    unsigned char* block = m_block.release();
    unsigned char* none = nullptr;
    if (!g_spareBlock.compare_exchange_strong(none, block))
        delete[] block;
}

void RecordStream::writeOut(const unsigned char* bytes, uint64_t n)
{
    // With write-behind a long span leaves in pieces, so that the disk starts on the first while
    // the next is copied.
    const uint64_t piece = m_writeBehind ? WriteBehindBytes : uint64_t(1) << 30;
    while (n > 0 && m_ok) {
        // One call per block; the kernel may take less, and a signal may interrupt it.
        const ssize_t done = ::write(m_fd, bytes, std::min<uint64_t>(n, piece));
        if (done < 0 && errno == EINTR)
            continue;
        if (done <= 0) {
            m_error = done < 0 ? errno : 0;
            m_ok = false;
            return;
        }
        bytes += done;
        n -= static_cast<uint64_t>(done);
        m_written += static_cast<uint64_t>(done);
        if (m_writeBehind && m_written - m_started >= WriteBehindBytes)
            startDiskWrites();
    }
    if (m_ok && m_after && *m_after && !(*m_after)(m_written)) {
        m_error = EIO;
        m_ok = false;
    }
}

void RecordStream::startDiskWrites()
{
    // Only a start: the save's flush still waits for every byte and meets any failed write, so
    // the result is not looked at here. A length of 0 would mean the whole file.
    if (m_written == m_started)
        return;
    (void)::sync_file_range(m_fd, static_cast<off_t>(m_started), static_cast<off_t>(m_written - m_started),
                            SYNC_FILE_RANGE_WRITE);
    m_started = m_written;
}

void RecordStream::flush()
{
    if (m_filled > 0)
        writeOut(m_block.get(), m_filled);
    m_filled = 0;
}

void RecordStream::putBytes(const void* bytes, uint64_t n)
{
    const auto* from = static_cast<const unsigned char*>(bytes);
    m_position += n;
    if (!m_ok) {
        return;
    }
    // A span of a block or more leaves from the caller's memory, after what the block holds.
    if (n >= BlockBytes) {
        flush();
        writeOut(from, n);
        return;
    }
    while (n > 0) {
        const uint64_t part = std::min(n, BlockBytes - m_filled);
        std::memcpy(m_block.get() + m_filled, from, part);
        m_filled += part;
        from += part;
        n -= part;
        if (m_filled == BlockBytes)
            flush();
    }
}

void RecordStream::putZeros(uint64_t n)
{
    m_position += n;
    while (n > 0 && m_ok) {
        const uint64_t part = std::min(n, BlockBytes - m_filled);
        std::memset(m_block.get() + m_filled, 0, part);
        m_filled += part;
        n -= part;
        if (m_filled == BlockBytes)
            flush();
    }
}

void RecordStream::putStdString(const std::string& text)
{
    if (text.size() > static_cast<uint64_t>(INT32_MAX)) {
        Errors::handle("string too long", __LINE__, kSource);
        return;
    }
    putInt32(Buffer::StringMagic);
    putInt32(static_cast<int32_t>(text.size()));
    putBytes(text.data(), text.size());
}

BufferLength::BufferLength(uint64_t initial) : m_arrayLength(std::max<uint64_t>(initial, 4)) {}

void BufferLength::expand(uint64_t n)
{
    m_arrayLength = Buffer::expandedLength(m_arrayLength, m_position + n);
    m_position += n;
}

void BufferLength::putStdString(const std::string& text)
{
    // As Buffer::putStdString: a text too long is not written, and a string grows the array to
    // exactly its end.
    if (text.size() > static_cast<uint64_t>(INT32_MAX))
        return;
    m_position += Buffer::sizeof_string(text);
    m_arrayLength = std::max(m_arrayLength, m_position);
}

void record_reserve(Buffer& buffer, uint64_t n)
{
    buffer.setMinimumLength_expand(buffer.m_position + n);
}

} // namespace Velmora
