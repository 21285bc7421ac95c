/*
 * Plots shots and stations as grey points and collects profile lines drawn over them.
 * m_polyLineUIH gathers the vertices, and once it is no longer active, handlePolyLine() moves them
 * into a new entry of m_drawnLines. reload_plot() rebuilds the plot from the two point layers and
 * that list, so code that changes the list must call it afterwards.
 */
#include "Refraction/AddProfilesWidget.h"

#include "Graphics/PR_Points.h"
#include "Graphics/PR_Table.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/PolyLineUIH.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/Tables/Table.h"

#include <QVBoxLayout>

#include <iostream>

namespace Velmora {

AddProfilesWidget::AddProfilesWidget(std::shared_ptr<Program_Merge> merge, const std::string&)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge))
{
    // The range takes in a Killed value of 0 and leaves out 1, without comparing for exact
    // equality.
    m_shotTable = m_merge->geometry_Shot()->filter("Killed", -0.5, 0.5);
    m_stationTable = m_merge->geometry_Station()->filter("Killed", -0.5, 0.5);

    auto* left = new BoxLayoutWidget(new QVBoxLayout, 0, 0);
    GridLayoutGroupBox* time = left->addGridLayoutGroupBox("Time options", 0, 3, 3);
    m_leTime0 = time->addLabelLineEdit("Start time (ms)", "0", 0, nullptr, nullptr);
    m_leMaxTime = time->addLabelLineEdit("End time (ms)", "3000", 1, nullptr, nullptr);
    m_leDigi = time->addLabelLineEdit("Sample interval (ms)", "4", 2, nullptr, nullptr);
    left->addSpacing(20);
    GridLayoutGroupBox* line = left->addGridLayoutGroupBox("Profile line options", 0, 3, 3);
    m_le_bin_spacing = line->addLabelLineEdit("Bin spacing (ft/m)", "200", 0, nullptr, nullptr);
    m_le_bin_radius = line->addLabelLineEdit("Bin radius (ft/m))", "150", 1, nullptr, nullptr);
    left->addSpacing(20);
    left->addPushButton("Clear all lines", 0, this, SLOT(clear_all()));
    left->addStretch(10);
    addWidget(left);

    m_plot = new Painter_CompositeWidget(nullptr, false, false, -9999);
    m_plot->setScaleMethod(0);
    addWidget(m_plot);
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);

    // Iterates over the addresses of the two members, so the assignment fills the member itself
    // and the address tells which table it gets.
    for (auto* points : {&m_shotPoints, &m_stationPoints}) {
        *points = std::make_shared<PR_Table>(points == &m_shotPoints ? m_shotTable : m_stationTable);
        (*points)->m_xColumn = "Easting";
        (*points)->m_yColumn = "Northing";
        (*points)->m_colorByColumn = false;
        (*points)->m_color = QColor(200, 200, 200);
        (*points)->m_markerSize = 3;
    }
    m_polyLineUIH = std::make_shared<PolyLineUIH>();
    // One connection is enough, since reload_plot() adds this same handler again each time.
    connect(m_polyLineUIH.get(), &UIH::userEvent, this, &AddProfilesWidget::handlePolyLine);
    reload_plot();
}

AddProfilesWidget::~AddProfilesWidget() = default;

void AddProfilesWidget::handlePolyLine(UIH*)
{
    // Events sent while the line is still active are passed over, so a half-drawn line is not
    // stored.
    if (m_polyLineUIH->m_Active)
        return;
    std::cout << "AddProfilesWidget::handlePolyLine(UIH *) " << m_polyLineUIH->m_Points.size() << std::endl;
    // A line needs two vertices; with fewer the handler keeps them and the next presses extend it.
    if (m_polyLineUIH->m_Points.size() < 2)
        return;
    auto drawn = std::make_shared<PR_Points>();
    drawn->m_drawMarkers = false;
    drawn->m_drawLines = true;
    // Copied before the clear below; without that clear the next line would begin with the
    // vertices of this one.
    drawn->m_points = m_polyLineUIH->m_Points;
    m_polyLineUIH->m_Points.clear();
    m_drawnLines.push_back(drawn);
    reload_plot();
}

void AddProfilesWidget::reload_plot()
{
    // The point layers and the handler are added again below, so the old entries go first or they
    // would pile up with each call.
    m_plot->m_painter->clearRenderables_Base();
    m_plot->clearUIH();
    m_plot->addRenderable_Base(m_shotPoints, 0);
    m_plot->addRenderable_Base(m_stationPoints, 0);
    for (const auto& drawn : m_drawnLines)
        m_plot->addRenderable_Base(drawn, 0);
    m_plot->unzoom();
    m_plot->addUIH(m_polyLineUIH);
    m_plot->update();
}

void AddProfilesWidget::clear_all()
{
    // Reaches finished lines only; vertices still held by m_polyLineUIH are not part of this list.
    m_drawnLines.clear();
    reload_plot();
}

} // namespace Velmora
