#pragma once

// Map overlay of a velocity analysis's locations: every location as a circle (a dark grey dot in
// those without velocity picks), the selected one drawn last in its own colour.

#include "Graphics/PRInterface.h"

#include <QColor>

namespace Velmora {

class PickCollection;
class PickLocation;

class PR_VelocityLocations : public PRInterface {
    Q_OBJECT
public:
    PR_VelocityLocations();

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    std::shared_ptr<PickCollection> m_collection;
    std::shared_ptr<PickLocation> m_currentLocation;
    int m_circleSize = 17;
    QColor m_locationColor = QColor(100, 255, 255);
    QColor m_currentColor = QColor(255, 0, 255);
};

} // namespace Velmora
