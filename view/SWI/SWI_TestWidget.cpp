/*
 * Carries one shot through a chain of gathers, with each stage kept in its own member: input,
 * working, grouped, processed and filtered. handleMapClicked() starts the chain, while the
 * grouping panel and the stream editor re-enter it further down, at handleGrouping() and
 * handleStream(). compute_dispersion() then feeds the filtered traces to two workspaces, one
 * before and one after the optional statics, whose images fill the lower plots. The field texts
 * are read afresh at each step, so the widgets themselves hold the settings.
 */
#include "SWI/SWI_TestWidget.h"

#include "SWI/SWI_Math.h"
#include "SWI/SWI_Model.h"
#include "SWI/SWI_WindowTools.h"
#include "Gather/Gather.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/GatherGroupingWidget.h"
#include "Graphics/GatherNavigationWidget.h"
#include "Graphics/PR_Array2D.h"
#include "Graphics/PR_GatherSpider.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/Tools_Qt.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"
#include "Stream/StreamSharedData.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Velmora {

namespace {
// The guide velocities share their fields with the dispersion limits; they are read with their
// own fallback and range but not written back, so that the field keeps what the image used.
double guideVelocity(QLineEdit* edit)
{
    bool ok = false;
    const double v = edit->text().toDouble(&ok);
    return ok && std::isfinite(v) ? std::clamp(v, 10.0, 100000.0) : 1000.0;
}
} // namespace

SWI_TestWidget::SWI_TestWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<SWI_Model> project)
    : QSplitter(Qt::Horizontal)
    , m_merge(std::move(merge))
    , m_project(std::move(project))
    , m_workspace(std::make_shared<SWI_Math>())
    , m_staticsWorkspace(std::make_shared<SWI_Math>())
    , m_mainWiggles(std::make_shared<PR_Wiggles>())
    , m_filteredWiggles(std::make_shared<PR_Wiggles>())
{
    addWidget(create_left());
    addWidget(create_middle());
    addWidget(create_right());
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
    setStretchFactor(2, 0);
    // m_busy starts out true, so handlers triggered while the panes are being built return at
    // once. compute_dispersion() reads fields from the whole right pane and must not run before
    // the last of them exists.
    m_busy = false;
}

SWI_TestWidget::~SWI_TestWidget() = default;

QWidget* SWI_TestWidget::create_left()
{
    auto* left = new QSplitter(Qt::Vertical);
    auto* tabs = new QTabWidget();

    auto* shots = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    BoxLayoutWidget* row = shots->addHorizontalBoxLayoutWidget(0, 0, 3);
    row->addPushButton("Prior shot", 0, this, SLOT(prior_shot()));
    row->addPushButton("Next shot", 0, this, SLOT(next_shot()));
    m_shotEdit = row->addLineEdit("1000", 1, this, SLOT(load_shot()));
    m_grouping = new GatherGroupingWidget(false);
    connect(m_grouping, &GatherGroupingWidget::changed, this, &SWI_TestWidget::handleGrouping);
    connect(m_grouping, &GatherGroupingWidget::pleaseMoveToNextGather, this, &SWI_TestWidget::handleNextGatherRequest);
    connect(m_grouping, &GatherGroupingWidget::pleaseMoveToPriorGather, this,
            &SWI_TestWidget::handlePriorGatherRequest);
    shots->addWidget(m_grouping, 10);
    tabs->addTab(shots, QIcon(":Images/Users.png"), "");

    m_navigation = new GatherNavigationWidget(m_merge);
    // The map selects shots or stations by the merge's order and has no choice of its own to
    // switch; the panel lists the same kind, so that an ID chosen there names what the map loads.
    if (m_merge && m_merge->m_orderPrimary == "Station")
        m_navigation->setModelAndPlane(nullptr, "Station");
    connect(m_navigation, &GatherNavigationWidget::changed, this, &SWI_TestWidget::handleNavChanged);
    tabs->addTab(m_navigation, QIcon(":Images/77.png"), "");

    m_display = new GatherDisplayWidget(false);
    connect(m_display, &GatherDisplayWidget::changed, this, &SWI_TestWidget::handleDisplay);
    tabs->addTab(m_display, QIcon(":Images/Wiggles.png"), "");

    m_map = new RefractionMapWidget(m_merge, true);
    m_map->setLoadGather(true, true);
    connect(m_map, &RefractionMapWidget::mapClicked, this, &SWI_TestWidget::handleMapClicked);
    left->addWidget(tabs);
    left->addWidget(m_map);
    left->setStretchFactor(0, 0);
    // With stretch 0 for the tabs and 10 for the map, extra height goes to the map.
    left->setStretchFactor(1, 10);
    return left;
}

