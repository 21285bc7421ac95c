/*
 * Edits a model's volumes in place: it turns sums gathered beforehand into a new slowness, limits,
 * smooths and interpolates volumes, applies layer and polygon edits, and derives vertical times
 * and velocity increases. It also builds depth lists and a starting velocity profile. Volumes are
 * fetched by name from the model and walked as columns, where a null column means the node holds
 * no data. Velocity v is kept as slowness 1000 / v, so several edits of "Velocity" are redirected
 * to "Slowness". Threaded steps fetch their volumes before the workers start, because the workers
 * share the model.
 */
#include "VNS/Tools_VNS.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/HugePages.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Tables/Table.h"
#include "VNS/TomoVNS.h"
#include "VNS/VNS_InterpolateUsingGrid_Thread.h"
#include "VNS/VNS_PolygonEditThread.h"
#include "VNS/VNS_SmoothHorz_Thread.h"
#include "VNS/VNS_SmoothVert_Thread.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <iostream>
#include <memory>
#include <utility>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Velmora {

namespace {

const char* const kSource = "VNS/tools_vns";

// A list of exactly n entries (the list type otherwise keeps at least ten).
std::shared_ptr<Array_Float_1D> exactList(uint64_t n)
{
    // Callers take length() as the node count; vel_initial, for one, reads the deepest node at
    // length() - 1, which spare entries would shift.
    auto list = Array_Float_1D::instance(n);
    list->confirm_length(n);
    return list;
}

// The full grid's node counts and its coverage; (0, 0) and none without a grid.
struct Cover {
    int32_t nx = 0;
    int32_t ny = 0;
    std::shared_ptr<Array_Bool_2D> mask;
    // False without a mask, so loops that test it change nothing on a model without coverage.
    bool covered(int32_t i, int32_t j) const { return mask && mask->get(i, j); }
};

// Accepts a null model. The counts then stay 0 and the callers' loops over nx and ny end at once,
// which spares them a test of their own.
Cover coverOf(TomoVNS* model)
{
    Cover c;
    if (!model || !model->m_modelGrid)
        return c;
    c.nx = model->m_modelGrid->m_nodeCountX;
    c.ny = model->m_modelGrid->m_nodeCountY;
    c.mask = model->m_modelGrid->arrayBool2D_get("RayPath_Coverage", false);
    return c;
}

// The column of an array at (i, j), null outside its extents.
float* column(const std::shared_ptr<Partial3D_Float>& a, int32_t i, int32_t j)
{
    // Arrays may have other extents than the grid the callers walk, hence the test. It covers i
    // and j alone; the caller must keep k below m_length3.
    if (!a || i < 0 || j < 0 || i >= a->m_length1 || j >= a->m_length2)
        return nullptr;
    return a->m_pData[i][j];
}

// d[0] = 0 and d[k] = v(s[k]) - v(s[k - 1]) for k < nz, v(x) = 1000 / x above 1e-5 and x itself
// otherwise (the "Velocity" conversion). Four samples at a time where the processor has SSE2: the
// same divisions and differences, each rounded as the scalar ones are.
#if defined(__SSE2__)
// The "Velocity" conversion of four slownesses; a NaN compares false and stays itself, as in the
// scalar conversion.
__m128 velocities4(__m128 x)
{
    // Divides all four lanes and then picks by mask, so the infinity from dividing by a zero
    // slowness is masked away. A slowness of 0.5 gives 2000 and 0 stays 0.
    const __m128 above = _mm_cmpgt_ps(x, _mm_set1_ps(1e-5f));
    return _mm_or_ps(_mm_and_ps(above, _mm_div_ps(_mm_set1_ps(1000.0f), x)), _mm_andnot_ps(above, x));
}

__m128 loadTwo(const float* p)
{
    // Reads exactly two floats, so the last pair of a column does not read past its end. The upper
    // two lanes are zero, which velocities4 leaves at zero.
    return _mm_castsi128_ps(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}
#endif

// s and d must be different columns: the vector loop loads s[k - 1] after it has stored d[k - 1].
// velocity_increase clones the slowness where both would be one array.
void velocityIncreases(const float* s, float* d, int32_t nz)
{
    constexpr auto velocity = Partial3D_Float::velocityOf;
    // Written before any test of nz, so the columns must have at least one level.
    d[0] = 0.0f;
    int32_t k = 1;
#if defined(__SSE2__)
    // With nz = 10 this handles k = 1 to 4 and 5 to 8, and the scalar loop below takes k = 9.
    for (; k + 4 <= nz; k += 4) {
        const __m128 lower = velocities4(_mm_loadu_ps(s + k));
        const __m128 upper = velocities4(_mm_loadu_ps(s + k - 1));
        _mm_storeu_ps(d + k, _mm_sub_ps(lower, upper));
    }
#endif
    // Starts from the level above wherever the vector loop stopped; without SSE2 that is level 0.
    float upper = velocity(s[k - 1]);
    for (; k < nz; ++k) {
        const float lower = velocity(s[k]);
        d[k] = lower - upper;
        upper = lower;
    }
}

} // namespace

// Fills the given list with depths from 0 to totalDepth whose steps grow linearly until the last
// is ratio times the first. The step factors 1 + i * g are summed first, so that dividing the
// total by S gives the first step. Five entries, ratio 2 and depth 90 give steps 15, 20, 25, 30
// and depths 0, 15, 35, 60, 90.
void Tools_VNS::depth_flat(const std::shared_ptr<Array_Float_1D>& depths, double ratio, double totalDepth)
{
    // A shorter list is left as it is; with two entries the divisor n - 2 below would be 0.
    if (!depths || depths->length() < 3)
        return;
    // A ratio below 1 is raised to 1, which gives equal steps, so the spacing does not shrink with
    // depth.
    const double r = std::max(ratio, 1.0);
    const double D = std::max(totalDepth, 10.0);
    const auto n = static_cast<int64_t>(depths->length());
    const double g = (r - 1) / static_cast<double>(n - 2);
    double S = 0;
    for (int64_t i = 0; i <= n - 2; ++i)
        S += 1 + static_cast<double>(i) * g;
    const double d0 = D / S;
    depths->m_data[0] = 0;
    for (int64_t i = 0; i <= n - 2; ++i)
        depths->m_data[i + 1] =
            static_cast<float>(static_cast<double>(depths->m_data[i]) + (d0 + static_cast<double>(i) * g * d0));
}

// Finds by trial how fast the spacing must grow to reach binSizeVertBottom by the time the depth
// passes maxDepth. Each trial walks down from 0 and the growth per node rises by 0.05 between
// trials. Top 10, bottom 20 and depth 100 end at a growth of 1.70: seven steps, the last 20.2,
// reach 105.7.
std::shared_ptr<Array_Float_1D> Tools_VNS::depth_linear(double binSizeVertTop, double binSizeVertBottom,
                                                        double maxDepth)
{
    const double top = std::max(binSizeVertTop, 1.0);
    const double bottom = std::max(binSizeVertBottom, top);
    // Leaves room for at least four of the largest bins, whatever depth was asked for.
    const double deepest = std::max(maxDepth, 4 * bottom);
    // Sized for the first trial, whose spacing stays at top: depth 100 at spacing 10 allows 11
    // steps, and the eleventh passes 100. Later trials have wider steps and need fewer.
    const int64_t maxNodes = static_cast<int64_t>(deepest / top) + 2;
    std::cout << "Tools_VNS::depth_linear " << " binSizeVertTop " << top << " binSizeVertBottom " << bottom
              << " maxDepth " << deepest << " maxNodes " << maxNodes << std::endl;

    double step = 0;
    int64_t count = 10;
    for (;;) {
        // Kept in float like the list built below, so that the trial rounds its depths as the
        // stored ones are rounded.
        float t = 0;
        int64_t passed = 0;
        double spacing = 0;
        for (int64_t i = 1; i <= maxNodes - 1; ++i) {
            spacing = top + static_cast<double>(i - 1) * step;
            t = static_cast<float>(static_cast<double>(t) + spacing);
            if (t > deepest) {
                passed = i;
                break;
            }
        }
        if (passed == 0)
            break;
        count = passed;
        // The spacing tested is that of the step which passed the depth, the widest of this trial.
        if (spacing >= bottom)
            break;
        step += 0.05;
    }
    // One entry more than the steps, for the surface at 0. The last entry is the first depth
    // beyond the one asked for.
    auto list = exactList(static_cast<uint64_t>(count + 1));
    list->m_data[0] = 0;
    for (int64_t i = 1; i <= count; ++i)
        list->m_data[i] = static_cast<float>(static_cast<double>(list->m_data[i - 1]) + top +
                                             static_cast<double>(i - 1) * step);
    return list;
}

// Lays three blocks of constant spacing end to end; each depth is the thickness of its block, not
// a depth from the surface. Spacings 10, 20, 50 with thicknesses 100, 200, 500 give ten steps
// each, so 31 nodes down to 800.
std::shared_ptr<Array_Float_1D> Tools_VNS::depth_blocks(double binSize1, double depth1, double binSize2,
                                                        double depth2, double binSize3, double depth3)
{
    const double sizes[3] = {binSize1, binSize2, binSize3};
    const double blockDepths[3] = {depth1, depth2, depth3};
    double spacing[3];
    int64_t steps[3];
    int64_t total = 0;
    for (int k = 0; k < 3; ++k) {
        spacing[k] = std::clamp(sizes[k], 1.0, 500.0);
        // The factor 1.01 guarantees each block one step after the truncation below. Only whole
        // steps are kept: a thickness of 95 at spacing 10 gives nine steps and ends at 90.
        const double depth = std::min(5000.0, std::max(blockDepths[k], 1.01 * spacing[k]));
        steps[k] = static_cast<int64_t>(depth / spacing[k]);
        total += steps[k];
    }
    auto list = exactList(static_cast<uint64_t>(total + 1));
    int64_t at = 0;
    list->m_data[0] = 0;
    // The index at runs on across the blocks, so each block starts from the last depth of the one
    // above it.
    for (int k = 0; k < 3; ++k)
        for (int64_t s = 0; s < steps[k]; ++s, ++at)
            list->m_data[at + 1] = static_cast<float>(static_cast<double>(list->m_data[at]) + spacing[k]);
    return list;
}

// Gives a velocity per depth, linear from top to bottom; the list must start at 0 and have its
// deepest entry last. Velocities 1000 and 3000 over depths 0, 50, 100 give 1000, 2000, 3000.
std::shared_ptr<Array_Float_1D> Tools_VNS::vel_initial(double velocityTop, double velocityBottom,
                                                       const std::shared_ptr<Array_Float_1D>& depths)
{
    if (!depths) {
        Errors::handle("depth is null", __LINE__, kSource);
        // Bad input is reported and answered with a five-entry list instead of null; no velocities
        // are written to it here.
        return exactList(5);
    }
    if (depths->length() < 2) {
        Errors::handle("depth is invalid", __LINE__, kSource);
        return exactList(5);
    }
    const double vTop = std::clamp(velocityTop, 100.0, 30000.0);
    // The bottom is at least 1.2 times the top, so the profile increases even if equal velocities
    // are given: 2000 and 2000 become 2000 and 2400.
    const double vBottom = std::min(50000.0, std::max(velocityBottom, 1.2 * vTop));
    const uint64_t n = depths->length();
    const double zmax = depths->m_data[n - 1];
    auto list = exactList(n);
    for (uint64_t i = 0; i < n; ++i)
        list->m_data[i] = static_cast<float>(vTop + (vBottom - vTop) * depths->m_data[i] / zmax);
    return list;
}

// Sums the time down each column: each step adds 1000 * |dz| / v, with v the mean of the
// velocities at its two ends. Slowness 0.5 at both ends of a step of 50 means a velocity of 2000
// and adds 25.
void Tools_VNS::vertical_time(TomoVNS* model)
{
    std::cout << "Tools_VNS::TomoVNS enter vns " << static_cast<const void*>(model) << std::endl;
    if (!model)
        return;
    // Velocities straight from the slowness columns, as the "Velocity" copy converts them: the
    // copy would be a whole fresh volume on every model opening. A copy only when the time and
    // the slowness are one array, so that the writes never reach the values still to be read.
    auto slowness = model->threeD_Get("Slowness");
    const auto time = model->threeD_Get("VerticalTime");
    const auto nodeZ = model->threeD_Get("NodeZ");
    if (slowness == time)
        slowness = slowness->clone();
    constexpr auto velocity = Partial3D_Float::velocityOf;
    const int32_t nz = model->m_nodeCountZ;
    // The step that ends at level k is kept at index k and index 0 stays unused. The buffer is
    // made once and reused for each column.
    std::vector<double> steps(static_cast<size_t>(std::max(nz, 1)) + 1);
    bool first = true;
    for (int32_t ix = 0; ix < slowness->m_length1; ++ix)
        for (int32_t iy = 0; iy < slowness->m_length2; ++iy) {
            const float* s = slowness->m_pData[ix][iy];
            if (!s)
                continue;
            // Arrays of other sizes than the velocity's are reported by checkAllData; skip here.
            if (ix >= time->m_length1 || iy >= time->m_length2 || ix >= nodeZ->m_length1 || iy >= nodeZ->m_length2)
                continue;
            float* t = time->m_pData[ix][iy];
            const float* z = nodeZ->m_pData[ix][iy];
            if (!t || !z)
                continue;
            // The arrays can differ in depth; the smallest count keeps k inside all three columns.
            const int32_t levels = std::min({nz, slowness->m_length3, time->m_length3, nodeZ->m_length3});
            // The time above and the velocity above carried down the column; the node elevations
            // are read as stored, which keeps the result when the time and NodeZ are one array.
            t[0] = 0;
            // Taken before the loops write t: where the time and NodeZ are one array, z[1] would
            // hold a time when the line is printed.
            float firstDz = 0;
            double firstMean = 0;
            if (first && levels > 1) {
                firstDz = std::fabs(z[1] - z[0]);
                firstMean = (static_cast<double>(velocity(s[0])) + velocity(s[1])) * 0.5;
            }
            float above = 0;
            int32_t k = 1;
#if defined(__SSE2__)
            // The steps of two levels at a time ahead of the sum down the column, the same
            // operations in the same precisions; not when the time is the NodeZ array itself,
            // where each step reads the time written above it.
            if (t != z) {
                // Negative zero has just the sign bit set, so the andnot below clears the sign of
                // dz, which is what fabs does in the scalar loop.
                const __m128 sign = _mm_set1_ps(-0.0f);
                const __m128d half = _mm_set1_pd(0.5);
                const __m128d thousand = _mm_set1_pd(1000.0);
                // With six levels the pairs cover k = 1 to 4 and the scalar loop takes k = 5.
                for (; k + 2 <= levels; k += 2) {
                    const __m128d upperV = _mm_cvtps_pd(velocities4(loadTwo(s + k - 1)));
                    const __m128d lowerV = _mm_cvtps_pd(velocities4(loadTwo(s + k)));
                    const __m128 dz = _mm_andnot_ps(sign, _mm_sub_ps(loadTwo(z + k), loadTwo(z + k - 1)));
                    const __m128d mean = _mm_mul_pd(_mm_add_pd(upperV, lowerV), half);
                    _mm_storeu_pd(&steps[static_cast<size_t>(k)],
                                  _mm_div_pd(_mm_mul_pd(thousand, _mm_cvtps_pd(dz)), mean));
                }
                // Summed one level after the other, because each partial sum is rounded to float
                // before the next step is added; adding in another order could change the last
                // digits.
                for (int32_t m = 1; m < k; ++m) {
                    above = static_cast<float>(above + steps[static_cast<size_t>(m)]);
                    t[m] = above;
                }
            }
#endif
            // Seeds the scalar loop from level k - 1, whether the pairs ran or k is still 1.
            float upper = velocity(s[k - 1]);
            for (; k < levels; ++k) {
                const float dz = std::fabs(z[k] - z[k - 1]);
                const float lower = velocity(s[k]);
                // The mean is of the velocities, not of the slownesses; in doubles, as in the
                // vector loop, so that both give the same time.
                const double mean = (static_cast<double>(upper) + lower) * 0.5;
                upper = lower;
                above = static_cast<float>(above + 1000.0 * dz / mean);
                t[k] = above;
            }
            if (first && levels > 1)
                std::cout << " iz " << 1 << " dz " << firstDz << " v " << firstMean << " t " << t[1] << std::endl;
            // Cleared after the first column that is processed, so the diagnostic line is printed
            // at most once.
            first = false;
        }
}

// Tests that the array holds a column exactly where the coverage says so, in both directions. It
// stops at the first mismatch with a single report. A model without a grid has no nodes to compare
// and passes.
bool Tools_VNS::qc_checkArray3D(TomoVNS* model, const std::string& name)
{
    const Cover c = coverOf(model);
    if (!model)
        return false;
    const auto a = model->threeD_Get(name);
    for (int32_t i = 0; i < c.nx; ++i)
        for (int32_t j = 0; j < c.ny; ++j) {
            const bool covered = c.covered(i, j);
            const bool held = column(a, i, j) != nullptr;
            if (covered != held) {
                Errors::handle("allocation error", __LINE__, kSource);
                return false;
            }
        }
    return true;
}

// Turns the sums gathered in "Change" and "Error" into means by dividing by "Weight", then
// multiplies the velocity by the mean change, limited to lo..hi. Afterwards "Error" holds the mean
// and "Change" the velocity difference, so a second call without fresh sums would divide them
// again. Slowness 0.5, change 2.2, weight 2 and percent 5 give a ratio of 1.1, limited to 1.05:
// the velocity goes from 2000 to 2100 and "Change" becomes 100.
void Tools_VNS::update_slowness(TomoVNS* model, double percent, bool apply)
{
    if (!model)
        return;
    // These checks only report; their results are ignored and the update goes on with the columns
    // that exist.
    qc_checkArray3D(model, "Count");
    qc_checkArray3D(model, "Slowness");
    qc_checkArray3D(model, "Error");
    qc_checkArray3D(model, "Change");

    float hi = 0;
    float lo = 0;
    // Percent is held to 5..100: less than 5 acts as 5, more than 100 allows a doubling or a
    // halving.
    if (percent < 5) {
        hi = 1.05f;
        lo = 0.952381f;
    } else if (percent > 100) {
        hi = 2.0f;
        lo = 0.5f;
    } else {
        hi = static_cast<float>(percent / 100 + 1);
        // The reciprocal makes the limits even in both directions: 25 percent gives 1.25 and 0.8,
        // which undo each other.
        lo = 1.0f / hi;
    }

    const Cover c = coverOf(model);
    const auto slowness = model->threeD_Get("Slowness");
    const auto weight = model->threeD_Get("Weight");
    const auto change = model->threeD_Get("Change");
    const auto error = model->threeD_Get("Error");
    const int32_t nz = model->m_nodeCountZ;
    for (int32_t i = 0; i < c.nx; ++i)
        for (int32_t j = 0; j < c.ny; ++j) {
            if (!c.covered(i, j))
                continue;
            float* s = column(slowness, i, j);
            const float* w = column(weight, i, j);
            float* ch = column(change, i, j);
            float* e = column(error, i, j);
            // A missing column was reported by the check above; nothing to update there.
            if (!s || !w || !ch || !e)
                continue;
            for (int32_t k = 0; k < nz; ++k) {
                const float wk = w[k];
                // Nodes with hardly any weight are not divided, as a tiny divisor would blow up
                // the mean. They keep their slowness and get a fixed small change and zero error.
                if (wk >= 0.01f) {
                    e[k] = e[k] / wk;
                    float r = ch[k] / wk;
                    r = std::max(r, lo);
                    r = std::min(r, hi);
                    // Computed before the slowness is overwritten, since the difference stored
                    // below needs the old velocity.
                    const float vOld = 1000.0f / s[k];
                    float vNew = vOld;
                    if (apply) {
                        // Amounts to s[k] / r, and dividing a slowness by r multiplies the
                        // velocity by r. Without apply the slowness stays and "Change" becomes 0,
                        // while "Error" is still averaged.
                        s[k] = s[k] + (s[k] / r - s[k]);
                        vNew = 1000.0f / s[k];
                    }
                    ch[k] = vNew - vOld;
                } else {
                    ch[k] = 0.0001f;
                    e[k] = 0;
                }
            }
        }
}

// Fits a weighted straight line in each decimated cell and level from the gathered sums, fills and
// smooths the slopes over the level, and moves the velocity of the full grid by at most 5 percent
// towards what the slope asks for. The sums must be complete before the call, and nothing is
// changed if the fold columns disagree with the decimated coverage.
void Tools_VNS::update_slope(TomoVNS* model)
{
    if (!model)
        return;
    const int32_t d = model->m_decimation;
    const auto fold = model->decimated_get(d, "VNS_SlopeFold");
    const auto sumW = model->decimated_get(d, "VNS_SumW");
    const auto sumX = model->decimated_get(d, "VNS_SumX");
    const auto sumXX = model->decimated_get(d, "VNS_SumXX");
    const auto sumD = model->decimated_get(d, "VNS_SumD");
    const auto sumXD = model->decimated_get(d, "VNS_SumXD");
    const auto slowness = model->threeD_Get("Slowness");
    const auto slopeV = model->threeD_Get("VNS_SlopeV");
    const auto testFold = model->threeD_Get("TestFold");
    const Cover c = coverOf(model);
    const auto dcover = model->decimated_coverage(d);
    const int32_t dn1 = dcover->m_length1;
    const int32_t dn2 = dcover->m_length2;
    const int32_t nz = model->m_nodeCountZ;
    // At least 1, because the node indices are divided by it to find their decimated cell.
    const int32_t step = std::max(1, d);

    int64_t errors = 0;
    // Counts all mismatches before anything is written, so an early return leaves the model as it
    // was.
    for (int32_t a = 0; a < dn1; ++a)
        for (int32_t b = 0; b < dn2; ++b)
            if (dcover->get(a, b) != (column(fold, a, b) != nullptr))
                ++errors;
    if (errors != 0) {
        std::cout << "Tools_VNS::update_slope COVERAGE ERRORS " << errors << std::endl;
        return;
    }

    for (int32_t i = 0; i < c.nx; ++i)
        for (int32_t j = 0; j < c.ny; ++j) {
            if (!c.covered(i, j))
                continue;
            const float* f = column(fold, i / step, j / step);
            const float* s = column(slowness, i, j);
            float* tf = column(testFold, i, j);
            float* sv = column(slopeV, i, j);
            if (!s || !tf || !sv)
                continue;
            for (int32_t k = 0; k < nz; ++k) {
                // Spreads the fold of the decimated cell to the full grid's nodes, with 0 where
                // the cell has no column. These two volumes are written even if the slopes are not
                // applied further down.
                tf[k] = f ? f[k] : 0.0f;
                sv[k] = 1000.0f / s[k];
            }
        }

    // The total fold of the best level decides whether there is enough data; below 100 the
    // slowness stays as it is.
    double largest = 0;
    for (int32_t k = 0; k < nz; ++k) {
        double sum = 0;
        for (int32_t a = 0; a < dn1; ++a)
            for (int32_t b = 0; b < dn2; ++b)
                if (const float* f = column(fold, a, b); f && dcover->get(a, b))
                    sum += f[k];
        largest = std::max(largest, sum);
    }
    if (!(largest >= 100) || nz <= 5)
        return;

    Interpolator_EmptyGrid grid(dn1, dn2);
    // Levels 0 to 4 are not updated, which is why a model of five levels or fewer has already
    // returned.
    for (int32_t z = 5; z < nz; ++z) {
        grid.clear();
        int32_t numOk = 0;
        for (int32_t a = 0; a < dn1; ++a)
            for (int32_t b = 0; b < dn2; ++b) {
                const float* f = column(fold, a, b);
                if (!dcover->get(a, b) || !f || !(f[z] > 50))
                    continue;
                // The fold column alone was tested for null, so the sum volumes must hold a column
                // wherever the fold does.
                const double W = column(sumW, a, b)[z];
                const double X = column(sumX, a, b)[z];
                const double XX = column(sumXX, a, b)[z];
                // The determinant of the line fit; it vanishes when all X in the cell are equal,
                // as such points define no slope. Points (1, 2) and (3, 6) of weight 1 give W 2, X
                // 4, XX 10, a determinant of 4 and a slope of (20 * 2 - 4 * 8) / 4 = 2.
                const double det = XX * W - X * X;
                if (det < -1e-10 || det > 1e-10) {
                    ++numOk;
                    const double slope = (column(sumXD, a, b)[z] * W - X * column(sumD, a, b)[z]) / det;
                    // Cells with more fold count for more in the gridding: a fold of 200 gives
                    // weight 2.
                    grid.add(a, b, static_cast<float>(slope), f[z] * 0.01f);
                }
            }
        std::cout << "Tools_VNS::update_slope " << " z " << z << " num_ok " << numOk << std::endl;
        // With 20 fitted cells or fewer the level is skipped and keeps its slowness.
        if (numOk <= 20)
            continue;
        const auto slopes = grid.finish(2, true);
        slopes->smooth(2);
        for (int32_t i = 0; i < c.nx; ++i)
            for (int32_t j = 0; j < c.ny; ++j) {
                // All nodes of one decimated cell use the same slope; with a step of 4, nodes 0 to
                // 3 fall into cell 0.
                const int32_t a = i / step;
                const int32_t b = j / step;
                float* s = column(slowness, i, j);
                float* sv = column(slopeV, i, j);
                if (!c.covered(i, j) || !dcover->get(a, b) || !s || !sv)
                    continue;
                const double v = 1000.0 / s[z];
                sv[z] = static_cast<float>(v);
                const double sl = slopes->m_data[a][b];
                // Applies 60 percent of the change the slope asks for. With v = 2000 and slope
                // 0.0001 the full change gives 2500, the damped one 2300, and the limit below
                // makes it 2100. A product sl * v above 1 turns the full velocity negative, and
                // the limit then gives 0.95 * v.
                const double vn = v + 0.6 * (v / (1 - sl * v) - v);
                const double vc = std::min(1.05 * v, std::max(0.95 * v, vn));
                sv[z] = static_cast<float>(vc);
                s[z] = static_cast<float>(1000 / vc);
            }
    }
}

// Walks down each covered column and raises a velocity to at least factor times the one above. The
// level above has already been adjusted when it is read, so increases carry downwards: with factor
// 1.01, velocities 2000, 1900, 2100 become 2000, 2020, 2100. Factor 1 only prevents decreases.
void Tools_VNS::update_forceIncrease(TomoVNS* model, float factor, int firstLevel)
{
    if (!model)
        return;
    factor = std::max(1.0f, factor);
    // Level 0 has no level above it to compare with.
    if (firstLevel <= 0)
        firstLevel = 1;
    const Cover c = coverOf(model);
    const auto slowness = model->threeD_Get("Slowness");
    const int32_t nz = model->m_nodeCountZ;
    int64_t funky = 0;
    for (int32_t i = 0; i < c.nx; ++i)
        for (int32_t j = 0; j < c.ny; ++j) {
            if (!c.covered(i, j))
                continue;
            float* s = column(slowness, i, j);
            if (!s)
                continue;
            // The top value starts the chain, so a value that is not finite would spread down the
            // column. It is replaced by 0.5, a velocity of 2000.
            if (!std::isfinite(s[0])) {
                s[0] = 0.5f;
                ++funky;
            }
            if (nz <= firstLevel)
                continue;
            for (int32_t k = firstLevel; k < nz; ++k) {
                const float vk = 1000.0f / s[k];
                const float vp = factor * 1000.0f / s[k - 1];
                float v = 0;
                // A slowness of 0 gives an infinite velocity and a NaN stays NaN; both take the
                // smallest velocity the level above allows and are counted.
                if (!std::isfinite(vk)) {
                    ++funky;
                    v = vp;
                } else {
                    v = std::max(vp, vk);
                }
                s[k] = 1000.0f / v;
            }
        }
    if (funky > 0)
        std::cout << "Tools_VNS::update_forceIncrease numFunky " << funky << std::endl;
}

// Pulls the values of each level into a band around the level's weighted mean. With 25 percent and
// a mean of 2 the band runs from 1.6 to 2.5. Above 99 percent the call does nothing, and below 1
// it uses 1.
void Tools_VNS::update_clipOnPlane(TomoVNS* model, double percent, const std::string& name,
                                   const std::string& weightName)
{
    if (!model || percent > 99)
        return;
    const double p = std::max(1.0, percent);
    const float g = static_cast<float>(p / 100 + 1);
    const Cover c = coverOf(model);
    const auto a = model->threeD_Get(name);
    const auto w = model->threeD_Get(weightName);
    const int32_t nz = model->m_nodeCountZ;
    for (int32_t k = 0; k < nz; ++k) {
        double sum = 0;
        double sumWeight = 0;
        // The mean is finished over the whole level before a value is clipped, so the order of the
        // nodes has no influence.
        for (int32_t i = 0; i < c.nx; ++i)
            for (int32_t j = 0; j < c.ny; ++j) {
                const float* ak = column(a, i, j);
                const float* wk = column(w, i, j);
                if (!c.covered(i, j) || !ak || !wk)
                    continue;
                sum += ak[k] * wk[k];
                sumWeight += wk[k];
            }
        const float mean = static_cast<float>(sum / (1e-10 + sumWeight));
        const float lo = mean / g;
        const float hi = mean * g;
        for (int32_t i = 0; i < c.nx; ++i)
            for (int32_t j = 0; j < c.ny; ++j) {
                // The clip needs no weight column: a covered node without one added nothing to the
                // mean but is still limited.
                float* ak = column(a, i, j);
                if (!c.covered(i, j) || !ak)
                    continue;
                ak[k] = std::min(hi, std::max(lo, ak[k]));
            }
    }
}

// Writes to each held column the velocity difference from one level to the next, positive where
// the velocity rises downwards. Coverage is not asked; a slowness column is enough.
void Tools_VNS::velocity_increase(TomoVNS* model)
{
    if (!model)
        return;
    // Velocities straight from the slowness columns, as the "Velocity" copy converts them, without
    // making that copy (the window opening runs this on the interface thread); a copy only when
    // the two names hold one array, so that the writes never reach the values still to be read.
    auto slowness = model->threeD_Get("Slowness");
    const auto increase = model->threeD_Get("VelocityIncrease");
    if (slowness == increase)
        slowness = slowness->clone();
    const int32_t nz = model->m_nodeCountZ;
    constexpr auto velocity = Partial3D_Float::velocityOf;
    for (int32_t i = 0; i < slowness->m_length1; ++i)
        for (int32_t j = 0; j < slowness->m_length2; ++j) {
            const float* s = slowness->m_pData[i][j];
            if (!s)
                continue;
            float* d = column(increase, i, j);
            // The fast path does not check k, so both volumes must have all nz levels.
            if (d && nz <= slowness->m_length3 && nz <= increase->m_length3) {
                velocityIncreases(s, d, nz);
                continue;
            }
            // A column the increase lacks, or levels a column lacks: the checked access reports
            // each such sample and reads it as 0.
            increase->put(i, j, 0, 0.0f);
            for (int32_t k = 1; k < nz; ++k) {
                const float upper = velocity(slowness->get(i, j, k - 1));
                const float lower = velocity(slowness->get(i, j, k));
                increase->put(i, j, k, lower - upper);
            }
        }
}

// Sets the levels from top to bottom, both included, to a straight ramp k * f + g. Velocities are
// converted first, so the ramp is straight in slowness: 2000 at level 2 and 4000 at level 6 give
// 0.5 and 0.25, f = -0.0625, g = 0.625, and level 4 gets 0.375, a velocity near 2667.
void Tools_VNS::update_SetLayer(TomoVNS* model, bool insidePolygon, std::shared_ptr<Polygon> polygon,
                                const std::string& name, int topLevel, double valueTop, int bottomLevel,
                                double valueBottom)
{
    if (!model)
        return;
    std::string arrayName = name;
    // Both values are divided by below. The negated test also refuses NaN.
    if (arrayName == "Velocity" && !(valueTop > 0 && valueBottom > 0)) {
        Errors::handle("Tools_VNS::update_SetLayer velocities must be above 0", __LINE__, kSource);
        return;
    }
    if (arrayName == "Velocity") {
        arrayName = "Slowness";
        valueTop = 1000 / valueTop;
        valueBottom = 1000 / valueBottom;
    }
    // The levels are limited before the ramp is laid, so the end values move with them: a top
    // level of -3 puts valueTop on level 0.
    const int32_t top = std::max(topLevel, 0);
    const int32_t bottom = std::min(bottomLevel, model->m_nodeCountZ - 1);
    float f = 0;
    float g = 0;
    if (top < bottom) {
        f = static_cast<float>((valueBottom - valueTop) / (bottom - top));
        g = static_cast<float>(valueTop - top * static_cast<double>(f));
    } else {
        // With a single level there is no ramp and it gets the mean of the two values, for a
        // velocity the mean of the slownesses. If top lies below bottom the level loop does not
        // run.
        g = static_cast<float>((valueTop + valueBottom) / 2);
    }
    // Without a polygon the restriction is dropped and all held columns are edited.
    if (!polygon)
        insidePolygon = false;
    const auto a = model->threeD_Get(arrayName);
    const auto grid = model->m_modelGrid;
    for (int32_t i = 0; i < a->m_length1; ++i)
        for (int32_t j = 0; j < a->m_length2; ++j) {
            float* c = a->m_pData[i][j];
            if (!c)
                continue;
            // Without a grid a node has no position to test, so a polygon edit then leaves it
            // unchanged.
            if (insidePolygon && (!grid || !polygon->contains(grid->nodeX(i, j), grid->nodeY(i, j))))
                continue;
            for (int32_t k = top; k <= bottom; ++k)
                c[k] = static_cast<float>(k) * f + g;
        }
    model->threeD_save();
}

// Lays a slowness ramp over all held columns, with no regard to coverage or polygon. Unlike
// update_SetLayer, a single level gets the top velocity and not a mean.
void Tools_VNS::update_SetLayerVel(TomoVNS* model, int topLevel, double velocityTop, int bottomLevel,
                                   double velocityBottom)
{
    if (!model)
        return;
    if (!(velocityTop > 0 && velocityBottom > 0)) {
        Errors::handle("Tools_VNS::update_SetLayerVel velocities must be above 0", __LINE__, kSource);
        return;
    }
    const int32_t top = std::max(topLevel, 0);
    const int32_t bottom = std::min(bottomLevel, model->m_nodeCountZ - 1);
    const float sTop = static_cast<float>(1000 / velocityTop);
    float step = 0;
    if (top < bottom)
        step = static_cast<float>((1000 / velocityBottom - sTop) / (bottom - top));
    const auto a = model->threeD_Get("Slowness");
    if (top <= bottom)
        for (int32_t i = 0; i < a->m_length1; ++i)
            for (int32_t j = 0; j < a->m_length2; ++j) {
                float* c = a->m_pData[i][j];
                if (!c)
                    continue;
                for (int32_t k = top; k <= bottom; ++k)
                    c[k] = top < bottom ? static_cast<float>(k) * step + (sTop - static_cast<float>(top) * step) : sTop;
            }
    model->threeD_save();
}

// Sets the slowness from the node's elevation: linear in velocity between the two elevations and
// constant beyond them. With 2000 at elevation 1000 and 4000 at elevation 0, a node at 250 gets
// 3500.
void Tools_VNS::update_SetVel_Elev(TomoVNS* model, double elevationTop, double velocityTop, double elevationBottom,
                                   double velocityBottom)
{
    if (!model)
        return;
    // Equal elevations would divide 0 by 0 inside the range.
    if (elevationTop == elevationBottom) {
        Errors::handle("Tools_VNS::update_SetVel_Elev equal top and bottom elevations", __LINE__, kSource);
        return;
    }
    const auto slowness = model->threeD_Get("Slowness");
    const auto nodeZ = model->threeD_Get("NodeZ");
    const auto elevation = model->grid_get("Elevation");
    const int32_t nz = model->m_nodeCountZ;
    bool first = true;
    for (int32_t i = 0; i < slowness->m_length1; ++i)
        for (int32_t j = 0; j < slowness->m_length2; ++j) {
            float* s = slowness->m_pData[i][j];
            const float* z = column(nodeZ, i, j);
            if (!s || !z)
                continue;
            for (int32_t k = 0; k < nz; ++k) {
                const double zk = z[k];
                // Covers the nodes outside the range. If the top elevation is given below the
                // bottom one, the range test that follows cannot hold, and the velocity changes in
                // one step at elevationBottom.
                double v = zk < elevationBottom ? velocityBottom : velocityTop;
                if (elevationBottom <= zk && zk <= elevationTop)
                    v = (zk - elevationBottom) * (velocityTop - velocityBottom) / (elevationTop - elevationBottom)
                        + velocityBottom;
                // The floor of 100 keeps the division below away from 0 and the slowness at 10 or
                // less.
                v = std::max(v, 100.0);
                s[k] = static_cast<float>(1000 / v);
                // Logs the first usable column level by level; the "Elevation" grid is read for
                // this line and does not enter the velocity.
                if (first) {
                    const float e = elevation && i < elevation->m_length1 && j < elevation->m_length2
                                        ? elevation->m_data[i][j]
                                        : 0.0f;
                    std::cout << "update_SetVel_Elev " << " iz " << k << " elev " << e << " z " << zk << " v " << v
                              << " iz " << k << " iz " << k << std::endl;
                }
            }
            first = false;
        }
}

// ---- smoothing ----------------------------------------------------------------------------------

namespace {

// Whether node (i, j) is left out by the polygon test of the window edits.
bool outsideSelection(TomoVNS* model, bool insidePolygon, const std::shared_ptr<Polygon>& polygon, int32_t i,
                      int32_t j)
{
    if (!insidePolygon || !polygon)
        return false;
    // Not tested for null: the callers return early when the model has no grid.
    const auto& grid = model->m_modelGrid;
    return !polygon->contains(grid->nodeX(i, j), grid->nodeY(i, j));
}

// The threads of a per-level operation come from its work, the grid's nodes times the levels:
// each gets at least this much, about three quarters of a level of 300 × 300 nodes, a few
// milliseconds of the cheapest of them. On less, a thread's start, its own grids and the cache
// lines it shares with the others' levels cost more than the work it takes over; and where
// levels are what the threads share out, a thread with less than a level has nothing to do.
constexpr int64_t kNodeLevelsPerThread = int64_t(1) << 16;

int32_t levelThreads(const TomoVNS* model)
{
    const auto& grid = model->m_modelGrid;
    // Multiplied in 64 bits, as nodes times levels can pass the int32 range. No grid counts as no
    // work.
    const int64_t nodes = grid ? int64_t(std::max(grid->m_nodeCountX, 0)) * std::max(grid->m_nodeCountY, 0) : 0;
    return BoundedRunner::capFor(nodes * std::max(model->m_nodeCountZ, 0), kNodeLevelsPerThread);
}

// A copy of a volume's columns as they are, in one block, copied row by row on the runner's
// threads: the source of a smoothing that writes the volume in place. table() has the volume's
// layout, a column where the volume has one and nullptr elsewhere (nullptr without rows).
class ColumnSnapshot {
public:
    // Counts the held columns of each row first, so that the place of each row in the block is
    // known before the copying and the threads need not wait for one another.
    ColumnSnapshot(const Partial3D_Float& volume, int32_t threads)
    {
        const int32_t n1 = volume.m_pData ? std::max(volume.m_length1, 0) : 0;
        const int32_t n2 = std::max(volume.m_length2, 0);
        const auto n3 = static_cast<size_t>(std::max(volume.m_length3, 0));
        // Where each row's columns start in the block: only the columns there are take room.
        std::vector<size_t> start(static_cast<size_t>(n1) + 1, 0);
        // Rows holding 3, 0 and 2 columns start at columns 0, 3 and 3, and the last entry, 5, is
        // the total.
        for (int32_t i = 0; i < n1; ++i) {
            size_t held = 0;
            for (int32_t j = 0; j < n2; ++j)
                held += volume.m_pData[i][j] ? 1 : 0;
            start[static_cast<size_t>(i) + 1] = start[static_cast<size_t>(i)] + held;
        }
        // At least one float, so that a volume without columns does not ask for a block of zero
        // bytes.
        const size_t floats = std::max<size_t>(start.back() * n3, 1);
        m_cells.reset(cellBlock(floats));
        // The block's pages taken first, one thread to a page: its threads copying neighbouring
        // rows would all wait on the fault of the one page the rows lie in, which clears it,
        // so that the pages would be cleared one after the other.
        constexpr size_t page = HugePageBytes;
        const size_t bytes = floats * sizeof(float);
        // Rounded up so that a partly used last page is counted too.
        const auto pages = static_cast<int32_t>((bytes + page - 1) / page);
        if (threads > 1 && pages > 1) {
            // volatile keeps the compiler from dropping these writes as useless. They must come
            // before the copying, which they would otherwise damage.
            auto* base = reinterpret_cast<volatile unsigned char*>(m_cells.get());
            BoundedRunner::run(pages, threads, [&](int32_t p) { base[static_cast<size_t>(p) * page] = 0; });
        }
        // m_rows holds pointers into this vector, so it must not be resized once the rows are set.
        m_columns.assign(static_cast<size_t>(n1) * static_cast<size_t>(n2), nullptr);
        m_rows.resize(static_cast<size_t>(n1));
        for (int32_t i = 0; i < n1; ++i)
            m_rows[static_cast<size_t>(i)] = m_columns.data() + static_cast<size_t>(i) * static_cast<size_t>(n2);
        // Each task writes to its own row's part of the block and its own row of pointers, so no
        // lock is needed.
        BoundedRunner::run(n1, threads, [&](int32_t i) {
            float* at = m_cells.get() + start[static_cast<size_t>(i)] * n3;
            float** row = m_rows[static_cast<size_t>(i)];
            for (int32_t j = 0; j < n2; ++j)
                if (const float* c = volume.m_pData[i][j]) {
                    std::copy_n(c, n3, at);
                    row[j] = at;
                    at += n3;
                }
        });
    }
    float*** table() { return m_rows.empty() ? nullptr : m_rows.data(); }

private:
    struct Free {
        // The block is released with free, so cellBlock must take it from an allocator that free
        // can serve.
        void operator()(float* p) const { std::free(p); }
    };
    // A large block is aligned to and backed by huge pages where the system offers them, as the
    // volumes' slabs are: the threads filling it take a fault every 2 MB, not every 4 KB, and
    // the caller gives back a few pages when the smoothing ends, not thousands.
    static float* cellBlock(size_t floats) { return static_cast<float*>(allocateHugeBacked(floats * sizeof(float))); }

