#pragma once

// Reports key presses over a plot with the last pointer position.

#include "Graphics/UIH.h"

namespace Velmora {

class KeyClickUIH : public UIH {
    Q_OBJECT
public:
    KeyClickUIH() = default;

    std::string description() override { return "KeyClickUIH"; }
    bool update() override;
    void draw(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>) override {}

    int m_PixelX = 0;
    int m_PixelY = 0;
    double m_WorldX = 0.0;
    double m_WorldY = 0.0;
    int m_Key = 0;
    bool m_Ctrl = false;
    bool m_Shift = false;
};

} // namespace Velmora
