#pragma once

// A band above the delay-time section: one shot/station column of the model (by default
// "Elevation") sampled at 500 points along the profile line and drawn as a curve on its own value
// axis, aligned with the plot's distance axis. Any mouse button offers the columns that both
// tables hold. Samples where the column has no value are left out of the range and break the curve.

#include "Graphics/Painter_CompositeWidget_HeaderWidget.h"

#include <QColor>

#include <memory>
#include <string>

namespace Velmora {

class Array_Double_1D;
class Bounds;
class Interpolator2D;
class Model_DT;
class Program_Merge;

class DelayTimeProfile_HeaderWidget : public Painter_CompositeWidget_HeaderWidget {
    Q_OBJECT
public:
    DelayTimeProfile_HeaderWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model, int height);
    ~DelayTimeProfile_HeaderWidget() override;

    void setFadeColors(QColor top, QColor bottom);
    void setEndPoints(double x1, double y1, double x2, double y2);

    static constexpr int SampleCount = 500;
    // What the interpolator answers where it finds no point.
    static constexpr double NoValue = -9999;

    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<Model_DT> m_model;
    std::string m_column = "Elevation";
    std::shared_ptr<Interpolator2D> m_interp;
    std::shared_ptr<Array_Double_1D> m_x;
    std::shared_ptr<Array_Double_1D> m_y;
    std::shared_ptr<Array_Double_1D> m_values;
    std::shared_ptr<Bounds> m_range;
    double m_x1 = 0, m_y1 = 0, m_x2 = 0, m_y2 = 0;
    double m_length = 0;
    double m_spacing = 0;
    bool m_endPointsSet = false;
    bool m_computed = false;
    QColor m_fadeTop{233, 233, 233};
    QColor m_fadeBottom{200, 200, 200};
    QColor m_curveColor{255, 0, 0};
    QColor m_captionColor{0, 0, 0};

public slots:
    void compute();
    void modelChanged();
    void handleAction();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
};

} // namespace Velmora
