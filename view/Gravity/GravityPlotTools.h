#pragma once

// The plot frame draws a renderable's overlay only from its overlay list, so the gravity maps
// list a renderable whose outline or line lives in its overlay in both lists. The windows read a
// model's grids by name without adding to the model.

#include "Graphics/PRInterface.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Gravity/GravityModel.h"
#include "Gravity/GravityModel_Grid.h"

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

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

// The named grid of the model, or an empty grid of the model's size kept nowhere: a name the
// model does not hold (an empty combo) draws nothing and adds no grid to the model.
inline std::shared_ptr<GravityModel_Grid> gravityGridOrEmpty(GravityModel& model, const std::string& name)
{
    const std::vector<std::string> names = model.grid_list();
    if (std::find(names.begin(), names.end(), name) != names.end())
        return model.grid_get(name);
    return GravityModel_Grid::instance(model.m_numX, model.m_numY, name);
}

} // namespace Velmora
