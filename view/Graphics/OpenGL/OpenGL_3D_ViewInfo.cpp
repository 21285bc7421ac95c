/*
 * Holds the view state of a 3-D scene and turns it into OpenGL matrices, light settings and colour
 * ranges. World ranges come first: the default camera, the vertical stretch and the look-at shift
 * are all derived from them. Camera methods change only stored numbers, which reach OpenGL at the
 * next prepareProjectionMatrix(). Projection to pixels works on matrices copied by
 * prepConversions(), so that has to follow the matrix setup. Colour arrays and their ranges sit in
 * two parallel vectors under one index.
 */
#include "Graphics/OpenGL/OpenGL_3D_ViewInfo.h"

#include "Graphics/OpenGL/GLCalls.h"
#include "Graphics/OpenGL/OpenGL_3D_Renderable_Interface.h"
#include "Graphics/OpenGL/OpenGL_3D_Renderable_Wrapper.h"
#include "Graphics/Painter_ColorArray.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Errors.h"

#include <GL/gl.h>

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {
const char* kSource = "Graphics/OpenGL/opengl_3d_viewinfo";

// The scene's degrees-to-radians constant.
double radians(double degrees)
{
    // Every angle conversion here goes through this one function, so placing the eye and turning
    // it agree exactly.
    return degrees * 3.1416 / 180.0;
}

double span(const Bounds& b)
{
    return b.m_max - b.m_min;
}

// Re-centres a valid range to the given width.
void recentre(Bounds& b, double width)
{
    const double c = 0.5 * (b.m_min + b.m_max);
    b.m_min = c - 0.5 * width;
    b.m_max = c + 0.5 * width;
}
} // namespace

OpenGL_3D_ViewInfo::OpenGL_3D_ViewInfo()
    : m_worldBoundsX(Bounds::instance()), m_worldBoundsY(Bounds::instance()), m_worldBoundsZ(Bounds::instance())
{
    setWindowSize(100, 100);
    prepareDefaultViewingOptions();
}

OpenGL_3D_ViewInfo::~OpenGL_3D_ViewInfo() = default;

// ---- window and stretch -------------------------------------------------------------------------

void OpenGL_3D_ViewInfo::setWindowSize(float width, float height)
{
    // Sizes are held within 10 to 20000, which keeps the divisor below above zero.
    m_windowWidth = std::min(std::max(width, 10.0f), 20000.0f);
    m_windowHeight = std::min(std::max(height, 10.0f), 20000.0f);
    // A window of 20 or less in either direction keeps the former aspect: 1000 by 500 gives 2, and
    // shrinking to 15 by 500 leaves it at 2.
    if (m_windowWidth > 20 && m_windowHeight > 20)
        m_aspect = m_windowWidth / m_windowHeight;
}

double OpenGL_3D_ViewInfo::vertStretch_Set(double v)
{
    m_vertStretch = v;
    return m_vertStretch;
}

double OpenGL_3D_ViewInfo::vertStretch_Scale(double f)
{
    m_vertStretch *= f;
    return m_vertStretch;
}

void OpenGL_3D_ViewInfo::setVerticalAxisDirection(int d)
{
    // Any value but 1 means the axis points up. The call also resets the camera, so earlier turns,
    // shifts and field of view are lost.
    m_verticalAxisDirection = d == 1 ? 1 : 0;
    prepareDefaultViewingOptions();
}

// ---- ranges -------------------------------------------------------------------------------------

double OpenGL_3D_ViewInfo::centerX() const
{
    return m_worldBoundsX->m_valid ? 0.5 * (m_worldBoundsX->m_min + m_worldBoundsX->m_max) : 0;
}

double OpenGL_3D_ViewInfo::centerY() const
{
    return m_worldBoundsY->m_valid ? 0.5 * (m_worldBoundsY->m_min + m_worldBoundsY->m_max) : 0;
}

double OpenGL_3D_ViewInfo::centerZ() const
{
    return m_worldBoundsZ->m_valid ? 0.5 * (m_worldBoundsZ->m_min + m_worldBoundsZ->m_max) : 0;
}

double OpenGL_3D_ViewInfo::maximumRangeXY() const
{
    // The floor of 0.1 keeps the eye distance derived from this above zero, even for a scene that
    // is a single point.
    double r = 0.1;
    if (m_worldBoundsY->m_valid)
        r = std::max(r, span(*m_worldBoundsY));
    if (m_worldBoundsX->m_valid)
        r = std::max(r, span(*m_worldBoundsX));
    return r;
}

