#pragma once

#include <memory>
#include <vector>

namespace Velmora {

class CrudeRayCoverage;

// One partial ray coverage of a dataset build: rays are buffered here and added on a worker
// thread, so that several builders fill their own coverages without a lock.
class CrudeRayCoverage_Builder {
public:
    explicit CrudeRayCoverage_Builder(std::shared_ptr<CrudeRayCoverage> coverage);
    ~CrudeRayCoverage_Builder();

    CrudeRayCoverage_Builder(const CrudeRayCoverage_Builder&) = delete;
    CrudeRayCoverage_Builder& operator=(const CrudeRayCoverage_Builder&) = delete;

    // Adds every buffered ray in buffer order and empties the buffers.
    void update();

    std::shared_ptr<CrudeRayCoverage> m_coverage;
    std::vector<double> m_shotX;
    std::vector<double> m_shotY;
    std::vector<double> m_stationX;
    std::vector<double> m_stationY;
};

} // namespace Velmora
