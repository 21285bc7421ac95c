#pragma once

#include "DelayTime/DTGA_Entry.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Gather;
class Model_DT;

// Checks the map position of one shot or station against a solved delay-time model: from the
// first breaks of its gather and the far ends' delays and velocities it estimates where the point
// should lie. The geometry windows set the gather, model and pick name, call recompute() and read
// the public results.
class DelayTimeGeometryAnalysis {
public:
    DelayTimeGeometryAnalysis() = default;

    void recompute();
    void initial_analysis();

    bool m_valid = false;
    std::string m_message;
    int32_t m_usedCount = 0;
    std::vector<std::shared_ptr<DTGA_Entry>> m_pool;
    std::vector<std::shared_ptr<DTGA_Entry>> m_used;
    int32_t m_initialCount = 0;
    std::vector<std::shared_ptr<DTGA_Entry>> m_initialPool;
    std::vector<std::shared_ptr<DTGA_Entry>> m_initialUsed;
    std::string m_plane;
    std::string m_otherPlane;
    int64_t m_id = 0;
    std::string m_pickName = "Pick_User";
    double m_initialX = 0;
    double m_initialY = 0;
    double m_x = 0;
    double m_y = 0;
    double m_estimateX = 0;
    double m_estimateY = 0;
    double m_movedX = 0;
    double m_movedY = 0;
    double m_shiftX = 0;
    double m_shiftY = 0;
    std::shared_ptr<Gather> m_gather;
    std::shared_ptr<Model_DT> m_model;

private:
    // Fills records at the trial position (x, y) from the pool into `used`; returns the largest
    // branch used (0 when none).
    int32_t select(double x, double y, std::vector<std::shared_ptr<DTGA_Entry>>& pool,
                   std::vector<std::shared_ptr<DTGA_Entry>>& used);
};

} // namespace Velmora
