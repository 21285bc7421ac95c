/*
 * Lets the user assign refraction branches at map locations by dragging lines over a gather
 * plotted against offset. A map click selects a location and its gather, which passes from
 * m_rawGather through the optional stream to m_processedGather and is cloned into m_displayGather
 * for drawing. A finished line becomes a velocity, a delay time and an offset range in the current
 * location, under the branch number last typed. Nearly every control ends in reloadPlot, which
 * rebuilds the plot from these members, so a handler must update them before calling it. The edits
 * go to a clone of the model's branch, shared with the map overlay and the maps on the right.
 */
#include "DelayTime/BranchWidget.h"

#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "DelayTime/BranchWidget_Map.h"
#include "DelayTime/DelayTimePickVersion.h"
#include "DelayTime/Model_DT.h"
#include "Gather/Gather.h"
#include "Gather/Tools_Gather.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_Branch.h"
#include "Graphics/PR_BranchLocation.h"
#include "Graphics/PR_HeaderCrossplot.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/Viewport2D.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/AxisLockWidgetXY.h"
#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/PickDisplayWidget.h"
#include "Shared/SliderParameter_Double.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"
#include "Stream/StreamSharedData.h"

#include <QCheckBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace Velmora {

BranchWidget::BranchWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge))
{
    // Decides which controls exist: m_display and m_stream are created only when this is true. It
    // also implies a non-null merge, which the seismic code relies on.
    m_seismic = m_merge && m_merge->m_datasetMethod == "DatasetMethod_Seismic" && m_merge->m_connected;
    m_model = std::move(model);
    // Edits are made on a clone, so the model's own branch stays as it was. Without a model or a
    // stored branch the editor starts from an empty one. This must precede the create calls below,
    // which read m_branch and hand it on.
    m_branch = m_model && m_model->m_branch ? m_model->m_branch->clone() : std::make_shared<Branch>();
    m_branchPR = std::make_shared<PR_Branch>();
    m_branchPR->m_branch = m_branch;
    m_locationPR = std::make_shared<PR_BranchLocation>();
    addWidget(createLeftWidget());
    addWidget(createMiddleWidget());
    addWidget(createRightWidget());
    // The indexes follow the order of the addWidget calls. When the window grows, the left pane
    // has no share in the extra width, while the plot and the right-hand maps take it at about 10
    // to 3.
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
    setStretchFactor(2, 3);
    m_map->generateGrayScale();
    m_map->m_overlays.push_back(m_branchPR);
    m_map->overlays_add(true);
    m_map->m_plot->m_painter->m_ImageWrapper->m_Dirty = true;
    m_map->m_plot->m_painter->update();
    connect(m_plot, &Painter_CompositeWidget::justPainted, this, &BranchWidget::handle_just_painted);
    // Cleared last, because reloadPlot returns at once while it is set. The left pane's controls
    // are connected to reloadPlot before m_plot exists, and a signal during construction would
    // otherwise reach a null pointer.
    m_loading = false;
}

BranchWidget::~BranchWidget() = default;

