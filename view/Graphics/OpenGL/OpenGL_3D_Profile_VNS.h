#pragma once

// A vertical section through a VNS profile: per column one cell per node between the midpoints
// of the node elevations ("NodeZ"), coloured by the model array m_propertyName. It draws
// whatever the profile holds at render time and never clears its dirty flag.

#include "Graphics/OpenGL/OpenGL_3D_Renderable_Interface.h"

#include <memory>
#include <string>

namespace Velmora {

class VNS_Profile_Base;

class OpenGL_3D_Profile_VNS : public OpenGL_3D_Renderable_Interface {
public:
    OpenGL_3D_Profile_VNS();

    bool OpenGL_3D_dirty(int tag) override;
    void OpenGL_3D_extents_color(int tag, std::shared_ptr<Bounds> range) override;
    void OpenGL_3D_extents_world(int tag, std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y,
                                 std::shared_ptr<Bounds> z) override;
    void OpenGL_3D_render(int tag, std::shared_ptr<OpenGL_3D_ViewInfo> view) override;
    void OpenGL_3D_paint(int tag, std::shared_ptr<OpenGL_3D_ViewInfo> view, QPainter* painter) override;

    std::shared_ptr<VNS_Profile_Base> m_profile;
    bool m_dirty = true;
    std::string m_propertyName;

private:
    // A populated profile with the "Elevation" samples and the property model array.
    bool usable() const;
};

} // namespace Velmora
