// The 3-D view state and scene objects, driven through the recording OpenGL call table: camera and
// ranges, the grid surface, axes, vertical line, tomography profiles and table points as the calls
// they make. No OpenGL context is needed here; the rendered frame is tested in Scene3DFrameTest.

#include "Capture.h"
#include "GLRecorder.h"
#include "Shared/Base/DataTypeTools.h"
#include "ViewTest.h"

#include "AANS/AANS_Column.h"
#include "AANS/AANS_Profile.h"
#include "Graphics/OpenGL/OpenGL_3D_Axes.h"
#include "Graphics/OpenGL/OpenGL_3D_GridXY.h"
#include "Graphics/OpenGL/OpenGL_3D_Profile_AANS.h"
#include "Graphics/OpenGL/OpenGL_3D_Profile_VNS.h"
#include "Graphics/OpenGL/OpenGL_3D_Renderable_Wrapper.h"
#include "Graphics/OpenGL/OpenGL_3D_Table.h"
#include "Graphics/OpenGL/OpenGL_3D_VertLine.h"
#include "Graphics/OpenGL/OpenGL_3D_ViewInfo.h"
#include "Graphics/Painter_ColorArray.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Tables/Table.h"
#include "VNS/VNS_Profile_Base.h"

#include <GL/gl.h>

#include <QImage>
#include <QPainter>

#include <gtest/gtest.h>

#include <cmath>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A scene object of fixed extents that draws nothing.
class Box : public OpenGL_3D_Renderable_Interface {
public:
    // A default Bounds is invalid and is skipped by the extent methods, so a test leaves out an
    // axis or the colour by passing Bounds().
    Box(Bounds x, Bounds y, Bounds z, Bounds c = Bounds()) : m_x(x), m_y(y), m_z(z), m_c(c) {}
    bool OpenGL_3D_dirty(int) override { return false; }
    // Widens the caller's range instead of overwriting it, so the ranges of several objects add
    // up. The object hands over a copy, and its own range stays as constructed.
    void OpenGL_3D_extents_color(int tag, std::shared_ptr<Bounds> range) override
    {
        tags.push_back(tag);
        if (m_c.m_valid)
            range->expand(std::make_shared<Bounds>(m_c));
    }
    void OpenGL_3D_extents_world(int tag, std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y,
                                 std::shared_ptr<Bounds> z) override
    {
        tags.push_back(tag);
        for (auto [own, range] : {std::pair{&m_x, x}, {&m_y, y}, {&m_z, z}})
            if (own->m_valid)
                range->expand(std::make_shared<Bounds>(*own));
    }
    void OpenGL_3D_render(int, std::shared_ptr<OpenGL_3D_ViewInfo>) override {}
    void OpenGL_3D_paint(int, std::shared_ptr<OpenGL_3D_ViewInfo>, QPainter*) override {}
    Bounds m_x, m_y, m_z, m_c;
    // The tags received by both extent methods, in call order. They let a test see which tag was
    // passed on and how often the object was asked.
    std::vector<int> tags;
};

Bounds range(double a, double b)
{
    // Starting from an empty range and expanding twice makes the order of a and b irrelevant.
    Bounds r;
    r.expand(a);
    r.expand(b);
    return r;
}

std::vector<OpenGL_3D_Renderable_Wrapper> wrap(std::vector<std::shared_ptr<OpenGL_3D_Renderable_Interface>> objects)
{
    std::vector<OpenGL_3D_Renderable_Wrapper> w;
    // Tags count up from 7, so a tag of 0 or a plain list index passed on by mistake would show.
    // Null entries use up a tag as well.
    int tag = 7;
    for (auto& o : objects)
        w.push_back({o, tag++});
    return w;
}

// A view whose world ranges are set by hand.
std::shared_ptr<OpenGL_3D_ViewInfo> viewOver(Bounds x, Bounds y, Bounds z)
{
    // The ranges are written into the Bounds objects the view already holds. Because
    // computeWorldBoundaries() is not called, they get neither padding nor a square footprint, and
    // tests can compare exact coordinates.
    auto v = std::make_shared<OpenGL_3D_ViewInfo>();
    *v->m_worldBoundsX = x;
    *v->m_worldBoundsY = y;
    *v->m_worldBoundsZ = z;
    // Added first, so this is the array at index 0.
    v->addColorArray(std::make_shared<Painter_ColorArray>(10));
    return v;
}

// The z values of the vertices recorded between each begin and its end.
std::vector<std::vector<double>> batchesZ(const GLRecorder& r)
{
    std::vector<std::vector<double>> out;
    bool open = false;
    // The cast is only there to call calls(); the record is read and not changed.
    for (const auto& c : const_cast<GLRecorder&>(r).calls()) {
        if (c.name == "begin") {
            // A new batch starts even if no vertex follows, so a begin directly followed by an end
            // shows up as an empty entry.
            out.emplace_back();
            open = true;
        } else if (c.name == "end") {
            open = false;
        } else if (c.name == "vertex3d" && open) {
            // The third recorded argument of vertex3d is z.
            out.back().push_back(c.v[2]);
        }
    }
    return out;
}

} // namespace

// ---- view state ---------------------------------------------------------------------------------

