#pragma once

// The velocity picks of one analysis location, in the overlay: at level 1001 (a gather panel) a
// green line across the panel at each pick time, at level 1000 (a semblance panel) a black
// circle at each (velocity, time) with the list's interpolated function through them.

#include "Graphics/PRInterface.h"

#include <QColor>

#include <string>

namespace Velmora {

class Array_Float_1D;
class PickLocation;

class PR_PickLocation : public PRInterface {
    Q_OBJECT
public:
    PR_PickLocation();

    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    // A sampled function as a polyline: values along x, time (start + i·step) along y.
    void paintArray(QPainter& painter, std::shared_ptr<Viewport2D> viewport, QColor colour,
                    std::shared_ptr<Array_Float_1D> values, float start, float step);

    std::shared_ptr<PickLocation> m_location;
    std::string m_listName = "Velocity";
    int m_circleSize = 7;
};

} // namespace Velmora
