/*
 * Smooths one level of a named model array sideways, within the nodes covered by rays. The level's
 * covered values are gathered into a separate grid, the gaps are filled there, and smoothed values
 * are written back to covered nodes only. The weighted and plain runs share one routine, as do
 * runs with and without a scratch, which only decides whether the working grids outlive the call.
 * Separate levels can run side by side because the lock is needed just for the look-ups.
 */
#include "VNS/VNS_SmoothHorz_Thread.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"

#include <algorithm>
#include <mutex>

namespace Velmora {

namespace {
const char* const kSource = "VNS/tools_vns";
}

VNS_SmoothHorz_Thread::VNS_SmoothHorz_Thread(int32_t level, TomoVNS* model, const std::string& name,
                                             int32_t radiusSurface, int32_t radiusMin)
    : m_model(model)
    , m_name(name)
    , m_level(level)
    , m_radiusSurface(radiusSurface)
    , m_radiusMin(radiusMin)
{
}

VNS_SmoothHorz_Thread::Scratch::Scratch() = default;
VNS_SmoothHorz_Thread::Scratch::~Scratch() = default;

KeptScratch<VNS_SmoothHorz_Thread::Scratch>& VNS_SmoothHorz_Thread::keptScratch()
{
    static KeptScratch<Scratch> kept(size_t(32) << 20);
    return kept;
}

size_t VNS_SmoothHorz_Thread::Scratch::bytes() const
{
    // Capacity rather than size, because that is the memory the vector really holds on to.
    size_t total = smoothing.work.capacity() * sizeof(double);
    if (weights)
        total += static_cast<size_t>(weights->m_length1) * static_cast<size_t>(weights->m_length2) * sizeof(float);
    if (gather)
        total += gather->bytes();
    return total;
}

void VNS_SmoothHorz_Thread::run()
{
    smooth(false, nullptr);
}

void VNS_SmoothHorz_Thread::run_weight()
{
    smooth(true, nullptr);
}

void VNS_SmoothHorz_Thread::run(Scratch& scratch)
{
    smooth(false, &scratch);
}

void VNS_SmoothHorz_Thread::run_weight(Scratch& scratch)
{
    smooth(true, &scratch);
}

void VNS_SmoothHorz_Thread::smooth(bool weighted, Scratch* scratch)
{
    if (!m_model || !m_model->m_modelGrid)
        return;
    std::shared_ptr<Partial3D_Float> array;
    std::shared_ptr<Array_Bool_2D> mask;
    {
        // The look-ups share the model's maps with the other levels' workers.
        std::lock_guard<std::recursive_mutex> lock(m_model->m_mutex);
        array = m_model->threeD_Get(m_name);
        mask = m_model->m_modelGrid->arrayBool2D_get("RayPath_Coverage", false);
    }
    m_radiusMin = std::clamp(m_radiusMin, 1, 100);
    const int32_t L = m_level;
    if (!array || !mask || L < 0 || L >= array->m_length3)
        return;
    const int32_t gridX = m_model->m_modelGrid->m_nodeCountX;
    const int32_t gridY = m_model->m_modelGrid->m_nodeCountY;
    const int32_t nx = std::min({gridX, array->m_length1, mask->m_length1});
    const int32_t ny = std::min({gridY, array->m_length2, mask->m_length2});
    if (nx <= 0 || ny <= 0)
        return;

    std::unique_ptr<Interpolator_EmptyGrid> own;
    // Refers to the scratch's gap filler or to a local one, so a newly made filler is either kept
    // for the next level or freed on return.
    std::unique_ptr<Interpolator_EmptyGrid>& kept = scratch ? scratch->gather : own;
    if (kept && kept->m_numX == std::max(gridX, 2) && kept->m_numY == std::max(gridY, 2))
        kept->clear();
    else
        kept = std::make_unique<Interpolator_EmptyGrid>(gridX, gridY);
    Interpolator_EmptyGrid& gather = *kept;
    std::shared_ptr<Array_Float_2D> weights;
    if (weighted) {
        if (scratch && scratch->weights && scratch->weights->m_length1 == gridX && scratch->weights->m_length2 == gridY)
            weights = scratch->weights;
        else
            weights = Array_Float_2D::instance(gridX, gridY);
        // Nodes that are not gathered keep 0.1, the same floor that gathered weights get, so
        // gap-filled values still take part in the smoothing but count little.
        weights->clear(0.1f);
        if (scratch)
            scratch->weights = weights;
    }
    int64_t added = 0;
    for (int32_t i = 0; i < nx; ++i)
        for (int32_t j = 0; j < ny; ++j) {
            const float* c = array->m_pData[i][j];
            if (!mask->get(i, j) || !c)
                continue;
            float w = 1.0f;
            if (weighted) {
                // A node without a weight column is neither gathered nor written back. With no
                // weight table at all, nothing is gathered and the level stays as it was.
                const float* wc = m_weight ? m_weight[i][j] : nullptr;
                if (!wc)
                    continue;
                w = std::max(0.1f, wc[L]);
                weights->m_data[i][j] = w;
            }
            gather.add(i, j, c[L], w);
            ++added;
        }
    if (added == 0)
        return;

    // The radius shrinks by one per level but stays between m_radiusMin and m_radiusMin + 3. With
    // a surface radius of 10 and a minimum of 2, level 0 gets 5, level 6 gets 4, and levels from 8
    // down get 2.
    const int32_t R = std::min(std::max(m_radiusSurface - L, m_radiusMin), m_radiusMin + 3);
    // A kept gap filler hands over its own values grid, not a copy of it.
    auto grid = scratch ? gather.finish_inPlace(10, weighted) : gather.finish(10, weighted);
    Errors::ok(gridX == grid->m_length1, "len1", __LINE__, kSource);
    Errors::ok(gridY == grid->m_length2, "len2", __LINE__, kSource);
    if (grid->m_length1 < nx || grid->m_length2 < ny)
        return;
    // The weighted run smooths the whole grid here, whereas the plain run leaves it gap-filled and
    // takes the mean around each node when writing back.
    if (weighted) {
        if (scratch)
            grid->smooth(weights, R, 0.1f, scratch->smoothing);
        else
            grid->smooth(weights, R, 0.1f);
    }
    // Values come from the separate grid, never from the array being written, so the order of the
    // nodes does not affect the result.
    for (int32_t i = 0; i < nx; ++i)
        for (int32_t j = 0; j < ny; ++j) {
            float* c = array->m_pData[i][j];
            if (!mask->get(i, j) || !c)
                continue;
            if (weighted) {
                const float* wc = m_weight ? m_weight[i][j] : nullptr;
                if (wc)
                    c[L] = grid->m_data[i][j];
            } else {
                c[L] = grid->get(i, j, R);
            }
        }
}

} // namespace Velmora
