#pragma once

// The inline/crossline bin grid of a volume: grid lines and cells coloured by one of the grid's
// named float arrays (optionally masked by a named bool array) in the base layer, and the
// selected inline and crossline through a world position in the overlay.

#include "Graphics/PRInterface.h"

#include <QColor>
#include <QImage>
#include <QLine>
#include <QPen>

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class Array_Bool_2D;
class Array_Float_2D;
class Grid3D;
class Painter_ColorArray;
class Viewport2D;

class PR_Grid3D : public PRInterface {
    Q_OBJECT
public:
    explicit PR_Grid3D(std::shared_ptr<Grid3D> grid);
    static std::shared_ptr<PR_Grid3D> instance(std::shared_ptr<Grid3D> grid);

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds> values, int level) override;
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    std::shared_ptr<Grid3D> m_grid;
    bool m_drawGridLines = true;
    QColor m_gridLineColor;
    bool m_drawCells = false;
    std::string m_arrayName;
    bool m_useMask = false;
    std::string m_maskName;
    bool m_drawSelection = false;
    double m_selectionX = 0;
    double m_selectionY = 0;
    QPen m_pen;
    double m_scaleX = 1, m_offsetX = 0, m_scaleY = 1, m_offsetY = 0;

private:
    // The cell array, or null when the grid has none of that name; the mask when asked for and
    // present.
    std::shared_ptr<Array_Float_2D> cells(std::shared_ptr<Array_Bool_2D>& mask);
    static bool allowed(const Array_Bool_2D* mask, int i, int j);
    QPointF pixel(double inlineNumber, double crossline) const;
    // The grid lines as the painter gets them, in drawing order.
    std::vector<QLine> gridLines() const;
    // The cells of a grid whose bins cover under four pixels, sampled at pixel centres, and the
    // grid lines under them.
    void renderDense(QPainter& painter, const Viewport2D& viewport, Painter_ColorArray& colors,
                     const Array_Float_2D& array, const Array_Bool_2D* mask, const std::vector<QLine>& lines);
    // Kept between repaints: a dense grid's bin colours and picture are rebuilt in place.
    std::vector<uint32_t> m_binColours;
    QImage m_denseImage;
};

} // namespace Velmora