TEST(OpenGL_3D_ViewInfo, WindowSizeIsLimitedAndSetsTheAspect)
{
    OpenGL_3D_ViewInfo v;
    EXPECT_EQ(v.m_windowWidth, 100.0f);
    EXPECT_DOUBLE_EQ(v.m_aspect, 1.0);
    v.setWindowSize(400, 200);
    EXPECT_DOUBLE_EQ(v.m_aspect, 2.0);
    // Each side is raised to the lower limit of 10. The aspect stays 2 from the 400 × 200 window
    // instead of becoming 1.
    v.setWindowSize(5, 5);
    EXPECT_EQ(v.m_windowWidth, 10.0f);
    EXPECT_EQ(v.m_windowHeight, 10.0f);
    EXPECT_DOUBLE_EQ(v.m_aspect, 2.0) << "a small window keeps the aspect";
    // Only the width exceeds its limit. The aspect is computed from the limited width, 20000 /
    // 300, and not from the requested 30000.
    v.setWindowSize(30000, 300);
    EXPECT_EQ(v.m_windowWidth, 20000.0f);
    EXPECT_EQ(v.m_windowHeight, 300.0f);
    EXPECT_DOUBLE_EQ(v.m_aspect, double(20000.0f / 300.0f));
    EXPECT_DOUBLE_EQ(v.vertStretch_Set(0.5), 0.5);
    // Scaling multiplies the current stretch: 0.5 × 3 = 1.5.
    EXPECT_DOUBLE_EQ(v.vertStretch_Scale(3), 1.5);
}

TEST(OpenGL_3D_ViewInfo, WorldRangesGetASquareFootprintAndPlaceTheEye)
{
    auto box = std::make_shared<Box>(range(0, 100), range(0, 50), range(-20, 0));
    OpenGL_3D_ViewInfo v;
    // The null object in the list is skipped, and the result is true because x, y and z all
    // received a range.
    EXPECT_TRUE(v.computeWorldBoundaries(wrap({box, nullptr})));
    EXPECT_EQ(box->tags, std::vector<int>{7});
    // The y span of 50 is first widened around its centre 25 to the x span of 100. Then 2.5 % of
    // the span is added on each side: x becomes −2.5 to 102.5, y becomes 25 ± 52.5, and z, with a
    // span of 20, gains 0.5 at each end.
    EXPECT_NEAR(v.m_worldBoundsX->m_min, -2.5, 1e-9);
    EXPECT_NEAR(v.m_worldBoundsX->m_max, 102.5, 1e-9);
    EXPECT_NEAR(v.m_worldBoundsY->m_min, -27.5, 1e-9);
    EXPECT_NEAR(v.m_worldBoundsY->m_max, 77.5, 1e-9);
    EXPECT_NEAR(v.m_worldBoundsZ->m_min, -20.5, 1e-9);
    EXPECT_NEAR(v.m_worldBoundsZ->m_max, 0.5, 1e-9);

    v.prepareDefaultViewingOptions();
    // The distance is 3.5 times the larger horizontal range, here 367.5, and the near and far
    // planes are a tenth and ten times that.
    const double d = 3.5 * 105;
    EXPECT_NEAR(v.m_eyeDistance, d, 1e-9);
    EXPECT_NEAR(v.m_nearPlane, 0.1 * d, 1e-9);
    EXPECT_NEAR(v.m_farPlane, 10 * d, 1e-9);
    EXPECT_NEAR(v.m_look[0], 50, 1e-9);
    EXPECT_NEAR(v.m_look[1], 25, 1e-9);
    EXPECT_NEAR(v.m_look[2], -10, 1e-9);
    // The expected values use the rounded 3.1416 as well. With M_PI the eye would differ by far
    // more than the tolerance of 1e-9.
    const double h = -45 * 3.1416 / 180, a = 30 * 3.1416 / 180;
    EXPECT_NEAR(v.m_eye[0], 50 + d * std::cos(h), 1e-9);
    EXPECT_NEAR(v.m_eye[1], 25 + d * std::sin(h), 1e-9);
    // The height is d × sin(30°), but the horizontal offset keeps the full d and is not shortened
    // by the cosine. The eye is therefore a little farther from the look-at point than
    // m_eyeDistance.
    EXPECT_NEAR(v.m_eye[2], -10 + d * std::sin(a), 1e-9);
    EXPECT_DOUBLE_EQ(v.maximumRangeXY(), 105);
    EXPECT_NEAR(v.maximumRangeZ(), 21, 1e-9);

    // Only x and y: no eye placement.
    auto flat = std::make_shared<Box>(range(0, 100), range(0, 50), Bounds());
    OpenGL_3D_ViewInfo w;
    EXPECT_FALSE(w.computeWorldBoundaries(wrap({flat})));
    // Without a z range the call must leave the eye at its initial (10, 10, 10).
    w.prepareDefaultViewingOptions();
    EXPECT_EQ(std::vector<double>(w.m_eye, w.m_eye + 3), (std::vector<double>{10, 10, 10}));
    // With no valid z range these two fall back to 0.1 and 0, so a caller can divide by the range.
    EXPECT_DOUBLE_EQ(w.maximumRangeZ(), 0.1);
    EXPECT_DOUBLE_EQ(w.centerZ(), 0);
}

