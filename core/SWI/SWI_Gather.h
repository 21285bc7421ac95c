#pragma once

#include "SWI/SWI_HeaderSlots.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class Array_Float_1D;
class Buffer;
class Gather;

// The traces of one shot position within a receiver-line gather.
class SWI_Gather_Collection {
public:
    SWI_Gather_Collection(double shotEasting, double shotNorthing) : m_shotEasting(shotEasting), m_shotNorthing(shotNorthing) {}

    double m_shotEasting = 0;
    double m_shotNorthing = 0;
    // Indices into the receiver-line gather.
    std::vector<int32_t> m_traces;
};

// A receiver-line gather for surface-wave analysis: the traces of several shots with the same
// eight headers as SWI_Shot_Gather, grouped into shot collections on demand. A record that fails
// its magic or version leaves m_gather null.
class SWI_Gather {
public:
    SWI_Gather(int sampleCount, double sampleInterval);
    explicit SWI_Gather(const std::shared_ptr<Buffer>& buffer);

    void add_trace(double shotE, double shotN, double shotZ, double stationE, double stationN, double stationZ,
                   double offset, double azimuth, const std::shared_ptr<Array_Float_1D>& samples);
    void prep_index();
    void serialize(const std::shared_ptr<Buffer>& buffer);
    // Groups the traces by shot position (closer than 1.0 in both easting and northing) and
    // prints one line per collection.
    void generate_shot_collections();

    static constexpr int32_t Magic = 7757110;
    static constexpr int32_t Version = 1000;

    // Kept with their record positions; nothing sets them.
    int32_t m_value1 = 0;
    int32_t m_value2 = 0;
    std::shared_ptr<Gather> m_gather;
    SWI_HeaderSlots m_slots;
    std::vector<std::shared_ptr<SWI_Gather_Collection>> m_collections;
};

// The index entry of a stored receiver-line gather. A wrong magic or version is reported and
// leaves every field 0.
class SWI_Gather_Info {
public:
    SWI_Gather_Info(int value1, int value2);
    explicit SWI_Gather_Info(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer);

    static constexpr int32_t Magic = 4982022;
    static constexpr int32_t Version = 1000;

    int32_t m_value1 = 0;
    int32_t m_value2 = 0;
    int64_t m_long1 = 0;
    int64_t m_long2 = 0;
    int64_t m_long3 = 0;
};

} // namespace Velmora
