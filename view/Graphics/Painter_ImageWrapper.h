#pragma once

// The cached base layer of a plot and its two renderable lists. The image is rebuilt only when its
// size, a renderable's dirty flag or the visible window changed, or when marked dirty.

#include <QImage>

#include <memory>
#include <vector>

class QPainter;

namespace Velmora {

class PRWrapper;
class Painter_ColorArray;
class Viewport2D;

class Painter_ImageWrapper {
public:
    Painter_ImageWrapper(std::shared_ptr<Viewport2D> viewport, std::shared_ptr<Painter_ColorArray> colors);

    QImage& image();
    bool imageNeedsPainting();
    void drawOverlay(QPainter& painter);
    void computeWorldBounds();
    void computeColorBounds();

    QImage m_Image;
    bool m_Dirty = true;
    std::shared_ptr<Viewport2D> m_Viewport;
    std::shared_ptr<Painter_ColorArray> m_ColorArray;
    std::vector<std::shared_ptr<PRWrapper>> m_Base;
    std::vector<std::shared_ptr<PRWrapper>> m_Overlay;
    // m_ViewYMin, m_ViewYMax, m_ViewXMin, m_ViewXMax at the last rebuild.
    double m_PaintedWindow[4] = {0, 0, 0, 0};
};

} // namespace Velmora
