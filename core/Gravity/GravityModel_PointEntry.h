#pragma once

#include <cstdint>

namespace Velmora {

class GravityModel;

// One prepared profile point of a gravity model: its four surrounding nodes with bilinear
// weights (a grid value there is the weighted sum of the four node values) and its distance from
// the start of the profile. Points outside the grid take the edge node with weight 1.
class GravityModel_PointEntry {
public:
    void prep(GravityModel* model, double x, double y);

    int32_t m_ix[4] = {0, 0, 0, 0};
    int32_t m_iy[4] = {0, 0, 0, 0};
    double m_weight[4] = {0, 0, 0, 0};
    double m_distance = 0;
};

} // namespace Velmora
