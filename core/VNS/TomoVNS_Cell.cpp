// The VNS model's operations on the cell profile and the older tomography profile: sizing and
// filling them from the model, the cell sums and the cell predicted picks.

#include "Shared/Base/DataTypeTools.h"
#include "VNS/TomoVNS.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Grids/ModelGrid_Path.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoCellProfile.h"
#include "VNS/TomoProfile.h"
#include "VNS/Tools_VNS.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

namespace Velmora {

namespace {

// Fills vertical sections of the model between a shot and a receiver, and carries traced times
// back into headers and model sums. profile_Cell_create sizes a section and profile_Cell_Populate
// gives it a surface path and cell slowness; the profile's fireShot and then setReceiver follow,
// and their time and path are what profile_Cell_AddSums reads. Its sums reach the grid nodes
// through addCellSums, which works on table pointers and node weights held in model members, under
// the lock its caller took. The older profile takes node elevations and bounds, with no cells or
// slowness.
const char* const kSource = "VNS/tomovns";

} // namespace

// ---- cell profiles -------------------------------------------------------------------------------

std::shared_ptr<TomoCellProfile> TomoVNS::profile_Cell_create(double cellSize, int nodesPerEdge, double maxOffset)
{
    // The mutex has to be recursive: gather_PredictedPicks_Cell already holds it when it calls
    // this method and profile_Cell_Populate.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The size and offset tests are negated comparisons so that a NaN fails them too. The cap on
    // the ratio keeps the conversion to int further down in range.
    if (!(cellSize > 0) || !(maxOffset >= 0) || maxOffset / cellSize > 1e7) {
        Errors::handle("bad cell size or offset", __LINE__, kSource);
        return nullptr;
    }
    // Without a valid elevation range both limits are 0, and the profile still gets two rows.
    const auto range = rangeZ();
    const double zMin = range && range->m_valid ? range->m_min : 0;
    const double zMax = range && range->m_valid ? range->m_max : 0;
    const double rows = (zMax - zMin) / cellSize;
    if (!(rows < 1e7)) {
        Errors::handle("bad cell size or offset", __LINE__, kSource);
        return nullptr;
    }
    // Both counts are truncated and then padded: an offset of 30000 with cells of 50 gives 600 + 4
    // columns, and a range of 1010 with cells of 100 gives 10 + 2 rows. The elevation handed over
    // lies half a cell above the highest one.
    return std::make_shared<TomoCellProfile>(static_cast<int>(maxOffset / cellSize) + 4, static_cast<int>(rows) + 2,
                                             zMax + 0.5 * cellSize, cellSize, nodesPerEdge);
}

// After a false return the profile must not be used, since its end points, path and some columns
// may already be overwritten. The two unnamed flags have no effect.
bool TomoVNS::profile_Cell_Populate(const std::shared_ptr<TomoCellProfile>& profile, double shotX, double shotY,
                                    double receiverX, double receiverY, bool, bool)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!profile || !m_modelGrid)
        return false;
    TomoCellProfile& p = *profile;
    p.setWorldEndPoints(shotX, shotY, receiverX, receiverY);
    // The step is set before the path is made because the loop below relies on path points one
    // cell apart.
    p.SurfacePath->m_step = p.CellSize;
    if (!m_modelGrid->path_create(p.SurfacePath, shotX, shotY, receiverX, receiverY))
        return false;
    const auto nodeZ = threeD_Get("NodeZ");
    const auto slowness = threeD_Get("Slowness");
    const int32_t n = m_nodeCountZ;
    const auto rowsZ = p.interpolatedNodeZ(n);
    std::vector<float> column(static_cast<size_t>(n));
    const auto cells = p.data_2d_get("Slowness");
    const ModelGrid_Path& path = *p.SurfacePath;
    // Point k lies in cell column k; the path never has more points than the grid has columns,
    // but a point beyond them would have nowhere to go.
    const int32_t last = std::min(path.m_count, p.CellCountX - 1);
    for (int32_t k = 0; k <= last; ++k) {
        const auto& point = path.m_points[k];
        float* z = rowsZ->m_data[k];
        // A column the model does not hold would leave the cells without slowness.
        if (!interpolateArray(nodeZ, z, point) || !interpolateArray(slowness, column.data(), point))
            return false;
        // Node 0 is the top of a column and node n - 1 its bottom, so elevation falls as the node
        // index grows. The cell rows run the other way, with row 0 at BottomZ.
        const double top = z[0];
        const double bottom = z[n - 1];
        p.ColumnSurfaceZ->m_data[k] = top;
        double* cell = cells->m_data[k];
        for (int32_t row = 0; row < p.CellCountZ; ++row) {
            const double zc = p.BottomZ + row * p.CellSize;
            // Outside the column the nearest end value is held, not extrapolated.
            if (zc <= bottom) {
                cell[row] = column[n - 1];
            } else if (zc >= top) {
                cell[row] = column[0];
            } else {
                double sum = 0;
                // The tiny start value keeps the division defined and is too small to alter the
                // average.
                double weights = 1e-20;
                for (int32_t node = 0; node < n; ++node) {
                    const double d = z[node] - zc;
                    // The 10 keeps the weight finite on a node: distance 0 weighs 0.1 and distance
                    // 10 weighs 1/110, about 0.009. All nodes of the column take part, so even a
                    // cell lying on a node gets a blend.
                    const double w = 1 / (d * d + 10);
                    sum += w * column[node];
                    weights += w;
                }
                cell[row] = sum / weights;
            }
        }
    }
    p.prepEdgeZ();
    return true;
}

