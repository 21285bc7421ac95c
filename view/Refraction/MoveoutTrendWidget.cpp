/*
 * Builds the window in which a moveout trend is picked, and drives the gather through it from map
 * click to plots. A click on the map adds a location and loads its gather, which then passes
 * through handle_input_gather, handleStream, applyMoveout and reloadPlot in that order. A changed
 * control enters this chain at its own stage, so a new velocity does not run the stream again and
 * a new display option does not shift the traces again. The trend held by the merge, with its
 * current location, is the state shared by the map, the plots and the editing methods.
 */
#include "Refraction/MoveoutTrendWidget.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/GatherGroupingWidget.h"
#include "Graphics/GatherPlot_HeaderWidget.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_CursorTrack.h"
#include "Graphics/PR_GatherSpider.h"
#include "Graphics/PR_LineSegment.h"
#include "Graphics/PR_MoveoutTrendLocations.h"
#include "Graphics/PR_MoveoutTrendSelectedLocation.h"
#include "Graphics/PR_Rectangle.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/ScreenCapper.h"
#include "Graphics/Viewport2D.h"
#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/Seismic_Connection.h"
#include "Refraction/MoveoutTrendData.h"
#include "Refraction/MoveoutTrendData_Location.h"
#include "Refraction/PickerOptionsFile.h"
#include "Refraction/RefractionMapWidget.h"
#include "Refraction/WindowCaptureButtons.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/HeaderSelectorWidget_Grid.h"
#include "Shared/Numerics/MathTools.h"
#include "Shared/OffsetRangeWidget_Grid.h"
#include "Shared/PickDisplayWidget.h"
#include "Shared/PolygonActionWidget_Grid.h"
#include "Shared/SliderParameter_Double.h"
#include "Shared/Tools_Path.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"
#include "Stream/StreamSharedData.h"

#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cmath>
#include <iostream>

namespace Velmora {

// One Seismic_Connection is enough; the type of the connection decides, and its contents are not
// looked at. The answer chooses which tabs createLeft makes and whether the plots draw traces or
// just picks.
bool MoveoutTrendWidget::hasSeismic(const std::shared_ptr<Program_Merge>& merge)
{
    // The window can be built without a merge, and then counts as having no seismic.
    if (!merge)
        return false;
    for (const auto& c : merge->m_connections)
        if (std::dynamic_pointer_cast<Seismic_Connection>(c))
            return true;
    return false;
}

// The order of the steps matters: the options path needs the merge, createLeft needs m_hasSeismic,
// and the stored options can be handed out when both halves have made their widgets. The map gets
// its key handler and first overlays last.
MoveoutTrendWidget::MoveoutTrendWidget(std::shared_ptr<Program_Merge> merge, bool)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge))
{
    // Without a merge the path stays empty, and the option methods take an empty path as the sign
    // not to write a file.
    if (m_merge)
        m_optionsPath = m_merge->path_sub("PickerGuiOptions") + "/" + m_name + ".store";
    m_options = PickerOptionsFile::read(m_optionsPath);
    m_hasSeismic = hasSeismic(m_merge);
    m_wiggles = std::make_shared<PR_Wiggles>();
    m_groupSpider = std::make_shared<PR_GatherSpider>();

    m_mainClickUIH = std::make_shared<MouseClickUIH>();
    m_mainKeyUIH = std::make_shared<KeyClickUIH>();
    m_mapKeyUIH = std::make_shared<KeyClickUIH>();
    m_groupMoveUIH = std::make_shared<MouseMoveUIH>();
    m_groupClickUIH = std::make_shared<MouseClickUIH>();
    // The handlers ignore the sender they are given and read position or key from these members.
    // Main plot, map and group plot therefore have handler objects of their own, and the
    // connections have to match them one to one.
    connect(m_mainClickUIH.get(), &UIH::userEvent, this, &MoveoutTrendWidget::handleLeftClick);
    connect(m_mainKeyUIH.get(), &UIH::userEvent, this, &MoveoutTrendWidget::handleKeyClick);
    connect(m_mapKeyUIH.get(), &UIH::userEvent, this, &MoveoutTrendWidget::handleMapKeyClick);
    connect(m_groupMoveUIH.get(), &UIH::userEvent, this, &MoveoutTrendWidget::handleMouseMove_Group);
    connect(m_groupClickUIH.get(), &UIH::userEvent, this, &MoveoutTrendWidget::handleLeftClick_Group);

    m_locationsPR = std::make_shared<PR_MoveoutTrendLocations>(m_merge);
    // The same class draws all three curves of the current location; the one flag set among the
    // last three arguments picks time, velocity or delay time.
    m_timeTrendPR = PR_MoveoutTrendSelectedLocation::instance(m_merge, false, false, true);
    m_velocityTrendPR = PR_MoveoutTrendSelectedLocation::instance(m_merge, false, true, false);
    m_delayTrendPR = PR_MoveoutTrendSelectedLocation::instance(m_merge, true, false, false);

    addWidget(createLeft());
    addWidget(createRight());
    // Extra width goes to the plots on the right; the control side has stretch 0 and keeps its
    // size when the window grows.
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);

    reloadPlot_forward();
    // Must follow createLeft and createRight, because it writes into the pick display, gather
    // display and group widgets they create.
    options_import_from_storage();
    connect(&m_saveTimer, &QTimer::timeout, this, &MoveoutTrendWidget::handleTimer);
    // Options are written every 2000 ms for as long as the window lives, whether or not something
    // changed, so a new option needs no save call of its own.
    m_saveTimer.start(2000);

    m_map->addUIH(m_mapKeyUIH);
    m_map->m_overlays.push_back(m_groupSpider);
    m_map->m_overlays.push_back(m_locationsPR);
    m_map->overlays_add(true);
}

