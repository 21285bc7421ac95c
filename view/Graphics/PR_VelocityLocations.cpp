/*
 * Widens the map bounds by the collection's locations and paints them in the overlay as circles
 * whose size is in pixels, so they don't grow with the zoom. The current location comes from its
 * own pointer: it is drawn without a check that the collection holds it, and it adds nothing to
 * the bounds.
 */
#include "Graphics/PR_VelocityLocations.h"

#include "Graphics/PR_Pixels.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Base/Bounds.h"
#include "Velocity/PickCollection.h"

#include <QPainter>

namespace Velmora {

PR_VelocityLocations::PR_VelocityLocations() = default;

void PR_VelocityLocations::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!m_collection || !x || !y)
        return;
    for (const auto& location : m_collection->m_locations) {
        x->expand(location->m_x);
        y->expand(location->m_y);
    }
}

void PR_VelocityLocations::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                             std::shared_ptr<Painter_ColorArray>, int)
{
    if (!viewport || !viewport->m_Valid || !m_collection)
        return;
    // The adjusted size is written back to the member. A size of 17 gives half = 8, which leaves 8
    // pixels on each side of the centre.
    m_circleSize = PR_Pixels::oddSize(m_circleSize, 13, 35);
    const int half = m_circleSize / 2;
    const Viewport2D& v = *viewport;
    for (const auto& location : m_collection->m_locations) {
        const int X = PR_Pixels::x(v, location->m_x), Y = PR_Pixels::y(v, location->m_y);
        // Set again in each pass, because the dot below leaves the painter dark grey.
        painter.setBrush(m_locationColor);
        painter.setPen(m_locationColor);
        painter.drawEllipse(X - half, Y - half, m_circleSize, m_circleSize);
        // list_exists first: drawing must not add an empty list to a location.
        if (!location->list_exists("Velocity") || location->list_get("Velocity")->m_picks.empty()) {
            painter.setBrush(QColor(Qt::darkGray));
            painter.setPen(QColor(Qt::darkGray));
            painter.drawEllipse(X - 2, Y - 2, 5, 5);
        }
    }
    if (m_currentLocation) {
        painter.setBrush(m_currentColor);
        painter.setPen(m_currentColor);
        painter.drawEllipse(PR_Pixels::x(v, m_currentLocation->m_x) - half,
                            PR_Pixels::y(v, m_currentLocation->m_y) - half, m_circleSize, m_circleSize);
    }
}

} // namespace Velmora
