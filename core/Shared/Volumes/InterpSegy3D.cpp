/*
 * Estimates values between scattered vertical traces. add files each trace in a flat list and in a
 * coarse square bin. prepLocation searches outward through the occupied bins and leaves the chosen
 * traces and their weights in m_selection, which interpolate can then read for many elevations.
 * generate_model_grid uses neither bins nor selection: it goes through the flat list, spreads
 * samples onto the surrounding grid nodes and has the gaps filled at the end.
 */
#include "Shared/Volumes/InterpSegy3D.h"

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/Errors.h"
#include "Shared/Volumes/InterpSegy3D_BigBin.h"
#include "Shared/Volumes/InterpSegy3D_Trace.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"
#include "Shared/Grids/ModelGrid.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Velmora {

namespace {

const char* const kSource = "Shared/interpolators";

// Integer part toward zero, clamped to the int64 range (NaN gives 0).
int64_t truncate64(double v)
{
    if (!(v == v))
        return 0;
    // Casting a double outside the int64 range is undefined. Half the limit is returned so that
    // interpolate can still take k0 - 2 and k0 + 2 without overflow.
    if (v <= -9.2e18)
        return INT64_MIN / 2;
    if (v >= 9.2e18)
        return INT64_MAX / 2;
    return static_cast<int64_t>(v);
}

} // namespace

InterpSegy3D::InterpSegy3D(double binSize, double decayLength, double verticalLength)
    : m_binSize(binSize), m_bigBinSize(5 * binSize), m_decayLength(decayLength), m_verticalLength(verticalLength)
{
}

InterpSegy3D::~InterpSegy3D() = default;

int32_t InterpSegy3D::bigBinIndex(double c) const
{
    return ModelGrid::truncate(c / m_bigBinSize + 0.5);
}

void InterpSegy3D::add(std::shared_ptr<Array_Float_1D> samples, double x, double y, double top, double step)
{
    // Every use divides by the step and reads the samples.
    if (!samples || samples->m_length == 0 || !(step > 0)) {
        Errors::handle("InterpSegy3D::add trace without samples or with a step of 0 or below", __LINE__, kSource);
        return;
    }
    const int32_t bx = bigBinIndex(x);
    const int32_t by = bigBinIndex(y);
    // The map lookup creates a null entry for a new key, which is how a bin seen for the first
    // time is recognised.
    auto& bin = m_bigBins[{bx, by}];
    if (!bin)
        bin = std::make_shared<InterpSegy3D_BigBin>(bx * m_bigBinSize, by * m_bigBinSize, bx, by);
    // Both lists share one trace object, so a weight written through the bins is the one the
    // selection reads.
    auto trace = std::make_shared<InterpSegy3D_Trace>(std::move(samples), x, y, top, step);
    m_traces.push_back(trace);
    bin->m_traces.push_back(trace);
}

void InterpSegy3D::prepLocation(double x, double y)
{
    m_selection.clear();
    m_selectionWeight = 0;
    m_selectionCount = 0;
    m_scans = 0;
    if (m_bigBins.empty())
        return;
    const int64_t bx = bigBinIndex(x);
    const int64_t by = bigBinIndex(y);
    // The square that covers every occupied big bin: once a scan of it selects nothing with the
    // threshold at 0, no later scan can select anything.
    int64_t reach = 0;
    for (const auto& entry : m_bigBins)
        reach = std::max<int64_t>({reach, std::llabs(entry.first.first - bx), std::llabs(entry.first.second - by)});

    double threshold = 0.1353352832366127;
    // Each scan covers the whole square again without clearing the selection. Entries are counted,
    // not distinct traces: a lone nearby trace is appended in scans 1, 2 and 3 and then ends the
    // search.
    for (int64_t h = 1;; ++h) {
        ++m_scans;
        const size_t before = m_selection.size();
        const int64_t iLow = std::max<int64_t>(bx - h, INT_MIN);
        const int64_t iHigh = std::min<int64_t>(bx + h, INT_MAX);
        const int64_t jLow = by - h, jHigh = by + h;
        // Only the occupied big bins inside the square, in (i, j) order.
        for (auto it = m_bigBins.lower_bound({static_cast<int32_t>(iLow), INT_MIN});
             it != m_bigBins.end() && it->first.first <= iHigh; ++it) {
            // The map is sorted by i first, so a j outside the square says nothing about the
            // entries that follow; they are skipped one by one.
            if (it->first.second < jLow || it->first.second > jHigh)
                continue;
            for (const auto& trace : it->second->m_traces) {
                const double d = std::hypot(x - trace->m_x, y - trace->m_y);
                const double w = std::exp(-d / m_decayLength);
                if (w > threshold) {
                    trace->m_weight = std::max(w, 1e-6);
                    m_selection.push_back(trace);
                    m_selectionCount += 1;
                    m_selectionWeight += trace->m_weight;
                } else {
                    trace->m_weight = w;
                }
            }
        }
        // A tenfold lower threshold admits traces about 2.3 decay lengths farther away. Repeated
        // often enough it underflows to exactly 0, which the stopping test below relies on.
        threshold *= 0.1;
        if (m_selection.size() >= 3)
            return;
        if (h >= reach && threshold == 0 && m_selection.size() == before) {
            m_selection.clear();
            m_selectionWeight = 0;
            m_selectionCount = 0;
            return;
        }
    }
}

