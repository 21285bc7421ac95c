/*
 * Ties a slider to three text fields for a value and its bounds. The text fields hold the state:
 * the slider position is worked out from them by setSlider, and handleSlider turns a moved slider
 * back into text. Each handler brings the other fields into line before it emits valueChanged, and
 * m_mute keeps the program's own slider moves from looking like the user's.
 */
#include "Shared/SliderParameter_Double.h"

#include "Shared/Tools_Qt.h"

#include <QBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSlider>

#include <cstdint>

namespace Velmora {

namespace {

QString fixed(double v)
{
    return QString::asprintf("%f", v);
}

// Slider steps per unit: a range of 50 gives 20, spreading it over 1000 steps. Below 0.1 the scale
// stays at 10000, so a range of 0.05 uses only 500 steps, and a zero range never becomes a
// divisor.
double scaleOf(double range)
{
    return range < 0.1 ? 10000.0 : 1000.0 / range;
}

QHBoxLayout* row()
{
    auto* layout = new QHBoxLayout();
    layout->setContentsMargins(2, 2, 2, 2);
    layout->setSpacing(2);
    return layout;
}

} // namespace

SliderParameter_Double::SliderParameter_Double(const QString& title, double value, double min, double max)
{
    setTitle(title);
    m_mute = true;
    // Leaves room on both sides of the value: 5 with both bounds at 5 gets 4.9 and 5.1.
    min = std::min(min, value - 0.1);
    max = std::max(max, value + 0.1);
    m_value = new QLineEdit(fixed(value));
    m_min = new QLineEdit(fixed(min));
    m_max = new QLineEdit(fixed(max));
    m_slider = new QSlider(Qt::Horizontal);
    m_slider->setRange(0, 1000);

    auto* outer = new QVBoxLayout();
    outer->setContentsMargins(2, 2, 2, 2);
    outer->setSpacing(2);
    auto* first = row();
    first->addWidget(m_slider, 10);
    first->addWidget(m_value, 6);
    auto* second = row();
    second->addWidget(new QLabel("Min"));
    second->addWidget(m_min, 10);
    second->addWidget(new QLabel("Max"));
    second->addWidget(m_max, 10);
    outer->addLayout(first);
    outer->addLayout(second);
    setLayout(outer);

    connect(m_slider, SIGNAL(valueChanged(int)), this, SLOT(handleSlider(int)));
    connect(m_value, SIGNAL(returnPressed()), this, SLOT(handleValue()));
    connect(m_min, SIGNAL(returnPressed()), this, SLOT(handleMin()));
    connect(m_max, SIGNAL(returnPressed()), this, SLOT(handleMax()));
    setSlider();
    m_mute = false;
}

double SliderParameter_Double::value()
{
    return Tools_Qt::getDouble(m_value, 0);
}

void SliderParameter_Double::setValue(double v)
{
    // Six significant digits are kept, and value() reads this text back: 1.23456789 returns as
    // 1.23457.
    m_value->setText(QString::number(v, 'g', 6));
    // The new value wins over the bounds: setting 10 under a minimum of 12 moves the minimum to 9.
    Tools_Qt::getDoubleLimits(m_min, v, -1e20, v - 1);
    Tools_Qt::getDoubleLimits(m_max, v, v + 1, 1e20);
    setSlider();
}

void SliderParameter_Double::setSlider()
{
    const double min = Tools_Qt::getDouble(m_min, -9999);
    const double max = Tools_Qt::getDouble(m_max, -9999);
    const double v = Tools_Qt::getDouble(m_value, 0);
    const double scale = scaleOf(max - min);
    // With bounds 0 and 100 the scale is 10, so a value of 25 lands on position 250.
    const double position = v * scale - min * scale;
    const bool wasMuted = m_mute;
    // Without the mute, moving the slider would call handleSlider and overwrite the typed value
    // with one rounded to a slider step. The old state is put back because the constructor calls
    // this while already muted.
    m_mute = true;
    // Limited first, as converting a double beyond the range of int is undefined; the slider then
    // keeps it within 0 to 1000.
    m_slider->setValue(static_cast<int>(std::max(std::min(position, 2.0e9), -2.0e9)));
    m_mute = wasMuted;
}

void SliderParameter_Double::handleSlider(int position)
{
    if (m_mute)
        return;
    const double min = Tools_Qt::getDouble(m_min, -9999);
    const double max = Tools_Qt::getDouble(m_max, -9999);
    // Keeps the range at 0.01 or more even when the typed bounds are equal or reversed.
    const double lower = std::min(min, max - 0.01);
    const double scale = scaleOf(max - lower);
    m_value->setText(fixed((position + lower * scale) / scale));
    emit valueChanged(this);
}

void SliderParameter_Double::handleValue()
{
    const double v = Tools_Qt::getDouble(m_value, 0);
    Tools_Qt::getDoubleLimits(m_min, v, -1e20, v - 1);
    Tools_Qt::getDoubleLimits(m_max, v, v + 1, 1e20);
    setSlider();
    emit valueChanged(this);
}

void SliderParameter_Double::handleMin()
{
    // The typed minimum wins: 50 typed over a maximum of 40 moves the maximum to 51, and a value
    // of 10 then rises to 50.
    const double m = Tools_Qt::getDouble(m_min, 0);
    const double M = Tools_Qt::getDoubleLimits(m_max, m + 1, m + 1, 1e20);
    Tools_Qt::getDoubleLimits(m_value, m + 1, m, M);
    setSlider();
    emit valueChanged(this);
}

void SliderParameter_Double::handleMax()
{
    // The mirror of handleMin: a maximum of 5 under a minimum of 10 moves the minimum to 4, and a
    // value of 10 drops to 5.
    const double M = Tools_Qt::getDouble(m_max, 0);
    const double m = Tools_Qt::getDoubleLimits(m_min, M - 1, -1e20, M - 1);
    Tools_Qt::getDoubleLimits(m_value, m + 1, m, M);
    setSlider();
    emit valueChanged(this);
}

} // namespace Velmora
