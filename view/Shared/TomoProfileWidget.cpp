/*
 * Gives the profile windows their common widgets and their reaction to a new line or a moving
 * cursor. A derived window calls the add functions while it builds itself, and they collect combos
 * and plots in m_attributes and m_plots. A new line segment is stored in m_line and then drives
 * reload, which the derived window implements, with clearSections and refractorCurves there to
 * help it. Mouse moves over a section leave through the Messenger as a map position and as a
 * profile position, and ipc_mouseMove_profile puts such a profile position onto every plot.
 */
#include "Shared/TomoProfileWidget.h"

#include "DelayTime/Model_DT.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_CursorTrack.h"
#include "Graphics/PR_SimpleCurve.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/ScreenCapper.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/Messenger.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"
#include "Shared/MergeModelSelectionWidget.h"
#include "Shared/Utf8.h"

#include <QCheckBox>
#include <QIcon>
#include <QSplitter>
#include <QVBoxLayout>

namespace Velmora {

TomoProfileWidget::TomoProfileWidget(std::shared_ptr<Program_Merge> merge, const std::string& modelName)
    : BoxLayoutWidget(new QVBoxLayout, 3, 3), m_merge(std::move(merge)), m_modelName(modelName)
{
}

TomoProfileWidget::~TomoProfileWidget() = default;

std::shared_ptr<ScreenCapper> TomoProfileWidget::screenCapper()
{
    // Made on first use and then kept, so the directory and image name set by addScreenCapture
    // also hold for anyone who asks for the capper later.
    if (!m_screenCapper)
        m_screenCapper = std::make_shared<ScreenCapper>(this);
    return m_screenCapper;
}

// ---- pieces of the window ---------------------------------------------------------------------

void TomoProfileWidget::createMouseMove()
{
    m_mouseMove = std::make_shared<MouseMoveUIH>();
    connect(m_mouseMove.get(), &UIH::userEvent, this, &TomoProfileWidget::handleUIH_MouseMove);
}

void TomoProfileWidget::addDelayTimeSelection(BoxLayoutWidget* top)
{
    m_dtSelection = new DelayTimeSelectionWidget(m_merge, "Delay time model", "Show refractor profiles");
    top->addWidget(m_dtSelection, 2);
    connect(m_dtSelection, &MergeModelSelectionWidget::selectionChanged, this, &TomoProfileWidget::reload);
}

void TomoProfileWidget::addScreenCapture(BoxLayoutWidget* top, const std::string& imageName)
{
    ScreenCapper* capper = screenCapper().get();
    top->addToolButton(QIcon(":Images/Camera.png"), "Screen capture - just copy to clipboard", 0, capper,
                       SLOT(screenshot_justclip()));
    top->addToolButton(QIcon(":Images/66.png"), "Screen capture - save to disk and copy to clipboard", 0, capper,
                       SLOT(screenshot()));
    capper->OutputDirectory = m_merge->path_sub("ScreenCaps");
    capper->ImageName = imageName;
}

BoxLayoutWidget* TomoProfileWidget::addAttributeRow(BoxLayoutWidget* panel, std::vector<std::string>& names)
{
    BoxLayoutWidget* row = panel->addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addLabel("Attribute", 0, Qt::AlignCenter);
    ComboStringList* combo = row->addComboStringList(10, this, SLOT(reload()));
    combo->insertList(names);
    combo->setMaximumWidth(300);
    // SLOT passes the name only, and Qt looks it up at run time in the object's actual class.
    // TomoProfileWidget itself does not declare reloadCombo.
    row->addPushButton("Reload", 0, this, SLOT(reloadCombo()));
    m_attributes.push_back(combo);
    return row;
}

Painter_CompositeWidget* TomoProfileWidget::addSectionPlot(QSplitter* splitter, BoxLayoutWidget* panel)
{
    // Taken before the push_back, so it is the plot's position in m_plots. It also serves as the
    // splitter index, which holds while each panel has one plot and nothing else joins the
    // splitter. Three panels get stretches 10, 6 and 6.
    const int index = static_cast<int>(m_plots.size());
    auto* plot = new Painter_CompositeWidget(nullptr, false, true, index);
    panel->addWidget(plot, 10);
    m_plots.push_back(plot);
    splitter->addWidget(panel);
    splitter->setStretchFactor(index, index == 0 ? 10 : 6);
    return plot;
}

void TomoProfileWidget::clearSections()
{
    for (Painter_CompositeWidget* plot : m_plots) {
        plot->clearUIH();
        plot->m_painter->clearRenderables_Base();
    }
}

std::vector<std::shared_ptr<PR_SimpleCurve>> TomoProfileWidget::refractorCurves()
{
    std::vector<std::shared_ptr<PR_SimpleCurve>> curves;
    // Once a line is set, addDelayTimeSelection must have run, because m_dtSelection is used here
    // without a null test.
    if (!m_line || !m_dtSelection->m_check || !m_dtSelection->m_check->isChecked())
        return curves;
    const std::string name = Utf8::toStd(m_dtSelection->m_combo->currentText());
    auto dt = name.size() > 1 ? m_merge->delayTime(name, false) : nullptr;
    // A null model ends the loop before its first pass, so the result is then empty.
    for (int n = 1; dt && n <= 4; ++n) {
        dt->profile_create("Elevation_" + std::to_string(n), m_line->m_x1, m_line->m_y1, m_line->m_x2, m_line->m_y2,
                           200);
        // A refractor without a profile is skipped, so a curve's position does not give its
        // number: if only Elevation_2 is missing, index 1 holds Elevation_3.
        if (!dt->m_profileValid || !dt->m_profileValues)
            continue;
        auto curve = std::make_shared<PR_SimpleCurve>(dt->m_profileValues);
        curve->m_dx = dt->m_profileStep;
        curve->m_drawBase = true;
        curve->m_drawOverlay = true;
        curves.push_back(curve);
    }
    return curves;
}

// ---- line and cursor --------------------------------------------------------------------------

void TomoProfileWidget::handleLineSegmentChanged(double x1, double y1, double x2, double y2)
{
    // A segment that arrives while there is no model is dropped, not kept for later.
    if (!hasModel())
        return;
    m_line = std::make_shared<Line>(x1, y1, x2, y2);
    reload();
}

void TomoProfileWidget::handleUIH_MouseMove(UIH*)
{
    if (!m_line)
        return;
    // In a section, x is the distance along the line and y the elevation; the line turns the
    // distance back into map coordinates.
    const double distance = m_mouseMove->m_WorldX;
    const double elevation = m_mouseMove->m_WorldY;
    emit Messenger::singleton()->ipc_mouseMove_XY(m_line->x_usingDistance(distance), m_line->y_usingDistance(distance));
    emit Messenger::singleton()->ipc_mouseMove_profile(distance, elevation);
}

void TomoProfileWidget::ipc_mouseMove_profile(double offset, double depth)
{
    for (Painter_CompositeWidget* plot : m_plots) {
        plot->m_trackMouse = true;
        // The overlay holds just the cursor, so it is emptied and refilled at each move, while the
        // base renderables of the section stay as they are.
        plot->m_painter->clearRenderables_Overlay();
        plot->m_painter->addRenderable_Overlay(plot->m_cursorTrack, 0);
        plot->setTrackCursorXY(offset, depth);
    }
}

} // namespace Velmora