TEST(OpenGL_3D_ViewInfo, CameraMoves)
{
    OpenGL_3D_ViewInfo v;
    // Steps far beyond both ends show the limits of the field of view: it is held between 2 and 80
    // degrees.
    v.viewAngleIncrement(-100);
    EXPECT_DOUBLE_EQ(v.m_fieldOfView, 2);
    v.viewAngleIncrement(+100);
    EXPECT_DOUBLE_EQ(v.m_fieldOfView, 80);

    auto box = std::make_shared<Box>(range(0, 100), range(0, 100), range(0, 100));
    ASSERT_TRUE(v.computeWorldBoundaries(wrap({box})));
    // Direction 1 means that z grows downwards. The up vector flips, and the eye moves to the
    // other side of the look-at point.
    v.setVerticalAxisDirection(1);
    EXPECT_EQ(std::vector<double>(v.m_up, v.m_up + 3), (std::vector<double>{0, 0, -1}));
    EXPECT_LT(v.m_eye[2], v.m_look[2]) << "the eye looks up from below";
    const double zspan = v.m_worldBoundsZ->m_max - v.m_worldBoundsZ->m_min;
    const double look = v.m_look[2];
    v.shiftLookUp(1);
    // One step is 0.6 % of the padded z range, here 105, so 0.63. It is subtracted because up now
    // means a smaller z.
    EXPECT_NEAR(v.m_look[2], look - 0.006 * zspan, 1e-9);
    v.shiftLookDown(1);
    EXPECT_NEAR(v.m_look[2], look, 1e-9);

    v.setVerticalAxisDirection(0);
    EXPECT_GT(v.m_eye[2], v.m_look[2]);
    v.shiftLookUp(2);
    // With the axis turned back, up adds again: two steps make 1.2 % of the range. Turning the
    // axis leaves the look-at point itself where it was.
    EXPECT_NEAR(v.m_look[2], look + 0.012 * zspan, 1e-9);

    // Sideways the look-at point turns around the eye at its distance.
    v.prepareDefaultViewingOptions();
    // Radius and angle of the look-at point as seen from the eye, in the horizontal plane. The
    // starting angle is 135°, so the small turns below do not cross the jump of atan2 at 180°.
    const double r0 = std::hypot(v.m_look[0] - v.m_eye[0], v.m_look[1] - v.m_eye[1]);
    const double a0 = std::atan2(v.m_look[1] - v.m_eye[1], v.m_look[0] - v.m_eye[0]);
    v.shiftLookRight(10);
    EXPECT_NEAR(std::hypot(v.m_look[0] - v.m_eye[0], v.m_look[1] - v.m_eye[1]), r0, 1e-6);
    // Ten steps to the right add 0.03 radians, so one step is 0.003.
    EXPECT_NEAR(std::atan2(v.m_look[1] - v.m_eye[1], v.m_look[0] - v.m_eye[0]), a0 + 0.03, 1e-9);
    v.shiftLookLeft(10);
    EXPECT_NEAR(std::atan2(v.m_look[1] - v.m_eye[1], v.m_look[0] - v.m_eye[0]), a0, 1e-9);

    // Eye angles: a zero step leaves the eye where the default placement put it.
    v.prepareDefaultViewingOptions();
    // A copy is taken because the eye angle methods write to m_eye.
    const std::vector<double> eye(v.m_eye, v.m_eye + 3);
    v.horizontalEyeAngleIncrement(0);
    v.verticalEyeAngleIncrement(0);
    for (int k = 0; k < 3; ++k)
        EXPECT_NEAR(v.m_eye[k], eye[size_t(k)], 1e-9);
    v.horizontalEyeAngleIncrement(90);
    // The default horizontal angle of −45° plus 90° gives +45°. The height does not depend on this
    // angle, which the next check confirms.
    EXPECT_NEAR(v.m_eye[0], v.m_look[0] + v.m_eyeDistance * std::cos(45 * 3.1416 / 180), 1e-9);
    EXPECT_NEAR(v.m_eye[2], eye[2], 1e-9);
    v.verticalEyeAngleIncrement(30);
    // The default elevation angle of 30° plus 30° gives 60°.
    EXPECT_NEAR(v.m_eye[2], v.m_look[2] + v.m_eyeDistance * std::sin(60 * 3.1416 / 180), 1e-9);
}

TEST(OpenGL_3D_ViewInfo, ColourArraysByIndexReportABadIndexOnce)
{
    OpenGL_3D_ViewInfo v;
    v.addColorArray(std::make_shared<Painter_ColorArray>(10));
    // A null array is ignored and takes no index, so the next array gets index 1. The list of
    // colour ranges grows in step with the list of arrays.
    v.addColorArray(nullptr);
    v.addColorArray(std::make_shared<Painter_ColorArray>(20));
    ASSERT_EQ(v.m_colorArrays.size(), 2u);
    ASSERT_EQ(v.m_colorBounds.size(), 2u);
    std::shared_ptr<Painter_ColorArray> fallback;
    const Captured c = capture([&] {
        // A bad index in a scene would be looked up in each frame. The 152 bad lookups in this
        // block must leave just two messages, so repeats have to be suppressed.
        for (int frame = 0; frame < 150; ++frame)
            fallback = v.colorArray(5);
        EXPECT_FALSE(v.boundsC(5)->m_valid);
        EXPECT_FALSE(v.boundsColorValid(-1));
    });
    EXPECT_EQ(c.count("Bad index"), 2) << c.out;
    EXPECT_NE(c.out.find("Graphics/OpenGL/opengl_3d_viewinfo"), std::string::npos);
    // The caller still gets a usable array for a bad index. Its 55 colours tell it apart from the
    // two added ones, and the next check shows that it was not put into the list.
    EXPECT_EQ(fallback->count(), 55);
    EXPECT_EQ(v.m_colorArrays.size(), 2u);
    EXPECT_EQ(v.colorArray(1)->count(), 20);

    // Colour ranges: each object widens the range of its own index, then 0.1 % more.
    auto a = std::make_shared<Box>(Bounds(), Bounds(), Bounds(), range(0, 1000));
    auto b = std::make_shared<Box>(Bounds(), Bounds(), Bounds(), range(-5, 5));
    // The object now counts towards the second array, so its −5 to 5 must not touch the range of
    // the first.
    b->m_colorIndex = 1;
    EXPECT_TRUE(v.computeColorBoundaries(wrap({a, b})));
    // The 0.1 % is the total: a span of 1000 grows by 1, half of it at each end.
    EXPECT_NEAR(v.boundsC(0)->m_min, -0.5, 1e-9);
    EXPECT_NEAR(v.boundsC(0)->m_max, 1000.5, 1e-9);
    EXPECT_TRUE(v.boundsColorValid(1));
    // The computed range is also handed to the colour array, so that array and view agree on which
    // value gets which colour.
    EXPECT_NEAR(v.m_colorArrays[1]->m_Min, v.boundsC(1)->m_min, 1e-9);
    EXPECT_NEAR(v.m_colorArrays[1]->m_Max, v.boundsC(1)->m_max, 1e-9);
}