    std::unique_ptr<float, Free> m_cells;
    std::vector<float*> m_columns;
    std::vector<float**> m_rows;
};

// Smooths each level sideways with one worker per level, while a smaller number of lanes share the
// levels out. A weight name selects the weighted run; without one "SmoothRadius" is cleared first.
void smoothHorz(TomoVNS* model, int radiusSurface, int radiusMin, const std::string& name,
                const std::string* weightName)
{
    if (!model || !model->m_modelGrid)
        return;
    std::shared_ptr<Partial3D_Float> weight;
    if (weightName)
        weight = model->threeD_Get(*weightName);
    else
        model->threeD_Get("SmoothRadius")->clear(0.0f);
    // Made before the workers start, so they only find it.
    model->threeD_Get(name);
    const int32_t nz = model->m_nodeCountZ;
    std::vector<std::unique_ptr<VNS_SmoothHorz_Thread>> workers;
    workers.reserve(static_cast<size_t>(std::max(nz, 0)));
    for (int32_t k = 0; k < nz; ++k) {
        workers.push_back(std::make_unique<VNS_SmoothHorz_Thread>(k, model, name, radiusSurface, radiusMin));
        // The workers get a bare pointer to the columns; the shared pointer above keeps them alive
        // until the run has returned.
        if (weight)
            workers.back()->m_weight = weight->m_pData;
    }
    // One lane per thread, each taking the next level until none is left and smoothing it on
    // grids the lane keeps, so that a thread makes them once, not once per level; the grids are
    // kept for the next smoothing too, whose lanes would otherwise make them and fault them in
    // again at the same time, every lane in its first level.
    const int32_t count = static_cast<int32_t>(workers.size());
    // No more lanes than levels, since a lane without a level would have nothing to take.
    const int32_t lanes = std::min(count, levelThreads(model));
    const bool weighted = weight != nullptr;
    // fetch_add hands each level to exactly one lane, and a fast lane simply takes more of them.
    std::atomic<int32_t> next{0};
    BoundedRunner::run(lanes, lanes, [&](int32_t) {
        auto held = VNS_SmoothHorz_Thread::keptScratch().take();
        VNS_SmoothHorz_Thread::Scratch& scratch = *held;
        for (int32_t k = next.fetch_add(1); k < count; k = next.fetch_add(1)) {
            try {
                if (weighted)
                    workers[static_cast<size_t>(k)]->run_weight(scratch);
                else
                    workers[static_cast<size_t>(k)]->run(scratch);
            } catch (...) {
                // As the runner does: no level starts after one failed.
                next.store(count);
                // Passed on so that the failure leaves the lane; the other lanes finish the level
                // they are on and then find the counter at its end.
                throw;
            }
        }
        // Measured before the hand-over: scratch refers to the object that held owns, and the
        // order in which a call evaluates its arguments is not fixed.
        const size_t bytes = scratch.bytes();
        VNS_SmoothHorz_Thread::keptScratch().giveBack(std::move(held), bytes);
    });
}

// Smooths along the columns, reading a snapshot and writing into the volume, so results do not
// depend on which band runs first. The bands share one worker, whose fields are therefore all set
// before the run.
void smoothVert(TomoVNS* model, const std::string& name, const std::string* weightName, int radiusV, int radiusH,
                float strength)
{
    if (!model || !model->m_modelGrid)
        return;
    Tools_VNS::checkCoverageArrayConsistency(model);
    if (weightName)
        Tools_VNS::checkCoverageArrayConsistency(model);
    const auto array = model->threeD_Get(name);
    const int32_t threads = levelThreads(model);
    // Must live until the run has ended, because the worker keeps pointers into its table.
    ColumnSnapshot source(*array, threads);
    std::shared_ptr<Partial3D_Float> weight;
    if (weightName)
        weight = model->threeD_Get(*weightName);
    const auto coverage = model->m_modelGrid->arrayBool2D_get("RayPath_Coverage", false);
    VNS_SmoothVert_Thread worker(0, model, name, radiusV, radiusH, strength, source.table(), array->m_pData);
    worker.m_coverage = coverage;
    if (weight)
        worker.m_weight = weight->m_pData;
    // Every node reads only the source, so the threads take bands of rows, each band through
    // every level, rather than one level each: a level's nodes lie in every column, so threads
    // on neighbouring levels would write the same cache lines, and a few levels would leave
    // threads idle. Several bands per thread even out the bands' coverage. A node's levels are
    // smoothed together, so that its window's columns are read once, not once per level.
    const int32_t rows = std::max(array->m_length1, 0);
    // Aims at eight bands per thread: 300 rows on 4 threads give bands of 9 rows and 34 bands, the
    // last with 3 rows. Few rows still give bands of one row.
    const int32_t band = std::max(1, rows / (threads * 8));
    const int32_t bands = (rows + band - 1) / band;
    const int32_t nz = model->m_nodeCountZ;
    const bool weighted = weight != nullptr;
    BoundedRunner::run(bands, threads, [&](int32_t b) {
        const int32_t first = b * band;
        const int32_t end = std::min(rows, first + band);
        if (weighted)
            worker.run_weight_levels(0, nz, first, end);
        else
            worker.run_levels(0, nz, first, end);
    });
}

} // namespace

void Tools_VNS::update_smooth_horz(TomoVNS* model, int radius, const std::string& name)
{
    // The one radius serves as both the surface and the minimum radius.
    smoothHorz(model, radius, radius, name, nullptr);
}

void Tools_VNS::update_smooth_horz(TomoVNS* model, int radiusSurface, int radiusMin, const std::string& name)
{
    smoothHorz(model, radiusSurface, radiusMin, name, nullptr);
}

void Tools_VNS::update_smooth_horz(TomoVNS* model, int radiusSurface, int radiusMin, const std::string& name,
                                   const std::string& weightName)
{
    smoothHorz(model, radiusSurface, radiusMin, name, &weightName);
}

void Tools_VNS::update_SmoothV(TomoVNS* model, const std::string& name, int radiusV, int radiusH, float strength)
{
    smoothVert(model, name, nullptr, radiusV, radiusH, strength);
}

void Tools_VNS::update_SmoothV_Weight(TomoVNS* model, const std::string& name, const std::string& weightName,
                                      int radiusV, float strength)
{
    // The weighted form has a fixed horizontal radius of 1.
    smoothVert(model, name, &weightName, radiusV, 1, strength);
}

// Replaces each selected node by a weighted mean over a square window whose half-width runs
// linearly from radiusTop to radiusBottom over the levels. The weight falls with the number of
// grid steps: 1 at the node, 1/2 beside it, 1/3 on the diagonal.
void Tools_VNS::update_SmoothH(TomoVNS* model, bool insidePolygon, std::shared_ptr<Polygon> polygon,
                               const std::string& name, int topLevel, int radiusTop, int bottomLevel, int radiusBottom)
{
    if (!model || !model->m_modelGrid)
        return;
    if (!polygon)
        insidePolygon = false;
    const auto array = model->threeD_Get(name == "Velocity" ? "Slowness" : name);
    const Cover c = coverOf(model);
    const int32_t top = std::max(topLevel, 0);
    const int32_t bottom = std::min(bottomLevel, model->m_nodeCountZ - 1);
    float f = 0;
    // Applies when both levels are the same: the radius is then the mean of the two.
    float g = static_cast<float>(radiusTop + radiusBottom) / 2.0f;
    if (top < bottom) {
        // Radius 2 at level 0 and 6 at level 8 give f = 0.5, so level 3 has 3.5, rounded to 4
        // below.
        f = static_cast<float>(radiusBottom - radiusTop) / static_cast<float>(bottom - top);
        g = static_cast<float>(radiusTop) - static_cast<float>(top) * f;
    }
    const int32_t nx = std::min(c.nx, array->m_length1);
    const int32_t ny = std::min(c.ny, array->m_length2);
    const auto usable = [&](int32_t i, int32_t j) { return c.covered(i, j) && array->m_pData[i][j] != nullptr; };
    if (nx > 0 && ny > 0) {
        // The nodes the edit changes are the same on every level: one polygon test per node.
        auto edited = Array_Bool_2D::instance(nx, ny);
        // Two different tests: edited nodes must lie in the selection, while the mean uses all
        // usable nodes. Values just outside the polygon therefore still influence its edge.
        for (int32_t i = 0; i < nx; ++i)
            for (int32_t j = 0; j < ny; ++j)
                edited->m_data[i][j] = usable(i, j) && !outsideSelection(model, insidePolygon, polygon, i, j);
        auto layer = Array_Float_2D::instance(nx, ny);
        for (int32_t L = top; L <= bottom; ++L) {
            const auto t = static_cast<int32_t>(static_cast<float>(L) * f + g + 0.5f);
            // A radius that rounds to 0 or less leaves the level as it is.
            if (t <= 0)
                continue;
            layer->clear(0.0f);
            // The level is copied before it is changed; otherwise nodes already smoothed would
            // enter the means of their neighbours.
            for (int32_t i = 0; i < nx; ++i)
                for (int32_t j = 0; j < ny; ++j)
                    if (usable(i, j))
                        layer->m_data[i][j] = array->m_pData[i][j][L];
            for (int32_t i = 0; i < nx; ++i)
                for (int32_t j = 0; j < ny; ++j) {
                    if (!edited->m_data[i][j])
                        continue;
                    double sum = 0;
                    double total = 0;
                    // The window is cut off at the grid's edge. The total counts the nodes really
                    // used, so the mean is not pulled down there.
                    for (int32_t ii = std::max(i - t, 0); ii <= std::min(i + t, nx - 1); ++ii)
                        for (int32_t jj = std::max(j - t, 0); jj <= std::min(j + t, ny - 1); ++jj) {
                            if (!usable(ii, jj))
                                continue;
                            const double w = 1.0 / (std::abs(i - ii) + std::abs(j - jj) + 1);
                            sum += layer->m_data[ii][jj] * w;
                            total += w;
                        }
                    array->m_pData[i][j][L] = static_cast<float>(sum / (1e-12 + total));
                }
        }
    }
    model->threeD_save();
}

// Smooths selected columns vertically between two levels, with weight s / (distance + s). For
// strength 1 the weights are 1, 1/2, 1/3 with growing distance; a larger strength flattens them,
// so 20 gives the next level about 0.95.
void Tools_VNS::update_SmoothV(TomoVNS* model, bool insidePolygon, std::shared_ptr<Polygon> polygon,
                               const std::string& name, int topLevel, int bottomLevel, int radius, float strength)
{
    if (!model || !model->m_modelGrid)
        return;
    if (!polygon)
        insidePolygon = false;
    checkCoverageArrayConsistency(model);
    // Kept above 0, since a strength of 0 would make the weight of the node itself 0 / 0.
    const double s = std::clamp(static_cast<double>(strength), 0.05, 20.0);
    const int32_t nz = model->m_nodeCountZ;
    const int32_t top = std::max(topLevel, 0);
    const int32_t bottom = std::min(bottomLevel, nz - 1);
    const auto array = model->threeD_Get(name == "Velocity" ? "Slowness" : name);
    const Cover c = coverOf(model);
    std::vector<float> copy(static_cast<size_t>(std::max(nz, 0)));
    for (int32_t i = 0; i < std::min(c.nx, array->m_length1); ++i)
        for (int32_t j = 0; j < std::min(c.ny, array->m_length2); ++j) {
            float* col = array->m_pData[i][j];
            if (outsideSelection(model, insidePolygon, polygon, i, j) || !c.covered(i, j) || !col)
                continue;
            // The window reads this copy, so levels smoothed earlier in the loop do not feed into
            // the later ones.
            std::copy(col, col + nz, copy.begin());
            if (bottom < top)
                continue;
            for (int32_t k = top; k <= bottom; ++k) {
                double sum = 0;
                double total = 0;
                // The window may reach levels outside top..bottom; they are read but not changed,
                // which eases the step at the ends of the edited range.
                for (int32_t kk = std::max(k - radius, 0); kk <= std::min(k + radius, nz - 1); ++kk) {
                    const double w = s / (std::abs(kk - k) + s);
                    sum += copy[static_cast<size_t>(kk)] * w;
                    total += w;
                }
                col[k] = static_cast<float>(sum / (1e-10 + total));
            }
        }
    model->threeD_save();
}

// Compares coverage with held columns for the model's listed volumes and prints the names of those
// that differ. It changes nothing and returns nothing, so the callers go on in either case.
void Tools_VNS::checkCoverageArrayConsistency(TomoVNS* model)
{
    if (!model)
        return;
    const Cover c = coverOf(model);
    for (const auto& name : model->threeD_List()) {
        // Velocity is a converted copy of the slowness; fetching it would build a whole volume
        // just for this check.
        if (name == "Velocity")
            continue;
        const auto a = model->threeD_Get(name);
        bool bad = false;
        // covered(i, j) against column(a, i, j) != nullptr, a row of each at a time: the
        // vertical smoothing runs this on one thread before its threads start.
        for (int32_t i = 0; i < c.nx && !bad; ++i) {
            // Rows and columns beyond the mask count as uncovered, and those beyond the array as
            // not held, so a difference in size shows up as a mismatch.
            const bool* mask = c.mask && i < c.mask->m_length1 ? c.mask->m_data[i] : nullptr;
            const int32_t maskEnd = mask ? c.mask->m_length2 : 0;
            float* const* columns = a && i < a->m_length1 ? a->m_pData[i] : nullptr;
            const int32_t columnsEnd = columns ? a->m_length2 : 0;
            for (int32_t j = 0; j < c.ny && !bad; ++j)
                bad = (j < maskEnd && mask[j]) != (j < columnsEnd && columns[j] != nullptr);
        }
        if (bad)
            std::cout << "Tools_VNS::checkCoverageArrayConsistency ERROR " << name << std::endl;
    }
}

// ---- inversion sharpening, polygon edit -----------------------------------------------------------

void Tools_VNS::update_encrispen(TomoVNS* model, float factor)
{
    if (!model)
        return;
    // Strengthens velocity inversions in three passes: the velocity steps go into "Delta", the
    // steps are smoothed sideways, and where a smoothed step is negative the velocity is rebuilt
    // as the one above plus factor times the step. With 3000 above, a step of -200 and factor 1.5
    // the new velocity is 2700.
    const Cover c = coverOf(model);
    const auto slowness = model->threeD_Get("Slowness");
    const auto delta = model->threeD_Get("Delta");
    delta->clear(0.0f);
    const int32_t nz = model->m_nodeCountZ;
    for (int32_t i = 0; i < c.nx; ++i)
        for (int32_t j = 0; j < c.ny; ++j) {
            float* s = column(slowness, i, j);
            float* d = column(delta, i, j);
            if (!c.covered(i, j) || !s || !d)
                continue;
            if (!std::isfinite(s[0]))
                s[0] = 0.5f;
            for (int32_t k = 1; k < nz; ++k) {
                float vk = 1000.0f / s[k];
                const float vp = 1000.0f / s[k - 1];
                // A velocity that is not finite counts as equal to the one above, so its step is 0
                // and does not spoil the smoothing.
                if (!std::isfinite(vk))
                    vk = vp;
                d[k] = vk - vp;
            }
        }
    // Smooths "Delta" in place with radius 10, so the columns read in the next pass hold smoothed
    // steps.
    update_smooth_horz(model, 10, "Delta");
    std::vector<float> copy(static_cast<size_t>(std::max(nz, 0)));
    for (int32_t i = 0; i < c.nx; ++i)
        for (int32_t j = 0; j < c.ny; ++j) {
            float* s = column(slowness, i, j);
            const float* d = column(delta, i, j);
            if (!c.covered(i, j) || !s || !d)
                continue;
            // The velocity above is taken from this copy, so a changed level does not shift the
            // levels below it and the drops do not add up.
            std::copy(s, s + nz, copy.begin());
            for (int32_t k = 1; k < nz; ++k) {
                if (!(d[k] < 0))
                    continue;
                const float vn = factor * d[k] + 1000.0f / copy[static_cast<size_t>(k - 1)];
                // The velocity is not allowed below 1000, which is slowness 1; a NaN also fails
                // the comparison and ends up there.
                s[k] = vn > 1000.0f ? 1000.0f / vn : 1.0f;
            }
        }
}

// Runs one worker per level between the two levels, both included, each on its own copy of the
// polygon. Without a polygon nothing is changed or saved.
void Tools_VNS::update_PolygonEdit(TomoVNS* model, bool inside, bool outside, std::shared_ptr<Polygon> polygon,
                                   const std::string& name, int topLevel, int bottomLevel)
{
    if (!model || !model->m_modelGrid)
        return;
    if (!polygon) {
        std::cout << "Tools_VNS::update_PolygonEdit no polygon defined: nothing changed" << std::endl;
        return;
    }
    const std::string arrayName = name == "Velocity" ? "Slowness" : name;
    const int32_t top = std::max(topLevel, 0);
    const int32_t bottom = std::min(bottomLevel, model->m_nodeCountZ - 1);
    std::cout << "Tools_VNS::update_PolygonEdit " << " name " << arrayName << std::endl;
    // Called for its side effect: the volume exists before the workers look it up by name at the
    // same time.
    model->threeD_Get(arrayName);
    std::vector<std::unique_ptr<VNS_PolygonEditThread>> workers;
    for (int32_t L = top; L <= bottom; ++L) {
        // Each worker tests its own copy: the polygon keeps its test state in the object.
        auto buffer = Buffer::instance(1000);
        polygon->serialize(buffer);
        // Writing leaves the position behind the data; the new polygon must read from the start of
        // the buffer.
        buffer->m_position = 0;
        workers.push_back(std::make_unique<VNS_PolygonEditThread>(L, model, arrayName, inside, outside,
                                                                  std::make_shared<Polygon>(buffer)));
    }
    BoundedRunner::run(static_cast<int32_t>(workers.size()),
                       [&](int32_t n) { workers[static_cast<size_t>(n)]->run(); });
    model->threeD_save();
}

// ---- residual correction ----------------------------------------------------------------------------

void Tools_VNS::update_ComputeHiFreq(TomoVNS* model, int levels, int /*method*/, float /*value1*/,
                                     float /*value2*/, bool /*flag*/)
{
    // Moves the slowness of the top levels so that the vertical time through them takes up the
    // station and shot residuals. Each residual becomes a time ratio at the four nodes around its
    // point; the ratios are gridded, smoothed and multiplied into the slowness, most strongly at
    // the top. Nothing happens unless the shot table has a residual column.
    if (!model || !model->m_modelGrid || !model->m_shotTable || !model->m_stationTable)
        return;
    if (!model->m_shotTable->column_exists("VNS_Residual"))
        return;
    // At least two intervals are asked for, but no more than the model has. The return below
    // guarantees n of 1 or more, and the fading further down divides by n.
    const int32_t n = std::min(std::max(levels, 2), model->m_nodeCountZ - 1);
    if (n < 1)
        return;
    const auto& grid = model->m_modelGrid;
    const int32_t gx = grid->m_nodeCountX;
    const int32_t gy = grid->m_nodeCountY;
    std::vector<std::unique_ptr<Interpolator_EmptyGrid>> grids;
    for (int32_t c = 0; c <= n; ++c) {
        grids.push_back(std::make_unique<Interpolator_EmptyGrid>(gx, gy));
        grids.back()->clear();
    }
    const auto slowness = model->threeD_Get("Slowness");
    const auto nodeZ = model->threeD_Get("NodeZ");

    int64_t contributions = 0;
    for (const auto& table : {model->m_stationTable, model->m_shotTable}) {
        const auto ce = table->column_index("Easting", DataType::Float64);
        const auto cn = table->column_index("Northing", DataType::Float64);
        const auto cr = table->column_index("VNS_Residual", DataType::Float64);
        // A station table without residuals or coordinates is passed over and the shots are still
        // used.
        if (ce < 0 || cn < 0 || cr < 0)
            continue;
        for (uint64_t r = 0; r < table->row_count(); ++r) {
            const double E = table->getDouble(r, static_cast<size_t>(ce));
            const double N = table->getDouble(r, static_cast<size_t>(cn));
            double R = table->getDouble(r, static_cast<size_t>(cr));
            // Leaves its answer in the grid's own members, so the corner indices and weights must
            // be read before the next call, and threads could not share this loop.
            grid->setWorldCoords(E, N);
            if (!grid->m_inside)
                continue;
            // Limits the influence of a single outlier; a residual of 80 counts as 25.
            R = std::clamp(R, -25.0, 25.0);
            for (int corner = 0; corner < 4; ++corner) {
                const int32_t i = grid->m_cornerIndexX[corner];
                const int32_t j = grid->m_cornerIndexY[corner];
                // Each factor is at least 0.1, so a corner far from the point still adds its ratio
                // with a weight of 0.01 or more.
                const float wx = std::max(0.1f, grid->m_cornerWeightX[corner]);
                const float wy = std::max(0.1f, grid->m_cornerWeightY[corner]);
                const float* s = column(slowness, i, j);
                const float* z = column(nodeZ, i, j);
                if (!s || !z)
                    continue;
                // The vertical time from level 0 to n, using the mean slowness of each interval:
                // slowness 0.5 over a thickness of 50 adds 25.
                double tt = 0;
                for (int32_t l = 1; l <= n; ++l)
                    tt += 0.5 * (static_cast<double>(s[l - 1]) + s[l]) * std::fabs(static_cast<double>(z[l - 1]) - z[l]);
                // A column without vertical time gives no ratio (0 / 0).
                if (!(tt > 0) || !std::isfinite(tt))
                    continue;
                // The wanted time stays within 0.75 to 1.4 times the present one. A time of 100
                // and a residual of 10 give 110 and a ratio near 0.909, so a positive residual
                // lowers the slowness.
                const double better = std::min(1.4 * tt, std::max(0.75 * tt, tt + R));
                const double ratio = tt / better;
                // All levels receive the same ratio, scaled so that 1000 means no change; they
                // come to differ through the fading factor below.
                for (auto& g : grids)
                    g->add(i, j, static_cast<float>(1000 * ratio), wx * wy);
                if (contributions % 200 == 0 && corner == 0)
                    std::cout << " tt " << tt << " better_tt " << better << " change " << ratio << " resid " << R
                              << std::endl;
                ++contributions;
            }
        }
    }

    // Without any ratio the empty grids hold 0, which would zero the slowness: leave it.
    if (contributions > 0) {
        std::vector<std::shared_ptr<Array_Float_2D>> finished(static_cast<size_t>(n + 1));
        // Each task works on a grid of its own and stores to its own entry, so the tasks need no
        // lock.
        BoundedRunner::run(n + 1, [&](int32_t c) {
            grids[static_cast<size_t>(c)]->m_defaultRadius = 3;
            grids[static_cast<size_t>(c)]->m_defaultUseWeights = true;
            grids[static_cast<size_t>(c)]->finish_defaults();
            finished[static_cast<size_t>(c)] = grids[static_cast<size_t>(c)]->m_values;
        });
        std::vector<std::shared_ptr<Array_Float_2D>> scale(static_cast<size_t>(n + 1));
        for (int32_t c = 0; c <= n; ++c) {
            // Smoothed as a copy, because the unsmoothed level 0 is written to "ResidChange"
            // later.
            auto copy = finished[static_cast<size_t>(c)]->clone();
            copy->smooth(2);
            // Falls from 1.5 at level 0 to 0.2 at level n and acts on the distance from 1000: a
            // gridded 909 becomes 863.5 at the top and 981.8 at the bottom.
            const float f = 1.5f - 1.3f * static_cast<float>(c) / static_cast<float>(n);
            for (int32_t i = 0; i < copy->m_length1; ++i)
                for (int32_t j = 0; j < copy->m_length2; ++j)
                    copy->m_data[i][j] = 1000.0f + (copy->m_data[i][j] - 1000.0f) * f;
            scale[static_cast<size_t>(c)] = copy;
        }
        const auto resid = model->grid_get("ResidChange");
        const auto& level0 = finished[0];
        for (int32_t i = 0; i < gx; ++i)
            for (int32_t j = 0; j < gy; ++j) {
                if (i < resid->m_length1 && j < resid->m_length2 && i < level0->m_length1 && j < level0->m_length2)
                    resid->m_data[i][j] = level0->m_data[i][j];
                if (!slowness->valid(i, j) || !nodeZ->valid(i, j))
                    continue;
                for (int32_t k = 0; k <= n; ++k) {
                    const auto& sc = scale[static_cast<size_t>(k)];
                    // The factor 0.001 takes back the scale of 1000 the ratios were gridded in.
                    if (i < sc->m_length1 && j < sc->m_length2)
                        slowness->put(i, j, k, slowness->get(i, j, k) * sc->m_data[i][j] * 0.001f);
                }
            }
        resid->m_rangeStale = true;
    }
    model->threeD_save();
    model->save_base();
}

// ---- grid-guided interpolation ----------------------------------------------------------------------

void Tools_VNS::update_InterpolateUsingGrid(TomoVNS* model, const std::string& name, const std::string& gridName,
                                            bool /*unusedFlag*/, bool flatten)
{
    if (!model || !model->m_modelGrid)
        return;
    // Tested by a lookup in the map, because threeD_Get would make a volume for a mistyped name.
    // "Velocity" is refused here, not redirected to the slowness.
    if (name == "Velocity" || model->m_threeD.find(name) == model->m_threeD.end()) {
        std::cout << "Tools_VNS::update_InterpolateUsingGrid bad name " << name << std::endl;
        return;
    }
    if (!model->grid_exists(gridName)) {
        std::cout << "Tools_VNS::update_InterpolateUsingGrid bad interpName " << gridName << std::endl;
        return;
    }
    // Made here so that the workers only find them.
    for (const char* made : {"Count", "Change", "Error", "InterpolationMethod"})
        model->threeD_Get(made);
    const int32_t nz = model->m_nodeCountZ;
    std::vector<std::unique_ptr<VNS_InterpolateUsingGrid_Thread>> workers;
    for (int32_t L = 0; L < nz; ++L)
        workers.push_back(std::make_unique<VNS_InterpolateUsingGrid_Thread>(L, model, name, gridName, flatten));
    // Each level has its own worker and is a separate task; the thread count follows the amount of
    // work and not the number of levels.
    BoundedRunner::run(nz, levelThreads(model), [&](int32_t L) { workers[static_cast<size_t>(L)]->run(); });
}

// Reduces a range of levels, both ends included, to one weighted mean per node, lets the gridder
// fill in nodes without one, and stores the result on the model as a named grid.
void Tools_VNS::computeAverage(TomoVNS* model, const std::string& name, const std::string& weightName, int topLevel,
                               int bottomLevel)
{
    if (!model || !model->m_modelGrid)
        return;
    // Looked up in the map so that a wrong name ends the call instead of making a new volume.
    if (model->m_threeD.find(name) == model->m_threeD.end() ||
        model->m_threeD.find(weightName) == model->m_threeD.end())
        return;
    const int32_t top = std::max(topLevel, 0);
    const int32_t bottom = std::min(bottomLevel, model->m_nodeCountZ - 1);
    // Needs at least two levels; a single level gives no grid.
    if (!(bottom > top))
        return;
    const Cover c = coverOf(model);
    const auto a = model->threeD_Get(name);
    const auto w = model->threeD_Get(weightName);
    Interpolator_EmptyGrid gather(c.nx, c.ny);
    gather.clear();
    for (int32_t i = 0; i < c.nx; ++i)
        for (int32_t j = 0; j < c.ny; ++j) {
            const float* ac = column(a, i, j);
            const float* wc = column(w, i, j);
            if (!c.covered(i, j) || !ac || !wc)
                continue;
            float wsum = 1e-10f;
            float sum = 0;
            for (int32_t k = top; k <= bottom; ++k) {
                wsum += wc[k];
                sum += ac[k] * wc[k];
            }
            // Nodes with a total weight below 1 are left to the gridder. Values 2 and 4 with
            // weights 1 and 3 give a mean of 3.5, added with weight 4.
            if (wsum >= 1)
                gather.add(i, j, sum / wsum, wsum);
        }
    const std::string label =
        "AVG_" + name + "_L_" + std::to_string(top + 1) + "_TO_" + std::to_string(bottom + 1);
    // The label counts levels from 1: levels 0 to 4 of "Slowness" are stored as
    // "AVG_Slowness_L_1_TO_5".
    model->grid_put(label, gather.finish(15, true));
}

} // namespace Velmora