QWidget* BranchWidget::createLeftWidget()
{
    auto* left = new QSplitter(Qt::Vertical);
    auto* tabs = new QTabWidget;
    auto* options = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    options->addPushButton("Clear all branch assignment data", 0, this, SLOT(clearAll()));
    m_axisLock = new AxisLockWidgetXY("Lock time and offset axes", true, true);
    options->addWidget(m_axisLock, 0);
    connect(m_axisLock, &AxisLockWidgetXY::lockChanged, this, &BranchWidget::reloadPlot);
    GridLayoutWidget* grid = options->addGridLayoutWidget(0, 3, 3);
    // Without a merge, or without a stored unit, feet are assumed. The default separation is 5000
    // for feet and 1000 otherwise.
    const bool feet = !m_merge || m_merge->m_description->value_get("Units", "Feet") == "Feet";
    m_separation = grid->addLabelLineEdit("Minimum location separation", feet ? "5000" : "1000", 0, nullptr, nullptr);
    grid->addLabelLabel("Delete location hot key:", "D", 1);
    char scalar[64];
    std::snprintf(scalar, sizeof(scalar), "%f", m_branch->m_scalar);
    m_scalar = grid->addLabelLineEdit("Interpolation scalar (ft/m)", scalar, 2, this, SLOT(handleInterpolationScalar()));
    // While this is set handleInterpolationMethod does nothing, so filling the combos cannot write
    // half-prepared values into m_branch.
    m_fillingCombos = true;
    std::vector<std::string> methods = {"Inverse squared weighting", "Inverse fourth weighting"};
    m_method = grid->addLabelComboStringList("Interpolation method", 3, methods, nullptr, nullptr);
    // The combo index is the stored value itself, 0 for inverse squared and 1 for inverse fourth,
    // so the order of the list must not change. The clamp keeps an out-of-range stored method from
    // selecting no entry.
    m_method->setCurrentIndex(std::clamp(m_branch->m_method, 0, 1));
    connect(m_method, qOverload<int>(&QComboBox::currentIndexChanged), this, &BranchWidget::handleInterpolationMethod);
    std::vector<std::string> picks;
    if (m_merge)
        picks = m_merge->trace_pickVersions();
    m_pickCombo = grid->addLabelComboStringList("Pick version", 4, picks, this, SLOT(reloadPlot()));
    DelayTimePickVersion::select(m_pickCombo, m_model.get());
    m_fillingCombos = false;
    options->addStretch(10);
    m_trackMouse = options->addCheckBox("Track mouse moves", 0, this, SLOT(reloadPlot()));
    Tools_Qt::fontResize(options, -1, true);
    tabs->addTab(options, QIcon(":Images/Gear.png"), "");
    // For other datasets these tabs are not created and their pointers must not be used; later
    // code tests m_seismic or m_stream first.
    if (m_seismic) {
        m_display = new GatherDisplayWidget(true);
        connect(m_display, &GatherDisplayWidget::changed, this, &BranchWidget::reloadPlot);
        tabs->addTab(m_display, QIcon(":Images/Wiggles.png"), "");
    }
    m_pickDisplay = new PickDisplayWidget(picks, true);
    connect(m_pickDisplay, &PickDisplayWidget::changed, this, &BranchWidget::reloadPlot);
    tabs->addTab(m_pickDisplay, QIcon(":Images/74.png"), "");
    if (m_seismic) {
        m_stream = new StreamEditorWidget;
        m_stream->m_sharedData->m_merge = m_merge;
        m_stream->setFileName(m_merge->path_sub("Streams") + "/BranchAssignment.stream");
        connect(m_stream, &StreamEditorWidget::changed, this, &BranchWidget::handleStream);
        tabs->addTab(m_stream, QIcon(":Images/61.png"), "");
    }
    left->addWidget(tabs);

    m_map = new RefractionMapWidget(m_merge, true);
    m_map->m_axes->setChecked(false);
    m_map->handle_axes();
    m_map->generateGrayScale();
    m_map->setLoadGather(true, true);
    m_map->m_signalOnly = true;
    connect(m_map, &RefractionMapWidget::leftClickSignal, this, &BranchWidget::handleMapLeftClick);
    connect(m_map, &RefractionMapWidget::mouseMoveSignal, this, &BranchWidget::handleMapMouseMove);
    // The map, signal-only, reports its own reads only when it reads a gather again after a pick
    // write: the editor takes that gather as the one it draws.
    connect(m_map, &RefractionMapWidget::mapClicked, this, &BranchWidget::handleMapClicked);
    m_mapKeyUIH = std::make_shared<KeyClickUIH>();
    connect(m_mapKeyUIH.get(), &UIH::userEvent, this, &BranchWidget::handleMapKey);
    m_map->addUIH(m_mapKeyUIH);
    left->addWidget(m_map);
    return left;
}

