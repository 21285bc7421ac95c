/*
 * Cuts a straight path into equal segments and adds up their travel times. prepare() must run
 * first: it places the segments and assigns their samples to grid cells, after which setVelocity()
 * can be called repeatedly with different arrays for the same path.
 */
#include "DelayTime/DT_RayPath.h"

#include "Shared/Base/Errors.h"
#include "Shared/Grids/ModelGrid.h"

#include <cmath>

namespace Velmora {

namespace {
const char* const kFile = "DT_RayPath.cpp";

// Caps the number of segments so that a tiny segment length on a long path cannot exhaust memory.
constexpr double kMaxSegments = 10000000.0;
} // namespace

void DT_RayPath::prepare(double x1, double y1, double x2, double y2, std::shared_ptr<ModelGrid> grid,
                         double segmentLength)
{
    m_x1 = x1;
    m_y1 = y1;
    m_x2 = x2;
    m_y2 = y2;
    m_dx = x2 - x1;
    m_dy = y2 - y1;
    m_length = std::sqrt(m_dx * m_dx + m_dy * m_dy);
    m_angle = std::atan2(m_dy, m_dx);
    // Cleared before the checks, so rejected input leaves a path with no segments, for which
    // setVelocity() gives time 0 and does not reuse the earlier path.
    m_time = 0;
    m_segmentCount = 0;
    m_segmentLength = 0;
    // Written as a negation so that NaN is rejected along with zero and negative lengths.
    if (!(segmentLength > 0)) {
        Errors::handle("DT_RayPath::prepare segment length must be above 0", __LINE__, kFile);
        return;
    }
    if (!grid || !(grid->nodeSpacingH() > 0)) {
        Errors::handle("DT_RayPath::prepare no grid", __LINE__, kFile);
        return;
    }
    // The extra one keeps segments shorter than the requested length and gives a zero-length path
    // one segment. Length 1050 with 100 requested gives 11 segments of about 95.5.
    const double count = std::floor(m_length / segmentLength) + 1.0;
    if (!(count <= kMaxSegments)) {
        Errors::handle("DT_RayPath::prepare too many segments", __LINE__, kFile);
        return;
    }
    m_segmentCount = static_cast<int32_t>(count);
    m_segmentLength = m_length / m_segmentCount;
    while (m_segments.size() < static_cast<size_t>(m_segmentCount) + 4)
        m_segments.push_back(std::make_shared<DT_LineSegment>());

    const double s = grid->nodeSpacingH();
    // Pool entries from m_segmentCount upward may still hold an earlier, longer path, so loops
    // stop at the count and not at the pool size.
    for (int32_t k = 0; k < m_segmentCount; ++k) {
        auto& segment = *m_segments[static_cast<size_t>(k)];
        segment.setEndPoints(x1 + k * m_dx / m_segmentCount, y1 + k * m_dy / m_segmentCount,
                             x1 + (k + 1) * m_dx / m_segmentCount, y1 + (k + 1) * m_dy / m_segmentCount);
        for (int n = 0; n < 4; ++n) {
            const double dx = segment.m_sampleX[n] - grid->m_originX;
            const double dy = segment.m_sampleY[n] - grid->m_originY;
            // Turns the offset from the grid origin into the grid's axes and counts it in node
            // spacings. Adding 0.5 picks the nearest node: 2.6 becomes 3.1 and then 3. Indices
            // outside the array are clamped when the segment reads it.
            segment.m_sampleIX[n] = ModelGrid::truncate((dx * grid->m_cos + dy * grid->m_sin) / s + 0.5);
            segment.m_sampleIY[n] = ModelGrid::truncate((dy * grid->m_cos - dx * grid->m_sin) / s + 0.5);
        }
    }
}

void DT_RayPath::setVelocity(std::shared_ptr<Array_Float_2D> velocity, std::shared_ptr<Array_Float_2D> magnitude,
                             std::shared_ptr<Array_Float_2D> azimuth)
{
    double sum = 0;
    bool valid = true;
    for (int32_t k = 0; k < m_segmentCount; ++k) {
        auto& segment = *m_segments[static_cast<size_t>(k)];
        segment.setVelocity(velocity, magnitude, azimuth);
        // An unusable segment adds its -9999 to the sum, so the sum is meaningless then and the
        // flag replaces it below.
        if (!(segment.m_meanVelocity > 0))
            valid = false;
        sum += segment.m_time;
    }
    m_time = valid ? sum : -9999.0;
}

} // namespace Velmora
