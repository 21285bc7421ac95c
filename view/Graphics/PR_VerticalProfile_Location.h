#pragma once

// One vertical profile as a line of a value against elevation (or depth below the profile's top
// when m_elevationAxis is clear). A profile lacking its "Elevation" or value array draws and
// bounds nothing; the arrays are looked up, never created.

#include "Graphics/PRInterface.h"

#include <QColor>
#include <QPen>

#include <memory>
#include <string>

namespace Velmora {

class Array_Float_1D;
class VerticalProfile_Location;

class PR_VerticalProfile_Location : public PRInterface {
    Q_OBJECT
public:
    PR_VerticalProfile_Location();

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}

    bool m_drawOverlay = false;
    bool m_drawBase = true;
    bool m_unusedFlagA = false;
    bool m_unusedFlagB = true;
    int m_unusedSize = 9;
    QPen m_pen;
    QColor m_color;
    int m_width = 2;
    bool m_elevationAxis = true;
    std::string m_valueArray;
    std::shared_ptr<VerticalProfile_Location> m_location;

private:
    // The elevation and value arrays, both present, and the sample count to use; false otherwise.
    bool arrays(std::shared_ptr<Array_Float_1D>& elevation, std::shared_ptr<Array_Float_1D>& values, int& n) const;
    double yOf(double elevation) const;
};

} // namespace Velmora