QWidget* BranchWidget::createMiddleWidget()
{
    auto* middle = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    BoxLayoutWidget* row = middle->addHorizontalBoxLayoutWidget(0, 3, 3);
    m_applyLmo = row->addCheckBox("Apply linear moveout", 0, this, SLOT(reloadPlot()));
    m_lmo = new SliderParameter_Double("Linear moveout velocity", 8000, 1, 22000);
    row->addWidget(m_lmo, 10);
    connect(m_lmo, &SliderParameter_Double::valueChanged, this, &BranchWidget::handleLmoWidget);
    BoxLayoutWidget* status = middle->addHorizontalBoxLayoutWidget(0, 3, 3);
    status->addLabel("Click \"1\" to define branch 1, \"2\" to define branch 2, etc", 0, Qt::AlignCenter);
    m_status = status->addColorLabel("Currently defining branch 1", 10, Qt::AlignRight | Qt::AlignVCenter);
    m_plot = new Painter_CompositeWidget(nullptr, false, false, 0);
    m_plot->setColorVisible(false);
    m_plot->setScaleMethod(2);
    m_plot->m_vAxis->m_title = "Time";
    m_plot->m_hAxis->m_title = "Offset";
    middle->addWidget(m_plot, 10);
    // Both handlers are created once and kept in members, because reloadPlot takes them off the
    // plot and puts them back on each rebuild.
    m_plotKeyUIH = std::make_shared<KeyClickUIH>();
    m_plotLineUIH = std::make_shared<LineDragUIH>();
    connect(m_plotKeyUIH.get(), &UIH::userEvent, this, &BranchWidget::handlePlotKey);
    connect(m_plotLineUIH.get(), &UIH::userEvent, this, &BranchWidget::handlePlotLine);
    return middle;
}

QWidget* BranchWidget::createRightWidget()
{
    auto* right = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    for (int i = 0; i < 3; ++i) {
        if (i > 0)
            right->addSpacing(20);
        m_maps[i] = new BranchWidget_Map;
        m_maps[i]->m_merge = m_merge;
        m_maps[i]->m_model = m_model;
        // The maps get the same Branch object the editor changes, not a copy, so a new line is in
        // their data without being passed on.
        m_maps[i]->m_branch = m_branch;
        right->addWidget(m_maps[i], 10);
    }
    return right;
}

// ---- locations --------------------------------------------------------------------------------

void BranchWidget::handleMapClicked()
{
    // The map's gather of the current location, read at the click or, when a pick write kept it
    // from being read then, once the write has ended (the map reads it again and says so).
    if (!m_location)
        return;
    // Cloned so that the editor keeps its own gather whatever the map loads next.
    m_rawGather = m_map->gather()->clone();
    std::cout << "BranchWidget::handleMapClicked " << " traceCount " << m_rawGather->traceCount() << " exists "
              << (m_rawGather->headerExists("Trace", "Pick_User") ? 1 : 0) << std::endl;
    handleStream();
}

void BranchWidget::handleMapLeftClick(double x, double y)
{
    // The unused locations are cleared before the lookup, so a location from an earlier click is
    // not lost between being returned here and being given its first line.
    m_branch->clearUnused();
    updateInterpolationOptions();
    const double separation = Tools_Qt::getDoubleLimits(m_separation, 5000, 100, 10000000);
    m_location = m_branch->getLocation(x, y, separation);
    m_branchPR->m_currentLocation = m_location;
    m_branchPR->m_showCurrent = true;
    // The gather is requested at the location's own coordinates, which may differ from the clicked
    // point when getLocation returns one that already exists.
    m_map->leftClick(m_location->X, m_location->Y);
    m_map->m_plot->m_painter->update();
    // Called directly, because the signal-only map does not announce the read caused by this
    // click.
    handleMapClicked();
}

void BranchWidget::handleStream()
{
    // The stream works on a clone, so m_rawGather stays unprocessed and a changed stream can be
    // run again from the start. Without a raw gather the result is an empty gather, not null.
    if (m_stream)
        m_processedGather = m_rawGather ? m_stream->m_sequence->processGather(m_rawGather->clone()) : Gather::instance();
    else
        m_processedGather = m_rawGather ? m_rawGather->clone() : Gather::instance();
    // A stream may yield null; the empty gather put in its place keeps the log line below valid
    // and makes reloadPlot stop at its trace count test.
    if (!m_processedGather)
        m_processedGather = Gather::instance();
    std::cout << "BranchWidget::handleStream " << " m_processedGather traceCount " << m_processedGather->traceCount()
              << " exists " << (m_processedGather->headerExists("Trace", "Pick_User") ? 1 : 0) << std::endl;
    reloadPlot();
}

