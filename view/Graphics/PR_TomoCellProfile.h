#pragma once

// A vertical section through a cell tomography profile: its cells coloured by one named cell
// array and, when cells are large enough on screen, the travel-time links between edge nodes and
// the cell grid.

#include "Graphics/PRInterface.h"

#include <QFont>
#include <QPen>

#include <string>

namespace Velmora {

class TomoCellProfile;

class PR_TomoCellProfile : public PRInterface {
    Q_OBJECT
public:
    PR_TomoCellProfile();

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds> values, int level) override;
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override
    {
    }

    // Held for the owners; drawing does not use them.
    QPen m_penBlack;
    QPen m_penWhite;
    QFont m_font;
    std::shared_ptr<TomoCellProfile> m_profile;
    std::string m_attribute = "Velocity";
    bool m_flag = false;
    bool m_logScale = false;
    bool m_flag2 = false;

private:
    bool usable() const;
};

} // namespace Velmora
