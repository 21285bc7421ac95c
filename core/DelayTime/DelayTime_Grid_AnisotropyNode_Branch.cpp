/*
 * Estimates how the refractor velocity of one branch varies with direction, on a lattice of nodes
 * with its own spacing laid over the model grid. velocity_prep averages the grid velocity onto the
 * lattice; each observed time then becomes ratios of predicted to observed time, stacked by path
 * azimuth at the nodes the path crosses. update_finish_azimuth fits a cosine curve to the stacks,
 * and interpolate and fold_get carry the results back to grid arrays. A pass starts with
 * update_prep, and stacks from other objects are merged before the fit.
 */
#include "DelayTime/DelayTime_Grid_AnisotropyNode_Branch.h"

#include "Refraction/AnisotropyNode.h"
#include "Shared/Numerics/AnisotropySmoother_Grid.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"
#include "Shared/Grids/ModelGrid.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Velmora {

namespace {

const char* const kFile = "DelayTime/delaytime_grid";

// Fit candidates: 50 azimuths over a half turn, 30 magnitudes up to 10 percent.
constexpr int32_t kAzimuthSteps = 50;
// The steps stop short of their upper ends: azimuths run to 176.4 degrees, since 180 would repeat
// 0, and magnitudes to 29 * 10 / 30 = 9.67 percent.
constexpr int32_t kMagnitudeSteps = 30;
constexpr double kMaximumPercent = 10.0;
// The bin centres of the misfit use this shorter constant.
constexpr double kBinPi = 3.14159;

int32_t toInt(double value)
{
    return ModelGrid::truncate(value);
}

} // namespace

DelayTime_Grid_AnisotropyNode_Branch::DelayTime_Grid_AnisotropyNode_Branch(std::shared_ptr<ModelGrid> grid,
                                                                           int32_t branch, double nodeSpacing)
    : m_branch(branch)
    , m_nodeSpacing(nodeSpacing)
    , m_grid(std::move(grid))
{
    // A spacing of 0 would divide every position into an infinite lattice index.
    const bool spacingOk = m_nodeSpacing > 0.0 && std::isfinite(m_nodeSpacing);
    Errors::ok(spacingOk, "bad node spacing", __LINE__, kFile);
    Errors::ok(m_grid != nullptr, "null grid", __LINE__, kFile);
    // With a bad grid or spacing m_valid is false, and the methods that need the grid then return
    // without doing anything.
    m_valid = spacingOk && m_grid;
    if (!m_valid)
        return;
    // Asking for the lattice node of each grid node fills m_nodes up front, so later loops over
    // the map cover the whole grid. Several grid nodes share a lattice node when the lattice is
    // coarser.
    for (int32_t i = 0; i < m_grid->m_nodeCountX; ++i)
        for (int32_t j = 0; j < m_grid->m_nodeCountY; ++j)
            node_grid_index(i, j);
}

std::shared_ptr<AnisotropyNode> DelayTime_Grid_AnisotropyNode_Branch::node_index(int32_t i, int32_t j)
{
    return AnisotropyNode::lattice_node(m_nodes, i, j, m_nodeSpacing);
}

// The lattice indices are formed from the world position and the spacing, not from the grid origin
// or rotation. Objects with equal spacing therefore agree on their keys, which
// copy_data_from_parent and update_otherobject rely on.
std::shared_ptr<AnisotropyNode> DelayTime_Grid_AnisotropyNode_Branch::node_world(double x, double y)
{
    return node_index(AnisotropyNode::lattice_index(x, m_nodeSpacing), AnisotropyNode::lattice_index(y, m_nodeSpacing));
}

std::shared_ptr<AnisotropyNode> DelayTime_Grid_AnisotropyNode_Branch::node_grid_index(int32_t i, int32_t j)
{
    return node_world(m_grid->nodeX(i, j), m_grid->nodeY(i, j));
}

void DelayTime_Grid_AnisotropyNode_Branch::gridCell(double x, double y, int32_t& i, int32_t& j) const
{
    const ModelGrid& g = *m_grid;
    const double dx = x - g.m_originX;
    const double dy = y - g.m_originY;
    i = toInt(dx * g.m_cosOverSpacing + dy * g.m_sinOverSpacing);
    j = toInt(dy * g.m_cosOverSpacing - dx * g.m_sinOverSpacing);
}