double OpenGL_3D_ViewInfo::maximumRangeZ() const
{
    return m_worldBoundsZ->m_valid ? std::max(0.1, span(*m_worldBoundsZ)) : 0.1;
}

double OpenGL_3D_ViewInfo::distanceFromEye(double x, double y, double z) const
{
    const double dx = x - m_eye[0], dy = y - m_eye[1], dz = z - m_eye[2];
    // The tiny term keeps the result above zero when the point coincides with the eye. Coordinates
    // are unstretched world units.
    return std::sqrt(dx * dx + 1e-40 + dy * dy + dz * dz);
}

bool OpenGL_3D_ViewInfo::computeWorldBoundaries(const std::vector<OpenGL_3D_Renderable_Wrapper>& wrappers)
{
    Bounds& x = *m_worldBoundsX;
    Bounds& y = *m_worldBoundsY;
    Bounds& z = *m_worldBoundsZ;
    // The objects are reset in place, not replaced, so every holder of these shared pointers sees
    // the new ranges.
    x = Bounds();
    y = Bounds();
    z = Bounds();
    for (const auto& w : wrappers)
        if (w.m_renderable)
            w.m_renderable->OpenGL_3D_extents_world(w.m_tag, m_worldBoundsX, m_worldBoundsY, m_worldBoundsZ);

    // A square footprint: x and y end with the same span around their centres.
    double width = 0.01;
    if (x.m_valid) {
        x.addPercent(5);
        width = std::max(span(x), 0.01);
    }
    if (y.m_valid) {
        y.addPercent(5);
        width = std::max(span(y), width);
        // If x spans 110 and y runs from 0 to 44 after padding, width is 110 and y becomes -33 to
        // 77.
        recentre(y, width);
    }
    // x is widened only now, because y may have raised the width after x was measured.
    if (x.m_valid)
        recentre(x, width);
    if (z.m_valid)
        z.addPercent(5);
    return x.m_valid && y.m_valid && z.m_valid;
}

bool OpenGL_3D_ViewInfo::computeColorBoundaries(const std::vector<OpenGL_3D_Renderable_Wrapper>& wrappers)
{
    // Ranges start empty on each pass, so values of objects that have left the scene do not
    // linger.
    for (auto& b : m_colorBounds)
        *b = Bounds();
    for (const auto& w : wrappers)
        if (w.m_renderable)
            w.m_renderable->OpenGL_3D_extents_color(w.m_tag, boundsC(w.m_renderable->m_colorIndex));
    for (size_t i = 0; i < m_colorBounds.size() && i < m_colorArrays.size(); ++i) {
        Bounds& b = *m_colorBounds[i];
        // A colour array for which no object gave a value keeps its former range.
        if (!b.m_valid)
            continue;
        b.addPercent(0.1);
        m_colorArrays[i]->setRange(b.m_min, b.m_max);
    }
    return true;
}

// ---- camera, matrices and lighting --------------------------------------------------------------

void OpenGL_3D_ViewInfo::prepareDefaultViewingOptions()
{
    const bool down = m_verticalAxisDirection == 1;
    m_up[0] = 0;
    m_up[1] = 0;
    m_up[2] = down ? -1 : 1;
    m_eye[0] = m_eye[1] = m_eye[2] = 10;
    m_look[0] = m_look[1] = m_look[2] = 0;
    m_eyeDistance = 100;
    m_horizontalEyeAngle = -45;
    // The sign follows the up vector, so the eye starts on the upper side of the scene for either
    // axis direction.
    m_verticalEyeAngle = down ? -30 : 30;

    m_aspect = 1;
    m_nearPlane = 1;
    m_farPlane = 1e8;
    m_fieldOfView = 25;
    if (m_windowWidth > 20 && m_windowHeight > 20)
        m_aspect = m_windowWidth / m_windowHeight;

    // Without all three ranges the fixed camera set above stays in force, looking from (10, 10,
    // 10) to the origin.
    if (!(m_worldBoundsX->m_valid && m_worldBoundsY->m_valid && m_worldBoundsZ->m_valid))
        return;
    m_look[0] = centerX();
    m_look[1] = centerY();
    m_look[2] = centerZ();
    // The larger extent sets the distance. Spans of 100 in x and y and 20 in z give 350, with
    // clipping planes at 35 and 3500.
    const double d = 3.5 * std::max(maximumRangeZ(), maximumRangeXY());
    m_eyeDistance = d;
    m_nearPlane = 0.1 * d;
    m_farPlane = 10 * d;
    const double h = radians(m_horizontalEyeAngle), v = radians(m_verticalEyeAngle);
    // The horizontal offset is not shortened by the vertical angle, so raising or lowering the eye
    // leaves its x and y alone. At distance 350 and 30 degrees the eye sits 175 above the look-at
    // point.
    m_eye[0] = m_look[0] + d * std::cos(h);
    m_eye[1] = m_look[1] + d * std::sin(h);
    m_eye[2] = m_look[2] + d * std::sin(v);
}

