#pragma once

// Points drawn as filled squares, crosses or circles, optionally joined by lines, in the base
// layer, the overlay, or both.

#include "Graphics/PRInterface.h"

#include <QColor>
#include <QPen>

#include <utility>
#include <vector>

namespace Velmora {

class PR_Points : public PRInterface {
    Q_OBJECT
public:
    PR_Points();
    static std::shared_ptr<PR_Points> instance();

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    // Removes the mean y from every point.
    void tie(double unused);

    bool m_drawOverlay = false;
    bool m_drawBase = true;
    bool m_crossMarkers = false;
    bool m_drawMarkers = true;
    bool m_drawLines = true;
    int m_markerSize = 9;
    bool m_fixedXRange = false;
    double m_xMin = 0.0;
    double m_xMax = 0.0;
    bool m_boundsY = true;
    double m_xPad = 0.0;
    bool m_drawCircles = false;
    QColor m_circleColor;
    QPen m_pen;
    QColor m_markerColor;
    std::vector<std::pair<double, double>> m_points;
    bool m_trace = false;

private:
    void draw(QPainter& painter, const Viewport2D& v);
};

} // namespace Velmora
