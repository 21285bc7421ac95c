#pragma once

// The named locations of a merge as black 9 × 9 squares labelled with their names, in the
// overlay. A null merge draws nothing.

#include "Graphics/PRInterface.h"

#include <QFont>
#include <QPen>

#include <memory>

namespace Velmora {

class Program_Merge;

class PR_Location_Map : public PRInterface {
    Q_OBJECT
public:
    explicit PR_Location_Map(std::shared_ptr<Program_Merge> merge);

    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    std::shared_ptr<Program_Merge> m_merge;
    QPen m_pen;
    QFont m_font;
};

} // namespace Velmora
