#pragma once

#include "DelayTime/DT_LineSegment.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class Array_Float_2D;
class ModelGrid;

// A straight shot-to-station refractor path cut into equal segments of about a given length,
// each sampled at four points on the model grid. The segment pool only grows, so one path object
// serves many paths without reallocating.
class DT_RayPath {
public:
    void prepare(double x1, double y1, double x2, double y2, std::shared_ptr<ModelGrid> grid, double segmentLength);
    // Time of the last prepared path: the sum of its segments' times, or -9999 when a segment
    // has no usable velocity.
    void setVelocity(std::shared_ptr<Array_Float_2D> velocity, std::shared_ptr<Array_Float_2D> magnitude,
                     std::shared_ptr<Array_Float_2D> azimuth);

    double m_x1 = 0;
    double m_y1 = 0;
    double m_x2 = 0;
    double m_y2 = 0;
    double m_dx = 0;
    double m_dy = 0;
    double m_length = 0;
    double m_angle = 0;
    double m_segmentLength = 0;
    double m_time = 0;
    int32_t m_segmentCount = 0;
    std::vector<std::shared_ptr<DT_LineSegment>> m_segments;
};

} // namespace Velmora
