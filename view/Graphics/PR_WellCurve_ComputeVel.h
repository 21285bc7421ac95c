#pragma once

// One log curve of a well (typically sonic transit time) turned into interval velocity against
// depth (factor / value), optionally smoothed, and drawn as a polyline on a velocity-depth plot.
// Samples without a valid depth or a positive value leave gaps. The owner adds it to a plot only
// when m_ok is set, after choosing m_color and m_penWidth.

#include "Graphics/PRInterface.h"

#include <QColor>

#include <string>

namespace Velmora {

class Array_Bool_1D;
class Array_Double_1D;
class WellLogParser;

class PR_WellCurve_ComputeVel : public PRInterface {
    Q_OBJECT
public:
    PR_WellCurve_ComputeVel(std::shared_ptr<WellLogParser> parser, const std::string& curveName, double factor,
                            int halfWidth);

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}

    std::shared_ptr<WellLogParser> m_parser;
    std::string m_curveName;
    std::shared_ptr<Array_Double_1D> m_depth;
    std::shared_ptr<Array_Bool_1D> m_depthValid;
    std::shared_ptr<Array_Double_1D> m_curve;
    std::shared_ptr<Array_Bool_1D> m_curveValid;
    std::shared_ptr<Array_Double_1D> m_velocity;
    std::shared_ptr<Array_Bool_1D> m_velocityValid;
    QColor m_color;
    // The owner always sets the width; one pixel until then.
    int m_penWidth = 1;
    bool m_ok = false;

private:
    // Samples that all four arrays hold.
    uint64_t sampleCount() const;
};

} // namespace Velmora
