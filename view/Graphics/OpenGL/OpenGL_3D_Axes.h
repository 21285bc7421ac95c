#pragma once

// The labelled bounding box of the 3-D scene: the twelve box edges, tick lines on the two far
// walls at the z ticks, and the tick labels on the leftmost and the rightmost vertical edge.

#include "Graphics/OpenGL/OpenGL_3D_Renderable_Interface.h"

#include <memory>
#include <vector>

namespace Velmora {

// One vertical edge of the box: its corner's x and y.
class OpenGL_3D_Axes_AxisZ {
public:
    double m_x = 0;
    double m_y = 0;
};

class OpenGL_3D_Axes : public OpenGL_3D_Renderable_Interface {
public:
    OpenGL_3D_Axes();

    bool OpenGL_3D_dirty(int tag) override;
    void OpenGL_3D_extents_color(int tag, std::shared_ptr<Bounds> range) override;
    void OpenGL_3D_extents_world(int tag, std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y,
                                 std::shared_ptr<Bounds> z) override;
    void OpenGL_3D_render(int tag, std::shared_ptr<OpenGL_3D_ViewInfo> view) override;
    void OpenGL_3D_paint(int tag, std::shared_ptr<OpenGL_3D_ViewInfo> view, QPainter* painter) override;

    double m_tickStep = 0;
    std::shared_ptr<OpenGL_3D_Axes_AxisZ> m_corners[4];
    std::vector<double> m_ticks;
    // Corner indices of the last render; −1 before it (a paint then draws nothing).
    int m_farthest = -1;
    int m_rightmost = -1;
    int m_leftmost = -1;
};

} // namespace Velmora
