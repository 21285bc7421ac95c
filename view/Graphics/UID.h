#pragma once

// The event record a plot shares with its interaction handlers. The event pointers are valid only
// during the handler calls of one event; positions stay from the last pointer event.

class QEvent;
class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace Velmora {

struct UID {
    enum UIDType {
        KeyPressed = 0,
        KeyReleased = 1,
        MousePressed = 2,
        MouseMoved = 3,
        MouseReleased = 4,
        Wheel = 5,
        DoubleClick = 6,
        Enter = 7,
        Leave = 8
    };

    bool Ctrl = false;
    bool Shift = false;
    QEvent* pEvent = nullptr;
    QKeyEvent* pKeyEvent = nullptr;
    QMouseEvent* pMouseEvent = nullptr;
    QWheelEvent* pWheelEvent = nullptr;
    UIDType Which = KeyPressed;
    int PixelX = 0;
    int PixelY = 0;
    double WorldX = 0.0;
    double WorldY = 0.0;
};

} // namespace Velmora
