#pragma once

// The gather renderable. So far it holds only the pick sets that the pick display panel registers;
// the wiggle, colour-density, pick and background drawing come with the gather display, which
// completes this class in place.

#include "Graphics/PRInterface.h"

#include <QColor>

#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class PR_Wiggles_PickEntry;

class PR_Wiggles : public PRInterface {
    Q_OBJECT
public:
    PR_Wiggles() = default;
    ~PR_Wiggles() override = default;

    static std::shared_ptr<PR_Wiggles> instance();

    // Replaces the colour, flag and size of the entry with the same table and column, or appends
    // a new entry. Entries are never removed here: owners that rebuild their pick sets empty
    // m_pickEntries first.
    void pick_AddEntry(const std::string& table, const std::string& column, QColor color, bool alwaysDraw, int size);

    void pri_WorldBounds(std::shared_ptr<Bounds> x, std::shared_ptr<Bounds> y, int level) override;
    void pri_ColorBounds(std::shared_ptr<Bounds> values, int level) override;
    void pri_RenderBase(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                        std::shared_ptr<Painter_ColorArray> colors, int level) override;
    void pri_RenderOverlay(QPainter& painter, std::shared_ptr<Viewport2D> viewport,
                           std::shared_ptr<Painter_ColorArray> colors, int level) override;

    std::vector<std::shared_ptr<PR_Wiggles_PickEntry>> m_pickEntries;
};

} // namespace Velmora
