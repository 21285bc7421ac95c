#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace Velmora {

class Array_Float_1D;
class Buffer;
class DataStore;
class Grid3D;
class Partial3D_Float;
class SimpleVolumeModel;
class TomoVNS;

// A regular volume on a bin grid: per named property one column of equally spaced samples per
// valid bin (sample k at m_topCoord − k × m_sampleInterval). Built in memory column by column,
// saved and read back, sampled at a map position and imported into a model. A volume read from
// a damaged file is empty (no bins, zero sizes) and answers every call with an empty result.
class SimpleVolume {
public:
    SimpleVolume(std::shared_ptr<Grid3D> grid, double topCoord, int sampleCount, double sampleInterval);
    explicit SimpleVolume(const std::string& path);
    ~SimpleVolume();

    SimpleVolume(const SimpleVolume&) = delete;
    SimpleVolume& operator=(const SimpleVolume&) = delete;

    // ---- columns and properties -------------------------------------------------------------
    void insert(int inlineNumber, int crosslineNumber, std::shared_ptr<Array_Float_1D> samples, const std::string& name);
    // Created when absent, with a zero-filled column at every valid bin; null for an empty volume.
    std::shared_ptr<Partial3D_Float> threeD_Get(const std::string& name);
    std::vector<std::string> threeD_List();
    void threeD_Remove(const std::string& name);

    // ---- sampling -----------------------------------------------------------------------------
    // The column of the bin at (x, y); null outside the grid, on an unmarked bin or without the property.
    std::shared_ptr<Array_Float_1D> interpolate(double x, double y, const std::string& name);
    // Fills the model's property from this volume's "Velocity" (1000 / value for "Slowness",
    // value × scalar otherwise); nodes without a column here are gap-filled from the others.
    void interpolate(const std::shared_ptr<SimpleVolumeModel>& model, const std::string& name, float scalar);
    // The same import into a VNS model (its grid and named arrays).
    void interpolate(const std::shared_ptr<TomoVNS>& model, const std::string& name, float scalar);

    // ---- record and file ----------------------------------------------------------------------
    void save(const std::string& path);
    void serialize(const std::shared_ptr<Buffer>& buffer);
    void deserialize(const std::shared_ptr<Buffer>& buffer);

    static constexpr int32_t Magic = 9853450;
    static constexpr int32_t Version = 1;
    static constexpr uint64_t FileBufferBytes = 100000;

    bool m_creatingNewVolume = true;
    std::recursive_mutex m_mutex;
    std::shared_ptr<DataStore> m_options;
    std::shared_ptr<Grid3D> m_grid;
    double m_topCoord = 0;
    double m_sampleInterval = 0;
    int32_t m_sampleCount = 0;
    std::map<std::string, std::shared_ptr<Partial3D_Float>> m_properties;

private:
    // An empty volume: empty grid, zero sizes, no properties.
    void makeEmpty();
    // Whether the grid has bins and the columns have samples.
    bool hasBins() const;
};

} // namespace Velmora
