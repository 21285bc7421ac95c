#pragma once

// The drawing surface of every 2-D plot: a cached base image of its base renderables, the overlay
// renderables and the interaction handlers' feedback painted over it on every repaint, and one
// event record handed to every handler while the viewport is valid.

#include "Graphics/UID.h"

#include <QFont>
#include <QPen>
#include <QString>
#include <QWidget>

#include <memory>
#include <vector>

namespace Velmora {

class PRInterface;
class Painter_ColorArray;
class Painter_ColorHistogram_BoxWidget;
class Painter_ImageWrapper;
class UIH;
class Viewport2D;

class Painter_Widget : public QWidget {
    Q_OBJECT
public:
    Painter_Widget(QWidget* parent, std::shared_ptr<Viewport2D> viewport, std::shared_ptr<Painter_ColorArray> colors);
    ~Painter_Widget() override;

    void addRenderable_Base(std::shared_ptr<PRInterface> renderable, int level);
    void addRenderable_Overlay(std::shared_ptr<PRInterface> renderable, int level);
    void clearRenderables_Base();
    void clearRenderables_Overlay();
    void addUIH(std::shared_ptr<UIH> handler);
    void resetUIH();
    void mooz();

    void handleEvent(UID::UIDType type, QEvent* event, QWheelEvent* wheel, QKeyEvent* key, QMouseEvent* mouse);

    bool m_Debug = false;
    std::vector<std::shared_ptr<UIH>> m_UIHs;
    std::shared_ptr<Painter_ImageWrapper> m_ImageWrapper;
    std::shared_ptr<Viewport2D> m_Viewport;
    bool m_Border = false;
    QPen m_BorderPen;
    bool m_MouseInside = false;
    QString m_CornerText = "Ostrelka";
    QFont m_CornerFont;
    QPen m_CornerPen;
    std::shared_ptr<UID> m_UID;
    std::shared_ptr<Painter_ColorArray> m_ColorArray;
    Painter_ColorHistogram_BoxWidget* m_HistogramBox = nullptr;

signals:
    void justPainted(Painter_Widget* sender);

public slots:
    void handleSingleShot();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
};

} // namespace Velmora
