#pragma once

#include "Shared/Base/Buffer.h"

#include <cstdint>

namespace Velmora {

// Bytes between a position and the end of a buffer's allocation.
inline uint64_t record_bytesLeftAt(const Buffer& buffer, uint64_t position)
{
    return position < buffer.m_arrayLength ? buffer.m_arrayLength - position : 0;
}

// Bytes between a buffer's cursor and the end of its allocation.
inline uint64_t record_bytesLeft(const Buffer& buffer)
{
    return record_bytesLeftAt(buffer, buffer.m_position);
}

// Whether count items of at least minBytes each can still be read from the buffer: readers check
// every count and length taken from a record before they allocate, so that a damaged record
// cannot ask for gigabytes.
inline bool record_fits(const Buffer& buffer, int64_t count, uint64_t minBytes)
{
    if (count < 0)
        return false;
    if (count == 0 || minBytes == 0)
        return true;
    return static_cast<uint64_t>(count) <= record_bytesLeft(buffer) / minBytes;
}

// What a check of a length-prefixed field found.
enum class RecordField {
    Fits,      // header and contents are all there
    Short,     // the header itself is cut off
    BadMarker, // the header is there but its marker is wrong
    BadLength, // the length runs past the end (or, for nested buffers, is negative)
};

// A field made of a 4-byte marker, a 4-byte count and count items of itemBytes each, at position.
// Nothing is read before the header is known to be there, so the check never grows the buffer
// (reads past the end would). count receives the stored count once the marker is right; a
// count of zero or less fits, as readers take it for an empty field.
inline RecordField record_countedField(Buffer& buffer, uint64_t position, int32_t marker, uint64_t itemBytes,
                                       int64_t& count)
{
    count = 0;
    const uint64_t left = record_bytesLeftAt(buffer, position);
    if (left < 8)
        return RecordField::Short;
    if (buffer.getInt32(position) != marker)
        return RecordField::BadMarker;
    count = buffer.getInt32(position + 4);
    if (count > 0 && itemBytes > 0 && static_cast<uint64_t>(count) > (left - 8) / itemBytes)
        return RecordField::BadLength;
    return RecordField::Fits;
}

// A string record (marker, int32 length, bytes) at position.
inline RecordField record_stringField(Buffer& buffer, uint64_t position, int64_t& length)
{
    return record_countedField(buffer, position, Buffer::StringMagic, 1, length);
}

// A nested-buffer record (marker, int64 length, bytes) at position; a negative length is bad.
inline RecordField record_bufferField(Buffer& buffer, uint64_t position, int64_t& length)
{
    length = 0;
    const uint64_t left = record_bytesLeftAt(buffer, position);
    if (left < 12)
        return RecordField::Short;
    if (buffer.getInt32(position) != Buffer::BufferMagic)
        return RecordField::BadMarker;
    length = buffer.getInt64(position + 4);
    if (length < 0 || static_cast<uint64_t>(length) > left - 12)
        return RecordField::BadLength;
    return RecordField::Fits;
}

// What the magic and version at the head of a record held.
enum class RecordHead {
    Fits,       // both right; the cursor stands after them
    BadMagic,   // cut off before them, or the magic is wrong
    BadVersion, // the version is wrong
};

// Reads the magic and the version at the cursor (nothing past the end of the buffer).
inline RecordHead record_head(Buffer& buffer, int32_t magic, int32_t version)
{
    if (record_bytesLeft(buffer) < 8 || buffer.getInt32() != magic)
        return RecordHead::BadMagic;
    return buffer.getInt32() == version ? RecordHead::Fits : RecordHead::BadVersion;
}

// Reads an int32 count at the cursor; false when it is cut off or the rest of the buffer cannot
// hold that many items of at least minBytes each. A count of zero or less fits.
inline bool record_count(Buffer& buffer, int32_t& count, uint64_t minBytes)
{
    count = 0;
    if (record_bytesLeft(buffer) < 4)
        return false;
    count = buffer.getInt32();
    return count <= 0 || record_fits(buffer, count, minBytes);
}

// Whether a reader that began when the buffer's allocation ended at `end` has read past it: a
// record cut short reads zeros there (growing the buffer), so a cursor beyond `end` means the
// reader took values the record does not hold.
inline bool record_readPast(const Buffer& buffer, uint64_t end)
{
    return buffer.m_position > end;
}

// Whether the bytes between the cursor and the end of the buffer are only the zeros that pad a
// file written from a whole buffer: a file whose record stops before other bytes holds more than
// its counts said (a damaged count, or a record that lost part of its length).
inline bool record_onlyPaddingLeft(const Buffer& buffer)
{
    for (uint64_t at = buffer.m_position; at < buffer.m_arrayLength; ++at)
        if (buffer.m_array[at] != 0)
            return false;
    return true;
}

} // namespace Velmora
