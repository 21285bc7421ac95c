#pragma once

#include <memory>

namespace Velmora {

class Array_Bool_2D;
class Array_Float_2D;

// Axial directions with magnitudes on a node grid: smoothed over neighbouring nodes, and nodes
// without data filled ring by ring from the nodes around them. Callers read m_angle and
// m_magnitude after smooth() or interpolate().
class AnisotropySmoother_Grid {
public:
    AnisotropySmoother_Grid(int nx, int ny);

    // Outside the grid: "bad index" reported, nothing changed.
    void set_radians(int i, int j, double angle, double magnitude, double weight);
    void smooth(int radius);
    void interpolate();
    void clear();

    std::shared_ptr<Array_Float_2D> m_angle;
    std::shared_ptr<Array_Float_2D> m_magnitude;
    std::shared_ptr<Array_Float_2D> m_weight;
    std::shared_ptr<Array_Bool_2D> m_valid;
    int m_nx = 0;
    int m_ny = 0;
};

} // namespace Velmora
