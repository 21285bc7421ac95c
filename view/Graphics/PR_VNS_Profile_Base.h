#pragma once

// A vertical section through a VNS profile along a line: the node columns coloured by one named
// model array in four slices between neighbouring nodes, with optional nodes, ray paths and the
// model's locations that project onto the line.

#include "Graphics/PRInterface.h"

#include <QFont>
#include <QPen>

#include <string>

namespace Velmora {

class Model_Base;
class VNS_Profile_Base;

class PR_VNS_Profile_Base : public PRInterface {
    Q_OBJECT
public:
    PR_VNS_Profile_Base();

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds> values, int level) override;
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override
    {
    }

    // Projects the map point on the profile line; the distance from the line, and the projection
    // kept in the members below (t stays 1000000 when the ends are within 0.1 of each other).
    double distanceFromLine(double x, double y);

    QPen m_labelPen;
    QPen m_linePen;
    QFont m_labelFont;
    std::shared_ptr<VNS_Profile_Base> m_profile;
    std::string m_attribute = "Velocity";
    bool m_showNodes = false;
    bool m_logScale = false;
    bool m_showRayPaths = false;
    bool m_showLocations = false;
    std::shared_ptr<Model_Base> m_model;
    double m_t = 1000000;
    double m_projectedX = 1000000;
    double m_projectedY = 1000000;
    double m_distanceFromLine = 1000000;
    double m_distanceAlong = 1000000;

private:
    bool usable();
};

} // namespace Velmora
