#pragma once

#include <cstdint>
#include <string>

namespace Velmora {

// One crossing of a traced ray with a cell edge of an AANS profile: on a column between two
// Z nodes (IsVertical) or on a Z level between two columns, with the time and slowness there.
class AANS_PathNode {
public:
    AANS_PathNode() = default;

    void print(const std::string& prefix) const;

    int32_t IndexX = 0;
    int32_t IndexZ = 0;
    bool IsVertical = false;
    double Distance = 0;
    double Fraction = 0;
    double Time = 10000000;
    double TotalTime = 10000000;
    double Slowness = 0;
    double X = 0;
    double Z = 0;
};

} // namespace Velmora
