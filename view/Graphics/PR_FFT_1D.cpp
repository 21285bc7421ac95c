/*
 * Draws the lower half of a transform's magnitudes, with the same routine serving the base layer
 * and the overlay. transformLength() decides for both bounds and drawing whether a spectrum
 * exists. Only the base-layer flag lets the spectrum enter the world bounds; an overlay-only
 * spectrum is drawn within whatever range others set.
 */
#include "Graphics/PR_FFT_1D.h"

#include "Graphics/PR_Pixels.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Numerics/FFT_1D.h"

#include <QPainter>

#include <algorithm>

namespace Velmora {

PR_FFT_1D::PR_FFT_1D() : m_pen(QColor(0, 0, 255)), m_markerColor(0, 0, 0)
{
    // In Qt a zero width is a cosmetic pen, one pixel wide at any painter scale.
    m_pen.setWidth(0);
}

int PR_FFT_1D::transformLength() const
{
    // The work arrays are longer than the transform when it is short (float arrays hold at
    // least 10 values): the transform's own length is the spectrum's. Before any forward
    // transform there is no spectrum to ask for.
    if (!m_fft || m_fft->powerOfTwo() < 2 || (!m_fft->magPhaseValid() && m_fft->mostRecentLength() <= 0))
        return 0;
    return m_fft->powerOfTwo();
}

void PR_FFT_1D::pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int)
{
    const int n = transformLength();
    if (!m_drawBase || n == 0 || !x || !y)
        return;
    const auto m = m_fft->magnitude();
    // Zero is included on both axes so that the first bin and the feet of the stems are in range.
    x->expand(0.0);
    x->expand(m_maxFrequency);
    y->expand(0.0);
    for (int i = 0; i < n / 2 && m && uint64_t(i) < m->length(); ++i)
        y->expand(m->m_data[i]);
}

void PR_FFT_1D::draw(QPainter& painter, std::shared_ptr<Viewport2D> viewport)
{
    const int n = transformLength();
    // The sample interval is a divisor in the bin frequency, so zero cannot pass.
    if (n == 0 || !viewport || m_sampleInterval <= 0)
        return;
    const auto m = m_fft->magnitude();
    if (!m)
        return;
    const Viewport2D& v = *viewport;
    painter.setPen(m_pen);
    const int half = m_markerSize / 2;
    const int count = int(std::min<uint64_t>(uint64_t(n / 2), m->length()));
    for (int i = 0; i < count; ++i) {
        // The interval is in milliseconds. With n = 256 and 4 ms the window is 1.024 s, so bin 64
        // lies at 62.5 Hz; the last bin drawn is 127, just below 125 Hz.
        const double f = i / (n * m_sampleInterval * 0.001);
        const int px = PR_Pixels::x(v, f), py = PR_Pixels::y(v, m->m_data[i]);
        painter.drawLine(px, py, px, PR_Pixels::y(v, 0.0));
        // Painted after its stem, so the marker covers the stem's tip.
        painter.fillRect(px - half, py - half, m_markerSize, m_markerSize, m_markerColor);
    }
}

void PR_FFT_1D::pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                               std::shared_ptr<Painter_ColorArray>, int)
{
    if (m_drawBase)
        draw(painter, viewport);
}

void PR_FFT_1D::pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                                  std::shared_ptr<Painter_ColorArray>, int)
{
    if (m_drawOverlay)
        draw(painter, viewport);
}

} // namespace Velmora