MoveoutTrendWidget::~MoveoutTrendWidget() = default;

// ---- layout -----------------------------------------------------------------------------------

QWidget* MoveoutTrendWidget::createLeft()
{
    auto* split = new QSplitter(Qt::Vertical);
    auto* tabs = new QTabWidget;

    auto* page = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    BoxLayoutWidget* row = page->addHorizontalBoxLayoutWidget(0, 0, 3);
    WindowCaptureButtons::add(row, this, "Screen capture - just copy to clipboard", [this] { return screenCapper(); });
    row->addStretch(10);
    row->addHelpButton(0, "Help", "moveout.mkv");
    row->addPushButton("Delete all locations", 0, this, SLOT(deleteAll()));
    if (m_merge) {
        screenCapper()->OutputDirectory = m_merge->path_sub("ScreenCaps");
        screenCapper()->ImageName = "TREND_";
    }
    GridLayoutGroupBox* common = page->addGridLayoutGroupBox("Common options", 0, 3, 3);
    // Feet are assumed when there is no merge, no description or no "Units" value. The unit sets
    // just the starting texts, 5000 or 1000 for the map and 500 or 100 for the points; nothing is
    // converted later.
    const bool feet = !m_merge || !m_merge->m_description
                      || m_merge->m_description->value_get("Units", "Feet") == "Feet";
    // No slot is attached to the two spacing fields: their text is read at the moment a location
    // or point is added, so a change acts on the next click and leaves existing picks alone.
    m_mapSpacing =
        common->addLabelLineEdit("Minimum loction spacing on map(ft/m)", feet ? "5000" : "1000", 0, nullptr, nullptr);
    m_pointSpacing = common->addLabelLineEdit("Minimum distance spacing(ft/m)", feet ? "500" : "100", 1, nullptr, nullptr);
    page->addSpacing(10);
    BoxLayoutWidget* radios = page->addVerticalBoxLayoutWidget(0, 0, 0);
    m_noMoveout = radios->addRadioButton("Do not apply moveout", 0, this, SLOT(applyMoveout()));
    m_lmoMoveout = radios->addRadioButton("Apply linear moveout (defined below)", 0, this, SLOT(applyMoveout()));
    m_trendMoveout = radios->addRadioButton("Apply picked moveout trend", 0, this, SLOT(applyMoveout()));
    m_noMoveout->setChecked(true);
    m_lmoVelocity = new SliderParameter_Double("Linear moveout velocity", 8000, 1, 22000);
    connect(m_lmoVelocity, &SliderParameter_Double::valueChanged, this, &MoveoutTrendWidget::handleLmoWidget);
    page->addWidget(m_lmoVelocity, 0);
    BoxLayoutWidget* csv = page->addHorizontalBoxLayoutWidget(0, 0, 3);
    csv->addPushButton("Import Brenlow CSV format", 0, this, SLOT(brenlow_csv_import()));
    csv->addPushButton("Export Brenlow CSV format", 0, this, SLOT(brenlow_csv_export()));
    csv->addStretch(10);
    page->addStretch(10);
    page->addColorLabel("<font color=red>Use the 'D' key to delete picks and locations</font>", 0, Qt::AlignCenter);
    Tools_Qt::fontResize(page, -1, true);
    tabs->addTab(page, "Options");

    auto* kill = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutGroupBox* killBox = kill->addGridLayoutGroupBox("Kill bad pick options", 0, 3, 3);
    // Editing the radius redraws the main plot, since the green band shown with the trend moveout
    // has this half height.
    m_pickRadius = killBox->addLabelLineEdit("Valid pick radius, millisec", "100", 0, this, SLOT(reloadPlot()));
    m_killButton = killBox->addPushButton("Kill bad picks", 1, 1, this, SLOT(killPicks()));
    updateKillButton();
    kill->addStretch(10);
    Tools_Qt::fontResize(kill, -1, true);
    tabs->addTab(kill, "Pick kill");

    // Without seismic neither the display tab nor the stream tab exists, and m_displayWidget and
    // m_streamEditor stay null. Code that uses them has to test for null first, as reloadPlot and
    // the option methods do.
    if (m_hasSeismic) {
        m_displayWidget = new GatherDisplayWidget(true);
        connect(m_displayWidget, &GatherDisplayWidget::changed, this, &MoveoutTrendWidget::reloadPlot);
        tabs->addTab(m_displayWidget, "Display");
    }
    m_pickDisplayWidget =
        new PickDisplayWidget(m_merge ? m_merge->trace_pickVersions() : std::vector<std::string>(), true);
    connect(m_pickDisplayWidget, &PickDisplayWidget::changed, this, &MoveoutTrendWidget::reloadPlot);
    tabs->addTab(m_pickDisplayWidget, QIcon(":Images/74.png"), "");
    if (m_hasSeismic) {
        m_streamEditor = new StreamEditorWidget();
        m_streamEditor->m_sharedData->m_merge = m_merge;
        if (m_merge)
            m_streamEditor->setFileName(m_merge->path_sub("Streams") + "/Trend.stream");
        // Connected after the merge and file name are set, so a change signal raised by those
        // steps cannot start handleStream while the plots on the right do not exist yet.
        connect(m_streamEditor, &StreamEditorWidget::changed, this, &MoveoutTrendWidget::handleStream);
        tabs->addTab(m_streamEditor, "Process");
    }

    m_map = new RefractionMapWidget(m_merge, true);
    m_map->generateGrayScale();
    m_map->m_signalOnly = true;
    m_map->setLoadGather(true, m_hasSeismic);
    // The clicked position comes here first, because the gather wanted is the one at the trend
    // location; handleMapLeftClick then calls the map's leftClick with that location's
    // coordinates.
    connect(m_map, &RefractionMapWidget::leftClickSignal, this, &MoveoutTrendWidget::handleMapLeftClick);
    // The map reads its gather again once a pick write it met has ended, and says so by this signal.
    connect(m_map, &RefractionMapWidget::mapClicked, this, &MoveoutTrendWidget::handleMapGatherRead);
    split->addWidget(tabs);
    split->addWidget(m_map);
    return split;
}

