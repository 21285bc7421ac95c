/*
 * Shared pieces for viewers that pair a map with sections: presets for the display panel, bin
 * markers, and the clearing and refilling of the map. clearMap has to run before addGridLines and
 * addMarkers, because it removes what they put on the map.
 */
#include "Imaging/ImageViewerParts.h"

#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/PR_Grid3D.h"
#include "Graphics/PR_Pixels.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/UIH.h"
#include "Shared/Volumes/Grid3D.h"

#include <QCheckBox>
#include <QColor>
#include <QGroupBox>
#include <QLineEdit>

namespace Velmora::ImageViewerParts {

void prepDisplay(GatherDisplayWidget* display)
{
    display->m_wiggleOverlap->setText("2");
    display->m_wiggleMinSpacing->setText("1");
    display->m_leTransition->setText("5000");
    // The group box is found by its title alone, so a box with any other wording stays visible.
    for (QGroupBox* box : display->findChildren<QGroupBox*>())
        if (box->title() == "Horizontal axis selection")
            box->hide();
    display->m_chkIndividualScaling->setChecked(true);
}

// Cells and grid lines are switched off so that the marker shows the selection only and leaves the
// map beneath visible.
std::shared_ptr<PR_Grid3D> binMarker(const std::shared_ptr<Grid3D>& grid, const QColor& color, int width)
{
    auto marker = PR_Grid3D::instance(grid);
    marker->m_drawCells = false;
    marker->m_drawGridLines = false;
    marker->m_drawSelection = true;
    marker->m_pen = PR_Pixels::pen(color, width);
    return marker;
}

void clearMap(Painter_CompositeWidget* map, const std::shared_ptr<UIH>& keys, const std::shared_ptr<UIH>& clicker)
{
    map->clearUIH();
    map->addUIH(keys);
    map->addUIH(clicker);
    // Both layers are emptied because addMarkers puts each marker into both.
    map->m_painter->clearRenderables_Base();
    map->clearRenderables_Overlay();
}

void addGridLines(Painter_CompositeWidget* map, const std::shared_ptr<Grid3D>& grid)
{
    auto extent = PR_Grid3D::instance(grid);
    extent->m_drawGridLines = true;
    extent->m_drawCells = false;
    map->addRenderable_Base(extent, 1000);
}

void addMarkers(Painter_CompositeWidget* map, const std::shared_ptr<PR_Grid3D>& cursor,
                const std::shared_ptr<PR_Grid3D>& selection)
{
    // Base and overlay share the same marker object, so a change to its grid or pen applies to
    // both.
    for (const auto& marker : {cursor, selection}) {
        map->addRenderable_Base(marker, 1000);
        map->addRenderable_Overlay(marker, 1000);
    }
}

std::pair<int, int> binAt(const Grid3D& grid, double x, double y)
{
    return {grid.inlineAt(x, y), grid.crosslineAt(x, y)};
}

} // namespace Velmora::ImageViewerParts
