#pragma once

// 2 to 20 plot columns side by side in a splitter, sharing one vertical axis (time, growing
// downwards) at the left: a zoom on the shared band sets the vertical window of every column,
// while each column keeps its own x window and colour scale. The owner gives the full vertical
// range by writing m_rangeMin/m_rangeMax and m_viewMin/m_viewMax, setting m_rangeSet and the
// shared viewport's y window, then fits the columns with updateColumn.

#include <QWidget>

#include <memory>
#include <string>
#include <vector>

class QSplitter;

namespace Velmora {

class BoxLayoutWidget;
class ColorLabel;
class PRInterface;
class Painter_ColorArray_Widget;
class Painter_VerticalWidget;
class Painter_VerticalWidgets_Column;
class Painter_Widget;
class Viewport2D;

class Painter_VerticalWidgets : public QWidget {
    Q_OBJECT
public:
    explicit Painter_VerticalWidgets(int columns);

    // Column i and its parts; a bad index is reported and answered with the first column's.
    Painter_VerticalWidgets_Column* colWidget(int i);
    ColorLabel* label(int i);
    BoxLayoutWidget* topBar(int i);

    void setHorzTitle(int i, const std::string& text);
    void addRenderable_Base(int i, std::shared_ptr<PRInterface> renderable, int level);
    void addRenderable_Overlay(int i, std::shared_ptr<PRInterface> renderable, int level);
    void updateColumn(int i);
    void placeWidgets();

    double m_rangeMin = 0;
    double m_rangeMax = 1;
    int m_scaleMethod = 2;
    bool m_rangeSet = false;
    double m_viewMin = 0;
    double m_viewMax = 1;
    std::shared_ptr<Viewport2D> m_viewport;
    Painter_VerticalWidget* m_vAxis = nullptr;
    int m_axisWidth = 60;
    QSplitter* m_splitter = nullptr;
    std::vector<Painter_VerticalWidgets_Column*> m_columns;

signals:
    void firstWidgetPainted();

public slots:
    void updateVerticalRange();
    void handleVertAxisZoom(double top, double bottom);
    void handleVertAxisUnzoom();
    void handleWidgetPainted(Painter_Widget* plot);
    void handleColorScaleModified(Painter_ColorArray_Widget* sender);
    void handleFirstColumnResized();

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    bool has(int i) const { return i >= 0 && i < int(m_columns.size()); }
    // The shared axis on [m_viewMin, m_viewMax], sized to the first column's plot.
    void setSharedWindow();
};

} // namespace Velmora
