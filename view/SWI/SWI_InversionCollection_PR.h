#pragma once

// A map of one gridded result of an inversion-results collection (plot type 0: the S velocity of
// a layer or the half-space; 1: the thickness of a layer), cells centred on the grid nodes, with
// the inverted locations as black dots. The grid is chosen once, at construction, from grids the
// collection has already interpolated; another plot type or an index out of range draws nothing.

#include "Graphics/PRInterface.h"

#include <memory>

namespace Velmora {

class PR_Array2D;
class SWI_Inversion_Results_Collection;
class SWI_Model;
class Array_Double_2D;

class SWI_InversionCollection_PR : public PRInterface {
    Q_OBJECT
public:
    SWI_InversionCollection_PR(std::shared_ptr<SWI_Model> project,
                               std::shared_ptr<SWI_Inversion_Results_Collection> collection, int plotType,
                               int velocityLayer, int thicknessLayer);
    ~SWI_InversionCollection_PR() override;

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds> values, int level) override;
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}

    std::shared_ptr<SWI_Model> m_project;
    std::shared_ptr<SWI_Inversion_Results_Collection> m_collection;
    int m_plotType = 0;
    int m_velocityLayer = 0;
    int m_thicknessLayer = 0;
    std::shared_ptr<Array_Double_2D> m_grid;
    std::shared_ptr<PR_Array2D> m_cells;
};

} // namespace Velmora
