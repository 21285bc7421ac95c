/*
 * Stores a rotated grid of elevations and colour values and draws it as lit triangle strips.
 * Setters only record values and mark derived data as stale; gap filling and normals are brought
 * up to date by the next render, and value ranges by the next extents query. The set flags keep
 * telling received values from filled ones, which decides where strips run and which nodes count
 * towards the ranges. Node counts must be set before values, since that call allocates the arrays
 * and discards earlier contents.
 */
#include "Graphics/OpenGL/OpenGL_3D_GridXY.h"

#include "Graphics/OpenGL/GLCalls.h"
#include "Graphics/OpenGL/OpenGL_3D_ViewInfo.h"
#include "Graphics/Painter_ColorArray.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {
const char* kSource = "Graphics/OpenGL/opengl_3d_gridxy";
} // namespace

// The two Bounds objects live as long as the grid; setters reset them in place.
OpenGL_3D_GridXY::OpenGL_3D_GridXY() : m_boundsElevation(Bounds::instance()), m_boundsColor(Bounds::instance())
{
    computeInternals();
}

OpenGL_3D_GridXY::~OpenGL_3D_GridXY() = default;

std::shared_ptr<OpenGL_3D_GridXY> OpenGL_3D_GridXY::example()
{
    auto g = std::make_shared<OpenGL_3D_GridXY>();
    // Five waves over 300 nodes make a period of 60 nodes. Colours span -1000 to 1000 and
    // elevations 0 to 200; with a spacing of 10 each side is 299 * 10 = 2990 long.
    const int n = 300;
    g->setNodeCounts(n, n);
    g->setOrigin(0, 0);
    g->setSize(10, 10);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            g->setColor(i, j, float(1000.0 * std::cos(i * 5.0 / 300.0 * 2 * 3.1415926)));
            g->setElevation(i, j, float(100.0 * std::cos(j * 5.0 / 300.0 * 2 * 3.1415926) + 100.0));
        }
    return g;
}

// ---- setters ------------------------------------------------------------------------------------

void OpenGL_3D_GridXY::setNodeCounts(int ni, int nj)
{
    // Normals use central differences, which need at least one interior node in each direction; 3
    // is the smallest count that has one.
    m_ni = std::max(ni, 3);
    m_nj = std::max(nj, 3);
    m_gapFiller = Interpolator_EmptyGrid::instance(m_ni, m_nj);
    m_colorSet = Array_Bool_2D::instance(m_ni, m_nj);
    m_elevationSet = Array_Bool_2D::instance(m_ni, m_nj);
    m_elevation = Array_Float_2D::instance(m_ni, m_nj);
    m_color = Array_Float_2D::instance(m_ni, m_nj);
    m_normalX = Array_Float_2D::instance(m_ni, m_nj);
    m_normalY = Array_Float_2D::instance(m_ni, m_nj);
    m_normalZ = Array_Float_2D::instance(m_ni, m_nj);
    for (int i = 0; i < m_ni; ++i) {
        std::fill(m_colorSet->m_data[i], m_colorSet->m_data[i] + m_nj, false);
        std::fill(m_elevationSet->m_data[i], m_elevationSet->m_data[i] + m_nj, false);
        std::fill(m_elevation->m_data[i], m_elevation->m_data[i] + m_nj, 0.0f);
        std::fill(m_color->m_data[i], m_color->m_data[i] + m_nj, 0.0f);
    }
    *m_boundsElevation = Bounds();
    *m_boundsColor = Bounds();
    m_colorFillingDue = true;
    m_elevationFillingDue = true;
    m_normalsValid = false;
    m_dirty = true;
}

// Moving the grid changes no slope, so the normals stay valid.
void OpenGL_3D_GridXY::setOrigin(double x, double y)
{
    computeInternals();
    m_originX = x;
    m_originY = y;
    m_dirty = true;
}

void OpenGL_3D_GridXY::setSize(double si, double sj)
{
    // The sizes are distances between neighbouring nodes, not the extent of the grid. Keeping them
    // positive also keeps the normal's z part, and so its length, above zero in computeNormals.
    m_sizeI = std::max(0.001, si);
    m_sizeJ = std::max(0.001, sj);
    computeInternals();
    m_normalsValid = false;
    m_dirty = true;
}

void OpenGL_3D_GridXY::setAngle(double radians)
{
    m_angle = radians;
    computeInternals();
    // The normals are stored in world directions, so they turn with the grid.
    m_normalsValid = false;
    m_dirty = true;
}

void OpenGL_3D_GridXY::setAlpha(float a)
{
    m_alpha = a <= 0 ? 0.0f : std::min(a, 1.0f);
    m_dirty = true;
}

void OpenGL_3D_GridXY::setColor(int i, int j, float v)
{
    // Before setNodeCounts both counts are 0, so this test also protects the unallocated arrays.
    if (!inside(i, j))
        return;
    m_color->m_data[i][j] = v;
    m_colorSet->m_data[i][j] = true;
    *m_boundsColor = Bounds();
    m_colorFillingDue = true;
    m_dirty = true;
}

