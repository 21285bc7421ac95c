#pragma once

// An object of the 3-D scene: it widens the view's world and colour ranges with its own extent
// and draws itself through the OpenGL call table, then (for text) with a QPainter over the
// finished frame. The tag is the wrapper's, passed through unchanged.

#include <memory>

class QPainter;

namespace Velmora {

class Bounds;
class OpenGL_3D_ViewInfo;

class OpenGL_3D_Renderable_Interface {
public:
    virtual ~OpenGL_3D_Renderable_Interface() = default;

    virtual bool OpenGL_3D_dirty(int tag) = 0;
    virtual void OpenGL_3D_extents_color(int tag, std::shared_ptr<Bounds> range) = 0;
    virtual void OpenGL_3D_extents_world(int tag, std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y,
                                         std::shared_ptr<Bounds> z) = 0;
    virtual void OpenGL_3D_render(int tag, std::shared_ptr<OpenGL_3D_ViewInfo> view) = 0;
    virtual void OpenGL_3D_paint(int tag, std::shared_ptr<OpenGL_3D_ViewInfo> view, QPainter* painter) = 0;

    // The view's colour array and colour range this object uses.
    int m_colorIndex = 0;
};

} // namespace Velmora
