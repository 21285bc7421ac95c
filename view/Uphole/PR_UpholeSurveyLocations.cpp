#include "Uphole/PR_UpholeSurveyLocations.h"

#include "Graphics/PR_Pixels.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/Tools_Strings.h"
#include "Uphole/UpholeSurvey.h"

#include <QPainter>

namespace Velmora {

void PR_UpholeSurveyLocations::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!m_survey || !x || !y)
        return;
    m_survey->rangeXY(x, y);
    Errors::printLine("PR_UpholeSurveyLocations:: pri_WorldBounds() " + Tools_Strings::toStr(x->m_max - x->m_min, 6)
                      + " " + Tools_Strings::toStr(y->m_max - y->m_min, 6));
}

void PR_UpholeSurveyLocations::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                              std::shared_ptr<Painter_ColorArray>, int)
{
    if (!m_survey || m_survey->m_locations.empty() || !viewport || !viewport->m_Valid)
        return;
    const Viewport2D& v = *viewport;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(PR_Pixels::pen(QColor(0, 0, 0), 2));
    for (const auto& location : m_survey->m_locations) {
        const int px = PR_Pixels::x(v, location->m_x);
        const int py = PR_Pixels::y(v, location->m_y);
        painter.drawEllipse(QRect(QPoint(px - 5, py - 5), QPoint(px + 5, py + 5)));
    }
    if (const auto selected = m_survey->selected()) {
        painter.setPen(PR_Pixels::pen(QColor(255, 0, 0), 3));
        const int px = PR_Pixels::x(v, selected->m_x);
        const int py = PR_Pixels::y(v, selected->m_y);
        painter.drawEllipse(QRect(QPoint(px - 6, py - 6), QPoint(px + 6, py + 6)));
    }
}

} // namespace Velmora
