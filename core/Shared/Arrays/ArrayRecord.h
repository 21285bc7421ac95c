#pragma once

#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

#include <cstdint>
#include <type_traits>

namespace Velmora {

// Steps the 2-D and 3-D arrays share when they are built or read from a record; each array
// keeps its own magic handling, element decoding and rejected result.

// A dimension below 1 (asked for or stored) is reported with message and taken as 1.
inline void array_atLeastOne(int32_t& length, const char* message, int32_t line, const char* source)
{
    if (length < 1) {
        Errors::handle(message, line, source);
        length = 1;
    }
}

// Whether n1 x n2 x n3 items of itemBytes each can still be read from the buffer (all sizes at
// least 1). Checked in two steps so that the product of three stored sizes cannot overflow.
inline bool record_gridFits(const Buffer& buffer, int32_t n1, int32_t n2, int32_t n3, uint64_t itemBytes)
{
    const int64_t blocks = static_cast<int64_t>(n1) * n2;
    return record_fits(buffer, blocks, itemBytes)
        && record_fits(buffer, n3, static_cast<uint64_t>(blocks) * itemBytes);
}

// One element of an array record: bool as int16, the other types at their own width, in the
// buffer's byte order.
template <typename T> T array_getElement(Buffer& buffer)
{
    if constexpr (std::is_same_v<T, bool>)
        return buffer.getInt16() != 0;
    else if constexpr (std::is_same_v<T, int16_t>)
        return buffer.getInt16();
    else if constexpr (std::is_same_v<T, int32_t>)
        return buffer.getInt32();
    else if constexpr (std::is_same_v<T, int64_t>)
        return buffer.getInt64();
    else if constexpr (std::is_same_v<T, float>)
        return buffer.getFloatIEEE();
    else
        return buffer.getDouble();
}

// Into a Buffer or a RecordStream, which take the same put calls.
template <typename T, typename Out> void array_putElement(Out& buffer, T value)
{
    if constexpr (std::is_same_v<T, bool>)
        buffer.putInt16(value ? 1 : 0);
    else if constexpr (std::is_same_v<T, int16_t>)
        buffer.putInt16(value);
    else if constexpr (std::is_same_v<T, int32_t>)
        buffer.putInt32(value);
    else if constexpr (std::is_same_v<T, int64_t>)
        buffer.putInt64(value);
    else if constexpr (std::is_same_v<T, float>)
        buffer.putFloatIEEE(value);
    else
        buffer.putDouble(value);
}

} // namespace Velmora
