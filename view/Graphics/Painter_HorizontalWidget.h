#pragma once

// The band above a plot that labels world x through its axis renderers. When interactive, a drag
// along it asks for a zoom to the dragged range, a click for an unzoom, the wheel for a 5 % shift.

#include "Graphics/Painter_AxisBandWidget.h"

#include <QColor>
#include <QFont>
#include <QPen>
#include <QString>

#include <memory>
#include <vector>

namespace Velmora {

class Painter_HorizontalWidgetInterface;
class Viewport2D;

class Painter_HorizontalWidget : public Painter_AxisBandWidget {
    Q_OBJECT
public:
    Painter_HorizontalWidget(QWidget* parent, std::shared_ptr<Viewport2D> viewport);

    void addPHI(std::shared_ptr<Painter_HorizontalWidgetInterface> renderer);

    std::vector<std::shared_ptr<Painter_HorizontalWidgetInterface>> m_renderers;
    QColor m_selectionColor;
    QPen m_titlePen;
    QPen m_rightTitlePen;
    QFont m_titleFont;
    QString m_title;
    QString m_rightTitle;
    bool m_interactive = false;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool takesInput() const override { return m_interactive; }
    int along(const QPoint& pos) const override;
    double worldAt(int pixel) const override;
    void wheelEvent(QWheelEvent* event) override;
};

} // namespace Velmora
