/*
 * Draws a box around the world bounds with GL lines and labels its z ticks with a QPainter. The
 * render pass works out the ticks, the corner positions and which corners are farthest, leftmost
 * and rightmost; the paint pass only reads them, so it must follow a render with the same bounds.
 */
#include "Graphics/OpenGL/OpenGL_3D_Axes.h"

#include "Graphics/OpenGL/GLCalls.h"
#include "Graphics/OpenGL/OpenGL_3D_ViewInfo.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Tools_Qt.h"

#include <GL/gl.h>

#include <QFontMetrics>
#include <QPainter>

#include <cmath>

namespace Velmora {

namespace {
// The tick rule of every plot: first tick from the truncated quotient, at most this many.
constexpr int MaxTicks = 1000;
} // namespace

OpenGL_3D_Axes::OpenGL_3D_Axes()
{
    // Each corner needs its own object, because render writes the coordinates through these
    // pointers.
    for (auto& c : m_corners)
        c = std::make_shared<OpenGL_3D_Axes_AxisZ>();
}

bool OpenGL_3D_Axes::OpenGL_3D_dirty(int)
{
    return false;
}

// The box is sized from the world bounds, so it adds nothing to them.
void OpenGL_3D_Axes::OpenGL_3D_extents_color(int, std::shared_ptr<Bounds>) {}

void OpenGL_3D_Axes::OpenGL_3D_extents_world(int, std::shared_ptr<Bounds>, std::shared_ptr<Bounds>,
                                             std::shared_ptr<Bounds>)
{
}

void OpenGL_3D_Axes::OpenGL_3D_render(int, std::shared_ptr<OpenGL_3D_ViewInfo> view)
{
    if (!view)
        return;
    const Bounds& bx = *view->m_worldBoundsX;
    const Bounds& by = *view->m_worldBoundsY;
    const Bounds& bz = *view->m_worldBoundsZ;
    const double X0 = bx.m_min, X1 = bx.m_max, Y0 = by.m_min, Y1 = by.m_max, Z0 = bz.m_min, Z1 = bz.m_max;

    // The multiples of the step strictly between Z0 and Z1.
    m_tickStep = Tools_Qt::axisMajorTick(10, Z1 - Z0);
    m_ticks.clear();
    // An unusable step or bound leaves the tick list empty; the box is still drawn.
    if (m_tickStep > 0 && std::isfinite(m_tickStep) && std::isfinite(Z0) && std::isfinite(Z1)) {
        // trunc rounds towards zero, so a negative start can land above Z0 and must be walked
        // back. With Z0 = -25, Z1 = 25 and a step of 10, t starts at -20, moves back to -30, and
        // the ticks kept are -20 to 20.
        double t = std::trunc(Z0 / m_tickStep) * m_tickStep;
        // The count limit also ends the loop when the step is too small to change t in floating
        // point.
        for (int k = 0; t > Z0 && k < MaxTicks; ++k)
            t -= m_tickStep;
        for (int k = 0; t < Z1 && k < MaxTicks; ++k) {
            if (t > Z0)
                m_ticks.push_back(t);
            t += m_tickStep;
        }
    }

    // The corners run round the rectangle, so k and (k + 1) % 4 always share a wall.
    const double cx[4] = {X0, X1, X1, X0};
    const double cy[4] = {Y0, Y0, Y1, Y1};
    const double zm = 0.5 * (Z0 + Z1);
    double farthest = -1;
    double left = 1e40, right = -1e40;
    m_farthest = m_leftmost = m_rightmost = -1;
    for (int k = 0; k < 4; ++k) {
        m_corners[k]->m_x = cx[k];
        m_corners[k]->m_y = cy[k];
        const double d = view->distanceFromEye(cx[k], cy[k], zm);
        // On a tie the lower corner index wins.
        if (d > farthest) {
            farthest = d;
            m_farthest = k;
        }
        // Before the host's first prepConversions the screen order is unknown: no label side.
        double wx = 0, wy = 0, wz = 0;
        if (!view->project(cx[k], cy[k], zm, wx, wy, wz))
            continue;
        if (wx < left) {
            left = wx;
            m_leftmost = k;
        }
        if (wx > right) {
            right = wx;
            m_rightmost = k;
        }
    }

    GLCalls& gl = GLCalls::current();
    gl.lineWidth(1);
    gl.color4f(0, 0, 0, 1);
    gl.begin(GL_LINES);
    for (double x : {X0, X1})
        for (double z : {Z0, Z1}) {
            gl.vertex3d(x, Y0, z);
            gl.vertex3d(x, Y1, z);
        }
    for (double y : {Y0, Y1})
        for (double z : {Z0, Z1}) {
            gl.vertex3d(X0, y, z);
            gl.vertex3d(X1, y, z);
        }
    for (int k = 0; k < 4; ++k) {
        gl.vertex3d(cx[k], cy[k], Z0);
        gl.vertex3d(cx[k], cy[k], Z1);
    }
    gl.end();

    // The ticks lie on the two walls that meet at the farthest corner.
    gl.begin(GL_LINES);
    for (double t : m_ticks)
        for (int k = 0; k < 4; ++k) {
            const int n = (k + 1) % 4;
            // With the farthest corner at 2, only the walls 1-2 and 2-3 get tick lines.
            if (k != m_farthest && n != m_farthest)
                continue;
            gl.vertex3d(cx[k], cy[k], t);
            gl.vertex3d(cx[n], cy[n], t);
        }
    gl.end();
}

void OpenGL_3D_Axes::OpenGL_3D_paint(int, std::shared_ptr<OpenGL_3D_ViewInfo> view, QPainter* painter)
{
    if (!view || !painter)
        return;
    const double range = view->m_worldBoundsZ->m_max - view->m_worldBoundsZ->m_min;
    const QFontMetrics fm = painter->fontMetrics();
    if (m_rightmost >= 0)
        for (double t : m_ticks) {
            double wx = 0, wy = 0, wz = 0;
            if (view->project(m_corners[m_rightmost]->m_x, m_corners[m_rightmost]->m_y, t, wx, wy, wz))
                painter->drawText(int(wx), int(wy), Tools_Qt::stringFromDoubleUsingRange(t, range));
        }
    if (m_leftmost >= 0)
        for (double t : m_ticks) {
            double wx = 0, wy = 0, wz = 0;
            if (!view->project(m_corners[m_leftmost]->m_x, m_corners[m_leftmost]->m_y, t, wx, wy, wz))
                continue;
            const QString text = Tools_Qt::stringFromDoubleUsingRange(t, range);
            // Shifted left by its own width, the text ends at the edge: at x = 120 a label 30
            // pixels wide starts at 90.
            painter->drawText(int(wx) - fm.horizontalAdvance(text), int(wy) + 4, text);
        }
}

} // namespace Velmora
