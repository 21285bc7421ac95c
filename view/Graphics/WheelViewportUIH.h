#pragma once

// Reports wheel turns over a plot with the pointer's world position and whether Shift is down.

#include "Graphics/UIH.h"

namespace Velmora {

class WheelViewportUIH : public UIH {
    Q_OBJECT
public:
    WheelViewportUIH() = default;

    std::string description() override { return "WheelViewportUIH"; }
    bool update() override;
    void draw(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>) override {}

    double m_WorldX = 0.0;
    double m_WorldY = 0.0;
    int m_Delta = 0;
    bool m_ShiftDown = false;
};

} // namespace Velmora
