#include "Graphics/PR_AANS_Profile.h"

#include "AANS/AANS_Column.h"
#include "AANS/AANS_Profile.h"
#include "Graphics/PR_ProfileTools.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Bounds.h"

#include <QPainter>

#include <algorithm>
#include <cmath>

namespace Velmora {

using namespace ProfileTools;

PR_AANS_Profile::PR_AANS_Profile()
    : m_penBlack(QBrush(Qt::black), 1)
    , m_penWhite(QBrush(Qt::white), 1)
    , m_penBlack2(QBrush(Qt::black), 2)
    , m_font("Courier", 11)
{
}

void PR_AANS_Profile::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!m_profile)
        return;
    const double s = m_profile->Size;
    x->expand(-s);
    x->expand((m_profile->NumColumnsUsed + 1) * s);
    y->expand(m_profile->MaximumZ + s);
    y->expand(m_profile->MinimumZ - s);
}

void PR_AANS_Profile::pri_ColorBounds(std::shared_ptr<Bounds> values, int)
{
    if (!m_profile)
        return;
    if (m_logScale)
        values->expand(0.0);
    const int n = m_profile->NodeCountZ;
    for (int i = 0; i < m_profile->NumColumnsUsed && i < static_cast<int>(m_profile->ColumnList.size()); ++i) {
        auto data = m_profile->ColumnList[static_cast<size_t>(i)]->data_get(m_attribute);
        if (!data)
            continue;
        for (int j = 0; j < n; ++j)
            growColour(*values, data->get(static_cast<uint64_t>(j)), m_logScale);
    }
}

void PR_AANS_Profile::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                     std::shared_ptr<Painter_ColorArray> colors, int)
{
    if (!m_profile || !viewport || !viewport->m_Valid || !colors)
        return;
    const Viewport2D& v = *viewport;
    const double s = m_profile->Size;
    const int n = m_profile->NodeCountZ;
    const int columns = std::min(m_profile->NumColumnsUsed, static_cast<int>(m_profile->ColumnList.size()));
    const int w = static_cast<int>(v.m_ScaleX * s) + 1;
    const int h = 1 - static_cast<int>(s * v.m_ScaleY);
    auto z = [&](int j) { return m_profile->MaximumZ - j * s; };
    for (int i = 0; i < columns; ++i) {
        auto& column = *m_profile->ColumnList[static_cast<size_t>(i)];
        auto data = column.data_get(m_attribute);
        if (!data)
            continue;
        const int left = px(v, (i * s - 0.5 * s));
        for (int j = 0; j < n; ++j) {
            if (!m_drawAboveSurface && j < column.LowerIndex)
                continue;
            double value = data->get(static_cast<uint64_t>(j));
            if (m_logScale)
                value = std::log10(std::max(value, 0.01));
            bool drawn = false;
            if (QBrush* brush = colors->brush(value, &drawn))
                painter.fillRect(QRect(left, py(v, z(j) + 0.5 * s), w, h), *brush);
        }
    }
    painter.setPen(PR_Pixels::pen(Qt::black, 2));
    for (int i = 0; i + 1 < columns; ++i)
        painter.drawLine(px(v, i * s), py(v, m_profile->ColumnList[static_cast<size_t>(i)]->Elevation), px(v, (i + 1) * s),
                         py(v, m_profile->ColumnList[static_cast<size_t>(i + 1)]->Elevation));
    if (w <= 12 || h <= 12)
        return;
    for (int i = 0; i < columns; ++i)
        for (int j = 0; j < n; ++j)
            nodeSquare(painter, v, i * s, z(j));
    for (const auto& [x, y] : {std::pair<double, double>{m_profile->Offset, m_profile->ReceiverZ},
                               std::pair<double, double>{0.0, m_profile->ShotZ}}) {
        const int cx = px(v, x), cy = py(v, y);
        painter.drawLine(cx - 5, cy - 5, cx + 5, cy + 5);
        painter.drawLine(cx - 5, cy + 5, cx + 5, cy - 5);
    }
}

} // namespace Velmora
