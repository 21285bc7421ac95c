#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class Buffer;
class Gather;
class MoveoutTrend_Azimuth_Entry;

// One position of an azimuthal trend: a cloud of (distance, azimuth, time) observations and the
// kernel settings its trend copied into it (prepLocationOptions); the settings are not stored.
class MoveoutTrend_Azimuth_Location {
public:
    MoveoutTrend_Azimuth_Location();
    // Reads a record at the cursor; m_readOk is false when it was not a good record.
    explicit MoveoutTrend_Azimuth_Location(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer);
    void add(double offset, double azimuth, double time);
    void remove(double offset, double azimuth, double offsetSpacing, double azimuthSpacing);
    void prepTemp();
    double getTime(double offset, double azimuth);
    // Distance units per second; 10000 without entries or where the time does not rise.
    double getVelocity(double offset, double azimuth);
    void applyShifts(const std::shared_ptr<Gather>& gather);

    double m_x = 0;
    double m_y = 0;
    std::vector<std::shared_ptr<MoveoutTrend_Azimuth_Entry>> m_entries;
    std::vector<std::shared_ptr<MoveoutTrend_Azimuth_Entry>> m_tempEntries;
    double m_offsetScalar = 0;
    double m_offsetMinWeight = 0;
    double m_azimuthScalar = 0;
    double m_azimuthMinWeight = 0;
    double m_azimuthOffsetCutoff = 0;
    bool m_readOk = true;

    static constexpr int32_t Magic = 2009872;
    static constexpr int32_t Version = 1000;
};

} // namespace Velmora
