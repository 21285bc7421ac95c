/*
 * Turns velocities from the shot and station tables into per-branch node arrays, times straight
 * paths through them and corrects the velocities from observed times. The arrays live in one map
 * keyed by branch and name, so the stages pass data to each other by name. An update has a fixed
 * order: velocity_update_prep clears the sums, velocity_update_add_error times a path and spreads
 * its misfit over the nodes it crosses, and velocity_update_finish turns the sums into a new
 * Velocity array. The path fields are scratch space that the next path overwrites.
 */
#include "DelayTime/DelayTime_Grid.h"

#include "Shared/Base/DT_Strings.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {

// Large values are capped before the cast, because casting a double that does not fit in int32_t
// is undefined. The negated comparison also catches NaN, so bad coordinates become an index far
// outside the grid.
int32_t truncateIndex(double value)
{
    if (!(value > -2e9))
        return -2000000000;
    if (value > 2e9)
        return 2000000000;
    return static_cast<int32_t>(value);
}

int32_t clampIndex(int32_t i, int32_t n)
{
    return i < 0 ? 0 : (i >= n ? n - 1 : i);
}

// The ratio of true to predicted refractor time at a node. The observed times come after delay
// times solved for the velocities in use, and those delay times take up the part of a velocity
// error that the mean offset explains: the mean ratio of observed to predicted time then stays
// near 1 however wrong the velocity is, and the passes hardly move it. The slope of the misfit
// against the predicted time is blind to that constant, as the gradient pass of the other
// delay-time jobs is; the mean ratio stands in where the paths through the node are too alike in
// length for a slope.
float timeRatio(float sumW, float sumWF, float sumWP, float sumWPP, float sumWD, float sumWPD)
{
    // Take two paths of weight 1 with predicted times 100 and 200 and misfits -5 and 5. The mean
    // is 150, the variance 2500 and the covariance 250, so the result is 1 + 250 / 2500 = 1.1,
    // while the mean ratio would be 0.9875.
    const double w = sumW;
    const double mean = sumWP / w;
    const double variance = sumWPP / w - mean * mean;
    // The slope is used only when the predicted times spread by more than a tenth of their mean, a
    // variance above 225 for a mean of 150. The negated tests send NaN to the mean ratio too.
    if (!(mean > 0) || !(variance > 0.01 * mean * mean))
        return static_cast<float>(sumWF / w);
    const double covariance = sumWPD / w - mean * (sumWD / w);
    const double r = 1.0 + covariance / variance;
    return std::isfinite(r) ? static_cast<float>(r) : static_cast<float>(sumWF / w);
}
} // namespace

// A null grid is replaced by a default one and null tables are left out of m_tables, so the other
// methods use both without checking.
DelayTime_Grid::DelayTime_Grid(std::shared_ptr<ModelGrid> grid, std::shared_ptr<Table> shots,
                               std::shared_ptr<Table> stations, int32_t branchCount)
    : m_branchCount(branchCount), m_grid(std::move(grid)), m_shotTable(std::move(shots)),
      m_stationTable(std::move(stations))
{
    if (!m_grid)
        m_grid = std::make_shared<ModelGrid>();
    m_grid->prepareCoordinateConversion();
    for (const auto& table : {m_shotTable, m_stationTable})
        if (table)
            m_tables.push_back(table);
}

std::shared_ptr<DelayTime_Grid> DelayTime_Grid::instance(std::shared_ptr<ModelGrid> grid,
                                                         std::shared_ptr<Table> shots,
                                                         std::shared_ptr<Table> stations, int32_t branchCount)
{
    return std::make_shared<DelayTime_Grid>(std::move(grid), std::move(shots), std::move(stations), branchCount);
}

int32_t DelayTime_Grid::nx() const
{
    return std::max(m_grid->m_nodeCountX, 1);
}

int32_t DelayTime_Grid::ny() const
{
    return std::max(m_grid->m_nodeCountY, 1);
}

