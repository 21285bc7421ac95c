/*
 * Paints one named pick list of a location in a form that depends on the level passed in. Level
 * 1001 gets a horizontal line at each pick time; level 1000 gets a circle at each pick and the
 * curve of the list's pick function; other levels get nothing. The list is looked up by name at
 * each paint, so a changed name takes effect at the next one.
 */
#include "Graphics/PR_PickLocation.h"

#include "Graphics/PR_Pixels.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Velocity/PickCollection.h"

#include <QPainter>

#include <iostream>

namespace Velmora {

PR_PickLocation::PR_PickLocation() = default;

void PR_PickLocation::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                        std::shared_ptr<Painter_ColorArray>, int level)
{
    if (!viewport || !viewport->m_Valid || !m_location)
        return;
    auto list = m_location->list_get(m_listName);
    if (!list || list->m_picks.empty())
        return;
    const Viewport2D& v = *viewport;
    if (level == 1001) {
        painter.setPen(QPen(QColor(0, 255, 0), 2, Qt::SolidLine));
        for (const auto& pick : list->m_picks) {
            const int y = PR_Pixels::y(v, pick->m_time);
            // The ends are pixels, not world values, so the line ignores the horizontal scale and
            // stops at pixel 2000.
            painter.drawLine(0, y, 2000, y);
        }
        return;
    }
    if (level != 1000)
        return;
    // The adjusted size is written back to the member, so painting can change what other code
    // reads from it.
    m_circleSize = PR_Pixels::oddSize(m_circleSize, 5, 35);
    // Integer division suits an odd size: 7 gives 3, leaving three pixels on each side of the
    // centre one.
    const int half = m_circleSize / 2;
    std::cout << "PR_PickLocation::pri_RenderOverlay SemblancePlot list " << list->m_picks.size() << std::endl;
    painter.setBrush(QColor(0, 0, 0));
    painter.setPen(QPen(QColor(0, 0, 0), 1));
    for (const auto& pick : list->m_picks)
        painter.drawEllipse(PR_Pixels::x(v, pick->m_value) - half, PR_Pixels::y(v, pick->m_time) - half,
                            m_circleSize, m_circleSize);
    paintArray(painter, viewport, QColor(0, 0, 0), list->pickFunction(0), list->m_t0, list->m_dt);
}

// Draws a sampled curve with values along x and time along y. Sample i lies at start + i * step,
// so with start 0 and step 4 the third sample is at 8.
void PR_PickLocation::paintArray(QPainter& painter, std::shared_ptr<Viewport2D> viewport, QColor colour,
                                 std::shared_ptr<Array_Float_1D> values, float start, float step)
{
    if (!values || !viewport)
        return;
    const Viewport2D& v = *viewport;
    painter.setBrush(colour);
    painter.setPen(QPen(colour, 1));
    double t = start;
    // Beginning at 1 means an array of zero or one sample draws nothing.
    for (uint64_t i = 1; i < values->length(); ++i) {
        const double next = t + step;
        painter.drawLine(PR_Pixels::x(v, values->get(i - 1)), PR_Pixels::y(v, t), PR_Pixels::x(v, values->get(i)),
                         PR_Pixels::y(v, next));
        t = next;
    }
}

} // namespace Velmora