// Needs no gather: the plots start empty and are filled by reloadPlot and reloadGroupGather.
QWidget* MoveoutTrendWidget::createRight()
{
    auto* split = new QSplitter(Qt::Vertical);
    auto plot = [this](const QString& vertical, int id) {
        auto* p = new Painter_CompositeWidget(nullptr, false, false, id);
        p->setScaleMethod(1);
        p->m_vAxis->m_title = vertical;
        p->m_hAxis->m_title = "Distance";
        return p;
    };
    m_mainPlot = plot("Time", 0);
    // Main plot and group plot share this handler, which passes the main plot's distance range on
    // to the two curve plots.
    connect(m_mainPlot, &Painter_CompositeWidget::justPainted, this, &MoveoutTrendWidget::handleJustPainted);
    m_velocityPlot = plot("Velocity", 0);
    m_delayPlot = plot("Delay time", 0);
    m_bottomTabs = new QTabWidget;
    m_bottomTabs->setMinimumHeight(300);
    auto* curves = new QSplitter(Qt::Vertical);
    curves->addWidget(m_velocityPlot);
    curves->addWidget(m_delayPlot);
    m_bottomTabs->addTab(curves, "Velocity / delay time display");
    auto* group = new QSplitter(Qt::Horizontal);
    m_groupWidget = new GatherGroupingWidget(true);
    connect(m_groupWidget, &GatherGroupingWidget::changed, this, &MoveoutTrendWidget::reloadGroupGather);
    m_groupPlot = new Painter_CompositeWidget(nullptr, false, false, 10011);
    connect(m_groupPlot, &Painter_CompositeWidget::justPainted, this, &MoveoutTrendWidget::handleJustPainted);
    // The two bands are kept in m_headerBands because reloadGroupGather has to hand them the new
    // group gather each time it rebuilds the plot.
    for (int k = 0; k < 2; ++k) {
        auto* band = new GatherPlot_HeaderWidget(60);
        band->setVisible(true);
        m_headerBands.push_back(band);
        m_groupPlot->addHeaderWidget(band);
    }
    group->addWidget(m_groupWidget);
    group->addWidget(m_groupPlot);
    m_bottomTabs->addTab(group, "View gather group");
    // Connected after both tabs are in. QTabWidget emits currentChanged when its first tab is
    // added, which would otherwise run reloadPlot in the middle of construction.
    connect(m_bottomTabs, &QTabWidget::currentChanged, this, &MoveoutTrendWidget::handleBottomTabs);
    split->addWidget(m_mainPlot);
    split->addWidget(m_bottomTabs);
    split->setStretchFactor(0, 10);
    split->setStretchFactor(1, 10);
    return split;
}

