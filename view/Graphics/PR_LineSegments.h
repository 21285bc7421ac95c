/*
 * Declares an overlay item that holds its own points and two pens, and draws with one or the other
 * depending on a flag that other code may set directly.
 */
#pragma once

// A labelled polyline in the overlay; the window picks the nearest one by distanceFromLine.

#include "Graphics/PRInterface.h"

#include <QColor>
#include <QPen>

#include <string>
#include <utility>
#include <vector>

namespace Velmora {

class PR_LineSegments : public PRInterface {
    Q_OBJECT
public:
    PR_LineSegments();
    PR_LineSegments(std::vector<std::pair<double, double>> points, QColor colour, float width);

    // Empty, so the polyline never widens the plot's world range by itself.
    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    double distanceFromLine(double x, double y);

    QPen m_pen;
    QPen m_selectedPen;
    // World coordinates, x first; with fewer than two points nothing is painted.
    std::vector<std::pair<double, double>> m_points;
    bool m_selected = false;
    std::string m_label;
};

} // namespace Velmora