// Spreads one pick's misfit along its traced path. The profile must already hold a shot and a
// receiver. The result is the pick's weight, or 0 when the pick is left out: no profile, an
// observed time below 5, or a path whose last index is not above 0.
float TomoVNS::profile_Cell_AddSums(const std::shared_ptr<TomoCellProfile>& profile, double observedTime,
                                    double tolerance, double offsetWeight, int, bool depthWeight, bool depthSquared)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!profile || observedTime < 5)
        return 0;
    const TomoCellProfile& p = *profile;
    const double predicted = p.PredictedTime;
    const double residual = std::fabs(observedTime - predicted);
    // A perfect fit scores 10, and a residual equal to the tolerance scores 5, so poor fits fade
    // out gradually instead of being cut off.
    const double t = tolerance / (residual + tolerance) * 10;
    double w = 0;
    if (depthWeight) {
        // Depth is measured from the lower of the two end points down to the lowest point of the
        // path. With cells of 50 and a depth of 150, E is 50 / 200 = 0.25; a score t of 5 then
        // gives 1.25, or 0.3125 when squared.
        const double depth = std::fabs(std::min(p.ReceiverZ, p.ShotZ) - p.PathMinZ);
        const double E = p.CellSize / (depth + p.CellSize);
        w = depthSquared ? t * E * E : t * E;
    } else {
        // The weight falls with offset and is half of t where the offset equals offsetWeight.
        w = t * offsetWeight / (p.Offset + offsetWeight);
    }
    // addCellSums reads these cached pointers instead of looking the arrays up for each corner.
    // They do not own anything, so they hold only while the model keeps the same arrays.
    m_sumWeight = threeD_Get("Weight")->m_pData;
    m_sumChange = threeD_Get("Change")->m_pData;
    m_sumCount = threeD_Get("Count")->m_pData;
    m_sumError = threeD_Get("Error")->m_pData;
    const float ratio = Tools_VNS::pickRatio(predicted, observedTime);
    if (p.PathLast <= 0)
        return 0;
    const ModelGrid_Path& path = *p.SurfacePath;
    // PathLast is an index, not a count, so the loop includes it; the minimum keeps it inside the
    // entry list.
    const int32_t entries = std::min(p.PathLast, static_cast<int32_t>(p.PathEntries.size()) - 1);
    for (int32_t e = 0; e <= entries; ++e) {
        const TomoCellPathEntry& entry = *p.PathEntries[e];
        // The two ends of the path use their true elevations, the entries between them the
        // elevation of their cell row. An entry marked as both takes the receiver's.
        double z = entry.AtShot ? p.ShotZ : p.BottomZ + entry.CellZ * p.CellSize;
        if (entry.AtReceiver)
            z = p.ReceiverZ;
        // Only columns the surface path reached have corner nodes.
        if (entry.CellX < 0 || entry.CellX > path.m_count || entry.CellX >= static_cast<int32_t>(path.m_points.size()))
            continue;
        const ModelGrid_PathPoint& point = *path.m_points[entry.CellX];
        const int x1 = point.m_lowerIndexX;
        const int x2 = point.m_upperIndexX;
        const int y1 = point.m_lowerIndexY;
        const int y2 = point.m_upperIndexY;
        const double wx1 = point.m_weightLowX;
        const double wx2 = point.m_weightHighX;
        const double wy1 = point.m_weightLowY;
        const double wy2 = point.m_weightHighY;
        // The pick weight is split over the four corner columns by the products of the lateral
        // weights. With 0.75 and 0.25 in x and 0.5 twice in y, the corners get 0.375, 0.125, 0.125
        // and 0.375 of w.
        addCellSums(z, x1, y1, residual, w * wx1 * wy1, ratio);
        addCellSums(z, x2, y1, residual, w * wx2 * wy1, ratio);
        addCellSums(z, x2, y2, residual, w * wx2 * wy2, ratio);
        addCellSums(z, x1, y2, residual, w * wx1 * wy2, ratio);
    }
    return static_cast<float>(w);
}

