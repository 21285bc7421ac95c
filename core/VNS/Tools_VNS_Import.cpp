// Tools_VNS: model arrays filled from outside data sampled at the model's own nodes: scattered
// 3-D points, SEG-Y volumes and shot and station columns. Only covered columns are written;
// "Velocity" means the slowness, written as 1000 / velocity.

#include "VNS/Tools_VNS.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Volumes/InterpSegy3D.h"
#include "Shared/Numerics/Interpolator3D.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"
#include "VNS/VNS_Columns.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <iostream>
#include <vector>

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

namespace {

// The scattered points' values at the nodes of every covered column that `levels(k, top, node)`
// takes, into `target` ("Velocity": the slowness). The columns are independent and the
// interpolator's queries change nothing, so the columns are shared out among the runner's
// threads; each writes only its own nodes, which keeps the result that of one thread, bit for
// bit. `progress` gets the columns done of their total.
template <typename Levels>
void interpolateColumns(TomoVNS* model, const std::string& name, const Interpolator3D& interpolator, Levels levels,
                        const Tools_VNS::Progress& progress)
{
    const bool velocity = name == "Velocity";
    const auto target = importTarget(model, name);
    const ModelGrid& grid = *model->m_modelGrid;
    const int32_t nz = std::min(model->m_nodeCountZ, target->m_length3);
    struct Column {
        int32_t i, j;
        float* values;
        const float* nodeZ;
    };
    std::vector<Column> columns;
    eachCoveredColumn(model, target, [](int32_t, int32_t) {}, [&](int32_t i, int32_t j, float* t, const float* z) {
        columns.push_back({i, j, t, z});
    });
    const auto total = static_cast<int64_t>(columns.size());
    if (progress)
        progress(0, total);
    // Tasks of a few columns each (the count goes up by tasks), but at least eight a thread, so
    // that a model of few deep columns keeps every thread busy to the end.
    const int32_t threads = BoundedRunner::capFor(total * nz, 4096);
    const int64_t PerTask = std::clamp<int64_t>(total / (8 * int64_t(threads)), 1, 16);
    const auto tasks = static_cast<int32_t>((total + PerTask - 1) / PerTask);
    std::vector<VNS_UnusableNodes> unusable(static_cast<size_t>(tasks), VNS_UnusableNodes("Tools_VNS::interpolate3D"));
    std::atomic<int64_t> done{0};
    BoundedRunner::run(tasks, threads, [&](int32_t task) {
        const int64_t first = task * PerTask;
        const int64_t last = std::min(total, first + PerTask);
        for (int64_t n = first; n < last; ++n) {
            const Column& c = columns[static_cast<size_t>(n)];
            const double x = grid.nodeX(c.i, c.j);
            const double y = grid.nodeY(c.i, c.j);
            for (int32_t k = 0; k < nz; ++k)
                if (levels(k, c.nodeZ[0], c.nodeZ[k]))
                    writeInterpolated(velocity, interpolator.interpolate(x, y, c.nodeZ[k], 2), c.values[k],
                                      unusable[static_cast<size_t>(task)], c.i, c.j, k);
        }
        const int64_t finished = done.fetch_add(last - first) + (last - first);
        if (progress)
            progress(finished, total);
    });
    VNS_UnusableNodes all("Tools_VNS::interpolate3D");
    for (const VNS_UnusableNodes& part : unusable)
        all.merge(part);
    all.print();
    std::cout << "Tools_VNS::interpolate3D " << name << " columns " << total << std::endl;
}

} // namespace

void Tools_VNS::interpolate3D(TomoVNS* model, const std::string& name,
                              const std::shared_ptr<Interpolator3D>& interpolator, int firstLayer, int lastLayer,
                              const Progress& progress)
{
    if (!model || !model->m_modelGrid || !interpolator)
        return;
    const int32_t first = std::max(firstLayer, 0);
    const int32_t last = std::min(lastLayer, model->m_nodeCountZ - 1);
    std::cout << "Tools_VNS::interpolate3D() " << " name " << name << " layer1 " << first << " layer2 " << last
              << std::endl;
    interpolateColumns(
        model, name, *interpolator, [first, last](int32_t k, float, float) { return k >= first && k <= last; },
        progress);
    model->threeD_save();
}

void Tools_VNS::interpolate3D(TomoVNS* model, const std::string& name,
                              const std::shared_ptr<Interpolator3D>& interpolator, bool above, bool below,
                              double depth, const Progress& progress)
{
    if (!model || !model->m_modelGrid || !interpolator)
        return;
    interpolateColumns(
        model, name, *interpolator,
        [above, below, depth](int32_t, float top, float node) {
            const double d = static_cast<double>(top) - node;
            return (above && d <= depth) || (below && d >= depth);
        },
        progress);
    model->threeD_save();
}

void Tools_VNS::interpolate3D(TomoVNS* model, const std::string& name,
                              const std::shared_ptr<Interpolator3D>& interpolator, const Progress& progress)
{
    interpolate3D(model, name, interpolator, true, true, 0.0, progress);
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