double InterpSegy3D::interpolate(double z)
{
    double s = 0, w = 1e-20;
    const double v2 = m_verticalLength * m_verticalLength;
    for (const auto& trace : m_selection) {
        const Array_Float_1D& samples = *trace->m_samples;
        const int64_t n = static_cast<int64_t>(samples.m_length);
        const int64_t k0 = truncate64((trace->m_top - z) / trace->m_step);
        // Above or below the trace both limits collapse onto the end sample: k0 = -7 gives 0 and
        // 0, so the end value is carried on.
        const int64_t low = std::max<int64_t>(std::min(k0 - 2, n - 1), 0);
        const int64_t high = std::max<int64_t>(std::min(k0 + 2, n - 1), 0);
        for (int64_t k = low; k <= high; ++k) {
            const double dz = trace->m_top - static_cast<double>(k) * trace->m_step - z;
            const double weight = v2 / (dz * dz + v2) * trace->m_weight;
            s += samples.m_data[k] * weight;
            w += weight;
        }
    }
    return m_selection.empty() ? 0.0 : s / w;
}

void InterpSegy3D::generate_model_grid(std::shared_ptr<ModelGrid> grid,
                                       std::vector<std::shared_ptr<Array_Float_2D>> surfaces)
{
    m_layers.clear();
    if (!grid)
        return;
    std::vector<std::shared_ptr<Interpolator_EmptyGrid>> layers;
    // A null surface still gets its layer, so that m_layers keeps the numbering of the surfaces.
    for (size_t p = 0; p < surfaces.size(); ++p)
        layers.push_back(Interpolator_EmptyGrid::instance(grid->m_nodeCountX, grid->m_nodeCountY));
    for (const auto& trace : m_traces) {
        grid->setWorldCoords(trace->m_x, trace->m_y);
        if (!grid->m_inside || grid->m_beforeOrigin)
            continue;
        const int64_t n = static_cast<int64_t>(trace->m_samples->m_length);
        for (size_t p = 0; p < surfaces.size(); ++p) {
            if (!surfaces[p])
                continue;
            // With top 1000.7, a surface at 955.2 and step 10, the difference 45.5 is cut to 45
            // and 4.5 to sample 4.
            for (int c = 0; c < 4; ++c) {
                const int32_t ic = grid->m_cornerIndexX[c], jc = grid->m_cornerIndexY[c];
                const float e = surfaces[p]->get(ic, jc);
                // The elevation difference is cut to whole units before it is divided by the step.
                const int64_t k = std::clamp<int64_t>(
                    truncate64(static_cast<double>(truncate64(trace->m_top - e)) / trace->m_step), 0, n - 1);
                layers[p]->add(ic, jc, trace->m_samples->m_data[k],
                               grid->m_cornerWeightX[c] * grid->m_cornerWeightY[c]);
            }
        }
    }
    // One plane per task, at most the runner's cap at a time: a model of many levels must not
    // start a thread per level. Each task fills only its own plane.
    BoundedRunner::run(static_cast<int32_t>(layers.size()),
                       [&layers](int32_t p) { layers[static_cast<size_t>(p)]->finish_defaults(); });
    for (const auto& layer : layers)
        m_layers.push_back(layer->m_values);
}

} // namespace Velmora
