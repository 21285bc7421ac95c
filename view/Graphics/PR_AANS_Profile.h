#pragma once

// A vertical section through an AANS profile along a line: its node columns coloured by one
// named node attribute, the surface on top, and at large zoom the nodes, shot and receiver.

#include "Graphics/PRInterface.h"

#include <QFont>
#include <QPen>

#include <string>

namespace Velmora {

class AANS_Profile;

class PR_AANS_Profile : public PRInterface {
    Q_OBJECT
public:
    PR_AANS_Profile();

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
    QPen m_penBlack2;
    QFont m_font;
    std::shared_ptr<AANS_Profile> m_profile;
    std::string m_attribute = "Velocity";
    bool m_flag = false;
    bool m_logScale = false;
    bool m_windowFlag = false;
    bool m_showLocations = false;
    bool m_drawAboveSurface = false;
};

} // namespace Velmora
