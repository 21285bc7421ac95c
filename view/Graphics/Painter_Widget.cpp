/*
 * Routes the paint and input events of one plot to its image wrapper, viewport and interaction
 * handlers. Base renderables reach the screen through the wrapper's image, which is marked dirty
 * when their list changes, while overlays and handler feedback are drawn afresh in paintEvent.
 * Input goes through handleEvent, which fills one shared UID record and lets the handlers ask for
 * a repaint. mooz fits the viewport to the renderables' bounds, so it belongs after they are
 * added.
 */
#include "Graphics/Painter_Widget.h"

#include "Graphics/PRInterface.h"
#include "Graphics/PRWrapper.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_ColorHistogram_BoxWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/UIH.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Base/Bounds.h"

#include <QApplication>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QTimer>
#include <QWheelEvent>

#include <cmath>
#include <iostream>

namespace Velmora {

Painter_Widget::Painter_Widget(QWidget* parent, std::shared_ptr<Viewport2D> viewport,
                               std::shared_ptr<Painter_ColorArray> colors)
    : QWidget(parent),
      m_ImageWrapper(std::make_shared<Painter_ImageWrapper>(viewport, colors)),
      m_Viewport(viewport),
      m_BorderPen(QBrush(Qt::black), 1, Qt::SolidLine),
      m_CornerFont("Helvetica", 16),
      m_CornerPen(QBrush(QColor(180, 180, 180)), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin),
      m_UID(std::make_shared<UID>()),
      m_ColorArray(colors)
{
    // Moves must arrive with no button held, so that handlers and the recorded position follow a
    // hovering cursor.
    setAttribute(Qt::WA_MouseTracking);
    setMouseTracking(true);
    setFocusPolicy(Qt::ClickFocus);
}

Painter_Widget::~Painter_Widget() = default;

// A null renderable is ignored. The dirty mark makes the cached image stale, but no repaint is
// requested here, so the caller does that, for example through mooz.
void Painter_Widget::addRenderable_Base(std::shared_ptr<PRInterface> renderable, int level)
{
    if (!renderable)
        return;
    m_ImageWrapper->m_Base.push_back(std::make_shared<PRWrapper>(renderable, level));
    m_ImageWrapper->m_Dirty = true;
}

// The base image stays valid, since overlays are not part of it; the new one appears at the next
// repaint.
void Painter_Widget::addRenderable_Overlay(std::shared_ptr<PRInterface> renderable, int level)
{
    if (!renderable)
        return;
    m_ImageWrapper->m_Overlay.push_back(std::make_shared<PRWrapper>(renderable, level));
}

void Painter_Widget::clearRenderables_Base()
{
    m_ImageWrapper->m_Base.clear();
    m_ImageWrapper->m_Dirty = true;
}

void Painter_Widget::clearRenderables_Overlay()
{
    m_ImageWrapper->m_Overlay.clear();
}

// The handler gets the widget's own UID record, not a copy, so what handleEvent writes there is
// what the handler reads.
void Painter_Widget::addUIH(std::shared_ptr<UIH> handler)
{
    if (!handler)
        return;
    handler->Data = m_UID;
    m_UIHs.push_back(handler);
}

void Painter_Widget::resetUIH()
{
    for (const auto& h : m_UIHs)
        h->restart();
}

// Zooms out to the full data. Handlers restart first, since a half-finished drag or line would
// refer to the old window; the size is set before the transform is computed from it.
void Painter_Widget::mooz()
{
    resetUIH();
    m_Viewport->m_Valid = false;
    m_ImageWrapper->m_Dirty = true;
    m_ImageWrapper->computeWorldBounds();
    auto bx = m_Viewport->m_BoundsX;
    auto by = m_Viewport->m_BoundsY;
    // With no usable bounds the viewport stays marked invalid, and handleEvent drops input while
    // it is.
    if (!bx->m_valid || !by->m_valid) {
        if (m_Debug)
            std::cout << "Painter_Widget::mooz() invalid bounds" << std::endl;
        return;
    }
    bx->addPercent(3);
    by->addPercent(2);
    m_Viewport->setWorldX(bx->m_min, bx->m_max);
    m_Viewport->setWorldY(by->m_min, by->m_max);
    m_Viewport->setSize(width(), height());
    m_Viewport->computeTransform();
    update();
}

void Painter_Widget::paintEvent(QPaintEvent*)
{
    {
        // The inner block destroys this painter before justPainted is emitted, so a receiver never
        // runs while the widget is still being painted.
        QPainter painter(this);
        painter.drawImage(0, 0, m_ImageWrapper->image());
        m_ImageWrapper->drawOverlay(painter);
        if (m_Border) {
            painter.setPen(m_BorderPen);
            painter.setBrush(Qt::NoBrush);
            // A one-pixel outline reaches one pixel past the given width and height: on a widget
            // 400 wide the right edge falls on pixel 399, the last visible one.
            painter.drawRect(0, 0, width() - 1, height() - 1);
        }
        // Iterating over a copy keeps the loop valid if a handler changes m_UIHs while drawing.
        const auto handlers = m_UIHs;
        for (const auto& h : handlers)
            h->draw(painter, m_Viewport, m_ColorArray);
        if (!m_CornerText.isEmpty()) {
            painter.setFont(m_CornerFont);
            painter.setPen(m_CornerPen);
            const int w = painter.fontMetrics().horizontalAdvance(m_CornerText);
            // Right-aligned with a gap of 2: text 90 wide on a widget 400 wide starts at 308.
            painter.drawText(width() - w - 2, height() - 2, m_CornerText);
        }
    }
    if (m_HistogramBox) {
        m_HistogramBox->setColorArray(m_ColorArray);
        m_HistogramBox->update();
    }
    emit justPainted(this);
}

void Painter_Widget::resizeEvent(QResizeEvent*)
{
    m_Viewport->setSize(width(), height());
    m_Viewport->computeTransform();
    update();
}

void Painter_Widget::keyPressEvent(QKeyEvent* event)
{
    handleEvent(UID::KeyPressed, nullptr, nullptr, event, nullptr);
}

void Painter_Widget::keyReleaseEvent(QKeyEvent* event)
{
    handleEvent(UID::KeyReleased, nullptr, nullptr, event, nullptr);
}

void Painter_Widget::mousePressEvent(QMouseEvent* event)
{
    handleEvent(UID::MousePressed, nullptr, nullptr, nullptr, event);
}

void Painter_Widget::mouseMoveEvent(QMouseEvent* event)
{
    handleEvent(UID::MouseMoved, nullptr, nullptr, nullptr, event);
}

void Painter_Widget::mouseReleaseEvent(QMouseEvent* event)
{
    handleEvent(UID::MouseReleased, nullptr, nullptr, nullptr, event);
}

void Painter_Widget::wheelEvent(QWheelEvent* event)
{
    handleEvent(UID::Wheel, nullptr, event, nullptr, nullptr);
}

void Painter_Widget::mouseDoubleClickEvent(QMouseEvent* event)
{
    handleEvent(UID::DoubleClick, nullptr, nullptr, nullptr, event);
}

// Focus follows the mouse so that key presses reach the plot under the cursor without a click. The
// timer asks for it again after 1.4 seconds, in case something else took it meanwhile.
void Painter_Widget::enterEvent(QEvent* event)
{
    QWidget::enterEvent(event);
    m_MouseInside = true;
    QTimer::singleShot(1400, this, &Painter_Widget::handleSingleShot);
    setFocus(Qt::OtherFocusReason);
    handleEvent(UID::Enter, event, nullptr, nullptr, nullptr);
}

void Painter_Widget::leaveEvent(QEvent* event)
{
    m_MouseInside = false;
    handleEvent(UID::Leave, event, nullptr, nullptr, nullptr);
}

void Painter_Widget::handleSingleShot()
{
    if (m_MouseInside)
        setFocus(Qt::OtherFocusReason);
}

// Exactly the pointer that fits the event type is set, the others are null. Every handler sees the
// event; none can consume it for the rest.
void Painter_Widget::handleEvent(UID::UIDType type, QEvent* event, QWheelEvent* wheel, QKeyEvent* key,
                                 QMouseEvent* mouse)
{
    if (!m_Viewport || !m_UID || !m_Viewport->m_Valid)
        return;
    UID& d = *m_UID;
    d.pEvent = event;
    d.pWheelEvent = wheel;
    d.pKeyEvent = key;
    d.pMouseEvent = mouse;
    d.Which = type;
    const Qt::KeyboardModifiers mods = QApplication::keyboardModifiers();
    d.Ctrl = mods & Qt::ControlModifier;
    d.Shift = mods & Qt::ShiftModifier;
    // Key, enter and leave events carry no position here, so the record keeps that of the last
    // mouse or wheel event, and a key press acts where the cursor was last seen.
    if (wheel) {
        d.PixelX = int(wheel->position().x());
        d.PixelY = int(wheel->position().y());
        d.WorldX = m_Viewport->getWorldX(d.PixelX);
        d.WorldY = m_Viewport->getWorldY(d.PixelY);
    } else if (mouse) {
        d.PixelX = int(std::lround(mouse->localPos().x()));
        d.PixelY = int(std::lround(mouse->localPos().y()));
        d.WorldX = m_Viewport->getWorldX(d.PixelX);
        d.WorldY = m_Viewport->getWorldY(d.PixelY);
    }
    int repaint = 0;
    const auto handlers = m_UIHs;
    for (const auto& h : handlers) {
        // m_UIHs is public, so a handler may have been pushed without addUIH; this gives it the
        // record too.
        h->Data = m_UID;
        if (h->update())
            ++repaint;
    }
    // The pointers die with this event.
    d.pEvent = nullptr;
    d.pWheelEvent = nullptr;
    d.pKeyEvent = nullptr;
    d.pMouseEvent = nullptr;
    if (repaint > 0)
        update();
}

} // namespace Velmora
