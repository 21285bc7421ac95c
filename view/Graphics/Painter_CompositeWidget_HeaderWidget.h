#pragma once

// Base of the header and footer bands of a plot frame: the frame lays a band out at m_height
// pixels over its full width and tells it where the plot's first column lies (m_plotLeft); the
// band maps world x through the frame's viewport and adds m_plotLeft to every column.

#include <QWidget>

#include <memory>

namespace Velmora {

class Viewport2D;

class Painter_CompositeWidget_HeaderWidget : public QWidget {
    Q_OBJECT
public:
    explicit Painter_CompositeWidget_HeaderWidget(QWidget* parent = nullptr);
    ~Painter_CompositeWidget_HeaderWidget() override;

    int m_plotLeft = 0;
    int m_height = 20;
    std::shared_ptr<Viewport2D> m_viewport;
};

} // namespace Velmora
