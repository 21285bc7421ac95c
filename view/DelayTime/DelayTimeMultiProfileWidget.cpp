/*
 * Fills three profile plots from lines that arrive one at a time. A finished drag on the map is
 * not drawn directly: handleLineUIH sends it out through the merge, and the merge's signal brings
 * it back to ipc_line, the same way in as for a line from another window. handleLine then stores
 * it under the index picked in the combo, updates the map and calls load_plot. The vectors share
 * that index, so entry i of each belongs to plot i.
 */
#include "DelayTime/DelayTimeMultiProfileWidget.h"

#include "DelayTime/CallTrace.h"
#include "DelayTime/Model_DT.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_DelayTimeProfile.h"
#include "Graphics/PR_LineCollection.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/Painter_Widget.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"

#include <QVBoxLayout>

#include <iostream>

namespace Velmora {

namespace {

// Wraps after four entries, so 4 gives red again. The index must not be negative, since % keeps
// the sign and would read before the array.
QColor plotColor(int i)
{
    static const QColor colors[4] = {QColor(255, 0, 0), QColor(0, 255, 0), QColor(0, 0, 255), QColor(255, 0, 255)};
    return colors[i % 4];
}

} // namespace

DelayTimeMultiProfileWidget::DelayTimeMultiProfileWidget(std::shared_ptr<Program_Merge> merge,
                                                         std::shared_ptr<Model_DT> model)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge)), m_model(std::move(model))
{
    // The left column has to be built first, because createMiddleWidget pushes its line overlays
    // into m_map, which createLeftWidget creates. The order also makes the map column index 0 for
    // the stretch factors below.
    addWidget(createLeftWidget());
    addWidget(createMiddleWidget());
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
    if (m_merge)
        connect(m_merge.get(), &Program_Merge::ipc_line, this, &DelayTimeMultiProfileWidget::ipc_line);
}

DelayTimeMultiProfileWidget::~DelayTimeMultiProfileWidget() = default;

QWidget* DelayTimeMultiProfileWidget::createLeftWidget()
{
    auto* column = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    BoxLayoutWidget* row = column->addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addLabel("Next line defines this profile: ", 0, Qt::AlignCenter);
    m_targetCombo = row->addComboStringList(10, nullptr, nullptr);
    // The order of the items is the plot index used by handleLine, so their number and sequence
    // must match PlotCount and plotColor.
    std::vector<std::string> items = {"Top plot (red)", "Middle plot (green)", "Bottom plot (blue)"};
    m_targetCombo->insertList(items);
    m_targetCombo->setCurrentIndex(0);

    m_map = new RefractionMapWidget(m_merge, true);
    column->addWidget(m_map, 10);
    m_map->setLoadGather(false, false);
    m_map->setModel(m_model);
    m_map->generateGrayScale();

    m_lineUIH = std::make_shared<LineDragUIH>();
    connect(m_lineUIH.get(), &UIH::userEvent, this, &DelayTimeMultiProfileWidget::handleLineUIH);
    m_map->addUIH(m_lineUIH);
    return column;
}

QWidget* DelayTimeMultiProfileWidget::createMiddleWidget()
{
    auto* column = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    for (int i = 0; i < PlotCount; ++i) {
        auto* plot = new Painter_CompositeWidget(nullptr, false, true, i);
        column->addWidget(plot, 10);
        m_plots.push_back(plot);
        // A null line marks a plot that has not been given a profile yet; load_plot tests for it
        // and leaves such a plot empty.
        m_lines.push_back(nullptr);
        m_colors.push_back(plotColor(i));
        plot->m_vAxis->m_backgroundColor = m_colors[i].lighter(150);
        plot->m_vAxis->m_solidBackground = true;
        auto profile = std::make_shared<PR_DelayTimeProfile>();
        profile->setModelDT(m_model);
        m_profiles.push_back(profile);
        auto mapLine = std::make_shared<PR_LineCollection>();
        mapLine->m_pen = QPen(m_colors[i], 4, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
        m_mapLines.push_back(mapLine);
        // The map and m_mapLines share this object, so handleLine can change the drawn line later
        // without registering the overlay again.
        m_map->m_overlays.push_back(mapLine);
    }
    return column;
}

// Does nothing while the drag is still going on, so one drag fills one plot instead of using up a
// plot for each mouse move.
void DelayTimeMultiProfileWidget::handleLineUIH(UIH*)
{
    if (m_lineUIH->m_Dragging)
        return;
    auto line = m_lineUIH->line();
    if (!line)
        return;
    std::cout << "emit_ipc_line " << line->m_x1 << " " << line->m_y1 << std::endl;
    // Drawn through this window's own connection to the merge's signal.
    if (m_merge)
        emit m_merge->ipc_line(line->m_x1, line->m_y1, line->m_x2, line->m_y2);
}

void DelayTimeMultiProfileWidget::ipc_line(double x1, double y1, double x2, double y2)
{
    handleLine(std::make_shared<Line>(x1, y1, x2, y2));
}

void DelayTimeMultiProfileWidget::handleLine(std::shared_ptr<Line> line)
{
    // A null line is dropped before the combo moves on, so it does not use up a turn.
    if (!line)
        return;
    const int index = m_targetCombo->currentIndex();
    if (index < 0 || index >= PlotCount)
        return;
    m_lines[index] = line;
    m_mapLines[index]->m_lines.clear();
    m_mapLines[index]->m_lines.push_back(line);
    m_map->overlays_add(true);
    load_plot(index);
    // Moves the target on after the plot is loaded and wraps at the end: index 0 goes to 1 and 1
    // to 2, but from 2 the next would be 3, which is not below the count of 3, so it returns to 0.
    m_targetCombo->setCurrentIndex(index + 1 < m_targetCombo->count() ? index + 1 : 0);
}

void DelayTimeMultiProfileWidget::load_plot(int index)
{
    if (index < 0 || index >= PlotCount)
        return;
    Painter_CompositeWidget* plot = m_plots[index];
    plot->m_painter->clearRenderables_Base();
    if (const auto& line = m_lines[index]) {
        auto& profile = m_profiles[index];
        profile->setEndPoints(line->m_x1, line->m_y1, line->m_x2, line->m_y2);
        // The flag is read after setEndPoints, so it speaks for the new line. If it is not set,
        // the plot stays empty, because the old content was cleared above.
        if (profile->m_computed) {
            plot->addRenderable_Base(profile, 1);
            plot->m_hAxis->m_title = "Distance along profile";
            plot->m_hAxis->update();
            plot->addRenderable_Base(std::make_shared<PR_AxisLines>(true, false), 1000);
            plot->setScaleMethod(1);
        }
    }
    plot->unzoom();
}

// Hands the model to each profile again before redrawing it along its stored line. The lines and
// the combo's target stay as they are.
void DelayTimeMultiProfileWidget::reload_all()
{
    traceCall(m_calls, "DelayTimeMultiProfileWidget::reload_all()");
    for (int i = 0; i < PlotCount; ++i) {
        m_profiles[i]->setModelDT(m_model);
        load_plot(i);
    }
}

} // namespace Velmora
