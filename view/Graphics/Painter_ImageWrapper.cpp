/*
 * Keeps the base renderables drawn in an image and redraws them only on need, while overlays go
 * straight to the caller's painter each time. image() first settles size and staleness, then the
 * colour range, then draws. World bounds are a separate step that the owner runs before it chooses
 * a window. Both kinds of bounds come from the base renderables alone.
 */
#include "Graphics/Painter_ImageWrapper.h"

#include "Graphics/PRInterface.h"
#include "Graphics/PRWrapper.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Viewport2D.h"
#include "Shared/Base/Bounds.h"

#include <QPainter>

#include <cmath>

namespace Velmora {

Painter_ImageWrapper::Painter_ImageWrapper(std::shared_ptr<Viewport2D> viewport,
                                           std::shared_ptr<Painter_ColorArray> colors)
    : m_Image(10, 10, QImage::Format_ARGB32_Premultiplied),
      m_Viewport(std::move(viewport)),
      m_ColorArray(std::move(colors))
{
    // A placeholder; imageNeedsPainting() replaces it once the viewport has another size.
    m_Image.fill(Qt::white);
}

QImage& Painter_ImageWrapper::image()
{
    if (!imageNeedsPainting())
        return m_Image;
    // The range has to be set before drawing, since the renderables receive the colour array.
    computeColorBounds();

    // Opened only after imageNeedsPainting(), which may replace m_Image.
    QPainter painter(&m_Image);
    if (m_ColorArray)
        m_ColorArray->histogram_clear("Painter_ImageWrapper::image == ", false);
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.fillRect(0, 0, m_Image.width(), m_Image.height(), Qt::white);
    // Without a valid viewport the image is left white and m_Dirty unchanged.
    if (m_Viewport->m_Valid) {
        const auto base = m_Base; // a renderable may change the list while it draws
        for (const auto& w : base) {
            w->m_Renderable->pri_RenderBase(painter, m_Viewport, m_ColorArray, w->m_Level);
            w->m_Renderable->pri_SetBaseLayerDirty(false);
        }
        m_PaintedWindow[0] = m_Viewport->m_ViewYMin;
        m_PaintedWindow[1] = m_Viewport->m_ViewYMax;
        m_PaintedWindow[2] = m_Viewport->m_ViewXMin;
        m_PaintedWindow[3] = m_Viewport->m_ViewXMax;
        m_Dirty = false;
    }
    return m_Image;
}

// More than a query: on a size change it replaces the image with a white one. Act on the result at
// once, as a second call finds the sizes equal and may return false.
bool Painter_ImageWrapper::imageNeedsPainting()
{
    if (!m_Viewport)
        return false;
    if (m_Image.width() != m_Viewport->m_Width || m_Image.height() != m_Viewport->m_Height) {
        m_Image = QImage(m_Viewport->m_Width, m_Viewport->m_Height, QImage::Format_ARGB32_Premultiplied);
        m_Image.fill(Qt::white);
        return true;
    }
    if (m_Base.empty())
        return false;
    for (const auto& w : m_Base)
        if (w->m_Renderable->pri_IsBaseLayerDirty())
            return true;
    const auto& bx = *m_Viewport->m_BoundsX;
    const auto& by = *m_Viewport->m_BoundsY;
    // The shifts of both edges are added and compared with a millionth of the data extent. For an
    // extent of 1000 the limit is 0.001, so 0.0006 at each edge triggers a rebuild.
    if (std::abs(m_Viewport->m_ViewXMin - m_PaintedWindow[2]) + std::abs(m_Viewport->m_ViewXMax - m_PaintedWindow[3]) >
        0.000001 * (bx.m_max - bx.m_min))
        return true;
    if (std::abs(m_Viewport->m_ViewYMin - m_PaintedWindow[0]) + std::abs(m_Viewport->m_ViewYMax - m_PaintedWindow[1]) >
        0.000001 * (by.m_max - by.m_min))
        return true;
    return m_Dirty;
}

void Painter_ImageWrapper::drawOverlay(QPainter& painter)
{
    const auto overlay = m_Overlay;
    for (const auto& w : overlay)
        w->m_Renderable->pri_RenderOverlay(painter, m_Viewport, m_ColorArray, w->m_Level);
}

// If no renderable contributes, the bounds stay invalid, which callers test before using them.
void Painter_ImageWrapper::computeWorldBounds()
{
    m_Viewport->m_BoundsX->m_valid = false;
    m_Viewport->m_BoundsY->m_valid = false;
    for (const auto& w : m_Base)
        w->m_Renderable->pri_WorldBounds(m_Viewport->m_BoundsX, m_Viewport->m_BoundsY, w->m_Level);
}

void Painter_ImageWrapper::computeColorBounds()
{
    if (!m_ColorArray || !m_ColorArray->m_ColorBounds)
        return;
    auto bounds = m_ColorArray->m_ColorBounds;
    bounds->m_valid = false;
    for (const auto& w : m_Base)
        w->m_Renderable->pri_ColorBounds(bounds, w->m_Level);
    // No renderable gave a colour value, so 0 to 100 stands in and setRange() still gets a usable
    // range.
    if (!bounds->m_valid) {
        bounds->expand(0.0);
        bounds->expand(100.0);
    }
    bounds->addPercent(0.001);
    m_ColorArray->setRange(bounds->m_min, bounds->m_max);
}

} // namespace Velmora
