/*
 * Copies an event's pixel and world position into the ends of a drag, a new start also collapsing
 * the end onto itself.
 */
#include "Graphics/DragSpan.h"

#include "Graphics/UID.h"

namespace Velmora {

void DragSpan::startAt(const UID& d)
{
    m_StartPixelX = d.PixelX;
    m_StartPixelY = d.PixelY;
    m_StartX = d.WorldX;
    m_StartY = d.WorldY;
    endAt(d);
}

void DragSpan::endAt(const UID& d)
{
    m_EndPixelX = d.PixelX;
    m_EndPixelY = d.PixelY;
    m_EndX = d.WorldX;
    m_EndY = d.WorldY;
}

} // namespace Velmora