void BranchWidget::handleMapKey(UIH*)
{
    const int key = m_mapKeyUIH->m_Key;
    if (key != Qt::Key_D && key != Qt::Key_R)
        return;
    // The location is removed at the cursor position of the key press, not at the last click.
    // Whichever one that was, the current selection and its gathers are dropped, so no later line
    // can be written into a removed location.
    m_branch->kill(m_mapKeyUIH->m_WorldX, m_mapKeyUIH->m_WorldY);
    m_location.reset();
    m_locationPR->m_location.reset();
    m_branchPR->m_currentLocation.reset();
    m_rawGather.reset();
    m_displayGather.reset();
    m_processedGather.reset();
    m_map->m_plot->m_painter->update();
    reloadPlot();
}

void BranchWidget::clearAll()
{
    // With m_location null, reloadPlot takes its short path: it empties the plot and puts only the
    // branch overlay back on the map.
    m_rawGather.reset();
    m_displayGather.reset();
    m_location.reset();
    m_branch->m_list.clear();
    reloadPlot();
    m_map->m_plot->m_painter->update();
}

void BranchWidget::updateInterpolationOptions()
{
    // An empty selection gives index -1, which the clamp turns into method 0. The scalar is kept
    // between 100 and 100000, whatever was typed.
    m_branch->m_method = std::clamp(m_method->currentIndex(), 0, 1);
    m_branch->m_scalar = std::clamp(Tools_Qt::getDoubleLimits(m_scalar, 1000, 100, 100000), 100.0, 100000.0);
}

void BranchWidget::handleInterpolationScalar()
{
    updateInterpolationOptions();
}

void BranchWidget::handleInterpolationMethod(int)
{
    if (!m_fillingCombos)
        updateInterpolationOptions();
}

// ---- the gather plot --------------------------------------------------------------------------

void BranchWidget::handleLmoWidget(QWidget*)
{
    reloadPlot();
}

namespace {

// Picks against offset, drawn where the offset is above 0 and the pick above -4000.
void pointPicks(PR_HeaderCrossplot& pr, const std::shared_ptr<Gather>& gather, const std::string& pick,
                const QColor& colour)
{
    pr.m_ensemble = gather;
    pr.m_xTable = "Trace";
    pr.m_xColumn = "Offset";
    pr.m_xMin = 0;
    pr.m_yTable = "Trace";
    pr.m_yColumn = pick;
    pr.m_yMin = -4000;
    pr.m_color = colour;
}

} // namespace

void BranchWidget::pointTracked(const std::string& pick)
{
    // Blue sets the gather under the mouse apart from the black picks of the selected location.
    pointPicks(*m_trackedPR, m_trackedGather, pick, QColor(0, 0, 255));
}

