/*
 * Smooths one layer in two passes over the covered columns: the first gathers the layer's values,
 * with or without weights, into a gap filler, and the second writes the filler's radius means back
 * into the same layer. No write happens before the gathering is finished, so smoothed values never
 * feed the means. The four public entry points differ only in the weighting and in whether the gap
 * filler is the caller's or a local one.
 */
#include "AANS/AANS_SmoothHorz_Thread.h"

#include "AANS/AANS_Model.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <algorithm>

namespace Velmora {

AANS_SmoothHorz_Thread::AANS_SmoothHorz_Thread(int32_t layer, AANS_Model* model, const std::string& name,
                                               int32_t maximumRadius, int32_t minimumRadius)
    : m_model(model)
    , m_name(name)
    , m_layer(layer)
    , m_maximumRadius(maximumRadius)
    , m_minimumRadius(minimumRadius)
{
}

// Defined here, where Interpolator_EmptyGrid is a complete type, because the unique_ptr member
// needs that to delete it.
AANS_SmoothHorz_Thread::Scratch::Scratch() = default;
AANS_SmoothHorz_Thread::Scratch::~Scratch() = default;

size_t AANS_SmoothHorz_Thread::Scratch::bytes() const
{
    // Zero until a layer has built the gap filler, for example when a lane got no layer to smooth.
    return gather ? gather->bytes() : 0;
}

KeptScratch<AANS_SmoothHorz_Thread::Scratch>& AANS_SmoothHorz_Thread::keptScratch()
{
    // Built on the first call; the language guarantees a single construction even when several
    // lanes arrive together.
    static KeptScratch<Scratch> kept(size_t(32) << 20);
    return kept;
}

void AANS_SmoothHorz_Thread::run()
{
    smooth(false, nullptr);
}

void AANS_SmoothHorz_Thread::run_weight()
{
    smooth(true, nullptr);
}

void AANS_SmoothHorz_Thread::run(Scratch& scratch)
{
    smooth(false, &scratch);
}

void AANS_SmoothHorz_Thread::run_weight(Scratch& scratch)
{
    smooth(true, &scratch);
}

void AANS_SmoothHorz_Thread::smooth(bool weighted, Scratch* scratch)
{
    AANS_Model& m = *m_model;
    const int32_t minimum = std::clamp(m_minimumRadius < 2 ? 1 : m_minimumRadius, 1, 100);
    std::shared_ptr<Partial3D_Float> array;
    std::shared_ptr<Partial3D_Float> radiusArray;
    std::shared_ptr<Array_Bool_2D> mask;
    std::shared_ptr<Array_Float_2D> elevation;
    {
        // The look-ups share the model's maps with the other layers' workers.
        std::lock_guard<std::recursive_mutex> lock(m.m_mutex);
        // The shared pointers keep the arrays alive once the lock is released.
        array = m.threeD_Get(m_name);
        radiusArray = m.threeD_Get("SmoothRadius");
        mask = m.m_modelGrid->arrayBool2D_get("RayPath_Coverage", false);
        elevation = m.grid_get("Elevation");
    }
    const int32_t k = m_layer;
    const int32_t nx = std::min({m.m_modelGrid->m_nodeCountX, array->m_length1, mask->m_length1});
    const int32_t ny = std::min({m.m_modelGrid->m_nodeCountY, array->m_length2, mask->m_length2});
    if (k < 0 || k >= array->m_length3)
        return;

    const int32_t gridX = m.m_modelGrid->m_nodeCountX;
    const int32_t gridY = m.m_modelGrid->m_nodeCountY;
    std::unique_ptr<Interpolator_EmptyGrid> own;
    std::unique_ptr<Interpolator_EmptyGrid>& kept = scratch ? scratch->gather : own;
    // The filler is reused only if its size matches this model's grid; the comparison uses at
    // least 2 per side, so a grid one node wide can match too.
    if (kept && kept->m_numX == std::max(gridX, 2) && kept->m_numY == std::max(gridY, 2))
        kept->clear();
    else
        kept = std::make_unique<Interpolator_EmptyGrid>(gridX, gridY);
    Interpolator_EmptyGrid& gather = *kept;
    int64_t added = 0;
    int64_t missing = 0;
    for (int32_t i = 0; i < nx; ++i)
        for (int32_t j = 0; j < ny; ++j) {
            if (!mask->get(i, j))
                continue;
            const float* c = array->m_pData[i][j];
            if (!c) {
                ++missing;
                continue;
            }
            float w = 1;
            if (weighted) {
                const float* wc = m_weight ? m_weight[i][j] : nullptr;
                // The floor of 0.1 lets a value of zero weight still take part. A missing weight
                // column, a layer beyond the weight array and a NaN weight all end at 0.1 as well.
                w = std::max(0.1f, wc && k < m_weightLength3 ? wc[k] : 0.0f);
            }
            gather.add(i, j, c[k], w);
            ++added;
        }
    // Only layer 0 reports, or a missing column would be counted once per layer. This stands
    // before the early return so that an empty layer 0 still reports.
    if (m_missing && k == 0)
        m_missing->fetch_add(missing);
    if (added == 0)
        return;
    // A kept gap filler hands over its own values grid, only read here, not a copy of it.
    auto grid = scratch ? gather.finish_inPlace(10, weighted) : gather.finish(10, weighted);
    const double z = m.m_maximumZ - k * m.m_nodeSpacingZ;
    for (int32_t i = 0; i < nx; ++i)
        for (int32_t j = 0; j < ny; ++j) {
            float* c = array->m_pData[i][j];
            if (!mask->get(i, j) || !c)
                continue;
            const double depth = elevation->get(i, j) - z;
            // The radius loses one node per layer below the surface, down to the minimum. With a
            // maximum of 10, a minimum of 3 and a spacing of 20, a depth of 90 gives 10 - 4 = 6
            // and a depth of 200 gives 3. Nodes above the surface count as 0.1 deep.
            int32_t below = m.m_nodeSpacingZ > 0 ? static_cast<int32_t>(std::max(depth, 0.1) / m.m_nodeSpacingZ) : 0;
            below = std::max(below, 0);
            const int32_t radius = std::max(m_maximumRadius - below, minimum);
            c[k] = grid->get(i, j, radius);
            float* r = i < radiusArray->m_length1 && j < radiusArray->m_length2 ? radiusArray->m_pData[i][j] : nullptr;
            // Records the radius used, for the nodes that the radius array holds.
            if (r && k < radiusArray->m_length3)
                r[k] = static_cast<float>(radius);
        }
}

} // namespace Velmora
