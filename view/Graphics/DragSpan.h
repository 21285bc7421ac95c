#pragma once

// The two ends of a dragged gesture, in pixels and in world coordinates, as the handlers that
// draw one keep them in their public fields.

namespace Velmora {

struct UID;

class DragSpan {
public:
    int m_StartPixelX = 0;
    int m_StartPixelY = 0;
    int m_EndPixelX = 0;
    int m_EndPixelY = 0;
    double m_StartX = 0.0;
    double m_StartY = 0.0;
    double m_EndX = 0.0;
    double m_EndY = 0.0;

protected:
    // Both ends at the event's position.
    void startAt(const UID& d);
    // The end at the event's position.
    void endAt(const UID& d);
};

} // namespace Velmora