void DelayTime_Grid_AnisotropyNode_Branch::velocity_prep(const std::shared_ptr<Array_Float_2D>& velocity)
{
    if (!m_valid || !velocity)
        return;
    for (auto& entry : m_nodes) {
        entry.second->m_velocitySum = 0.0;
        // The tiny weight gives a lattice node without samples a velocity of 0 instead of NaN, and
        // accumulate then rejects paths through it.
        entry.second->m_velocityWeight = 1e-20;
    }
    for (int32_t i = 0; i < m_grid->m_nodeCountX; ++i) {
        for (int32_t j = 0; j < m_grid->m_nodeCountY; ++j) {
            auto node = node_grid_index(i, j);
            node->m_velocitySum += velocity->get(i, j);
            node->m_velocityWeight += 1.0;
        }
    }
    for (auto& entry : m_nodes)
        entry.second->m_velocity = static_cast<float>(entry.second->m_velocitySum / entry.second->m_velocityWeight);
}

void DelayTime_Grid_AnisotropyNode_Branch::magnitude_set(double magnitude)
{
    for (auto& entry : m_nodes) {
        entry.second->m_magnitude = static_cast<float>(magnitude);
        entry.second->m_azimuth = 0.0f;
    }
}

void DelayTime_Grid_AnisotropyNode_Branch::magnitude_put(const std::shared_ptr<Array_Float_2D>& magnitude)
{
    if (!m_valid || !magnitude)
        return;
    // Where grid nodes share a lattice node, the last one written wins; nothing is averaged as it
    // is in velocity_prep.
    for (int32_t i = 0; i < m_grid->m_nodeCountX; ++i)
        for (int32_t j = 0; j < m_grid->m_nodeCountY; ++j)
            node_grid_index(i, j)->m_magnitude = magnitude->get(i, j);
}

void DelayTime_Grid_AnisotropyNode_Branch::copy_data_from_parent(
    const std::shared_ptr<DelayTime_Grid_AnisotropyNode_Branch>& parent)
{
    if (!parent)
        return;
    // Nodes the parent lacks keep their values, and nodes only the parent has are not added. The
    // azimuth stacks are not copied.
    for (auto& entry : m_nodes) {
        const auto found = parent->m_nodes.find(entry.first);
        if (found == parent->m_nodes.end())
            continue;
        entry.second->m_magnitude = found->second->m_magnitude;
        entry.second->m_azimuth = found->second->m_azimuth;
        entry.second->m_velocity = found->second->m_velocity;
    }
}

bool DelayTime_Grid_AnisotropyNode_Branch::path_prep(double x1, double y1, double x2, double y2)
{
    m_pathTimeIsotropic = 0.0;
    m_pathTimeAnisotropic = 0.0;
    m_pathNodes.clear();
    m_pathNodeSet.clear();
    m_pathNodeCount = 0;
    if (!m_valid)
        return false;
    m_pathAngle = std::atan2(y2 - y1, x2 - x1);
    m_pathLength = std::hypot(x2 - x1, y2 - y1);
    // Sampling more closely than the lattice spacing keeps the path from jumping over nodes it
    // crosses at length. A length of 1000 and a spacing of 200 give n = 5 and a step of 1000 / 12
    // = 83.3.
    const int32_t n = toInt(m_pathLength / m_nodeSpacing);
    const double step = m_pathLength / (n + 7);
    const double c = std::cos(m_pathAngle);
    const double s = std::sin(m_pathAngle);
    for (int32_t k = 0; k <= n + 7; ++k) {
        const double along = (k + 0.5) * step;
        auto node = node_world(x1 + along * c, y1 + along * s);
        // The emplace succeeds only the first time a node is met, so m_pathNodes holds each node
        // once, in travel order.
        if (m_pathNodeSet.emplace(std::make_pair(node->m_i, node->m_j), node).second)
            m_pathNodes.push_back(node);
    }
    m_pathNodeCount = static_cast<int32_t>(m_pathNodes.size());
    if (m_pathNodeCount <= 2)
        return false;
    // The length is divided among the distinct nodes, with half shares at the ends: 1000 over 5
    // nodes gives 125 + 3 * 250 + 125. Shares and times are stored in the nodes themselves, so the
    // next path overwrites them.
    const double segment = m_pathLength / (m_pathNodeCount - 1);
    for (int32_t k = 0; k < m_pathNodeCount; ++k) {
        auto& node = m_pathNodes[k];
        node->m_pathLength = (k == 0 || k == m_pathNodeCount - 1) ? 0.5 * segment : segment;
        node->compute_times(m_pathAngle);
        m_pathTimeIsotropic += node->m_timeIsotropic;
        m_pathTimeAnisotropic += node->m_timeAnisotropic;
    }
    return true;
}

