#pragma once

// Base of the interaction handlers: each turns the plot's events (handed over in the shared UID)
// into one kind of gesture, keeps its state in public fields, emits userEvent when the gesture
// yields something for the window, asks for a repaint by returning true and draws its feedback.

#include "Graphics/UID.h"

#include <QBrush>
#include <QObject>
#include <QPen>

#include <memory>
#include <string>

class QPainter;

namespace Velmora {

class Painter_ColorArray;
class Viewport2D;

class UIH : public QObject {
    Q_OBJECT
public:
    UIH();
    ~UIH() override;

    virtual std::string description() = 0;
    virtual bool update() = 0;
    virtual void restart() {}
    virtual void draw(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                      std::shared_ptr<Painter_ColorArray> colors) = 0;

    // A hook for writing coordinates at a world point; draws nothing.
    void text(QPainter& painter, std::shared_ptr<Viewport2D> viewport, double x, double y);

    QPen m_Pen;
    QBrush m_Brush;
    std::shared_ptr<UID> Data;

signals:
    void userEvent(UIH* sender);

protected:
    static int pixelX(const Viewport2D& v, double x);
    static int pixelY(const Viewport2D& v, double y);
};

} // namespace Velmora
