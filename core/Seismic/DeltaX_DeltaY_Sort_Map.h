#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <utility>

namespace Velmora {

class Bounds;
class Buffer;

// The fold map of an offset-vector sort: traces counted per square bin of the offset plane
// (dx, dy). Bins are ordered by ix, then iy; the key packs iy in the high and ix in the low
// 32 bits, so the picking window can find the bin under the cursor.
class DeltaX_DeltaY_Sort_Map {
public:
    explicit DeltaX_DeltaY_Sort_Map(int32_t binSize);

    static std::shared_ptr<DeltaX_DeltaY_Sort_Map> instance(int32_t binSize);

    // Bin index of one offset component: rounded half away from zero, clamped to 32 bits.
    static int32_t binIndex(double d, int32_t binSize);

    // The key of the bin of (dx, dy); its indices become the last key.
    int64_t key(double dx, double dy);
    static int64_t key(int32_t ix, int32_t iy);

    void append(double dx, double dy);
    void append(const std::shared_ptr<DeltaX_DeltaY_Sort_Map>& other);

    void boundsX(const std::shared_ptr<Bounds>& bounds);
    void boundsY(const std::shared_ptr<Bounds>& bounds);
    void boundsC(const std::shared_ptr<Bounds>& bounds);

    // Record
    void serialize(const std::shared_ptr<Buffer>& buffer);
    bool deserialize(const std::shared_ptr<Buffer>& buffer);
    bool save(const std::string& path);
    bool read(const std::string& path);

    static constexpr int32_t Magic = 766009;
    static constexpr int32_t Version = 1000;

    int32_t m_binSize = 1;
    std::map<std::pair<int32_t, int32_t>, int64_t> m_map;
    int32_t m_lastX = 0;
    int32_t m_lastY = 0;
    int32_t m_minX = 0;
    int32_t m_maxX = 0;
    int32_t m_minY = 0;
    int32_t m_maxY = 0;
};

} // namespace Velmora