QWidget* SWI_TestWidget::create_middle()
{
    auto* middle = new QSplitter(Qt::Vertical);
    auto* gathers = new QSplitter(Qt::Horizontal);
    auto* images = new QSplitter(Qt::Horizontal);
    m_mainPlot = new Painter_CompositeWidget(nullptr, false, true, 1000);
    m_filteredPlot = new Painter_CompositeWidget(nullptr, false, true, 1001);
    m_dispersionPlot = new Painter_CompositeWidget(nullptr, false, true, 1002);
    m_staticsPlot = new Painter_CompositeWidget(nullptr, false, true, 1003);
    // Only this plot reports its paints; handleJustPainted() answers each one by repainting the
    // map.
    connect(m_filteredPlot, &Painter_CompositeWidget::justPainted, this, &SWI_TestWidget::handleJustPainted);
    gathers->addWidget(m_mainPlot);
    gathers->addWidget(m_filteredPlot);
    images->addWidget(m_dispersionPlot);
    images->addWidget(m_staticsPlot);
    middle->addWidget(gathers);
    middle->addWidget(images);
    return middle;
}

QWidget* SWI_TestWidget::create_right()
{
    auto* tabs = new QTabWidget();
    auto* panel = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    // Two slots serve this panel. The Ricker fields restart the chain at the map's gather, since
    // the wavelet replaces the samples there, while the dispersion fields go straight to the
    // computation.
    const char* synth = SLOT(handle_synth());
    const char* compute = SLOT(compute_dispersion());

    GridLayoutGroupBox* ricker = panel->addGridLayoutGroupBox("Synthetic non-dispersive Ricker", 0, 3, 3);
    m_ricker = ricker->addCheckBox("Overwrite input with Ricker", 0, 1, this, synth);
    m_rickerVelocity = ricker->addLabelLineEdit("Phase velocity", "3000", 1, this, synth);
    m_rickerFrequency = ricker->addLabelLineEdit("Frequency", "10", 2, this, synth);
    panel->addSpacing(20);

    GridLayoutGroupBox* units = panel->addGridLayoutGroupBox("Units", 0, 3, 3);
    m_meters = units->addRadioButton("Meters", 0, 1, nullptr, nullptr);
    m_feet = units->addRadioButton("Feet", 1, 1, nullptr, nullptr);
    m_feet->setChecked(true);

    GridLayoutGroupBox* dispersion = panel->addGridLayoutGroupBox("Dispersion curve computation", 0, 3, 3);
    m_fullGather = dispersion->addRadioButton("Use full gather", 0, 1, this, compute);
    m_rightGather = dispersion->addRadioButton("Use \"right\" trace gather", 1, 1, this, compute);
    m_leftGather = dispersion->addRadioButton("Use \"left\" trace gather", 2, 1, this, compute);
    // This is the side used until the user chooses another; compute_dispersion() reads the three
    // buttons each time it runs.
    m_rightGather->setChecked(true);
    m_minVelocity = dispersion->addLabelLineEdit("Minimum velocity", "300", 3, this, compute);
    m_maxVelocity = dispersion->addLabelLineEdit("Maximum velocity", "6000", 4, this, compute);
    m_minOffset = dispersion->addLabelLineEdit("Minimum offset", "0", 5, this, compute);
    m_maxOffset = dispersion->addLabelLineEdit("Maximum offset", "1000", 6, this, compute);
    m_maxFrequency = dispersion->addLabelLineEdit("Maximum frequency", "20", 7, this, compute);
    m_timeWindow = dispersion->addCheckBox("Apply time window", 8, 1, this, compute);
    m_elevationStatics = dispersion->addCheckBox("Apply elevation statics", 9, 1, this, compute);
    // This field has no slot: a new value takes effect at the next computation, for instance
    // through the button below.
    m_replacementVelocity = dispersion->addLabelLineEdit("Replacement velocity", "6000", 10, nullptr, nullptr);
    dispersion->addPushButton("Compute test dispersion", 11, 1, this, compute);
    panel->addSpacing(30);
    panel->addStretch(10);
    Tools_Qt::fontResize(panel, -1, true);
    tabs->addTab(panel, QIcon(":Images/Report.png"), "");

    m_streamEditor = new StreamEditorWidget();
    m_streamEditor->m_sharedData->m_merge = m_merge;
    // The stream's path is built from the merge's folder, so without a merge no file name is set.
    if (m_merge)
        m_streamEditor->setFileName(m_merge->path_sub("Streams") + "/SWI.stream");
    connect(m_streamEditor, &StreamEditorWidget::changed, this, &SWI_TestWidget::handleStream);
    tabs->addTab(m_streamEditor, QIcon(":Images/61.png"), "");
    return tabs;
}

