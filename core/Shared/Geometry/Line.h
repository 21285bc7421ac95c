#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Buffer;
class Gather;

// A straight segment between two map points: the profile line of profile and stack windows.
// distanceFromLine leaves its results in m_projection and m_distance, which callers read.
class Line {
public:
    Line(double x1, double y1, double x2, double y2);
    // Reads a line record at the cursor; another magic or version gives (0,0)–(0,0).
    explicit Line(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer);

    // Length and angle from the end points.
    void compute();

    // Both ends move by fraction × length along the line.
    void moveParallel(double fraction);
    // Both ends move by distance to the left of the direction from the first point to the second.
    void movePerp(double distance);

    // The point's position along the line as a fraction of the segment (unbounded) and its
    // distance from the infinite line; a segment shorter than 0.1 measures from its start.
    void distanceFromLine(double x, double y);

    // The map position at distance d from the start, along the segment.
    double x_usingDistance(double d);
    double y_usingDistance(double d);

    // Clones of the gather's traces whose midpoint lies closer than maxDistance to the line
    // (and, with withinSegment, projects onto the segment itself), sorted by their position
    // along the line. Every visited trace of the source gets that position in its
    // ("Trace", "Projection") header.
    std::shared_ptr<Gather> createFilteredGather(const std::shared_ptr<Gather>& gather, double maxDistance,
                                                 bool withinSegment);

    static constexpr int32_t Magic = 567011;
    static constexpr int32_t Version = 1;

    double m_x1 = 0.0;
    double m_y1 = 0.0;
    double m_x2 = 0.0;
    double m_y2 = 0.0;
    double m_length = 0.0;
    double m_angle = 0.0;
    double m_projection = 0.0;
    double m_distance = 0.0;
};

} // namespace Velmora
