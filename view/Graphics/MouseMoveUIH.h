#pragma once

// Tracks the pointer over a plot; optionally draws a horizontal line through it.

#include "Graphics/UIH.h"

namespace Velmora {

class MouseMoveUIH : public UIH {
    Q_OBJECT
public:
    MouseMoveUIH();

    std::string description() override { return "MouseMoveUIH"; }
    bool update() override;
    void draw(QPainter& painter, std::shared_ptr<Viewport2D> viewport, std::shared_ptr<Painter_ColorArray> colors) override;

    bool m_LeftDown = false;
    int m_PixelX = 0;
    int m_PixelY = 0;
    double m_WorldX = 0.0;
    double m_WorldY = 0.0;
    bool m_Outside = false;
    bool m_ShowText = false;
    bool m_ShowLine = false;
    QPen m_Pen;
    QBrush m_Brush;
};

} // namespace Velmora
