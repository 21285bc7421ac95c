#pragma once

#include <memory>
#include <vector>

namespace Velmora {

class Array_Float_1D;
class Event;

// Lists the positive local maxima of a sampled trace as events with sub-sample positions
// (the vertex of the parabola through each peak and its neighbours).
class Tools_Array_Float_1D {
public:
    Tools_Array_Float_1D();

    void computePeakEvents();
    void computeAllEvents();

    // Whether value is a local maximum between its neighbours: above one and at least the
    // other, so both samples of a two-sample flat top count. NaN anywhere is no peak.
    static bool isPeak(float left, float value, float right)
    {
        return (value > left && value >= right) || (value >= left && value > right);
    }

    std::shared_ptr<Array_Float_1D> m_array;
    float m_startTime = 0.0f;      // ms, time of the first sample
    float m_sampleInterval = 4.0f; // ms
    std::vector<std::shared_ptr<Event>> m_events;
};

} // namespace Velmora
