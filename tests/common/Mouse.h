#pragma once

// Pointer events sent straight to a widget, with the buttons and modifiers a user's mouse gives
// (QTest's offscreen moves lose the held buttons and its clicks the modifiers).

#include <QApplication>
#include <QMouseEvent>
#include <QWidget>

namespace QuandorTest {

inline void mouseSend(QWidget* w, QEvent::Type type, const QPoint& at, Qt::MouseButton button,
                      Qt::MouseButtons buttons, Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    const QPointF local(at);
    QMouseEvent e(type, local, local, QPointF(w->mapToGlobal(at)), button, buttons, mods);
    QApplication::sendEvent(w, &e);
}

inline void press(QWidget* w, const QPoint& at, Qt::MouseButton b = Qt::LeftButton,
                  Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    mouseSend(w, QEvent::MouseButtonPress, at, b, b, mods);
}

inline void release(QWidget* w, const QPoint& at, Qt::MouseButton b = Qt::LeftButton,
                    Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    mouseSend(w, QEvent::MouseButtonRelease, at, b, Qt::NoButton, mods);
}

inline void click(QWidget* w, const QPoint& at, Qt::MouseButton b = Qt::LeftButton,
                  Qt::KeyboardModifiers mods = Qt::NoModifier)
{
    press(w, at, b, mods);
    release(w, at, b, mods);
}

inline void move(QWidget* w, const QPoint& at, Qt::MouseButtons held = Qt::NoButton)
{
    mouseSend(w, QEvent::MouseMove, at, Qt::NoButton, held);
}

inline void drag(QWidget* w, const QPoint& from, const QPoint& to, Qt::MouseButton b)
{
    press(w, from, b);
    move(w, (from + to) / 2, b);
    move(w, to, b);
    release(w, to, b);
}

} // namespace QuandorTest
