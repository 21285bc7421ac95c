/*
 * Draws the project's processed gather as wiggles, turns mouse moves over it into taper zone
 * values and computes a linear Radon panel from the same gather. The central step is
 * handle_active_gather_modified: it rebuilds the seismic plot at construction, on a display
 * change, after a taper deletion and on message code 5, and hands the gather to the Radon object.
 * The Radon image is drawn by compute_radon, so it keeps its last picture until that runs again.
 * The taper zone is shared through SWI_Model; edits change it in place and are announced with code
 * 4.
 */
#include "SWI/SWI_MDI_RawGatherWidget.h"

#include "SWI/SWI_TaperZone_PR.h"
#include "SWI/SWI_VelocityGuide_PR.h"
#include "SWI/SWI_WindowTools.h"
#include "SWI/SWI_Model.h"
#include "SWI/SWI_Shot_Gather.h"
#include "SWI/SWI_SimpleTaperZone.h"
#include "Gather/Radon_Linear.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_Array2D.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>
#include <QRadioButton>
#include <QSplitter>

namespace Velmora {

SWI_MDI_RawGatherWidget::SWI_MDI_RawGatherWidget(std::shared_ptr<Program_Merge> merge,
                                                 std::shared_ptr<SWI_Model> project)
    : m_merge(std::move(merge))
    , m_project(std::move(project))
    , m_radon(std::make_shared<Radon_Linear>())
    , m_velocityGuide(std::make_shared<SWI_VelocityGuide_PR>(1, 1))
{
    auto* seismic = new QSplitter(Qt::Horizontal);
    auto* left = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    left->addColorLabel("", 0, Qt::AlignLeft | Qt::AlignVCenter)->setTextBlue("Taper zone definition mouse mode:");
    m_fastVelocityMode = left->addRadioButton("Fast velocity", 0, nullptr, nullptr);
    m_fastVelocityMode->setChecked(true);
    m_fastInterceptMode = left->addRadioButton("Fast intercept time", 0, nullptr, nullptr);
    m_slowVelocityMode = left->addRadioButton("Slow velocity", 0, nullptr, nullptr);
    m_slowInterceptMode = left->addRadioButton("Slow intercept time", 0, nullptr, nullptr);
    left->addSpacing(20);
    left->addPushButton("Delete ALL taper information", 0, this, SLOT(nuke_all_taper()));
    left->addStretch(10);
    m_seismicPlot = new Painter_CompositeWidget(nullptr, false, false, 1000);
    m_seismicPlot->setColorVisible(false);
    seismic->addWidget(left);
    seismic->addWidget(m_seismicPlot);
    seismic->setStretchFactor(0, 0);
    seismic->setStretchFactor(1, 10);
    addTab(seismic, "Seismic");

    m_wiggles = std::make_shared<PR_Wiggles>();
    m_displayOptions = new GatherDisplayWidget(false);
    auto* display = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    display->addWidget(m_displayOptions, 0);
    display->addSpacing(30);
    m_bands = display->addCheckBox("Show velocity/frequency bands", 0, this, SLOT(handle_active_gather_modified()));
    m_bands->setChecked(true);
    display->addStretch(10);
    SWI_WindowTools::setupDisplayOptions(m_displayOptions);
    // Connected after setupDisplayOptions, so a change signalled during that setup cannot reach
    // the slot while the mouse and key handlers are still null.
    connect(m_displayOptions, &GatherDisplayWidget::changed, this,
            &SWI_MDI_RawGatherWidget::handle_active_gather_modified);
    addTab(display, "Display options");
    addTab(create_radon_widgets(), "Linear Radon transform");

    m_moveUIH = std::make_shared<MouseMoveUIH>();
    m_clickUIH = std::make_shared<MouseClickUIH>();
    m_keyUIH = std::make_shared<KeyClickUIH>();
    m_lineUIH = std::make_shared<LineDragUIH>();
    connect(m_moveUIH.get(), &UIH::userEvent, this, &SWI_MDI_RawGatherWidget::handleSeismicMove);
    connect(m_clickUIH.get(), &UIH::userEvent, this, &SWI_MDI_RawGatherWidget::handleSeismicClick);
    connect(m_keyUIH.get(), &UIH::userEvent, this, &SWI_MDI_RawGatherWidget::handleKeySeismicClick);
    connect(m_lineUIH.get(), &UIH::userEvent, this, &SWI_MDI_RawGatherWidget::handleSeismicLineDrag);
    connect(m_project.get(), &SWI_Model::message, this, &SWI_MDI_RawGatherWidget::handle_message);
    // Fills the plot at once when a gather was processed before this window opened, without
    // waiting for the next code 5. It has to come last, since it uses the plot, the options, the
    // check box and the handlers created above.
    handle_active_gather_modified();
}

SWI_MDI_RawGatherWidget::~SWI_MDI_RawGatherWidget() = default;

QWidget* SWI_MDI_RawGatherWidget::create_radon_widgets()
{
    auto* splitter = new QSplitter(Qt::Horizontal);
    auto* left = new BoxLayoutWidget(new QVBoxLayout(), 0, 0);
    GridLayoutWidget* grid = left->addGridLayoutWidget(0, 0, 0);
    const char* slot = SLOT(compute_radon());
    m_minVelocity = grid->addLabelLineEdit("Min velocity", "1500", 0, this, slot);
    m_maxVelocity = grid->addLabelLineEdit("Max velocity", "4000", 1, this, slot);
    m_minTau = grid->addLabelLineEdit("Min tau (ms)", "0", 2, this, slot);
    m_maxTau = grid->addLabelLineEdit("Max tau (ms)", "1000", 3, this, slot);
    grid->addPushButton("Compute", 4, 1, this, slot);
    left->addStretch(10);
    Tools_Qt::fontResize(left, -1, true);
    m_radonPlot = new Painter_CompositeWidget(nullptr, true, false, 1000);
    m_radonPlot->setColorVisible(false);
    m_radonPlot->m_colorArray->generate_RWB(101);
    splitter->addWidget(left);
    splitter->addWidget(m_radonPlot);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 10);
    return splitter;
}