// Rotates the offset from the origin into the grid axes and adds 0.5 so that truncation rounds to
// the nearest node. Without rotation and with a spacing of 25, an offset of 65 gives 2.6 + 0.5 =
// 3.1, so node 3. The result can lie outside the grid.
void DelayTime_Grid::nearest(double x, double y, int32_t& i, int32_t& j) const
{
    const double dx = x - m_grid->m_originX;
    const double dy = y - m_grid->m_originY;
    const double s = m_grid->m_nodeSpacingH;
    i = truncateIndex((dx * m_grid->m_cos + dy * m_grid->m_sin) / s + 0.5);
    j = truncateIndex((dy * m_grid->m_cos - dx * m_grid->m_sin) / s + 0.5);
}

// ---- named per-branch arrays ------------------------------------------------------------------

std::shared_ptr<Array_Float_2D> DelayTime_Grid::array_get(int32_t branch, const std::string& name)
{
    // An unknown name gets a zeroed array here, so the lookup does not fail; a zeroed Velocity
    // then makes paths return NoTime. The caller shares the stored array, so later calls see what
    // it writes.
    auto& slot = m_arrays[{branch, name}];
    if (!slot) {
        slot = Array_Float_2D::instance(nx(), ny());
        slot->clear(0.0f);
    }
    return slot;
}

void DelayTime_Grid::array_put(const std::shared_ptr<Array_Float_2D>& array, int32_t branch, const std::string& name)
{
    m_arrays[{branch, name}] = array;
}

bool DelayTime_Grid::array_exists(int32_t branch, const std::string& name) const
{
    const auto it = m_arrays.find({branch, name});
    return it != m_arrays.end() && it->second;
}

void DelayTime_Grid::array_create_using_tables(int32_t branch, const std::string& arrayName,
                                               const std::string& column)
{
    Interpolator_EmptyGrid interpolator(nx(), ny());
    for (const auto& table : m_tables) {
        const auto ce = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
        const auto cn = static_cast<size_t>(table->column_index("Northing", DataType::Float64));
        const auto cv = static_cast<size_t>(table->column_index(column, DataType::Float64));
        const auto ck = static_cast<size_t>(table->column_index("Killed", DataType::Int64));
        for (size_t row = 0; row < table->row_count(); ++row) {
            // Killed rows contribute no values, but array_copy_to_tables still writes results back
            // to them.
            if (table->getInt64(row, ck) != 0)
                continue;
            int32_t i = 0, j = 0;
            nearest(table->getDouble(row, ce), table->getDouble(row, cn), i, j);
            interpolator.add(i, j, static_cast<float>(table->getDouble(row, cv)), 1.0f);
        }
    }
    array_put(interpolator.finish(25, false), branch, arrayName);
}

void DelayTime_Grid::array_create_velocity_from_tables()
{
    for (int32_t b = 1; b <= m_branchCount; ++b)
        array_create_using_tables(b, "Velocity", DT_Strings::singleton().name(DT_Key::Velocity, b));
}

void DelayTime_Grid::array_copy_to_tables(int32_t branch, const std::string& arrayName, const std::string& column)
{
    auto array = array_get(branch, arrayName);
    for (const auto& table : m_tables) {
        const auto ce = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
        const auto cn = static_cast<size_t>(table->column_index("Northing", DataType::Float64));
        const auto cv = static_cast<size_t>(table->column_index(column, DataType::Float64));
        for (size_t row = 0; row < table->row_count(); ++row) {
            int32_t i = 0, j = 0;
            nearest(table->getDouble(row, ce), table->getDouble(row, cn), i, j);
            table->putDouble(row, cv, array->m_data[clampIndex(i, array->m_length1)][clampIndex(j, array->m_length2)]);
        }
    }
}

void DelayTime_Grid::array_copy_velocity_to_tables()
{
    for (int32_t b = 1; b <= m_branchCount; ++b)
        array_copy_to_tables(b, "Velocity", DT_Strings::singleton().name(DT_Key::Velocity, b));
}