TEST(OpenGL_3D_ViewInfo, MatricesLightingAndProjectionGoThroughTheCallTable)
{
    // The recorder is created before the first drawing call, so that the calls end up in its list.
    GLRecorder gl;
    auto box = std::make_shared<Box>(range(0, 100), range(0, 100), range(0, 10));
    OpenGL_3D_ViewInfo v;
    v.setWindowSize(400, 300);
    ASSERT_TRUE(v.computeWorldBoundaries(wrap({box})));
    v.prepareDefaultViewingOptions();
    v.prepareProjectionMatrix();
    ASSERT_EQ(gl.count("perspective"), 1u);
    const auto p = gl.named("perspective")[0].v;
    EXPECT_EQ(p[0], 25.0);
    // The quotient is formed in float and then widened, as in the view, so that exact equality
    // holds.
    EXPECT_EQ(p[1], double(float(400.0f / 300.0f)));
    const double zs = v.m_worldBoundsZ->m_max - v.m_worldBoundsZ->m_min;
    // The vertical scale brings the height to about 0.3 of the horizontal range: 105.01 × 0.3 /
    // 10.51 is close to 3. The 0.01 in the divisor keeps a flat scene from dividing by zero.
    const double s = (0.01 + 105) * 0.3 / (zs + 0.01);
    const auto look = gl.named("lookAt")[0].v;
    // Scaling z moves the look-at point from z to z × s, and the eye is shifted by the same
    // amount. Their height difference, and with it the viewing angle, is the same as before
    // scaling.
    EXPECT_NEAR(look[2], v.m_eye[2] + v.m_look[2] * (s - 1), 1e-9);
    EXPECT_NEAR(look[5], v.m_look[2] * s, 1e-9);
    EXPECT_NEAR(gl.named("scaled")[0].v[2], s, 1e-9);
    // The projection matrix has to be selected before perspective, and the model view matrix
    // before the camera and the scale.
    EXPECT_EQ(gl.named("matrixMode")[0].v[0], GL_PROJECTION);
    EXPECT_EQ(gl.named("matrixMode")[1].v[0], GL_MODELVIEW);

    // Emptying the record lets the next check see just the calls made after this point.
    gl.clear();
    v.turn_lighting_off();
    EXPECT_TRUE(gl.calls().empty()) << "lighting was off";
    // This sets m_lightingOn, the flag by which turn_lighting_off() decides whether there is
    // anything to switch off.
    v.prepareWhiteLight();
    EXPECT_TRUE(v.m_lightingOn);
    EXPECT_EQ(gl.named("enable")[0].v[0], GL_LIGHTING);
    EXPECT_EQ(gl.named("lightfv")[0].v, (std::vector<double>{GL_LIGHT0, GL_AMBIENT, 0.3f, 0.3f, 0.3f, 1}));
    gl.clear();
    v.turn_lighting_off();
    EXPECT_EQ(gl.named("disable")[0].v[0], GL_LIGHTING);
    EXPECT_FALSE(v.m_lightingOn);

    // Identity matrices and a 400 × 300 viewport: the origin lands in the middle, rows downwards.
    double wx = -1, wy = -1, wz = -1;
    // Before prepConversions() there are no matrices to project with, so the call fails and must
    // leave the outputs at −1.
    EXPECT_FALSE(v.project(0, 0, 0, wx, wy, wz));
    EXPECT_EQ(wx, -1);
    EXPECT_TRUE(v.prepConversions());
    EXPECT_TRUE(v.project(0, 0.5, 0, wx, wy, wz));
    EXPECT_NEAR(wx, 200, 1e-9);
    // A y of 0.5 lies at (0.5 + 1) / 2 × 300 = 225 counted from the bottom, as OpenGL does. Image
    // rows count from the top, so the result is 75.
    EXPECT_NEAR(wy, 300 - 225, 1e-9);
}

// ---- grid surface -------------------------------------------------------------------------------

TEST(OpenGL_3D_GridXY, SettersLimitTheirValues)
{
    OpenGL_3D_GridXY g;
    EXPECT_FALSE(g.OpenGL_3D_dirty(0));
    // Fewer than 3 nodes in a direction are raised to 3, and setting the counts marks the grid as
    // changed.
    g.setNodeCounts(2, 1);
    EXPECT_EQ(g.m_ni, 3);
    EXPECT_EQ(g.m_nj, 3);
    EXPECT_TRUE(g.OpenGL_3D_dirty(0));
    // Zero and negative cell sizes become 0.001, so nodes never fall on top of each other.
    g.setSize(0, -5);
    EXPECT_DOUBLE_EQ(g.m_sizeI, 0.001);
    EXPECT_DOUBLE_EQ(g.m_sizeJ, 0.001);
    g.setAlpha(-1);
    EXPECT_EQ(g.m_alpha, 0.0f);
    g.setAlpha(5);
    EXPECT_EQ(g.m_alpha, 1.0f);
    g.setAlpha(0.25f);
    EXPECT_EQ(g.m_alpha, 0.25f);

    g.setOrigin(100, 200);
    g.setSize(10, 10);
    // At 90° the first index runs along +y and the second along −x. From the origin (100, 200)
    // node (1, 0) is therefore at (100, 210) and node (0, 1) at (90, 200).
    g.setAngle(M_PI / 2);
    EXPECT_NEAR(g.getCoordFromIndices_X(1, 0), 100, 1e-9);
    EXPECT_NEAR(g.getCoordFromIndices_Y(1, 0), 210, 1e-9);
    EXPECT_NEAR(g.getCoordFromIndices_X(0, 1), 90, 1e-9);
    EXPECT_NEAR(g.getCoordFromIndices_Y(0, 1), 200, 1e-9);

    // Outside the grid nothing changes.
    g.setColor(3, 0, 5);
    g.setElevation(-1, 0, 5);
    // Index 3 is one past the last row. The flag of the last valid row must still be unset, so the
    // rejected colour did not land there.
    EXPECT_FALSE(g.m_colorSet->get(2, 0));
}

