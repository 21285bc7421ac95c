#pragma once

// A line dragged with the left button: reported on every move and once on a release that moved
// more than 12 pixels.

#include "Graphics/UIH.h"

namespace Velmora {

class Line;

class LineDragUIH : public UIH {
    Q_OBJECT
public:
    LineDragUIH();

    std::string description() override { return "LineDragUIH"; }
    bool update() override;
    void restart() override { m_Dragging = false; }
    void draw(QPainter& painter, std::shared_ptr<Viewport2D> viewport, std::shared_ptr<Painter_ColorArray> colors) override;

    std::shared_ptr<Line> line();
    double getLength();

    int m_StartPixelX = 0;
    int m_StartPixelY = 0;
    int m_EndPixelX = 0;
    int m_EndPixelY = 0;
    double m_StartX = 0.0;
    double m_StartY = 0.0;
    double m_EndX = 0.0;
    double m_EndY = 0.0;
    bool m_Dragging = false;
    QPen m_Pen;
};

} // namespace Velmora