void OpenGL_3D_GridXY::setElevation(int i, int j, float z)
{
    if (!inside(i, j))
        return;
    m_elevation->m_data[i][j] = z;
    m_elevationSet->m_data[i][j] = true;
    *m_boundsElevation = Bounds();
    // Moving one node changes the slopes of its neighbours, so all normals are recomputed rather
    // than one.
    m_normalsValid = false;
    m_elevationFillingDue = true;
    m_dirty = true;
}

// ---- helpers ------------------------------------------------------------------------------------

void OpenGL_3D_GridXY::computeInternals()
{
    // The two steps are perpendicular, with j a quarter turn counterclockwise from i. At an angle
    // of 0 they are (sizeI, 0) and (0, sizeJ); at 90 degrees, (0, sizeI) and (-sizeJ, 0).
    m_stepI[0] = std::cos(m_angle) * m_sizeI;
    m_stepI[1] = std::sin(m_angle) * m_sizeI;
    m_stepJ[0] = -std::sin(m_angle) * m_sizeJ;
    m_stepJ[1] = std::cos(m_angle) * m_sizeJ;
}

double OpenGL_3D_GridXY::getCoordFromIndices_X(int i, int j) const
{
    return m_originX + i * m_stepI[0] + j * m_stepJ[0];
}

double OpenGL_3D_GridXY::getCoordFromIndices_Y(int i, int j) const
{
    return m_originY + i * m_stepI[1] + j * m_stepJ[1];
}

void OpenGL_3D_GridXY::fillGaps(Array_Float_2D& values, const Array_Bool_2D& set, int smoothing)
{
    // The filler is reused for colours and elevations, so the previous samples must go first.
    m_gapFiller->clear();
    for (int i = 0; i < m_ni; ++i)
        for (int j = 0; j < m_nj; ++j)
            if (set.m_data[i][j])
                m_gapFiller->add(i, j, values.m_data[i][j], 1);
    const auto filled = m_gapFiller->finish(10, false);
    for (int i = 0; i < m_ni; ++i)
        for (int j = 0; j < m_nj; ++j)
            if (!set.m_data[i][j])
                values.m_data[i][j] = filled->m_data[i][j];
    if (smoothing > 0)
        values.smooth(smoothing);
}

void OpenGL_3D_GridXY::interpolate_color()
{
    if (!m_color)
        return;
    fillGaps(*m_color, *m_colorSet, m_smoothColor);
    // The set flags are left alone, so a filled node still counts as a gap for drawing and ranges.
    m_colorFillingDue = false;
}

void OpenGL_3D_GridXY::interpolate_elevation()
{
    if (!m_elevation)
        return;
    fillGaps(*m_elevation, *m_elevationSet, m_smoothElevation);
    m_elevationFillingDue = false;
}

void OpenGL_3D_GridXY::computeNormals()
{
    if (!m_elevation)
        return;
    // The differences read neighbours that may never have received a value, so gaps must be filled
    // first.
    if (m_elevationFillingDue)
        interpolate_elevation();
    float** nx = m_normalX->m_data;
    float** ny = m_normalY->m_data;
    float** nz = m_normalZ->m_data;
    float** z = m_elevation->m_data;
    for (int i = 0; i < m_ni; ++i) {
        std::fill(nx[i], nx[i] + m_nj, 0.0f);
        std::fill(ny[i], ny[i] + m_nj, 0.0f);
        std::fill(nz[i], nz[i] + m_nj, 0.0f);
    }
    // The cross product of the central-difference tangents along i and j.
    const double sa = std::sin(m_angle), ca = std::cos(m_angle);
    for (int i = 1; i <= m_ni - 2; ++i)
        for (int j = 1; j <= m_nj - 2; ++j) {
            const float dI = z[i + 1][j] - z[i - 1][j];
            const float dJ = z[i][j + 1] - z[i][j - 1];
            // Worked case: with angle 0, both sizes 1, dI = 2 and dJ = 0, the vector is (-4, 0,
            // 4), giving a normal of about (-0.71, 0, 0.71), which leans back from a slope rising
            // along i. As w is positive, normals always point upwards.
            const double x = 2 * m_sizeI * sa * dJ - 2 * m_sizeJ * ca * dI;
            const double y = -2 * m_sizeJ * sa * dI - 2 * m_sizeI * ca * dJ;
            const double w = 4 * m_sizeI * m_sizeJ;
            const double len = std::sqrt(x * x + y * y + w * w);
            nx[i][j] = float(x / len);
            ny[i][j] = float(y / len);
            nz[i][j] = float(w / len);
        }
    // Border nodes lack a neighbour on one side, so they take the normal of the nearest interior
    // node: edges from the next row or column, corners from the diagonal.
    auto copy = [&](int ti, int tj, int fi, int fj) {
        nx[ti][tj] = nx[fi][fj];
        ny[ti][tj] = ny[fi][fj];
        nz[ti][tj] = nz[fi][fj];
    };
    for (int j = 1; j <= m_nj - 2; ++j) {
        copy(0, j, 1, j);
        copy(m_ni - 1, j, m_ni - 2, j);
    }
    for (int i = 1; i <= m_ni - 2; ++i) {
        copy(i, 0, i, 1);
        copy(i, m_nj - 1, i, m_nj - 2);
    }
    copy(0, 0, 1, 1);
    copy(m_ni - 1, 0, m_ni - 2, 1);
    copy(m_ni - 1, m_nj - 1, m_ni - 2, m_nj - 2);
    copy(0, m_nj - 1, 1, m_nj - 2);
    m_normalsValid = true;
}

