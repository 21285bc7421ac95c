/*
 * Shows a map for the frequency and mode chosen at the left, and builds a new SWI_PickedTime_PR
 * each time reload_plot() runs. set_swi_math() must come first, as it supplies the workspace and
 * the frequency list; until then the map stays empty. The profile line goes through
 * reload_overlay() alone, so a new line does not grid the picks again.
 */
#include "SWI/SWI_PickedTimeWidget.h"

#include "SWI/SWI_PickedTime_PR.h"
#include "SWI/SWI_WindowTools.h"
#include "SWI/SWI_Math.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"

#include <QBoxLayout>
#include <QRadioButton>

namespace Velmora {

SWI_PickedTimeWidget::SWI_PickedTimeWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<SWI_Model> project)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge)), m_project(std::move(project))
{
    // The two choices are handed this widget before m_plot exists. While the flag is set,
    // reload_plot() and the frequency steps return at once and so never touch the null plot.
    m_constructing = true;
    auto* left = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    m_frequencies = SWI_WindowTools::addFrequencyChoice(left, this);
    m_modes = SWI_WindowTools::addModeChoice(left, this);
    left->addSpacing(30);
    left->addLabel("Mouse action", 0, Qt::AlignCenter);
    m_selectLocation = left->addRadioButton("Select location", 10, nullptr, nullptr);
    m_selectLocation->setChecked(true);
    m_drawLine = left->addRadioButton("Draw profile line", 10, nullptr, nullptr);
    left->addStretch(10);
    addWidget(left);
    m_plot = new Painter_CompositeWidget(nullptr, true, false, 10010);
    m_plot->setColorVisible(false);
    addWidget(m_plot);
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
    m_constructing = false;
}

SWI_PickedTimeWidget::~SWI_PickedTimeWidget() = default;

void SWI_PickedTimeWidget::set_swi_math(std::shared_ptr<SWI_Math> workspace)
{
    if (m_constructing)
        return;
    m_workspace = std::move(workspace);
    // A null workspace is stored too, but the frequency list keeps its old entries; the other
    // methods therefore test m_workspace and not just the list.
    if (!m_workspace)
        return;
    auto texts = SWI_WindowTools::frequencyTexts(*m_workspace);
    m_frequencies->insertList(texts);
}

void SWI_PickedTimeWidget::reload_plot()
{
    if (m_constructing)
        return;
    m_plot->m_painter->clearRenderables_Base();
    // Without a workspace, or with two or fewer frequencies listed, the map is left empty.
    if (m_workspace && m_frequencies->count() > 2) {
        // The position in the mode list is used as the mode number. The frequency is read back
        // from the displayed text, so it has only the digits shown there; the renderable allows
        // for this by matching picks within a frequency step.
        m_plot->addRenderable_Base(std::make_shared<SWI_PickedTime_PR>(m_project, m_workspace, m_modes->currentIndex(),
                                                                       m_frequencies->currentText().toDouble()),
                                   1000);
        m_plot->setScaleMethod(0);
        m_plot->unzoom();
    } else {
        m_plot->unzoom();
        SWI_WindowTools::repaint(m_plot);
    }
}

void SWI_PickedTimeWidget::prior_freq()
{
    // The tests run left to right, so the list does not move without a workspace, and the map is
    // rebuilt only when stepFrequency returns true.
    if (!m_constructing && m_workspace && SWI_WindowTools::stepFrequency(m_frequencies, -1))
        reload_plot();
}

void SWI_PickedTimeWidget::next_freq()
{
    if (!m_constructing && m_workspace && SWI_WindowTools::stepFrequency(m_frequencies, 1))
        reload_plot();
}

void SWI_PickedTimeWidget::reload_overlay()
{
    SWI_WindowTools::showLineOverlay(m_plot, m_line);
}

} // namespace Velmora
