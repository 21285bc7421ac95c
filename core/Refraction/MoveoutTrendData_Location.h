#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Double_1D;
class Buffer;
class Gather;

// One picked position of a moveout trend: a piecewise-linear first-break curve of (offset, time)
// points, offsets strictly increasing and every value above 1.
class MoveoutTrendData_Location {
public:
    MoveoutTrendData_Location();
    // Reads a record at the cursor; m_readOk is false when it was not a good record.
    explicit MoveoutTrendData_Location(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer);
    void add(double offset, double time);
    void remove(double offset, double tolerance);
    void remove_nearest(double offset);
    void clear();
    void prepTemp();
    double getTime(double offset, double azimuth);
    // Distance units per ms; 5000 without points or when the curve does not rise.
    double getVelocity(double offset, double azimuth);
    void computeVelocityDelayTime();
    void applyShifts(const std::shared_ptr<Gather>& gather);
    void print(const std::string& label);
    void profile_compute(int nodeCount, double step, double maxOffset);

    std::vector<double> m_offsets;
    std::vector<double> m_times;
    std::vector<double> m_tempOffsets;
    std::vector<double> m_tempTimes;
    std::vector<double> m_velocities;
    std::vector<double> m_delayTimes;
    double m_x = 0;
    double m_y = 0;
    bool m_useAzimuth = false;
    double m_azimuth = 0;
    double m_azimuthMagnitude = 0;
    std::shared_ptr<Array_Double_1D> m_profile;
    double m_profileStep = 0;
    bool m_profileValid = false;
    bool m_readOk = true;

    static constexpr int32_t Magic = 6767532;
    static constexpr int32_t Version = 1001;
};

} // namespace Velmora
