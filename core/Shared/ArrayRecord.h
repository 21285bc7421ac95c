#pragma once

#include "Shared/Errors.h"
#include "Shared/RecordCheck.h"

#include <cstdint>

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

} // namespace Velmora
