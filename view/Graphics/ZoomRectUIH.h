#pragma once

// The rubber-band rectangle of zooming, dragged with the right button by default.

#include "Graphics/DragSpan.h"
#include "Graphics/UIH.h"

namespace Velmora {

class ZoomRectUIH : public UIH, public DragSpan {
    Q_OBJECT
public:
    ZoomRectUIH();

    std::string description() override { return "ZoomRectUIH"; }
    bool update() override;
    void restart() override { m_Active = false; }
    void draw(QPainter& painter, std::shared_ptr<Viewport2D> viewport, std::shared_ptr<Painter_ColorArray> colors) override;

    // Too small to zoom to: the listener shows all data instead.
    bool unzoom();

    bool m_Active = false;
    QPen m_Pen;
    int m_Button = Qt::RightButton;
};

} // namespace Velmora