void OpenGL_3D_ViewInfo::prepareProjectionMatrix()
{
    GLCalls& gl = GLCalls::current();
    gl.matrixMode(GL_PROJECTION);
    gl.loadIdentity();
    gl.perspective(float(m_fieldOfView), float(m_aspect), m_nearPlane, m_farPlane);
    gl.matrixMode(GL_MODELVIEW);
    gl.loadIdentity();
    // The z extent is drawn s times taller; the eye keeps its height over the stretched look-at.
    const double s = (0.01 + std::max(span(*m_worldBoundsY), span(*m_worldBoundsX))) * m_vertStretch /
                     (span(*m_worldBoundsZ) + 0.01);
    // For a look-at z of 50, an eye z of 225 and s of 1.5, they become 75 and 250, still 175
    // apart.
    gl.lookAt(m_eye[0], m_eye[1], m_eye[2] + m_look[2] * (s - 1), m_look[0], m_look[1], m_look[2] * s, m_up[0],
              m_up[1], m_up[2]);
    // The scale comes after lookAt() because OpenGL applies the last matrix call to the vertices
    // first: points are stretched, then viewed.
    gl.scaled(1, 1, s);
}

void OpenGL_3D_ViewInfo::prepareWhiteLight()
{
    GLCalls& gl = GLCalls::current();
    static const float ambient[4] = {0.3f, 0.3f, 0.3f, 1.0f};
    static const float diffuse[4] = {1.0f, 1.0f, 1.0f, 1.0f};
    gl.shadeModel(GL_SMOOTH);
    gl.enable(GL_LIGHTING);
    gl.enable(GL_DEPTH_TEST);
    gl.enable(GL_BLEND);
    gl.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    gl.lightfv(GL_LIGHT0, GL_AMBIENT, ambient);
    gl.lightfv(GL_LIGHT0, GL_DIFFUSE, diffuse);
    gl.enable(GL_LIGHT0);
    // The tracked material is chosen before tracking is enabled, so the current colour never
    // drives another material property in between.
    gl.colorMaterial(GL_FRONT_AND_BACK, GL_AMBIENT_AND_DIFFUSE);
    gl.enable(GL_COLOR_MATERIAL);
    // The model matrix stretches z alone, which changes the length of normals; this brings them
    // back to unit length for the light.
    gl.enable(GL_NORMALIZE);
    m_lightingOn = true;
}

void OpenGL_3D_ViewInfo::turn_lighting_off()
{
    // The flag saves repeated state changes when many unlit objects follow each other. Lighting
    // then stays off for later objects until prepareWhiteLight() runs.
    if (!m_lightingOn)
        return;
    GLCalls& gl = GLCalls::current();
    gl.disable(GL_LIGHTING);
    gl.enable(GL_DEPTH_TEST);
    gl.enable(GL_BLEND);
    gl.blendFunc(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA);
    m_lightingOn = false;
}

void OpenGL_3D_ViewInfo::shiftLookUp(double a)
{
    if (m_verticalAxisDirection == 1)
        a = -a;
    // The step scales with scene height: 10 units on a z span of 20 move the look-at point by 1.2.
    // The eye stays put.
    if (m_worldBoundsZ->m_valid)
        m_look[2] += a * 0.006 * span(*m_worldBoundsZ);
}

void OpenGL_3D_ViewInfo::shiftLookDown(double a)
{
    // The axis direction is handled in shiftLookUp(); flipping the sign here too would cancel it.
    shiftLookUp(-a);
}

void OpenGL_3D_ViewInfo::shiftLookRight(double a)
{
    if (m_verticalAxisDirection == 1)
        a = -a;
    // The look-at point turns around the eye.
    const double dx = m_look[0] - m_eye[0], dy = m_look[1] - m_eye[1];
    // The small term keeps the radius above zero when the look-at point is straight above or below
    // the eye. A step of 100 turns it by 0.3 radians.
    const double r = std::sqrt(dx * dx + dy * dy + 1e-6);
    const double theta = std::atan2(dy, dx) + 0.003 * a;
    m_look[0] = m_eye[0] + r * std::cos(theta);
    m_look[1] = m_eye[1] + r * std::sin(theta);
}

