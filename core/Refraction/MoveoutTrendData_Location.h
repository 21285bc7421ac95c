#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class Buffer;

// One picked position of a moveout trend: a piecewise-linear time-distance curve of points
// (distance, first-break time in ms) with strictly increasing distances.
class MoveoutTrendData_Location {
public:
    MoveoutTrendData_Location();
    // A wrong magic leaves the location empty without a report; a bad version or a count larger
    // than the bytes left is reported.
    explicit MoveoutTrendData_Location(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer) const;
    // Ignored when offset or time is 1 or less; replaces points within 5 of the offset.
    void add(double offset, double time);
    // Keeps the points below offset − tolerance or above offset + tolerance.
    void remove(double offset, double tolerance);
    double getTime(double offset, double azimuth) const;

    static constexpr int32_t Magic = 6767532;
    static constexpr int32_t VersionPlain = 1000;
    static constexpr int32_t Version = 1001;

    std::vector<double> m_offsets;
    std::vector<double> m_times;
    double m_x = 0;
    double m_y = 0;
    bool m_useAzimuth = false;
    double m_azimuth = 0;
    double m_azimuthMagnitude = 0;
};

} // namespace Velmora
