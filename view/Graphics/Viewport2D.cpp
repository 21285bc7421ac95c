/*
 * Maps world coordinates to pixels and back with one scale and offset per axis. The setters only
 * store input and clear m_Valid; computeTransform() has to run afterwards to rebuild the mapping
 * and the visible window. Shifting works from that window, limits it to m_BoundsX and stores it as
 * the new world x range, so it too needs a recompute.
 */
#include "Graphics/Viewport2D.h"

#include "Shared/Base/Bounds.h"

#include <QPainter>

#include <algorithm>
#include <iostream>

namespace Velmora {

namespace {
// A window is never narrower than this, so no scale becomes infinite.
constexpr double MinimumSpan = 0.0001;
}

Viewport2D::Viewport2D()
    : m_BoundsX(std::make_shared<Bounds>()), m_BoundsY(std::make_shared<Bounds>())
{
}

void Viewport2D::setScaleMethod(int method)
{
    // Methods above 2 are treated as 2.
    m_ScaleMethod = std::min(method, 2);
    m_Valid = false;
    if (m_Debug)
        std::cout << "Viewport2D::setScaleMethod " << m_ScaleMethod << " " << method << std::endl;
}

void Viewport2D::setWorldX(double min, double max)
{
    m_WorldXMin = min;
    // An empty or reversed range is widened: 5 to 5 becomes 5 to 5.0001.
    m_WorldXMax = std::max(min + MinimumSpan, max);
    m_WorldXSet = true;
    m_Valid = false;
}

void Viewport2D::setWorldY(double min, double max)
{
    m_WorldYMin = min;
    m_WorldYMax = std::max(min + MinimumSpan, max);
    m_WorldYSet = true;
    m_Valid = false;
}

void Viewport2D::setSize(int width, int height)
{
    // At least 5 pixels, so size minus 1 in the scales cannot become zero.
    m_Width = std::max(5, width);
    m_Height = std::max(5, height);
    m_Valid = false;
}

// Fails until both world ranges have been set, leaving scales of 1, offsets of 0 and m_Valid
// false.
bool Viewport2D::computeTransform()
{
    m_Valid = false;
    m_ScaleX = 1.0;
    m_ScaleY = 1.0;
    m_OffsetX = 0.0;
    m_OffsetY = 0.0;
    if (!m_WorldXSet || !m_WorldYSet)
        return false;

    // Override windows are taken like world windows, so equal ends cannot give infinite scales.
    double x0 = m_WorldXMin, x1 = m_WorldXMax;
    // A zoom replaces the world range on its own axis only; the stored range is untouched.
    if (m_ZoomX) {
        x0 = m_ZoomXMin;
        x1 = std::max(m_ZoomXMin + MinimumSpan, m_ZoomXMax);
    }
    double y0 = m_WorldYMin, y1 = m_WorldYMax;
    if (m_ZoomY) {
        y0 = m_ZoomYMin;
        y1 = std::max(m_ZoomYMin + MinimumSpan, m_ZoomYMax);
    }

    const bool down = m_ScaleMethod == Viewport2D_Down;
    if (m_Debug) {
        std::cout << (down ? "Viewport2D::computeTransform() Viewport2D_Down"
                           : "Viewport2D::computeTransform() NOT Viewport2D_Down")
                  << std::endl;
        std::cout << "Viewport2D::computeTransform() before map " << y0 << " " << y1 << " " << m_ScaleY << " "
                  << m_OffsetY << std::endl;
    }
    // Puts y0 in pixel row 0 when down, otherwise y1. For height 101 and y from 0 to 50, down
    // gives scale 2 and offset 0; the other case gives -2 and 100, so y = 0 lands on row 100.
    if (down) {
        m_ScaleY = (m_Height - 1) / (y1 - y0);
        m_OffsetY = -m_ScaleY * y0;
    } else {
        m_ScaleY = -(m_Height - 1) / (y1 - y0);
        m_OffsetY = -m_ScaleY * y1;
    }
    m_ScaleX = (m_Width - 1) / (x1 - x0);
    m_OffsetX = -m_ScaleX * x0;

    // Uses the smaller scale on both axes and centres the ranges. A 201 by 101 area showing 0 to
    // 100 on both axes has scales 2 and 1, so both become 1 and the visible x runs from -50.5 to
    // 149.5.
    if (m_ScaleMethod == Viewport2D_Equal) {
        const double s = std::min(m_ScaleX, std::abs(m_ScaleY));
        m_ScaleX = s;
        m_ScaleY = -s;
        m_OffsetX = m_Width * 0.5 - s * (x0 + x1) * 0.5;
        m_OffsetY = m_Height * 0.5 + s * (y0 + y1) * 0.5;
    }
    if (m_Debug)
        std::cout << "Viewport2D::computeTransform() after map " << y0 << " " << y1 << " " << m_ScaleY << " "
                  << m_OffsetY << std::endl;

    // Must be set before the calls below, since getWorldX() and getWorldY() return -9999 while it
    // is false.
    m_Valid = true;
    m_ViewXMin = getWorldX(0);
    m_ViewXMax = getWorldX(m_Width - 1);
    if (down) {
        m_ViewYMin = getWorldY(0);
        m_ViewYMax = getWorldY(m_Height - 1);
    } else {
        m_ViewYMin = getWorldY(m_Height - 1);
        m_ViewYMax = getWorldY(0);
    }
    if (m_Debug)
        std::cout << "Viewport2D::computeTransform() view " << m_ViewYMin << " " << m_ViewYMax << std::endl;
    return true;
}

double Viewport2D::getWorldX(int px) const
{
    if (!m_Valid)
        return -9999;
    return (px - m_OffsetX) / m_ScaleX;
}

double Viewport2D::getWorldY(int py) const
{
    if (!m_Valid)
        return -9999;
    return (py - m_OffsetY) / m_ScaleY;
}

// Tests against the visible window, edges included, and is false while the transform is invalid.
bool Viewport2D::inside(double x, double y) const
{
    return m_Valid && m_ViewXMin <= x && x <= m_ViewXMax && m_ViewYMin <= y && y <= m_ViewYMax;
}

// The world y at pixel row 0, which is the smaller value only when y grows downward.
double Viewport2D::viewTop() const
{
    return m_ScaleMethod == Viewport2D_Down ? m_ViewYMin : m_ViewYMax;
}

double Viewport2D::viewBottom() const
{
    return m_ScaleMethod == Viewport2D_Down ? m_ViewYMax : m_ViewYMin;
}

// Keeps the span and stops at the bounds: view 20 to 40 in bounds 0 to 100, asked for left = 120,
// becomes 80 to 100. The right limit is applied last, so a span wider than the bounds starts below
// their minimum.
void Viewport2D::shiftTo(double left)
{
    const double span = m_ViewXMax - m_ViewXMin;
    if (left < m_BoundsX->m_min)
        left = m_BoundsX->m_min;
    double right = left + span;
    if (right > m_BoundsX->m_max) {
        right = m_BoundsX->m_max;
        left = right - span;
    }
    setWorldX(left, right);
}

void Viewport2D::shift_view_left(double percent)
{
    // A shift clears m_Valid through setWorldX(), so a second one has no effect until
    // computeTransform() has run.
    if (!m_Valid)
        return;
    const double span = m_ViewXMax - m_ViewXMin;
    shiftTo(m_ViewXMin - percent * 0.01 * span);
}

void Viewport2D::shift_view_right(double percent)
{
    if (!m_Valid)
        return;
    const double span = m_ViewXMax - m_ViewXMin;
    shiftTo(m_ViewXMin + percent * 0.01 * span);
}

void Viewport2D::line(QPainter& painter, double x1, double y1, double x2, double y2) const
{
    painter.drawLine(int(x1 * m_ScaleX + m_OffsetX), int(y1 * m_ScaleY + m_OffsetY), int(x2 * m_ScaleX + m_OffsetX),
                     int(y2 * m_ScaleY + m_OffsetY));
}

} // namespace Velmora
