#include "Shared/WindowPlacement.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>

namespace Velmora {

namespace {

WindowPlacement* g_filter = nullptr;

// Windows that are placed: plain windows, dialogs and tool windows, not menus or tool tips.
bool placed(const QWidget* widget)
{
    if (!widget->isWindow())
        return false;
    switch (widget->windowType()) {
    case Qt::Window:
    case Qt::Dialog:
    case Qt::Sheet:
    case Qt::Drawer:
    case Qt::Tool:
        break;
    default:
        return false;
    }
    return !(widget->windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen | Qt::WindowMinimized));
}

// The screen a window will show on: where the program put it, else its parent's, else its own.
QScreen* screenOf(QWidget* window)
{
    if (window->testAttribute(Qt::WA_Moved))
        if (QScreen* at = QGuiApplication::screenAt(window->geometry().center()))
            return at;
    if (QWidget* parent = window->parentWidget())
        if (QScreen* screen = parent->window()->screen())
            return screen;
    if (QScreen* screen = window->screen())
        return screen;
    return QGuiApplication::primaryScreen();
}

} // namespace

QRect WindowPlacement::fitInside(const QRect& window, const QRect& area, const QSize& minimum)
{
    if (area.isEmpty())
        return window;
    const int width = std::max(std::min(window.width(), area.width()), minimum.width());
    const int height = std::max(std::min(window.height(), area.height()), minimum.height());
    // Right and bottom edges first, then left and top, so that a window larger than the area even
    // at its minimum keeps its top-left corner inside.
    int x = std::min(window.x(), area.x() + area.width() - width);
    int y = std::min(window.y(), area.y() + area.height() - height);
    x = std::max(x, area.x());
    y = std::max(y, area.y());
    return QRect(x, y, width, height);
}

void WindowPlacement::fit(QWidget* window)
{
    fit(window, !window || !window->isVisible());
}

void WindowPlacement::fit(QWidget* window, bool opening)
{
    if (!window || !placed(window))
        return;
    QScreen* screen = screenOf(window);
    if (!screen)
        return;
    const QRect area = screen->availableGeometry();
    // The frame's margins, once the window system has told them; the frame stays inside too.
    QMargins frame;
    if (QWindow* handle = window->windowHandle())
        frame = handle->frameMargins();
    const QRect inner = area.marginsRemoved(frame);
    QRect geometry = window->geometry();
    const bool dialog = qobject_cast<QDialog*>(window) != nullptr;
    // Once centred (or put anywhere by the program) a window counts as moved, so a window shown
    // again opens where it was.
    if (opening && !window->testAttribute(Qt::WA_Moved) && !dialog)
        geometry.moveCenter(inner.center());
    const QRect fitted = fitInside(geometry, inner, window->minimumSize());
    if (fitted != window->geometry())
        window->setGeometry(fitted);
}

void WindowPlacement::install(bool on)
{
    if (on && !g_filter && qApp) {
        g_filter = new WindowPlacement;
        g_filter->setParent(qApp);
        qApp->installEventFilter(g_filter);
    } else if (!on && g_filter) {
        qApp->removeEventFilter(g_filter);
        delete g_filter;
        g_filter = nullptr;
    }
}

bool WindowPlacement::installed()
{
    return g_filter != nullptr;
}

bool WindowPlacement::eventFilter(QObject* watched, QEvent* event)
{
    const QEvent::Type type = event->type();
    // Cheap first: the filter sees every event of the application.
    if (type != QEvent::Show && type != QEvent::Resize && type != QEvent::Move)
        return false;
    if (m_fitting || !watched->isWidgetType() || event->spontaneous())
        return false;
    auto* widget = static_cast<QWidget*>(watched);
    if (!widget->isWindow() || (type != QEvent::Show && !widget->isVisible()))
        return false;
    m_fitting = true;
    fit(widget, type == QEvent::Show);
    m_fitting = false;
    return false;
}

} // namespace Velmora
