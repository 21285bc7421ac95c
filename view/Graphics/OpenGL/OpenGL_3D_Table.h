#pragma once

// The rows of a table with Easting, Northing and Elevation as black points of the 3-D scene,
// each one unit above its elevation. A table without the three columns is neither drawn nor
// measured.

#include "Graphics/OpenGL/OpenGL_3D_Renderable_Interface.h"

#include <cstdint>
#include <memory>

namespace Velmora {

class Table;

class OpenGL_3D_Table : public OpenGL_3D_Renderable_Interface {
public:
    explicit OpenGL_3D_Table(std::shared_ptr<Table> table);

    bool OpenGL_3D_dirty(int tag) override;
    void OpenGL_3D_extents_color(int tag, std::shared_ptr<Bounds> range) override;
    void OpenGL_3D_extents_world(int tag, std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y,
                                 std::shared_ptr<Bounds> z) override;
    void OpenGL_3D_render(int tag, std::shared_ptr<OpenGL_3D_ViewInfo> view) override;
    void OpenGL_3D_paint(int tag, std::shared_ptr<OpenGL_3D_ViewInfo> view, QPainter* painter) override;

    bool m_dirty = true;
    std::shared_ptr<Table> m_table;
    int64_t m_colEasting = 0;
    int64_t m_colNorthing = 0;
    int64_t m_colElevation = 0;

private:
    // Whether the table has the three columns; refreshes their indices when it has.
    bool prepColumns();
};

} // namespace Velmora
