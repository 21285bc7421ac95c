/*
 * Draws table rows as points in the scene. Each entry point first runs prepColumns(), which looks
 * up the three coordinate columns again, so a table whose columns change between calls is not read
 * through old indices. Drawing or painting clears the dirty flag, but only when the columns are
 * there.
 */
#include "Graphics/OpenGL/OpenGL_3D_Table.h"

#include "Graphics/OpenGL/GLCalls.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Tables/Table.h"

#include <GL/gl.h>

namespace Velmora {

OpenGL_3D_Table::OpenGL_3D_Table(std::shared_ptr<Table> table) : m_table(std::move(table)) {}

bool OpenGL_3D_Table::prepColumns()
{
    // The existence tests come first, so indices are looked up only for columns that are there. On
    // failure the former indices stay, and callers must not use them.
    if (!m_table || !m_table->column_exists(WG::Easting) || !m_table->column_exists(WG::Northing) ||
        !m_table->column_exists(WG::Elevation))
        return false;
    m_colEasting = m_table->column_index(WG::Easting, DataType::Float64);
    m_colNorthing = m_table->column_index(WG::Northing, DataType::Float64);
    m_colElevation = m_table->column_index(WG::Elevation, DataType::Float64);
    return true;
}

bool OpenGL_3D_Table::OpenGL_3D_dirty(int)
{
    // A table that lacks a column is never dirty, though m_dirty keeps its value and counts again
    // once the columns exist.
    return prepColumns() && m_dirty;
}

void OpenGL_3D_Table::OpenGL_3D_extents_color(int, std::shared_ptr<Bounds>)
{
    prepColumns();
}

void OpenGL_3D_Table::OpenGL_3D_extents_world(int, std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y,
                                              std::shared_ptr<Bounds> z)
{
    if (!prepColumns())
        return;
    Table::range_column(m_table, x, WG::Easting);
    Table::range_column(m_table, y, WG::Northing);
    Table::range_column(m_table, z, WG::Elevation);
}

void OpenGL_3D_Table::OpenGL_3D_render(int, std::shared_ptr<OpenGL_3D_ViewInfo>)
{
    if (!prepColumns())
        return;
    m_dirty = false;
    GLCalls& gl = GLCalls::current();
    // Point size has to be set before begin(), as OpenGL rejects the change between begin and end.
    gl.pointSize(3);
    gl.color4f(0, 0, 0, 1);
    gl.begin(GL_POINTS);
    const uint64_t rows = m_table->row_count();
    for (uint64_t r = 0; r < rows; ++r)
        gl.vertex3d(m_table->getDouble(r, size_t(m_colEasting)), m_table->getDouble(r, size_t(m_colNorthing)),
                    m_table->getDouble(r, size_t(m_colElevation)) + 1);
    gl.end();
}

void OpenGL_3D_Table::OpenGL_3D_paint(int, std::shared_ptr<OpenGL_3D_ViewInfo>, QPainter*)
{
    if (prepColumns())
        m_dirty = false;
}

} // namespace Velmora
