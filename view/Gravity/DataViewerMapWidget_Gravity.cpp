/*
 * Opens one item of an existing gravity project, a grid or an imported survey table, and puts it
 * on the base map viewer's plot. Each constructor walks from the project down to the item and
 * returns at the first step that gives nothing, so the plot is then left as the base class made
 * it. Afterwards the viewers only react to the pointer: its rounded position goes into the label,
 * and clicks are ignored.
 */
#include "Gravity/DataViewerMapWidget_Gravity.h"

#include "Graphics/PR_Table.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Gravity/GravityProject.h"
#include "Gravity/GravityProject_BinnedData.h"
#include "Gravity/PR_GravityGrid.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ColorLabel.h"
#include "Shared/Project/DPM.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"
#include "Shared/Utf8.h"

#include <cmath>
#include <cstdio>
#include <iostream>

namespace Velmora {

// The order counts: the name is checked before it is used to look for a folder, and the folder
// before a GravityProject is constructed.
std::shared_ptr<GravityProject> gravityProject_ifExists(const std::string& name)
{
    const std::string root = QuandorAppData::singleton().m_quandorPath;
    if (!QuandorFileSystem::name_valid(name) || !DPM::gravity_exists(root, name))
        return nullptr;
    return std::make_shared<GravityProject>(root, name);
}

namespace {

// "x - y" of the rounded position, in blue, then a repaint.
void showPosition(DataViewerMapWidget_Base* viewer, double x, double y)
{
    // Two ints of at most 11 characters, the separator and the closing zero fit well inside. From
    // zero up, adding 0.5 and truncating rounds to the nearest: 12.4 gives 12 and 12.5 gives 13.
    char text[64];
    std::snprintf(text, sizeof text, "%d - %d", static_cast<int>(std::trunc(x + 0.5)),
                  static_cast<int>(std::trunc(y + 0.5)));
    viewer->m_positionLabel->setTextBlue(Utf8::toQt(text));
    viewer->m_plot->m_painter->update();
}

} // namespace

DataViewerMapWidget_GravityGrid::DataViewerMapWidget_GravityGrid(const std::string& project,
                                                                 const std::string& binnedData,
                                                                 const std::string& gridName)
    : m_gridName(gridName)
{
    m_project = gravityProject_ifExists(project);
    if (!m_project)
        return;
    m_binnedData = m_project->binnedData_Open(binnedData);
    if (!m_binnedData || !m_binnedData->grid_exists(gridName))
        return;
    m_grid = m_binnedData->grid_open(gridName);
    if (!m_grid)
        return;
    std::cout << "DataViewerMapWidget_GravityGrid m_grid " << std::endl;
    // Reached only with an open grid, so a failed opening leaves both the plot and
    // m_gridRenderable untouched.
    m_plot->m_painter->clearRenderables_Base();
    m_gridRenderable = std::make_shared<PR_GravityGrid>();
    m_gridRenderable->m_grid = m_grid;
    m_plot->addRenderable_Base(m_gridRenderable, 0);
    m_plot->unzoom();
}

void DataViewerMapWidget_GravityGrid::handleMouseMoveSharedSS_XY(void*, double x, double y)
{
    showPosition(this, x, y);
}

void DataViewerMapWidget_GravityGrid::handleLeftClickSharedSS_XY(void*, double, double) { }

DataViewerMapWidget_RawGravityItem::DataViewerMapWidget_RawGravityItem(const std::string& project,
                                                                       const std::string& fileName)
    : m_fileName(fileName)
{
    m_project = gravityProject_ifExists(project);
    if (!m_project)
        return;
    auto table = m_project->imported_open(fileName);
    // One row at least, and room for the three columns named below: easting, northing and the
    // value that colours the point.
    if (!table || table->row_count() < 1 || table->column_count() < 3)
        return;
    // Set only once the table has passed, which lets the mouse handler take a null m_table as
    // nothing to show.
    m_table = table;
    m_plot->m_painter->clearRenderables_Base();
    m_points = std::make_shared<PR_Table>(m_table);
    m_points->m_xColumn = Utf8::toQt(WG::Easting);
    m_points->m_yColumn = Utf8::toQt(WG::Northing);
    m_points->m_colorColumn = "Value";
    m_points->m_colorByColumn = true;
    m_points->m_ignoreColorRange = true;
    m_points->m_color = QColor(200, 200, 200);
    m_points->m_markerSize = 5;
    m_plot->addRenderable_Base(m_points, 0);
    m_plot->unzoom();
}

void DataViewerMapWidget_RawGravityItem::handleMouseMoveSharedSS_XY(void*, double x, double y)
{
    if (!m_table)
        return;
    showPosition(this, x, y);
}

void DataViewerMapWidget_RawGravityItem::handleLeftClickSharedSS_XY(void*, double, double) { }

} // namespace Velmora
