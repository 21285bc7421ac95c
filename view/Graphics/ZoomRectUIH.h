#pragma once

// The rubber-band rectangle of zooming, dragged with the right button by default.

#include "Graphics/UIH.h"

namespace Velmora {

class ZoomRectUIH : public UIH {
    Q_OBJECT
public:
    ZoomRectUIH();

    std::string description() override { return "ZoomRectUIH"; }
    bool update() override;
    void restart() override { m_Active = false; }
    void draw(QPainter& painter, std::shared_ptr<Viewport2D> viewport, std::shared_ptr<Painter_ColorArray> colors) override;

    // Too small to zoom to: the listener shows all data instead.
    bool unzoom();

    int m_StartPixelX = 0;
    int m_StartPixelY = 0;
    int m_EndPixelX = 0;
    int m_EndPixelY = 0;
    double m_StartX = 0.0;
    double m_StartY = 0.0;
    double m_EndX = 0.0;
    double m_EndY = 0.0;
    bool m_Active = false;
    QPen m_Pen;
    int m_Button = Qt::RightButton;
};

} // namespace Velmora
