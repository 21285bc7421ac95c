// TomoVNS: values of the model at arbitrary world points (elevation, depth, vertical profile)
// and vertical times, on the four node columns around the point.

#include "VNS/TomoVNS.h"

#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Numerics/Interpolator_Nodes.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {

const char* const kSource = "VNS/tomovns";

// A 1-D workspace of exactly n elements, kept while its length fits.
template <typename Array>
void workspace(std::shared_ptr<Array>& a, uint64_t n)
{
    if (!a || a->length() != n) {
        a = Array::instance(n);
        a->confirm_length(n);
    }
}

// The index lists keep their class minimum of ten elements; only the first n are used.
void workspace(std::shared_ptr<Array_I32_1D>& a, uint64_t n)
{
    if (!a || a->length() < n)
        a = Array_I32_1D::instance(n);
}

// The column of corner c of the grid's current point, null (after one report) when missing.
const float* cornerColumn(const Partial3D_Float& a, const ModelGrid& grid, int c, const char* message)
{
    const int32_t i = grid.m_cornerIndexX[c];
    const int32_t j = grid.m_cornerIndexY[c];
    const float* column =
        i >= 0 && j >= 0 && i < a.m_length1 && j < a.m_length2 ? a.m_pData[i][j] : nullptr;
    Errors::ok(column != nullptr, message, __LINE__, kSource);
    return column;
}

// The inverse-distance weights of one column at elevation a: g² × (v / (|a − z| + v))² per node.
void addColumn(const float* zc, const float* vc, int32_t levels, double a, double g, double v, double& sum,
               double& weight)
{
    for (int32_t k = 0; k < levels; ++k) {
        const double t = v / (std::fabs(a - zc[k]) + v);
        const double w = g * g * t * t;
        sum += w * vc[k];
        weight += w;
    }
}

// visit(node elevations, values, lateral weight g) for each corner of the grid's current point
// in order, skipping (after a report) a corner without both columns, until visit returns false.
// The number of corners visited.
template <typename Visit>
int eachCorner(const Partial3D_Float& nodeZ, const Partial3D_Float& values, const ModelGrid& grid, Visit visit)
{
    const double h = 0.1 * grid.m_nodeSpacingH;
    int used = 0;
    for (int c = 0; c < 4; ++c) {
        const float* zc = cornerColumn(nodeZ, grid, c, "nodez != 0");
        const float* vc = cornerColumn(values, grid, c, "nodev != 0");
        if (!zc || !vc)
            continue;
        ++used;
        if (!visit(zc, vc, h / (grid.m_cornerDistance[c] + h)))
            break;
    }
    return used;
}

} // namespace

float TomoVNS::extract(double x, double y, double z, const std::string& name)
{
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_threeD.find(name) == m_threeD.end())
            return 0.1f;
    }
    const auto nodeZ = threeD_Get("NodeZ");
    const auto values = threeD_Get(name);
    if (!m_modelGrid || !m_modelGrid->setWorldCoords(x, y))
        return 0;
    const int32_t levels = std::min(nodeZ->m_length3, values->m_length3);
    const double v = 0.05 * m_modelGrid->m_nodeSpacingH;
    double S = 0;
    double W = 1e-12;
    // Above or below a corner's column that corner's end value is the answer at once.
    bool decided = false;
    float value = 0;
    const int used = eachCorner(*nodeZ, *values, *m_modelGrid, [&](const float* zc, const float* vc, double g) {
        if (z >= zc[0] || z <= zc[levels - 1]) {
            value = z >= zc[0] ? vc[0] : vc[levels - 1];
            decided = true;
            return false;
        }
        addColumn(zc, vc, levels, z, g, v, S, W);
        return true;
    });
    if (decided)
        return value;
    return used ? static_cast<float>(S / W) : 0.0f;
}

float TomoVNS::extract_depth(double x, double y, double depth, const std::string& name)
{
    if (!m_modelGrid || !m_modelGrid->setWorldCoords(x, y))
        return 0;
    const auto nodeZ = threeD_Get("NodeZ");
    double sum = 0;
    int used = 0;
    for (int c = 0; c < 4; ++c)
        if (const float* zc = cornerColumn(*nodeZ, *m_modelGrid, c, "nodez != 0")) {
            sum += zc[0];
            ++used;
        }
    if (!used)
        return 0;
    return extract(x, y, sum / used - depth, name);
}