// ---- shot selection ---------------------------------------------------------------------------

void SWI_TestWidget::load_shot()
{
    // The fallback of 1000 is the same as the field's initial text.
    m_map->moveToID(Tools_Qt::getIntLimits(m_shotEdit, 1000, 0, 10000000));
    handleMapClicked();
}

void SWI_TestWidget::next_shot()
{
    // The step is by ID and not by position in a list: from 1000 the map is asked for 1001,
    // whether or not such a shot exists. handleMapClicked() copes with a null gather.
    m_map->moveToID(m_map->m_currentID + 1);
    handleMapClicked();
}

void SWI_TestWidget::prior_shot()
{
    m_map->moveToID(m_map->m_currentID - 1);
    handleMapClicked();
}

void SWI_TestWidget::handleNavChanged(int64_t id)
{
    if (m_busy)
        return;
    // The panel lists what the map selects (see create_left), so the ID goes to the map as it is.
    m_map->moveToID(int(id));
}

void SWI_TestWidget::handle_synth()
{
    // Runs the whole chain again, because the wavelet is written at its very start, before
    // grouping, stream and offset limits.
    handleMapClicked();
}

void SWI_TestWidget::handleJustPainted(Painter_CompositeWidget*)
{
    m_map->m_plot->m_painter->update();
}

// The grouping panel's requests to step are not used here.
void SWI_TestWidget::handleNextGatherRequest() {}
void SWI_TestWidget::handlePriorGatherRequest() {}

void SWI_TestWidget::handleMapClicked()
{
    if (m_busy)
        return;
    m_resetZoom = true;
    m_inputGather = m_map->gather();
    // Flagging comes before the Ricker step, so the flags rest on the samples as the map delivered
    // them and not on synthetic ones.
    if (m_inputGather)
        Tools_Gather::flagDeadTraces(m_inputGather);
    if (m_inputGather && m_ricker->isChecked()) {
        const double v = Tools_Qt::getDoubleLimits(m_rickerVelocity, 3000, 10, 20000);
        const double f = Tools_Qt::getDoubleLimits(m_rickerFrequency, 10, 1, 100);
        Gather_Iterator it(m_inputGather);
        while (it.next()) {
            auto& samples = *it.m_trace->m_samples;
            // Arrival time in ms of a wave with one velocity for all frequencies: an offset of
            // 1500 at velocity 3000 arrives at 1000 * 1500 / 3000 = 500 ms.
            const double t0 = 1000 * it.m_offset / v;
            const float dt = it.m_trace->m_sampleInterval;
            for (uint64_t i = 0; i < samples.m_length; ++i) {
                const double tau = (t0 - double(float(i) * dt)) * 0.001;
                // tau is the distance from the arrival in seconds, and its sign drops out in the
                // square. At the arrival e is 0 and the sample is 1000; the wavelet crosses zero
                // where e is 0.5, which at 10 Hz is about 22.5 ms to either side, and is negative
                // beyond.
                const double e = 9.86902225 * f * f * tau * tau;
                samples.m_data[i] = float(std::exp(-e) * 1000 * (1 - 2 * e));
            }
            // The samples were written directly through m_data, so the range kept with them has to
            // be marked as out of date here.
            samples.m_rangeStale = true;
        }
    }
    // The panel and the field are updated only for a gather that has traces; an ID without any is
    // not written back to them.
    if (m_inputGather && m_inputGather->traceCount() > 0) {
        m_navigation->selectID(m_map->m_currentID);
        m_shotEdit->setText(QString::number(m_map->m_currentID));
    }
    // This must come before compute_dispersion(), which works from the filtered gather at the far
    // end of the chain.
    handleNewInputGatherOrModelChanged();
    compute_dispersion();
}

// ---- preparing the traces ---------------------------------------------------------------------

void SWI_TestWidget::handleNewInputGatherOrModelChanged()
{
    if (!m_inputGather) {
        m_workingGather.reset();
        return;
    }
    // Offsets and azimuths are computed on a clone, which keeps those changes off the input
    // gather.
    m_workingGather = m_inputGather->clone();
    Tools_Gather::computeOffsetAndAzimuth(m_workingGather, false);
    // Set before the gather is handed over, so the panel already has the flag when it receives the
    // traces. The grouped result is collected in handleGrouping() when the panel signals
    // changed().
    m_grouping->m_selectMinOffset = true;
    m_grouping->setGather(m_workingGather);
}

