/*
 * Builds an event from its four values, stored as given without checks.
 */
#include "Shared/Arrays/Event.h"

namespace Velmora {

Event::Event(int32_t index, float position, float time, float amplitude)
    : m_index(index)
    , m_position(position)
    , m_time(time)
    , m_amplitude(amplitude)
{
}

} // namespace Velmora