void DelayTime_Grid::array_initialize_anisotropy()
{
    // With a magnitude of 0 the direction factor in time() is 1, so time_anisotropy matches
    // time_no_anisotropy until these arrays change.
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        array_get(b, "Azimuth")->clear(0.0f);
        array_get(b, "Magnitude")->clear(0.0f);
    }
}

// ---- paths and travel times -----------------------------------------------------------------------

void DelayTime_Grid::path_prep(double x1, double y1, double x2, double y2)
{
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    m_pathLength = std::sqrt(dx * dx + dy * dy);
    m_pathAngle = std::atan2(dy, dx);
    // A non-finite length (bad coordinates) samples like a point rather than asking for
    // billions of nodes.
    double e = std::floor(m_pathLength / m_grid->m_nodeSpacingH);
    if (!(e >= 0 && e < 1e7))
        e = 0;
    // The extra steps keep the sampling finer than the grid and give even a zero-length path four
    // nodes. A length of 100 with a spacing of 25 gives 4 + 3 = 7 steps, 8 nodes and a step of
    // about 14.3.
    const auto steps = static_cast<int32_t>(e) + 3;
    m_pathNodeCount = steps + 1;
    m_pathStep = m_pathLength / steps;
    // The pool only grows and is reused from path to path. Entries past m_pathNodeCount may belong
    // to an earlier, longer path, so loops must stop at the count.
    while (m_pathNodes.size() <= static_cast<size_t>(m_pathNodeCount))
        m_pathNodes.push_back(std::make_shared<DelayTime_Grid_PathNode>());
    for (int32_t k = 0; k < m_pathNodeCount; ++k) {
        auto& node = *m_pathNodes[static_cast<size_t>(k)];
        node.m_index = k;
        node.m_x = x1 + k * dx / steps;
        node.m_y = y1 + k * dy / steps;
        nearest(node.m_x, node.m_y, node.m_ix, node.m_iy);
    }
}

float DelayTime_Grid::time(int32_t branch, bool anisotropy, double x1, double y1, double x2, double y2)
{
    path_prep(x1, y1, x2, y2);
    auto velocity = array_get(branch, "Velocity");
    std::shared_ptr<Array_Float_2D> azimuth;
    std::shared_ptr<Array_Float_2D> magnitude;
    if (anisotropy) {
        azimuth = array_get(branch, "Azimuth");
        magnitude = array_get(branch, "Magnitude");
    }
    const auto step = static_cast<float>(m_pathStep);
    float sum = 0;
    for (int32_t k = 0; k < m_pathNodeCount; ++k) {
        const auto& node = *m_pathNodes[static_cast<size_t>(k)];
        // Samples outside the grid use the edge velocity, so a path that leaves the model can
        // still be timed.
        const int32_t i = clampIndex(node.m_ix, velocity->m_length1);
        const int32_t j = clampIndex(node.m_iy, velocity->m_length2);
        float v = velocity->m_data[i][j];
        if (anisotropy) {
            const float a = azimuth->m_data[clampIndex(node.m_ix, azimuth->m_length1)]
                                           [clampIndex(node.m_iy, azimuth->m_length2)];
            const float m = magnitude->m_data[clampIndex(node.m_ix, magnitude->m_length1)]
                                             [clampIndex(node.m_iy, magnitude->m_length2)];
            // The magnitude is a percentage, and doubling the angle gives opposite travel
            // directions the same velocity. With m = 5 the velocity is 1.05 v along the azimuth
            // and 0.95 v at right angles to it.
            v = v * (1.0f + 0.01f * m * std::cos(2.0f * (a - static_cast<float>(m_pathAngle))));
        }
        // A node without a usable velocity leaves the path without a time.
        if (!(v > 0) || !std::isfinite(v))
            return NoTime;
        float t = 1000.0f * step / v;
        // The end nodes stand for half a step each, so the lengths add up to the whole path: 7
        // steps are 6 inner nodes and two halves.
        if (k == 0 || k == m_pathNodeCount - 1)
            t *= 0.5f;
        sum += t;
    }
    return sum;
}

