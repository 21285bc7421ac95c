#pragma once

#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>

namespace Velmora {

class Buffer;

// A record on its way from the caller's arrays to a file, with the put calls of Buffer and the
// same bytes (little-endian, strings as marker, length and characters). Small values gather in
// one block that goes to the file when it is full; a span at least a block long goes to the file
// from where it lies. No whole record is ever held in memory. Made only by the streamed saves of
// QuandorFileSystem, which own the file; after the first failed write the
// stream writes nothing more and the save fails. For a save that is flushed to the disk at its
// end, the stream starts the disk writes of every WriteBehindBytes as soon as they are written,
// so that the disk works while the rest is put and the flush finds little left to write.
class RecordStream {
public:
    RecordStream(const RecordStream&) = delete;
    RecordStream& operator=(const RecordStream&) = delete;
    ~RecordStream();

    void putUnsignedChar(unsigned char v) { putValue(v); }
    void putInt16(int16_t v) { putValue(v); }
    void putInt32(int32_t v) { putValue(v); }
    void putInt64(int64_t v) { putValue(v); }
    void putFloatIEEE(float v) { putValue(v); }
    void putDouble(double v) { putValue(v); }
    void putBytes(const void* bytes, uint64_t n);
    void putZeros(uint64_t n);
    // As Buffer::putStdString: a text longer than an int32 can count is reported and not written.
    void putStdString(const std::string& text);

    bool ok() const { return m_ok; }

    // Bytes put so far, whether or not they have reached the file yet.
    uint64_t m_position = 0;

    // The block's size: small enough to stay in the processor's cache between the copy into it and
    // the copy into the file.
    static constexpr uint64_t BlockBytes = uint64_t(1) << 20;
    // How much is written before its disk writes are started, when they are; a span longer than
    // this also leaves in pieces of it.
    static constexpr uint64_t WriteBehindBytes = uint64_t(8) << 20;

private:
    friend class QuandorFileSystem;

    // after, when set, is asked after each write with the bytes written so far; false fails the
    // write there (the file layer's test seam). writeBehind: the save is flushed to the disk at its
    // end, so its disk writes may start now.
    RecordStream(int fd, const std::function<bool(uint64_t)>* after, bool writeBehind = false);

    template <typename T> void putValue(T v)
    {
        if (BlockBytes - m_filled >= sizeof(T)) [[likely]] {
            std::memcpy(m_block.get() + m_filled, &v, sizeof(T));
            m_filled += sizeof(T);
            m_position += sizeof(T);
            return;
        }
        putBytes(&v, sizeof(T));
    }

    // Writes the block's bytes and empties it.
    void flush();
    void writeOut(const unsigned char* bytes, uint64_t n);
    // Starts the disk writes of what was written since the last start, without waiting for them.
    void startDiskWrites();

    int m_fd = -1;
    std::unique_ptr<unsigned char[]> m_block;
    uint64_t m_filled = 0;
    uint64_t m_written = 0; // bytes that reached the file
    bool m_ok = true;
    int m_error = 0; // errno of the failed write, 0 for a short one
    const std::function<bool(uint64_t)>* m_after = nullptr;
    bool m_writeBehind = false;
    uint64_t m_started = 0; // bytes whose disk writes were started
};

// What a Buffer's array would have grown to under the same put calls, without holding a byte:
// for records whose file keeps the whole array of the buffer that used to write them, zeros
// after the record included.
class BufferLength {
public:
    // initial as given to Buffer::instance.
    explicit BufferLength(uint64_t initial);

    void putUnsignedChar(unsigned char) { expand(1); }
    void putInt16(int16_t) { expand(2); }
    void putInt32(int32_t) { expand(4); }
    void putInt64(int64_t) { expand(8); }
    void putFloatIEEE(float) { expand(4); }
    void putDouble(double) { expand(8); }
    void putBytes(const void*, uint64_t n)
    {
        if (n > 0)
            expand(n);
    }
    void putStdString(const std::string& text);

    uint64_t m_position = 0;
    uint64_t m_arrayLength = 0;

private:
    void expand(uint64_t n);
};

// Room for n more bytes at the cursor, made at once: a buffer grows to the record's size in one
// step instead of doubling; a stream needs none.
void record_reserve(Buffer& buffer, uint64_t n);
inline void record_reserve(RecordStream&, uint64_t) {}

} // namespace Velmora
