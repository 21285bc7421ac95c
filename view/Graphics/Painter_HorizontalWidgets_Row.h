#pragma once

// One row of a Painter_HorizontalWidgets: its vertical axis band, its plot on its own viewport
// (time downwards) and its colour bar at the right, with a height weight for the layout.

#include <QString>
#include <QWidget>

#include <memory>

namespace Velmora {

class Painter_ColorArray;
class Painter_ColorArray_Widget;
class Painter_VerticalWidget;
class Painter_Widget;
class Viewport2D;

class Painter_HorizontalWidgets_Row : public QWidget {
    Q_OBJECT
public:
    explicit Painter_HorizontalWidgets_Row(QWidget* parent);

    std::shared_ptr<Painter_ColorArray> colorScale();
    int getColorWidth() const { return m_colorWidth; }
    void setAxisTitle(const QString& title);
    void setAxisVisible(bool) {}
    void setHorizontalPlotRange(double a, double b, bool resetY);
    void placeWidgets();
    // Marks the plot's base image stale and asks for a repaint.
    void repaintPlot();

    std::shared_ptr<Viewport2D> m_viewport;
    Painter_ColorArray_Widget* m_colorWidget = nullptr;
    bool m_colorVisible = true;
    int m_colorWidth = 70;
    Painter_VerticalWidget* m_vAxis = nullptr;
    int m_axisWidth = 60;
    Painter_Widget* m_painter = nullptr;
    int m_heightWeight = 10;

public slots:
    void handleVerticalAxisUnzoom();
    void handleVerticalAxisZoom(double top, double bottom);
    void handleColorScaleModified(Painter_ColorArray_Widget* sender);
    void handleWidgetJustPainted(Painter_Widget* sender);

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace Velmora
