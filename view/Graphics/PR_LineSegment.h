#pragma once

// One world segment in the overlay; drawn with the selected pen while selected.

#include "Graphics/PRInterface.h"

#include <QColor>
#include <QPen>

#include <string>

namespace Velmora {

class PR_LineSegment : public PRInterface {
    Q_OBJECT
public:
    PR_LineSegment();
    PR_LineSegment(double x1, double y1, double x2, double y2, QColor colour, float width);

    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    double distanceFromLine(double x, double y);
    // Distance from (x, y) to the segment (x1, y1)–(x2, y2); a segment shorter than 0.1 measures
    // to its first end.
    static double pointToSegment(double x, double y, double x1, double y1, double x2, double y2);

    QPen m_pen;
    QPen m_selectedPen;
    double m_x1 = 0.0;
    double m_y1 = 0.0;
    double m_x2 = 0.0;
    double m_y2 = 0.0;
    bool m_selected = false;
    std::string m_label;
};

} // namespace Velmora
