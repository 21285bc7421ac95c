/*
 * Draws a position marker that spans the current world ranges of the view. It adds nothing to
 * those ranges, so they must be computed before the render, and moving the marker never rescales
 * the scene.
 */
#include "Graphics/OpenGL/OpenGL_3D_VertLine.h"

#include "Graphics/OpenGL/GLCalls.h"
#include "Graphics/OpenGL/OpenGL_3D_ViewInfo.h"
#include "Shared/Base/Bounds.h"

#include <GL/gl.h>

namespace Velmora {

bool OpenGL_3D_VertLine::OpenGL_3D_dirty(int)
{
    return false;
}

void OpenGL_3D_VertLine::OpenGL_3D_extents_color(int, std::shared_ptr<Bounds>) {}

void OpenGL_3D_VertLine::OpenGL_3D_extents_world(int, std::shared_ptr<Bounds>, std::shared_ptr<Bounds>,
                                                 std::shared_ptr<Bounds>)
{
}

void OpenGL_3D_VertLine::OpenGL_3D_render(int, std::shared_ptr<OpenGL_3D_ViewInfo> view)
{
    if (!view)
        return;
    const Bounds& bx = *view->m_worldBoundsX;
    const Bounds& by = *view->m_worldBoundsY;
    const Bounds& bz = *view->m_worldBoundsZ;
    GLCalls& gl = GLCalls::current();
    gl.color4f(0, 0, 0, 1);
    gl.lineWidth(2);
    gl.begin(GL_LINES);
    // Vertices pair up into three lines. With ranges 0 to 100 in x and y, 0 to 20 in z and the
    // marker at (30, 40), the upright runs from (30, 40, 0) to (30, 40, 20).
    gl.vertex3d(m_x, m_y, bz.m_min);
    gl.vertex3d(m_x, m_y, bz.m_max);
    gl.vertex3d(bx.m_min, m_y, bz.m_min);
    gl.vertex3d(bx.m_max, m_y, bz.m_min);
    gl.vertex3d(m_x, by.m_min, bz.m_min);
    gl.vertex3d(m_x, by.m_max, bz.m_min);
    gl.end();
}

void OpenGL_3D_VertLine::OpenGL_3D_paint(int, std::shared_ptr<OpenGL_3D_ViewInfo>, QPainter*) {}

} // namespace Velmora
