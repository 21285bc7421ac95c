/*
 * Shows the model along one line, with optional header bands that follow the same end points.
 * Lines come from a drag on the map, from the merge's ipc_line signal or from slots that obey the
 * check box, and they meet in handleLine, which keeps the line, updates the map and calls
 * reloadMainPlot. m_line is the line on show, while m_sharedLine remembers the last one announced,
 * even when the check box kept it from being drawn.
 */
#include "DelayTime/DelayTimeProfileWidget.h"

#include "DelayTime/CallTrace.h"
#include "DelayTime/DelayTimeProfile_HeaderWidget.h"
#include "DelayTime/Model_DT.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_DelayTimeProfile.h"
#include "Graphics/PR_LineCollection.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_Widget.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/Geometry/Line.h"

#include <QCheckBox>
#include <QVBoxLayout>

#include <iostream>

namespace Velmora {

DelayTimeProfileWidget::DelayTimeProfileWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model,
                                               int headerCount, int headerHeight)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge)), m_model(std::move(model)), m_headerCount(headerCount),
      m_headerHeight(headerHeight)
{
    // Both halves are built before the connection below, because a line that arrives uses the map,
    // the plot and the bands without testing them for null.
    addWidget(createLeftWidget());
    addWidget(createMiddleWidget(headerCount, headerHeight));
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
    if (m_merge)
        connect(m_merge.get(), &Program_Merge::ipc_line, this, &DelayTimeProfileWidget::ipc_line);
}

// Nothing is deleted by hand: the two halves become children of the splitter, which deletes them,
// and the shared pointers release the rest.
DelayTimeProfileWidget::~DelayTimeProfileWidget() = default;

