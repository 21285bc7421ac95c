/*
 * Computes the travel time of one straight piece of a path from four velocity samples.
 * setEndPoints() comes first, as it fixes direction, length and sample positions; the caller then
 * fills the sample cell indices, and setVelocity() reads the arrays at those cells.
 */
#include "DelayTime/DT_LineSegment.h"

#include "Shared/Arrays/Array_Float_2D.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {
// Samples outside the array read the nearest edge cell, silently: a path may leave the grid.
double edgeRead(const std::shared_ptr<Array_Float_2D>& array, int32_t i, int32_t j)
{
    // The 0 returned here leads to a mean velocity of 0 and so to the -9999 time.
    if (!array || array->m_length1 < 1 || array->m_length2 < 1)
        return 0;
    i = std::clamp(i, 0, array->m_length1 - 1);
    j = std::clamp(j, 0, array->m_length2 - 1);
    return array->m_data[i][j];
}
} // namespace

void DT_LineSegment::setEndPoints(double x1, double y1, double x2, double y2)
{
    m_x1 = x1;
    m_y1 = y1;
    m_x2 = x2;
    m_y2 = y2;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    for (int k = 0; k < 4; ++k) {
        // Samples sit at the middles of four equal quarters: from 0 to 100 they fall at 12.5,
        // 37.5, 62.5 and 87.5.
        m_sampleX[k] = x1 + (k + 0.5) * dx / 4;
        m_sampleY[k] = y1 + (k + 0.5) * dy / 4;
    }
    m_angle = std::atan2(dy, dx);
    m_length = std::sqrt(dx * dx + dy * dy);
}

void DT_LineSegment::setVelocity(std::shared_ptr<Array_Float_2D> velocity, std::shared_ptr<Array_Float_2D> magnitude,
                                 std::shared_ptr<Array_Float_2D> azimuth)
{
    // Both arrays are needed; with one alone the correction factor stays 1.
    const bool anisotropy = magnitude && azimuth;
    double sum = 0;
    for (int k = 0; k < 4; ++k) {
        const double v = edgeRead(velocity, m_sampleIX[k], m_sampleIY[k]);
        const double m = anisotropy ? edgeRead(magnitude, m_sampleIX[k], m_sampleIY[k]) : 0.0;
        const double a = anisotropy ? edgeRead(azimuth, m_sampleIX[k], m_sampleIY[k]) : 0.0;
        m_sampleVelocity[k] = v;
        m_sampleMagnitude[k] = m;
        m_sampleAzimuth[k] = a;
        // The magnitude is a percentage and the angles are radians. With v 2000 and m 5, a segment
        // along the azimuth gets 2100 and one across it 1900; the doubled angle makes opposite
        // directions equal.
        m_sampleEffective[k] = v * (1.0 + 0.01 * m * std::cos(2.0 * (m_angle - a)));
        sum += m_sampleEffective[k];
    }
    m_meanVelocity = sum / 4;
    // A segment without a usable velocity has no time; the path reports -9999 for it.
    m_time = m_meanVelocity > 0 ? 1000.0 * m_length / m_meanVelocity : -9999.0;
}

} // namespace Velmora
