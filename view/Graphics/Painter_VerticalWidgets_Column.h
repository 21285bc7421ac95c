#pragma once

// One column of a Painter_VerticalWidgets: a title bar for the owner's controls, a horizontal
// axis band, the plot on the column's own viewport and a colour bar below it, laid out by hand.

#include <QWidget>

#include <memory>

namespace Velmora {

class BoxLayoutWidget;
class ColorLabel;
class Painter_ColorArray_Widget;
class Painter_HorizontalWidget;
class Painter_Widget;
class Viewport2D;

class Painter_VerticalWidgets_Column : public QWidget {
    Q_OBJECT
public:
    explicit Painter_VerticalWidgets_Column(int index);

    void placeWidgets();

    int m_index = 0;
    int m_topBarHeight = 24;
    int m_axisHeight = 50;
    int m_colorHeight = 70;
    int m_plotHeight = 0;
    int m_plotTop = 74;
    std::shared_ptr<Viewport2D> m_viewport;
    ColorLabel* m_label = nullptr;
    BoxLayoutWidget* m_topBar = nullptr;
    Painter_ColorArray_Widget* m_colorWidget = nullptr;
    Painter_HorizontalWidget* m_hAxis = nullptr;
    Painter_Widget* m_painter = nullptr;

signals:
    void widgetsPlaced();

protected:
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace Velmora