// Adds one contribution to the two nodes around elevation z in column ix, iy. It is dropped
// silently when the column cannot be used or the tables are not set.
void TomoVNS::addCellSums(double z, int ix, int iy, double residual, double weight, double ratio)
{
    if (!prepareWeightsForNodeZ(z, ix, iy) || !m_sumWeight || !m_sumChange || !m_sumCount || !m_sumError)
        return;
    // The cached tables belong to arrays of the grid's sizes; prepareWeightsForNodeZ checked ix, iy.
    float* error = m_sumError[ix][iy];
    float* change = m_sumChange[ix][iy];
    float* count = m_sumCount[ix][iy];
    float* weights = m_sumWeight[ix][iy];
    if (!error || !change || !count || !weights)
        return;
    // At the ends of a column both indices name the same node; one of the weights is then 0, so
    // nothing is counted twice.
    const int b = m_cellNodeBelow;
    const int a = m_cellNodeAbove;
    const double wb = m_cellWeightBelow;
    const double wa = m_cellWeightAbove;
    error[b] += static_cast<float>(wb * weight * residual);
    error[a] += static_cast<float>(wa * weight * residual);
    change[b] += static_cast<float>(wb * ratio * weight);
    change[a] += static_cast<float>(wa * ratio * weight);
    // The count takes the vertical share alone, without the pick weight: it measures how often a
    // node was touched, while the weight table measures how strongly.
    count[b] += static_cast<float>(wb);
    count[a] += static_cast<float>(wa);
    weights[b] += static_cast<float>(wb * weight);
    weights[a] += static_cast<float>(wa * weight);
}

// Finds the nodes around z and leaves the result in the m_cellNode and m_cellWeight members, which
// the next call overwrites. They are to be read only after a true return.
bool TomoVNS::prepareWeightsForNodeZ(double z, int ix, int iy)
{
    const auto nodeZ = threeD_Get("NodeZ");
    if (ix < 0 || iy < 0 || ix >= nodeZ->m_length1 || iy >= nodeZ->m_length2 || !nodeZ->m_pData[ix][iy])
        return false;
    const float* nz = nodeZ->m_pData[ix][iy];
    const int32_t n = std::min(m_nodeCountZ, nodeZ->m_length3);
    if (n < 1)
        return false;
    // At or beyond either end of the column the end node takes the full weight.
    if (z <= nz[n - 1]) {
        m_cellNodeBelow = m_cellNodeAbove = n - 1;
        m_cellWeightBelow = 0;
        m_cellWeightAbove = 1;
        return true;
    }
    if (z >= nz[0]) {
        m_cellNodeBelow = m_cellNodeAbove = 0;
        m_cellWeightBelow = 1;
        m_cellWeightAbove = 0;
        return true;
    }
    // With a single node any ordinary z was answered above, so only a NaN gets this far.
    if (n < 2)
        return false;
    for (int32_t u = 0; u + 1 < n; ++u) {
        // A column that does not fall with depth is a model fault met once per contribution: a
        // plain line, and the walk goes on.
        if (!(nz[u] > nz[u + 1]))
            std::cout << "WHat the heck" << std::endl;
        // Linear interpolation: between nodes at 100 and 60, z = 70 gives the upper node (70 - 60)
        // / 40 = 0.25 and the lower one 0.75. If both nodes share one elevation, the upper takes
        // everything.
        if (nz[u] >= z && z >= nz[u + 1]) {
            m_cellNodeBelow = u + 1;
            m_cellNodeAbove = u;
            const double span = static_cast<double>(nz[u]) - nz[u + 1];
            m_cellWeightAbove = span > 0 ? static_cast<float>((z - nz[u + 1]) / span) : 1.0f;
            m_cellWeightBelow = 1 - m_cellWeightAbove;
            return true;
        }
    }
    return false;
}

