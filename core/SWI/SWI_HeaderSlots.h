#pragma once

#include <array>
#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Float_1D;
class Gather;

// The eight double headers that surface-wave gathers write for every trace, in their fixed
// order: shot easting, northing, elevation; station easting, northing, elevation; offset;
// azimuth. Both surface-wave gather forms keep one of these and refresh it after every change
// of their gather.
class SWI_HeaderSlots {
public:
    enum Slot : int32_t {
        ShotEasting = 0,
        ShotNorthing,
        ShotElevation,
        StationEasting,
        StationNorthing,
        StationElevation,
        Offset,
        Azimuth,
        Count
    };

    // The slots of the gather's dictionary, created as doubles where missing; a null gather
    // leaves every slot at -9999. Returns how many had to be created.
    int32_t prep(const std::shared_ptr<Gather>& gather);
    // prep for a gather just read: a stored gather with traces carries all eight headers (its
    // writer made them), so one that lacks any is reported as damaged. False then.
    bool prepStored(const std::shared_ptr<Gather>& gather, const char* source);
    // Appends a trace to the gather with a copy of the samples, its first sample at time0 (ms),
    // and the eight values in slot order.
    void append(Gather& gather, const std::array<double, Count>& values,
                const std::shared_ptr<Array_Float_1D>& samples, float time0 = 0) const;

    std::array<int32_t, Count> m_slot{-9999, -9999, -9999, -9999, -9999, -9999, -9999, -9999};
};

} // namespace Velmora
