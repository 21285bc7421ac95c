/*
 * Replaces the covered nodes of one layer by a weighted mean over a box of neighbours in all three
 * directions. The caller must set the source, the target and the three sizes before a run. Values
 * are read from the source and written to the target, so with two separate arrays the layers can
 * run at once and their order does not change the result.
 */
#include "AANS/AANS_SmoothVert_Thread.h"

#include "AANS/AANS_Model.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Grids/ModelGrid.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

AANS_SmoothVert_Thread::AANS_SmoothVert_Thread(int32_t layer, AANS_Model* model, const std::string& name,
                                               int32_t verticalHalfWindow, int32_t horizontalRadius,
                                               float verticalWeight)
    : m_model(model)
    , m_name(name)
    , m_layer(layer)
    , m_verticalHalfWindow(verticalHalfWindow)
    , m_horizontalRadius(horizontalRadius)
    , m_verticalWeight(verticalWeight)
{
}

void AANS_SmoothVert_Thread::run()
{
    smooth(false);
}

void AANS_SmoothVert_Thread::run_weight()
{
    smooth(true);
}

void AANS_SmoothVert_Thread::smooth(bool weighted)
{
    std::shared_ptr<Array_Bool_2D> mask;
    {
        std::lock_guard<std::recursive_mutex> lock(m_model->m_mutex);
        mask = m_model->m_modelGrid->arrayBool2D_get("RayPath_Coverage", false);
    }
    const int32_t nx = std::min(m_nx, mask->m_length1);
    const int32_t ny = std::min(m_ny, mask->m_length2);
    const int32_t k = m_layer;
    // Negative window sizes count as zero, which leaves the node's own layer or column.
    const int32_t a = std::max(0, m_verticalHalfWindow);
    const int32_t c = std::max(0, m_horizontalRadius);
    const double h = m_verticalWeight;
    int64_t missing = 0;
    for (int32_t i = 0; i < nx; ++i)
        for (int32_t j = 0; j < ny; ++j) {
            if (!mask->get(i, j))
                continue;
            float* out = m_target[i][j];
            if (!out) {
                ++missing;
                continue;
            }
            double sum = 0;
            double sumW = 0;
            for (int32_t ii = std::max(i - c, 0); ii <= std::min(i + c, nx - 1); ++ii)
                for (int32_t jj = std::max(j - c, 0); jj <= std::min(j + c, ny - 1); ++jj) {
                    if (!mask->get(ii, jj))
                        continue;
                    const float* src = m_source[ii][jj];
                    if (!src)
                        continue;
                    const float* wc = weighted && m_weight ? m_weight[ii][jj] : nullptr;
                    // Sideways influence falls off fast: a direct neighbour gets 0.2 / 1.2, about
                    // 0.17, and a diagonal one about 0.03.
                    const double wh = (0.2 / (std::abs(i - ii) + 0.2)) * (0.2 / (std::abs(j - jj) + 0.2));
                    for (int32_t g = std::max(k - a, 0); g <= std::min(k + a, m_nz - 1); ++g) {
                        // A larger h reaches further up and down: one layer away the factor is 0.5
                        // for h = 1 and 0.8 for h = 4. The floor of 0.001 below keeps nodes
                        // without weight in the mean, so a box of zero weights still yields an
                        // average.
                        double w = wh * (h / (h + std::abs(g - k)));
                        if (weighted)
                            w *= std::max(0.001f, wc ? wc[g] : 0.0f);
                        sum += w * src[g];
                        sumW += w;
                    }
                }
            out[k] = static_cast<float>(sum / (sumW + 1e-12));
        }
    // Each layer meets the same missing columns, so layer 0 alone counts them.
    if (m_missing && k == 0)
        m_missing->fetch_add(missing);
}

} // namespace Velmora