TEST(OpenGL_3D_GridXY, NodesWithoutElevationAreNeitherDrawnNorMeasured)
{
    GLRecorder gl;
    auto view = viewOver(range(0, 1), range(0, 1), range(0, 1));
    OpenGL_3D_GridXY never;
    never.OpenGL_3D_render(0, view);
    EXPECT_TRUE(gl.calls().empty()) << "no node counts, nothing drawn";

    OpenGL_3D_GridXY g;
    g.setNodeCounts(4, 3);
    // All nodes get a colour but none gets an elevation: colour alone must not make a node
    // visible.
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 3; ++j)
            g.setColor(i, j, float(i * 10 + j));
    auto x = Bounds::instance(), y = Bounds::instance(), z = Bounds::instance(), c = Bounds::instance();
    g.OpenGL_3D_extents_world(0, x, y, z);
    g.OpenGL_3D_extents_color(0, c);
    // x and y come from the grid corners, 3 and 2 at unit spacing, and are valid without
    // elevations. The z range has nothing to measure yet.
    EXPECT_FALSE(z->m_valid);
    EXPECT_DOUBLE_EQ(x->m_max, 3);
    EXPECT_DOUBLE_EQ(y->m_max, 2);
    EXPECT_DOUBLE_EQ(c->m_min, 0);
    EXPECT_DOUBLE_EQ(c->m_max, 32);
    gl.clear();
    g.OpenGL_3D_render(0, view);
    // Not even an empty begin and end pair is sent for a strip without vertices.
    EXPECT_EQ(gl.count("begin"), 0u);
    EXPECT_EQ(gl.count("vertex3d"), 0u);
    // Rendering clears the changed flag even when nothing could be drawn.
    EXPECT_FALSE(g.OpenGL_3D_dirty(0));

    // One node of column 0 given an elevation too: a strip of that node and its neighbour; the
    // node at row 2 lacks an elevation and ends the strip.
    g.setElevation(1, 0, 7);
    g.OpenGL_3D_extents_world(0, x, y, z);
    EXPECT_TRUE(z->m_valid);
    EXPECT_DOUBLE_EQ(z->m_min, 7);
    gl.clear();
    g.OpenGL_3D_render(0, view);
    EXPECT_EQ(gl.count("begin"), 1u);
    EXPECT_EQ(gl.count("end"), 1u);
    EXPECT_EQ(gl.count("vertex3d"), 2u);
    const auto v = gl.named("vertex3d");
    // The expected z is read back from the grid, so the check compares against what m_elevation
    // holds after rendering.
    EXPECT_EQ(v[0].v, (std::vector<double>{1, 0, double(g.m_elevation->get(1, 0))}));
    EXPECT_EQ(v[1].v[1], 1);
}

TEST(OpenGL_3D_GridXY, FlatGridNormalsPointUp)
{
    OpenGL_3D_GridXY g;
    g.setNodeCounts(5, 4);
    g.setSize(3, 7);
    // Unequal cell sizes and a turned grid must not tilt the normals of a flat surface.
    g.setAngle(0.4);
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j)
            g.setElevation(i, j, 12);
    g.computeNormals();
    for (int i = 0; i < 5; ++i)
        for (int j = 0; j < 4; ++j) {
            EXPECT_FLOAT_EQ(g.m_normalZ->get(i, j), 1.0f) << i << "," << j;
            EXPECT_FLOAT_EQ(g.m_normalX->get(i, j), 0.0f);
            EXPECT_FLOAT_EQ(g.m_normalY->get(i, j), 0.0f);
        }

    // A plane rising along x by 1 per unit: normal (−1, 0, 1)/√2 everywhere, borders copied.
    OpenGL_3D_GridXY r;
    r.setNodeCounts(4, 4);
    // Smoothing is switched off so that the normals are computed from the exact plane.
    r.m_smoothElevation = 0;
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.setElevation(i, j, float(i));
    r.computeNormals();
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            // The height rises by 1 per unit of x, so the unit normal has x = −1/√2 and z = 1/√2.
            // Border nodes lack a neighbour on one side and must show the same values.
            EXPECT_NEAR(r.m_normalX->get(i, j), -M_SQRT1_2, 1e-6);
            EXPECT_NEAR(r.m_normalZ->get(i, j), M_SQRT1_2, 1e-6);
        }
}

