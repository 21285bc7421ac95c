/*
 * Fits one velocity-by-depth column to observed times by repeated ray tracing on a flat test
 * profile. Construction builds the profile, sizes the pick array from it and sets a starting
 * velocity; the picks must be filled before the update runs. Each pass fires the shot once over
 * the full length, then shortens MaxValidX to place a receiver at one column after another and
 * spreads each time ratio over the sample rows on its path. The averaged ratios rescale the first
 * sample column, which is then repaired, copied sideways, smoothed and carried back to the model
 * nodes.
 */
#include "VNS/VNS_Profile_Base_1D.h"

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "VNS/VNS_Profile_Base.h"
#include "VNS/Tools_VNS.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <vector>

namespace Velmora {

VNS_Profile_Base_1D::VNS_Profile_Base_1D(double spacing, int nodeCount, int subSample, double totalDepth,
                                         double ratio, double length)
{
    Profile = VNS_Profile_Base::createTestProfile(spacing, nodeCount, subSample, totalDepth, ratio, length);
    Profile->data("Elevation")->clear(0);
    Picks = Array_Float_1D::instance(static_cast<uint64_t>(Profile->MaxValidX + 1));
    setInitialVelocity(800, 22000);
}

void VNS_Profile_Base_1D::setInitialVelocity(double topVelocity, double bottomVelocity)
{
    const auto slowness = Profile->model_get("Slowness");
    const int32_t n = Profile->NumNodeZ;
    // A single node takes the top velocity rather than dividing by zero.
    const double steps = n > 1 ? n - 1 : 1;
    // Slowness is stored as 1000 / velocity. With 800, 22000 and five nodes, node 2 gets 800 +
    // 21200 * 2 / 4 = 11400, stored as about 0.088.
    for (int32_t c = 0; c < slowness->m_length1; ++c)
        for (int32_t k = 0; k < n && k < slowness->m_length2; ++k)
            slowness->m_data[c][k] =
                1000.0f / static_cast<float>(topVelocity + (bottomVelocity - topVelocity) * k / steps);
}

void VNS_Profile_Base_1D::update()
{
    VNS_Profile_Base& p = *Profile;
    const int32_t M0 = p.MaxValidX;
    const int32_t N = p.NumSampleZ;
    std::vector<double> ratioSum(static_cast<size_t>(N));
    std::vector<double> weightSum(static_cast<size_t>(N));
    std::vector<int32_t> count(static_cast<size_t>(N));
    // Picks has one entry per column of the profile as it was built; a longer profile reads no
    // further than that.
    const int32_t lastPick = std::min<int32_t>(M0, static_cast<int32_t>(Picks->length()) - 1);

    for (int iter = 1; iter <= 100; ++iter) {
        std::fill(ratioSum.begin(), ratioSum.end(), 0.0);
        std::fill(weightSum.begin(), weightSum.end(), 1e-20);
        std::fill(count.begin(), count.end(), 0);
        p.MaxValidX = M0;
        p.fireShot(0, false, false);

        double errorSum = 0;
        double errorCount = 1e-10;
        int32_t minRow = 11110;
        int32_t maxRow = 0;
        // Picks for columns 0 to 2 are never read. With no receiver left, the tiny start of
        // errorCount keeps the printed average at 0.
        for (int32_t i = 3; i <= lastPick; ++i) {
            p.MaxValidX = i;
            p.setReceiver_Z(0);
            const double pick = Picks->m_data[i];
            const double t = p.ReceiverTime;
            errorSum += std::fabs(pick - t);
            errorCount += 1;
            // A path weighs less the larger its MaxPathRow: 1 at row 0, 0.1 at row 18.
            const float w = 2.0f / static_cast<float>(p.MaxPathRow + 2);
            const float o = Tools_VNS::pickRatio(t, pick) * w;
            // Only the columns of this receiver: rows further out belong to earlier placements.
            for (int32_t c = i; c >= 1; --c) {
                const int32_t r = p.PathRow->m_data[c];
                if (r < 0 || r >= N)
                    break;
                minRow = std::min(minRow, r);
                maxRow = std::max(maxRow, r);
                ratioSum[r] += o;
                weightSum[r] += w;
                // Counts path columns, not receivers: a single path that stays in one row over
                // five columns is enough for that row to be corrected.
                count[r] += 1;
            }
        }

        const auto sample = p.sampleData("Slowness");
        float* s = sample->m_data[0];
        int32_t g = -1;
        int32_t e = -1;
        for (int32_t r = std::max(0, minRow); r <= std::min(maxRow, N - 1); ++r) {
            if (count[r] <= 4)
                continue;
            // Limits one pass to a factor between 0.8 and 1.25. Sums of 0.6 and 0.4 give 1.5, cut
            // to 1.25, so a slowness of 0.5 becomes 0.4 (velocity 2000 to 2500).
            const float u = std::clamp(static_cast<float>(ratioSum[r] / static_cast<float>(weightSum[r])), 0.8f, 1.25f);
            s[r] /= u;
            if (g < 0)
                g = r;
            e = r;
        }
        // When no row has enough hits, g stays -1 and the column keeps its values. Otherwise rows
        // g and e both have at least five hits, so the searches below stop inside the array.
        if (g >= 0) {
            for (int32_t j = g + 1; j < e; ++j) {
                if (count[j] >= 5)
                    continue;
                // Filled rows keep their low count, so the anchors are always corrected rows. With
                // l = 10, m = 14 and j = 11 the weights are 0.75 and 0.25.
                int32_t l = j - 1;
                while (count[l] < 5)
                    --l;
                int32_t m = j + 1;
                while (count[m] < 5)
                    ++m;
                s[j] = s[l] * static_cast<float>(m - j) / static_cast<float>(m - l) +
                       s[m] * static_cast<float>(j - l) / static_cast<float>(m - l);
            }
            for (int32_t r = 0; r < g; ++r)
                s[r] = s[g];
            for (int32_t r = e + 1; r < N; ++r)
                s[r] = 0.999f * s[r - 1];
        }
        // Makes velocity grow by at least 0.1% per row: below 2000, a row of 1900 becomes 2002. It
        // must run downwards, as each row is held against the already corrected one above.
        for (int32_t r = 0; r + 1 < N; ++r) {
            const float v = 1000.0f / s[r];
            s[r + 1] = 1000.0f / std::max(1.001f * v, 1000.0f / s[r + 1]);
        }
        if (iter == 100)
            for (int32_t r = 0; r < N; ++r)
                std::cout << "VNS_Profile_Base_1D::update() " << "    z = " << r << "    v = " << 1000.0f / s[r]
                          << "\n";
        for (int32_t c = 1; c < sample->m_length1; ++c)
            std::copy_n(s, N, sample->m_data[c]);
        sample->smooth(1);
        p.MaxValidX = M0;
        p.interpolateFromSampleToModel(p.model_get("Slowness"), sample);
        std::cout << "VNS_Profile_Base_1D::update()  " << " iter " << iter << " avgError " << errorSum / errorCount
                  << " minSampleIndexZ " << minRow << " maxSampleIndexZ " << maxRow << std::endl;
    }

    // The last pass changed the slowness after its times were computed, so the shot is fired again
    // before the final errors are printed. A positive error means the modelled time is too short.
    p.MaxValidX = M0;
    p.fireShot(0, false, false);
    for (int32_t i = 3; i <= lastPick; ++i) {
        p.MaxValidX = i;
        p.setReceiver_Z(0);
        std::cout << "VNS_Profile_Base_1D::update() " << " ix " << i << " error " << Picks->m_data[i] - p.ReceiverTime
                  << " Picks->get(ix) " << Picks->m_data[i] << " Profile->ReceiverTime " << p.ReceiverTime << "\n";
    }
    std::cout << std::flush;
    p.MaxValidX = M0;
}

} // namespace Velmora
