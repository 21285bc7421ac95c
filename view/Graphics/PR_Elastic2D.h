#pragma once

// One component of the 2-D elastic wave model drawn as coloured cells, depth downward as
// negative world y. The renderable keeps its own copy of the component, taken at construction
// (small components scaled to ±1000); a new snapshot needs a new renderable.

#include "Graphics/PRInterface.h"

#include <memory>
#include <string>

namespace Velmora {

class Array_Double_2D;
class Elastic2D;

class PR_Elastic2D : public PRInterface {
    Q_OBJECT
public:
    // A name the model lacks is added to it as an all-zero component.
    PR_Elastic2D(std::shared_ptr<Elastic2D> model, const std::string& name);

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds> values, int level) override;
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override
    {
    }

    std::shared_ptr<Elastic2D> m_model;
    std::string m_arrayName;
    std::shared_ptr<Array_Double_2D> m_data;
    bool m_symmetric = false;
    double m_scale = 1;
    bool m_isVelocity = false;
};

} // namespace Velmora
