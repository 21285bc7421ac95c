#pragma once

#include <cstdint>

namespace Velmora {

// One event of a sampled trace: the sample it was found at, its sub-sample position, its
// time and its amplitude.
class Event {
public:
    Event(int32_t index, float position, float time, float amplitude);

    int32_t m_index = 0;
    float m_position = 0.0f;
    float m_time = 0.0f;
    float m_amplitude = 0.0f;
};

} // namespace Velmora