void BranchWidget::reloadPlot()
{
    if (m_loading)
        return;
    // Everything is cleared first and added again below. Each early return must therefore put
    // m_branchPR back on the map, or the branch locations would disappear from it.
    m_map->m_overlays.clear();
    m_plot->m_painter->clearRenderables_Base();
    m_plot->clearRenderables_Overlay();
    m_plot->clearUIH();
    if (!m_location || !m_processedGather) {
        m_plot->unzoom();
        if (!m_location)
            std::cout << "BranchWidget::reloadPlot branch is null" << std::endl;
        if (!m_processedGather)
            std::cout << "BranchWidget::reloadPlot gather is null" << std::endl;
        m_map->m_overlays.push_back(m_branchPR);
        m_map->overlays_add(true);
        return;
    }
    // The moveout below shifts this gather in place. Starting from a new clone each time keeps the
    // shifts from adding up while the velocity slider moves.
    m_displayGather = m_processedGather->clone();
    const std::string pick = Utf8::toStd(m_pickCombo->currentText());
    // Offset and the chosen pick column are required for both ways of drawing, so a seismic gather
    // without that pick is not shown either.
    if (m_displayGather->traceCount() < 1 || !m_displayGather->headerExists("Trace", "Offset") ||
        !m_displayGather->headerExists("Trace", pick)) {
        m_plot->unzoom();
        std::cout << "BranchWidget::reloadPlot no traces or offset or pick is null" << std::endl;
        m_map->m_overlays.push_back(m_branchPR);
        m_map->overlays_add(true);
        return;
    }
    // The moveout state is stored as drawn, because handlePlotLine must undo exactly this
    // reduction and handleMapMouseMove must apply the same one. The slider goes down to 1; the
    // floor of 10 limits the shift and keeps the later divisions away from zero.
    m_lmoApplied = m_applyLmo->isChecked();
    m_lmoVelocity = std::max(10.0, m_lmo->value());
    m_locationPR->m_location = m_location;
    m_locationPR->m_reduce = m_lmoApplied;
    m_locationPR->m_reductionVelocity = std::max(100.0, m_lmoVelocity);
    m_plot->addRenderable_Base(m_locationPR, 0);

    if (m_seismic) {
        // The traces as wiggles against their offset, with the picks the user shows.
        if (m_lmoApplied)
            Tools_Gather::applyLMO(m_displayGather, m_lmoVelocity);
        if (!m_wiggles)
            m_wiggles = std::make_shared<PR_Wiggles>();
        m_wiggles->setEnsemble(m_displayGather);
        m_display->prepPR(m_wiggles);
        m_wiggles->m_axisMode = 1;
        m_wiggles->m_axisTable = "Trace";
        m_wiggles->m_axisColumn = "Offset";
        m_wiggles->m_colorWiggleTransition = 100000;
        m_wiggles->m_minTraceSpacing = 2;
        m_wiggles->m_individualScaling = true;
        // Pick columns produced by the stream are passed along with the user's choices. m_stream
        // exists here because m_seismic is true.
        std::map<std::string, bool> streamPicks = m_stream->m_sharedData->pickColumns();
        m_pickDisplay->setOptions(m_wiggles, true, streamPicks);
        m_plot->addRenderable_Base(m_wiggles, 0);
        m_plot->addRenderable_Overlay(m_wiggles, 0);
    } else {
        // The gather as its picks against offset.
        if (m_lmoApplied)
            Tools_Gather::lmo_shiftPicks(m_displayGather, m_lmoVelocity, pick);
        std::cout << "BranchWidget::reloadPlot " << " pickVersion " << pick << " m_cloneGather traceCount "
                  << m_displayGather->traceCount() << " exists "
                  << (m_displayGather->headerExists("Trace", pick) ? 1 : 0) << std::endl;
        auto picks = PR_HeaderCrossplot::instance();
        pointPicks(*picks, m_displayGather, pick, QColor(0, 0, 0));
        m_plot->addRenderable_Base(picks, 0);
    }

    // Created once and then reused, so that a mouse move can point it at another gather without
    // rebuilding the plot.
    if (!m_trackedPR)
        m_trackedPR = PR_HeaderCrossplot::instance();
    if (m_trackMouse->isChecked()) {
        pointTracked(pick);
        m_plot->addRenderable_Base(m_trackedPR, 0);
    }
    m_plot->addRenderable_Base(std::make_shared<PR_AxisLines>(true, true), 0);
    m_map->m_overlays.push_back(m_branchPR);
    m_map->overlays_add(true);
    // The full view is restored first and the locked range applied after it; in the other order
    // unzoom would discard the lock.
    m_plot->unzoom();
    if (m_axisLock->m_lock->isChecked()) {
        const double x1 = Tools_Qt::getDoubleLimits(m_axisLock->m_minX, 0, -1e20, 1e20);
        const double x2 = Tools_Qt::getDoubleLimits(m_axisLock->m_maxX, 0, -1e20, 1e20);
        const double y1 = Tools_Qt::getDoubleLimits(m_axisLock->m_minY, 0, -1e20, 1e20);
        const double y2 = Tools_Qt::getDoubleLimits(m_axisLock->m_maxY, 0, -1e20, 1e20);
        // An empty or reversed offset range is widened to a sliver: 500 to 200 becomes 500 to
        // 500.0001. The two times may be typed in either order and are sorted.
        m_plot->handleZoom(false, x1, std::max(x1 + 0.0001, x2), std::min(y1, y2), std::max(y1, y2));
    }
    // Added only at the end, so after an early return the plot accepts neither branch keys nor
    // lines.
    m_plot->addUIH(m_plotKeyUIH);
    m_plot->addUIH(m_plotLineUIH);
}

