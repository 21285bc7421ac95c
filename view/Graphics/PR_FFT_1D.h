#pragma once

// The amplitude spectrum of a transform as stems with square markers, frequency across (Hz)
// and magnitude up, in the base layer, the overlay, or both.

#include "Graphics/PRInterface.h"

#include <QColor>
#include <QPen>

#include <memory>

namespace Velmora {

class FFT_1D;

class PR_FFT_1D : public PRInterface {
    Q_OBJECT
public:
    PR_FFT_1D();

    void draw(QPainter& painter, std::shared_ptr<Viewport2D> viewport);

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    bool m_drawOverlay = false;
    bool m_drawBase = true;
    bool m_unusedFlagA = false;
    bool m_unusedFlagB = true;
    bool m_unusedFlagC = true;
    int m_markerSize = 9;
    double m_sampleInterval = 4;
    double m_maxFrequency = 70;
    QPen m_pen;
    QColor m_markerColor;
    std::shared_ptr<FFT_1D> m_fft;
    bool m_unusedFlagD = true;
    bool m_unusedFlagE = false;

private:
    // The transform length n (the spectrum's first n / 2 bins are drawn), 0 without one.
    int transformLength() const;
};

} // namespace Velmora
