/*
 * Does its computing in the constructor, on clones of the parser's arrays; bounds and rendering
 * only read the result. The steps are to find the depth and the named curve, convert, then smooth.
 * m_ok is set as the last step, so a missing curve or fewer than two converted samples leaves an
 * object that bounds and draws nothing.
 */
#include "Graphics/PR_WellCurve_ComputeVel.h"

#include "Graphics/PR_Pixels.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/Bounds.h"
#include "WellLog/WellLogCurve.h"
#include "WellLog/WellLogParser.h"

#include <QPainter>

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace Velmora {

PR_WellCurve_ComputeVel::PR_WellCurve_ComputeVel(std::shared_ptr<WellLogParser> parser, const std::string& curveName,
                                                 double factor, int halfWidth)
    : m_parser(std::move(parser)), m_curveName(curveName)
{
    if (!m_parser)
        return;
    for (const auto& curve : m_parser->Curves) {
        if (!curve || !curve->Values || !curve->ValueValid)
            continue;
        // Exact names: "dept" is no depth. A repeated name takes the last curve.
        if (curve->Name == "DEPT") {
            m_depth = curve->Values->clone();
            m_depthValid = curve->ValueValid->clone();
        }
        // Tested independently of the depth name, so asking for "DEPT" itself fills both pairs of
        // arrays.
        if (curve->Name == m_curveName) {
            m_curve = curve->Values->clone();
            m_curveValid = curve->ValueValid->clone();
        }
    }
    if (!m_depth || !m_depthValid || !m_curve || !m_curveValid)
        return;
    // The clones provide arrays of matching length. The flags are then cleared, and the loop
    // raises them just for the samples it converts.
    m_velocity = m_curve->clone();
    m_velocityValid = m_curveValid->clone();
    m_velocityValid->clear(false);
    const uint64_t n = sampleCount();
    int valid = 0;
    for (uint64_t i = 0; i < n; ++i) {
        // The positive test also keeps the division away from zero. With a factor of 1000000, a
        // curve value of 100 becomes 10000.
        if (m_curveValid->m_data[i] && m_depthValid->m_data[i] && m_curve->m_data[i] > 0) {
            m_velocity->m_data[i] = factor / m_curve->m_data[i];
            m_velocityValid->m_data[i] = true;
            ++valid;
        }
    }
    // Two samples are the least that can form a line.
    if (valid < 2)
        return;
    if (halfWidth > 0) {
        // The sums read this copy, because m_velocity is overwritten as k advances and smoothed
        // values would otherwise enter later sums.
        const std::vector<double> copy(m_velocity->m_data, m_velocity->m_data + n);
        const auto last = static_cast<int64_t>(n) - 1;
        for (int64_t k = 0; k <= last; ++k) {
            if (!m_velocityValid->m_data[k])
                continue;
            double sum = 0, weights = 0;
            for (int64_t l = std::max<int64_t>(0, k - halfWidth); l <= std::min<int64_t>(last, k + halfWidth); ++l) {
                if (!m_velocityValid->m_data[l])
                    continue;
                // The weight falls with the distance in samples: 1 at the sample itself, 0.5 five
                // samples away and 0.2 twenty samples away.
                const double w = 5.0 / (static_cast<double>(std::llabs(k - l)) + 5.0);
                sum += w * copy[static_cast<size_t>(l)];
                weights += w;
            }
            // Dividing by the weights actually used keeps the average correct at the ends and
            // beside invalid samples.
            m_velocity->m_data[k] = sum / (1e-20 + weights);
        }
    }
    m_ok = true;
}

uint64_t PR_WellCurve_ComputeVel::sampleCount() const
{
    if (!m_depth || !m_depthValid || !m_velocity || !m_velocityValid)
        return 0;
    return std::min({m_depth->m_length, m_depthValid->m_length, m_velocity->m_length, m_velocityValid->m_length});
}

void PR_WellCurve_ComputeVel::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!m_ok || !x || !y)
        return;
    const uint64_t n = sampleCount();
    for (uint64_t i = 0; i < n; ++i)
        if (m_velocityValid->m_data[i]) {
            x->expand(m_velocity->m_data[i]);
            y->expand(m_depth->m_data[i]);
        }
}

void PR_WellCurve_ComputeVel::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                             std::shared_ptr<Painter_ColorArray>, int)
{
    if (!m_ok || !viewport || !viewport->m_Valid)
        return;
    const Viewport2D& v = *viewport;
    painter.setPen(PR_Pixels::pen(m_color, m_penWidth));
    const uint64_t n = sampleCount();
    for (uint64_t i = 1; i < n; ++i) {
        // Both ends must be valid, so one invalid sample removes the two lines that would touch
        // it.
        if (!m_velocityValid->m_data[i - 1] || !m_velocityValid->m_data[i])
            continue;
        painter.drawLine(PR_Pixels::x(v, m_velocity->m_data[i - 1]), PR_Pixels::y(v, m_depth->m_data[i - 1]),
                         PR_Pixels::x(v, m_velocity->m_data[i]), PR_Pixels::y(v, m_depth->m_data[i]));
    }
}

} // namespace Velmora
