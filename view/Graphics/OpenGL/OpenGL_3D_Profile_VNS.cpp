/*
 * Draws a VNS profile as columns of coloured cells whose heights follow the node elevations, and
 * reports its value and world ranges to the view. Each of these passes starts with usable(), which
 * confirms the property array before it is fetched. The world range and the render also need the
 * NodeZ array and test for it separately, so a profile without it can still widen the colour
 * range. Nothing is cached here: arrays are fetched from the profile on each call.
 */
#include "Graphics/OpenGL/OpenGL_3D_Profile_VNS.h"

#include "Graphics/OpenGL/GLCalls.h"
#include "Graphics/OpenGL/OpenGL_3D_Cell.h"
#include "Graphics/OpenGL/OpenGL_3D_ViewInfo.h"
#include "Graphics/Painter_ColorArray.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/KeyNames.h"
#include "VNS/VNS_Profile_Base.h"

#include <GL/gl.h>

#include <algorithm>

namespace Velmora {

OpenGL_3D_Profile_VNS::OpenGL_3D_Profile_VNS() : m_propertyName(WG::Velocity) {}

bool OpenGL_3D_Profile_VNS::usable() const
{
    // The order matters: the null test guards the reads after it. Looking up m_propertyName here
    // is what lets callers use the fetched array without a test of their own.
    return m_profile && m_profile->Valid && m_profile->SampleData.count(WG::Elevation) > 0 &&
           m_profile->ModelData.count(m_propertyName) > 0;
}

bool OpenGL_3D_Profile_VNS::OpenGL_3D_dirty(int)
{
    return m_dirty;
}

void OpenGL_3D_Profile_VNS::OpenGL_3D_extents_color(int, std::shared_ptr<Bounds> range)
{
    if (!usable() || !range)
        return;
    const auto values = m_profile->model_get(m_propertyName);
    // MaxValidX is the index of the last column, not a count, hence the inclusive loop; -1 visits
    // no column.
    for (int c = 0; c <= m_profile->MaxValidX; ++c)
        for (int j = 0; j < m_profile->NumNodeZ; ++j)
            range->expand(values->get(c, j));
}

void OpenGL_3D_Profile_VNS::OpenGL_3D_extents_world(int, std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y,
                                                    std::shared_ptr<Bounds> z)
{
    if (!usable() || !m_profile->model_exists(WG::NodeZ))
        return;
    const int last = m_profile->MaxValidX;
    if (z) {
        // Every node elevation is read, not just the first and last of a column, because the
        // surface and the base may vary from column to column.
        const auto nodeZ = m_profile->model_get(WG::NodeZ);
        for (int c = 0; c <= last; ++c)
            for (int j = 0; j < m_profile->NumNodeZ; ++j)
                z->expand(nodeZ->get(c, j));
    }
    if (last <= 1)
        return;
    if (x) {
        x->expand(m_profile->wx->get(0));
        x->expand(m_profile->wx->get(last));
    }
    if (y) {
        y->expand(m_profile->wy->get(0));
        y->expand(m_profile->wy->get(last));
    }
}

void OpenGL_3D_Profile_VNS::OpenGL_3D_render(int, std::shared_ptr<OpenGL_3D_ViewInfo> view)
{
    if (!view || !usable() || !m_profile->model_exists(WG::NodeZ))
        return;
    view->turn_lighting_off();
    // A column of one node has no neighbour to bound its cell: nothing is drawn.
    const auto values = m_profile->model_get(m_propertyName);
    const auto nodeZ = m_profile->model_get(WG::NodeZ);
    // The node elevations are read row by row: never past what the array holds.
    const int nodes = std::min(m_profile->NumNodeZ, nodeZ->m_length2);
    // The first array length is a count, so 1 is taken off to compare it with the last column
    // index: 10 rows allow index 9 at most.
    const int last = std::min(m_profile->MaxValidX, nodeZ->m_length1 - 1);
    if (nodes < 2)
        return;
    const auto colors = view->colorArray(m_colorIndex);
    const double s = m_profile->ColumnSpacing;
    GLCalls& gl = GLCalls::current();
    for (int c = 0; c <= last; ++c) {
        // One row of the array holds the node elevations of one column, which lets the cell loop
        // read the neighbours j - 1 and j + 1 directly.
        const float* z = nodeZ->m_data[c];
        const double x = m_profile->wx->get(c), y = m_profile->wy->get(c);
        gl.begin(GL_QUADS);
        for (int j = 0; j < nodes; ++j) {
            // The colour is prepared before the cell, because OpenGL gives a vertex the colour
            // that is current when it is issued.
            colors->prepOpenGL(values->get(c, j), true, 1.0f);
            // Cells end halfway to the neighbouring nodes; the end nodes close at themselves.
            const float top = j == 0 ? z[0] : (z[j - 1] + z[j]) / 2;
            // Neighbouring cells share an edge, so no gap opens. Elevations 100, 98 and 94 give
            // cells 100 to 99, 99 to 96 and 96 to 94.
            const float bottom = j == nodes - 1 ? z[j] : (z[j] + z[j + 1]) / 2;
            openGL_3D_cell(x, y, m_profile->Azimuth, s, top, bottom);
        }
        gl.end();
    }
}

void OpenGL_3D_Profile_VNS::OpenGL_3D_paint(int, std::shared_ptr<OpenGL_3D_ViewInfo>, QPainter*) {}

} // namespace Velmora
