/*
 * Converts between an integer slider position and the left edge of a visible x window. setValues()
 * stores the extents and the step size, and handle_value_changed() uses them to turn a move back
 * into a window. m_updating keeps programmatic changes from being reported as user moves.
 */
#include "Graphics/ScrollBar_Horizontal.h"

#include "Graphics/Viewport2D.h"
#include "Shared/Base/Bounds.h"

namespace Velmora {

ScrollBar_Horizontal::ScrollBar_Horizontal(QWidget* parent) : QScrollBar(Qt::Horizontal, parent)
{
    setTracking(true);
    setEnabled(false);
    connect(this, &QScrollBar::valueChanged, this, &ScrollBar_Horizontal::handle_value_changed);
}

// Position 0 puts the window at worldMin and 10000 puts its right edge at worldMax. For world 0 to
// 20000 and view 5000 to 15000, the page is 5000, one step is 1 unit and the value becomes 5000.
void ScrollBar_Horizontal::setValues(double worldMin, double worldMax, double viewMin, double viewMax)
{
    m_updating = true;
    setEnabled(false);
    setRange(0, 10000);
    setPageStep(10000);
    setValue(0);
    m_worldMin = worldMin;
    m_worldMax = worldMax;
    m_viewMin = viewMin;
    m_viewMax = viewMax;
    // With nothing to scroll, the bar stays disabled and m_updating stays true.
    if (viewMax - viewMin >= worldMax - worldMin)
        return;
    const double width = viewMax - viewMin;
    // Slides the window back inside the world without changing its width.
    if (worldMin > m_viewMin) {
        m_viewMin = worldMin;
        m_viewMax = worldMin + width;
    }
    if (m_viewMax > worldMax) {
        m_viewMin = worldMax - width;
        m_viewMax = worldMax;
    }
    const double page = width * 10000 / (worldMax - worldMin);
    if (page > 9999.5)
        return;
    m_offset = worldMin;
    m_unitsPerStep = (worldMax - worldMin - width) / 10000;
    setRange(0, 10000);
    setPageStep(int(page));
    setValue(int((m_viewMin - worldMin) / m_unitsPerStep));
    setEnabled(true);
    m_updating = false;
}

void ScrollBar_Horizontal::set_viewport(std::shared_ptr<Viewport2D> viewport)
{
    m_updating = true;
    setEnabled(false);
    if (!viewport || !viewport->m_Valid)
        return;
    setValues(viewport->m_BoundsX->m_min, viewport->m_BoundsX->m_max, viewport->m_ViewXMin, viewport->m_ViewXMax);
}

void ScrollBar_Horizontal::handle_value_changed(int value)
{
    if (!isEnabled() || m_updating)
        return;
    const double x = value * m_unitsPerStep + m_offset;
    emit view_changed(x, x + m_viewMax - m_viewMin);
}

} // namespace Velmora
