/*
 * Creates a fixed grid of plot frames and lets the first one lead. Each frame's justPainted signal
 * arrives at one slot, which acts for the first frame alone: it copies that frame's visible window
 * into the other viewports as overrides and unzooms them. The frames are stored row by row in one
 * vector, so layout, lookup and frame ids share the same index.
 */
#include "Graphics/Painter_CompositeWidget_Grid.h"

#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"

#include <algorithm>

namespace Velmora {

// Clamping to 1 to 10 guarantees at least one frame, on which the other methods rely when they use
// m_frames[0]. The id equals the index in m_frames: with 3 columns, row 1 and column 2 give 2 + 1
// * 3 = 5.
Painter_CompositeWidget_Grid::Painter_CompositeWidget_Grid(int rows, int cols, bool colourBarBottom,
                                                           bool colourBarRight)
    : m_rowCount(std::clamp(rows, 1, 10)), m_colCount(std::clamp(cols, 1, 10))
{
    for (int r = 0; r < m_rowCount; ++r)
        for (int c = 0; c < m_colCount; ++c) {
            auto* frame = new Painter_CompositeWidget(this, colourBarBottom, colourBarRight, c + r * m_colCount);
            connect(frame, &Painter_CompositeWidget::justPainted, this, &Painter_CompositeWidget_Grid::handleJustPainted);
            m_frames.push_back(frame);
        }
}

Painter_CompositeWidget* Painter_CompositeWidget_Grid::get(int row, int col)
{
    if (row < 0 || col < 0 || row >= m_rowCount || col >= m_colCount)
        return m_frames[0];
    return m_frames[size_t(col + row * m_colCount)];
}

// Each cell keeps a 10 pixel gap at its left and top. At a width of 640 with 2 columns, cellW is
// 320 and the second frame spans x = 330 to 640. Cells under 20 pixels leave the old layout in
// place.
void Painter_CompositeWidget_Grid::placeWidgets()
{
    const int cellH = height() / m_rowCount, cellW = width() / m_colCount;
    if (cellH < 20 || cellW < 20)
        return;
    for (int r = 0; r < m_rowCount; ++r)
        for (int c = 0; c < m_colCount; ++c)
            get(r, c)->setGeometry(10 + c * cellW, 10 + r * cellH, cellW - 10, cellH - 10);
}

void Painter_CompositeWidget_Grid::resizeEvent(QResizeEvent*)
{
    placeWidgets();
}

void Painter_CompositeWidget_Grid::handleJustPainted(Painter_CompositeWidget* sender)
{
    // Only the first frame leads; the followers' own repaints report back and are ignored.
    if (sender != m_frames[0] || !sender->m_viewport->m_Valid)
        return;
    const Viewport2D& lead = *sender->m_viewport;
    for (size_t i = 1; i < m_frames.size(); ++i) {
        Viewport2D& v = *m_frames[i]->m_viewport;
        v.m_ZoomX = true;
        v.m_ZoomXMin = lead.m_ViewXMin;
        // The ranges follow the same rules as the frame's private overrideX() and overrideY(): x
        // at least 0.0001 wide and y in ascending order.
        v.m_ZoomXMax = std::max(lead.m_ViewXMin + 0.0001, lead.m_ViewXMax);
        v.m_ZoomY = true;
        v.m_ZoomYMin = std::min(lead.m_ViewYMin, lead.m_ViewYMax);
        v.m_ZoomYMax = std::max(lead.m_ViewYMin, lead.m_ViewYMax);
        m_frames[i]->unzoom();
    }
}

// The overrides are left in place; the followers get new ones after the first frame's next paint
// with a valid viewport.
void Painter_CompositeWidget_Grid::unzoomAll()
{
    for (auto* f : m_frames)
        f->unzoom();
}

// Removes the base renderables and resets the handlers to each frame's defaults; overlays such as
// the cross-hair stay.
void Painter_CompositeWidget_Grid::clearAll()
{
    for (auto* f : m_frames) {
        f->m_painter->clearRenderables_Base();
        f->clearUIH();
    }
}

} // namespace Velmora