void DelayTime_Grid_AnisotropyNode_Branch::update_prep()
{
    error_clear();
    for (auto& entry : m_nodes)
        entry.second->update_prep();
}

void DelayTime_Grid_AnisotropyNode_Branch::update_add_pass_1(double x1, double y1, double x2, double y2,
                                                             double observedTime)
{
    accumulate(x1, y1, x2, y2, observedTime, true);
}

void DelayTime_Grid_AnisotropyNode_Branch::update_add(double x1, double y1, double x2, double y2,
                                                      double observedTime)
{
    accumulate(x1, y1, x2, y2, observedTime, false);
}

void DelayTime_Grid_AnisotropyNode_Branch::accumulate(double x1, double y1, double x2, double y2,
                                                      double observedTime, bool firstPass)
{
    // The ratios divide by the observed time and the node times by the node velocities.
    if (!(observedTime > 0.0))
        return;
    if (!path_prep(x1, y1, x2, y2))
        return;
    for (const auto& node : m_pathNodes)
        if (!(node->m_velocity > 0.0f))
            return;
    // The first pass drops paths whose isotropic time is more than 110 off. This comes before
    // error_add, so the error sums cover accepted paths only; later passes have no such limit.
    if (firstPass && std::fabs(m_pathTimeIsotropic - observedTime) > 110.0)
        return;
    error_add(observedTime);

    const int32_t bin = AnisotropyNode::azimuth_bin(m_pathAngle);

    for (const auto& node : m_pathNodes) {
        if (bin >= static_cast<int32_t>(node->m_binSums->length()) ||
            bin >= static_cast<int32_t>(node->m_binWeights->length()))
            continue;
        // Predicted over observed time is above 1 in fast directions, as the fitted curve is.
        // Later passes keep the anisotropy of the other nodes but swap this node's own time for
        // its isotropic one, leaving its full effect to be fitted: (410 - 80 + 84) / 400 = 1.035.
        const double ratio = firstPass
            ? m_pathTimeIsotropic / observedTime
            : (m_pathTimeAnisotropic - node->m_timeAnisotropic + node->m_timeIsotropic) / observedTime;
        node->m_binSums->put(bin, node->m_binSums->get(bin) + ratio);
        node->m_binWeights->put(bin, node->m_binWeights->get(bin) + 1.0);
    }
}

// Must run before update_finish_azimuth on either object, because that replaces the summed ratios
// of solved nodes with centred means, which can no longer be added. Merging an object with itself
// is refused, since it would double the sums. Nodes known only to the other object are left out.
void DelayTime_Grid_AnisotropyNode_Branch::update_otherobject(
    const std::shared_ptr<DelayTime_Grid_AnisotropyNode_Branch>& other)
{
    if (!other || other.get() == this)
        return;
    for (auto& entry : m_nodes) {
        const auto found = other->m_nodes.find(entry.first);
        if (found == other->m_nodes.end())
            continue;
        auto& mine = *entry.second;
        auto& theirs = *found->second;
        for (int32_t b = 0; b < BinCount; ++b) {
            mine.m_binSums->put(b, mine.m_binSums->get(b) + theirs.m_binSums->get(b));
            mine.m_binWeights->put(b, mine.m_binWeights->get(b) + theirs.m_binWeights->get(b));
        }
    }
    m_errorSumAnisotropic += other->m_errorSumAnisotropic;
    m_errorSumIsotropic += other->m_errorSumIsotropic;
    m_errorCount += other->m_errorCount;
}

