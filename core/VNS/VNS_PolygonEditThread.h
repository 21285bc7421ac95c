#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Polygon;
class TomoVNS;

// The polygon edit of one node level: the nodes on the kept side of the polygon are gap-filled
// over the grid and each node on the edited side takes the radius-3 mean of the result. Works on
// its own polygon and grid copies and writes only its own level.
class VNS_PolygonEditThread {
public:
    VNS_PolygonEditThread(int32_t level, TomoVNS* model, const std::string& name, bool inside, bool outside,
                          const std::shared_ptr<Polygon>& polygon);

    void run();

    TomoVNS* m_model = nullptr;
    std::string m_name;
    int32_t m_level = 0;
    bool m_inside = false;
    bool m_outside = false;
    std::shared_ptr<Polygon> m_polygon;
    // Nodes edited by the last run.
    int64_t m_updateCount = 0;
};

} // namespace Velmora