TEST(OpenGL_3D_GridXY, ColourExtentFollowsChangedColours)
{
    OpenGL_3D_GridXY g;
    g.setNodeCounts(3, 3);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            g.setColor(i, j, float(i + j));
    auto c = Bounds::instance();
    g.OpenGL_3D_extents_color(0, c);
    EXPECT_DOUBLE_EQ(c->m_max, 4);
    // The maximum was 4 at this node alone. Widening a cached range can't lower it, so the grid
    // has to measure again and find 3.
    g.setColor(2, 2, 3);  // the old maximum replaced
    g.setColor(0, 1, -9); // a new minimum
    // A new Bounds again, because the old one would keep its maximum of 4.
    c = Bounds::instance();
    g.OpenGL_3D_extents_color(0, c);
    EXPECT_DOUBLE_EQ(c->m_min, -9);
    EXPECT_DOUBLE_EQ(c->m_max, 3);
    // A null range is accepted and ignored.
    g.OpenGL_3D_extents_color(0, nullptr);

    // A lost cached range is reported under the grid's source path and adds nothing.
    g.m_boundsColor.reset();
    g.m_boundsElevation.reset();
    auto x = Bounds::instance(), z = Bounds::instance();
    c = Bounds::instance();
    const Captured report = capture([&] {
        g.OpenGL_3D_extents_color(0, c);
        g.OpenGL_3D_extents_world(0, x, Bounds::instance(), z);
    });
    // The list is compared as a whole, so it also fixes the order, colour before elevation, and
    // rules out further messages.
    EXPECT_EQ(report.fileMessages(),
              (std::vector<std::string>{"Graphics/OpenGL/opengl_3d_gridxy: m_boundsColor.get() == 0",
                                        "Graphics/OpenGL/opengl_3d_gridxy: m_boundsElevation.get() == 0"}));
    EXPECT_FALSE(c->m_valid);
    EXPECT_FALSE(z->m_valid);
    EXPECT_TRUE(x->m_valid) << "the corners still count";
}

TEST(OpenGL_3D_GridXY, ExampleSurface)
{
    auto g = OpenGL_3D_GridXY::example();
    auto x = Bounds::instance(), y = Bounds::instance(), z = Bounds::instance(), c = Bounds::instance();
    g->OpenGL_3D_extents_world(0, x, y, z);
    g->OpenGL_3D_extents_color(0, c);
    EXPECT_NEAR(c->m_min, -1000, 1e-3);
    EXPECT_NEAR(c->m_max, 1000, 1e-3);
    EXPECT_NEAR(z->m_min, 0, 1e-3);
    EXPECT_NEAR(z->m_max, 200, 1e-3);
    // 300 nodes at a spacing of 10 end at 299 × 10 = 2990.
    EXPECT_DOUBLE_EQ(x->m_max, 2990);
    EXPECT_DOUBLE_EQ(y->m_max, 2990);

    GLRecorder gl;
    auto view = viewOver(*x, *y, *z);
    g->OpenGL_3D_render(0, view);
    // One strip joins each pair of neighbouring node lines, so 300 lines give 299 strips, each
    // with 300 × 2 vertices.
    EXPECT_EQ(gl.count("begin"), 299u);
    EXPECT_EQ(gl.named("begin")[0].v[0], GL_TRIANGLE_STRIP);
    EXPECT_EQ(gl.count("end"), 299u);
    EXPECT_EQ(gl.count("vertex3d"), 299u * 300u * 2u);
    // Each vertex needs its own normal and colour, so the three counts must match.
    EXPECT_EQ(gl.count("normal3f"), gl.count("vertex3d"));
    EXPECT_EQ(gl.count("color4f"), gl.count("vertex3d"));
}

// ---- axes, line, table --------------------------------------------------------------------------

TEST(OpenGL_3D_Axes, TicksLieStrictlyInsideTheHeightOnTheFarWalls)
{
    GLRecorder gl;
    auto view = viewOver(range(0, 10), range(0, 10), range(0, 100));
    // The axes choose their walls by the position of the eye, so it has to be placed before
    // rendering.
    view->prepareDefaultViewingOptions();
    OpenGL_3D_Axes axes;
    QImage image(400, 300, QImage::Format_ARGB32);
    image.fill(Qt::white);
    {
        QPainter p(&image);
        // Painting before the first render has no corner to work with: m_farthest is still −1 and
        // no labels are due.
        axes.OpenGL_3D_paint(0, view, &p);
    }
    EXPECT_EQ(image.pixel(0, 0), qRgb(255, 255, 255));
    EXPECT_EQ(axes.m_farthest, -1);

    axes.OpenGL_3D_render(0, view);
    EXPECT_DOUBLE_EQ(axes.m_tickStep, 10);
    // The range ends 0 and 100 get no tick, since the edges of the box already mark them.
    EXPECT_EQ(axes.m_ticks, (std::vector<double>{10, 20, 30, 40, 50, 60, 70, 80, 90}));
    // The eye sits at −45°: corner 3 (x 0, y 10) is farthest.
    EXPECT_EQ(axes.m_farthest, 3);
    EXPECT_EQ(axes.m_leftmost, -1) << "no conversions yet";
    // The 12 edges of the box take 24 vertices. Each of the 9 ticks is drawn on 2 walls with 2
    // ends each, which adds 36.
    EXPECT_EQ(gl.count("vertex3d"), 24u + 9u * 2u * 2u);
    const auto v = gl.named("vertex3d");
    // The tick lines follow the box edges in pairs. Each pair must lie on one of the two walls
    // that meet at corner 3, x = 0 or y = 10, and be level.
    for (size_t k = 24; k < v.size(); k += 2) {
        const bool onWall = (v[k].v[0] == 0 && v[k + 1].v[0] == 0) || (v[k].v[1] == 10 && v[k + 1].v[1] == 10);
        EXPECT_TRUE(onWall) << k;
        EXPECT_EQ(v[k].v[2], v[k + 1].v[2]);
    }

    // With a projection copy the labels go on the leftmost and rightmost edges.
    // Screen x from x (and a little y), screen y from z: corner 0 leftmost, corner 2 rightmost.
    double m[16] = {0.16, 0, 0, 0, 0.005, 0, 0, 0, 0, 0.016, 0.01, 0, -0.8, -0.8, 0, 1};
    std::copy(m, m + 16, gl.modelView);
    // The view must copy the matrices before the next render, which uses them to find the outer
    // edges. Painting then relies on the edges found by that render.
    view->prepConversions();
    axes.OpenGL_3D_render(0, view);
    EXPECT_EQ(axes.m_leftmost, 0);
    EXPECT_EQ(axes.m_rightmost, 2);
    {
        QPainter p(&image);
        axes.OpenGL_3D_paint(0, view, &p);
    }
    // The picture is written for inspection by eye; no check reads it.
    image.save(QString::fromStdString((outputFolder() / "axes-labels.png").string()));
    // Labels end left of corner 0 (pixel 40) and start right of corner 2 (pixel 370).
    auto dark = [&](int x0, int x1) {
        int n = 0;
        for (int y = 0; y < 300; ++y)
            for (int x = x0; x < x1; ++x)
                n += qGray(image.pixel(x, y)) < 128;
        return n;
    };
    EXPECT_GT(dark(0, 41), 50);
    EXPECT_GT(dark(370, 400), 50);
    // The area between the outer edges must stay free, so that labels do not cover the scene.
    EXPECT_EQ(dark(45, 365), 0);
}