// ---- scene object -------------------------------------------------------------------------------

bool OpenGL_3D_GridXY::OpenGL_3D_dirty(int)
{
    // Set by every setter and cleared at the end of a render.
    return m_dirty;
}

void OpenGL_3D_GridXY::OpenGL_3D_extents_color(int, std::shared_ptr<Bounds> range)
{
    if (!m_color || !range)
        return;
    if (!m_boundsColor) {
        Errors::handle("m_boundsColor.get() == 0", __LINE__, kSource);
        return;
    }
    // The range is cached until setColor or setNodeCounts resets it. Filled nodes are skipped, and
    // with no received value the caller's range stays untouched.
    if (!m_boundsColor->m_valid)
        for (int i = 0; i < m_ni; ++i)
            for (int j = 0; j < m_nj; ++j)
                if (m_colorSet->m_data[i][j])
                    m_boundsColor->expand(m_color->m_data[i][j]);
    if (!m_boundsColor->m_valid)
        return;
    range->expand(m_boundsColor->m_min);
    range->expand(m_boundsColor->m_max);
}

void OpenGL_3D_GridXY::OpenGL_3D_extents_world(int, std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y,
                                               std::shared_ptr<Bounds> z)
{
    if (!m_elevation)
        return;
    // The grid is a rotated rectangle, so its four corners give the full x and y extents. These
    // are reported even when no node has a height yet.
    const int ci[4] = {0, m_ni - 1, m_ni - 1, 0};
    const int cj[4] = {0, 0, m_nj - 1, m_nj - 1};
    for (int k = 0; k < 4; ++k) {
        if (x)
            x->expand(getCoordFromIndices_X(ci[k], cj[k]));
        if (y)
            y->expand(getCoordFromIndices_Y(ci[k], cj[k]));
    }
    if (!m_boundsElevation) {
        Errors::handle("m_boundsElevation.get() == 0", __LINE__, kSource);
        return;
    }
    // Only nodes that are drawn (both values set) count for the height.
    if (!m_boundsElevation->m_valid)
        for (int i = 0; i < m_ni; ++i)
            for (int j = 0; j < m_nj; ++j)
                if (m_colorSet->m_data[i][j] && m_elevationSet->m_data[i][j])
                    m_boundsElevation->expand(m_elevation->m_data[i][j]);
    if (!m_boundsElevation->m_valid || !z)
        return;
    z->expand(m_boundsElevation->m_min);
    z->expand(m_boundsElevation->m_max);
}

void OpenGL_3D_GridXY::OpenGL_3D_render(int, std::shared_ptr<OpenGL_3D_ViewInfo> view)
{
    if (!m_elevation || !view)
        return;
    // Whatever makes elevation filling due also invalidates the normals, so this call leaves the
    // elevations filled too.
    if (!m_normalsValid)
        computeNormals();
    // The neighbour column of a strip is drawn whatever values it received: its gaps are filled.
    if (m_colorFillingDue)
        interpolate_color();
    const auto colors = view->colorArray(m_colorIndex);
    GLCalls& gl = GLCalls::current();
    gl.shadeModel(GL_SMOOTH);
    // OpenGL takes the current normal and colour when a vertex is issued, so vertex3d must come
    // last.
    auto node = [&](int r, int c) {
        gl.normal3f(m_normalX->m_data[r][c], m_normalY->m_data[r][c], m_normalZ->m_data[r][c]);
        colors->prepOpenGL(m_color->m_data[r][c], true, m_alpha);
        gl.vertex3d(getCoordFromIndices_X(r, c), getCoordFromIndices_Y(r, c), m_elevation->m_data[r][c]);
    };
    // Each strip joins columns c and c + 1, so m_nj columns give m_nj - 1 bands and the last
    // column starts none.
    for (int c = 0; c + 1 < m_nj; ++c) {
        bool open = false;
        for (int r = 0; r < m_ni; ++r) {
            // A gap in column c ends the strip, so the hole is not bridged. If rows 0 to 2 are set
            // and row 3 is not, the strip has 6 vertices, or 4 triangles, and a new one opens at
            // the next set row.
            if (m_colorSet->m_data[r][c] && m_elevationSet->m_data[r][c]) {
                if (!open) {
                    gl.begin(GL_TRIANGLE_STRIP);
                    open = true;
                }
                node(r, c);
                node(r, c + 1);
            } else if (open) {
                gl.end();
                open = false;
            }
        }
        // A run that reaches the last row has no gap to close it, and begin and end must pair up
        // before the next strip.
        if (open)
            gl.end();
    }
    m_dirty = false;
}

void OpenGL_3D_GridXY::OpenGL_3D_paint(int, std::shared_ptr<OpenGL_3D_ViewInfo>, QPainter*) {}

} // namespace Velmora