float DelayTime_Grid::time_no_anisotropy(int32_t branch, double x1, double y1, double x2, double y2)
{
    return time(branch, false, x1, y1, x2, y2);
}

float DelayTime_Grid::time_anisotropy(int32_t branch, double x1, double y1, double x2, double y2)
{
    return time(branch, true, x1, y1, x2, y2);
}

// ---- velocity update ----------------------------------------------------------------------------

void DelayTime_Grid::velocity_update_prep()
{
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        array_get(b, "SumW")->clear(1e-6f);
        array_get(b, "SumWF")->clear(0.0f);
        array_get(b, "Count")->clear(0.0f);
        array_get(b, "SumError")->clear(0.0f);
        for (const char* name : {"SumWP", "SumWPP", "SumWD", "SumWPD"})
            array_get(b, name)->clear(0.0f);
    }
}

// These must match the arrays that velocity_update_prep clears and velocity_update_add_error
// fills. If one were missing, timeRatio would combine merged sums with sums from a single worker.
const std::vector<std::string>& DelayTime_Grid::accumulatorNames()
{
    static const std::vector<std::string> names = {"SumW", "SumWF", "SumError", "Count",
                                                   "SumWP", "SumWPP", "SumWD", "SumWPD"};
    return names;
}

// Returns the absolute misfit, or 0 when the path could not be used, so the result alone does not
// tell a rejected path from an exact match.
float DelayTime_Grid::velocity_update_add_error(int32_t branch, double x1, double y1, double x2, double y2,
                                                float observedTime, float tolerance)
{
    const float predicted = time_no_anisotropy(branch, x1, y1, x2, y2);
    // No ratio can be formed without a travel time or an observed time.
    if (predicted == NoTime || !(predicted > 0) || !(observedTime > 0))
        return 0;
    const float error = std::fabs(predicted - observedTime);
    const float ratio = observedTime / predicted;
    // The weight falls as the misfit grows, which limits the pull of bad picks: with a tolerance
    // of 10, misfits of 0, 10 and 30 weigh 1, 0.25 and 0.0625. The tolerance must be above 0, or
    // an exact match would divide 0 by 0.
    const float q = tolerance / (error + tolerance);
    const float weight = q * q;
    auto sumW = array_get(branch, "SumW");
    auto sumWF = array_get(branch, "SumWF");
    auto sumError = array_get(branch, "SumError");
    auto count = array_get(branch, "Count");
    // The weighted sums of a straight-line fit of the misfit against the predicted time (below).
    auto sumWP = array_get(branch, "SumWP");
    auto sumWPP = array_get(branch, "SumWPP");
    auto sumWD = array_get(branch, "SumWD");
    auto sumWPD = array_get(branch, "SumWPD");
    const float misfit = observedTime - predicted;
    const float wp = weight * predicted;
    // The path nodes are those time_no_anisotropy has just prepared, so no other path may be timed
    // before this loop. Several samples can fall on one grid node and each is added, so Count
    // holds samples, not paths.
    for (int32_t k = 0; k < m_pathNodeCount; ++k) {
        const auto& node = *m_pathNodes[static_cast<size_t>(k)];
        // Timing clamps such samples to the edge, but here they are skipped so that edge nodes
        // collect no misfit from outside the grid.
        if (node.m_ix < 0 || node.m_iy < 0 || node.m_ix >= sumW->m_length1 || node.m_iy >= sumW->m_length2)
            continue;
        sumW->m_data[node.m_ix][node.m_iy] += weight;
        sumWF->m_data[node.m_ix][node.m_iy] += weight * ratio;
        sumError->m_data[node.m_ix][node.m_iy] += error;
        count->m_data[node.m_ix][node.m_iy] += 1.0f;
        sumWP->m_data[node.m_ix][node.m_iy] += wp;
        sumWPP->m_data[node.m_ix][node.m_iy] += wp * predicted;
        sumWD->m_data[node.m_ix][node.m_iy] += weight * misfit;
        sumWPD->m_data[node.m_ix][node.m_iy] += wp * misfit;
    }
    for (const auto& a : {sumW, sumWF, sumError, count, sumWP, sumWPP, sumWD, sumWPD})
        a->m_rangeStale = true;
    return error;
}

