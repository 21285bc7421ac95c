/*
 * Draws a selected survey table of the project as points coloured by value. Reloading the combo
 * lists the file names and then draws, and choosing another name draws alone; the plot is emptied
 * before the name is looked at, so an empty choice or a null project ends with an empty map.
 */
#include "Gravity/GravityImportWidget.h"

#include "Gravity/GravityProject.h"
#include "Graphics/PR_Table.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/ComboStringList.h"
#include "Shared/Utf8.h"

#include <QBoxLayout>

namespace Velmora {

GravityImportWidget::GravityImportWidget(std::shared_ptr<GravityProject> project)
    : BoxLayoutWidget(new QVBoxLayout(), 3, 3), m_project(std::move(project))
{
    BoxLayoutWidget* row = addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addLabel("Select data", 0, Qt::AlignCenter);
    m_combo = row->addComboStringList(10, this, SLOT(reloadPlot()));
    row->addPushButton("Reload combo", 0, this, SLOT(reloadCombo()));
    // The colour bar below the plot.
    m_plot = new Painter_CompositeWidget(nullptr, true, false, 1);
    addWidget(m_plot, 10);
}

void GravityImportWidget::reloadCombo()
{
    std::vector<std::string> names = m_project ? m_project->imported_dataFileList() : std::vector<std::string>();
    m_combo->insertList(names);
    // Called outright, so a file that changed on disk under the same name is read again.
    reloadPlot();
}

void GravityImportWidget::reloadPlot()
{
    m_plot->m_painter->clearRenderables_Base();
    const std::string name = Utf8::toStd(m_combo->currentText());
    if (name.empty() || !m_project) {
        m_plot->unzoom();
        return;
    }
    auto points = std::make_shared<PR_Table>(m_project->imported_open(name));
    points->m_xColumn = "Easting";
    points->m_yColumn = "Northing";
    points->m_colorColumn = "Value";
    points->m_colorByColumn = true;
    points->m_markerSize = 3;
    m_plot->addRenderable_Base(points, 1);
    // 0 is Viewport2D_Equal, as easting and northing are both distances.
    m_plot->setScaleMethod(0);
    m_plot->unzoom();
}

} // namespace Velmora
