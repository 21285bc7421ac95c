#pragma once

// A cross-section of shear velocity along the collection's last profile (line_interp): one
// column per sample, each layer a rectangle from the sample's surface down by its thickness and
// the half-space 200 units deep, filled by the colour scale. Nothing without a valid profile.

#include "Graphics/PRInterface.h"

#include <memory>

namespace Velmora {

class SWI_Inversion_Results_Collection;
class SWI_Model;

class SWI_InversionCollectionProfile_PR : public PRInterface {
    Q_OBJECT
public:
    SWI_InversionCollectionProfile_PR(std::shared_ptr<SWI_Model> project,
                                      std::shared_ptr<SWI_Inversion_Results_Collection> collection);
    ~SWI_InversionCollectionProfile_PR() override;

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds> values, int level) override;
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}

    std::shared_ptr<SWI_Model> m_project;
    std::shared_ptr<SWI_Inversion_Results_Collection> m_collection;

private:
    bool valid() const;
};

} // namespace Velmora
