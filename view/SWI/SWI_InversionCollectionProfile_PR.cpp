/*
 * Draws a line of inversion results as side-by-side columns, one per shot, each a stack of layers
 * coloured by its Vs. The bounds methods widen the ranges they are given, and rendering maps the
 * same distances and elevations to pixels through the viewport. All three do nothing unless
 * valid() holds, and they read LineShots and LineSpacing afresh on each call, so nothing is cached
 * here.
 */
#include "SWI/SWI_InversionCollectionProfile_PR.h"

#include "SWI/SWI_Inversion_Results_Collection.h"
#include "SWI/SWI_Inversion_Results_Shot.h"
#include "SWI/SWI_LayerProfile.h"
#include "SWI/SWI_Model.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Base/Bounds.h"

#include <QPainter>

#include <algorithm>

namespace Velmora {

using SWI_LayerProfile::at;

SWI_InversionCollectionProfile_PR::SWI_InversionCollectionProfile_PR(
    std::shared_ptr<SWI_Model> project, std::shared_ptr<SWI_Inversion_Results_Collection> collection)
    : m_project(std::move(project)), m_collection(std::move(collection))
{
}

SWI_InversionCollectionProfile_PR::~SWI_InversionCollectionProfile_PR() = default;

bool SWI_InversionCollectionProfile_PR::valid() const
{
    return m_project && m_collection && m_collection->LineValid;
}

void SWI_InversionCollectionProfile_PR::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!valid() || !x || !y)
        return;
    const double s = m_collection->LineSpacing;
    const auto k = double(m_collection->LineShots.size());
    // Columns are centred on b * s, so there is at least half a spacing of margin: with 5 shots at
    // spacing 10 they cover -5 to 45 and the range is -10 to 60.
    x->expand(-s);
    x->expand(k * s + s);
    for (const auto& sample : m_collection->LineShots) {
        sample->prep_range_z();
        y->expand(sample->ZBottom - 50);
        y->expand(sample->ZTop + 40);
    }
}

void SWI_InversionCollectionProfile_PR::pri_ColorBounds(std::shared_ptr<Bounds> values, int)
{
    if (!valid() || !values)
        return;
    for (const auto& sample : m_collection->LineShots)
        if (sample->N >= 0)
            for (int i = 0; i <= sample->N; ++i)
                values->expand(at(sample->Vs, i));
}

void SWI_InversionCollectionProfile_PR::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                                       std::shared_ptr<Painter_ColorArray> colors, int)
{
    if (!valid() || !viewport || !colors)
        return;
    const Viewport2D& v = *viewport;
    const double s = m_collection->LineSpacing;
    painter.save();
    painter.setPen(Qt::NoPen);
    for (size_t b = 0; b < m_collection->LineShots.size(); ++b) {
        const auto& sample = m_collection->LineShots[b];
        if (sample->N < 0)
            continue;
        const int left = PR_Pixels::x(v, double(b) * s - s / 2), right = PR_Pixels::x(v, double(b) * s + s / 2);
        double top = sample->Elevation;
        for (int i = 0; i <= sample->N; ++i) {
            // Elevation decreases downwards. The last layer's H is not read; it is drawn 200 deep
            // instead.
            const double bottom = i < sample->N ? top - at(sample->H, i) : top - 200;
            bool drawn = false;
            if (const QBrush* brush = colors->brush(at(sample->Vs, i), &drawn)) {
                const int y1 = PR_Pixels::y(v, top), y2 = PR_Pixels::y(v, bottom);
                // Sorting the corners keeps the rectangle valid whichever way the axes run.
                painter.fillRect(QRect(QPoint(std::min(left, right), std::min(y1, y2)),
                                       QPoint(std::max(left, right), std::max(y1, y2))),
                                 *brush);
            }
            // Moves on even when no brush was returned, so deeper layers keep their elevation.
            top = bottom;
        }
    }
    painter.restore();
}

} // namespace Velmora
