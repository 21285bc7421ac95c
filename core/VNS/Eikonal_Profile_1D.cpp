/*
 * Fits a layered slowness model to picked times by repeated correction. The constructor sizes the
 * solver and sets a starting model; update then alternates between timing a shot through the
 * current model and rescaling each row by the time ratios of the ray paths that cross it. Column 0
 * holds the working model, and the other columns are refreshed from it before the next shot.
 */
#include "VNS/Eikonal_Profile_1D.h"

#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Grids/ModelGrid_Path.h"
#include "VNS/Eikonal_Profile.h"
#include "VNS/Tools_VNS.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

namespace Velmora {

// The grid has at least two rows and spans −(nodes − 1)·spacing up to 0, so 5 rows at spacing 10
// reach from −40 to 0.
Eikonal_Profile_1D::Eikonal_Profile_1D(int pickCount, int nodeCountZ, double spacing)
{
    const int nodes = std::max(2, nodeCountZ);
    Profile = std::make_shared<Eikonal_Profile>(-(nodes - 1) * spacing, 0, spacing);
    const int picks = std::max(0, pickCount);
    Picks = Array_Double_1D::instance(static_cast<uint64_t>(picks));
    // Room for columns 0 .. pickCount before the velocity is set: update's path ends there.
    Profile->m_path->m_count = picks;
    setInitialVelocity(2000, 18000);
}

// Velocities become slowness as 1000 / v, so 2000 gives 0.5 and 18000 about 0.056; neither may be
// zero. A call replaces whatever an earlier update reached.
void Eikonal_Profile_1D::setInitialVelocity(double topVelocity, double bottomVelocity)
{
    Profile->array_2d_double("Slowness")->clear(1000 / topVelocity, 1000 / bottomVelocity);
}

// Starts from the slowness already stored, so a second call continues from the first one's result.
void Eikonal_Profile_1D::update()
{
    Eikonal_Profile& profile = *Profile;
    ModelGrid_Path& path = *profile.m_path;
    const double* P = Picks->m_data;
    const auto N = static_cast<int32_t>(Picks->length());
    const int32_t nodes = profile.m_nodeCountZ;
    const double h = profile.m_spacing;
    if (N > 3)
        for (int32_t i = 3; i < N; ++i)
            std::cout << "Eikonal_Profile_1D::update()  " << " nx " << i << " Picks->get(nx) " << P[i] << "\n";
    std::vector<double> sumRatio(static_cast<size_t>(nodes));
    std::vector<double> sumWeight(static_cast<size_t>(nodes));
    std::vector<int32_t> hits(static_cast<size_t>(nodes));
    path.m_count = N;
    const auto slowness = profile.array_2d_double("Slowness");
    // These row pointers are kept through all six iterations, which relies on the path's point
    // count staying at N.
    double** S = slowness->m_data;
    for (int32_t j = 0; j < nodes; ++j)
        std::cout << "Eikonal_Profile_1D::update()  " << " z " << j << " slow[0][z] " << S[0][j] << "\n";
    std::cout << std::flush;

    path.m_valid = true;
    for (int iter = 1; iter <= 6; ++iter) {
        std::fill(sumRatio.begin(), sumRatio.end(), 0.0);
        std::fill(sumWeight.begin(), sumWeight.end(), 1e-20);
        std::fill(hits.begin(), hits.end(), 0);
        path.m_count = N;
        profile.fireShot(0);
        double errorSum = 0;
        // The tiny start value makes the average 0 rather than 0/0 when no pick yields a path.
        double errorCount = 1e-10;
        for (int32_t i = 3; i < N; ++i) {
            path.m_length = i * h + 0.01 * h;
            const double t = profile.setReceiver(0);
            // No path: nothing to weigh.
            if (profile.m_pathMaxIndexZ < 0 || profile.m_pathNodeCount == 0)
                continue;
            // A path reaching row 4 gives each of its nodes weight 0.2, so paths reaching a higher
            // row index count less per node.
            const double w = 1.0 / (profile.m_pathMaxIndexZ + 1);
            const double e = t - P[i];
            if (iter == 1 && i % 10 == 0)
                std::cout << "TomoCellProfile_1D::update()  " << " iter " << iter << " nx " << i << " predictedTime "
                          << t << " pathWeight " << w << " error " << e << "\n";
            errorSum += std::fabs(e);
            errorCount += 1;
            const float r = Tools_VNS::pickRatio(t, P[i]);
            for (int32_t p = 0; p < profile.m_pathNodeCount; ++p) {
                const int32_t iz = profile.m_pathNodes[p]->iz;
                if (iz < 0 || iz >= nodes)
                    continue;
                hits[iz] += 1;
                sumRatio[iz] += r * w;
                sumWeight[iz] += w;
            }
        }
        std::cout << "TomoCellProfile_1D::update()  " << " iter " << iter << " avgerror " << errorSum / errorCount
                  << std::endl;
        int32_t maxValidZ = -1;
        // Hits count path nodes, so one path with two nodes in a row is enough. Ratios 1.2 and 0.9
        // with weights 0.5 and 0.25 average 1.1, turning slowness 0.55 into 0.5.
        for (int32_t i = 0; i < nodes; ++i)
            if (hits[i] > 1) {
                S[0][i] = S[0][i] / (sumRatio[i] / sumWeight[i]);
                maxValidZ = i;
            }
        std::cout << "TomoCellProfile_1D::update()  " << " iter " << iter << " maxValidZ " << maxValidZ << std::endl;
        const double damping = iter <= 2 ? 0.99 : 0.999;
        // Rows past the last corrected one are rebuilt from their neighbour: 0.5, 0.495, 0.49005
        // at 0.99. Starting at 1 or later keeps j − 1 valid and preserves row 0 when no row
        // qualified.
        for (int32_t j = std::max(maxValidZ + 1, 1); j < nodes; ++j)
            S[0][j] = S[0][j - 1] * damping;
        std::cout << "TomoCellProfile_1D::update()  extrapolate " << " iter " << iter << " maxValidZ " << maxValidZ
                  << "\n"
                  << "TomoCellProfile_1D::update()  increase " << " iter " << iter << " maxValidZ " << maxValidZ
                  << "\n";
        for (int32_t c = 1; c < slowness->m_length1; ++c)
            std::copy_n(S[0], nodes, S[c]);
        std::cout << "TomoCellProfile_1D::update()  other x " << " iter " << iter << " maxValidZ " << maxValidZ
                  << std::endl;
    }
}

} // namespace Velmora