// Created on first use and then kept, so the output directory and image name set in createLeft
// still hold when the capture button asks for it.
std::shared_ptr<ScreenCapper> MoveoutTrendWidget::screenCapper()
{
    if (!m_screenCapper)
        m_screenCapper = std::make_shared<ScreenCapper>(this);
    return m_screenCapper;
}

// ---- the gather chain -------------------------------------------------------------------------

void MoveoutTrendWidget::handleMapLeftClick(double x, double y)
{
    // Without a trend there is nowhere to store a location, so the click is dropped and no gather
    // is loaded.
    if (!m_merge || !m_merge->m_moveoutTrend)
        return;
    // The field's text is limited to 100 to 100000, with 2000 as the fallback value.
    const double radius = Tools_Qt::getDoubleLimits(m_mapSpacing, 2000, 100, 100000);
    // The trend gets the spacing along with the position and returns the location to work with. It
    // is saved before the gather is loaded, so the new location is stored even if the map finds no
    // gather.
    auto location = m_merge->m_moveoutTrend->add(x, y, radius);
    m_merge->moveoutTrend_Save();
    // Uses the location's own coordinates instead of the clicked ones, so that gather and location
    // belong together.
    if (location)
        m_map->leftClick(location->m_x, location->m_y);
    m_map->m_plot->m_painter->m_ImageWrapper->m_Dirty = true;
    m_map->m_plot->m_painter->update();
    handleMapGatherRead();
}

// Reached in two ways: directly after a map click, and through the map's mapClicked signal. Both
// take whatever gather the map holds now and start the chain from its first stage.
void MoveoutTrendWidget::handleMapGatherRead()
{
    // Without traces while a pick import writes: the map reads it again once the write has ended.
    m_inputGather = m_map->gather();
    handle_input_gather();
}

std::shared_ptr<Gather> MoveoutTrendWidget::thinForDisplay(const std::shared_ptr<Gather>& input)
{
    // Integer division sets the step. With 2999 traces n is 1 and the gather is copied whole; with
    // 3000 it is 2, leaving about 1500; with 10000 it is 6, leaving about 1667.
    const int n = input->traceCount() / 1500;
    if (n < 2)
        return input->clone();
    // Sorting by distance before decimating spreads the kept traces evenly through the distance
    // order. The sort changes the order of the caller's gather as well.
    input->sort_double("Trace", "Distance", true);
    return input->clone_decimate(n);
}

