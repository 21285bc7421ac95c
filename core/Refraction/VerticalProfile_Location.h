#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>

namespace Velmora {

class Array_Float_1D;
class Bounds;
class Buffer;

// One vertical profile of a collection: a map point with a top elevation and named float arrays
// of one common length, sampled down the column.
class VerticalProfile_Location {
public:
    VerticalProfile_Location(double x, double y, double z, int sampleCount);
    // Reads a profile record at the cursor; m_readOk is false after a bad one (reported).
    explicit VerticalProfile_Location(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer);
    // The named array, made with the profile's sample count when it is new.
    std::shared_ptr<Array_Float_1D> array_get(const std::string& name);
    // Widens the range by the "Elevation" samples, as depths below the top when asDepth.
    void range_vert(const std::shared_ptr<Bounds>& range, bool asDepth);
    void range_horz(const std::shared_ptr<Bounds>& range, const std::string& name);

    double m_x = 0;
    double m_y = 0;
    double m_z = 0;
    int32_t m_sampleCount = 0;
    std::map<std::string, std::shared_ptr<Array_Float_1D>> m_arrays;
    double m_distance = 0;
    bool m_readOk = false;

    static constexpr int32_t Magic = 100987;
    static constexpr int32_t Version = 1000;
};

} // namespace Velmora
