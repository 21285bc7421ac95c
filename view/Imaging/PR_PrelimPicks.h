#pragma once

// The preliminary peak picks of a stack section: a filled square at every pick of every trace of
// the section that the wiggle display marked shown, drawn in the overlay. The owner sets the stack,
// the section gather and one of the two section flags with its line number; with neither flag set
// nothing is drawn (with both, the inline flag decides). An even square size is drawn as the next
// odd one and written back at every paint.

#include "Graphics/PRInterface.h"

#include <QBrush>

#include <cstdint>
#include <memory>

namespace Velmora {

class Gather;
class Image_Stack_Manager;

class PR_PrelimPicks : public PRInterface {
    Q_OBJECT
public:
    PR_PrelimPicks() = default;

    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    std::shared_ptr<Image_Stack_Manager> m_stack;
    int32_t m_size = 7;
    QBrush m_brush = QBrush(QColor(255, 0, 0), Qt::SolidPattern);
    std::shared_ptr<Gather> m_gather;
    bool m_crosslineSection = false;
    int32_t m_crossline = 0;
    bool m_inlineSection = false;
    int32_t m_inline = 0;
};

} // namespace Velmora
