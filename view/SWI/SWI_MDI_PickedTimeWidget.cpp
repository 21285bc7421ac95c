#include "SWI/SWI_MDI_PickedTimeWidget.h"

#include "SWI/SWI_PickedTime_PR.h"
#include "SWI/SWI_ShotPickLocations_PR.h"
#include "SWI/SWI_WindowTools.h"
#include "SWI/SWI_Math.h"
#include "SWI/SWI_Model.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_LineCollection.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/Tools_Qt.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QRadioButton>

#include <cmath>
#include <cstdio>

namespace Velmora {

SWI_MDI_PickedTimeWidget::SWI_MDI_PickedTimeWidget(std::shared_ptr<Program_Merge> merge,
                                                   std::shared_ptr<SWI_Model> project,
                                                   std::shared_ptr<SWI_Math> workspace)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge)), m_project(std::move(project)), m_workspace(std::move(workspace))
{
    m_busy = true;
    m_moveUIH = std::make_shared<MouseMoveUIH>();
    m_clickUIH = std::make_shared<MouseClickUIH>();
    m_keyUIH = std::make_shared<KeyClickUIH>();
    m_lineUIH = std::make_shared<LineDragUIH>();
    connect(m_moveUIH.get(), &UIH::userEvent, this, &SWI_MDI_PickedTimeWidget::handleMapMove);
    connect(m_clickUIH.get(), &UIH::userEvent, this, &SWI_MDI_PickedTimeWidget::handleMapClick);
    connect(m_keyUIH.get(), &UIH::userEvent, this, &SWI_MDI_PickedTimeWidget::handleKeyMapClick);
    connect(m_lineUIH.get(), &UIH::userEvent, this, &SWI_MDI_PickedTimeWidget::handleMapLineDrag);

    auto* left = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    left->addLabel("Select frequency", 0, Qt::AlignCenter);
    m_frequencies = left->addComboStringList(0, this, SLOT(reload_plot()));
    left->addPushButton("Prior frequency", 0, this, SLOT(prior_freq()));
    left->addPushButton("Next frequency", 0, this, SLOT(next_freq()));
    left->addSpacing(20);
    m_autoReload = left->addCheckBox("Automaticlly reload plot", 0, nullptr, nullptr);
    left->addSpacing(30);
    left->addLabel("Select mode", 0, Qt::AlignCenter);
    m_modes = left->addComboStringList(10, this, SLOT(reload_plot()));
    std::vector<std::string> modes{"Mode 0", "Mode 1 ", "Mode 2 ", "Mode 3 "};
    m_modes->insertList(modes);
    left->addPushButton("Reload", 0, this, SLOT(reload_plot()));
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
    m_busy = false;
    reload_combo();
    reload_plot();
    Tools_Qt::fontResize(left, -1, true);
}

SWI_MDI_PickedTimeWidget::~SWI_MDI_PickedTimeWidget() = default;

void SWI_MDI_PickedTimeWidget::reload_combo()
{
    if (!m_workspace || !m_workspace->m_ready)
        return;
    std::vector<std::string> texts;
    texts.reserve(size_t(std::max(0, m_workspace->m_frequencyCount)));
    for (int32_t i = 0; i < m_workspace->m_frequencyCount; ++i) {
        // Hundredths kept, the rest cut off.
        const double f = std::trunc(i * 100 * m_workspace->m_frequencyStep) * 0.01;
        char text[64];
        std::snprintf(text, sizeof text, "%f", f);
        texts.emplace_back(text);
    }
    m_frequencies->insertList(texts);
}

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

void SWI_MDI_PickedTimeWidget::prior_freq()
{
    if (m_busy || m_frequencies->count() <= 2 || m_frequencies->currentIndex() <= 0)
        return;
    m_frequencies->setCurrentIndex(m_frequencies->currentIndex() - 1);
    reload_plot();
}

void SWI_MDI_PickedTimeWidget::next_freq()
{
    if (m_busy || m_frequencies->count() <= 2 || m_frequencies->currentIndex() >= m_frequencies->count() - 1)
        return;
    m_frequencies->setCurrentIndex(m_frequencies->currentIndex() + 1);
    reload_plot();
}

void SWI_MDI_PickedTimeWidget::load_uih()
{
    m_plot->clearUIH();
    m_plot->addUIH(m_moveUIH);
    if (m_selectLocation->isChecked())
        m_plot->addUIH(m_clickUIH);
    else
        m_plot->addUIH(m_lineUIH);
}

void SWI_MDI_PickedTimeWidget::handleMapClick(UIH*)
{
    if (!m_clickUIH->m_Left && !m_clickUIH->m_Middle)
        return;
    const bool shift = m_clickUIH->m_Shift || SWI_WindowTools::shiftHeld(*m_clickUIH);
    m_project->select_active_using_midpoint_location(m_clickUIH->m_WorldX, m_clickUIH->m_WorldY, shift);
    SWI_WindowTools::send(*m_project, 2);
}

// Moves, keys and line drags have no action on this map.
void SWI_MDI_PickedTimeWidget::handleMapMove(UIH*) {}
void SWI_MDI_PickedTimeWidget::handleMapLineDrag(UIH*) {}
void SWI_MDI_PickedTimeWidget::handleKeyMapClick(UIH*) {}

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
    m_plot->clearRenderables_Overlay();
    if (m_line) {
        auto lines = std::make_shared<PR_LineCollection>();
        lines->m_lines.push_back(m_line);
        m_plot->addRenderable_Overlay(lines, 0);
    }
}

} // namespace Velmora
