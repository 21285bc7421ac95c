#pragma once

// One marker per row of a table, placed by two coordinate columns and optionally coloured by a
// third through the plot's colour array. The pixel of every row drawn at the last base paint is
// kept in the renderable's own pixel columns, so getNearest finds the row under the mouse without
// the viewport. Painting never changes the table.

#include "Graphics/PRInterface.h"

#include <QColor>
#include <QString>

#include <memory>

namespace Velmora {

class Array_Bool_1D;
class Column_Int32;
class Table;

class PR_Table : public PRInterface {
    Q_OBJECT
public:
    PR_Table();
    explicit PR_Table(std::shared_ptr<Table> table);
    static std::shared_ptr<PR_Table> geom(std::shared_ptr<Table> table);

    void setTable(std::shared_ptr<Table> table);
    bool valid() const;
    // The drawn row nearest to the pixel by |dx| + |dy|, the lower row on a tie; −9999 when no
    // drawn row lies closer than 2000.
    long getNearest(int px, int py);

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds> values, int level) override;
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    QString m_xColumn = "Easting";
    QString m_yColumn = "Northing";
    QString m_colorColumn = "Elevation";
    bool m_colorByColumn = false;
    QColor m_color;
    int m_markerSize = 3;
    bool m_unusedFlag = false;
    bool m_ignoreColorRange = false;
    double m_minX = -99999999;
    double m_minY = -99999999;
    double m_minColorValue = -99999999;
    bool m_drawMoved = false;
    std::shared_ptr<Table> m_table;
    std::shared_ptr<Column_Int32> m_pixelX;
    std::shared_ptr<Column_Int32> m_pixelY;
    std::shared_ptr<Array_Bool_1D> m_drawn;

private:
    // The kill column to honour: none when absent, or when it is the colour column and colours
    // are asked for (killed rows are then shown coloured).
    int killIndex(bool colourException) const;
};

} // namespace Velmora