void SWI_TestWidget::handleGrouping()
{
    m_groupedGather = m_grouping->gather();
    // Another grouping can cover other offsets, so the main plot returns to its full extent.
    m_resetZoom = true;
    processGather();
}

void SWI_TestWidget::handleStream()
{
    // Keeps the main plot's zoom, so a stream edit can be judged in the same view. The filtered
    // plot is unzoomed at every load regardless.
    m_resetZoom = false;
    processGather();
}

void SWI_TestWidget::processGather()
{
    // The stream is given a clone, so each edit starts again from the grouped gather instead of
    // adding to the result of the previous run. The outcome is null when there is no grouped
    // gather or the stream returns none.
    m_processedGather = m_groupedGather ? m_streamEditor->m_sequence->processGather(m_groupedGather->clone()) : nullptr;
    if (!m_processedGather) {
        load_main_gather_plot();
        return;
    }
    m_processedGather->compute_windowed_noise(300);
    m_processedGather->polarity_prep_traces();
    // The display panel gets the gather before the plots are loaded, because prepareWiggles() has
    // the panel configure the wiggles through prepPR().
    m_display->setGather(m_processedGather);
    load_main_gather_plot();
    create_filtered_gather();
}

void SWI_TestWidget::create_filtered_gather()
{
    const double minOffset = Tools_Qt::getDoubleLimits(m_minOffset, 0, 0, 100000);
    const double maxOffset = Tools_Qt::getDoubleLimits(m_maxOffset, 0, 0, 100000);
    // The limits are applied to a copy, so m_processedGather keeps its full offset range for the
    // main plot and for later limits.
    m_filteredGather =
        m_processedGather ? m_processedGather->clone_filter_double("Trace", "Offset", minOffset, maxOffset, true) : nullptr;
    load_filtered_gather_plot();
}

// ---- plots ------------------------------------------------------------------------------------

void SWI_TestWidget::prepareWiggles(const std::shared_ptr<PR_Wiggles>& wiggles, const std::shared_ptr<Gather>& gather)
{
    wiggles->setEnsemble(gather);
    wiggles->m_backgroundGuideVelocity = true;
    // The guides have a lower bound of 10 where the images allow 1: a minimum velocity of 5 is
    // used as 5 for the images but as 10 here.
    wiggles->m_guideVelocitySlow = guideVelocity(m_minVelocity);
    wiggles->m_guideVelocityFast = guideVelocity(m_maxVelocity);
    m_display->prepPR(wiggles);
    // These two come after prepPR(), so they override whatever the display panel has set for them.
    wiggles->m_backgroundAlternate = false;
    wiggles->m_backgroundBranch = false;
}

void SWI_TestWidget::load_main_gather_plot()
{
    // The overlays are cleared before the null test, so the early return does not leave the spider
    // of an earlier shot on the map.
    m_map->m_overlays.clear();
    m_mainPlot->m_painter->clearRenderables_Base();
    m_mainPlot->clearUIH();
    if (!m_processedGather) {
        m_mainPlot->unzoom();
        return;
    }
    prepareWiggles(m_mainWiggles, m_processedGather);
    m_mainPlot->addRenderable_Base(m_mainWiggles, 0);
    // m_resetZoom was set by whichever handler ran last; when it is false the plot is redrawn
    // without touching its zoom.
    if (m_resetZoom) {
        m_mainPlot->setScaleMethod(2);
        m_mainPlot->unzoom();
    } else {
        SWI_WindowTools::repaint(m_mainPlot);
    }
}

void SWI_TestWidget::load_filtered_gather_plot()
{
    m_map->m_overlays.clear();
    m_filteredPlot->m_painter->clearRenderables_Base();
    m_filteredPlot->clearUIH();
    // Offset limits that exclude every trace give a gather with a count of 0, which is treated
    // like no gather. The map is repainted here because its overlays have just been cleared.
    if (!m_filteredGather || m_filteredGather->traceCount() < 1) {
        m_filteredPlot->unzoom();
        m_map->m_plot->m_painter->update();
        return;
    }
    prepareWiggles(m_filteredWiggles, m_filteredGather);
    m_filteredPlot->addRenderable_Base(m_filteredWiggles, 0);
    auto spider = std::make_shared<PR_GatherSpider>();
    spider->m_ensemble = m_filteredGather;
    // The spider has to be in m_overlays before overlays_add() runs, since that call puts the
    // extra overlays on the map.
    m_map->m_overlays.push_back(spider);
    // The map's overlays: its cross-hair, the extra overlays, the merge's temporary polygon, moves.
    m_map->overlays_add(true);
    m_filteredPlot->setScaleMethod(2);
    m_filteredPlot->unzoom();
}

