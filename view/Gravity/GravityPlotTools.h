#pragma once

// The plot frame draws a renderable's overlay only from its overlay list, so the gravity maps
// list a renderable whose outline or line lives in its overlay in both lists.

#include "Graphics/PRInterface.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"

#include <memory>

namespace Velmora {

inline void addGravityRenderable(Painter_CompositeWidget* plot, const std::shared_ptr<PRInterface>& renderable,
                                 int level)
{
    plot->addRenderable_Base(renderable, level);
    plot->addRenderable_Overlay(renderable, level);
}

// Empties both lists (the frame keeps its cursor cross-hair).
inline void clearGravityRenderables(Painter_CompositeWidget* plot)
{
    plot->m_painter->clearRenderables_Base();
    plot->clearRenderables_Overlay();
}

} // namespace Velmora
