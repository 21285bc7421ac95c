/*
 * Finds the four grid nodes around a point and their bilinear weights by solving each axis on its
 * own and multiplying the two results.
 */
#include "Gravity/GravityModel_PointEntry.h"

#include "Gravity/GravityModel.h"

#include <cmath>

namespace Velmora {

namespace {

// Lower and upper node and their weights along one axis of n nodes.
void axis(double f, int32_t n, int32_t& i0, int32_t& i1, double& w0, double& w1)
{
    // The negated test also sends NaN to node 0.
    if (!(f > 0)) {
        i0 = i1 = 0;
        w0 = 1;
        w1 = 0;
    } else {
        // The limit keeps the cast inside int32_t. For f = 2.25 the nodes are 2 and 3 with weights
        // 0.75 and 0.25.
        const double clipped = std::fmin(f, 2.0e9);
        i0 = static_cast<int32_t>(clipped);
        i1 = i0 + 1;
        w1 = clipped - i0;
        w0 = 1 - w1;
    }
    // With n = 3, f = 2.25 has no node 3, so node 2 takes the full weight.
    if (i1 >= n) {
        i0 = i1 = n - 1;
        w0 = 0;
        w1 = 1;
    }
}

} // namespace

void GravityModel_PointEntry::prep(GravityModel* model, double x, double y)
{
    const double size = model->m_size > 0 ? model->m_size : 1.0;
    int32_t ix0 = 0, ix1 = 0, iy0 = 0, iy1 = 0;
    double wx0 = 1, wx1 = 0, wy0 = 1, wy1 = 0;
    axis((x - model->m_originX) / size, model->m_numX, ix0, ix1, wx0, wx1);
    axis((y - model->m_originY) / size, model->m_numY, iy0, iy1, wy0, wy1);
    m_ix[0] = ix0, m_iy[0] = iy0, m_weight[0] = wx0 * wy0;
    m_ix[1] = ix1, m_iy[1] = iy0, m_weight[1] = wx1 * wy0;
    m_ix[2] = ix0, m_iy[2] = iy1, m_weight[2] = wx0 * wy1;
    m_ix[3] = ix1, m_iy[3] = iy1, m_weight[3] = wx1 * wy1;
}

} // namespace Velmora
