#pragma once

// A vertical marker through the whole scene height at (m_x, m_y), its foot marked by two lines
// across the scene floor. The creator sets the position; it starts at (0, 0).

#include "Graphics/OpenGL/OpenGL_3D_Renderable_Interface.h"

namespace Velmora {

class OpenGL_3D_VertLine : public OpenGL_3D_Renderable_Interface {
public:
    OpenGL_3D_VertLine() = default;

    bool OpenGL_3D_dirty(int tag) override;
    void OpenGL_3D_extents_color(int tag, std::shared_ptr<Bounds> range) override;
    void OpenGL_3D_extents_world(int tag, std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y,
                                 std::shared_ptr<Bounds> z) override;
    void OpenGL_3D_render(int tag, std::shared_ptr<OpenGL_3D_ViewInfo> view) override;
    void OpenGL_3D_paint(int tag, std::shared_ptr<OpenGL_3D_ViewInfo> view, QPainter* painter) override;

    double m_x = 0;
    double m_y = 0;
};

} // namespace Velmora
