/*
 * Draws the dispersion image with its picks and curves, and turns mouse, key and drawn-line input
 * into picks. Input handlers first check hasImage(), then snap the cursor to a frequency row of
 * the shared workspace and either publish the position as message 7 or change the project's active
 * pick list and send message 3. The window listens to the same project messages: 1 and 6 rebuild
 * the plot, while 3 and 7 only refresh it. Values go into the project's message store before the
 * message is sent, because the receivers read them from there.
 */
#include "SWI/SWI_MDI_DC_FV_Widget.h"

#include "SWI/SWI_DispersionImage_PR.h"
#include "SWI/SWI_PickMode_PR.h"
#include "SWI/SWI_Picks_PR.h"
#include "SWI/SWI_WindowTools.h"
#include "SWI/SWI_Math.h"
#include "SWI/SWI_Model.h"
#include "SWI/SWI_PickList.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_Array2D.h"
#include "Graphics/PR_Points.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/PolyLineUIH.h"
#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>

#include <algorithm>
#include <cmath>

namespace Velmora {

SWI_MDI_DC_FV_Widget::SWI_MDI_DC_FV_Widget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<SWI_Model> project,
                                           std::shared_ptr<SWI_Math> workspace)
    : QSplitter(Qt::Horizontal), SWI_DispersionPicking(std::move(merge), std::move(project), std::move(workspace))
{
    addWidget(createPicking(this));
    addWidget(m_plot);
    // The control column keeps its width when the window is resized; the plot takes the extra
    // space.
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);

    connect(m_clickUIH.get(), &UIH::userEvent, this, &SWI_MDI_DC_FV_Widget::handleMouseClick_FV);
    connect(m_moveUIH.get(), &UIH::userEvent, this, &SWI_MDI_DC_FV_Widget::handleMouseMove_FV);
    connect(m_keyUIH.get(), &UIH::userEvent, this, &SWI_MDI_DC_FV_Widget::handleKeyClick_FV);
    connect(m_lineUIH.get(), &UIH::userEvent, this, &SWI_MDI_DC_FV_Widget::handlePolyLine_Left_FV);
    connect(m_keyLineUIH.get(), &UIH::userEvent, this, &SWI_MDI_DC_FV_Widget::handlePolyLine_Key_FV);
    connect(m_project.get(), &SWI_Model::message, this, &SWI_MDI_DC_FV_Widget::handle_message);
    // The stored results are listed before the first reload_plot(), which asks for the overlaid
    // solution.
    reload_solutions();
    showBand();
    reload_plot();
}

SWI_MDI_DC_FV_Widget::~SWI_MDI_DC_FV_Widget() = default;

// Guards the code that uses the workspace: snapFrequency() and the loops over rows dereference it
// without a check of their own. The step must be positive for a row number to stand for a distinct
// frequency.
bool SWI_MDI_DC_FV_Widget::hasImage() const
{
    return m_workspace && m_workspace->m_ready && m_workspace->m_velocityImage && m_workspace->m_frequencyStep > 0;
}

// Call only after hasImage() has returned true. The row and its frequency are stored together so
// that the two agree. With rows at 5.0, 5.5 and 6.0, x = 5.6 gives row 1 and returns 5.5.
double SWI_MDI_DC_FV_Widget::snapFrequency(double x)
{
    SWI_Math& w = *m_workspace;
    const int32_t i = w.nearestRow(x);
    w.m_pickFrequencyRow = i;
    w.m_pickFrequency = w.rowFrequency(i);
    return w.m_pickFrequency;
}

void SWI_MDI_DC_FV_Widget::apply_band()
{
    applyBand();
    reload_plot();
}

void SWI_MDI_DC_FV_Widget::reload_solutions()
{
    SWI_WindowTools::reloadSolutions(*m_project, m_solutions);
}

// Clearing comes first, so without an image the plot stays empty instead of showing the previous
// shot's layers.
void SWI_MDI_DC_FV_Widget::reload_plot()
{
    SWI_WindowTools::clearPlot(m_plot);
    if (!m_workspace) {
        m_plot->unzoom();
        return;
    }
    if (!hasImage())
        return;
    const SWI_Math& w = *m_workspace;
    m_image = std::make_shared<SWI_DispersionImage_PR>(w.m_velocityImage, w.m_minFrequency, w.m_minVelocity,
                                                       w.m_frequencyStep, w.m_velocityStep);
    m_plot->addRenderable_Base(m_image, 1000);
    addPickLayers(1000);
    SWI_WindowTools::addPredictedCurves(*m_project, m_plot, false);
    // A null curve means there is no stored result to overlay, and the layer is left out.
    if (auto curve = SWI_WindowTools::solutionRenderable(overlaidSolution()))
        m_plot->addRenderable_Overlay(curve, 1000);
    finishPlot(false, 1, "Phase velocity");
}