// Works in two rounds, because the threshold of the second needs the mean fold of the nodes that
// pass the first. Earlier magnitudes and azimuths are cleared at the start, so a node that stays
// unsolved ends up isotropic.
void DelayTime_Grid_AnisotropyNode_Branch::update_finish_azimuth()
{
    double foldTotal = 0.0;
    double solvedCount = 0.001;
    for (auto& entry : m_nodes) {
        auto& node = *entry.second;
        node.m_magnitude = 0.0f;
        node.m_azimuth = 0.0f;
        node.m_totalWeight = 0.0;
        node.m_solved = false;
        int32_t used = 0;
        int32_t lowest = BinCount;
        int32_t highest = -1;
        double fold = 0.0;
        double weights = 1e-6;
        double sum = 0.0;
        for (int32_t b = 0; b < BinCount; ++b) {
            const double c = node.m_binWeights->get(b);
            if (!(c > 0.5))
                continue;
            const double s = node.m_binSums->get(b);
            ++used;
            lowest = std::min(lowest, b);
            highest = std::max(highest, b);
            fold += c;
            weights += c;
            sum += (s / (c + 1e-8)) * c;
        }
        // A cosine cannot be pinned down from a narrow range of directions, so the outermost
        // filled bins must be more than 45 apart and more than 20 bins filled.
        if (highest - lowest > 45 && used > 20) {
            const double mean = sum / (weights + 1e-7);
            for (int32_t b = 0; b < BinCount; ++b) {
                // Subtracting mean - 1 moves the average ratio to 1, the level of the model
                // curves, so that a general velocity error is not taken for anisotropy. With a
                // mean of 1.02, a bin at 1.05 becomes 1.03.
                const double r = node.m_binSums->get(b) / (node.m_binWeights->get(b) + 1e-8) - (mean - 1.0);
                node.m_binSums->put(b, r);
            }
            node.m_solved = true;
            node.m_totalWeight = fold;
            foldTotal += fold;
            solvedCount += 1.0;
        }
    }

    // Nodes need more than 30 percent of the mean fold: ten nodes with 1000 in total give about
    // 30. The 0.001 in solvedCount avoids a division by 0 when no node qualified.
    const double threshold = 0.3 * foldTotal / solvedCount;
    Bounds rangeXAll, rangeYAll, rangeXValid, rangeYValid;
    // The candidate curves are the same for every node: evaluate them once.
    std::vector<double> model(static_cast<size_t>(kAzimuthSteps) * kMagnitudeSteps * BinCount);
    for (int32_t k = 0; k < kAzimuthSteps; ++k) {
        const double azimuth = k * Pi / kAzimuthSteps;
        for (int32_t m = 0; m < kMagnitudeSteps; ++m) {
            const double magnitude = m * kMaximumPercent / kMagnitudeSteps;
            // Rows are ordered by azimuth, then magnitude: k = 2 and m = 5 use row 2 * 30 + 5 =
            // 65. The search below must index the same way.
            double* row = &model[(static_cast<size_t>(k) * kMagnitudeSteps + m) * BinCount];
            for (int32_t b = 0; b < BinCount; ++b)
                row[b] = 1.0 + 0.01 * magnitude * std::cos(2.0 * (azimuth - b * kBinPi / BinCount));
        }
    }
    double r[BinCount];
    for (auto& entry : m_nodes) {
        auto& node = *entry.second;
        rangeXAll.expand(node.m_x);
        rangeYAll.expand(node.m_y);
        if (!node.m_solved)
            continue;
        if (!(node.m_totalWeight > threshold)) {
            node.m_solved = false;
            continue;
        }
        rangeXValid.expand(node.m_x);
        rangeYValid.expand(node.m_y);
        for (int32_t b = 0; b < BinCount; ++b)
            r[b] = node.m_binSums->get(b);
        double best = 1e30;
        int32_t bestK = 0;
        int32_t bestM = 0;
        for (int32_t k = 0; k < kAzimuthSteps; ++k) {
            for (int32_t m = 0; m < kMagnitudeSteps; ++m) {
                const double* row = &model[(static_cast<size_t>(k) * kMagnitudeSteps + m) * BinCount];
                double misfit = 0.0;
                for (int32_t b = 0; b < BinCount; ++b)
                    misfit += std::fabs(row[b] - r[b]);
                // The strict comparison keeps the first of equal fits. At magnitude 0 the azimuths
                // give identical curves, so a node best fitted by a flat curve gets azimuth 0. A
                // NaN misfit never wins.
                if (misfit < best) {
                    best = misfit;
                    bestK = k;
                    bestM = m;
                }
            }
        }
        node.m_azimuth = static_cast<float>(bestK * Pi / kAzimuthSteps);
        node.m_magnitude = static_cast<float>(bestM * kMaximumPercent / kMagnitudeSteps);
    }
    rangeYValid.print("update_finish_azimuth range_y_valid ");
    rangeXValid.print("update_finish_azimuth range_x_valid ");
    rangeYAll.print("update_finish_azimuth range_y_all ");
    rangeXAll.print("update_finish_azimuth range_x_all ");
}

