#pragma once

// Everything a 3-D scene needs besides its objects: world ranges, indexed colour arrays with
// their value ranges, the camera, the vertical stretch, the window size, the lighting switch and
// a copy of the OpenGL matrices for projecting scene points to widget pixels. A host widget
// drives it per frame: world ranges, colour ranges, prepareProjectionMatrix(), lighting, each
// render, prepConversions(), each paint. All calls run on the thread of the OpenGL context.

#include <QObject>

#include <memory>
#include <set>
#include <vector>

namespace Velmora {

class Bounds;
class Painter_ColorArray;
struct OpenGL_3D_Renderable_Wrapper;

class OpenGL_3D_ViewInfo : public QObject {
public:
    OpenGL_3D_ViewInfo();
    ~OpenGL_3D_ViewInfo() override;

    // ---- window and stretch
    void setWindowSize(float width, float height);
    double vertStretch_Set(double v);
    double vertStretch_Scale(double f);
    void setVerticalAxisDirection(int d);

    // ---- ranges
    double centerX() const;
    double centerY() const;
    double centerZ() const;
    double maximumRangeXY() const;
    double maximumRangeZ() const;
    double distanceFromEye(double x, double y, double z) const;
    bool computeWorldBoundaries(const std::vector<OpenGL_3D_Renderable_Wrapper>& wrappers);
    bool computeColorBoundaries(const std::vector<OpenGL_3D_Renderable_Wrapper>& wrappers);

    // ---- camera, matrices and lighting
    void prepareDefaultViewingOptions();
    void prepareProjectionMatrix();
    void prepareWhiteLight();
    void turn_lighting_off();
    void shiftLookUp(double a);
    void shiftLookDown(double a);
    void shiftLookRight(double a);
    void shiftLookLeft(double a);
    void horizontalEyeAngleIncrement(double d);
    void verticalEyeAngleIncrement(double d);
    void viewAngleIncrement(double d);

    // ---- projection of scene points to widget pixels
    bool prepConversions();
    bool project(double x, double y, double z, double& wx, double& wy, double& wz) const;

    // ---- indexed colour arrays
    void addColorArray(std::shared_ptr<Painter_ColorArray> a);
    std::shared_ptr<Painter_ColorArray> colorArray(int i);
    std::shared_ptr<Bounds> boundsC(int i);
    bool boundsColorValid(int i);

    std::shared_ptr<Bounds> m_worldBoundsX;
    std::shared_ptr<Bounds> m_worldBoundsY;
    std::shared_ptr<Bounds> m_worldBoundsZ;
    std::vector<std::shared_ptr<Painter_ColorArray>> m_colorArrays;
    std::vector<std::shared_ptr<Bounds>> m_colorBounds;
    double m_vertStretch = 0.3;
    float m_windowWidth = 100;
    float m_windowHeight = 100;
    bool m_conversionsReady = false;
    double m_modelView[16] = {};
    double m_projection[16] = {};
    int m_viewport[4] = {};
    bool m_lightingOn = false;
    double m_fieldOfView = 25;
    double m_aspect = 1;
    double m_nearPlane = 1;
    double m_farPlane = 1e8;
    double m_look[3] = {0, 0, 0};
    double m_eye[3] = {10, 10, 10};
    double m_up[3] = {0, 0, 1};
    double m_eyeDistance = 100;
    double m_horizontalEyeAngle = -45;
    double m_verticalEyeAngle = 30;
    int m_verticalAxisDirection = 0;

private:
    // Whether index i names a stored colour array; a bad index is reported once per index, since
    // objects ask for their colour array on every frame.
    bool indexOk(int i);
    std::set<int> m_badIndexReported;
};

} // namespace Velmora
