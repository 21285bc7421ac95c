/*
 * Shows a stored inversion result as a map above a depth profile, with lists that choose the
 * solution and the quantity. Control runs as a chain: reload_solutions fills the solution list and
 * calls load_inversion, which loads the collection and calls reload_plot, which rebuilds the map.
 * Each list enters the chain at the step it affects. The profile is drawn separately, by
 * handle_new_line, from the line in m_line.
 */
#include "SWI/SWI_InversionSolutionWidget.h"

#include "SWI/SWI_WindowTools.h"
#include "SWI/SWI_Model.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QIcon>
#include <QRadioButton>

namespace Velmora {

SWI_InversionSolutionWidget::SWI_InversionSolutionWidget(std::shared_ptr<Program_Merge> merge,
                                                         std::shared_ptr<SWI_Model> project)
    : QSplitter(Qt::Vertical), m_merge(std::move(merge)), m_project(std::move(project))
{
    // While this flag is set, the loading and plotting slots return at once. Filling the lists in
    // create_top could otherwise reach them before m_map and m_profile exist.
    m_constructing = true;
    addWidget(create_top());
    m_profile = new Painter_CompositeWidget(nullptr, false, true, 10010);
    addWidget(m_profile);
    m_constructing = false;
    // This has to follow the clearing of the flag, or it would return without loading anything.
    reload_solutions();
}

SWI_InversionSolutionWidget::~SWI_InversionSolutionWidget() = default;

// Builds the upper half and returns it without a parent; the splitter that adds it takes
// ownership.
QWidget* SWI_InversionSolutionWidget::create_top()
{
    auto* top = new QSplitter(Qt::Horizontal);
    auto* panel = new BoxLayoutWidget(new QVBoxLayout(), 0, 0);
    auto* controls = new BoxLayoutWidget(new QVBoxLayout(), 0, 0);
    BoxLayoutWidget* row = controls->addHorizontalBoxLayoutWidget(0, 0, 0);
    m_solutions = row->addComboStringList(10, this, SLOT(load_inversion()));
    row->addToolButton(QIcon(":Images/42a.png"), "Reload solutions", 0, this, SLOT(reload_solutions()));
    controls->addSpacing(15);
    controls->addLabel("Select plot type:", 0, Qt::AlignCenter);
    m_plotType = controls->addComboStringList(0, this, SLOT(reload_plot()));
    std::vector<std::string> types{"Velocity",         "Thickness",          "Average Error",
                                   "Maximum Error",    "Velocity Inversion", "Total layer thickness"};
    m_plotType->insertList(types);
    controls->addSpacing(15);
    GridLayoutWidget* grid = controls->addGridLayoutWidget(0, 3, 3);
    m_velocityLayer = grid->addLabelComboStringList("Velocity layer", 0, this, SLOT(reload_plot()));
    m_thicknessLayer = grid->addLabelComboStringList("Thickness layer", 1, this, SLOT(reload_plot()));
    m_plotInterpolation = controls->addCheckBox("Plot interpolation", 0, this, SLOT(handle_overlay()));
    Tools_Qt::fontResize(controls, -1, true);
    panel->addWidget(controls, 0);
    panel->addSpacing(10);
    panel->addPushButton("Export solution to CSV file", 0, this, SLOT(export_to_csv()));
    panel->addSpacing(10);
    BoxLayoutWidget* mouse = panel->addHorizontalBoxLayoutWidget(0, 0, 3);
    mouse->addLabel("Mouse action", 0, Qt::AlignCenter);
    m_select = mouse->addRadioButton("Select", 10, nullptr, nullptr);
    m_select->setChecked(true);
    m_dragProfile = mouse->addRadioButton("Drag profile", 10, nullptr, nullptr);
    mouse->addStretch(10);
    panel->addStretch(10);
    top->addWidget(panel);
    m_map = new Painter_CompositeWidget(nullptr, true, false, 10010);
    m_map->setColorVisible(false);
    top->addWidget(m_map);
    // With factors 0 and 10, the map takes the extra width when the window grows and the controls
    // keep theirs.
    top->setStretchFactor(0, 0);
    top->setStretchFactor(1, 10);
    return top;
}

// What "Plot interpolation" should change is its host's to decide.
void SWI_InversionSolutionWidget::handle_overlay()
{
    emit irc_changed();
}

void SWI_InversionSolutionWidget::reload_solutions()
{
    if (m_constructing)
        return;
    // The load is called outright, so it does not depend on whether refilling the list fires the
    // list's own slot.
    SWI_WindowTools::reloadSolutions(*m_project, m_solutions);
    load_inversion();
}

void SWI_InversionSolutionWidget::load_inversion()
{
    if (m_constructing)
        return;
    m_collection.reset();
    // The same loading as the result sub-window: its map extent and grids, so that a map is drawn.
    m_collection = SWI_WindowTools::loadResultLists(*m_project, lists(), m_map,
                                                    "SWI_InversionSolutionWidget::load_inversion()");
    if (m_collection)
        reload_plot();
}

void SWI_InversionSolutionWidget::reload_plot()
{
    if (m_constructing)
        return;
    // The base layer is emptied first so that maps do not pile up. If no map can be added, it
    // stays empty and the scale and zoom are left alone.
    m_map->m_painter->clearRenderables_Base();
    if (!SWI_WindowTools::addResultMap(m_map, m_project, m_collection, lists()))
        return;
    m_map->setScaleMethod(0);
    m_map->unzoom();
}

// Like handle_new_line, this reads m_line, which the caller has to set beforehand. No control of
// this widget triggers either slot.
void SWI_InversionSolutionWidget::reload_overlay()
{
    SWI_WindowTools::showLineOverlay(m_map, m_line);
}

void SWI_InversionSolutionWidget::handle_new_line()
{
    if (m_constructing)
        return;
    m_profile->m_painter->clearRenderables_Base();
    SWI_WindowTools::showResultProfile(m_profile, m_project, m_collection, m_solutions, m_line);
}

SWI_WindowTools::ResultLists SWI_InversionSolutionWidget::lists() const
{
    // The values are matched by position, so their order must follow the members of ResultLists.
    return {m_solutions, m_plotType, m_velocityLayer, m_thicknessLayer};
}

void SWI_InversionSolutionWidget::export_to_csv()
{
    // With an empty solution list, null is passed instead of the collection loaded last, so a
    // result that is no longer listed is not exported.
    SWI_WindowTools::exportResults(this, m_solutions->count() > 0 ? m_collection : nullptr);
}

} // namespace Velmora