void DelayTime_Grid::velocity_update_finish(double maximumChangePercent, double minimumWeightPercent)
{
    // The limits are reciprocal: 10 percent allows ratios from 0.909 to 1.1. The percentage must
    // not be negative, because std::clamp needs its lower bound no higher than its upper one.
    const float up = 1.0f + 0.01f * static_cast<float>(maximumChangePercent);
    const float down = 1.0f / up;
    for (int32_t b = 1; b <= m_branchCount; ++b) {
        Interpolator_EmptyGrid newVelocity(nx(), ny());
        Interpolator_EmptyGrid ratios(nx(), ny());
        Interpolator_EmptyGrid errors(nx(), ny());
        auto velocity = array_get(b, "Velocity");
        auto sumW = array_get(b, "SumW");
        auto sumWF = array_get(b, "SumWF");
        auto sumError = array_get(b, "SumError");
        auto count = array_get(b, "Count");
        auto sumWP = array_get(b, "SumWP");
        auto sumWPP = array_get(b, "SumWPP");
        auto sumWD = array_get(b, "SumWD");
        auto sumWPD = array_get(b, "SumWPD");
        double sum = 0;
        double n = 0.01;
        for (int32_t i = 0; i < sumW->m_length1; ++i)
            for (int32_t j = 0; j < sumW->m_length2; ++j)
                if (sumW->m_data[i][j] > 0.25f) {
                    sum += sumW->m_data[i][j];
                    n += 1;
                }
        // A node needs the given share of the mean weight of the nodes above 0.25. With 20 percent
        // and a total of 400 over 100 nodes, the threshold is about 0.8.
        const double threshold = 0.01 * minimumWeightPercent * sum / n;
        for (int32_t i = 0; i < sumW->m_length1; ++i) {
            for (int32_t j = 0; j < sumW->m_length2; ++j) {
                const float w = sumW->m_data[i][j];
                if (w > threshold) {
                    const float r = std::clamp(timeRatio(w, sumWF->m_data[i][j], sumWP->m_data[i][j],
                                                         sumWPP->m_data[i][j], sumWD->m_data[i][j],
                                                         sumWPD->m_data[i][j]),
                                               down, up);
                    const float v = velocity->get(i, j);
                    // A ratio above 1 means observed times longer than predicted, so the velocity
                    // drops. Only 60 percent of the change is applied to damp the passes: r = 1.1
                    // takes 2000 to 2000 - 0.6 * 200 = 1880.
                    newVelocity.add(i, j, v - 0.6f * (r * v - v), w);
                    ratios.add(i, j, r, w);
                    const float c = count->m_data[i][j];
                    // This is a plain mean over samples, without the misfit weights, so it still
                    // shows the bad picks that the weights suppress.
                    errors.add(i, j, c > 0 ? sumError->m_data[i][j] / c : 0.0f, 1.0f);
                } else {
                    // Such nodes add nothing to the three new grids, and the 0 in SumW records
                    // that they took no part in the update.
                    sumW->m_data[i][j] = 0;
                }
            }
        }
        sumW->m_rangeStale = true;
        array_put(newVelocity.finish(15, true), b, "Velocity");
        array_put(ratios.finish(15, true), b, "VelUpdateRatio");
        array_put(errors.finish(15, true), b, "Error");
    }
}

} // namespace Velmora
