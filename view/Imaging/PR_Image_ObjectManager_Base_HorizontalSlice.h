#pragma once

// The description of a depth slice of an image volume (the volume with its grid and the array
// name). It draws nothing and reports no extent: the velocity viewer draws its depth slices as a
// coloured bin grid.

#include "Graphics/PRInterface.h"

#include <memory>
#include <string>

namespace Velmora {

class Grid3D;
class Image_ObjectManager_Base;

class PR_Image_ObjectManager_Base_HorizontalSlice : public PRInterface {
    Q_OBJECT
public:
    PR_Image_ObjectManager_Base_HorizontalSlice() = default;

    void pri_WorldBounds(std::shared_ptr<Bounds>, std::shared_ptr<Bounds>, int) override {}
    void pri_ColorBounds(std::shared_ptr<Bounds>, int) override {}
    void pri_RenderBase(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override {}
    void pri_RenderOverlay(QPainter&, std::shared_ptr<Viewport2D>, std::shared_ptr<Painter_ColorArray>, int) override
    {
    }

    std::string m_arrayName;
    std::shared_ptr<Grid3D> m_grid;
    std::shared_ptr<Image_ObjectManager_Base> m_volume;
};

} // namespace Velmora
