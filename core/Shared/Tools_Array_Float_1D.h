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

    std::shared_ptr<Array_Float_1D> m_array;
    float m_startTime = 0.0f;      // ms, time of the first sample
    float m_sampleInterval = 4.0f; // ms
    std::vector<std::shared_ptr<Event>> m_events;
};

} // namespace Velmora
