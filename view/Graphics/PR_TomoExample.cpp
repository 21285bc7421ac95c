/*
 * Builds a synthetic surface and two node layouts once, in the constructor, and paints them from
 * the stored values in two panels. The upper panel shows nodes placed by depth below the surface,
 * the lower one flat layers moved by m_panelOffset. The order of construction matters: the layers
 * need the surface's extremes, and the offset needs m_bottom.
 */
#include "Graphics/PR_TomoExample.h"

#include "Graphics/PR_Pixels.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Bounds.h"
#include "VNS/Tools_VNS.h"

#include <QFont>
#include <QFontMetrics>
#include <QLine>
#include <QPainter>
#include <QVector>

#include <cmath>

namespace Velmora {

PR_TomoExample::PR_TomoExample()
{
    const int n = m_sampleCount;
    m_surface = Array_Double_1D::instance(static_cast<uint64_t>(n));
    double* s = m_surface->data();
    // Over 4000 samples the cosine makes half a period and the sine 2.25, which gives hills on a
    // falling slope: 660 at sample 0, heading for −440 at sample 4000, before smoothing.
    for (int i = 0; i < n; ++i)
        s[i] = 660.0 * std::cos(3.14159 * i / 4000.0) + 220.0 * std::sin(14.137155 * i / 4000.0);
    m_surface->filter_threepoint(30);
    // Runs after the filter, so that the extremes are those of the smoothed surface.
    m_surface->computeMinMax();
    m_min = m_surface->min();
    m_max = m_surface->max();

    m_bottom = m_max - m_depthBelowMax;
    m_topLayer = m_min + 30;

    auto depths = Array_Float_1D::instance(static_cast<uint64_t>(m_nodeCount));
    for (int x = 50; x < n; x += 100) {
        const double elevation = s[x];
        // The one depths array is refilled for each column, so its values are turned into
        // elevations before the next column.
        Tools_VNS::depth_flat(depths, 3.0, elevation - m_bottom);
        for (int j = 0; j < m_nodeCount; ++j)
            m_vnsNodes.emplace_back(x, elevation - static_cast<double>(depths->m_data[j]));
    }
    // Dividing by the count less one puts the first layer at m_topLayer and the last at m_bottom,
    // and needs at least two nodes. Five nodes over 400 are 100 apart.
    const double step = (m_topLayer - m_bottom) / (m_nodeCount - 1);
    for (int x = 50; x < n; x += 100)
        for (int j = 0; j < m_nodeCount; ++j)
            m_flatNodes.emplace_back(x, m_topLayer - j * step);

    m_panelOffset = m_bottom - 2000;
}

std::shared_ptr<PR_TomoExample> PR_TomoExample::instance()
{
    return std::make_shared<PR_TomoExample>();
}

void PR_TomoExample::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    x->expand(-m_marginX);
    x->expand(m_sampleCount + m_marginX);
    y->expand(m_topLayer + m_marginY);
    // The lowest flat layer is m_bottom moved by the offset: −1000 gives an offset of −3000 and a
    // layer at −4000, with the margin below it.
    y->expand(m_panelOffset + m_bottom - m_marginY);
}

void PR_TomoExample::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                    std::shared_ptr<Painter_ColorArray>, int)
{
    if (!viewport)
        return;
    const Viewport2D& v = *viewport;
    const double* s = m_surface->data();

    // The surface in both panels.
    painter.setPen(PR_Pixels::pen(QColor(255, 0, 0), 3));
    QVector<QLine> lines;
    // n samples make n − 1 segments in each of the two panels.
    lines.reserve(2 * (m_sampleCount - 1));
    for (const double offset : {0.0, m_panelOffset})
        for (int i = 0; i + 1 < m_sampleCount; ++i)
            lines.append(QLine(PR_Pixels::x(v, i), PR_Pixels::y(v, s[i] + offset), PR_Pixels::x(v, i + 1),
                               PR_Pixels::y(v, s[i + 1] + offset)));
    painter.drawLines(lines);

    // The nodes, flat layers in the lower panel.
    painter.setPen(PR_Pixels::pen(QColor(0, 0, 255), 2));
    const auto node = [&](double x, double y) {
        const int px = PR_Pixels::x(v, x);
        const int py = PR_Pixels::y(v, y);
        painter.drawEllipse(QRect(QPoint(px - 3, py - 3), QPoint(px + 3, py + 3)));
    };
    for (const auto& [x, y] : m_flatNodes)
        node(x, y + m_panelOffset);
    for (const auto& [x, y] : m_vnsNodes)
        node(x, y);

    // Titles centred over the middle of the surface, and the surface named at its left end.
    painter.setPen(PR_Pixels::pen(QColor(0, 0, 0), 2));
    painter.setFont(QFont("Courier", 16));
    const int middle = PR_Pixels::x(v, m_sampleCount / 2);
    const auto centred = [&](const QString& text, double elevation) {
        // Measured with the painter's current font, so setFont has to come before the call.
        const int width = painter.fontMetrics().horizontalAdvance(text);
        painter.drawText(middle - width / 2, PR_Pixels::y(v, elevation), text);
    };
    centred("Variable Node Spacing (VNS) node layout", m_topLayer + 200);
    centred("Eikonal node layout", m_topLayer + 200 + m_panelOffset);

    painter.setFont(QFont("Courier", 12));
    const QString surface = "Surface";
    // Ends the label 4 pixels left of the first sample, whatever its width.
    const int left = PR_Pixels::x(v, 0) - 4 - painter.fontMetrics().horizontalAdvance(surface);
    for (const double offset : {0.0, m_panelOffset})
        painter.drawText(left, PR_Pixels::y(v, s[0] + offset) + 7, surface);
}

} // namespace Velmora
