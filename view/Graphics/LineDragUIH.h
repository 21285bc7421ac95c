#pragma once

// A line dragged with the left button: reported on every move and once on a release that moved
// more than 12 pixels.

#include "Graphics/DragSpan.h"
#include "Graphics/UIH.h"

namespace Velmora {

class Line;

class LineDragUIH : public UIH, public DragSpan {
    Q_OBJECT
public:
    LineDragUIH();

    std::string description() override { return "LineDragUIH"; }
    bool update() override;
    void restart() override { m_Dragging = false; }
    void draw(QPainter& painter, std::shared_ptr<Viewport2D> viewport, std::shared_ptr<Painter_ColorArray> colors) override;

    std::shared_ptr<Line> line();
    double getLength();

    bool m_Dragging = false;
    QPen m_Pen;
};

} // namespace Velmora
