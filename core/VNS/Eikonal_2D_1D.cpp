/*
 * Fits a velocity profile to picked times by repeatedly tracing each usable pick through Profile
 * and correcting the slowness where its rays pass. Each of the 100 iterations gathers weighted
 * sums per node from the ray paths, corrects column 0, extends it below the deepest corrected
 * node, then smooths it in the earlier iterations. Column 0 is the working model: it is copied to
 * the other columns at the end of an iteration, so the next shots see the same profile everywhere.
 * setInitialVelocity must run before update, which starts from the slowness it finds.
 */
#include "VNS/Eikonal_2D_1D.h"

#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "VNS/Eikonal_2D.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

namespace Velmora {

Eikonal_2D_1D::Eikonal_2D_1D(int nodeCountZ, double spacing)
{
    // The top of the grid is elevation 0, so node j lies at −j times the spacing, and the shots
    // and stations at 0 in update sit at the top.
    Profile = std::make_shared<Eikonal_2D>(0, spacing, nodeCountZ);
    m_useSlopeUpdate = false;
}

void Eikonal_2D_1D::setInitialVelocity(double topVelocity, double bottomVelocity)
{
    // Slowness is 1000 over velocity, so 2000 becomes 0.5 and times come out in thousandths of the
    // velocity's time unit. Neither velocity may be 0.
    Profile->data_2d("Slowness")->clear(1000 / topVelocity, 1000 / bottomVelocity);
}

void Eikonal_2D_1D::update()
{
    Eikonal_2D& grid = *Profile;
    const int32_t nodes = grid.m_nodeCountZ;
    const double h = grid.m_spacing;
    const double ztop = grid.m_maxZ;
    const auto n = static_cast<uint64_t>(nodes);
    m_sumRatio = Array_Double_1D::instance(n);
    m_sumWeight = Array_Double_1D::instance(n);
    m_pickCount = Array_I32_1D::instance(n);
    m_sumDelta = Array_Double_1D::instance(n);
    m_sumDeltaOffset = Array_Double_1D::instance(n);
    m_sumOffsetSquared = Array_Double_1D::instance(n);
    m_sumOffset = Array_Double_1D::instance(n);
    m_targetVelocity = Array_Double_1D::instance(n);
    m_newVelocity = Array_Double_1D::instance(n);
    double* sumRatio = m_sumRatio->m_data;
    double* sumWeight = m_sumWeight->m_data;
    int32_t* hits = m_pickCount->m_data;
    double* sumDelta = m_sumDelta->m_data;
    double* sumDeltaOffset = m_sumDeltaOffset->m_data;
    double* sumOffsetSquared = m_sumOffsetSquared->m_data;
    double* sumOffset = m_sumOffset->m_data;
    double* target = m_targetVelocity->m_data;
    double* fresh = m_newVelocity->m_data;

    const auto slowness = grid.data_2d("Slowness");
    // These row pointers are used through all iterations, so nothing inside the loop may make the
    // solver renew its arrays.
    double** S = slowness->m_data;
    for (int32_t j = 0; j < nodes; ++j)
        std::cout << "Eikonal_2D_1D::update()  " << " z " << j << " slow[0][z] " << S[0][j] << "\n";

    // The shorter list sets the count, so both can be indexed. The loops start at index 3; the
    // first three picks take no part.
    const size_t picks = std::min(m_pickTimes.size(), m_pickOffsets.size());
    // The columns the solver holds now: a longer line would renew every array, the slowness too.
    const int32_t capacity = grid.m_columnCapacity;
    int skipped = 0;
    // The same test as in the main loop. It is at least as strict as the one by which setEndPoints
    // reallocates: with 2051 columns at spacing 50, offsets from 102450 upwards are skipped, and a
    // NaN offset is too.
    for (size_t k = 3; k < picks; ++k)
        if (!(m_pickOffsets[k] / h + 2 < capacity))
            ++skipped;
    if (skipped > 0)
        std::cout << "Eikonal_2D_1D::update() skipped " << skipped << " picks whose offset needs more than "
                  << capacity << " columns" << std::endl;

    // One node's share of a pick: hit, ratio and the slope sums.
    const auto add = [&](int32_t node, double weight, double g, double ratio, double d, double L) {
        if (node < 0 || node >= nodes)
            return;
        hits[node] += 1;
        sumRatio[node] += ratio * weight;
        sumWeight[node] += weight;
        const double q = g * weight;
        sumDelta[node] += d * q;
        sumDeltaOffset[node] += d * q * L;
        sumOffsetSquared[node] += q * L * L;
        sumOffset[node] += q * L;
    };
    std::vector<double> copy(static_cast<size_t>(nodes));

    for (int iter = 1; iter <= 100; ++iter) {
        std::fill_n(sumRatio, nodes, 0.0);
        // The tiny start value keeps the division by the weight sum defined for a node that no ray
        // touches.
        std::fill_n(sumWeight, nodes, 1e-20);
        std::fill_n(hits, nodes, 0);
        double errorSum = 0;
        double errorCount = 1e-10;
        if (picks >= 4) {
            for (size_t k = 3; k < picks; ++k) {
                const double L = m_pickOffsets[k];
                const double T = m_pickTimes[k];
                if (!(L / h + 2 < capacity))
                    continue;
                grid.setEndPoints(0, 0, L, 0);
                grid.fireShot(0);
                const double range = std::fabs(grid.PathMaxZ - grid.PathMinZ);
                const double t = grid.setStation(0);
                const double d = (t - T) * 0.001;
                // Falls quickly with the range: 1 at range 0, 0.25 at one spacing, 0.0625 at
                // three.
                const double w = (h / (range + h)) * (h / (range + h));
                if ((iter == 1 || iter == 100) && k % 10 == 0)
                    std::cout << "Eikonal_2D_1D::update()  " << " iter " << iter << " nx " << k << " predictedTime "
                              << t << " delta " << 1000 * d << " pathWeight " << w << " Profile->PathMinZ "
                              << grid.PathMinZ << "\n";
                errorSum += 1000 * std::fabs(d);
                errorCount += 1;
                // A ratio above 1 means the model is too slow: 120 predicted against 100 picked
                // gives 1.2. The limits 0.75 and 1.3333 stop one bad pick from dominating, and a
                // NaN ratio ends up as 0.75.
                double r = t / T;
                r = r > 0.75 ? std::min(r, 1.3333) : 0.75;
                // The shot end: node 0 with its own depth weight and the whole path weight.
                const double gShot = h / (std::fabs(grid.PathMinZ - ztop) + h);
                hits[0] += 1;
                sumRatio[0] += r * w;
                sumWeight[0] += w;
                sumDelta[0] += d * gShot;
                sumDeltaOffset[0] += d * gShot * L;
                sumOffsetSquared[0] += gShot * L * L;
                sumOffset[0] += gShot * L;
                for (int32_t p = 0; p < grid.m_pathNodeCount; ++p) {
                    const Eikonal_2D_PathNode& node = *grid.m_pathNodes[p];
                    // 1 at the deepest point of the path and smaller above it: at spacing 50, a
                    // node 100 higher gets 50 / 150 = 0.33. The slope sums thus lean towards the
                    // depth where the ray turns.
                    const double g = h / (std::fabs(grid.PathMinZ - (ztop - node.iz * h)) + h);
                    // A crossing on a vertical edge lies between two nodes and is shared by
                    // closeness: frac 0.25 gives 0.75 to the upper node and 0.25 to the lower. A
                    // crossing on a horizontal edge is at node depth and counts whole.
                    if (node.vert) {
                        add(node.iz, (1 - node.frac) * w, g, r, d, L);
                        add(node.iz + 1, node.frac * w, g, r, d, L);
                    } else {
                        add(node.iz, w, g, r, d, L);
                    }
                }
            }
        }
        m_avgError = errorSum / errorCount;

        int32_t maxValidZ = -1;
        for (int32_t i = 0; i < nodes; ++i)
            if (hits[i] > 1) {
                // Dividing by the mean ratio lowers the slowness where predictions came late: 0.5
                // with ratio 1.25 becomes 0.4. Nodes with fewer than two hits keep their value,
                // and maxValidZ ends as the deepest node corrected.
                S[0][i] = S[0][i] / (sumRatio[i] / sumWeight[i]);
                maxValidZ = i;
            }

        if (m_useSlopeUpdate && iter > 9 && maxValidZ >= 0) {
            std::fill_n(target, nodes, 0.0);
            int badSlowness = 0;
            for (int32_t i = 0; i <= maxValidZ; ++i) {
                const double w = sumWeight[i];
                const double Sx = sumOffset[i];
                const double Sxx = sumOffsetSquared[i];
                const double Sy = sumDelta[i];
                const double Sxy = sumDeltaOffset[i];
                const double det = Sxx * w - Sx * Sx;
                if (!(std::fabs(det) > 1e-5))
                    continue;
                const double slope = (Sxy * w - Sx * Sy) / det;
                if (!(S[0][i] > 1e-5))
                    ++badSlowness;
                const double v = 1000 / S[0][i];
                // v / u equals 1 / (1 / v − slope), that is, the slope is taken off the slowness.
                // With v = 2000 and slope 0.0001, u is 0.8 and the result 2500; the limits then
                // hold it between half and twice v.
                const double u = 1 - slope * v;
                double value = std::fabs(u) > 1e-5 ? v / u : v;
                value = std::min(2 * v, std::max(0.5 * v, value));
                target[i] = fresh[i] = value;
                if (iter == 100)
                    std::cout << "Eikonal_2D_1D::update() " << " z " << i << " currentVel " << v << " newVel "
                              << value << " slope " << slope << " sumW " << w << "\n";
            }
            // One line per iteration rather than one report per node.
            if (badSlowness > 0)
                std::cout << "Eikonal_2D_1D::update() bad slow " << badSlowness << std::endl;
            for (int32_t j = 0; j <= maxValidZ; ++j) {
                double sum = 0;
                double weights = 0;
                for (int32_t k = std::max(j - 3, 0); k <= std::min(j + 3, maxValidZ); ++k) {
                    // Nodes up to three away count by their ray weight divided by distance plus
                    // one, so well-covered neighbours pull harder.
                    const double c = sumWeight[k] / (std::abs(k - j) + 1);
                    sum += c * fresh[k];
                    weights += c;
                }
                target[j] = sum / (1e-20 + weights);
            }
            for (int32_t k = 0; k <= maxValidZ; ++k) {
                const double v = 1000 / S[0][k];
                // Only a tenth of the way is taken per iteration: from 2000 towards 2500 gives
                // 2050. Results of 100 or less are dropped and the node keeps its slowness.
                const double g = v + 0.1 * (target[k] - v);
                if (g > 100)
                    S[0][k] = 1000 / g;
            }
        }
        std::cout << "Eikonal_2D_1D::update()  " << " iter " << iter << " avgerror " << m_avgError << " maxValidZ "
                  << maxValidZ << std::endl;

        // Below the deepest corrected node the slowness shrinks by a fixed factor per node, so
        // velocity rises by about 2 % a node at first and 0.1 % from iteration 50. With no node
        // corrected, node 0 is kept and the others follow from it.
        const double damping = iter < 25 ? 0.98 : (iter < 50 ? 0.99 : 0.999);
        for (int32_t j = std::max(maxValidZ + 1, 1); j < nodes; ++j)
            S[0][j] = S[0][j - 1] * damping;
        if (iter < 50) {
            std::copy_n(S[0], nodes, S[1]);
            // The averages read this copy; reading S[0] while writing it would mix smoothed and
            // unsmoothed nodes.
            std::copy_n(S[0], nodes, copy.begin());
            for (int32_t j = 0; j < nodes; ++j) {
                double sum = 0;
                double weights = 0;
                for (int32_t k = std::max(j - 3, 0); k <= std::min(j + 3, nodes - 1); ++k) {
                    const double c = 1.0 / (std::abs(k - j) + 1);
                    sum += c * copy[k];
                    weights += c;
                }
                S[0][j] = sum / (1e-20 + weights);
            }
        }
        if (iter < 25)
            for (int32_t j = 1; j < nodes; ++j) {
                const double above = 1000 / S[0][j - 1];
                // Early iterations force velocity to rise by at least 1 % per node: below 2000, a
                // node at 1900 becomes 2020. Going downwards, each node is held against the
                // already adjusted one above it.
                S[0][j] = 1000 / std::max(1000 / S[0][j], 1.01 * above);
            }
        // The solver reads slowness column by column, so all columns need the new profile before
        // the next shot.
        for (int32_t c = 1; c < slowness->m_length1; ++c)
            std::copy_n(S[0], nodes, S[c]);
    }
    for (int32_t j = 0; j < nodes; ++j)
        std::cout << "TomoCellProfile_1D::update()  " << " z " << j << " weight " << sumWeight[j] << " count " << hits[j]
                  << " v " << 1000 / S[0][j] << "\n";
    std::cout << std::flush;
}

} // namespace Velmora
