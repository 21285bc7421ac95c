#pragma once

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Buffer;
class Gather;
class MoveoutTrendData_Location;

// The first-break trend of a survey: hand-picked time-distance curves at map positions, blended
// by distance for any position. Used to flatten gathers, cut windows around the trend and
// discard picks far from it.
class MoveoutTrendData {
public:
    MoveoutTrendData();
    explicit MoveoutTrendData(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer);
    std::shared_ptr<MoveoutTrendData> clone();
    void clear();
    int numValid();
    double maxDistance();
    std::shared_ptr<MoveoutTrendData_Location> get(int index);
    std::shared_ptr<MoveoutTrendData_Location> add(double x, double y, double radius);
    void remove(double x, double y);
    double getTime(double x, double y, double offset, double azimuth);
    double getVelocity(double x, double y, double offset, double azimuth);
    void applyShifts(const std::shared_ptr<Gather>& gather, bool useCdp, bool useShot, bool useStation);
    int killPicks(const std::shared_ptr<Gather>& gather, const std::string& pickColumn, double maxDifference);
    void save_csv(const std::string& path);
    void read_csv(const std::string& path);
    void createWindowedGather(const std::shared_ptr<Gather>& gather, double windowStart, double sampleInterval,
                              int sampleCount);

    std::vector<std::shared_ptr<MoveoutTrendData_Location>> m_locations;
    std::shared_ptr<MoveoutTrendData_Location> m_current;

    static constexpr int32_t Magic = 5438989;
    static constexpr int32_t Version = 1000;
};

} // namespace Velmora
