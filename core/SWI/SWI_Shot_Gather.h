#pragma once

#include "SWI/SWI_HeaderSlots.h"

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Float_1D;
class Buffer;
class Gather;
class Line;

// One receiver side of one shot for surface-wave analysis: a gather whose traces carry the eight
// double headers of SWI_HeaderSlots, with the shot position and the midpoint (mean receiver
// position) that every surface-wave map distance uses. A record that fails its magic or version
// leaves m_gather null; callers test it.
class SWI_Shot_Gather {
public:
    SWI_Shot_Gather(int64_t shotId, bool side, int sampleCount, double sampleInterval);
    // Reads a record at the cursor; the traces come back sorted by offset.
    explicit SWI_Shot_Gather(const std::shared_ptr<Buffer>& buffer);

    void add_trace(double shotE, double shotN, double shotZ, double stationE, double stationN, double stationZ,
                   double offset, double azimuth, const std::shared_ptr<Array_Float_1D>& samples,
                   float time0 = 0);
    void prep_index();
    // The line from the shot to the farthest receiver; leaves the traces sorted by offset.
    std::shared_ptr<Line> approximate_line();
    void serialize(const std::shared_ptr<Buffer>& buffer);
    // A deep copy through the record: sums and weight restart as after reading.
    std::shared_ptr<SWI_Shot_Gather> clone();

    static constexpr int32_t Magic = 54638809;
    static constexpr int32_t Version = 1000;
    static constexpr double InitialWeight = 1e-10;

    // ---- stored ------------------------------------------------------------------------------
    int64_t m_shotId = 0;
    // True for the receivers at or after the trace nearest the shot.
    bool m_side = false;
    std::shared_ptr<Gather> m_gather;
    double m_midpointEasting = 0;
    double m_midpointNorthing = 0;
    double m_shotEasting = 0;
    double m_shotNorthing = 0;

    // ---- working values ----------------------------------------------------------------------
    SWI_HeaderSlots m_slots;
    double m_receiverEastingSum = 0;
    double m_receiverNorthingSum = 0;
    // Starts above 0 so that an empty gather's midpoint is 0, not a division by zero.
    double m_traceWeight = InitialWeight;
};

// The index entry of one stored shot gather: where its record lies in the shot-gather buffer.
class SWI_Shot_Gather_Info {
public:
    explicit SWI_Shot_Gather_Info(int64_t shotId);
    // A wrong magic or version is reported and leaves every field 0.
    explicit SWI_Shot_Gather_Info(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer);

    static constexpr int32_t Magic = 75461101;
    static constexpr int32_t Version = 1000;

    int64_t m_position = 0;
    int64_t m_length = 0;
    int64_t m_shotId = 0;
};

} // namespace Velmora
