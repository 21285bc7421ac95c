// Tools_VNS: velocity information of other models of the merge carried into the VNS model:
// surface-wave results, uphole surveys and delay-time layers, and delay-time anisotropy.

#include "VNS/Tools_VNS.h"

#include "Shared/Base/DT_Strings.h"
#include "Shared/Base/Errors.h"
#include "DelayTime/Model_DT.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"
#include "Shared/Grids/ModelGrid.h"
#include "SWI/SWI_Inversion_Results_Collection.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Uphole/UpholeSurvey.h"
#include "VNS/TomoVNS.h"
#include "VNS/VNS_Columns.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

namespace Velmora {

namespace {

// The surface elevation of node column (i, j), 0 where the grid holds none.
float surfaceAt(const std::shared_ptr<Array_Float_2D>& elevation, int32_t i, int32_t j)
{
    if (!elevation || i < 0 || j < 0 || i >= elevation->m_length1 || j >= elevation->m_length2)
        return 0;
    return elevation->m_data[i][j];
}

// A delay-time column gridded onto the VNS model grid, empty nodes filled up to 20 nodes out.
std::shared_ptr<Array_Float_2D> gridded(Interpolator_EmptyGrid& grid, TomoVNS* model, const Model_DT& dt,
                                        const std::string& column)
{
    return grid.geometry(model->m_modelGrid, column, dt.m_shotTable, dt.m_stationTable, 20);
}

float cell(const std::shared_ptr<Array_Float_2D>& a, int32_t i, int32_t j)
{
    return a && i < a->m_length1 && j < a->m_length2 ? a->m_data[i][j] : 0.0f;
}

// The layer of elevation z among the refractor elevations Z[1..n]: 0 above refractor 1 (and
// wherever no later test holds), n at or below refractor n, i between refractors i and i + 1;
// the between-refractor test comes last, so a node exactly on refractor i + 1 takes layer i.
int32_t layerAt(const std::vector<std::shared_ptr<Array_Float_2D>>& Z, int32_t n, int32_t i, int32_t j, float z)
{
    int32_t layer = 0;
    if (cell(Z[static_cast<size_t>(n)], i, j) >= z)
        layer = n;
    for (int32_t r = 1; r <= n - 1; ++r)
        if (cell(Z[static_cast<size_t>(r)], i, j) >= z && z >= cell(Z[static_cast<size_t>(r) + 1], i, j))
            layer = r;
    return layer;
}

} // namespace

void Tools_VNS::blend_SWI(TomoVNS* model, const std::shared_ptr<SWI_Model>& swiModel,
                          const std::shared_ptr<SWI_Inversion_Results_Collection>& results, double maxDepth)
{
    std::cout << "Tools_VNS::blend_SWI max_depth " << maxDepth << std::endl;
    if (!model || !model->m_modelGrid || !swiModel || !results || results->ShotMap.empty())
        return;
    const auto slowness = model->threeD_Get("Slowness");
    const auto nodeZ = model->threeD_Get("NodeZ");
    const auto elevation = model->grid_get("Elevation");
    const ModelGrid& grid = *model->m_modelGrid;
    const int32_t nx = grid.m_nodeCountX;
    const int32_t nz = model->m_nodeCountZ;
    int64_t replaced = 0;
    int64_t visited = 0;
    VNS_UnusableNodes unusable("Tools_VNS::blend_SWI");
    for (int32_t i = 0; i < nx; ++i) {
        if (i % 50 == 0)
            std::cout << "Tools_VNS::blend_SWI  " << " ix " << i << " of " << nx << " num_depth_ok " << replaced
                      << " num_slow_ok " << visited << std::endl;
        for (int32_t j = 0; j < grid.m_nodeCountY; ++j) {
            float* s = vns_column(slowness, i, j);
            const float* z = vns_column(nodeZ, i, j);
            if (!s || !z)
                continue;
            ++visited;
            const double x = grid.nodeX(i, j);
            const double y = grid.nodeY(i, j);
            const float surface = surfaceAt(elevation, i, j);
            for (int32_t k = 0; k < nz; ++k) {
                const double depth = surface - z[k];
                if (!(depth < maxDepth))
                    continue;
                const auto v = static_cast<float>(results->interpolate_alpha(x, y, depth));
                if (!vns_usable(v)) {
                    unusable.mark(i, j, k);
                    continue;
                }
                s[k] = 1000.0f / v;
                ++replaced;
            }
        }
    }
    unusable.print();
    model->threeD_save();
}

void Tools_VNS::blend_UpholeSurvey(TomoVNS* model, const std::shared_ptr<UpholeSurvey>& survey, double, int maxNode,
                                   double, double radius)
{
    if (!model || !model->m_modelGrid || !survey || survey->m_locations.empty())
        return;
    const int32_t nz = model->m_nodeCountZ;
    const int32_t last = std::min(std::max(maxNode, 1), nz - 1);
    for (const auto& location : survey->m_locations)
        if (location)
            location->method1_computeArray(3, 100);
    const auto slowness = model->threeD_Get("Slowness");
    const auto nodeZ = model->threeD_Get("NodeZ");
    const auto elevation = model->grid_get("Elevation");
    const ModelGrid& grid = *model->m_modelGrid;
    double sum = 0;
    double count = 1e-12;
    VNS_UnusableNodes unusable("Tools_VNS::blend_UpholeSurvey");
    // A location without a velocity would be reported once per node; the survey says it once.
    bool anyLeft = false;
    vns_eachColumn(model, slowness, [&](int32_t i, int32_t j) {
        float* s = slowness->m_pData[i][j];
        const float* z = vns_column(nodeZ, i, j);
        if (!z)
            return;
        const double x = grid.nodeX(i, j);
        const double y = grid.nodeY(i, j);
        for (int32_t k = 0; k <= last; ++k) {
            float depth = surfaceAt(elevation, i, j) - z[k];
            if (depth < 0.1f)
                depth = 0.1f;
            bool left = false;
            const double v = survey->velocityAtDepth_quiet(x, y, depth, radius, left);
            anyLeft = anyLeft || left;
            if (!std::isfinite(depth) || !std::isfinite(v))
                std::cout << "Tools_VNS::blend_UpholeSurvey BAD" << " depth " << depth << " upholeV " << v
                          << std::endl;
            if (!vns_usable(v)) {
                unusable.mark(i, j, k);
                continue;
            }
            s[k] = 1000.0f / static_cast<float>(v);
            sum += v;
            count += 1;
        }
    });
    unusable.print();
    if (anyLeft)
        Errors::handle("No data", __LINE__, "VNS/tools_vns");
    std::cout << "Tools_VNS::blend_UpholeSurvey" << " avg " << sum / count << " sum1 " << sum << " sum2 " << count
              << std::endl;
    slowness->checkForCrap("Tools_VNS::blend_UpholeSurvey ", 0.1f);
    slowness->printRanges("Tools_VNS::blend_UpholeSurvey ");
    model->threeD_save();
}

void Tools_VNS::computeSlownessUsingDT(TomoVNS* model, const std::shared_ptr<Model_DT>& dtModel, int smoothRadius,
                                       int, int mode)
{
    std::cout << "Tools_VNS::computeSlownessUsingDT " << std::endl;
    if (!model || !model->m_modelGrid || !dtModel)
        return;
    const int32_t n = dtModel->maxRefractorsModeled();
    if (n <= 0)
        return;
    std::cout << "Tools_VNS::computeSlownessUsingDT numRefractors " << n << std::endl;
    auto& names = DT_Strings::singleton();
    Interpolator_EmptyGrid empty(model->m_modelGrid->m_nodeCountX, model->m_modelGrid->m_nodeCountY);
    const auto V0 = gridded(empty, model, *dtModel, names.name(DT_Key::Velocity, 0));
    float largest = -1e30f;
    for (int32_t i = 0; i < V0->m_length1; ++i)
        for (int32_t j = 0; j < V0->m_length2; ++j)
            largest = std::max(largest, V0->m_data[i][j]);
    std::cout << "Tools_VNS::computeSlownessUsingDT arrayV0 " << largest << std::endl;
    std::vector<std::shared_ptr<Array_Float_2D>> V(static_cast<size_t>(n) + 1);
    std::vector<std::shared_ptr<Array_Float_2D>> Z(static_cast<size_t>(n) + 1);
    V[0] = V0;
    for (int32_t r = 1; r <= n; ++r) {
        V[static_cast<size_t>(r)] = gridded(empty, model, *dtModel, names.name(DT_Key::Velocity, r));
        V[static_cast<size_t>(r)]->smooth(smoothRadius);
        Z[static_cast<size_t>(r)] = gridded(empty, model, *dtModel, names.name(DT_Key::Elevation, r));
    }
    std::cout << "Tools_VNS::computeSlownessUsingDT listZ " << n << std::endl;
    const auto slowness = model->threeD_Get("Slowness");
    const auto nodeZ = model->threeD_Get("NodeZ");
    const int32_t nz = model->m_nodeCountZ;
    VNS_UnusableNodes unusable("Tools_VNS::computeSlownessUsingDT");
    vns_eachColumn(model, slowness, [&](int32_t i, int32_t j) {
        float* s = slowness->m_pData[i][j];
        const float* z = vns_column(nodeZ, i, j);
        if (!z)
            return;
        for (int32_t k = 0; k < nz; ++k) {
            float velocity = 0;
            if (z[k] > cell(Z[1], i, j)) {
                if (mode >= 2)
                    continue;
                velocity = cell(V0, i, j);
            } else {
                if (mode != 0 && mode != 2)
                    continue;
                velocity = cell(V[static_cast<size_t>(layerAt(Z, n, i, j, z[k]))], i, j);
            }
            if (!vns_usable(velocity)) {
                unusable.mark(i, j, k);
                continue;
            }
            s[k] = 1000.0f / velocity;
        }
    });
    unusable.print();
    update_smooth_horz(model, smoothRadius, "Slowness");
    std::cout << "Tools_VNS::computeSlownessUsingDT save " << std::endl;
    model->threeD_save();
}

void Tools_VNS::blend_UseDT(TomoVNS* model, const std::shared_ptr<Model_DT>& dtModel, std::vector<double> factors)
{
    std::cout << "Tools_VNS::blend_UseDT " << std::endl;
    if (!model || !model->m_modelGrid || !dtModel)
        return;
    const int32_t n = dtModel->maxRefractorsModeled();
    if (n <= 0)
        return;
    std::cout << "Tools_VNS::blend_UseDT numRefractors " << n << std::endl;
    if (factors.empty()) {
        std::cout << "Tools_VNS::blend_UseDT no blend factors" << std::endl;
        return;
    }
    auto& names = DT_Strings::singleton();
    Interpolator_EmptyGrid empty(model->m_modelGrid->m_nodeCountX, model->m_modelGrid->m_nodeCountY);
    std::vector<std::shared_ptr<Array_Float_2D>> Z(static_cast<size_t>(n) + 1);
    for (int32_t r = 1; r <= n; ++r)
        Z[static_cast<size_t>(r)] = gridded(empty, model, *dtModel, names.name(DT_Key::Elevation, r));
    std::cout << "Tools_VNS::blend_UseDT listZ " << n << std::endl;
    const auto blend = model->threeD_Get("BlendFunction");
    const auto nodeZ = model->threeD_Get("NodeZ");
    const int32_t nz = model->m_nodeCountZ;
    // Layers past the list take its last factor; the list is never read past its end.
    const auto factor = [&](int32_t layer) {
        return static_cast<float>(factors[std::min(static_cast<size_t>(layer), factors.size() - 1)]);
    };
    vns_eachColumn(model, blend, [&](int32_t i, int32_t j) {
        float* b = blend->m_pData[i][j];
        const float* z = vns_column(nodeZ, i, j);
        if (!z)
            return;
        for (int32_t k = 0; k < nz; ++k)
            b[k] = factor(layerAt(Z, n, i, j, z[k]));
    });
    update_smooth_horz(model, 1, "BlendFunction");
    model->threeD_save();
}

void Tools_VNS::anisotropy_import_from_delaytime(TomoVNS* model, const std::shared_ptr<Model_DT>& dtModel,
                                                 int refractor)
{
    if (!model || !model->m_modelGrid || !dtModel || !dtModel->m_modelGrid)
        return;
    auto& names = DT_Strings::singleton();
    const std::string percentName = names.name(DT_Key::Anisotropy_Percent, refractor);
    const std::string azimuthName = names.name(DT_Key::Anisotropy_Azimuth, refractor);
    if (!dtModel->grid_exists(percentName) || !dtModel->grid_exists(azimuthName))
        return;
    const auto percentGrid = dtModel->grid_get(percentName);
    const auto azimuthGrid = dtModel->grid_get(azimuthName);
    const auto percent = model->threeD_Get("Anisotropy_Percent");
    const auto azimuth = model->threeD_Get("Anisotropy_Azimuth");
    const ModelGrid& grid = *model->m_modelGrid;
    const ModelGrid& dtGrid = *dtModel->m_modelGrid;
    const int32_t nz = model->m_nodeCountZ;
    vns_eachColumn(model, percent, [&](int32_t i, int32_t j) {
        float* p = percent->m_pData[i][j];
        float* a = vns_column(azimuth, i, j);
        if (!a)
            return;
        // Rotated into the delay-time grid, scaled by its spacing, truncated toward zero, clamped.
        const double dx = grid.nodeX(i, j) - dtGrid.m_originX;
        const double dy = grid.nodeY(i, j) - dtGrid.m_originY;
        const int32_t u = ModelGrid::truncate(dx * dtGrid.m_cosOverSpacing + dy * dtGrid.m_sinOverSpacing);
        const int32_t v = ModelGrid::truncate(dy * dtGrid.m_cosOverSpacing - dx * dtGrid.m_sinOverSpacing);
        const int32_t di = std::clamp(u, 0, std::min(percentGrid->m_length1, azimuthGrid->m_length1) - 1);
        const int32_t dj = std::clamp(v, 0, std::min(percentGrid->m_length2, azimuthGrid->m_length2) - 1);
        const float pv = percentGrid->m_data[di][dj];
        const float av = azimuthGrid->m_data[di][dj];
        for (int32_t k = 0; k < nz; ++k) {
            p[k] = pv;
            a[k] = av;
        }
    });
    model->threeD_save();
}

} // namespace Velmora
