/*
 * Repairs one node level of a model array by replacing poorly sampled or selected nodes with
 * values interpolated from the well-sampled ones. run fetches the arrays under the model's lock
 * and passes them to interpolateLayer, which works in two passes: the first derives the threshold
 * and mean from the counts, the second sorts nodes into good and marked. The marked nodes are then
 * filled, and flattening, if asked for, comes last.
 */
#include "VNS/VNS_InterpolateUsingGrid_Thread.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"

#include <algorithm>
#include <mutex>

namespace Velmora {

VNS_InterpolateUsingGrid_Thread::VNS_InterpolateUsingGrid_Thread(int32_t level, TomoVNS* model,
                                                                 const std::string& name,
                                                                 const std::string& gridName, bool flatten)
    : m_model(model)
    , m_name(name)
    , m_gridName(gridName)
    , m_flatten(flatten)
    , m_level(level)
{
}

void VNS_InterpolateUsingGrid_Thread::run()
{
    if (!m_model || !m_model->m_modelGrid)
        return;
    std::shared_ptr<Partial3D_Float> A;
    std::shared_ptr<Partial3D_Float> C;
    std::shared_ptr<Partial3D_Float> change;
    std::shared_ptr<Partial3D_Float> error;
    std::shared_ptr<Partial3D_Float> method;
    std::shared_ptr<Array_Float_2D> S;
    std::shared_ptr<Array_Bool_2D> mask;
    {
        // The lock covers only the look-ups. The computation runs without it, which relies on
        // concurrent runs working on different levels.
        std::lock_guard<std::recursive_mutex> lock(m_model->m_mutex);
        A = m_model->threeD_Get(m_name);
        C = m_model->threeD_Get("Count");
        change = m_model->threeD_Get("Change");
        error = m_model->threeD_Get("Error");
        method = m_model->threeD_Get("InterpolationMethod");
        S = m_model->grid_get(m_gridName);
        mask = m_model->m_modelGrid->arrayBool2D_get("RayPath_Coverage", false);
    }
    const auto result = interpolateLayer(m_level, m_model->m_modelGrid->m_nodeCountX,
                                         m_model->m_modelGrid->m_nodeCountY, *A, *C, *change, *error, *method, *S,
                                         *mask, m_flatten);
    m_threshold = result.threshold;
    m_mean = result.mean;
}

VNS_InterpolateUsingGrid_Thread::LayerResult VNS_InterpolateUsingGrid_Thread::interpolateLayer(
    int32_t L, int32_t gridX, int32_t gridY, Partial3D_Float& A, Partial3D_Float& C, Partial3D_Float& change,
    Partial3D_Float& error, Partial3D_Float& method, const Array_Float_2D& S, const Array_Bool_2D& mask, bool flatten)
{
    LayerResult result;
    // Only the area common to the grid, the mask, the guide and the five arrays is walked, so no
    // index below leaves any of them.
    int32_t nx = std::min({gridX, mask.m_length1, S.m_length1});
    int32_t ny = std::min({gridY, mask.m_length2, S.m_length2});
    for (const Partial3D_Float* a : {&A, &C, &change, &error, &method}) {
        nx = std::min(nx, a->m_length1);
        ny = std::min(ny, a->m_length2);
        // A level outside any array returns the default result, threshold 8 and mean 0, with
        // nothing written.
        if (L < 0 || L >= a->m_length3)
            return result;
    }
    // Every array holds a column at each covered node; a node missing one is left alone.
    const auto usable = [&](int32_t i, int32_t j) {
        return mask.m_data[i][j] && A.m_pData[i][j] && C.m_pData[i][j] && change.m_pData[i][j] &&
               error.m_pData[i][j] && method.m_pData[i][j];
    };

    double largest = 0;
    double sum = 0;
    double sumCount = 0;
    int64_t valid = 0;
    for (int32_t i = 0; i < nx; ++i)
        for (int32_t j = 0; j < ny; ++j) {
            if (!usable(i, j))
                continue;
            const float c = C.m_pData[i][j][L];
            // Written as a negation so that a NaN count is skipped too.
            if (!(c > 0.1f))
                continue;
            largest = std::max(largest, static_cast<double>(c));
            sum += static_cast<double>(c) * A.m_pData[i][j][L];
            sumCount += c;
            ++valid;
        }
    // The small term keeps the division defined when no node counted, which gives a mean of 0.
    // Values 2 and 4 with counts 10 and 30 give 140 / 40 = 3.5. Nodes the guide selects are still
    // part of this mean.
    result.mean = nx > 0 ? static_cast<float>(sum / (1e-5 + sumCount)) : 0.0f;
    // A tenth of the largest count, held within 8 to 40: 200 gives 20, 50 gives 8 and 900 gives
    // 40.
    result.threshold = std::clamp(static_cast<float>(largest / 10), 8.0f, 40.0f);
    result.countValid = 1e-10 + static_cast<double>(valid);
    result.countMax = largest;
    result.countSum = 1e-5 + sumCount;

    Interpolator_EmptyGrid gather(gridX, gridY);
    gather.clear();
    auto marked = Array_Bool_2D::instance(std::max(gridX, 1), std::max(gridY, 1));
    for (int32_t i = 0; i < nx; ++i)
        for (int32_t j = 0; j < ny; ++j) {
            if (!usable(i, j))
                continue;
            const float c = C.m_pData[i][j][L];
            // The guide is tested before the count, so a selected node gets method 1 however well
            // it is sampled; 2 means too few rays. Good nodes keep the method value they had.
            if (S.m_data[i][j] > 0.1f) {
                method.m_pData[i][j][L] = 1;
                marked->m_data[i][j] = true;
                ++result.bad;
            } else if (c < result.threshold) {
                method.m_pData[i][j][L] = 2;
                marked->m_data[i][j] = true;
                ++result.bad;
            } else {
                // Good nodes enter the gather with their count as the last argument, and their own
                // values are not changed by the fill.
                gather.add(i, j, A.m_pData[i][j][L], c);
                ++result.good;
            }
        }
    // With no good node there is nothing to fill from, and with no marked node nothing to fill.
    // Flattening is skipped as well, but the method values set above remain.
    if (result.good == 0 || result.bad == 0)
        return result;
    auto filled = gather.finish(15, true);
    if (filled->m_length1 < nx || filled->m_length2 < ny)
        return result;
    for (int32_t i = 0; i < nx; ++i)
        for (int32_t j = 0; j < ny; ++j) {
            if (!marked->m_data[i][j])
                continue;
            A.m_pData[i][j][L] = filled->m_data[i][j];
            // The old change and error belonged to the value just replaced, so they are reset with
            // it.
            change.m_pData[i][j][L] = 0;
            error.m_pData[i][j][L] = 0;
        }
    // Overwrites good and filled nodes alike with the mean taken before the fill. It must follow
    // the fill, which would otherwise put interpolated values back over the mean.
    if (flatten)
        for (int32_t i = 0; i < nx; ++i)
            for (int32_t j = 0; j < ny; ++j)
                if (usable(i, j))
                    A.m_pData[i][j][L] = result.mean;
    return result;
}

} // namespace Velmora
