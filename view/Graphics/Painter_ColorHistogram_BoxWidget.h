#pragma once

// The ready-made histogram panel beside a map or model plot: "Log" and "Linear" buttons and the
// statistics label above the histogram. A plot whose m_HistogramBox points here hands over its
// colour array after every paint.

#include "Shared/BoxLayoutWidget.h"

#include <memory>

class QLabel;
class QRadioButton;

namespace Velmora {

class Painter_ColorArray;
class Painter_ColorHistogram_Widget;

class Painter_ColorHistogram_BoxWidget : public BoxLayoutWidget {
    Q_OBJECT
public:
    explicit Painter_ColorHistogram_BoxWidget(QWidget* parent);

    void setColorArray(std::shared_ptr<Painter_ColorArray> colors);

    std::shared_ptr<Painter_ColorArray> m_colorArray;
    QLabel* m_label = nullptr;
    Painter_ColorHistogram_Widget* m_histogram = nullptr;
    QRadioButton* m_log = nullptr;
    QRadioButton* m_linear = nullptr;

public slots:
    void handle_rad();
};

} // namespace Velmora
