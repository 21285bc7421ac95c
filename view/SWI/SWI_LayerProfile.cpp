/*
 * A layer model becomes a stepped velocity-depth line here: bounds() widens the caller's axes to
 * fit it and draw() strokes it, once per velocity array, through one shared staircase walk. Depth
 * starts at 0 and falls by each scaled thickness, and array entries are read through at(), so a
 * short array yields zeros.
 */
#include "SWI/SWI_LayerProfile.h"

#include "Graphics/PR_Pixels.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/Bounds.h"

#include <QColor>
#include <QPainter>

namespace Velmora::SWI_LayerProfile {

double at(const std::shared_ptr<Array_Double_1D>& a, int i)
{
    return a && i >= 0 && uint64_t(i) < a->m_length ? a->m_data[i] : 0.0;
}

namespace {

void staircase(const Layers& l, const std::shared_ptr<Array_Double_1D>& v, double factor, QPainter& painter,
               const Viewport2D& viewport)
{
    double top = 0;
    for (int i = 0; i <= l.n; ++i) {
        // With n = 2, thicknesses 10 and 20 and factor 1, the bottoms are -10, -30 and, for the
        // half-space, -1030.
        const double bottom = i < l.n ? top - at(l.h, i) * factor : top - 1000;
        if (i < l.n)
            viewport.line(painter, at(v, i) * factor, bottom, at(v, i + 1) * factor, bottom);
        viewport.line(painter, at(v, i) * factor, top, at(v, i) * factor, bottom);
        top = bottom;
    }
}

} // namespace

void bounds(const Layers& l, double factor, bool showVp, Bounds& x, Bounds& y)
{
    if (!l.h || !l.vp || !l.vs || l.n < 1 || l.n > 10)
        return;
    double depth = 0;
    y.expand(0.0);
    for (int i = 0; i < l.n; ++i) {
        depth -= at(l.h, i) * factor;
        y.expand(depth);
    }
    // The same model gives y from 0 to -40, so only the top 10 of the half-space lies within these
    // bounds.
    y.expand(depth - at(l.h, 0) * factor);
    for (int j = 0; j <= l.n; ++j) {
        x.expand(at(l.vs, j) * factor + 50);
        x.expand(at(l.vs, j) * factor - 50);
        if (showVp)
            x.expand(at(l.vp, j) * factor + 50);
    }
}

void draw(const Layers& l, double factor, bool showVp, const QColor& vsColor, const QColor& vpColor, float penWidth,
          QPainter& painter, const Viewport2D& viewport)
{
    if (!l.vp || !l.vs || l.n < 0)
        return;
    painter.save();
    if (showVp) {
        painter.setPen(PR_Pixels::pen(vpColor, penWidth));
        staircase(l, l.vp, factor, painter, viewport);
    }
    painter.setPen(PR_Pixels::pen(vsColor, penWidth));
    staircase(l, l.vs, factor, painter, viewport);
    painter.restore();
}

} // namespace Velmora::SWI_LayerProfile
