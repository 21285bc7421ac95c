#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class VerticalProfile_Location;

// Vertical profiles taken from a velocity model, kept together in one file. Nothing is written
// before save; reading builds the collection whole from its file.
class VerticalProfile_Collection {
public:
    VerticalProfile_Collection(const std::string& name, const std::string& path, int sampleCount,
                               double sampleInterval);
    explicit VerticalProfile_Collection(const std::string& path);
    ~VerticalProfile_Collection();

    std::shared_ptr<VerticalProfile_Location> add(double x, double y, double z);
    // The nearest profile (the first of equally near ones), its m_distance set; null when none.
    std::shared_ptr<VerticalProfile_Location> nearest(double x, double y);
    void save();

    std::string m_name;
    std::string m_path;
    int32_t m_sampleCount = 0;
    double m_sampleInterval = 0;
    std::vector<std::shared_ptr<VerticalProfile_Location>> m_locations;

    static constexpr int32_t Magic = 1004487;
    static constexpr int32_t Version = 1000;
};

} // namespace Velmora
