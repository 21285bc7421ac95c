/*
 * Reports the extent of an elastic model's depth nodes and draws them as curves. World y is minus
 * the depth, so depth grows downward, and m_factor scales depths and velocities alike.
 */
#include "SWI/E2D_ND_PR.h"

#include "Elastic/Elastic2D_Node.h"
#include "Elastic/Elastic2D_NodeDefinition.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Base/Bounds.h"

#include <QPainter>

namespace Velmora {

void E2D_ND_PR::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!m_data || !x || !y || m_data->m_nodes.size() < 2)
        return;
    y->expand(10.0);
    for (const auto& node : m_data->m_nodes) {
        // Leaves 20 units below each node: depth 30 with factor 1 expands y to -50.
        y->expand(-(node->m_values[0] * m_factor) - 20);
        x->expand(node->m_values[2] * m_factor);
        if (m_show_vp)
            x->expand(node->m_values[1] * m_factor);
    }
}

void E2D_ND_PR::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                               std::shared_ptr<Painter_ColorArray>, int)
{
    if (!m_data || !viewport || m_data->m_nodes.size() < 2)
        return;
    const Elastic2D_NodeDefinition& d = *m_data;
    // Takes the last node as the deepest and carries the curves 70 depth units past it.
    const double last = d.m_nodes.back()->m_values[0] + 70;
    const auto curve = [&](int attribute, const QColor& colour) {
        painter.setPen(PR_Pixels::pen(colour, m_pen_width));
        // Steps are whole units, so a last of 100.5 ends with the segment from 100 to 101.
        for (double z = 0; z < last; z += 1)
            viewport->line(painter, d.value_at_depth_linear(attribute, z) * m_factor, -z * m_factor,
                           d.value_at_depth_linear(attribute, z + 1) * m_factor, -(z + 1) * m_factor);
    };
    painter.save();
    if (m_show_vp)
        curve(1, m_vp_color);
    curve(2, m_vs_color);
    painter.restore();
}

} // namespace Velmora
