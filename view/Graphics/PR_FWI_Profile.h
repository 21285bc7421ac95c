#pragma once

// A 2-D acoustic wave-propagation profile as a cross-section: every grid node of one named array
// (the velocity by default) as a coloured cell centred on the node, the surface elevation as a
// black polyline and a black box around the model part of the grid (the grid reaches beyond it by
// a buffer zone). Nothing is drawn or bounded while the profile is missing or not built.

#include "Graphics/PRInterface.h"

#include <string>

namespace Velmora {

class FWI_Profile;

class PR_FWI_Profile : public PRInterface {
    Q_OBJECT
public:
    PR_FWI_Profile();

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds> values, int level) override;
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}

    std::shared_ptr<FWI_Profile> m_profile;
    std::string m_arrayName = "Velocity";
    bool m_symmetric = false;

private:
    bool ready() const;
    // Column i at (i − buffer) × spacing: the first model column at 0; row j at max z − j × spacing.
    double columnX(int i) const;
    double rowZ(int j) const;
};

} // namespace Velmora
