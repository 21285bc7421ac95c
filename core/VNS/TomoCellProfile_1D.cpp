/*
 * Fits a velocity that varies with depth alone to first-arrival picks, where the index of a pick
 * is its offset in cells. Each of 20 rounds shoots and traces every usable pick through the same
 * slowness column r, gathers a weighted time ratio for the rows its ray crossed, and then corrects
 * r. Profile is a work area whose Slowness is overwritten for each pick, and the fitted velocities
 * go to the output.
 */
#include "VNS/TomoCellProfile_1D.h"

#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "VNS/TomoCellProfile.h"
#include "VNS/Tools_VNS.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

namespace Velmora {

namespace {

// The value of row k on a line from `bottom` at row 0 to `top` at the last row; a single row
// takes the bottom value.
double rowValue(double bottom, double top, int k, int rows)
{
    // Row 0 is the deepest: with 11 rows from 12000 to 2000, row 5 gets 7000.
    return rows > 1 ? bottom + k * (top - bottom) / (rows - 1) : bottom;
}

} // namespace

TomoCellProfile_1D::TomoCellProfile_1D(int cellCountX, int cellCountZ, double cellSize, int nodesPerEdge)
{
    // A top of 0 puts the shots and receivers, which update places at z = 0, in the last row.
    Profile = std::make_shared<TomoCellProfile>(cellCountX, cellCountZ, 0, cellSize, nodesPerEdge);
    Picks = Array_Double_1D::instance(static_cast<uint64_t>(Profile->CellCountX));
    setInitialVelocity(2000, 18000);
}

void TomoCellProfile_1D::setInitialVelocity(double topVelocity, double bottomVelocity)
{
    const auto slowness = Profile->data_2d_get("Slowness");
    const int rows = Profile->CellCountZ;
    for (int32_t i = 0; i < slowness->m_length1; ++i)
        for (int32_t k = 0; k < slowness->m_length2 && k < rows; ++k)
            slowness->m_data[i][k] = 1000.0 / rowValue(bottomVelocity, topVelocity, k, rows);
}

void TomoCellProfile_1D::update()
{
    TomoCellProfile& p = *Profile;
    const int32_t picks = static_cast<int32_t>(Picks->length());
    const int32_t rows = p.CellCountZ;
    std::cout << "TomoCellProfile_1D::update()  " << " Profile->CellCountZ " << rows << " Profile->CellCountX "
              << p.CellCountX << "\n";
    for (int32_t nx = 3; nx < picks; ++nx)
        std::cout << "TomoCellProfile_1D::update()  " << " nx " << nx << " Picks->get(nx) " << Picks->m_data[nx]
                  << "\n";
    std::vector<double> r(static_cast<size_t>(rows));
    // The fit starts from this line, not from the values setInitialVelocity stored.
    for (int32_t k = 0; k < rows; ++k)
        r[k] = 1000.0 / rowValue(12000, 2000, k, rows);
    std::vector<double> ratioSum(static_cast<size_t>(rows));
    std::vector<double> weightSum(static_cast<size_t>(rows));
    std::vector<int32_t> count(static_cast<size_t>(rows));

    for (int iter = 1; iter <= 20; ++iter) {
        std::fill(ratioSum.begin(), ratioSum.end(), 0.0);
        // A tiny start value keeps the division below defined for rows no ray crossed.
        std::fill(weightSum.begin(), weightSum.end(), 1e-20);
        std::fill(count.begin(), count.end(), 0);
        double errorSum = 0;
        double errorCount = 1e-10;
        if (picks >= 5) {
            for (int32_t nx = 3; nx <= picks - 2; ++nx) {
                const double pick = Picks->m_data[nx];
                // The receiver of pick nx sits in cell column nx.
                const double offset = nx * p.CellSize;
                p.setWorldEndPoints(0, 0, offset, 0);
                // Fetched after setWorldEndPoints, which may have grown the grid and replaced the
                // array: with 100 columns, nx = 95 already does so.
                const auto slowness = p.data_2d_get("Slowness");
                for (int32_t i = 0; i < slowness->m_length1; ++i)
                    std::copy(r.begin(), r.end(), slowness->m_data[i]);
                p.fireShot(0);
                p.setReceiver(0, pick, false);
                const double error = p.PredictedTime - pick;
                if (iter == 1 && nx % 5 == 0)
                    std::cout << "TomoCellProfile_1D::update() " << " iter " << iter << " nx " << nx << " offset  "
                              << offset << " pathDepth " << p.PathMaxZ - p.PathMinZ << " error " << error
                              << " PredictedTime " << p.PredictedTime << " pick " << pick << "\n";
                errorSum += std::fabs(error);
                errorCount += 1;
                const float ratio = Tools_VNS::pickRatio(p.PredictedTime, pick);
                // Rays with a large depth range count less. With cells of 100, a range of 300
                // gives E = 0.25 and a weight of 0.0625, while a flat ray has weight 1.
                const double E = p.CellSize / (p.PathMaxZ - p.PathMinZ + p.CellSize);
                for (int32_t e = 0; e <= p.PathLast; ++e) {
                    const int32_t k = p.PathEntries[e]->CellZ;
                    if (k < 0 || k >= rows)
                        continue;
                    // Counts cells, so a ray crossing several cells of one row adds to it several
                    // times.
                    count[k] += 1;
                    ratioSum[k] += E * E * ratio;
                    weightSum[k] += E * E;
                }
            }
        }
        std::cout << "TomoCellProfile_1D::update() " << " iter " << iter << " avgerror " << errorSum / errorCount
                  << std::endl;
        int32_t lowestUpdated = -1;
        for (int32_t k = 0; k < rows; ++k)
            if (count[k] > 1) {
                // A mean ratio of 1.1 lowers a slowness of 0.22 to 0.2, raising the velocity from
                // about 4545 to 5000.
                r[k] = r[k] / (ratioSum[k] / weightSum[k]);
                if (lowestUpdated < 0)
                    lowestUpdated = k;
            }
        // Rows below the deepest corrected one continue it with slightly rising velocity. With no
        // corrected row the loop does not run.
        for (int32_t k = lowestUpdated - 1; k >= 0; --k)
            r[k] = 0.995 * r[k + 1];
        // Working downward, each row must be at least 0.5% faster than the already adjusted row
        // above: under 4000 it gets 4020 or more.
        for (int32_t k = rows - 2; k >= 0; --k) {
            const double above = 1000.0 / r[k + 1];
            r[k] = 1000.0 / std::max(1000.0 / r[k], 1.005 * above);
        }
    }
    // Weights and counts are those of the last round, while v already includes its correction.
    for (int32_t k = 0; k < rows; ++k)
        std::cout << "TomoCellProfile_1D::update() " << " z " << k << " weight " << weightSum[k] << " count "
                  << count[k] << " v " << 1000.0 / r[k] << "\n";
    std::cout << std::flush;
}

} // namespace Velmora
