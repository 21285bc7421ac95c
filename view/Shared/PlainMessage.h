#pragma once

// A message box over a window, run modally, whose text is shown as it is written: file, volume
// and model names may hold '<' or '&', which a rich-text box would take for markup.

#include <QMessageBox>
#include <QString>
#include <QWidget>

namespace Velmora {

void plainMessage(QWidget* parent, QMessageBox::Icon icon, const QString& title, const QString& text);

// The nearest widget of class W that holds the widget (the window around a bar), else the widget
// itself: what a work on a worker greys.
template <class W>
QWidget* enclosingOr(QWidget* widget)
{
    for (QWidget* w = widget ? widget->parentWidget() : nullptr; w; w = w->parentWidget())
        if (qobject_cast<W*>(w))
            return w;
    return widget;
}

} // namespace Velmora
