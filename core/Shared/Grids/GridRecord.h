#pragma once

#include "Shared/Base/Buffer.h"
#include "Shared/Base/RecordCheck.h"

#include <cstdint>
#include <memory>

namespace Velmora {

// Magics of the array map records that grid records embed (written by Buffer::putMap_*_2).
constexpr int32_t GridRecord_MapFloat2D = 7373701;
constexpr int32_t GridRecord_MapBool2D = 9344422;
constexpr int32_t GridRecord_MapI32_2D = 209976;

// Reads one embedded array map when the record holds its magic at the cursor. The map readers
// end the process on a wrong magic, which a damaged grid file must not do: the grid readers
// check first and report once themselves. False when the magic is missing or the map reader
// refused the map.
template <typename Map>
bool gridRecord_readMap(Map& map, const std::shared_ptr<Buffer>& buffer, int32_t magic,
                        bool (*reader)(Map&, const std::shared_ptr<Buffer>&))
{
    if (!buffer || record_bytesLeft(*buffer) < 8 || buffer->getInt32(buffer->m_position) != magic)
        return false;
    return reader(map, buffer);
}

} // namespace Velmora
