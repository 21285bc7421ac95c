#pragma once

// An axis-parallel float array drawn as coloured cells: cell [i][j] centred at
// (m_x0 + i·m_dx, m_y0 + j·m_dy). Values outside the colour range take the end colours.

#include "Graphics/DensityRaster.h"
#include "Graphics/PRInterface.h"

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class Array_Bool_2D;
class Array_Float_2D;

class PR_Array2D : public PRInterface {
    Q_OBJECT
public:
    PR_Array2D(std::shared_ptr<Array_Float_2D> values, double x0, double y0, double dx, double dy);

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds> values, int level) override;
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override
    {
    }

    double m_x0 = 0;
    double m_y0 = 0;
    double m_dx = 1;
    double m_dy = 1;
    std::shared_ptr<Array_Float_2D> m_values;
    bool m_symmetric = false;
    // Used only when its shape is the values' shape.
    std::shared_ptr<Array_Bool_2D> m_mask;

private:
    bool maskUsable() const;

    // The cells' image, their tops and a block of columns' pixels, kept from paint to paint.
    QImage m_raster;
    std::vector<int> m_tops;
    std::vector<int> m_lefts;
    DensityRaster::GridScratch m_gridScratch;
    std::vector<uint32_t> m_pixels;
};

} // namespace Velmora