bool TomoVNS::extract(double x, double y, double zTop, double dz, const std::string& name,
                      const std::shared_ptr<Array_Float_1D>& out)
{
    if (!out)
        return false;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        if (m_threeD.find(name) == m_threeD.end())
            return false;
    }
    const auto n = out->length();
    workspace(m_extractSum, n);
    workspace(m_extractWeight, n);
    double* sum = m_extractSum->m_data;
    double* weight = m_extractWeight->m_data;
    std::fill(sum, sum + n, 0.0);
    std::fill(weight, weight + n, 1e-12);
    if (!m_modelGrid || !m_modelGrid->setWorldCoords(x, y))
        return false;
    const auto nodeZ = threeD_Get("NodeZ");
    const auto values = threeD_Get(name);
    const int32_t levels = std::min(nodeZ->m_length3, values->m_length3);
    const double v = 0.05 * m_modelGrid->m_nodeSpacingH;
    const int used = eachCorner(*nodeZ, *values, *m_modelGrid, [&](const float* zc, const float* vc, double g) {
        for (uint64_t k = 0; k < n; ++k) {
            const double a = zTop - static_cast<double>(k) * dz;
            // Outside the column one corner decides alone, replacing what earlier corners added.
            if (a >= zc[0] || a <= zc[levels - 1]) {
                const float value = a >= zc[0] ? vc[0] : vc[levels - 1];
                sum[k] = value * 1000000.0;
                weight[k] = 1000000.0;
                continue;
            }
            addColumn(zc, vc, levels, a, g, v, sum[k], weight[k]);
        }
        return true;
    });
    if (!used)
        return false;
    for (uint64_t k = 0; k < n; ++k)
        out->m_data[k] = static_cast<float>(sum[k] / weight[k]);
    return true;
}

bool TomoVNS::verticalAxisInterpolation(const std::shared_ptr<Array_Float_1D>& nodeZ, float zTop, float dz,
                                        int count)
{
    if (!nodeZ)
        return false;
    const uint64_t nodes = nodeZ->length();
    workspace(m_axisNodeZ, nodes);
    std::copy(nodeZ->m_data, nodeZ->m_data + nodes, m_axisNodeZ->m_data);
    const auto n = static_cast<uint64_t>(std::max(count, 2));
    workspace(m_axisZ, n);
    workspace(m_axisWeightBelow, n);
    workspace(m_axisWeightAbove, n);
    workspace(m_axisIndexBelow, n);
    workspace(m_axisIndexAbove, n);
    // The three-argument form answers any column without a report; a sample no interval holds
    // keeps weight 1 on the top node.
    Interpolator_Nodes nodesAt;
    for (uint64_t j = 0; j < n; ++j) {
        const float z = zTop - static_cast<float>(j) * dz;
        m_axisZ->m_data[j] = z;
        nodesAt.prepWeights(z, m_axisNodeZ->m_data, static_cast<int>(nodes));
        m_axisIndexBelow->m_data[j] = nodesAt.m_indexA;
        m_axisWeightBelow->m_data[j] = nodesAt.m_weightA;
        m_axisIndexAbove->m_data[j] = nodesAt.m_indexB;
        m_axisWeightAbove->m_data[j] = nodesAt.m_weightB;
    }
    m_axisReady = true;
    return true;
}

bool TomoVNS::computeTimeToDepth(double x, double y, double depth, float& time)
{
    time = 0;
    if (!m_modelGrid || !m_modelGrid->setWorldCoords(x, y))
        return false;
    const float surface = grid_value("Elevation", x, y);
    // grid_value moves no conversion state, but the point is set again for the column reads.
    m_modelGrid->setWorldCoords(x, y);
    const auto nz = static_cast<uint64_t>(m_nodeCountZ);
    workspace(m_timeNodeZ, nz);
    workspace(m_timeSlowness, nz);
    if (!interpolateArray(threeD_Get("NodeZ"), m_timeNodeZ->m_data, false) ||
        !interpolateArray(threeD_Get("Slowness"), m_timeSlowness->m_data, false))
        return false;
    // 100 samples over the whole depth: step depth / 99.
    const auto step = static_cast<float>(depth / 99.0);
    verticalAxisInterpolation(m_timeNodeZ, surface, step, 100);
    const float* s = m_timeSlowness->m_data;
    const auto at = [&](int j) {
        return s[m_axisIndexBelow->m_data[j]] * m_axisWeightBelow->m_data[j] +
               s[m_axisIndexAbove->m_data[j]] * m_axisWeightAbove->m_data[j];
    };
    for (int j = 0; j < 99; ++j)
        time += (at(j) + at(j + 1)) * 0.5f * step;
    return true;
}

} // namespace Velmora
