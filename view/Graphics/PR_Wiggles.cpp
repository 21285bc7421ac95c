#include "Graphics/PR_Wiggles.h"

#include "Graphics/PR_Wiggles_PickEntry.h"

namespace Velmora {

std::shared_ptr<PR_Wiggles> PR_Wiggles::instance()
{
    return std::make_shared<PR_Wiggles>();
}

void PR_Wiggles::pick_AddEntry(const std::string& table, const std::string& column, QColor color, bool alwaysDraw,
                               int size)
{
    for (auto& entry : m_pickEntries)
        if (entry->m_table == table && entry->m_column == column) {
            entry->m_color = color;
            entry->m_alwaysDraw = alwaysDraw;
            entry->m_size = size;
            return;
        }
    m_pickEntries.push_back(std::make_shared<PR_Wiggles_PickEntry>(table, column, color, alwaysDraw, size));
}

// Without a gather there is nothing to bound or draw yet.
void PR_Wiggles::pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) {}

void PR_Wiggles::pri_ColorBounds(std::shared_ptr<Bounds>, int) {}

void PR_Wiggles::pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) {}

void PR_Wiggles::pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int)
{
}

} // namespace Velmora
