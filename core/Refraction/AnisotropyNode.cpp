#include "Refraction/AnisotropyNode.h"

#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Grids/ModelGrid.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {

// cos 2(φ_i − k·π/90) for every candidate azimuth i and bin k, by the same expression the search
// would evaluate, so a fit from the table is bit for bit the fit from the direct formula. Built once
// (thread-safe static initialisation) and shared by every node.
const std::vector<double>& cosineTable()
{
    static const std::vector<double> table = [] {
        std::vector<double> t(static_cast<size_t>(AnisotropyNode::BinCount) * AnisotropyNode::BinCount);
        for (int32_t i = 0; i < AnisotropyNode::BinCount; ++i) {
            const double phi = i * AnisotropyNode::Pi / 90.0;
            for (int32_t k = 0; k < AnisotropyNode::BinCount; ++k)
                t[static_cast<size_t>(i) * AnisotropyNode::BinCount + k] = std::cos(2.0 * (phi - k * AnisotropyNode::Pi / 90.0));
        }
        return t;
    }();
    return table;
}

} // namespace

AnisotropyNode::AnisotropyNode()
    : m_binSums(Array_Double_1D::instance(BinCount))
    , m_binWeights(Array_Double_1D::instance(BinCount))
    , m_binUsed(Array_Bool_1D::instance(BinCount))
{
    update_prep();
}

AnisotropyNode::~AnisotropyNode() = default;

void AnisotropyNode::update_prep()
{
    m_solved = false;
    m_coverage = 0.0;
    m_binSums->clear(0.0);
    m_binWeights->clear(0.0);
    m_binUsed->clear(false);
}

void AnisotropyNode::update_finish(double maximumPercent)
{
    m_magnitude = 0.0f;
    m_azimuth = 0.0f;
    m_totalWeight = 0.0;
    m_solved = false;
    m_coverage = 0.0;
    m_usedBins.clear();

    double* sums = m_binSums->data();
    const double* weights = m_binWeights->data();
    for (int32_t k = 0; k < BinCount; ++k) {
        if (m_binUsed->get(k) && weights[k] > 0.2)
            m_usedBins.push_back(k);
    }
    if (m_usedBins.size() < 2) {
        m_usedBins.clear();
        return;
    }

    const size_t n = m_usedBins.size();
    std::vector<double> average(n);
    std::vector<double> weight(n);
    double s = 0.0;
    double w = 0.0;
    for (size_t b = 0; b < n; ++b) {
        const int32_t k = m_usedBins[b];
        weight[b] = weights[k];
        average[b] = sums[k] / weights[k];
        s += average[b] * weight[b];
        w += weight[b];
    }
    m_totalWeight = w;
    // Subtracting the mean's excess over 1 (rather than dividing) keeps the absolute amplitude.
    const double excess = s / (w + 1e-7) - 1.0;
    for (size_t b = 0; b < n; ++b) {
        average[b] -= excess;
        sums[m_usedBins[b]] = average[b];
    }

    const std::vector<double>& table = cosineTable();
    std::vector<double> cosine(n);
    double best = 1e30;
    for (int32_t i = 0; i < BinCount; ++i) {
        const double phi = i * Pi / 90.0;
        for (size_t b = 0; b < n; ++b)
            cosine[b] = table[static_cast<size_t>(i) * BinCount + m_usedBins[b]];
        for (int32_t j = 0; j < 30; ++j) {
            const double m = j * maximumPercent / 29.0;
            double misfit = 0.0;
            for (size_t b = 0; b < n; ++b)
                misfit += weight[b] * std::fabs(1.0 + 0.01 * m * cosine[b] - average[b]);
            misfit /= w;
            // Strictly smaller: among equal misfits the first candidate in loop order stays.
            if (misfit < best) {
                best = misfit;
                m_magnitude = static_cast<float>(m);
                m_azimuth = static_cast<float>(phi);
            }
        }
    }

    m_solved = true;
    const double fraction = static_cast<double>(n) / BinCount;
    m_coverage = fraction * fraction;
}

void AnisotropyNode::add_other_node(const std::shared_ptr<AnisotropyNode>& other)
{
    if (!other)
        return;
    for (int32_t k = 0; k < BinCount; ++k) {
        if (!other->m_binUsed->get(k))
            continue;
        m_binUsed->put(k, true);
        m_binSums->data()[k] += other->m_binSums->data()[k];
        m_binWeights->data()[k] += other->m_binWeights->data()[k];
    }
}

std::shared_ptr<AnisotropyNode> AnisotropyNode::lattice_node(Lattice& nodes, int32_t i, int32_t j, double spacing)
{
    auto& node = nodes[{i, j}];
    if (!node) {
        node = std::make_shared<AnisotropyNode>();
        node->m_i = i;
        node->m_j = j;
        node->m_x = i * spacing;
        node->m_y = j * spacing;
    }
    return node;
}

int32_t AnisotropyNode::lattice_index(double coordinate, double spacing)
{
    return ModelGrid::truncate(coordinate / spacing + 0.5);
}

int32_t AnisotropyNode::azimuth_bin(double azimuth)
{
    // Folded by repeated steps as the bin edges expect; only far-out values are reduced first.
    double a = std::fabs(azimuth) > 1000.0 * Pi ? std::fmod(azimuth, Pi) : azimuth;
    while (a > Pi)
        a -= Pi;
    while (a < 0.0)
        a += Pi;
    const int32_t k = static_cast<int32_t>(a * 90.0 / Pi + 0.5);
    return std::clamp(k, 0, BinCount - 1);
}

void AnisotropyNode::compute_times(double azimuth)
{
    // A node without a velocity (or a magnitude of 100 % or more against the path) has no time:
    // the no-value marker rather than an infinity that would spread into the sums.
    const double anisotropic = m_velocity * (1.0 + m_magnitude * 0.01 * std::cos(2.0 * (azimuth - m_azimuth)));
    m_timeIsotropic = m_velocity > 0.0f ? 1000.0 * m_pathLength / m_velocity : NoTime;
    m_timeAnisotropic = anisotropic > 0.0 ? 1000.0 * m_pathLength / anisotropic : NoTime;
}

} // namespace Velmora
