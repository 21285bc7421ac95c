/*
 * Draws an AANS profile as upright coloured squares and reports the value and world ranges the
 * view needs beforehand. The colour pass and the render walk the same columns, bounded by
 * columnsUsed(), and read the same named array, so the colour scale covers the values that are
 * drawn. A missing or short array is reported once per call and its absent nodes count as 0, so
 * one bad column does not stop the others.
 */
#include "Graphics/OpenGL/OpenGL_3D_Profile_AANS.h"

#include "AANS/AANS_Column.h"
#include "AANS/AANS_Profile.h"
#include "Graphics/OpenGL/GLCalls.h"
#include "Graphics/OpenGL/OpenGL_3D_Cell.h"
#include "Graphics/OpenGL/OpenGL_3D_ViewInfo.h"
#include "Graphics/Painter_ColorArray.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"

#include <GL/gl.h>

#include <algorithm>

namespace Velmora {

namespace {
const char* kSource = "Graphics/OpenGL/opengl_3d_profile_aans";

// Node j of the array, 0 past its end. A short array is reported once per call by the caller,
// not once per node.
float nodeValue(const Array_Float_1D& a, int j)
{
    // The cast turns a negative j into a huge unsigned number, so it fails the length test and
    // yields 0 as well.
    return uint64_t(j) < a.length() ? a.m_data[j] : 0.0f;
}

bool shortArray(const std::shared_ptr<Array_Float_1D>& a, int nodes, const std::string& name, int line)
{
    // A negative node count is raised to 0 before the unsigned cast; otherwise it would become a
    // huge length that no array reaches. A null array is reported even for 0 nodes.
    if (a && a->length() >= uint64_t(std::max(nodes, 0)))
        return false;
    Errors::handle("column array " + name + (a ? " shorter than the node count" : " missing"), line, kSource);
    return true;
}
} // namespace

OpenGL_3D_Profile_AANS::OpenGL_3D_Profile_AANS() : m_propertyName(WG::Velocity) {}

int OpenGL_3D_Profile_AANS::columnsUsed() const
{
    // The profile's count may exceed the list: 12 used with 10 held gives 10. Callers test
    // m_profile first, since it is dereferenced here.
    return std::min(m_profile->NumColumnsUsed, int(m_profile->ColumnList.size()));
}

bool OpenGL_3D_Profile_AANS::OpenGL_3D_dirty(int)
{
    return m_dirty;
}

void OpenGL_3D_Profile_AANS::OpenGL_3D_extents_color(int, std::shared_ptr<Bounds> range)
{
    if (!m_profile || !range || !m_profile->Valid || m_profile->ColumnList.empty())
        return;
    const int nodes = m_profile->NodeCountZ;
    bool reported = false;
    for (int c = 0; c < columnsUsed(); ++c) {
        const auto a = m_profile->ColumnList[size_t(c)]->data_get(m_propertyName);
        // Once reported is true the short circuit skips the check, so later columns add no further
        // message.
        if (!reported && shortArray(a, nodes, m_propertyName, __LINE__))
            reported = true;
        for (int j = 0; j < nodes; ++j)
            range->expand(a ? nodeValue(*a, j) : 0.0f);
    }
}

void OpenGL_3D_Profile_AANS::OpenGL_3D_extents_world(int, std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y,
                                                     std::shared_ptr<Bounds> z)
{
    if (!m_profile || !m_profile->Valid)
        return;
    if (z) {
        z->expand(m_profile->MaximumZ);
        z->expand(m_profile->MinimumZ);
    }
    const int used = columnsUsed();
    // With fewer than two columns only z is widened. The return also keeps front() from being
    // called on an empty list.
    if (used <= 1)
        return;
    const AANS_Column& first = *m_profile->ColumnList.front();
    const AANS_Column& last = *m_profile->ColumnList[size_t(used - 1)];
    if (x) {
        x->expand(first.X);
        x->expand(last.X);
    }
    if (y) {
        y->expand(first.Y);
        y->expand(last.Y);
    }
}

void OpenGL_3D_Profile_AANS::OpenGL_3D_render(int, std::shared_ptr<OpenGL_3D_ViewInfo> view)
{
    if (!view || !m_profile || !m_profile->Valid)
        return;
    view->turn_lighting_off();
    const auto colors = view->colorArray(m_colorIndex);
    const double s = m_profile->Size;
    const int nodes = m_profile->NodeCountZ;
    GLCalls& gl = GLCalls::current();
    bool reported = false;
    for (int c = 0; c < columnsUsed(); ++c) {
        AANS_Column& column = *m_profile->ColumnList[size_t(c)];
        const auto a = column.data_get(m_propertyName);
        if (!reported && shortArray(a, nodes, m_propertyName, __LINE__))
            reported = true;
        gl.begin(GL_QUADS);
        // Nodes above the column's surface node are air: not drawn.
        for (int j = std::max(column.LowerIndex, 0); j < nodes; ++j) {
            colors->prepOpenGL(a ? nodeValue(*a, j) : 0.0f, true, 1.0f);
            // The square is centred on its node. With MaximumZ 100, size 1 and j 3 the node lies
            // at 97 and the square runs from 97.5 down to 96.5, where the square of node 4 begins.
            const double top = m_profile->MaximumZ - j * s + s / 2;
            openGL_3D_cell(column.X, column.Y, m_profile->Angle, s, top, top - s);
        }
        gl.end();
    }
}

void OpenGL_3D_Profile_AANS::OpenGL_3D_paint(int, std::shared_ptr<OpenGL_3D_ViewInfo>, QPainter*) {}

} // namespace Velmora