QWidget* DelayTimeProfileWidget::createLeftWidget()
{
    auto* column = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    BoxLayoutWidget* row = column->addHorizontalBoxLayoutWidget(0, 3, 3);
    m_useGlobal = row->addCheckBox("Use Global (shared) profile line", 0, nullptr, nullptr);
    row->addStretch(10);
    // SLOT finds refreshModel() by its text at run time, so renaming the method would still
    // compile but leave the button without effect.
    row->addPushButton("Reload all", 0, this, SLOT(refreshModel()));

    m_map = new RefractionMapWidget(m_merge, true);
    column->addWidget(m_map, 10);
    m_map->setLoadGather(false, false);
    m_map->setModel(m_model);

    m_lineUIH = std::make_shared<LineDragUIH>();
    connect(m_lineUIH.get(), &UIH::userEvent, this, &DelayTimeProfileWidget::handleLineUIH);
    m_map->addUIH(m_lineUIH);

    m_mapLine = std::make_shared<PR_LineCollection>();
    m_mapLine->m_pen = QPen(QColor(0, 0, 0), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    // The overlay is shared with the map, so handleLine just swaps the line inside it and asks the
    // map to redo its overlays.
    m_map->m_overlays.push_back(m_mapLine);
    return column;
}

QWidget* DelayTimeProfileWidget::createMiddleWidget(int headerCount, int headerHeight)
{
    m_plot = new Painter_CompositeWidget(nullptr, false, true, 1000);
    m_profilePR = std::make_shared<PR_DelayTimeProfile>();
    m_profilePR->setModelDT(m_model);
    // A headerCount of 0 gives the plot alone; the loops over m_headers then do nothing.
    for (int i = 0; i < headerCount; ++i) {
        auto* band = new DelayTimeProfile_HeaderWidget(m_merge, m_model, headerHeight);
        m_headers.push_back(band);
        m_plot->addHeaderWidget(band);
        band->m_curveColor = QColor(255, 0, 0);
        band->setFadeColors(QColor(255, 255, 255), QColor(220, 220, 220));
    }
    return m_plot;
}

// ---- lines ------------------------------------------------------------------------------------

void DelayTimeProfileWidget::ipc_line(double x1, double y1, double x2, double y2)
{
    const std::string merge = m_merge ? m_merge->name() : std::string();
    std::cout << " DelayTimeProfileWidget::ipc_line 1 m_project->name() " << merge << std::endl;
    // Remembers the line as the shared one and draws it without asking m_useGlobal, unlike
    // handleLineSegmentChanged and iam_lineSegment.
    m_sharedLine = std::make_shared<Line>(x1, y1, x2, y2);
    std::cout << " DelayTimeProfileWidget::ipc_line 2 m_project->name() " << merge << std::endl;
    handleLine(m_sharedLine);
    std::cout << " DelayTimeProfileWidget::ipc_line 3 m_project->name() " << merge << std::endl;
}

void DelayTimeProfileWidget::handleLineUIH(UIH*)
{
    // Waits for the end of the drag, so the profile is not computed again and sent to the other
    // windows at each mouse move.
    if (m_lineUIH->m_Dragging)
        return;
    m_line = m_lineUIH->line();
    if (!m_line)
        return;
    // Drawn here first, so a drag also works without a merge. With one, the signal below comes
    // back to this window's own ipc_line, which stores the same coordinates as m_sharedLine and
    // draws them once more.
    handleLine(m_line);
    std::cout << "emit_ipc_line " << m_line->m_x1 << " " << m_line->m_y1 << std::endl;
    if (m_merge)
        emit m_merge->ipc_line(m_line->m_x1, m_line->m_y1, m_line->m_x2, m_line->m_y2);
}

void DelayTimeProfileWidget::handleLine(std::shared_ptr<Line> line)
{
    if (!line)
        return;
    // The parameter is this method's own copy of the pointer, so moving from it is fine even when
    // the caller passed m_line or m_sharedLine. It is null afterwards, which is why the code below
    // uses m_line.
    m_line = std::move(line);
    m_mapLine->m_lines.clear();
    m_mapLine->m_lines.push_back(m_line);
    m_map->m_plot->m_painter->m_ImageWrapper->m_Dirty = true;
    m_map->overlays_add(true);
    reloadMainPlot();
}

// Clears the plot first and then fills it from m_line. Without a line, or if the profile was not
// computed for the new end points, it stays empty but is still unzoomed.
void DelayTimeProfileWidget::reloadMainPlot()
{
    m_plot->m_painter->clearRenderables_Base();
    if (m_line) {
        const Line& l = *m_line;
        m_profilePR->setEndPoints(l.m_x1, l.m_y1, l.m_x2, l.m_y2);
        // The bands get the end points whether or not the main profile could be computed, so they
        // keep to the same line as the plot.
        for (auto* band : m_headers)
            band->setEndPoints(l.m_x1, l.m_y1, l.m_x2, l.m_y2);
        if (m_profilePR->m_computed) {
            m_plot->addRenderable_Base(m_profilePR, 1);
            m_plot->m_hAxis->m_title = "Distance along profile";
            m_plot->m_hAxis->update();
            m_plot->addRenderable_Base(std::make_shared<PR_AxisLines>(true, false), 1000);
            m_plot->setScaleMethod(1);
        }
    }
    m_plot->unzoom();
}

// The profile takes the model before the redraw, so reloadMainPlot works from it. The bands are
// told last, when they already hold the current end points.
void DelayTimeProfileWidget::refreshModel()
{
    traceCall(m_calls, "DelayTimeProfileWidget::refreshModel()");
    m_profilePR->setModelDT(m_model);
    reloadMainPlot();
    for (auto* band : m_headers)
        band->modelChanged();
}

void DelayTimeProfileWidget::forceLayout()
{
    m_plot->placeWidgets();
}

void DelayTimeProfileWidget::handleLineSegmentChanged(double x1, double y1, double x2, double y2)
{
    // Stored before the check box is asked, so that handleCheck can still bring up the last shared
    // line when sharing is turned on later.
    m_sharedLine = std::make_shared<Line>(x1, y1, x2, y2);
    if (m_useGlobal->isChecked())
        handleLine(m_sharedLine);
}

void DelayTimeProfileWidget::iam_lineSegment(bool, std::shared_ptr<Line> line)
{
    m_sharedLine = line;
    if (m_useGlobal->isChecked())
        handleLine(line);
}

// Acts when the box is checked; unchecking it leaves the line on show as it is.
void DelayTimeProfileWidget::handleCheck()
{
    if (!m_useGlobal->isChecked())
        return;
    m_line = m_sharedLine;
    handleLine(m_sharedLine);
}

} // namespace Velmora
