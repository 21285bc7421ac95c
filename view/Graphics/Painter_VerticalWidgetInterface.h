#pragma once

// A renderer of a vertical axis band: called once per level from 0 to the highest level any
// renderer of the band asks for, with the band's size in pixels.

#include <QObject>

#include <memory>

class QPainter;

namespace Velmora {

class Viewport2D;

class Painter_VerticalWidgetInterface : public QObject {
    Q_OBJECT
public:
    Painter_VerticalWidgetInterface() = default;
    ~Painter_VerticalWidgetInterface() override = default;

    virtual int pvi_MaximumRenderLevelNeeded() = 0;
    virtual void pvi_Render(int level, QPainter& painter, std::shared_ptr<Viewport2D> viewport, int width,
                            int height) = 0;
};

} // namespace Velmora
