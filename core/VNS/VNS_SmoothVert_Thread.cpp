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

namespace {

// The end of the one level a per-level run smooths.
int32_t levelAfter(int32_t level)
{
    return level < std::numeric_limits<int32_t>::max() ? level + 1 : level;
}

} // namespace

void VNS_SmoothVert_Thread::run()
{
    smooth(false, m_level, levelAfter(m_level), 0, std::numeric_limits<int32_t>::max());
}

void VNS_SmoothVert_Thread::run_weight()
{
    smooth(true, m_level, levelAfter(m_level), 0, std::numeric_limits<int32_t>::max());
}

void VNS_SmoothVert_Thread::run(int32_t firstRow, int32_t endRow)
{
    smooth(false, m_level, levelAfter(m_level), firstRow, endRow);
}

void VNS_SmoothVert_Thread::run_weight(int32_t firstRow, int32_t endRow)
{
    smooth(true, m_level, levelAfter(m_level), firstRow, endRow);
}

void VNS_SmoothVert_Thread::run_levels(int32_t firstLevel, int32_t endLevel, int32_t firstRow, int32_t endRow)
{
    smooth(false, firstLevel, endLevel, firstRow, endRow);
}

void VNS_SmoothVert_Thread::run_weight_levels(int32_t firstLevel, int32_t endLevel, int32_t firstRow, int32_t endRow)
{
    smooth(true, firstLevel, endLevel, firstRow, endRow);
}

void VNS_SmoothVert_Thread::smooth(bool weighted, int32_t firstLevel, int32_t endLevel, int32_t firstRow,
                                   int32_t endRow)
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
    const int32_t l0 = std::max(firstLevel, 0);
    const int32_t l1 = std::min(endLevel, nz);
    if (l0 >= l1)
        return;
    // With the radii at least 0 the window holds at least the node itself; no window reaches
    // farther than the model's levels.
    const int32_t a = std::min(std::max(0, m_radiusV), nz - 1);
    const int32_t h = std::max(0, m_radiusH);
    const double s = m_strength;
    // The vertical factor of the level d above or below a node's, the same for every node.
    std::vector<double> vertical(static_cast<size_t>(2 * a + 1));
    for (int32_t d = -a; d <= a; ++d)
        vertical[static_cast<size_t>(d + a)] = s / (s + std::abs(d));
    // A node's sums for all its levels at once: each source column of its window is read once,
    // front to back, for every level. A level's sum still takes its terms in the order of the
    // window's rows, columns and levels, as one level alone adds them.
    const auto levels = static_cast<size_t>(l1 - l0);
    std::vector<double> sums(levels);
    std::vector<double> totals(levels);
    double* const sum = sums.data();
    double* const total = totals.data();
    for (int32_t i = std::max(firstRow, 0); i < std::min(endRow, nx); ++i)
        for (int32_t j = 0; j < ny; ++j) {
            float* out = m_target[i][j];
            if (!mask->get(i, j) || !out)
                continue;
            const int32_t i0 = std::max(i - h, 0);
            const int32_t i1 = std::min(i + h, nx - 1);
            const int32_t j0 = std::max(j - h, 0);
            const int32_t j1 = std::min(j + h, ny - 1);
            std::fill(sum, sum + levels, 0.0);
            std::fill(total, total + levels, 1e-12);
            for (int32_t ii = i0; ii <= i1; ++ii)
                for (int32_t jj = j0; jj <= j1; ++jj) {
                    const float* src = m_source[ii][jj];
                    if (!mask->get(ii, jj) || !src)
                        continue;
                    const float* wc = weighted ? m_weight[ii][jj] : nullptr;
                    if (weighted && !wc)
                        continue;
                    const double wh = (0.2 / (std::abs(i - ii) + 0.2)) * (0.2 / (std::abs(j - jj) + 0.2));
                    for (int32_t d = -a; d <= a; ++d) {
                        const double wd = wh * vertical[static_cast<size_t>(d + a)];
                        // The levels L of the run whose level L + d is one of the model's.
                        const int32_t from = std::max(l0, -d);
                        const int32_t to = std::min(l1, nz - d);
                        if (weighted) {
                            for (int32_t L = from; L < to; ++L) {
                                double w = wd;
                                w *= std::max(0.001f, wc[L + d]);
                                sum[L - l0] += src[L + d] * w;
                                total[L - l0] += w;
                            }
                        } else {
                            for (int32_t L = from; L < to; ++L) {
                                sum[L - l0] += src[L + d] * wd;
                                total[L - l0] += wd;
                            }
                        }
                    }
                }
            for (int32_t L = l0; L < l1; ++L)
                out[L] = static_cast<float>(sum[L - l0] / total[L - l0]);
        }
}

} // namespace Velmora
