/*
 * Maps the picked phase velocities for one frequency and one mode, with the shots' pick locations
 * as an overlay. The frequency list is filled from the workspace, and reload_plot() reads the
 * chosen frequency and mode back from the lists each time it builds the layers. Project messages
 * refill the list or redraw the map, and the step buttons move through the list. The list must be
 * filled before plotting, because a list that is too short leaves the map empty.
 */
#include "SWI/SWI_MDI_PickedTimeWidget.h"

#include "SWI/SWI_PickedTime_PR.h"
#include "SWI/SWI_ShotPickLocations_PR.h"
#include "SWI/SWI_WindowTools.h"
#include "SWI/SWI_Math.h"
#include "SWI/SWI_Model.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/Tools_Qt.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QRadioButton>

namespace Velmora {

SWI_MDI_PickedTimeWidget::SWI_MDI_PickedTimeWidget(std::shared_ptr<Program_Merge> merge,
                                                   std::shared_ptr<SWI_Model> project,
                                                   std::shared_ptr<SWI_Math> workspace)
    : SWI_MapSubWindow(Qt::Horizontal, std::move(merge), std::move(project), std::move(workspace))
{
    // Blocks reload_plot() and the frequency steps while the controls are being built, since
    // m_plot is created only after the lists that can trigger them.
    m_busy = true;

    auto* left = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    m_frequencies = SWI_WindowTools::addFrequencyChoice(left, this);
    left->addSpacing(20);
    m_autoReload = left->addCheckBox("Automaticlly reload plot", 0, nullptr, nullptr);
    left->addSpacing(30);
    m_modes = SWI_WindowTools::addModeChoice(left, this);
    left->addSpacing(30);
    left->addLabel("Mouse action", 0, Qt::AlignCenter);
    m_selectLocation = left->addRadioButton("Select location", 0, this, SLOT(load_uih()));
    m_selectLocation->setChecked(true);
    m_drawLine = left->addRadioButton("Draw profile line", 0, this, SLOT(load_uih()));
    left->addStretch(10);
    addWidget(left);
    m_plot = new Painter_CompositeWidget(nullptr, true, true, 10010);
    addWidget(m_plot);
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);

    connect(m_project.get(), &SWI_Model::message, this, &SWI_MDI_PickedTimeWidget::handle_message);
    // Cleared before the first reload_plot(), which would otherwise return at once. The
    // frequencies are loaded ahead of it because the plot takes its frequency from that list.
    m_busy = false;
    reload_combo();
    reload_plot();
    Tools_Qt::fontResize(left, -1, true);
}

SWI_MDI_PickedTimeWidget::~SWI_MDI_PickedTimeWidget() = default;

// Without a finished dispersion computation the list keeps the entries it has.
void SWI_MDI_PickedTimeWidget::reload_combo()
{
    if (!m_workspace || !m_workspace->m_ready)
        return;
    auto texts = SWI_WindowTools::frequencyTexts(*m_workspace);
    m_frequencies->insertList(texts);
}

// The old layers are removed in either case. With two entries or fewer in the frequency list
// nothing is added, and the empty plot is repainted.
void SWI_MDI_PickedTimeWidget::reload_plot()
{
    if (m_busy)
        return;
    m_plot->m_painter->clearRenderables_Base();
    m_plot->clearRenderables_Overlay();
    if (m_frequencies->count() > 2) {
        auto locations = std::make_shared<SWI_ShotPickLocations_PR>();
        locations->m_project = m_project;
        m_plot->addRenderable_Overlay(locations, 1000);
        const int mode = m_modes->currentIndex();
        // The frequency is read back from the list's text, so it carries only the digits shown
        // there; text that is not a number would give 0.
        const double frequency = m_frequencies->currentText().toDouble();
        m_plot->addRenderable_Base(std::make_shared<SWI_PickedTime_PR>(m_project, m_workspace, mode, frequency), 1000);
        m_plot->m_colorWidget->m_title = "Phase velocity";
        m_plot->m_colorWidget->update();
        m_plot->setScaleMethod(0);
        m_plot->unzoom();
        load_uih();
    } else {
        m_plot->unzoom();
        SWI_WindowTools::repaint(m_plot);
    }
}

// m_busy is tested first, so the list is not stepped while the window is being built. The map is
// redrawn only when stepFrequency() returns true.
void SWI_MDI_PickedTimeWidget::prior_freq()
{
    if (!m_busy && SWI_WindowTools::stepFrequency(m_frequencies, -1))
        reload_plot();
}

void SWI_MDI_PickedTimeWidget::next_freq()
{
    if (!m_busy && SWI_WindowTools::stepFrequency(m_frequencies, 1))
        reload_plot();
}

// Clicks and line drags exclude each other, so one press cannot both select a shot and start a
// line. Clearing first removes the handler of the previous choice.
void SWI_MDI_PickedTimeWidget::load_uih()
{
    m_plot->clearUIH();
    m_plot->addUIH(m_moveUIH);
    if (m_selectLocation->isChecked())
        m_plot->addUIH(m_clickUIH);
    else
        m_plot->addUIH(m_lineUIH);
}

// A pick change can arrive many times during editing, so rebuilding the map on message 3 is left
// to the tick box. Message 6 refills the frequencies whether or not the box is ticked.
void SWI_MDI_PickedTimeWidget::handle_message()
{
    switch (SWI_WindowTools::code(*m_project)) {
    case 6:
        reload_combo();
        break;
    case 3:
        if (m_autoReload->isChecked())
            reload_plot();
        break;
    default:
        break;
    }
}

void SWI_MDI_PickedTimeWidget::reload_overlay()
{
    SWI_WindowTools::showLineOverlay(m_plot, m_line);
}

} // namespace Velmora