void DelayTime_Grid_AnisotropyNode_Branch::interpolate(const std::shared_ptr<Array_Float_2D>& azimuth,
                                                       const std::shared_ptr<Array_Float_2D>& magnitude)
{
    if (!m_valid || !azimuth || !magnitude)
        return;
    const int32_t nx = m_grid->m_nodeCountX;
    const int32_t ny = m_grid->m_nodeCountY;
    Errors::ok(azimuth->m_length1 == nx, "bad nx", __LINE__, kFile);
    Errors::ok(azimuth->m_length2 == ny, "bad ny", __LINE__, kFile);

    AnisotropySmoother_Grid smoother(azimuth->m_length1, azimuth->m_length2);
    Bounds rangeXAll, rangeYAll, rangeXValid, rangeYValid;
    int32_t lowJ = 100000000;
    int32_t highJ = -100000000;
    for (auto& entry : m_nodes) {
        auto& node = *entry.second;
        rangeXAll.expand(node.m_x);
        rangeYAll.expand(node.m_y);
        if (!node.m_solved)
            continue;
        int32_t i = 0;
        int32_t j = 0;
        gridCell(node.m_x, node.m_y, i, j);
        if (i < 0 || j < 0 || i >= std::min(nx, smoother.m_nx) || j >= std::min(ny, smoother.m_ny))
            continue;
        smoother.set_radians(i, j, node.m_azimuth, node.m_magnitude, 1.0);
        rangeXValid.expand(node.m_x);
        rangeYValid.expand(node.m_y);
        lowJ = std::min(lowJ, j);
        highJ = std::max(highJ, j);
    }
    std::cout << "DelayTime_Grid_AnisotropyNode_Branch::interpolate " << "  " << lowJ << "  " << highJ << std::endl;

    smoother.interpolate();
    smoother.smooth(2);
    // The size of magnitude is not checked above, so the copy keeps to the part both arrays cover.
    const int32_t cx = std::min(smoother.m_nx, magnitude->m_length1);
    const int32_t cy = std::min(smoother.m_ny, magnitude->m_length2);
    for (int32_t i = 0; i < cx; ++i)
        for (int32_t j = 0; j < cy; ++j)
            magnitude->put(i, j, smoother.m_magnitude->get(i, j));
    for (int32_t i = 0; i < smoother.m_nx; ++i)
        for (int32_t j = 0; j < smoother.m_ny; ++j)
            azimuth->put(i, j, smoother.m_angle->get(i, j));
    magnitude->m_rangeStale = true;
    azimuth->m_rangeStale = true;
    rangeYValid.print("interpolate range_y_valid ");
    rangeXValid.print("interpolate range_x_valid ");
    rangeYAll.print("interpolate range_y_all ");
    rangeXAll.print("interpolate range_x_all ");
}

// Needs update_finish_azimuth first, which sets the fold and the solved flag of the nodes. Nodes
// that failed its threshold are not solved and add nothing here.
void DelayTime_Grid_AnisotropyNode_Branch::fold_get(const std::shared_ptr<Array_Float_2D>& fold)
{
    if (!m_valid || !fold)
        return;
    const int32_t nx = m_grid->m_nodeCountX;
    const int32_t ny = m_grid->m_nodeCountY;
    Interpolator_EmptyGrid interp(nx, ny);
    for (auto& entry : m_nodes) {
        auto& node = *entry.second;
        if (!node.m_solved)
            continue;
        int32_t i = 0;
        int32_t j = 0;
        gridCell(node.m_x, node.m_y, i, j);
        if (i < 0 || j < 0 || i >= nx || j >= ny)
            continue;
        interp.add(i, j, static_cast<float>(node.m_totalWeight), 1.0f);
    }
    auto result = interp.finish(25, false);
    if (!result)
        return;
    result->smooth(5);
    // Cells of fold outside the shared part keep their old values, as the whole array does when
    // there is no result.
    const int32_t cx = std::min(result->m_length1, fold->m_length1);
    const int32_t cy = std::min(result->m_length2, fold->m_length2);
    for (int32_t i = 0; i < cx; ++i)
        for (int32_t j = 0; j < cy; ++j)
            fold->put(i, j, result->get(i, j));
    fold->m_rangeStale = true;
}

void DelayTime_Grid_AnisotropyNode_Branch::error_clear()
{
    m_errorSumAnisotropic = 0.0;
    m_errorSumIsotropic = 0.0;
    m_errorCount = 1e-10;
}

// Reads the times left by the last path_prep, so it has to follow that call for the same path.
void DelayTime_Grid_AnisotropyNode_Branch::error_add(double observedTime)
{
    m_errorSumAnisotropic += std::fabs(observedTime - m_pathTimeAnisotropic);
    m_errorSumIsotropic += std::fabs(observedTime - m_pathTimeIsotropic);
    m_errorCount += 1.0;
}

void DelayTime_Grid_AnisotropyNode_Branch::error_print() {}

void DelayTime_Grid_AnisotropyNode_Branch::initialize_test_mag(float /*magnitude*/) {}

void DelayTime_Grid_AnisotropyNode_Branch::initialize_test_angles() {}

} // namespace Velmora
