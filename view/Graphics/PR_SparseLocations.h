#pragma once

// The rows of a table as 11-pixel circles at their "Easting" and "Northing", in the overlay; a
// table without either column draws nothing.

#include "Graphics/PRInterface.h"

#include <QFont>
#include <QPen>

#include <memory>

namespace Velmora {

class Table;

class PR_SparseLocations : public PRInterface {
    Q_OBJECT
public:
    explicit PR_SparseLocations(std::shared_ptr<Table> table);

    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    QPen m_pen;
    QFont m_font;
    std::shared_ptr<Table> m_table;
};

} // namespace Velmora
