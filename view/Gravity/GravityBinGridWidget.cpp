/*
 * Shows a chosen grid of a chosen binned data set through a chain of three slots: the list of sets
 * is filled first, then the list of grids of the current set, then the plot. Each step calls the
 * next, and a change in either combo enters the chain at its own place. Sets and grids are
 * reopened by name when a step needs them instead of being kept in members.
 */
#include "Gravity/GravityBinGridWidget.h"

#include "Gravity/GravityGrid.h"
#include "Gravity/GravityProject.h"
#include "Gravity/GravityProject_BinnedData.h"
#include "Gravity/PR_GravityGrid.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/ComboStringList.h"
#include "Shared/Utf8.h"

#include <QBoxLayout>

#include <iostream>

namespace Velmora {

GravityBinGridWidget::GravityBinGridWidget(std::shared_ptr<GravityProject> project)
    : BoxLayoutWidget(new QVBoxLayout(), 3, 3), m_project(std::move(project))
{
    BoxLayoutWidget* row = addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addLabel("Binning:", 0, Qt::AlignCenter);
    m_comboBin = row->addComboStringList(10, this, SLOT(reloadComboGrid()));
    row->addLabel(" Grid:", 0, Qt::AlignCenter);
    m_comboGrid = row->addComboStringList(10, this, SLOT(reloadPlot()));
    row->addPushButton("Reload", 0, this, SLOT(reloadComboBin()));
    m_plot = new Painter_CompositeWidget(nullptr, true, false, 1);
    addWidget(m_plot, 10);
}

void GravityBinGridWidget::reloadComboBin()
{
    std::vector<std::string> names = m_project ? m_project->binndedData_List() : std::vector<std::string>();
    m_comboBin->insertList(names);
    // Called outright, so the grids are listed anew even when the current set's name has not
    // changed.
    reloadComboGrid();
}

void GravityBinGridWidget::reloadComboGrid()
{
    if (m_comboBin->count() < 1 || !m_project)
        return;
    auto set = m_project->binnedData_Open(Utf8::toStd(m_comboBin->currentText()));
    std::vector<std::string> grids = set ? set->grid_list() : std::vector<std::string>();
    m_comboGrid->insertList(grids);
    reloadPlot();
}

void GravityBinGridWidget::reloadPlot()
{
    // Cleared before the names are tested, so an unknown set or grid name leaves an empty map and
    // not the previous one.
    m_plot->m_painter->clearRenderables_Base();
    const std::string binName = Utf8::toStd(m_comboBin->currentText());
    const std::string gridName = Utf8::toStd(m_comboGrid->currentText());
    if (binName.empty() || !m_project) {
        m_plot->unzoom();
        return;
    }
    std::cout << "GravityBinGridWidget::reloadPlot() " << binName << " " << gridName << std::endl;
    auto set = m_project->binnedData_Open(binName);
    // A set without grids gives no grid name: nothing is drawn and no file is opened.
    std::shared_ptr<GravityGrid> grid;
    if (set && !gridName.empty() && set->grid_exists(gridName))
        grid = set->grid_open(gridName);
    if (grid) {
        std::cout << "GravityBinGridWidget::reloadPlot() " << grid->m_originX << std::endl;
        auto cells = std::make_shared<PR_GravityGrid>();
        cells->m_grid = grid;
        m_plot->addRenderable_Base(cells, 1);
    }
    // 0 is Viewport2D_Equal, for a map whose two axes share one unit.
    m_plot->setScaleMethod(0);
    m_plot->unzoom();
}

} // namespace Velmora
