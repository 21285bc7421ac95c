#pragma once

// A rotated regular grid of float values drawn as coloured cells through the plot's colour
// array, with an optional mask and limit array, a vector overlay, and bare grid lines when it
// has no values. The cell shape is built once per paint and placed at each node, each cell from
// the shape's own coordinates. Later nodes (by the first index, then the second) draw over
// earlier ones.

#include "Graphics/DensityRaster.h"
#include "Graphics/PRInterface.h"

#include <QImage>

#include <cfloat>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

class QPainterPath;

namespace Velmora {

class Array_Bool_2D;
class Array_Float_2D;
class Grid3D;

class PR_SimpleGrid : public PRInterface {
    Q_OBJECT
public:
    PR_SimpleGrid();
    // The grid's first bin, bin sizes and inline direction; values must not be null.
    PR_SimpleGrid(std::shared_ptr<Grid3D> grid, std::shared_ptr<Array_Float_2D> values,
                  std::shared_ptr<Array_Bool_2D> mask);

    void insertArray(std::shared_ptr<Array_Float_2D> values);
    bool limitOK() const;
    double computeX(double a, double b) const;
    double computeY(double a, double b) const;
    // The first cell's shape in pixels, enlarged to a 3-pixel diagonal when smaller; false
    // without a viewport.
    bool prepPath(std::shared_ptr<Viewport2D> viewport, QPainterPath& path);
    void drawArray_Float_(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                          std::shared_ptr<Painter_ColorArray> colors);
    // The cells of an unrotated grid, whose cell prepPath gave as path, as pixels; false, with
    // nothing drawn, where that would not give the pixels of the paths. Each pixel is worked out
    // once, from the last cell over it, so that a grid of many more nodes than the map has pixels
    // costs a colour look-up per node and a write per pixel.
    bool drawCellsAsImage(QPainter& painter, const QPainterPath& path, Painter_ColorArray& colors);
    // Counts the nodes in the colour array's histogram as drawing them does, without drawing.
    void countColors(Painter_ColorArray& colors);

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds> values, int level) override;
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    bool m_drawAll = false;
    double m_x0 = 0;
    double m_y0 = 0;
    int m_i0 = 1;
    int m_j0 = 1;
    double m_angle = 0;
    double m_d1 = 100;
    double m_d2 = 100;
    int m_n1 = 100;
    int m_n2 = 100;
    std::shared_ptr<Array_Float_2D> m_values;
    std::shared_ptr<Array_Float_2D> m_limit;
    // Unset, they filter nothing.
    float m_limitMin = -FLT_MAX;
    float m_limitMax = FLT_MAX;
    std::shared_ptr<Array_Bool_2D> m_mask;
    float m_directionOffset = 0;
    std::shared_ptr<Array_Float_2D> m_magnitude;
    std::shared_ptr<Array_Float_2D> m_direction;
    bool m_drawVectors = false;
    double m_vectorLength = 25;
    // Unrotated cells written as the pixels of one image where that gives the pixels the painter
    // gives their paths; off, every cell is filled as its path.
    bool m_cellsAsImage = true;

    // ---- cell geometry written by prepPath
    double m_scaleX = 1, m_offsetX = 0, m_scaleY = 1, m_offsetY = 0;
    double m_a0 = 0, m_b0 = 0;
    double m_cornerWorldX = 0, m_cornerWorldY = 0;
    double m_cornerX = 0, m_cornerY = 0;
    double m_step1X = 0, m_step1Y = 0, m_step2X = 0, m_step2Y = 0;

private:
    bool maskPasses(int k, int l) const;
    // Whether node (k, l) is drawn at all: always with m_drawAll, else as nodePasses says.
    bool nodeKept(int k, int l) const { return m_drawAll || nodePasses(k, l); }
    // nodePasses for the nodes of row k (null: every one passes), valid until the next call.
    const bool* passingRow(int k);
    // The same for drawing: null with m_drawAll.
    const bool* keptRow(int k) { return m_drawAll ? nullptr : passingRow(k); }
    // Mask, then limit (when a limit array is set).
    bool nodePasses(int k, int l) const;
    void drawBareGrid(QPainter& painter, const Viewport2D& v);
    // Each node that passes and that the colour array draws, with its brush: the one walk that
    // drawing and counting share, so that both count the same nodes.
    void eachDrawnNode(Painter_ColorArray& colors, const std::function<void(int, int, const QBrush&)>& node);

    // Kept from paint to paint: the raster and the cell spans of drawCellsAsImage.
    QImage m_raster;
    std::vector<int> m_lefts, m_rights, m_tops, m_bottoms;
    DensityRaster::GridScratch m_gridScratch;
    std::unique_ptr<bool[]> m_keepRow;
    int m_keepRowLength = 0;
    std::vector<uint32_t> m_countScratch;
};

} // namespace Velmora
