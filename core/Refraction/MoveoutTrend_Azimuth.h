#pragma once

#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

namespace Velmora {

class Buffer;
class DataStore;
class Gather;
class MoveoutTrend_Azimuth_Location;

// The azimuth-dependent first-break trend: per map position a cloud of observations, blended by
// kernels in distance and azimuth, positions blended by distance. Five kernel settings live in
// m_options. Only applyShifts takes the mutex.
class MoveoutTrend_Azimuth {
public:
    MoveoutTrend_Azimuth();
    explicit MoveoutTrend_Azimuth(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer);
    std::shared_ptr<MoveoutTrend_Azimuth> clone();
    void prepLocationOptions();
    std::shared_ptr<MoveoutTrend_Azimuth_Location> get(int index);
    std::shared_ptr<MoveoutTrend_Azimuth_Location> add(double x, double y, double radius);
    void remove(double x, double y);
    double getTime(double x, double y, double offset, double azimuth, bool prepare);
    // Distance units per second; 1000 without locations or where the time does not rise.
    double getVelocity(double x, double y, double offset, double azimuth);
    void applyShifts(const std::shared_ptr<Gather>& gather, bool useCdp, bool useShot, bool useStation);
    void createWindowedGather(const std::shared_ptr<Gather>& gather, double windowStart, double sampleInterval,
                              int sampleCount, bool useCdp, bool useShot, bool useStation);

    std::recursive_mutex m_mutex;
    std::vector<std::shared_ptr<MoveoutTrend_Azimuth_Location>> m_locations;
    std::shared_ptr<MoveoutTrend_Azimuth_Location> m_current;
    std::shared_ptr<DataStore> m_options;

    static constexpr int32_t Magic = 10293444;
    static constexpr int32_t Version = 1000;
};

} // namespace Velmora