void OpenGL_3D_ViewInfo::shiftLookLeft(double a)
{
    shiftLookRight(-a);
}

void OpenGL_3D_ViewInfo::horizontalEyeAngleIncrement(double d)
{
    m_horizontalEyeAngle += d;
    const double h = radians(m_horizontalEyeAngle);
    // The eye is placed anew from the look-at point, the stored distance and the total angle, so
    // rounding does not build up in its position.
    m_eye[0] = m_look[0] + m_eyeDistance * std::cos(h);
    m_eye[1] = m_look[1] + m_eyeDistance * std::sin(h);
}

void OpenGL_3D_ViewInfo::verticalEyeAngleIncrement(double d)
{
    m_verticalEyeAngle += d;
    // The sine, as the default placement uses: a zero step leaves the eye where it is.
    m_eye[2] = m_look[2] + m_eyeDistance * std::sin(radians(m_verticalEyeAngle));
}

void OpenGL_3D_ViewInfo::viewAngleIncrement(double d)
{
    // The limits keep the perspective usable: 25 plus 100 stops at 80. A smaller angle magnifies
    // the scene.
    m_fieldOfView = std::min(std::max(m_fieldOfView + d, 2.0), 80.0);
}

// ---- projection ---------------------------------------------------------------------------------

bool OpenGL_3D_ViewInfo::prepConversions()
{
    m_conversionsReady = false;
    GLCalls& gl = GLCalls::current();
    // Needs the current OpenGL context with the scene's matrices loaded, outside any begin and end
    // pair. The copies do not follow later camera changes until this runs again.
    gl.getDoublev(GL_MODELVIEW_MATRIX, m_modelView);
    gl.getDoublev(GL_PROJECTION_MATRIX, m_projection);
    gl.getIntegerv(GL_VIEWPORT, m_viewport);
    m_conversionsReady = true;
    return true;
}

bool OpenGL_3D_ViewInfo::project(double x, double y, double z, double& wx, double& wy, double& wz) const
{
    // Before the first prepConversions() the matrices are all zero, so the call is refused and the
    // outputs stay untouched.
    if (!m_conversionsReady)
        return false;
    GLCalls::current().project(x, y, z, m_modelView, m_projection, m_viewport, &wx, &wy, &wz);
    // OpenGL counts window rows from the bottom and the widget from the top: in a viewport 500
    // high, 120 becomes 380.
    wy = m_viewport[3] - wy;
    return true;
}

// ---- indexed colour arrays ----------------------------------------------------------------------

bool OpenGL_3D_ViewInfo::indexOk(int i)
{
    if (m_colorArrays.size() != m_colorBounds.size())
        Errors::handle("bad sizes", __LINE__, kSource);
    if (i >= 0 && size_t(i) < m_colorArrays.size() && size_t(i) < m_colorBounds.size())
        return true;
    // insert() tells whether the index is new to the set, so a repeated bad index is refused
    // without another message.
    if (m_badIndexReported.insert(i).second)
        Errors::handle("Bad index", __LINE__, kSource);
    return false;
}

void OpenGL_3D_ViewInfo::addColorArray(std::shared_ptr<Painter_ColorArray> a)
{
    if (m_colorArrays.size() != m_colorBounds.size())
        Errors::handle("bad sizes", __LINE__, kSource);
    // A null array takes no index. The first array added gets index 0, the default m_colorIndex of
    // a renderable.
    if (!a)
        return;
    m_colorArrays.push_back(std::move(a));
    // Both vectors must grow together, since one index addresses the array and its range.
    m_colorBounds.push_back(Bounds::instance());
}

std::shared_ptr<Painter_ColorArray> OpenGL_3D_ViewInfo::colorArray(int i)
{
    if (!indexOk(i))
        return std::make_shared<Painter_ColorArray>(55);
    return m_colorArrays[size_t(i)];
}

std::shared_ptr<Bounds> OpenGL_3D_ViewInfo::boundsC(int i)
{
    if (!indexOk(i))
        return Bounds::instance();
    return m_colorBounds[size_t(i)];
}

bool OpenGL_3D_ViewInfo::boundsColorValid(int i)
{
    if (!indexOk(i))
        return false;
    return m_colorBounds[size_t(i)]->m_valid;
}

} // namespace Velmora
