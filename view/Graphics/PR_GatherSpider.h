#pragma once

// The gather of a gather display on a map: square markers at the shots, stations, midpoints or an
// owner's header pair of its traces, and optionally a line from each trace's shot to its station.
// Only the traces the last gather render drew or the last crossplot render plotted are shown,
// unless every trace is asked for. Draws in the overlay only; the map's bounds come from others.

#include "Graphics/PRInterface.h"

#include <QColor>
#include <QPen>

#include <memory>
#include <string>

namespace Velmora {

class Gather;

class PR_GatherSpider : public PRInterface {
    Q_OBJECT
public:
    PR_GatherSpider();

    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    // Markers at one header pair; nothing when either header is not in the gather.
    void plotHeader(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                    std::shared_ptr<Painter_ColorArray> colors, int level, const std::string& xTable,
                    const std::string& xColumn, const std::string& yTable, const std::string& yColumn);
    // Shot-to-station lines of the shown traces.
    void plotVector(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                    std::shared_ptr<Painter_ColorArray> colors, int level);

    std::shared_ptr<Gather> m_ensemble;
    QColor m_color;
    // Made odd and kept within 3 .. 25 when drawn; the drawn size is stored back.
    int m_markerSize = 3;
    QPen m_pen;
    bool m_showCdps = false;
    bool m_showShots = true;
    bool m_showStations = true;
    bool m_showVectors = false;
    bool m_showAllTraces = false;
    bool m_showCustom = false;
    std::string m_customXTable;
    std::string m_customXColumn;
    std::string m_customYTable;
    std::string m_customYColumn;
};

} // namespace Velmora