// Returns the display copy and changes its argument: the input's samples are gained in place, and
// handle_input_gather later hands that same input to the group widget.
std::shared_ptr<Gather> MoveoutTrendWidget::reduceAndGain(const std::shared_ptr<Gather>& input)
{
    auto reduced = thinForDisplay(input);
    // Gain on the input's own traces, after the copy: the reduced gather keeps its amplitudes.
    MathTools tools;
    for (int i = 0; i < input->traceCount(); ++i) {
        auto trace = input->getTrace(i, false);
        // Traces can come without samples, for example when there are just picks to show; they
        // have nothing to gain.
        if (!trace->m_samples)
            continue;
        // Turns 600 ms into a number of samples: an interval of 2 ms gives 300, one of 4 ms gives
        // 150. An interval of 0.01 or less would make the quotient huge or divide by zero, so a
        // fixed 60000 is used instead.
        const int window = trace->m_sampleInterval > 0.01f ? int(600.0 / trace->m_sampleInterval) : 60000;
        // Windows of 5 samples or fewer get no AGC. An interval of 100 ms gives 6 and is gained,
        // one of 120 ms gives 5 and is not.
        if (window > 5)
            tools.applyAGC(trace->m_samples, window);
        trace->m_samples->rms();
    }
    return reduced;
}

// First stage of the chain. Without an input gather it returns at once and the later stages keep
// what they hold.
void MoveoutTrendWidget::handle_input_gather()
{
    if (!m_inputGather)
        return;
    m_reducedGather = reduceAndGain(m_inputGather);
    std::cout << "MoveoutTrendWidget::handle_input_gather  " << m_inputGather->traceCount() << "   "
              << m_reducedGather->traceCount() << std::endl;
    // The group widget gets the full input instead of the thinned copy, so a group is chosen from
    // all its traces.
    m_groupWidget->setGather(m_inputGather);
    handleStream();
}

// Second stage, also run when the stream is edited. It works on a clone, so the reduced gather
// stays unprocessed and an edited stream starts again from the same data instead of from its own
// last result.
void MoveoutTrendWidget::handleStream()
{
    if (m_streamEditor)
        m_processedGather = m_reducedGather ? m_streamEditor->m_sequence->processGather(m_reducedGather->clone())
                                            : Gather::instance();
    else
        m_processedGather = m_reducedGather ? m_reducedGather->clone() : Gather::instance();
    applyMoveout();
}

void MoveoutTrendWidget::handleSlider(QWidget*)
{
    applyMoveout();
}

void MoveoutTrendWidget::handleLmoWidget(QWidget*)
{
    applyMoveout();
}

// Third stage, entered by the radio buttons, the velocity slider and each edit of a point. It
// shifts a fresh clone, so repeated calls do not add up their shifts and "Do not apply moveout"
// brings back the processed times.
void MoveoutTrendWidget::applyMoveout()
{
    if (!m_processedGather) {
        m_shownGather = Gather::instance();
    } else {
        m_shownGather = m_processedGather->clone();
        auto location = m_merge && m_merge->m_moveoutTrend ? m_merge->m_moveoutTrend->m_current : nullptr;
        // With the trend chosen but no current location the gather is shown unshifted.
        if (m_trendMoveout->isChecked() && location) {
            // The azimuth terms are cleared on the location itself before it shifts, so the shift
            // depends on the distance curve alone.
            location->m_useAzimuth = false;
            location->m_azimuth = 0;
            location->m_azimuthMagnitude = 0;
            location->applyShifts(m_shownGather);
        }
        if (m_lmoMoveout->isChecked())
            Tools_Gather::applyLMO(m_shownGather, m_lmoVelocity->value());
    }
    reloadPlot();
}

