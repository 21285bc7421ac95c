/*
 * Loads a stored inversion result, maps one layer of it and shows a section along a profile line.
 * Control runs from the solution list to load_inversion(), which fills m_collection, and on to
 * reload_plot(), which draws from it and installs the mouse handlers. A finished drag stores the
 * line in the project and sends message 0; the section is drawn when that message comes back, so a
 * line set elsewhere takes the same path. Map moves in cursor mode select a shot and send message
 * 2. While m_busy is set, the loading and plotting slots return at once.
 */
#include "SWI/SWI_MDI_InversionSolutionWidget.h"

#include "SWI/SWI_WindowTools.h"
#include "SWI/SWI_Model.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_LineSegment.h"
#include "Graphics/PR_Table.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QIcon>

namespace Velmora {

SWI_MDI_InversionSolutionWidget::SWI_MDI_InversionSolutionWidget(std::shared_ptr<Program_Merge> merge,
                                                                 std::shared_ptr<SWI_Model> project,
                                                                 std::shared_ptr<SWI_Math> workspace)
    : SWI_MapSubWindow(Qt::Vertical, std::move(merge), std::move(project), std::move(workspace))
{
    // Filling the lists below can fire their slots while the window is half built: m_plotType gets
    // its entries before m_map exists. The flag makes those calls return early.
    m_busy = true;
    auto* upper = new QSplitter(Qt::Horizontal);
    auto* panel = new BoxLayoutWidget(new QVBoxLayout(), 0, 0);
    GridLayoutWidget* grid = panel->addGridLayoutWidget(0, 3, 3);
    m_solutions = grid->addLabelComboStringList("Solution", 0, this, SLOT(load_inversion()));
    grid->addToolButton(QIcon(":Images/42a.png"), "Reload", 0, 2, this, SLOT(load_inversion()));
    grid->addLabel(" ", 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_plotType = grid->addLabelComboStringList("Plot type", 2, this, SLOT(reload_plot()));
    std::vector<std::string> types{"Velocity", "Thickness"};
    m_plotType->insertList(types);
    m_velocityLayer = grid->addLabelComboStringList("Velocity layer", 3, this, SLOT(reload_plot()));
    m_thicknessLayer = grid->addLabelComboStringList("Thickness layer", 4, this, SLOT(reload_plot()));
    m_mouseAction = grid->addLabelComboStringList("Mouse action", 5, this, SLOT(reload_plot()));
    // The order matters: load_uih() and handleMapMove() use the index, with 0 for clicks, 1 for
    // the line and 2 for the cursor.
    std::vector<std::string> actions{"Left-click to Select seismic", "Drag line to view profile",
                                     "Mouse cursor to select seismic"};
    m_mouseAction->insertList(actions);
    m_showSources = grid->addCheckBox("Show sources", 6, 1, this, SLOT(reload_plot()));
    m_showStations = grid->addCheckBox("Show stations", 7, 1, this, SLOT(reload_plot()));
    panel->addSpacing(10);
    panel->addPushButton("Export solution to CSV file", 0, this, SLOT(export_to_csv()));
    panel->addStretch(10);
    Tools_Qt::fontResize(panel, -1, true);
    upper->addWidget(panel);
    m_map = new Painter_CompositeWidget(nullptr, true, false, 10010);
    m_map->setColorVisible(false);
    upper->addWidget(m_map);
    upper->setStretchFactor(0, 0);
    upper->setStretchFactor(1, 10);
    addWidget(upper);
    m_profile = new Painter_CompositeWidget(nullptr, false, true, 10010);
    addWidget(m_profile);

    connect(m_project.get(), &SWI_Model::message, this, &SWI_MDI_InversionSolutionWidget::handle_message);
    // Has to be cleared before reload_solutions(), which would otherwise return without loading
    // anything.
    m_busy = false;
    reload_solutions();
    setMinimumHeight(800);
}

SWI_MDI_InversionSolutionWidget::~SWI_MDI_InversionSolutionWidget() = default;

// After refilling the list it loads the selected result itself, so the map does not depend on the
// list reporting a change.
void SWI_MDI_InversionSolutionWidget::reload_solutions()
{
    if (m_busy)
        return;
    SWI_WindowTools::reloadSolutions(*m_project, m_solutions);
    load_inversion();
}

void SWI_MDI_InversionSolutionWidget::load_inversion()
{
    if (m_busy)
        return;
    // The old result is let go first, so this window does not hold two results while the next is
    // being read.
    m_collection.reset();
    m_collection = SWI_WindowTools::loadResultLists(*m_project, lists(), m_map,
                                                    "SWI_MDI_InversionSolutionWidget::load_inversion()");
    if (m_collection)
        reload_plot();
}

// Draws from the collection already in memory and reads nothing from the project's store. Clearing
// the overlay also removes the profile line that handle_new_line() put there. If there is no map
// to add, the method stops with the markers, scaling and mouse handlers untouched.
void SWI_MDI_InversionSolutionWidget::reload_plot()
{
    if (m_busy)
        return;
    m_map->m_painter->clearRenderables_Base();
    m_map->clearRenderables_Overlay();
    if (!SWI_WindowTools::addResultMap(m_map, m_project, m_collection, lists()))
        return;
    // Sources and stations come as geometry tables and share this helper, which places their rows
    // by the easting and northing columns.
    const auto table = [&](std::shared_ptr<Table> t) {
        auto pr = std::make_shared<PR_Table>(t);
        pr->m_xColumn = Utf8::toQt(WG::Easting);
        pr->m_yColumn = Utf8::toQt(WG::Northing);
        pr->m_markerSize = 3;
        m_map->addRenderable_Base(pr, 1000);
    };
    if (m_showSources->isChecked() && m_merge)
        table(m_merge->geometry_Shot());
    if (m_showStations->isChecked() && m_merge)
        table(m_merge->geometry_Station());
    m_map->setScaleMethod(0);
    m_map->unzoom();
    load_uih();
}

// The handlers are removed and added again, so a changed mouse action leaves no old one active.
// The move handler is installed in every mode; cursor mode needs nothing more, and handleMapMove()
// ignores moves in the other two.
void SWI_MDI_InversionSolutionWidget::load_uih()
{
    m_map->clearUIH();
    m_map->addUIH(m_moveUIH);
    const int mode = m_mouseAction->currentIndex();
    if (mode == 0)
        m_map->addUIH(m_clickUIH);
    else if (mode == 1)
        m_map->addUIH(m_lineUIH);
}

// The shot is selected before message 2 is sent, so the receivers find the new active shot.
void SWI_MDI_InversionSolutionWidget::handleMapMove(UIH*)
{
    if (m_mouseAction->currentIndex() != 2)
        return;
    m_project->select_active_using_midpoint_location(m_moveUIH->m_WorldX, m_moveUIH->m_WorldY, false);
    SWI_WindowTools::send(*m_project, 2);
}

// Calls that arrive during the drag are ignored; only the finished line is stored. The drawing is
// left to handle_new_line(), reached through message 0.
void SWI_MDI_InversionSolutionWidget::handleMapLineDrag(UIH*)
{
    if (m_lineUIH->m_Dragging)
        return;
    m_project->ProfileLine = std::make_shared<Line>(m_lineUIH->m_StartX, m_lineUIH->m_StartY, m_lineUIH->m_EndX,
                                                    m_lineUIH->m_EndY);
    SWI_WindowTools::send(*m_project, 0);
}

// Both the old section and the old line on the map go first, so a project without a line ends with
// neither shown.
void SWI_MDI_InversionSolutionWidget::handle_new_line()
{
    m_profile->m_painter->clearRenderables_Base();
    m_map->clearRenderables_Overlay();
    if (!m_project->ProfileLine) {
        m_profile->unzoom();
        SWI_WindowTools::repaint(m_map);
        return;
    }
    // The window keeps its own copy: the project's line may be replaced meanwhile.
    auto buffer = Buffer::instance(100);
    m_project->ProfileLine->serialize(buffer);
    // Writing leaves the position behind the data, so it is set back to the start before the copy
    // is read from the same buffer.
    buffer->m_position = 0;
    m_line = std::make_shared<Line>(buffer);
    if (!SWI_WindowTools::showResultProfile(m_profile, m_project, m_collection, m_solutions, m_line))
        return;
    // The line is marked on the map only if its section could be shown.
    m_map->addRenderable_Overlay(
        std::make_shared<PR_LineSegment>(m_line->m_x1, m_line->m_y1, m_line->m_x2, m_line->m_y2, QColor(0, 0, 0), 2),
        1000);
    SWI_WindowTools::repaint(m_map);
}

// Message 3 redraws the map from the loaded collection; it does not load the result again.
void SWI_MDI_InversionSolutionWidget::handle_message()
{
    switch (SWI_WindowTools::code(*m_project)) {
    case 0:
        handle_new_line();
        break;
    case 3:
        reload_plot();
        break;
    default:
        break;
    }
}

// With an empty solution list a null result is passed on, even if a collection is still held from
// before.
void SWI_MDI_InversionSolutionWidget::export_to_csv()
{
    SWI_WindowTools::exportResults(this, m_solutions->count() > 0 ? m_collection : nullptr);
}

// The values are matched by position and all four have the same pointer type, so a swapped pair
// would still compile. Keep the order in step with ResultLists.
SWI_WindowTools::ResultLists SWI_MDI_InversionSolutionWidget::lists() const
{
    return {m_solutions, m_plotType, m_velocityLayer, m_thicknessLayer};
}

} // namespace Velmora
