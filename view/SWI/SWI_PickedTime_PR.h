#pragma once

// The phase velocity picked for one mode at one frequency, gridded over the project's area and
// drawn as coloured cells. Built once at construction from the project as it is then.

#include "Graphics/PRInterface.h"

#include <memory>

namespace Velmora {

class Array_Float_2D;
class Interpolator_SimpleGrid;
class SWI_Math;
class SWI_Model;

class SWI_PickedTime_PR : public PRInterface {
    Q_OBJECT
public:
    SWI_PickedTime_PR(std::shared_ptr<SWI_Model> project, std::shared_ptr<SWI_Math> workspace, int mode,
                      double frequency);
    ~SWI_PickedTime_PR() override;

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds> values, int level) override;
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}

    std::shared_ptr<SWI_Model> m_project;
    std::shared_ptr<SWI_Math> m_workspace;
    int m_mode = 0;
    double m_frequency = 0;
    double m_cellSize = 100;
    std::shared_ptr<Bounds> m_xRange;
    std::shared_ptr<Bounds> m_yRange;
    std::shared_ptr<Interpolator_SimpleGrid> m_grid;
    std::shared_ptr<Array_Float_2D> m_values;
    bool m_hasData = false;
};

} // namespace Velmora