void BranchWidget::handle_just_painted(Painter_CompositeWidget*)
{
    // While unlocked, the fields follow the visible range after each paint, so ticking the lock
    // freezes what is on screen. Once locked they are inputs to reloadPlot and must not be
    // overwritten here.
    if (m_axisLock->m_lock->isChecked())
        return;
    const Viewport2D& v = *m_plot->m_viewport;
    m_axisLock->setX(v.m_ViewXMin, v.m_ViewXMax);
    m_axisLock->setY(v.m_ViewYMin, v.m_ViewYMax);
}

void BranchWidget::handlePlotKey(UIH*)
{
    const int key = m_plotKeyUIH->m_Key;
    if (key < Qt::Key_1 || key > Qt::Key_5)
        return;
    // The digit is the branch number and also the index into the location's arrays, so key 3
    // writes slot 3 and the keys never reach slot 0.
    m_branchNumber = key - Qt::Key_0;
    m_status->setText(QString("Defining branch #%1").arg(m_branchNumber));
}

void BranchWidget::handlePlotLine(UIH*)
{
    if (!m_location)
        return;
    auto line = m_plotLineUIH->line();
    if (!line)
        return;
    double x1 = line->m_x1, t1 = line->m_y1, x2 = line->m_x2, t2 = line->m_y2;
    // Offsets closer than 10 give no usable slope, and this also rejects a vertical line.
    if (std::fabs(x2 - x1) < 10)
        return;
    // Ordered by offset, so that x1 is the minimum offset and the sign of t2 - t1 tells whether
    // time grows with offset.
    if (x1 > x2) {
        std::swap(x1, x2);
        std::swap(t1, t2);
    }
    // Puts back the time the moveout removed. At velocity 8000, a flat line at 175 from offset
    // 1000 to 5000 becomes 300 to 800, because 125 and 625 are added.
    if (m_lmoApplied) {
        t1 += 1000 * x1 / m_lmoVelocity;
        t2 += 1000 * x2 / m_lmoVelocity;
    }
    // A later time at the smaller offset would store a negative velocity: such a line is
    // ignored like a flat one.
    if (t2 - t1 < 0.001 || m_plotLineUIH->m_Dragging)
        return;
    const int n = m_branchNumber;
    // The factor 1000 converts milliseconds to seconds. A line from offset 1000 at 300 to offset
    // 5000 at 800 gives 4000 * 1000 / 500 = 8000.
    const double velocity = (x2 - x1) * 1000 / (t2 - t1);
    if (n >= 0 && n < 8)
        m_location->m_enabled->put(n, true);
    // A second line for the same branch overwrites the first. The location belongs to m_branch, so
    // the values need no further copying.
    m_location->m_minOffsets->put(uint64_t(n), float(x1));
    m_location->m_maxOffsets->put(uint64_t(n), float(x2));
    m_location->m_velocities->put(uint64_t(n), float(velocity));
    // The time at zero offset is halved, because the intercept holds a delay at both the source
    // and the receiver end. In the example it is 300 - 125 = 175, so 87.5 is stored.
    m_location->m_delayTimes->put(uint64_t(n), float((t1 - x1 * 1000 / velocity) * 0.5));
    reloadPlot();
}

void BranchWidget::handleMapMouseMove(double x, double y)
{
    if (!m_trackMouse->isChecked())
        return;
    m_map->load_temp_gather(x, y, false);
    // The gather is shifted with the moveout of the last rebuild, not the slider's present value,
    // so its picks line up with those already drawn.
    m_trackedGather = m_map->m_tempGather;
    const std::string pick = Utf8::toStd(m_pickCombo->currentText());
    if (m_lmoApplied)
        Tools_Gather::lmo_shiftPicks(m_trackedGather, m_lmoVelocity, pick);
    // The mouse may move over the map before any location is selected, when reloadPlot has not yet
    // got as far as creating this.
    if (!m_trackedPR)
        m_trackedPR = PR_HeaderCrossplot::instance();
    pointTracked(pick);
    m_map->m_plot->m_painter->m_ImageWrapper->m_Dirty = true;
    m_map->m_plot->m_painter->update();
}

} // namespace Velmora
