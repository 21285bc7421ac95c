/*
 * Colours a label by wrapping its text in a Qt rich-text font tag, so the colour belongs to the
 * text itself and a later plain setText() drops it.
 */
#include "Shared/ColorLabel.h"

namespace Velmora {

namespace {

QString markUp(const char* colour, const QString& text)
{
    return QString("<font color=") + colour + ">" + text + "</font>";
}

// Replaces the centred alignment set by the constructor; the same pointer comes back so that the
// static makers can return it directly.
ColorLabel* aligned(ColorLabel* label)
{
    label->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    return label;
}

} // namespace

ColorLabel::ColorLabel()
{
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

ColorLabel::ColorLabel(const QString& text) : QLabel(text)
{
    setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
}

// With both flags set the text ends up blue, as that call comes second and replaces the red
// mark-up; with neither it stays uncoloured.
ColorLabel::ColorLabel(const QString& text, bool red, bool blue) : ColorLabel(text)
{
    if (red)
        setTextRed(text);
    if (blue)
        setTextBlue(text);
}

ColorLabel::~ColorLabel() = default;

void ColorLabel::setTextBlack(const QString& text) { setText(markUp("black", text)); }
void ColorLabel::setTextBlue(const QString& text) { setText(markUp("blue", text)); }
void ColorLabel::setTextRed(const QString& text) { setText(markUp("red", text)); }
void ColorLabel::setTextGreen(const QString& text) { setText(markUp("green", text)); }
void ColorLabel::setTextDarkGreen(const QString& text) { setText(markUp("darkgreen", text)); }

ColorLabel* ColorLabel::blue(const QString& text)
{
    auto* label = new ColorLabel();
    label->setTextBlue(text);
    return aligned(label);
}

ColorLabel* ColorLabel::red(const QString& text)
{
    auto* label = new ColorLabel();
    label->setTextRed(text);
    return aligned(label);
}

ColorLabel* ColorLabel::green(const QString& text)
{
    auto* label = new ColorLabel();
    label->setTextGreen(text);
    return aligned(label);
}

// QLabel's own press handling is skipped.
void ColorLabel::mousePressEvent(QMouseEvent*)
{
    emit mousePressed();
}

} // namespace Velmora
