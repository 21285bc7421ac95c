#pragma once

// What the 3-D view iterates: a scene object and the tag handed to every call on it.

#include <memory>

namespace Velmora {

class OpenGL_3D_Renderable_Interface;

struct OpenGL_3D_Renderable_Wrapper {
    std::shared_ptr<OpenGL_3D_Renderable_Interface> m_renderable;
    int m_tag = 0;
};

} // namespace Velmora
