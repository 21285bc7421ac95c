/*
 * Inverts offset-time pairs for one slowness value per depth node by repeated forward modelling.
 * Each pass copies the shared slowness into every column, fires the shot once, takes a predicted
 * time and a path for each observation, and spreads the ratio of predicted to observed time over
 * the nodes on that path. The mean ratio then corrects each node, and smoothing and a velocity
 * growth rule follow in the earlier passes. The sums restart with each pass, so afterwards the
 * member arrays describe the last pass alone.
 */
#include "AANS/AANS_Profile_Test1D.h"

#include "AANS/AANS_Column.h"
#include "AANS/AANS_PathNode.h"
#include "AANS/AANS_Profile.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_I32_1D.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Velmora {

AANS_Profile_Test1D::AANS_Profile_Test1D(int32_t nodeCount, double spacing)
    : Profile(AANS_Profile::instance(nodeCount, 5000, static_cast<float>(spacing), true))
{
}

AANS_Profile_Test1D::~AANS_Profile_Test1D() = default;

void AANS_Profile_Test1D::update()
{
    AANS_Profile& p = *Profile;
    const int32_t n = p.NodeCountZ;
    // Two nodes at least: the fit grades and smooths between neighbours.
    if (n < 2)
        return;
    const auto size = static_cast<uint64_t>(n);
    // The raw pointers taken below stay valid because the members own the arrays. A call with
    // fewer than two nodes has already returned, leaving the results of an earlier call in place.
    LayerSlowness = Array_Double_1D::instance(size);
    SumFrac = Array_Double_1D::instance(size);
    SumWeight = Array_Double_1D::instance(size);
    Count = Array_I32_1D::instance(size);
    AbsErrorSum = Array_Double_1D::instance(size);
    ErrorSum = Array_Double_1D::instance(size);
    double* slowness = LayerSlowness->m_data;
    double* frac = SumFrac->m_data;
    double* weight = SumWeight->m_data;
    int32_t* count = Count->m_data;
    double* absError = AbsErrorSum->m_data;
    double* error = ErrorSum->m_data;

    // The section reaches five cells beyond the farthest observation.
    double maxOffset = 0;
    for (const auto& o : Observations)
        maxOffset = std::max(maxOffset, o.first);
    p.setEndPoints(0, 0, 5 * p.Size + maxOffset, 0);

    // The surface lies just below node 0 of every column, at elevation 0.
    p.MaximumZ = 0;
    p.MinimumZ = -(n - 1) * p.Size;
    for (const auto& column : p.ColumnList) {
        column->MaximumZ = 0;
        column->MinimumZ = p.MinimumZ;
        column->Elevation = -0.00001;
        column->Values["Elevation"] = -0.00001;
        column->elevation_prep();
    }

    // A start model whose velocity increases linearly with depth.
    const double g = VelocityTop;
    // A top velocity outside 1000 to 3000 is pulled to the nearer limit, and the bottom ends at
    // least 2000 above it: 800 becomes 1000 over 3000 or more, and 1500 over 1800 becomes 1500
    // over 3500. A larger given bottom is kept.
    double candidate = g + 2000;
    if (g < 1000) {
        VelocityTop = 1000;
        candidate = 3000;
    } else if (g > 3000) {
        VelocityTop = 3000;
        candidate = 5000;
    }
    VelocityBottom = std::max(candidate, VelocityBottom);
    const double step = (VelocityBottom - VelocityTop) / (n - 1);
    for (int32_t k = 0; k < n; ++k)
        slowness[k] = 1000 / (VelocityTop + k * step);

    const auto zs = static_cast<float>(-0.01 * p.Size);
    std::vector<double> copy(size);
    for (int32_t iter = 1; iter <= 100; ++iter) {
        std::fill(frac, frac + n, 0.0);
        std::fill(absError, absError + n, 0.0);
        std::fill(error, error + n, 0.0);
        // The tiny start weight keeps 0/0 out of the final printout for nodes that no path
        // touched.
        std::fill(weight, weight + n, 1e-20);
        std::fill(count, count + n, 0);
        for (const auto& column : p.ColumnList)
            for (int32_t k = 0; k < n; ++k)
                column->Slowness->m_data[k] = static_cast<float>(slowness[k]);

        p.setShot_fast(zs);
        std::cout << "AANS_Profile_Test1D::update() " << " iter " << iter << " NumColumnsUsed " << p.NumColumnsUsed
                  << std::endl;

        double sum = 0;
        double cnt = 1e-10;
        const AANS_Column& shot = *p.ColumnList[0];
        for (const auto& [x, observed] : Observations) {
            // The receiver moves along the fired columns; the columns stay where they are.
            p.Angle = 0;
            // With x = 57 and a spacing of 10 the position is 5.7, between columns 5 and 6, so
            // seven columns count as used. These fields must be set before setReceiver_Z, whose
            // time and path are read right after it.
            p.Offset = x;
            p.ColumnPosition = static_cast<float>(x / p.Size);
            p.LowerColumnIndex = static_cast<int32_t>(p.ColumnPosition);
            p.NumColumnsUsed = p.LowerColumnIndex + 2;
            p.UpperColumnIndex = p.LowerColumnIndex + 1;
            p.setReceiver_Z(zs);
            const double predicted = p.ReceiverTime;
            const double r = predicted - observed;
            const double a = std::fabs(r);
            sum += a;
            cnt += 1;
            // A ratio above 1 means the model is too slow along this path. The limits bound what a
            // single observation can ask of a node.
            const double e = std::clamp(predicted / observed, 0.75, 1.3333);
            const double d = std::fabs(zs - p.PathMinimumZ);
            // Paths that turn deep count less: one spacing below the source the weight is 1/4,
            // three spacings below it 1/16.
            const double h = (p.Size / (p.Size + d)) * (p.Size / (p.Size + d));
            const bool shallow = d < 2 * p.Size;
            const auto addEnd = [&](int32_t k, double share) {
                if (k < 0 || k >= n)
                    return;
                count[k] += 1;
                const double l = share * h;
                frac[k] += e * l;
                weight[k] += l;
                // A deeper path leaves its misfit out of the end nodes' error sums, though its
                // ratio still counts there.
                if (shallow) {
                    error[k] += r * l;
                    absError[k] += a * l;
                }
            };
            addEnd(shot.ShotUpperIndex, shot.ShotUpperWeight);
            addEnd(shot.ShotLowerIndex, shot.ShotLowerWeight);
            addEnd(p.ReceiverUpperIndex, p.ReceiverUpperWeight);
            addEnd(p.ReceiverLowerIndex, p.ReceiverLowerWeight);
            const auto addPath = [&](int32_t k, double w) {
                if (k < 0 || k >= n)
                    return;
                count[k] += 1;
                frac[k] += e * w;
                weight[k] += w;
                error[k] += r * w;
                absError[k] += a * w;
            };
            for (int32_t m = 0; m < p.PathNodeCount; ++m) {
                const AANS_PathNode& node = *p.PathNodeList[static_cast<size_t>(m)];
                if (node.IsVertical) {
                    // A crossing between two depth nodes is shared by closeness: a Fraction of
                    // 0.25 gives 0.75 h to the upper index and 0.25 h to the next.
                    addPath(node.IndexZ, (1 - node.Fraction) * h);
                    addPath(node.IndexZ + 1, node.Fraction * h);
                } else {
                    addPath(node.IndexZ, h);
                }
            }
        }
        // The misfit belongs to the model this pass started from, before the correction below.
        AverageError = Observations.empty() ? 0 : sum / cnt;

        int32_t maxValidZ = 0;
        for (int32_t k = 0; k < n; ++k) {
            // Nodes hit fewer than twice are not corrected here, though the smoothing can still
            // move them.
            if (count[k] <= 1)
                continue;
            const double q = frac[k] / weight[k];
            const double s = slowness[k];
            // Half the correction is taken for stability: with q = 1.25 a slowness of 0.5 heads
            // for 0.4 and lands on 0.45.
            slowness[k] = s + (s / q - s) * 0.5;
            maxValidZ = k;
        }

        if (iter <= 79) {
            // Three nodes to each side through pass 50, one through pass 79, then none, so the
            // last 21 passes fit unsmoothed.
            const int32_t half = iter <= 50 ? 3 : 1;
            std::copy(slowness, slowness + n, copy.begin());
            for (int32_t k = 0; k < n; ++k) {
                double s = 0;
                double w = 0;
                for (int32_t j = std::max(k - half, 0); j <= std::min(k + half, n - 1); ++j) {
                    const double wj = 1.0 / (std::abs(j - k) + 1);
                    s += copy[static_cast<size_t>(j)] * wj;
                    w += wj;
                }
                slowness[k] = s / (1e-12 + w);
            }
        }

        std::cout << "AANS_Profile_Test1D::update()  " << " iter " << iter << " avgerror " << AverageError
                  << " maxValidZ " << maxValidZ << " Profile->NodeCountZ " << n << std::endl;

        // Early on, velocity must grow with depth by at least 1 % per node.
        if (iter <= 24)
            for (int32_t k = 1; k < n; ++k)
                slowness[k] = 1000 / std::max(1.01 * (1000 / slowness[k - 1]), 1000 / slowness[k]);
    }

    // The velocities are those after the last correction, while the errors, counts and sums come
    // from the paths traced just before it.
    for (int32_t k = 0; k < n; ++k)
        std::cout << "AANS_Profile_Test1D::update() " << " z = " << k << " v = " << 1000 / slowness[k]
                  << " errs = " << error[k] / weight[k] << " err = " << absError[k] / weight[k]
                  << " Count = " << count[k] << " SumFrac = " << frac[k] << " SumWeight = " << weight[k]
                  << " frac = " << (count[k] > 1 ? frac[k] / weight[k] : 1.0) << std::endl;
}

} // namespace Velmora