void SWI_MDI_RawGatherWidget::handle_active_gather_modified()
{
    // Both layers are emptied before the test below, so a project without a processed gather shows
    // an empty plot rather than the previous gather.
    m_seismicPlot->m_painter->clearRenderables_Base();
    m_seismicPlot->clearRenderables_Overlay();
    const auto& processed = m_project->ProcessedGather;
    if (!processed || !processed->m_gather) {
        m_seismicPlot->unzoom();
        return;
    }
    m_displayOptions->setGather(processed->m_gather);
    m_wiggles->setEnsemble(processed->m_gather);
    m_displayOptions->prepPR(m_wiggles);
    m_seismicPlot->addRenderable_Base(m_wiggles, 0);
    // The wiggle object is reused between rebuilds, but the taper overlay is new each time and
    // takes the zone that is active now. Whenever ActiveTaperZone is replaced by another object,
    // this method has to run again or the overlay keeps drawing the old one.
    auto taper = std::make_shared<SWI_TaperZone_PR>();
    taper->m_taper_zone = m_project->ActiveTaperZone;
    m_seismicPlot->addRenderable_Overlay(taper, 1000);
    m_velocityGuide->m_visible = m_bands->isChecked();
    m_seismicPlot->setScaleMethod(2);
    m_seismicPlot->unzoom();
    reload_seismic_uih();
    // Gives compute_radon its input. The panel is not recomputed here, so the Radon tab can still
    // show the result of an earlier gather.
    m_radon->insert_gather(processed->m_gather);
}

void SWI_MDI_RawGatherWidget::handle_message()
{
    // Code 5 is what the main window sends at the end of process_active_gather. This window's own
    // code 4 comes back here too and is ignored, so a drag does not rebuild the plot or reset its
    // zoom.
    if (SWI_WindowTools::code(*m_project) == 5)
        handle_active_gather_modified();
}

void SWI_MDI_RawGatherWidget::reload_seismic_uih()
{
    // Cleared first, because this runs on each rebuild and would otherwise add the same handlers
    // again.
    m_seismicPlot->clearUIH();
    m_seismicPlot->addUIH(m_moveUIH);
    m_seismicPlot->addUIH(m_keyUIH);
}

void SWI_MDI_RawGatherWidget::handleKeySeismicClick(UIH*)
{
    const int key = m_keyUIH->m_Key;
    if (key < Qt::Key_1 || key > Qt::Key_4)
        return;
    QRadioButton* modes[] = {m_fastVelocityMode, m_fastInterceptMode, m_slowVelocityMode, m_slowInterceptMode};
    // The Qt codes for the digit keys are consecutive, so key 3 gives i = 2 and selects the slow
    // velocity mode. The buttons are mutually exclusive: checking one releases the others, and
    // unchecking the current one has no effect.
    for (int i = 0; i < 4; ++i)
        modes[i]->setChecked(key == Qt::Key_1 + i);
}

// Clicks and line drags on the gather are not used.
void SWI_MDI_RawGatherWidget::handleSeismicClick(UIH*) {}
void SWI_MDI_RawGatherWidget::handleSeismicLineDrag(UIH*) {}

