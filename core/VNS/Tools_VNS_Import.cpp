// Tools_VNS: model arrays filled from outside data sampled at the model's own nodes: scattered
// 3-D points, SEG-Y volumes and shot and station columns. Only covered columns are written;
// "Velocity" means the slowness, written as 1000 / velocity.

#include "VNS/Tools_VNS.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Volumes/InterpSegy3D.h"
#include "Shared/Numerics/Interpolator3D.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"
#include "VNS/VNS_Columns.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Velmora {

namespace {

// The array an import into `name` writes: "Slowness" for "Velocity".
std::shared_ptr<Partial3D_Float> importTarget(TomoVNS* model, const std::string& name)
{
    return model->threeD_Get(name == "Velocity" ? std::string("Slowness") : name);
}

// Runs f(i, j, target column, node elevations) for every covered column, X outer; `progress`
// is called at the start of every X index.
template <typename Progress, typename F>
void eachCoveredColumn(TomoVNS* model, const std::shared_ptr<Partial3D_Float>& target, Progress progress, F f)
{
    const auto cover = model->coverage();
    const auto nodeZ = model->threeD_Get("NodeZ");
    const int32_t nx = model->m_modelGrid->m_nodeCountX;
    const int32_t ny = model->m_modelGrid->m_nodeCountY;
    for (int32_t i = 0; i < nx; ++i) {
        progress(i, nx);
        for (int32_t j = 0; j < ny; ++j) {
            if (!cover || !cover->get(i, j))
                continue;
            float* t = vns_column(target, i, j);
            const float* z = vns_column(nodeZ, i, j);
            if (t && z)
                f(i, j, t, z);
        }
    }
}

// One interpolated value written as the import does: velocities below 100 as the slowness 10.
void writeInterpolated(bool velocity, double v, float& out, VNS_UnusableNodes& unusable, int32_t i, int32_t j,
                       int32_t k)
{
    if (!velocity) {
        out = static_cast<float>(v);
        return;
    }
    if (!std::isfinite(v)) {
        unusable.mark(i, j, k);
        return;
    }
    out = v < 100 ? 10.0f : static_cast<float>(1000.0 / v);
}

} // namespace

void Tools_VNS::interpolate3D(TomoVNS* model, const std::string& name,
                              const std::shared_ptr<Interpolator3D>& interpolator, int firstLayer, int lastLayer)
{
    if (!model || !model->m_modelGrid || !interpolator)
        return;
    const int32_t first = std::max(firstLayer, 0);
    const int32_t last = std::min(lastLayer, model->m_nodeCountZ - 1);
    std::cout << "Tools_VNS::interpolate3D() " << " name " << name << " layer1 " << first << " layer2 " << last
              << std::endl;
    const bool velocity = name == "Velocity";
    const auto target = importTarget(model, name);
    const ModelGrid& grid = *model->m_modelGrid;
    VNS_UnusableNodes unusable("Tools_VNS::interpolate3D");
    eachCoveredColumn(
        model, target,
        [](int32_t i, int32_t nx) {
            if (i % 40 == 0)
                std::cout << "Tools_VNS::interpolate3D " << i << " " << nx << std::endl;
        },
        [&](int32_t i, int32_t j, float* t, const float* z) {
            const double x = grid.nodeX(i, j);
            const double y = grid.nodeY(i, j);
            for (int32_t k = first; k <= last; ++k)
                writeInterpolated(velocity, interpolator->interpolate(x, y, z[k], 2), t[k], unusable, i, j, k);
        });
    unusable.print();
    model->threeD_save();
}

void Tools_VNS::interpolate3D(TomoVNS* model, const std::string& name,
                              const std::shared_ptr<Interpolator3D>& interpolator, bool above, bool below,
                              double depth)
{
    if (!model || !model->m_modelGrid || !interpolator)
        return;
    const bool velocity = name == "Velocity";
    const auto target = importTarget(model, name);
    const ModelGrid& grid = *model->m_modelGrid;
    const int32_t nz = model->m_nodeCountZ;
    VNS_UnusableNodes unusable("Tools_VNS::interpolate3D");
    eachCoveredColumn(
        model, target,
        [](int32_t i, int32_t nx) {
            if (i % 10 == 0)
                std::cout << "Tools_VNS::interpolate3D " << i << " " << nx << std::endl;
        },
        [&](int32_t i, int32_t j, float* t, const float* z) {
            const double x = grid.nodeX(i, j);
            const double y = grid.nodeY(i, j);
            for (int32_t k = 0; k < nz; ++k) {
                const double d = static_cast<double>(z[0]) - z[k];
                if ((above && d <= depth) || (below && d >= depth))
                    writeInterpolated(velocity, interpolator->interpolate(x, y, z[k], 2), t[k], unusable, i, j, k);
            }
        });
    unusable.print();
    model->threeD_save();
}

void Tools_VNS::interpolate3D(TomoVNS* model, const std::string& name,
                              const std::shared_ptr<Interpolator3D>& interpolator)
{
    interpolate3D(model, name, interpolator, true, true, 0.0);
}

void Tools_VNS::interpSegy3D(TomoVNS* model, const std::string& name, const std::shared_ptr<InterpSegy3D>& segy,
                             int firstLayer, double, int lastLayer, double)
{
    if (!model || !model->m_modelGrid || !segy)
        return;
    model->grid_get("InterpFold")->clear(0);
    model->grid_get("InterpWeight")->clear(0);
    const int32_t nz = model->m_nodeCountZ;
    const int32_t first = std::min(nz - 1, std::max(0, firstLayer));
    const int32_t last = std::min(nz - 1, std::max(first, lastLayer));
    ElapsedTimer timer;
    std::vector<std::shared_ptr<Array_Float_2D>> planes;
    for (int32_t layer = first; layer <= last; ++layer)
        planes.push_back(model->threeD_Plane("NodeZ", layer));
    timer.sec("create node z arrays", true);
    segy->generate_model_grid(model->m_modelGrid, planes);
    timer.sec("generate_model_grid", true);
    const bool velocity = name == "Velocity";
    const auto target = importTarget(model, name);
    VNS_UnusableNodes unusable("Tools_VNS::interpSegy3D");
    eachCoveredColumn(
        model, target, [](int32_t, int32_t) {},
        [&](int32_t i, int32_t j, float* t, const float*) {
            for (int32_t layer = first; layer <= last; ++layer) {
                const size_t p = static_cast<size_t>(layer - first);
                if (p >= segy->m_layers.size() || !segy->m_layers[p])
                    continue;
                const float value = segy->m_layers[p]->m_data[i][j];
                if (!velocity) {
                    t[layer] = value;
                } else if (value > 0 && std::isfinite(value)) {
                    t[layer] = 1000.0f / value;
                } else {
                    unusable.mark(i, j, layer);
                }
            }
        });
    unusable.print();
    timer.sec("to output", true);
    model->save_base();
    model->threeD_save();
}

void Tools_VNS::twoD_InterpolateUsingTables(const std::shared_ptr<TomoVNS>& model, const std::string& name)
{
    if (!model || !model->m_modelGrid)
        return;
    Interpolator_EmptyGrid grid(model->m_modelGrid->m_nodeCountX, model->m_modelGrid->m_nodeCountY);
    grid.addTableGrid(model->m_stationTable, model->m_modelGrid, name);
    grid.addTableGrid(model->m_shotTable, model->m_modelGrid, name);
    model->grid_put(name, grid.finish(25, false));
}

} // namespace Velmora
