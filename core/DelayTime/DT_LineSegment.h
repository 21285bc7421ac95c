#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Float_2D;

// One piece of a straight refractor path, sampled at four points; its time uses the mean of the
// four anisotropy-corrected velocities along the segment's own direction.
class DT_LineSegment {
public:
    void setEndPoints(double x1, double y1, double x2, double y2);
    void setVelocity(std::shared_ptr<Array_Float_2D> velocity, std::shared_ptr<Array_Float_2D> magnitude,
                     std::shared_ptr<Array_Float_2D> azimuth);

    double m_x1 = 0;
    double m_y1 = 0;
    double m_x2 = 0;
    double m_y2 = 0;
    double m_length = 0;
    double m_angle = 0;
    double m_meanVelocity = 0;
    double m_time = 0;
    double m_sampleX[4] = {0, 0, 0, 0};
    double m_sampleY[4] = {0, 0, 0, 0};
    int32_t m_sampleIX[4] = {0, 0, 0, 0};
    int32_t m_sampleIY[4] = {0, 0, 0, 0};
    double m_sampleVelocity[4] = {0, 0, 0, 0};
    double m_sampleMagnitude[4] = {0, 0, 0, 0};
    double m_sampleAzimuth[4] = {0, 0, 0, 0};
    double m_sampleEffective[4] = {0, 0, 0, 0};
};

} // namespace Velmora
