#pragma once

// The locations of an uphole survey on a map: a black circle at every location and a red ring
// around the selected one. The survey is shared with the creator and never changed here.

#include "Graphics/PRInterface.h"

#include <memory>

namespace Velmora {

class UpholeSurvey;

class PR_UpholeSurveyLocations : public PRInterface {
    Q_OBJECT
public:
    PR_UpholeSurveyLocations() = default;
    ~PR_UpholeSurveyLocations() override = default;

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}

    // Empty: nothing is drawn.
    std::shared_ptr<UpholeSurvey> m_survey;
};

} // namespace Velmora
