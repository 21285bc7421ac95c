/*
 * Carries a property from model nodes to bins by bilinear interpolation within each depth level.
 * compute checks the sizes, then makes short-lived workers of its own class that get raw pointers
 * to the shared volumes and private copies of both grids; run handles one level on such a worker.
 * The private grids matter because setWorldCoords leaves its results in members of the model grid,
 * where threads sharing one grid would overwrite each other.
 */
#include "Shared/Volumes/Interpolator_FullArray_ModelGrid_To_Grid3D.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"
#include "Shared/Grids/ModelGrid.h"

#include <iostream>
#include <string>
#include <vector>

namespace Velmora {

namespace {

const char* const kSource = "Shared/interpolators";

} // namespace

Interpolator_FullArray_ModelGrid_To_Grid3D::Interpolator_FullArray_ModelGrid_To_Grid3D() = default;

Interpolator_FullArray_ModelGrid_To_Grid3D::~Interpolator_FullArray_ModelGrid_To_Grid3D() = default;

void Interpolator_FullArray_ModelGrid_To_Grid3D::compute()
{
    // The workers index the volumes directly: sizes that do not match the grids would be read
    // and written outside their storage.
    std::string refusal;
    // The null tests come first because the later branches dereference these members. The line
    // spans are computed in 64 bits, since the difference of two int32 limits can overflow.
    if (!m_modelGrid || !m_grid3D || !m_source || !m_target || !m_source->m_data || !m_target->m_data)
        refusal = "missing grid or volume";
    else if (!m_grid3D->m_valid || m_grid3D->m_inlineCount < 1 || m_grid3D->m_crosslineCount < 1 ||
             static_cast<int64_t>(m_grid3D->m_inlineMax) - m_grid3D->m_inlineMin + 1 != m_grid3D->m_inlineCount ||
             static_cast<int64_t>(m_grid3D->m_crosslineMax) - m_grid3D->m_crosslineMin + 1 !=
                 m_grid3D->m_crosslineCount)
        refusal = "bin grid not valid";
    else if (m_source->m_length1 != m_modelGrid->m_nodeCountX || m_source->m_length2 != m_modelGrid->m_nodeCountY)
        refusal = "source size does not match the model grid";
    else if (m_target->m_length1 != m_grid3D->m_inlineCount || m_target->m_length2 != m_grid3D->m_crosslineCount ||
             m_target->m_length3 != m_source->m_length3)
        refusal = "target size does not match the bin grid";
    if (!refusal.empty()) {
        Errors::handle("Interpolator_FullArray_ModelGrid_To_Grid3D::compute " + refusal, __LINE__, kSource);
        return;
    }

    const int32_t nz = m_source->m_length3;
    // Both grids are written once into memory records, from which every worker's copy is read. The
    // coverage mask is handed over separately.
    auto modelRecord = Buffer::instance(0);
    m_modelGrid->serialize_no_arrays(modelRecord);
    const auto coverage = m_modelGrid->arrayBool2D_get("RayPath_Coverage", false);
    auto binRecord = Buffer::instance(0);
    m_grid3D->serialize_no_arrays(binRecord);

    // With 25 levels the batches hold 10, 10 and 5 workers; with 20 levels a third batch runs with
    // none.
    for (int32_t batch = 0; batch <= nz / 10; ++batch) {
        std::cout << "Interpolator_FullArray_ModelGrid_To_Grid3D::compute loop " << batch << std::endl;
        std::vector<std::unique_ptr<Interpolator_FullArray_ModelGrid_To_Grid3D>> workers;
        for (int32_t k = 0; k < 10; ++k) {
            const int32_t depth = 10 * batch + k;
            if (depth >= nz)
                break;
            auto worker = std::make_unique<Interpolator_FullArray_ModelGrid_To_Grid3D>();
            worker->m_sourceData = m_source->m_data;
            worker->m_targetData = m_target->m_data;
            // Reading a grid moves the buffer's position, so it goes back to the start before each
            // copy.
            modelRecord->m_position = 0;
            worker->m_modelGrid = std::make_shared<ModelGrid>(modelRecord);
            worker->m_modelGrid->arrayBool2D_put("RayPath_Coverage", coverage ? coverage->clone() : nullptr);
            binRecord->m_position = 0;
            worker->m_grid3D = std::make_shared<Grid3D>();
            worker->m_grid3D->deserialize(binRecord);
            worker->m_depthIndex = depth;
            // Only the worker of depth 30 prints its counts.
            worker->m_verbose = batch == 3 && k == 0;
            workers.push_back(std::move(worker));
        }
        // Ten depth levels at a time, each on a thread of its own.
        const auto count = static_cast<int32_t>(workers.size());
        // The workers are destroyed at the end of this pass, so run must not return before all of
        // them are done.
        BoundedRunner::run(count, 10, [&](int32_t k) { workers[static_cast<size_t>(k)]->run(); });
    }
}

void Interpolator_FullArray_ModelGrid_To_Grid3D::run()
{
    Grid3D& bins = *m_grid3D;
    ModelGrid& model = *m_modelGrid;
    const int32_t nIL = bins.m_inlineMax - bins.m_inlineMin + 1;
    const int32_t nXL = bins.m_crosslineMax - bins.m_crosslineMin + 1;
    const int32_t k = m_depthIndex;
    Interpolator_EmptyGrid g(nIL, nXL);
    int64_t ok = 0, badIndex = 0, badGrid = 0, badCover = 0;
    for (int32_t a = 0; a < nIL; ++a)
        for (int32_t b = 0; b < nXL; ++b) {
            const double il = static_cast<double>(bins.m_inlineMin) + a;
            const double xl = static_cast<double>(bins.m_crosslineMin) + b;
            const double x = bins.m_xOrigin + il * bins.m_xPerInline + xl * bins.m_xPerCrossline;
            const double y = bins.m_yOrigin + il * bins.m_yPerInline + xl * bins.m_yPerCrossline;
            const bool inside = model.setWorldCoords(x, y);
            // The counters feed only the printed line. A position before the origin is counted
            // once there and not tested for grid or coverage.
            if (model.m_beforeOrigin) {
                ++badIndex;
            } else {
                badGrid += model.m_inside ? 0 : 1;
                badCover += model.m_covered ? 0 : 1;
            }
            if (!inside)
                continue;
            // Bilinear weights of the four surrounding nodes: fractions 0.25 and 0.5 give 0.375,
            // 0.375, 0.125 and 0.125, which add up to 1.
            const int32_t i0 = model.m_lowerIndexX, j0 = model.m_lowerIndexY;
            const float fx = model.m_fractionX, fy = model.m_fractionY;
            const float value = (1 - fx) * (1 - fy) * m_sourceData[i0][j0][k] +
                                (1 - fx) * fy * m_sourceData[i0][j0 + 1][k] +
                                fx * (1 - fy) * m_sourceData[i0 + 1][j0][k] + fx * fy * m_sourceData[i0 + 1][j0 + 1][k];
            // Each bin gets at most one value, hence weight 1; bins without one are left to
            // finish.
            g.add(a, b, value, 1);
            ++ok;
        }
    if (m_verbose)
        std::cout << "Interpolator_FullArray_ModelGrid_To_Grid3D::run() " << " iz " << k << " numok " << ok
                  << " total " << static_cast<int64_t>(nIL) * nXL << " numbadindex " << badIndex << " numbadgrid "
                  << badGrid << " numbadcover " << badCover << std::endl;
    const auto r = g.finish(3, false);
    // Without a result this depth of the target keeps what it held.
    if (!r) {
        std::cout << "Interpolator_FullArray_ModelGrid_To_Grid3D::run() ERROR nullptr" << " iz " << k << " numok "
                  << ok << std::endl;
        return;
    }
    for (int32_t a = 0; a < nIL; ++a)
        for (int32_t b = 0; b < nXL; ++b)
            m_targetData[a][b][k] = r->get(a, b);
}

} // namespace Velmora
