#pragma once

// Reports left and middle button presses over a plot; the right button is left to zooming.

#include "Graphics/UIH.h"

namespace Velmora {

class MouseClickUIH : public UIH {
    Q_OBJECT
public:
    MouseClickUIH() = default;
    static std::shared_ptr<MouseClickUIH> instance();

    std::string description() override { return "MouseClickUIH"; }
    bool update() override;
    void draw(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>) override {}

    int m_PixelX = 0;
    int m_PixelY = 0;
    double m_WorldX = 0.0;
    double m_WorldY = 0.0;
    bool m_Left = false;
    bool m_Middle = false;
    bool m_Shift = false;
    bool m_Ctrl = false;
};

} // namespace Velmora
