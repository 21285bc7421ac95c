#pragma once

// The description of a vertical section of an image volume (the volume with its grid, the array
// name and the inline or crossline it runs along). It draws nothing and reports no extent: the
// section windows show a volume's values through the wiggles' background colours.

#include "Graphics/PRInterface.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Grid3D;
class Image_ObjectManager_Base;

class PR_Image_ObjectManager_Base_VerticalSlice : public PRInterface {
    Q_OBJECT
public:
    PR_Image_ObjectManager_Base_VerticalSlice() = default;

    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override
    {
    }

    bool m_inlineSection = false;
    int32_t m_inline = 0;
    int32_t m_crossline = 0;
    std::string m_arrayName;
    std::shared_ptr<Grid3D> m_grid;
    std::shared_ptr<Image_ObjectManager_Base> m_volume;
};

} // namespace Velmora
