#pragma once

// Pans a plot's visible x window across its data extent: the world range maps onto the bar's
// integer range 0 … 10000 and every user move reports the new window.

#include <QScrollBar>

#include <memory>

namespace Velmora {

class Viewport2D;

class ScrollBar_Horizontal : public QScrollBar {
    Q_OBJECT
public:
    explicit ScrollBar_Horizontal(QWidget* parent);

    void setValues(double worldMin, double worldMax, double viewMin, double viewMax);
    void set_viewport(std::shared_ptr<Viewport2D> viewport);

    bool m_updating = true;
    double m_worldMin = 0.0;
    double m_worldMax = 110.0;
    double m_viewMin = 0.0;
    double m_viewMax = 110.0;
    double m_unitsPerStep = 1.0;
    double m_offset = 1.0;

signals:
    void view_changed(double min, double max);

public slots:
    void handle_value_changed(int value);
};

} // namespace Velmora
