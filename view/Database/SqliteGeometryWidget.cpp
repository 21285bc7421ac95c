/*
 * Shows the shot and station tables of one folder as two grids and as points on a map. setPath
 * stores the folder and empties the views; the tables are read when reloadAll runs, from the
 * button or a caller. Both go through showEmpty, so nothing of an earlier folder stays in view.
 */
#include "Database/SqliteGeometryWidget.h"

#include "Graphics/PR_Table.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tables/TableFileManager.h"

#include <QHBoxLayout>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Velmora {

SqliteGeometryWidget::SqliteGeometryWidget() : BoxLayoutWidget(new QVBoxLayout, 3, 3)
{
    auto* row = addHorizontalBoxLayoutWidget(0, 0, 3);
    row->addPushButton("Reload all data", 0, this, SLOT(reloadAll()));
    row->addStretch(10);
    m_tabs = new QTabWidget;
    addWidget(m_tabs, 10);
    m_shotView = new SimpleTableWidget;
    m_stationView = new SimpleTableWidget;
    m_map = new Painter_CompositeWidget(nullptr, false, true, 0);
    m_map->placeWidgets();
    m_tabs->addTab(m_shotView, "Shot table");
    m_tabs->addTab(m_stationView, "Station table");
    m_tabs->addTab(m_map, "Map view");
    showEmpty();
}

SqliteGeometryWidget::~SqliteGeometryWidget() = default;

void SqliteGeometryWidget::showEmpty()
{
    // Empty tables instead of null pointers, so the grids have a table to show before anything is
    // read.
    m_shots = Table::instance("Shot");
    m_stations = Table::instance("Station");
    m_shotView->setTable(m_shots, true, true);
    m_stationView->setTable(m_stations, true, true);
    m_map->m_painter->clearRenderables_Base();
    m_map->unzoom();
}

void SqliteGeometryWidget::setPath(const std::string& folder)
{
    m_path = folder;
    showEmpty();
}

void SqliteGeometryWidget::reloadAll()
{
    // Done before the folder is tested, so an empty or missing path leaves blank views. It also
    // clears the map, to which the loop below adds.
    showEmpty();
    if (m_path.empty() || !QuandorFileSystem::singleton().path_exists(m_path))
        return;
    m_shots = TableFileManager::table_read(m_path + "/ShotTable", "Shot");
    m_stations = TableFileManager::table_read(m_path + "/StationTable", "Station");
    // A table that could not be read becomes an empty one, so the other is still shown and the
    // loop below has two tables to draw.
    if (!m_shots)
        m_shots = Table::instance("Shot");
    if (!m_stations)
        m_stations = Table::instance("Station");
    m_shotView->setTable(m_shots, true, true);
    m_stationView->setTable(m_stations, true, true);
    for (const auto& table : {m_shots, m_stations}) {
        // Easting, Northing and Elevation are the renderable's own columns.
        auto renderable = PR_Table::geom(table);
        renderable->m_colorByColumn = true;
        m_map->addRenderable_Base(renderable, 0);
    }
    // The titles name the columns that the renderables draw, with Elevation as the colour.
    m_map->m_hAxis->m_title = "Easting";
    m_map->m_vAxis->m_title = "Northing";
    m_map->m_colorWidget->m_title = "Elevation";
    m_map->setScaleMethod(0);
    m_map->unzoom();
}

} // namespace Velmora
