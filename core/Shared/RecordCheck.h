#pragma once

#include "Shared/Buffer.h"

#include <cstdint>

namespace Velmora {

// Bytes between a buffer's cursor and the end of its allocation.
inline uint64_t record_bytesLeft(const Buffer& buffer)
{
    return buffer.m_position < buffer.m_arrayLength ? buffer.m_arrayLength - buffer.m_position : 0;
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

} // namespace Velmora
