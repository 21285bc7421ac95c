#pragma once

// A small polar plot of 2-D vectors drawn as spokes from the widget's centre over grey rings
// labelled with their radii; world y grows upwards. The scale follows the largest |x| or |y|
// added since the last clear (at least 0.1, at most 10000). Item storage is kept across clear().

#include <QColor>
#include <QWidget>

#include <memory>
#include <vector>

namespace Velmora {

class Spider_Widget : public QWidget {
    Q_OBJECT
public:
    struct SpiderWidgetItem {
        double x = 0;
        double y = 0;
        QColor color;
        int size = 0;
    };

    explicit Spider_Widget(QWidget* parent);

    void clear();
    // Does not repaint; the caller calls update().
    void add(double x, double y, QColor color, int size);

    std::vector<std::shared_ptr<SpiderWidgetItem>> m_items;
    int m_count = 0;
    double m_maxX = 0.1;
    double m_maxY = 0.1;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
};

} // namespace Velmora
