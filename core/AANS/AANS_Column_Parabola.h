#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Float_1D;

// The three-point parabola around one node of a column array, used to seed a column from the
// local minima of its predecessor's times: value, slope and curvature at the node, and the
// vertex offset when the curvature is positive.
class AANS_Column_Parabola {
public:
    explicit AANS_Column_Parabola(int32_t nodeCount);

    // Fits at node j (1 <= j <= nodeCount - 2).
    void fit(const float* v, int32_t j);
    double value(double offset) const { return c + b * offset + a * offset * offset; }

    double c = 0;
    double b = 0;
    double a = 0;
    double vertexOffset = 0;
    bool valid = false;
    int32_t nodeCount = 0;
};

} // namespace Velmora
