#pragma once

#include <cstdint>

namespace Velmora {

// One cell that a cell-profile ray crosses, as the receiver-to-shot walk of TomoCellProfile
// records it. Node kinds: 0 a node of a horizontal line, 1 of a vertical line, 2 the shot.
// TotalTime and EdgeTime are only set on the first (receiver) entry.
class TomoCellPathEntry {
public:
    int32_t CellX = 0;
    int32_t CellZ = 0;
    int32_t ExitType = 0;
    int32_t ExitNode = 0;
    int32_t ExitLine = 0;
    double TotalTime = 0;
    int32_t EntryType = 0;
    int32_t EntryNode = 0;
    int32_t EntryLine = 0;
    double EdgeTime = 0;
    bool AtShot = false;
    bool AtReceiver = false;
    double SegmentLength = 0;
};

} // namespace Velmora
