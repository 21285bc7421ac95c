/*
 * Paints a 2D float array as equal-sized coloured cells, its first index along x and its second
 * along y. The array supplies the world range through its lengths and the colour range through its
 * extremes; rendering then looks up a brush for each value. The array is shared with the caller,
 * not copied.
 */
#include "Graphics/PR_Semblance.h"

#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"

#include <QPainter>

#include <cmath>

namespace Velmora {

PR_Semblance::PR_Semblance(std::shared_ptr<Array_Float_2D> semblance, float yStart, float yStep, float xStart,
                           float xStep)
    : m_semblance(std::move(semblance)), m_yStart(yStart), m_yStep(yStep), m_xStart(xStart), m_xStep(xStep)
{
    // The colour bounds rely on the array's min() and max(); later edits to the data are not
    // flagged here.
    if (m_semblance)
        m_semblance->m_rangeStale = true;
}

void PR_Semblance::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    if (!m_semblance || !x || !y)
        return;
    // One full step before the first centre and up to index n on both axes.
    x->expand(double(m_xStart - m_xStep));
    // Start 1500, step 50 and length 3 put centres at 1500, 1550 and 1600, and the range at 1450
    // to 1650.
    x->expand(double(m_semblance->m_length1 * m_xStep + m_xStart));
    y->expand(double(m_yStart - m_yStep));
    y->expand(double(m_semblance->m_length2 * m_yStep + m_yStart));
}

void PR_Semblance::pri_ColorBounds(std::shared_ptr<Bounds> values, int)
{
    if (!m_semblance || !values)
        return;
    values->expand(double(m_semblance->max()));
    values->expand(double(m_semblance->min()));
}

void PR_Semblance::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                  std::shared_ptr<Painter_ColorArray> colors, int)
{
    if (!m_semblance || !viewport || !viewport->m_Valid || !colors)
        return;
    const Viewport2D& v = *viewport;
    // Truncating and adding 1 lets neighbours overlap rather than leave gaps: 4.3 pixels become 5,
    // and 0.2 becomes 1.
    const int wx = int(std::fabs(m_xStep * v.m_ScaleX)) + 1;
    const int wy = int(std::fabs(m_yStep * v.m_ScaleY)) + 1;
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < m_semblance->m_length1; ++i) {
        const float* row = m_semblance->m_data[i];
        const int X = int((i * m_xStep + m_xStart) * v.m_ScaleX + v.m_OffsetX) - wx / 2;
        for (int j = 0; j < m_semblance->m_length2; ++j) {
            const int Y = int((j * m_yStep + m_yStart) * v.m_ScaleY + v.m_OffsetY) - wy / 2;
            bool drawn = true;
            const QBrush* brush = colors->brush(double(row[j]), &drawn);
            // The brush alone decides here, whereas PR_SimpleGrid also requires the drawn flag.
            if (brush)
                painter.fillRect(X, Y, wx, wy, *brush);
        }
    }
}

} // namespace Velmora