// Clicks and the key-driven line are not used here.
void SWI_MDI_DC_FV_Widget::handleMouseClick_FV(UIH*) {}
void SWI_MDI_DC_FV_Widget::handlePolyLine_Key_FV(UIH*) {}

// The frequency is snapped to a row, but the velocity is the raw cursor position. Both are stored
// before message 7 goes out, and this window answers that message too by moving its own track
// cursor.
void SWI_MDI_DC_FV_Widget::handleMouseMove_FV(UIH*)
{
    if (!hasImage())
        return;
    const double f = snapFrequency(m_moveUIH->m_WorldX);
    m_project->Messages->value_putDouble(SWI_Model::Frequency, f);
    m_project->Messages->value_putDouble(SWI_Model::PhaseVelocity, m_moveUIH->m_WorldY);
    SWI_WindowTools::send(*m_project, 7);
}

// Keys that common_key() takes end here. Key A adds a pick at the maximum near the cursor; other
// keys go to editPicks() with the cursor's own velocity.
void SWI_MDI_DC_FV_Widget::handleKeyClick_FV(UIH*)
{
    if (common_key(m_keyUIH))
        return;
    if (!hasImage() || !m_project->ActivePickList)
        return;
    SWI_PickList& picks = *m_project->ActivePickList;
    const double f = snapFrequency(m_keyUIH->m_WorldX);
    const double y = m_keyUIH->m_WorldY;
    if (m_keyUIH->m_Key == Qt::Key_A) {
        // No maximum near the cursor gives -9999: that is no velocity, so nothing is added.
        const double v = m_workspace->make_pick_fv(f, y);
        if (v != SWI_Math::Missing)
            picks.add(m_pickMode, f, v);
    } else {
        SWI_WindowTools::editPicks(picks, m_keyUIH->m_Key, m_pickMode, f, y, m_workspace->m_frequencyStep);
    }
    SWI_WindowTools::send(*m_project, 3);
}

// Does nothing while the line is still being drawn. Once it is finished, it is cut at each image
// row, and rows the line does not cross are skipped. Without Shift the cut velocity is moved to a
// nearby maximum of the image; with Shift it is kept as drawn.
void SWI_MDI_DC_FV_Widget::handlePolyLine_Left_FV(UIH*)
{
    if (m_lineUIH->m_Active || !hasImage() || !m_project->ActivePickList)
        return;
    const bool shift = SWI_WindowTools::shiftHeld(*m_lineUIH);
    SWI_Math& w = *m_workspace;
    for (int32_t i = 0; i < w.m_frequencyCount; ++i) {
        const double f = w.rowFrequency(i);
        bool found = false;
        double v = m_lineUIH->cut_Y(f, found);
        if (!found)
            continue;
        if (!shift)
            v = w.make_pick_fv(f, v);
        // The limit applies to drawn and to snapped velocities alike, and 220 itself is left out.
        // It also drops the -9999 that make_pick_fv() gives when it finds no maximum, so no
        // separate test is needed here.
        if (v > 220)
            m_project->ActivePickList->add(m_pickMode, f, v);
    }
    // One message covers the whole line, so the listeners refresh once and not for every row. The
    // line is then reset, ready for the next one.
    SWI_WindowTools::send(*m_project, 3);
    m_lineUIH->restart();
}

// Message 7 arrives with mouse moves, so it only shifts the track cursor and repaints. Message 6
// updates the shown band before the plot is rebuilt.
void SWI_MDI_DC_FV_Widget::handle_message()
{
    switch (SWI_WindowTools::code(*m_project)) {
    case 1:
        reload_plot();
        break;
    case 6:
        showBand();
        reload_plot();
        break;
    case 7:
        m_plot->setTrackCursorXY(m_project->Messages->value_getDouble(SWI_Model::Frequency, 0),
                                 m_project->Messages->value_getDouble(SWI_Model::PhaseVelocity, 0));
        SWI_WindowTools::repaint(m_plot);
        break;
    case 3:
        SWI_WindowTools::repaint(m_plot);
        break;
    default:
        break;
    }
}

} // namespace Velmora
