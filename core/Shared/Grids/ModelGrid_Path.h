#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

// One sampled point of a straight path across a model grid: its world position, the node
// cell it falls in and that cell's bilinear weights.
class ModelGrid_PathPoint {
public:
    bool m_inside = false;
    bool m_covered = false;
    double m_x = 0;
    double m_y = 0;
    float m_weightLowX = 0;
    float m_weightHighX = 0;
    float m_weightLowY = 0;
    float m_weightHighY = 0;
    int32_t m_lowerIndexX = 0;
    int32_t m_upperIndexX = 0;
    int32_t m_lowerIndexY = 0;
    int32_t m_upperIndexY = 0;
};

// A straight path across a model grid, owned by its caller and filled by
// ModelGrid::path_create. The owner sets m_step first; m_points only grows, so one path object
// serves many segments without reallocating.
class ModelGrid_Path {
public:
    bool m_valid = false;
    int32_t m_count = 0;
    double m_step = 1;
    double m_length = 0;
    double m_coveredLength = 0;
    double m_angle = 0;
    std::vector<std::shared_ptr<ModelGrid_PathPoint>> m_points;
};

} // namespace Velmora