// Last stage: clears the plots and builds them again from m_shownGather. It is also the slot for
// display changes, which need no new moveout. Renderables and mouse handlers are removed first and
// added again below, so repeated calls do not pile them up.
void MoveoutTrendWidget::reloadPlot()
{
    // Edits to the trend end up here, so the button follows whether there are points to test
    // against.
    updateKillButton();
    // The cursor track belongs to tab 1, the group view, where handleMouseMove_Group feeds it.
    m_mainPlot->m_showCursorTrack = m_bottomTabs->currentIndex() == 1;
    m_mainPlot->clearRenderables_Overlay();
    m_mainPlot->m_cursorTrack->m_pen = QPen(QColor(255, 0, 255), 2, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    m_map->m_overlays.clear();
    m_mainPlot->m_painter->clearRenderables_Base();
    m_mainPlot->clearRenderables_Overlay();
    m_mainPlot->clearUIH();
    m_velocityPlot->m_painter->clearRenderables_Base();
    m_delayPlot->m_painter->clearRenderables_Base();
    // With four traces or fewer the plots stay empty, and since the handlers were removed above,
    // clicks and keys on the main plot do nothing until a larger gather arrives.
    if (!m_shownGather || m_shownGather->traceCount() <= 4) {
        m_mainPlot->unzoom();
        m_velocityPlot->unzoom();
        m_delayPlot->unzoom();
        return;
    }
    const double radius = pickRadius();
    // With the trend applied, a pick on the curve lies at time zero, so the valid picks form a
    // level band. A radius of 100 fills -100 to 100 ms. In the other modes the band would not
    // follow the curve and is left out.
    if (m_trendMoveout->isChecked()) {
        auto band = std::make_shared<PR_Rectangle>();
        band->prepSquare(-2000, -radius, 60000, radius);
        band->m_brush = QBrush(QColor(200, 255, 200));
        m_mainPlot->addRenderable_Base(band, 0);
    }
    m_wiggles->setEnsemble(m_shownGather);
    Tools_Gather::computeOffsetAndAzimuth(m_shownGather, false);
    // The wiggles are placed by this column further down, so its presence is checked before it is
    // used.
    Errors::ok(m_shownGather->m_dictionary->exists("Trace", "Distance"), "WTF", __LINE__, "MoveoutTrendWidget.cpp");
    // Without a stream editor there are no stream pick columns, and the pick display gets an empty
    // map.
    auto columns = m_streamEditor ? m_streamEditor->m_sharedData->pickColumns() : std::map<std::string, bool>();
    m_pickDisplayWidget->setOptions(m_wiggles, true, columns);
    if (m_displayWidget)
        m_displayWidget->prepPR(m_wiggles);
    // Places traces by their "Distance" header, so the plot's x is a distance and handleLeftClick
    // can use the clicked x as it is. The group plot uses mode 0 and has to look the distance up.
    m_wiggles->m_axisMode = 1;
    m_wiggles->m_axisTable = "Trace";
    m_wiggles->m_axisColumn = "Distance";
    m_wiggles->m_justDrawPicks = !m_hasSeismic;
    m_wiggles->m_minTraceSpacing = 2;
    m_wiggles->m_individualScaling = true;
    m_wiggles->m_colorWiggleTransition = 10000;
    m_mainPlot->addRenderable_Base(m_wiggles, 0);
    // The curve has to go through the same reduction as the traces, or it would not lie on their
    // picks. These settings mirror the choices made in applyMoveout.
    m_timeTrendPR->m_reducedTime = m_lmoMoveout->isChecked();
    m_timeTrendPR->m_flatten = m_trendMoveout->isChecked();
    m_timeTrendPR->m_reductionVelocity = m_lmoVelocity->value();
    m_mainPlot->addRenderable_Overlay(m_timeTrendPR, 0);
    m_velocityPlot->addRenderable_Base(m_velocityTrendPR, 0);
    m_delayPlot->addRenderable_Base(m_delayTrendPR, 0);
    m_mainPlot->addRenderable_Base(std::make_shared<PR_AxisLines>(true, false, 2.0f, QColor(144, 144, 144)), 1000);
    // The blue line marks time zero, the level to which a fitting trend flattens the picks.
    m_mainPlot->addRenderable_Base(std::make_shared<PR_LineSegment>(-1000, 0, 30000, 0, QColor(0, 0, 255), 3.0f), 0);
    m_velocityPlot->addRenderable_Base(std::make_shared<PR_AxisLines>(true, true), 1000);
    m_delayPlot->addRenderable_Base(std::make_shared<PR_AxisLines>(true, true), 1000);
    // A new spider is made on each call, so the map shows the gather now on the main plot.
    auto spider = std::make_shared<PR_GatherSpider>();
    spider->m_ensemble = m_shownGather;
    m_map->m_overlays.push_back(spider);
    m_map->m_overlays.push_back(m_locationsPR);
    m_map->overlays_add(true);
    m_mainPlot->setScaleMethod(2);
    m_mainPlot->unzoom();
    m_mainPlot->addUIH(m_mainClickUIH);
    m_mainPlot->addUIH(m_mainKeyUIH);
    // The group view is shifted by the same current location, so it has to be rebuilt whenever the
    // main plot is.
    reloadGroupGather();
}

// Rebuilds the group plot from the group widget's choice, either when that choice changes or as
// the end of reloadPlot.
void MoveoutTrendWidget::reloadGroupGather()
{
    m_groupPlot->m_painter->clearRenderables_Base();
    m_groupPlot->clearUIH();
    m_groupGather = m_groupWidget->gather();
    auto location = m_merge && m_merge->m_moveoutTrend ? m_merge->m_moveoutTrend->m_current : nullptr;
    // Without a location there is no curve to shift by; the plot stays empty and takes no clicks.
    if (!location || !m_groupGather) {
        m_groupPlot->unzoom();
        return;
    }
    location->m_useAzimuth = false;
    location->m_azimuth = 0;
    location->m_azimuthMagnitude = 0;
    // The group is shifted by the trend whichever moveout button is checked. handleLeftClick_Group
    // relies on this when it adds the trend time back without asking the buttons.
    location->applyShifts(m_groupGather);
    auto wiggles = std::make_shared<PR_Wiggles>();
    if (m_displayWidget)
        m_displayWidget->prepPR(wiggles);
    wiggles->setEnsemble(m_groupGather);
    wiggles->m_axisMode = 0;
    wiggles->m_justDrawPicks = !m_hasSeismic;
    const QString table = m_groupWidget->m_header ? m_groupWidget->m_header->m_table->currentText() : QString();
    // For a station or shot table the traces are put in order of point number; with another table,
    // or with no header selector, they keep their order.
    if (table == "Station" || table == "Shot")
        m_groupGather->sort_double(Utf8::toStd(table), "PointNumber", true);
    wiggles->m_minTraceSpacing = 2;
    wiggles->m_individualScaling = true;
    wiggles->m_colorWiggleTransition = 10000;
    auto columns = m_streamEditor ? m_streamEditor->m_sharedData->pickColumns() : std::map<std::string, bool>();
    m_pickDisplayWidget->setOptions(wiggles, true, columns);
    m_groupPlot->addRenderable_Base(wiggles, 0);
    m_groupPlot->addRenderable_Base(std::make_shared<PR_AxisLines>(true, false, 2.0f, QColor(144, 144, 144)), 1000);
    m_groupPlot->setScaleMethod(2);
    m_groupPlot->unzoom();
    m_groupPlot->addUIH(m_groupClickUIH);
    m_groupPlot->addUIH(m_groupMoveUIH);
    for (auto* band : m_headerBands)
        band->m_gather = m_groupGather;
    m_groupSpider->m_ensemble = m_groupGather;
}

// Runs after a paint of the main or the group plot and keeps the curve plots on the main plot's
// distance range, so a zoom there carries over.
void MoveoutTrendWidget::handleJustPainted(Painter_CompositeWidget*)
{
    m_map->m_plot->m_painter->update();
    const auto& v = *m_mainPlot->m_viewport;
    // These two plots are not connected to this handler, so repainting them does not call it
    // again.
    for (auto* plot : {m_velocityPlot, m_delayPlot}) {
        plot->m_viewport->m_ZoomX = true;
        plot->m_viewport->m_ZoomXMin = v.m_ViewXMin;
        // Keeps the range from being empty: a view from 500 to 500 becomes 500 to 500.0001.
        plot->m_viewport->m_ZoomXMax = std::max(v.m_ViewXMax, v.m_ViewXMin + 0.0001);
        plot->unzoom();
    }
}

// Links the two views: the trace nearest to the mouse in the group plot gives a horizontal
// position, and the tracking cursor of the main plot is moved there at the same time value.
void MoveoutTrendWidget::handleMouseMove_Group(UIH*)
{
    if (!m_groupGather || m_groupGather->traceCount() == 0)
        return;
    // Selects the nearest trace, read below as m_selectedTrace; without one the cursor stays where
    // it was.
    if (!m_groupGather->nearest_prep(m_groupMoveUIH->m_WorldX))
        return;
    // The index is negative when the gather has no such column.
    const int slot = m_groupGather->m_dictionary->index_if_exists("Trace", "Offset");
    if (slot < 0)
        return;
    const double offset = m_groupGather->getTrace(m_groupGather->m_selectedTrace, false)->getHeader_Double(slot);
    m_mainPlot->setTrackCursorXY(offset, m_groupMoveUIH->m_WorldY);
}

// The plot is rebuilt because reloadPlot reads the tab index to decide about the cursor track.
void MoveoutTrendWidget::handleBottomTabs(int)
{
    std::cout << "MoveoutTrendWidget::handleBottomTabs" << std::endl;
    reloadPlot();
}

void MoveoutTrendWidget::reloadPlot_forward() {}
void MoveoutTrendWidget::testTomo() {}
void MoveoutTrendWidget::testLayerTomo() {}

void MoveoutTrendWidget::handleTimer()
{
    options_save_to_storage();
}

} // namespace Velmora
