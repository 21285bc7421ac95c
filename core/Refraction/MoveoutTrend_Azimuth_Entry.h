#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Buffer;

// One first-break observation of an azimuthal trend: distance, time (ms) and azimuth (0 .. pi).
class MoveoutTrend_Azimuth_Entry {
public:
    MoveoutTrend_Azimuth_Entry();
    // Reads a record at the cursor; a bad one (an azimuth that is not finite among them) is
    // reported and leaves the entry all zero, m_readOk false.
    explicit MoveoutTrend_Azimuth_Entry(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer);
    std::shared_ptr<MoveoutTrend_Azimuth_Entry> clone();

    double m_offset = 0;
    double m_time = 0;
    double m_azimuth = 0;
    // Where a plot last drew the entry, for finding it under the mouse; not part of the record.
    int32_t m_pixelX = -999999;
    int32_t m_pixelY = -999999;
    bool m_readOk = true;

    static constexpr int32_t Magic = 343571;
    static constexpr int32_t Version = 1000;
};

} // namespace Velmora
