#pragma once

// Base of every 2-D renderable: it reports its world extent and value range, draws the full base
// content into the plot's cached image when asked, and draws over it on every paint. The level is
// the integer under which the owner added it to a plot, handed back unchanged.

#include <QObject>

#include <memory>

class QPainter;

namespace Velmora {

class Bounds;
class Painter_ColorArray;
class Viewport2D;

class PRInterface : public QObject {
    Q_OBJECT
public:
    PRInterface() = default;
    ~PRInterface() override = default;

    virtual void pri_SetBaseLayerDirty(bool dirty) { m_BaseLayerDirty = dirty; }
    virtual bool pri_IsBaseLayerDirty() { return m_BaseLayerDirty; }
    virtual void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) = 0;
    virtual void pri_ColorBounds(std::shared_ptr<Bounds> values, int level) = 0;
    virtual void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                std::shared_ptr<Painter_ColorArray> colors, int level) = 0;
    virtual void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                   std::shared_ptr<Painter_ColorArray> colors, int level) = 0;

    bool m_BaseLayerDirty = true;
};

} // namespace Velmora
