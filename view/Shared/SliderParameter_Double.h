#pragma once

#include <QGroupBox>

class QLineEdit;
class QSlider;

namespace Velmora {

// A slider with editable bounds for one floating-point parameter. Typed values are read with a
// fallback and clamped so that minimum < value < maximum; valueChanged() follows every user edit
// of the value, the bounds or the slider, never a change made by the program.
class SliderParameter_Double : public QGroupBox {
    Q_OBJECT
public:
    SliderParameter_Double(const QString& title, double value, double min, double max);

    double value();
    void setValue(double v);
    void setSlider();

    QLineEdit* m_value = nullptr;
    QLineEdit* m_min = nullptr;
    QLineEdit* m_max = nullptr;
    QSlider* m_slider = nullptr;

signals:
    void valueChanged(QWidget* sender);

public slots:
    void handleMin();
    void handleMax();
    void handleValue();
    void handleSlider(int position);

private:
    bool m_mute = false;
};

} // namespace Velmora