void SWI_TestWidget::load_all_gather_plots()
{
    // The main plot comes first: both loaders clear the map's overlays, and the filtered one then
    // adds its spider. In the reverse order the spider would be wiped.
    load_main_gather_plot();
    load_filtered_gather_plot();
}

void SWI_TestWidget::handleDisplay()
{
    // Display settings change only how traces are drawn, so the existing gathers are loaded again
    // without another run of the stream.
    load_all_gather_plots();
}

// ---- dispersion -------------------------------------------------------------------------------

void SWI_TestWidget::velocityLimits(double& minimum, double& maximum)
{
    // 0 would let the phase-shift sum divide by zero.
    minimum = Tools_Qt::getDoubleLimits(m_minVelocity, 300, 1, 100000);
    // The maximum stays at least 1 above the minimum. With a minimum of 8000, both the fallback
    // and the lower bound become 8001, so an entry of 6000 cannot turn the range around.
    maximum = Tools_Qt::getDoubleLimits(m_maxVelocity, std::max(6000.0, minimum + 1), minimum + 1,
                                        std::max(100000.0, minimum + 1));
}

void SWI_TestWidget::loadDispersionPlot(Painter_CompositeWidget* plot, const SWI_Math& workspace)
{
    plot->m_painter->clearRenderables_Base();
    // A workspace without an image leaves the plot empty, as the old one is already removed. The
    // frequency axis starts at 0 and the velocity axis at m_minVelocity, so velocity index j
    // stands for m_minVelocity + j * m_velocityStep.
    if (workspace.m_velocityImage)
        plot->addRenderable_Base(std::make_shared<PR_Array2D>(workspace.m_velocityImage, 0, workspace.m_minVelocity,
                                                              workspace.m_frequencyStep, workspace.m_velocityStep),
                                 1000);
    plot->setScaleMethod(1);
    plot->setAxisTitles("Frequency", "Phase velocity");
    plot->unzoom();
}

void SWI_TestWidget::compute_dispersion()
{
    if (m_busy || !m_filteredGather)
        return;
    const double minOffset = Tools_Qt::getDoubleLimits(m_minOffset, 0, 0, 100000);
    const double maxOffset = Tools_Qt::getDoubleLimits(m_maxOffset, 0, 0, 100000);
    // The result is a separate gather, so the statics applied below do not reach m_filteredGather.
    auto g = m_filteredGather->clone_filter_double("Trace", "Offset", minOffset, maxOffset, true);
    if (!m_fullGather->isChecked())
        g = g->clone_left_right(m_leftGather->isChecked(), m_rightGather->isChecked());
    std::cout << "SWI_TestWidget::compute_dispersion() " << " traceCount " << g->traceCount() << std::endl;
    // elevation_statics() works on g itself, so the workspace for the uncorrected image is filled
    // before that call and the other one after it. With the statics box off, both receive the same
    // traces.
    m_workspace->insert_gather(g);
    if (m_elevationStatics->isChecked())
        Tools_Gather::elevation_statics(g, Tools_Qt::getDoubleLimits(m_replacementVelocity, 5000, 100, 200000), true);
    m_staticsWorkspace->insert_gather(g);
    double vmin = 0, vmax = 0;
    velocityLimits(vmin, vmax);
    const double fmax = Tools_Qt::getDoubleLimits(m_maxFrequency, 20, 1, 200);
    // Both workspaces get identical limits and settings, so a difference between the two images
    // comes from the statics alone.
    for (const auto& w : {m_workspace, m_staticsWorkspace})
        w->compute_dispersion(vmin, vmax, 100, 1000, 200, fmax, m_timeWindow->isChecked(), true);
    loadDispersionPlot(m_dispersionPlot, *m_workspace);
    loadDispersionPlot(m_staticsPlot, *m_staticsWorkspace);
    // The dispersion fields call this slot directly, so the gather plots are rebuilt here as well,
    // to show the offset limits and guide velocities now in the fields.
    create_filtered_gather();
    load_main_gather_plot();
}

} // namespace Velmora
