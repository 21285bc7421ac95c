#include "VNS/VNS_SmoothVert_Thread.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Grids/ModelGrid.h"
#include "VNS/TomoVNS.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>
#include <vector>

namespace Velmora {

VNS_SmoothVert_Thread::VNS_SmoothVert_Thread(int32_t level, TomoVNS* model, const std::string& name,
                                             int32_t radiusV, int32_t radiusH, float strength, float*** source,
                                             float*** target)
    : m_model(model)
    , m_name(name)
    , m_level(level)
    , m_radiusV(radiusV)
    , m_radiusH(radiusH)
    , m_strength(strength)
    , m_source(source)
    , m_target(target)
{
}

void VNS_SmoothVert_Thread::run()
{
    smooth(false, 0, std::numeric_limits<int32_t>::max());
}

void VNS_SmoothVert_Thread::run_weight()
{
    smooth(true, 0, std::numeric_limits<int32_t>::max());
}

void VNS_SmoothVert_Thread::run(int32_t firstRow, int32_t endRow)
{
    smooth(false, firstRow, endRow);
}

void VNS_SmoothVert_Thread::run_weight(int32_t firstRow, int32_t endRow)
{
    smooth(true, firstRow, endRow);
}

void VNS_SmoothVert_Thread::smooth(bool weighted, int32_t firstRow, int32_t endRow)
{
    if (!m_model || !m_model->m_modelGrid || !m_source || !m_target || (weighted && !m_weight))
        return;
    // The caller's mask is not copied: parts of many levels on many threads would all count
    // references on one shared block.
    const Array_Bool_2D* mask = m_coverage.get();
    std::shared_ptr<Array_Bool_2D> looked;
    if (!mask) {
        std::lock_guard<std::recursive_mutex> lock(m_model->m_mutex);
        looked = m_model->m_modelGrid->arrayBool2D_get("RayPath_Coverage", false);
        mask = looked.get();
    }
    if (!mask)
        return;
    // The tables have the grid's node counts and the model's level count (the model's invariant).
    const int32_t nx = std::min(m_model->m_modelGrid->m_nodeCountX, mask->m_length1);
    const int32_t ny = std::min(m_model->m_modelGrid->m_nodeCountY, mask->m_length2);
    const int32_t nz = m_model->m_nodeCountZ;
    const int32_t L = m_level;
    if (L < 0 || L >= nz)
        return;
    // With the radii at least 0 the window holds at least the node itself.
    const int32_t a = std::max(0, m_radiusV);
    const int32_t h = std::max(0, m_radiusH);
    const double s = m_strength;
    const int32_t kmin = std::max(L - a, 0);
    const int32_t kmax = std::min(L + a, nz - 1);
    // The vertical factors of the window, the same for every node.
    std::vector<double> vertical(static_cast<size_t>(kmax - kmin + 1));
    for (int32_t k = kmin; k <= kmax; ++k)
        vertical[static_cast<size_t>(k - kmin)] = s / (s + std::abs(k - L));
    for (int32_t i = std::max(firstRow, 0); i < std::min(endRow, nx); ++i)
        for (int32_t j = 0; j < ny; ++j) {
            float* out = m_target[i][j];
            if (!mask->get(i, j) || !out)
                continue;
            const int32_t i0 = std::max(i - h, 0);
            const int32_t i1 = std::min(i + h, nx - 1);
            const int32_t j0 = std::max(j - h, 0);
            const int32_t j1 = std::min(j + h, ny - 1);
            double sum = 0;
            double total = 1e-12;
            for (int32_t ii = i0; ii <= i1; ++ii)
                for (int32_t jj = j0; jj <= j1; ++jj) {
                    const float* src = m_source[ii][jj];
                    if (!mask->get(ii, jj) || !src)
                        continue;
                    const float* wc = weighted ? m_weight[ii][jj] : nullptr;
                    if (weighted && !wc)
                        continue;
                    const double wh = (0.2 / (std::abs(i - ii) + 0.2)) * (0.2 / (std::abs(j - jj) + 0.2));
                    for (int32_t k = kmin; k <= kmax; ++k) {
                        double w = wh * vertical[static_cast<size_t>(k - kmin)];
                        if (weighted)
                            w *= std::max(0.001f, wc[k]);
                        sum += src[k] * w;
                        total += w;
                    }
                }
            out[L] = static_cast<float>(sum / total);
        }
}

} // namespace Velmora