TEST(OpenGL_3D_VertLine, SpansTheSceneHeightAndMarksItsFoot)
{
    GLRecorder gl;
    auto view = viewOver(range(0, 10), range(20, 40), range(-5, 5));
    OpenGL_3D_VertLine line;
    EXPECT_EQ(line.m_x, 0);
    line.m_x = 3;
    line.m_y = 30;
    line.OpenGL_3D_render(0, view);
    EXPECT_EQ(gl.named("lineWidth")[0].v[0], 2);
    const auto v = gl.named("vertex3d");
    ASSERT_EQ(v.size(), 6u);
    // The first two vertices are the line itself, from the bottom to the top of the scene's z
    // range at the chosen x and y.
    EXPECT_EQ(v[0].v, (std::vector<double>{3, 30, -5}));
    EXPECT_EQ(v[1].v, (std::vector<double>{3, 30, 5}));
    // The other four form a cross on the floor: one line over the full x range at y = 30, the
    // other over the full y range at x = 3.
    EXPECT_EQ(v[2].v, (std::vector<double>{0, 30, -5}));
    EXPECT_EQ(v[5].v, (std::vector<double>{3, 40, -5}));
}

TEST(OpenGL_3D_Table, PointsOneUnitAboveTheirElevation)
{
    GLRecorder gl;
    auto t = Table::instance("Station", 2);
    for (size_t r = 0; r < 2; ++r) {
        t->putDouble(r, t->column_index("Easting", DataType::Float64), 100.0 + double(r));
        t->putDouble(r, t->column_index("Northing", DataType::Float64), 50);
        t->putDouble(r, t->column_index("Elevation", DataType::Float64), 0);
    }
    OpenGL_3D_Table points(t);
    EXPECT_TRUE(points.OpenGL_3D_dirty(0));
    auto x = Bounds::instance(), y = Bounds::instance(), z = Bounds::instance();
    points.OpenGL_3D_extents_world(0, x, y, z);
    EXPECT_DOUBLE_EQ(x->m_max, 101);
    // The measured range uses the elevation from the table, 0, while the points are drawn at 1.
    // The lift is for display and does not enlarge the scene.
    EXPECT_DOUBLE_EQ(z->m_max, 0);
    // The view is not needed for drawing the points, so null is passed. Rendering clears the
    // changed flag.
    points.OpenGL_3D_render(0, nullptr);
    EXPECT_FALSE(points.OpenGL_3D_dirty(0));
    const auto v = gl.named("vertex3d");
    ASSERT_EQ(v.size(), 2u);
    EXPECT_EQ(v[0].v, (std::vector<double>{100, 50, 1}));
    EXPECT_EQ(gl.named("pointSize")[0].v[0], 3);
    EXPECT_EQ(gl.named("color4f")[0].v, (std::vector<double>{0, 0, 0, 1}));

    // Without Elevation: neither drawn nor measured, and never dirty.
    auto flat = Table::instance("Shot", 1);
    // The returned indices are dropped; the calls are here to give the table these two columns.
    flat->column_index("Easting", DataType::Float64);
    flat->column_index("Northing", DataType::Float64);
    OpenGL_3D_Table none(flat);
    gl.clear();
    auto x2 = Bounds::instance();
    none.OpenGL_3D_extents_world(0, x2, Bounds::instance(), Bounds::instance());
    none.OpenGL_3D_render(0, nullptr);
    EXPECT_FALSE(x2->m_valid);
    EXPECT_TRUE(gl.calls().empty());
    EXPECT_FALSE(none.OpenGL_3D_dirty(0));
    // Looking for the column must not create it, so the table has to come out without Elevation.
    EXPECT_FALSE(flat->column_exists("Elevation"));
}

// ---- profiles -----------------------------------------------------------------------------------