// Writes a predicted time and a depth to each trace by tracing it through one profile, which is
// refilled for every trace. The gather stays sorted by offset, even when no profile can be made.
void TomoVNS::gather_PredictedPicks_Cell(std::shared_ptr<Gather> gather, const std::string& headerName,
                                         double cellSize, int nodesPerEdge)
{
    if (!gather)
        return;
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    gather->sort_double("Trace", "Offset", true);
    const auto profile = profile_Cell_create(cellSize, nodesPerEdge, 30000);
    auto& dictionary = *gather->m_dictionary;
    const int32_t predicted = dictionary.index("Trace", headerName, DataType::Float64);
    const int32_t maxDepth = dictionary.index("Trace", "MaxDepth", DataType::Float64);
    const auto iterator = Gather_Iterator::instance(gather);
    if (!profile || !iterator)
        return;
    bool first = true;
    while (iterator->next()) {
        const auto& trace = iterator->m_trace;
        const bool populated = profile_Cell_Populate(profile, iterator->m_shotX, iterator->m_shotY,
                                                     iterator->m_stationX, iterator->m_stationY, true, first);
        first = false;
        // A trace the model cannot cover gets zeros, so no earlier values remain in its headers.
        if (!populated) {
            trace->putHeader_Double(predicted, 0.0);
            trace->putHeader_Double(maxDepth, 0.0);
            continue;
        }
        // The shot comes first, since the predicted time and the path read below are complete only
        // once the receiver is set.
        profile->fireShot(iterator->m_shotZ);
        profile->setReceiver(iterator->m_stationZ, 4, false);
        trace->putHeader_Double(predicted, profile->PredictedTime);
        // This is the same depth measure that profile_Cell_AddSums uses for its depth weight.
        trace->putHeader_Double(maxDepth, std::fabs(std::min(profile->ShotZ, profile->ReceiverZ) - profile->PathMinZ));
    }
}

// ---- the older profile ---------------------------------------------------------------------------

bool TomoVNS::profile_Base_Populate(const std::shared_ptr<TomoProfile>& profile, double x1, double y1, double x2,
                                    double y2)
{
    if (!profile || !m_modelGrid)
        return false;
    TomoProfile& p = *profile;
    if (!m_modelGrid->path_create(p.m_path, x1, y1, x2, y2))
        return false;
    const auto nodeZ = threeD_Get("NodeZ");
    const int32_t n = m_nodeCountZ;
    const auto rows = p.interpolatedNodeZ(n);
    // The bounds start afresh, otherwise they would still include the elevations of an earlier
    // path.
    p.m_elevationBounds->m_valid = false;
    const auto elevation = p.array_1d_float("Elevation");
    const ModelGrid_Path& path = *p.m_path;
    for (int32_t i = 0; i <= path.m_count; ++i) {
        float* z = rows->m_data[i];
        // A covered point always has its columns; a model without them gives no profile.
        if (!interpolateArray(nodeZ, z, path.m_points[i]))
            return false;
        elevation->m_data[i] = z[0];
        // The top and bottom nodes are enough for the bounds as long as elevations fall along the
        // column.
        p.m_elevationBounds->expand(z[0]);
        p.m_elevationBounds->expand(z[n - 1]);
    }
    return true;
}

} // namespace Velmora