void SWI_MDI_RawGatherWidget::handleSeismicMove(UIH*)
{
    // A move counts as a drag while the left button is down. The zone is a null pointer when no
    // shot has one, so this test must stay ahead of the dereference.
    if (!m_moveUIH->m_LeftDown || !m_project->ActiveTaperZone)
        return;
    SWI_SimpleTaperZone& z = *m_project->ActiveTaperZone;
    const double x = m_moveUIH->m_WorldX, y = m_moveUIH->m_WorldY;
    if (m_fastVelocityMode->isChecked()) {
        // The edge is a straight line from the intercept time at x = 0 through the mouse, with
        // time in milliseconds. With FastTime 200 and the mouse at x = 300, y = 400, d is 200 and
        // the velocity 300 / 200 * 1000 = 1500. A mouse above the intercept or less than 1 ms
        // below it is ignored, which avoids a division by zero and a negative slope time.
        const double d = y - z.FastTime;
        if (d < 1)
            return;
        z.FastVelocity = x / d * 1000;
    } else if (m_fastInterceptMode->isChecked()) {
        // The same line solved for its intercept with the velocity held: 400 - 1000 * 300 / 1500
        // gives 200 again. Velocities of 10 or less leave the time unchanged, so the division
        // never meets zero.
        if (z.FastVelocity > 10)
            z.FastTime = y - 1000 * x / z.FastVelocity;
    } else if (m_slowVelocityMode->isChecked()) {
        const double d = y - z.SlowTime;
        if (d < 1)
            return;
        z.SlowVelocity = x / d * 1000;
    } else if (m_slowInterceptMode->isChecked()) {
        if (z.SlowVelocity > 10)
            z.SlowTime = y - 1000 * x / z.SlowVelocity;
    }
    SWI_WindowTools::repaint(m_seismicPlot);
    // Code 4 makes the main window recompute the dispersion curve and save the changed taper
    // zones, for each accepted mouse move.
    SWI_WindowTools::send(*m_project, 4);
}

void SWI_MDI_RawGatherWidget::nuke_all_taper()
{
    // The collection and the active pointer are dropped together, so nothing keeps editing a
    // deleted zone. The save follows at once, before confirm_taper_zone is called for the current
    // shot.
    m_project->TaperZones.clear();
    m_project->ActiveTaperZone.reset();
    m_project->taper_save();
    if (m_project->Gathers.count(m_project->ActiveID))
        m_project->confirm_taper_zone(m_project->ActiveID);
    // The overlay still refers to the deleted zone; the rebuild hands it whatever ActiveTaperZone
    // holds now.
    handle_active_gather_modified();
    SWI_WindowTools::repaint(m_seismicPlot);
    SWI_WindowTools::send(*m_project, 4);
}

void SWI_MDI_RawGatherWidget::compute_radon()
{
    if (!m_radon->m_gather)
        return;
    // The limits are read into locals, and a maximum corrected below is written back to its field,
    // so the numbers on screen agree with the axes of the panel.
    const double minVelocity = Tools_Qt::getDoubleLimits(m_minVelocity, 1500, 10, 30000);
    double maxVelocity = Tools_Qt::getDoubleLimits(m_maxVelocity, 1500, 10, 30000);
    const double minTau = Tools_Qt::getDoubleLimits(m_minTau, 0, 0, 30000);
    double maxTau = Tools_Qt::getDoubleLimits(m_maxTau, 1000, 10, 30000);
    // A zero-width axis has no steps: the maximum is kept at least one above the minimum.
    if (maxVelocity < minVelocity + 1) {
        maxVelocity = minVelocity + 1;
        m_maxVelocity->setText(QString::number(maxVelocity));
    }
    if (maxTau < minTau + 1) {
        maxTau = minTau + 1;
        m_maxTau->setText(QString::number(maxTau));
    }
    ElapsedTimer timer;
    m_radon->forward(minTau, maxTau, 200, minVelocity, maxVelocity, 200);
    timer.milli("SWI_MDI_RawGatherWidget::compute_radon() forward");
    if (!m_radon->m_panel)
        return;
    m_radonPlot->m_painter->clearRenderables_Base();
    // The 200 samples on each axis include both ends, which leaves 199 steps. Velocities from 1500
    // to 4000 are spaced 2500 / 199, about 12.56, and the last sample falls on 4000. The count
    // here has to follow the one passed to forward.
    auto image = std::make_shared<PR_Array2D>(m_radon->m_panel, minVelocity, minTau, (maxVelocity - minVelocity) / 199,
                                              (maxTau - minTau) / 199);
    image->m_symmetric = true;
    m_radonPlot->addRenderable_Base(image, 1000);
    m_radonPlot->setScaleMethod(1);
    m_radonPlot->unzoom();
}

} // namespace Velmora
