#pragma once

// A vertical section through an AANS profile: one square per node from each column's surface
// node down, coloured by the column array m_propertyName. It draws whatever the profile holds at
// render time and never clears its dirty flag.

#include "Graphics/OpenGL/OpenGL_3D_Renderable_Interface.h"

#include <memory>
#include <string>

namespace Velmora {

class AANS_Profile;

class OpenGL_3D_Profile_AANS : public OpenGL_3D_Renderable_Interface {
public:
    OpenGL_3D_Profile_AANS();

    bool OpenGL_3D_dirty(int tag) override;
    void OpenGL_3D_extents_color(int tag, std::shared_ptr<Bounds> range) override;
    void OpenGL_3D_extents_world(int tag, std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y,
                                 std::shared_ptr<Bounds> z) override;
    void OpenGL_3D_render(int tag, std::shared_ptr<OpenGL_3D_ViewInfo> view) override;
    void OpenGL_3D_paint(int tag, std::shared_ptr<OpenGL_3D_ViewInfo> view, QPainter* painter) override;

    std::shared_ptr<AANS_Profile> m_profile;
    bool m_dirty = true;
    std::string m_propertyName;

private:
    // The columns in use that the list holds.
    int columnsUsed() const;
};

} // namespace Velmora
