#include "Graphics/PR_DelayTimeProfile.h"

#include "DelayTime/Model_DT.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DT_Strings.h"
#include "Shared/Tables/Interpolator2D.h"

#include <QPainter>

#include <cmath>
#include <iostream>

namespace Velmora {

PR_DelayTimeProfile::PR_DelayTimeProfile()
    : m_elevationBounds(Bounds::instance())
    , m_velocityBounds(Bounds::instance())
    , m_xs(std::make_shared<Array_Double_1D>(500))
    , m_ys(std::make_shared<Array_Double_1D>(500))
    , m_elevations(Array_Double_2D::instance(500, 10))
    , m_velocities(Array_Double_2D::instance(500, 10))
{
}

void PR_DelayTimeProfile::setModelDT(std::shared_ptr<Model_DT> model)
{
    m_computed = false;
    m_layerCount = 0;
    m_elevationInterpolators.clear();
    m_velocityInterpolators.clear();
    const DT_Strings& names = DT_Strings::singleton();
    if (!model || !model->geom_columnExists(names.name(DT_Key::Velocity, 0)))
        return;
    m_elevationInterpolators[0] = model->geom_interp2D("Elevation");
    m_velocityInterpolators[0] = model->geom_interp2D(names.name(DT_Key::Velocity, 0));
    for (int k = 1; k <= 5; ++k) {
        const std::string v = names.name(DT_Key::Velocity, k), e = names.name(DT_Key::Elevation, k);
        if (!model->geom_columnExists(v) || !model->geom_columnExists(e))
            continue;
        m_elevationInterpolators[k] = model->geom_interp2D(e);
        m_velocityInterpolators[k] = model->geom_interp2D(v);
        m_layerCount = k;
    }
    compute();
}

void PR_DelayTimeProfile::setEndPoints(double x1, double y1, double x2, double y2)
{
    m_x1 = x1;
    m_y1 = y1;
    m_x2 = x2;
    m_y2 = y2;
    m_computed = false;
    m_endPointsSet = true;
    m_length = std::hypot(x2 - x1, y2 - y1);
    m_spacing = m_length / (m_pointCount - 1);
    for (int i = 0; i < m_pointCount; ++i) {
        m_xs->put(i, x1 + (x2 - x1) * i / (m_pointCount - 1));
        m_ys->put(i, y1 + (y2 - y1) * i / (m_pointCount - 1));
    }
    compute();
}

void PR_DelayTimeProfile::compute()
{
    m_computed = false;
    m_elevationBounds = Bounds::instance();
    m_velocityBounds = Bounds::instance();
    if (m_layerCount < 1 || !m_endPointsSet)
        return;
    const double radius = 1.5 * m_spacing;
    for (int j = 0; j <= m_layerCount; ++j) {
        const auto e = m_elevationInterpolators.find(j);
        const auto v = m_velocityInterpolators.find(j);
        const bool present = e != m_elevationInterpolators.end() && e->second && v != m_velocityInterpolators.end() &&
                             v->second;
        for (int i = 0; i < m_pointCount; ++i) {
            double z = NoData, w = NoData;
            if (present) {
                z = e->second->inverse_square(m_xs->get(i), m_ys->get(i), radius);
                w = v->second->inverse_square(m_xs->get(i), m_ys->get(i), radius);
            } else {
                // A refractor missing between two present ones: the layer above reaches down to
                // the next refractor present.
                z = m_elevations->m_data[i][j - 1];
                w = m_velocities->m_data[i][j - 1];
            }
            m_elevations->m_data[i][j] = z;
            m_velocities->m_data[i][j] = w;
            // Points beyond the radius have no value: they set neither range nor the bottom.
            if (z != NoData)
                m_elevationBounds->expand(z);
            if (w != NoData)
                m_velocityBounds->expand(w);
        }
    }
    if (m_elevationBounds->m_valid) {
        const double bottom =
            m_elevationBounds->m_min - 0.1 * (m_elevationBounds->m_max - m_elevationBounds->m_min);
        for (int i = 0; i < m_pointCount; ++i)
            m_elevations->m_data[i][m_layerCount + 1] = bottom;
        m_elevationBounds->expand(bottom);
    } else {
        for (int i = 0; i < m_pointCount; ++i)
            m_elevations->m_data[i][m_layerCount + 1] = NoData;
    }
    m_elevationBounds->print("PR_DelayTimeProfile::compute() BoundsZ ");
    m_velocityBounds->print("PR_DelayTimeProfile::compute() BoundsV ");
    m_computed = true;
}

void PR_DelayTimeProfile::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!m_computed)
        return;
    x->expand(-m_spacing);
    x->expand(m_length + m_spacing);
    y->expand(m_elevationBounds);
    x->print("PR_DelayTimeProfile::pri_WorldBounds() bx ");
    y->print("PR_DelayTimeProfile::pri_WorldBounds() by ");
}

void PR_DelayTimeProfile::pri_ColorBounds(std::shared_ptr<Bounds> values, int)
{
    if (m_computed)
        values->expand(m_velocityBounds);
}

void PR_DelayTimeProfile::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                         std::shared_ptr<Painter_ColorArray> colors, int)
{
    if (!m_computed || !viewport || !viewport->m_Valid || !colors)
        return;
    const Viewport2D& v = *viewport;
    const int w = static_cast<int>(m_spacing * v.m_ScaleX) + 1;
    for (int i = 0; i < m_pointCount; ++i) {
        const int left = PR_Pixels::x(v, i * m_spacing - 0.5 * m_spacing);
        for (int j = 0; j <= m_layerCount; ++j) {
            const double top = m_elevations->m_data[i][j], bottom = m_elevations->m_data[i][j + 1];
            const double velocity = m_velocities->m_data[i][j];
            if (top == NoData || bottom == NoData || velocity == NoData)
                continue;
            bool drawn = false;
            QBrush* brush = colors->brush(velocity, &drawn);
            if (!drawn || !brush)
                continue;
            const int y1 = PR_Pixels::y(v, top), y2 = PR_Pixels::y(v, bottom);
            painter.fillRect(QRect(QPoint(left, std::min(y1, y2)), QPoint(left + w - 1, std::max(y1, y2))), *brush);
        }
    }
}

} // namespace Velmora
