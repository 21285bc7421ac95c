#pragma once

// One square marker per trace of a gather at the values of two trace headers (for example offset
// against a pick time), optionally coloured by a third header through the plot's colour array.
// Each render marks on every trace whether it plotted it (Trace::m_plotInCrossplot), so a spider
// map can show the same traces until the next render.

#include "Graphics/PRInterface.h"

#include <QColor>

#include <memory>
#include <string>

namespace Velmora {

class Gather;

class PR_HeaderCrossplot : public PRInterface {
    Q_OBJECT
public:
    PR_HeaderCrossplot();
    static std::shared_ptr<PR_HeaderCrossplot> instance();

    // Bounds only when drawn in the base layer; colour bounds only with a colour header.
    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds> values, int level) override;
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    void render(QPainter& painter, std::shared_ptr<Viewport2D> viewport, std::shared_ptr<Painter_ColorArray> colors,
                int level);

    std::shared_ptr<Gather> m_ensemble;
    // Only values strictly above the three minimums are plotted; owners set them (they start at
    // the no-value marker, so missing header values are not plotted).
    std::string m_xTable;
    std::string m_xColumn;
    double m_xMin = -9999;
    std::string m_yTable;
    std::string m_yColumn;
    double m_yMin = -9999;
    std::string m_cTable;
    std::string m_cColumn;
    double m_cMin = -9999;
    bool m_useColorHeader = false;
    QColor m_color;
    // Made odd and kept within 3 .. 25 when drawn; the drawn size is stored back.
    int m_markerSize = 5;
    // With x = ("Trace", "Offset"), y is reduced by 1000 × offset ÷ velocity; the velocity is kept
    // within 10 .. 100000 (stored back) when used.
    bool m_reduce = false;
    double m_reductionVelocity = 10000;
    bool m_drawInBase = true;

private:
    bool reduces();
    // y with the reduction applied when it applies.
    double reduced(double x, double y, bool reduce) const;
};

} // namespace Velmora