TEST(OpenGL_3D_Profile_VNS, CellsEndHalfwayBetweenNodes)
{
    GLRecorder gl;
    auto profile = std::make_shared<VNS_Profile_Base>(10, 3, 1);
    profile->sampleData("Elevation");
    auto velocity = profile->model_get("Velocity");
    auto nodeZ = profile->model_get("NodeZ");
    // Only column 0 is in use, and its position is the single point (500, 600).
    profile->MaxValidX = 0;
    profile->Azimuth = 0;
    profile->wx->m_data[0] = 500;
    profile->wy->m_data[0] = 600;
    for (int j = 0; j < 3; ++j) {
        // The nodes lie at 100, 90 and 80 with velocities 1000, 2000 and 3000.
        nodeZ->m_data[0][j] = float(100 - 10 * j);
        velocity->m_data[0][j] = float(1000 * (j + 1));
    }
    OpenGL_3D_Profile_VNS section;
    section.m_profile = profile;
    auto view = viewOver(range(0, 1), range(0, 1), range(0, 1));

    // Not populated yet: nothing.
    auto z = Bounds::instance();
    section.OpenGL_3D_extents_world(0, Bounds::instance(), Bounds::instance(), z);
    section.OpenGL_3D_render(0, view);
    EXPECT_FALSE(z->m_valid);
    EXPECT_TRUE(gl.calls().empty());

    // The same calls now have an effect: Valid is what holds back both measuring and drawing.
    profile->Valid = true;
    section.OpenGL_3D_extents_world(0, Bounds::instance(), Bounds::instance(), z);
    // The z range runs from the lowest to the highest node and is not widened by half a cell.
    EXPECT_DOUBLE_EQ(z->m_min, 80);
    EXPECT_DOUBLE_EQ(z->m_max, 100);
    auto c = Bounds::instance();
    section.OpenGL_3D_extents_color(0, c);
    EXPECT_DOUBLE_EQ(c->m_max, 3000);
    section.OpenGL_3D_render(0, view);
    const auto batches = batchesZ(gl);
    ASSERT_EQ(batches.size(), 1u);
    // Three quads with two upper and two lower vertices each. Inner borders lie midway between
    // nodes, at 95 and 85, while the outer cells end at the nodes themselves, 100 and 80.
    EXPECT_EQ(batches[0], (std::vector<double>{100, 100, 95, 95, 95, 95, 85, 85, 85, 85, 80, 80}));
    EXPECT_EQ(gl.named("begin")[0].v[0], GL_QUADS);
    const auto v = gl.named("vertex3d");
    // The section is 10 wide and centred on the column, so it runs from 500 − 5 to 500 + 5. At
    // azimuth 0 it lies along x and y stays constant.
    EXPECT_EQ(v[0].v[0], 495);
    EXPECT_EQ(v[1].v[0], 505);
    EXPECT_EQ(v[0].v[1], 600);
    EXPECT_TRUE(section.OpenGL_3D_dirty(0)) << "never cleared";

    // Another property that the profile lacks: nothing.
    gl.clear();
    // A property name that the profile does not know must not even open a batch.
    section.m_propertyName = "Density";
    section.OpenGL_3D_render(0, view);
    EXPECT_TRUE(gl.calls().empty());
}

TEST(OpenGL_3D_Profile_AANS, ColumnsStartAtTheirSurfaceNode)
{
    GLRecorder gl;
    auto profile = std::make_shared<AANS_Profile>(5, 100.0f, 10.0f, false);
    profile->NumColumnsUsed = 2;
    // A quarter turn makes the section run along y, as do the two column positions set below.
    profile->Angle = M_PI / 2;
    for (int c = 0; c < 2; ++c) {
        auto& column = *profile->ColumnList[size_t(c)];
        column.X = 1000;
        column.Y = 2000 + 10 * c;
        auto quality = column.data_get("Quality");
        for (int j = 0; j < 5; ++j)
            quality->m_data[j] = float(1500 + 100 * j + c);
    }
    // Drawing starts at LowerIndex, so column 0 skips its first two nodes and column 1 shows all
    // five.
    profile->ColumnList[0]->LowerIndex = 2;
    profile->ColumnList[1]->LowerIndex = 0;
    OpenGL_3D_Profile_AANS section;
    EXPECT_EQ(section.m_propertyName, "Velocity");
    section.m_propertyName = "Quality";
    section.m_profile = profile;
    auto view = viewOver(range(0, 1), range(0, 1), range(0, 1));
    section.OpenGL_3D_render(0, view);
    EXPECT_TRUE(gl.calls().empty()) << "not populated";

    profile->Valid = true;
    auto x = Bounds::instance(), y = Bounds::instance(), z = Bounds::instance(), c = Bounds::instance();
    section.OpenGL_3D_extents_world(0, x, y, z);
    // The five nodes lie at 100, 90, 80, 70 and 60. The range covers the nodes themselves, without
    // the half cell by which the drawn squares extend beyond them.
    EXPECT_DOUBLE_EQ(z->m_max, 100);
    EXPECT_DOUBLE_EQ(z->m_min, 60);
    EXPECT_DOUBLE_EQ(y->m_min, 2000);
    EXPECT_DOUBLE_EQ(y->m_max, 2010);
    section.OpenGL_3D_extents_color(0, c);
    // 1500 belongs to node 0 of column 0, which is skipped when drawing. The colour range
    // therefore takes in nodes above the surface node as well.
    EXPECT_DOUBLE_EQ(c->m_min, 1500);
    EXPECT_DOUBLE_EQ(c->m_max, 1901);

    // Lighting is switched on first, because switching it off sends no call if it was off already.
    // Emptying the record afterwards makes the disable the first call that is left.
    view->prepareWhiteLight();
    gl.clear();
    section.OpenGL_3D_render(0, view);
    EXPECT_EQ(gl.named("disable")[0].v[0], GL_LIGHTING) << "flat colours";
    const auto batches = batchesZ(gl);
    ASSERT_EQ(batches.size(), 2u);
    // Column 0 from node 2: tops 85, 75, 65.
    EXPECT_EQ(batches[0], (std::vector<double>{85, 85, 75, 75, 75, 75, 65, 65, 65, 65, 55, 55}));
    // Five squares of four vertices. The first one starts half a cell above its node: 100 + 5.
    EXPECT_EQ(batches[1].size(), 20u);
    EXPECT_EQ(batches[1][0], 105);
    // Along the azimuth (north): the square spans y ± 5 at x 1000.
    const auto v = gl.named("vertex3d");
    // The tolerance for x is wider because the cosine of a quarter turn is only close to zero in
    // floating point.
    EXPECT_NEAR(v[0].v[0], 1000, 1e-3);
    EXPECT_NEAR(v[0].v[1], 1995, 1e-9);
    EXPECT_NEAR(v[1].v[1], 2005, 1e-9);
}
