#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class Buffer;
class Gather;
class MoveoutTrendData_Location;

// A moveout trend: picked positions, each a time-distance curve, turned into a first-break time
// for any map position and distance by distance-weighted averaging of the positions holding
// points. Used to cut windows of samples around the trend time of every trace.
class MoveoutTrendData {
public:
    MoveoutTrendData();
    // A wrong magic leaves the trend empty without a report; a bad version or a count larger
    // than the bytes left is reported and leaves it empty.
    explicit MoveoutTrendData(const std::shared_ptr<Buffer>& buffer);
    ~MoveoutTrendData();

    MoveoutTrendData(const MoveoutTrendData&) = delete;
    MoveoutTrendData& operator=(const MoveoutTrendData&) = delete;

    void serialize(const std::shared_ptr<Buffer>& buffer) const;
    // Locations holding at least one point.
    int numValid() const;
    // ms; −9999 without a valid location.
    double getTime(double x, double y, double offset, double azimuth) const;
    // Every trace becomes sampleCount samples at sampleInterval from windowStart around its trend
    // time (cubic); "Pick…" headers of "Trace" move into the window frame, "Pick_Back3" gets the
    // window start on the trace's own axis. Nothing changes without a valid location.
    void createWindowedGather(std::shared_ptr<Gather> gather, double windowStart, double sampleInterval,
                              int sampleCount);

    static constexpr int32_t Magic = 5438989;
    static constexpr int32_t Version = 1000;

    std::vector<std::shared_ptr<MoveoutTrendData_Location>> m_locations;
    std::shared_ptr<MoveoutTrendData_Location> m_current;
};

} // namespace Velmora
