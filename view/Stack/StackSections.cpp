/*
 * Converts between map positions and model-grid nodes, and fills, empties and repaints the section
 * and map plots. Nothing is kept here: plots, wiggles, spiders and handlers come from the window
 * and stay shared with it. A plot is emptied before it is filled again; showMap does this itself,
 * while showSection leaves it to an earlier clearSections. Data changed later behind a renderable
 * reaches the screen through repaint.
 */
#include "Stack/StackSections.h"

#include "Gather/Gather.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_GatherSpider.h"
#include "Graphics/PR_SimpleGrid.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/ScreenCapper.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Grids/ModelGrid.h"
#include "Stack/Stack_Old.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"

#include <algorithm>

namespace Velmora::StackSections {

// Undoes nodePosition: the offset from the origin is rotated back and scaled to node units in one
// step. The cast truncates, so the added 0.5 rounds a positive value to the nearest node: without
// rotation, at spacing 25 and an x offset of 60, 2.4 + 0.5 = 2.9 gives node 2. The result is not
// limited to the grid; StackWidget::loadGathers clamps it.
void nearestNode(const ModelGrid& grid, double x, double y, int32_t& ix, int32_t& iy)
{
    const double dx = x - grid.m_originX;
    const double dy = y - grid.m_originY;
    ix = static_cast<int32_t>(dx * grid.m_cosOverSpacing + dy * grid.m_sinOverSpacing + 0.5);
    iy = static_cast<int32_t>(dy * grid.m_cosOverSpacing - dx * grid.m_sinOverSpacing + 0.5);
}

void nodePosition(const ModelGrid& grid, int32_t ix, int32_t iy, double& x, double& y)
{
    // A step in ix moves by (cos, sin) and a step in iy by (-sin, cos), so the two grid directions
    // stay perpendicular at every rotation.
    x = grid.m_originX + ix * grid.m_spacingCos - iy * grid.m_spacingSin;
    y = grid.m_originY + ix * grid.m_spacingSin + iy * grid.m_spacingCos;
}

void centre(const std::shared_ptr<Stack_Old>& stack, double& x, double& y)
{
    x = 0;
    y = 0;
    if (!stack || !stack->m_modelGrid)
        return;
    const ModelGrid& g = *stack->m_modelGrid;
    // Integer halving takes the lower of two middle nodes: 101 nodes give index 50, 100 give 49.
    nodePosition(g, std::max(g.m_nodeCountX - 1, 0) / 2, std::max(g.m_nodeCountY - 1, 0) / 2, x, y);
}

std::shared_ptr<PR_Wiggles> sectionWiggles(bool inlineSection)
{
    auto wiggles = std::make_shared<PR_Wiggles>();
    wiggles->m_axisMode = 1;
    wiggles->m_axisTable = "Trace";
    wiggles->m_axisColumn = inlineSection ? "Crossline" : "Inline";
    wiggles->m_wiggleOverlap = 1.8f;
    wiggles->m_individualScaling = true;
    return wiggles;
}

std::shared_ptr<PR_GatherSpider> sectionSpider(const QColor& colour)
{
    auto spider = std::make_shared<PR_GatherSpider>();
    spider->m_showShots = false;
    spider->m_showStations = false;
    spider->m_showCdps = true;
    spider->m_color = colour;
    return spider;
}

// The stream gets a clone, so the loaded section stays as input for the next run when the editor
// changes. Without an editor the result is still a clone, because the caller goes on to write
// horizon picks on it.
std::shared_ptr<Gather> processed(StreamEditorWidget* editor, const std::shared_ptr<Gather>& section)
{
    if (!section)
        return nullptr;
    if (!editor)
        return section->clone();
    return editor->m_sequence->processGather(section->clone());
}

void clearSections(Painter_CompositeWidget* inlinePlot, Painter_CompositeWidget* crosslinePlot)
{
    for (Painter_CompositeWidget* plot : {crosslinePlot, inlinePlot}) {
        plot->m_painter->clearRenderables_Base();
        plot->clearRenderables_Overlay();
        plot->clearUIH();
    }
}

// Only adds to the plot, so calling it twice without clearSections between would stack up
// renderables and handlers.
void showSection(Painter_CompositeWidget* plot, const std::shared_ptr<PR_Wiggles>& wiggles, const QString& title,
                 const std::shared_ptr<MouseMoveUIH>& move, const std::shared_ptr<KeyClickUIH>& key)
{
    if (plot->m_hAxis) {
        plot->m_hAxis->m_title = title;
        plot->m_hAxis->update();
    }
    plot->addRenderable_Base(wiggles, 0);
    // The picks of a section are drawn over the traces.
    plot->addRenderable_Overlay(wiggles, 1);
    plot->setScaleMethod(2);
    // The lines draw in the overlay pass: there they are seen.
    plot->addRenderable_Overlay(std::make_shared<PR_AxisLines>(true, false, QColor(0, 111, 0), 20), 0);
    plot->unzoom();
    plot->addUIH(move);
    plot->addUIH(key);
}

void showMap(Painter_CompositeWidget* map, const std::shared_ptr<Stack_Old>& stack,
             const std::shared_ptr<PR_GatherSpider>& inlineSpider, const std::shared_ptr<PR_GatherSpider>& crosslineSpider,
             const std::shared_ptr<MouseMoveUIH>& move, const std::shared_ptr<MouseClickUIH>& click)
{
    map->m_painter->clearRenderables_Base();
    map->clearRenderables_Overlay();
    map->clearUIH();
    // Without a grid the map stays empty and gets no handlers, so mouse moves and clicks on it
    // reach no slot.
    if (!stack || !stack->m_modelGrid) {
        map->unzoom();
        return;
    }
    const ModelGrid& g = *stack->m_modelGrid;
    if (stack->grid_exists("Fold")) {
        auto fold = std::make_shared<PR_SimpleGrid>();
        fold->m_x0 = g.m_originX;
        fold->m_y0 = g.m_originY;
        fold->m_i0 = g.m_inlineAtOrigin;
        fold->m_j0 = g.m_crosslineAtOrigin;
        fold->m_angle = g.m_angle;
        // Both directions take the same spacing, as nodePosition does with its single pair of
        // factors.
        fold->m_d1 = g.nodeSpacingH();
        fold->m_d2 = g.nodeSpacingH();
        fold->m_n1 = g.m_nodeCountX;
        fold->m_n2 = g.m_nodeCountY;
        fold->insertArray(stack->grid_get("Fold"));
        map->addRenderable_Base(fold, 0);
    }
    // The map holds the window's own spider objects. A new section therefore needs just a new
    // m_ensemble and a repaint, not another showMap.
    map->addRenderable_Overlay(inlineSpider, 1000);
    map->addRenderable_Overlay(crosslineSpider, 1000);
    map->setScaleMethod(0);
    map->unzoom();
    map->addUIH(move);
    map->addUIH(click);
}

// Needed after a change inside a renderable that is already on the plot, such as new pick entries
// or another m_ensemble, since no add or clear call tells the plot about it.
void repaint(Painter_CompositeWidget* plot)
{
    plot->m_painter->m_ImageWrapper->m_Dirty = true;
    plot->m_painter->update();
}

void capture(std::shared_ptr<ScreenCapper>& capper, QWidget* window, const std::shared_ptr<Program_Merge>& merge,
             const std::string& imageName)
{
    // The window counts only at this first call; the caller keeps the capper, while name and
    // folder are set anew for each capture.
    if (!capper)
        capper = std::make_shared<ScreenCapper>(window);
    capper->ImageName = imageName;
    capper->m_AddDate = true;
    capper->OutputDirectory = merge ? merge->path_sub("ScreenCaps") : std::string();
    capper->screenshot_justclip();
}

} // namespace Velmora::StackSections
