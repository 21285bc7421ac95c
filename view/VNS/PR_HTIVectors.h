#pragma once

// The fast directions of an azimuthal anisotropy on the map: a headless bar per point along its
// azimuth (radians from east), centred on the point, the largest per cent drawn m_length pixels
// long and the others in proportion. Points without anisotropy draw nothing; where bars would
// crowd, one per square of m_length pixels is drawn, the first in the list.

#include "Graphics/PRInterface.h"

#include <QPen>

#include <vector>

namespace Velmora {

class PR_HTIVectors : public PRInterface {
    Q_OBJECT
public:
    PR_HTIVectors();

    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    struct Vector {
        double x;
        double y;
        double azimuth;
        double percent;
    };
    // A point; one with a per cent of 0 or below (or not finite) is left out.
    void add(double x, double y, double azimuth, double percent);

    std::vector<Vector> m_vectors;
    int m_length = 21;
    QPen m_pen;
};

} // namespace Velmora
