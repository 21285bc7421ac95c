/*
 * Builds a split window for picking a moveout trend by offset and azimuth, and for mapping the
 * result. A click on the map selects or adds a location and reads its gather, which is then
 * thinned, processed by the optional stream, shifted by the trend and drawn. A click in the group
 * plot turns the nearest trace into a pick on the current location, saves the trend and runs the
 * shift and drawing again. The gathers are kept in stages, and later stages work on clones so that
 * a change of option can restart from unshifted data. The current location held by the trend
 * object is the shared state that the plots and handlers depend on.
 */
#include "Refraction/MoveoutTrend_Azimuth_Widget.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/GatherGroupingWidget.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_AxisLines.h"
#include "Graphics/PR_CursorTrack.h"
#include "Graphics/PR_GatherSpider.h"
#include "Graphics/PR_LineSegment.h"
#include "Graphics/PR_MoveoutTrendAzimuthLocations.h"
#include "Graphics/PR_MoveoutTrendAzimuthPicks.h"
#include "Graphics/PR_Rectangle.h"
#include "Graphics/PR_SimpleGrid.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/ScreenCapper.h"
#include "Graphics/Viewport2D.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/MoveoutTrendWidget.h"
#include "Refraction/MoveoutTrend_Azimuth.h"
#include "Refraction/MoveoutTrend_Azimuth_Location.h"
#include "Refraction/MoveoutTrend_Azimuth_Widget_Entry.h"
#include "Refraction/RefractionMapWidget.h"
#include "Refraction/WindowCaptureButtons.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Grids/Interpolator_SimpleGrid.h"
#include "Shared/HeaderSelectorWidget_Grid.h"
#include "Shared/PickDisplayWidget.h"
#include "Shared/Tools_HTML.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"
#include "Stream/StreamSharedData.h"

#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTextBrowser>
#include <QToolButton>
#include <QVBoxLayout>

#include <iostream>
#include <limits>

namespace Velmora {

namespace {

// Azimuths are typed in degrees but handled in radians. Pi is cut to five decimals, so 90 degrees
// becomes 1.570795; handleMouseMove_Group uses the same shortened value for a half turn.
constexpr double DegreesToRadians = 3.14159 / 180;

} // namespace

MoveoutTrend_Azimuth_Widget::MoveoutTrend_Azimuth_Widget(std::shared_ptr<Program_Merge> merge)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge))
{
    // Decided once, before the pages are built. It controls whether the display tab and the stream
    // editor are created, so later code tests those pointers before using them. It also implies a
    // non-null m_merge.
    m_hasConnections = m_merge && m_merge->connector_count() > 0;
    m_firstClick = true;
    // The renderables and mouse handlers must exist before the pages are built, because createLeft
    // puts m_spider and m_locationsPR into the map's overlay list.
    m_picksPR = std::make_shared<PR_MoveoutTrendAzimuthPicks>(m_merge);
    m_locationPR = std::make_shared<PR_Wiggles>();
    m_spider = std::make_shared<PR_GatherSpider>();
    m_locationClickUIH = std::make_shared<MouseClickUIH>();
    connect(m_locationClickUIH.get(), &UIH::userEvent, this, &MoveoutTrend_Azimuth_Widget::handleLeftClick);
    m_groupMoveUIH = std::make_shared<MouseMoveUIH>();
    connect(m_groupMoveUIH.get(), &UIH::userEvent, this, &MoveoutTrend_Azimuth_Widget::handleMouseMove_Group);
    m_groupClickUIH = std::make_shared<MouseClickUIH>();
    connect(m_groupClickUIH.get(), &UIH::userEvent, this, &MoveoutTrend_Azimuth_Widget::handleLeftClick_Group);
    m_locationsPR = std::make_shared<PR_MoveoutTrendAzimuthLocations>(m_merge);
    addWidget(createLeft());
    addWidget(createRight());
    // A stretch of 0 against 10 gives extra width to the plots on the right when the window grows.
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
    reloadPlot_forward();
}

MoveoutTrend_Azimuth_Widget::~MoveoutTrend_Azimuth_Widget() = default;

// Dereferences both pointers without a test. Callers must first check m_merge and
// m_merge->m_moveoutTrendAzimuth, as the handlers below do before they reach this.
MoveoutTrend_Azimuth& MoveoutTrend_Azimuth_Widget::trend()
{
    return *m_merge->m_moveoutTrendAzimuth;
}

std::shared_ptr<ScreenCapper> MoveoutTrend_Azimuth_Widget::screenCapper()
{
    // Created on first request and then reused, so the directory and image name set in createLeft
    // apply to the same object that the capture buttons obtain through their callback.
    if (!m_screenCapper)
        m_screenCapper = std::make_shared<ScreenCapper>(this);
    return m_screenCapper;
}

// ---- layout -----------------------------------------------------------------------------------

QWidget* MoveoutTrend_Azimuth_Widget::createLeft()
{
    auto* split = new QSplitter(Qt::Vertical);
    auto* tabs = new QTabWidget;

    auto* page = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    BoxLayoutWidget* row = page->addHorizontalBoxLayoutWidget(0, 3, 3);
    WindowCaptureButtons::add(row, this, "Screen capture - just copy to clipboard", [this] { return screenCapper(); });
    row->addStretch(10);
    row->addHelpButton(0, "Help", "moveout_azimuth.mkv");
    row->addPushButton("Delete all locations", 0, this, SLOT(deleteAll()));
    if (m_merge) {
        screenCapper()->OutputDirectory = m_merge->path_sub("ScreenCaps");
        screenCapper()->ImageName = "TREND_AZIMUTH_";
    }
    // Feet are assumed when there is no merge or no description. A Units value other than "Feet"
    // selects the metric defaults, for example 1000 instead of 5000 for the map spacing and 100
    // instead of 500 for the distance spacing.
    const bool feet = !m_merge || !m_merge->m_description
                      || m_merge->m_description->value_get("Units", "Feet") == "Feet";
    GridLayoutGroupBox* common = page->addGridLayoutGroupBox("Common options", 0, 3, 3);
    // These three spacing fields have no slot attached. They are read at the moment of a click, so
    // editing them leaves existing locations and picks as they are.
    m_mapSpacing =
        common->addLabelLineEdit("Minimum loction spacing on map(ft/m", feet ? "5000" : "1000", 0, nullptr, nullptr);
    m_distanceSpacing =
        common->addLabelLineEdit("Minimum distance spacing (ft/m)", feet ? "500" : "100", 1, nullptr, nullptr);
    m_azimuthSpacing = common->addLabelLineEdit("Minimum azimuth spacing(degrees)", "10", 2, nullptr, nullptr);
    GridLayoutGroupBox* offsets = page->addGridLayoutGroupBox("Offset interpolation options", 0, 3, 3);
    // The five interpolation fields below share handleOptions, which stores all of them whichever
    // one was edited. They start blank and are filled from the stored options when a trend exists.
    m_offsetScalar = offsets->addLabelLineEdit("Scalar", "", 0, this, SLOT(handleOptions()));
    m_offsetMinWeight = offsets->addLabelLineEdit("Minimum weight (10^-6)", "", 1, this, SLOT(handleOptions()));
    GridLayoutGroupBox* azimuths = page->addGridLayoutGroupBox("Azimuth interpolation options", 0, 3, 3);
    m_azimuthScalar = azimuths->addLabelLineEdit("Scalar ", "", 0, this, SLOT(handleOptions()));
    m_azimuthMinWeight = azimuths->addLabelLineEdit("Minimum weight (10^-6)", "", 1, this, SLOT(handleOptions()));
    m_azimuthCutoff = azimuths->addLabelLineEdit("Transition offset", "", 2, this, SLOT(handleOptions()));
    if (m_merge && m_merge->m_moveoutTrendAzimuth) {
        // A missing key is stored with the text shown.
        auto options = trend().m_options;
        // The keys here must match those written by handleOptions, or an edited value would not
        // come back the next time the window is built.
        m_offsetScalar->setText(Utf8::toQt(options->value_get("OffsetScalar", "2000")));
        m_azimuthScalar->setText(Utf8::toQt(options->value_get("AzimuthScalar", "0.2")));
        m_azimuthCutoff->setText(Utf8::toQt(options->value_get("AzimuthOffsetCutoff", "3000")));
        m_offsetMinWeight->setText(Utf8::toQt(options->value_get("OffsetMinWeight", "10000")));
        m_azimuthMinWeight->setText(Utf8::toQt(options->value_get("AzimuthMinWeight", "10000")));
    }
    page->addSpacing(10);
    page->addStretch(10);
    Tools_Qt::fontResize(page, -1, true);
    tabs->addTab(page, "Options");

    auto* kill = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutGroupBox* killBox = kill->addGridLayoutGroupBox("Kill bad pick options", 0, 3, 3);
    // Half the height of the green band that reloadPlot draws around time zero; a change here goes
    // straight to a redraw.
    m_pickRadius = killBox->addLabelLineEdit("Valid pick radius, millisec", "100", 0, this, SLOT(reloadPlot()));
    killBox->addPushButton("Kill bad picks", 1, 1, this, SLOT(killPicks()));
    kill->addStretch(10);
    Tools_Qt::fontResize(kill, -1, true);
    tabs->addTab(kill, "Pick kill");

    if (m_hasConnections) {
        m_displayWidget = new GatherDisplayWidget(true);
        connect(m_displayWidget, &GatherDisplayWidget::changed, this, &MoveoutTrend_Azimuth_Widget::reloadPlot);
        tabs->addTab(m_displayWidget, "Display");
    }
    // Created with or without connections, given an empty version list when there is no merge. The
    // plotting methods therefore use this widget without a null test.
    m_pickDisplayWidget =
        new PickDisplayWidget(m_merge ? m_merge->trace_pickVersions() : std::vector<std::string>(), true);
    connect(m_pickDisplayWidget, &PickDisplayWidget::changed, this, &MoveoutTrend_Azimuth_Widget::reloadPlot);
    tabs->addTab(m_pickDisplayWidget, QIcon(":Images/74.png"), "");
    if (m_hasConnections) {
        m_streamEditor = new StreamEditorWidget();
        m_streamEditor->m_sharedData->m_merge = m_merge;
        // The stream file lies under the merge's own Streams directory. m_merge needs no test here
        // because m_hasConnections is true only with a merge.
        m_streamEditor->setFileName(m_merge->path_sub("Streams") + "/Trend.stream");
        connect(m_streamEditor, &StreamEditorWidget::changed, this, &MoveoutTrend_Azimuth_Widget::handleStream);
        tabs->addTab(m_streamEditor, "Process");
    }

    m_map = new RefractionMapWidget(m_merge, true);
    m_map->m_mouseRow->addPushButton("Clear empty", 0, this, SLOT(clear_empty()));
    m_map->generateRGB();
    m_map->m_signalOnly = true;
    m_map->setLoadGather(true, m_hasConnections);
    connect(m_map, &RefractionMapWidget::leftClickSignal, this, &MoveoutTrend_Azimuth_Widget::handleMapLeftClick);
    // The map reads its gather again once a pick write it met has ended, and says so by this signal.
    connect(m_map, &RefractionMapWidget::mapClicked, this, &MoveoutTrend_Azimuth_Widget::handleMapGatherRead);
    // The map shares this object with reloadGroupGather, which replaces its m_ensemble whenever a
    // new group has been drawn. The list is filled before overlays_add is called.
    m_map->m_overlays.push_back(m_spider);
    m_map->m_overlays.push_back(m_locationsPR);
    m_map->overlays_add(true);
    split->addWidget(tabs);
    split->addWidget(m_map);
    return split;
}

QWidget* MoveoutTrend_Azimuth_Widget::createRight()
{
    auto* tabs = new QTabWidget;
    tabs->addTab(createRight_MainPage(), "Trend definition");
    tabs->addTab(createRight_Diff(), "Azimuthal time difference plot");
    tabs->addTab(createRight_MapPlots(), "Map plots");
    return tabs;
}

QWidget* MoveoutTrend_Azimuth_Widget::createRight_MainPage()
{
    auto* split = new QSplitter(Qt::Vertical);
    auto* top = new QSplitter(Qt::Horizontal);
    m_selectionTabs = new QTabWidget;
    // Tab order matters: Help is index 0 and the gather selection is index 1, the number that
    // handleMapLeftClick switches to.
    m_selectionTabs->addTab(createHelpWidget(), "Help");
    m_groupWidget = new GatherGroupingWidget(true);
    connect(m_groupWidget, &GatherGroupingWidget::changed, this, &MoveoutTrend_Azimuth_Widget::reloadGroupGather);
    m_selectionTabs->addTab(m_groupWidget, "Gather selection");
    m_groupPlot = new Painter_CompositeWidget(nullptr, false, false, 10011);
    // A repaint of this plot, or of the location plot below, also asks the map to repaint through
    // handleJustPainted, so the overlays follow what the plots show.
    connect(m_groupPlot, &Painter_CompositeWidget::justPainted, this, &MoveoutTrend_Azimuth_Widget::handleJustPainted);
    top->addWidget(m_selectionTabs);
    top->addWidget(m_groupPlot);

    auto* bottom = new QSplitter(Qt::Horizontal);
    bottom->setMinimumHeight(400);
    m_locationPlot = new Painter_CompositeWidget(nullptr, false, false, 0);
    m_locationPlot->setScaleMethod(1);
    m_locationPlot->m_vAxis->m_title = "Time";
    m_locationPlot->m_hAxis->m_title = "Distance";
    connect(m_locationPlot, &Painter_CompositeWidget::justPainted, this,
            &MoveoutTrend_Azimuth_Widget::handleJustPainted);
    auto* side = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    side->setMinimumWidth(400);
    BoxLayoutWidget* row = side->addHorizontalBoxLayoutWidget(0, 0, 0);
    row->addPushButton("Delete picks at this location", 0, this, SLOT(deleteAllPicksatCurrentLocation()));
    row->addStretch(10);
    // Shows the picks with distance across, azimuth upward and time as colour, whereas the
    // location plot beside it has time on the vertical axis.
    m_crossPlot = new Painter_CompositeWidget(nullptr, true, false, 0);
    m_crossPlot->setScaleMethod(1);
    m_crossPlot->m_vAxis->m_title = "Azimuth";
    m_crossPlot->m_hAxis->m_title = "Distance";
    m_crossPlot->m_colorWidget->m_title = "Time";
    side->addWidget(m_crossPlot, 10);
    bottom->addWidget(m_locationPlot);
    bottom->addWidget(side);

    split->addWidget(top);
    split->addWidget(bottom);
    split->setStretchFactor(0, 10);
    split->setStretchFactor(1, 10);
    return split;
}

QWidget* MoveoutTrend_Azimuth_Widget::createHelpWidget()
{
    Tools_HTML html;
    html.html_header("Comments");
    html.html_list({"The goal of the azimuthal moveout trend is to approximately flatten gathers for the Sorvane "
                    "autopicker",
                    "DO NOT expect the azimuthal moveout trend to perfectly flatten the gathers. This will usually be "
                    "very difficult to achieve on complicated data",
                    "Always pick the first arrival. Again, this will not cause the event to  move to zero time, due to "
                    "the complicated offset/azimuth interpolation scheme"});
    html.html_header("Time axis usage");
    html.html_list({"Click and release to unzoom the time axis. You will usually need to do this when moving to a new "
                    "location",
                    "Left-click and drag to zoom", "Use the scroll wheel to move up/down"});
    auto* browser = new QTextBrowser;
    browser->setReadOnly(true);
    browser->setHtml(Utf8::toQt(html.html_end()));
    return browser;
}

QWidget* MoveoutTrend_Azimuth_Widget::createRight_MapPlots()
{
    auto* page = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    BoxLayoutWidget* row = page->addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addLabel("Grid size (ft/m)", 0, Qt::AlignCenter);
    // Has no slot, so a new grid size takes effect when the plots are next reloaded.
    m_mapGridSize = row->addLineEdit("1000", 2, nullptr, nullptr);
    m_mapGridSize->setMinimumWidth(80);
    row->addPushButton("Reload all plots", 0, this, SLOT(reloadMapPlots()));
    row->addColorLabel("<font color=blue>Azimuths are in degrees, counter-clockwise from east</font>", 10,
                       Qt::AlignCenter);
    GridLayoutWidget* grid = page->addGridLayoutWidget(10, 3, 3);
    // Fills a two by two grid row by row: k = 1 goes to row 0, column 1, and k = 2 to row 1,
    // column 0. The entries carry their own offset and azimuth, so the four maps can be compared.
    for (int k = 0; k < 4; ++k) {
        auto* entry = new MoveoutTrend_Azimuth_Widget_Entry;
        grid->addWidget(entry, k / 2, k % 2);
        m_entries.push_back(entry);
    }
    // The survey ranges are taken once, here, and serve the difference plot as well as these maps.
    // Without a merge they are default Bounds, and sampleTrendMap tests m_valid before sampling
    // them.
    m_rangeX = m_merge ? m_merge->range_X() : std::make_shared<Bounds>();
    m_rangeY = m_merge ? m_merge->range_Y() : std::make_shared<Bounds>();
    return page;
}

QWidget* MoveoutTrend_Azimuth_Widget::createRight_Diff()
{
    auto* split = new QSplitter(Qt::Horizontal);
    auto* side = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    side->addColorLabel("<font color=blue>Azimuths are in degrees,</font>", 0, Qt::AlignCenter);
    side->addColorLabel("<font color=blue>counter-clockwise from east</font>", 0, Qt::AlignCenter);
    GridLayoutWidget* grid = side->addGridLayoutWidget(0, 3, 3);
    // The four values are read together by reloadDiffPlot when the button is pressed; editing one
    // does not redraw the plot.
    m_diffGridSize = grid->addLabelLineEdit("Grid size", "1000", 0, nullptr, nullptr);
    m_diffOffset = grid->addLabelLineEdit("Offset", "9000", 1, nullptr, nullptr);
    m_diffAzimuth1 = grid->addLabelLineEdit("Azimuth #1", "0", 2, nullptr, nullptr);
    m_diffAzimuth2 = grid->addLabelLineEdit("Azimuth #2", "90", 3, nullptr, nullptr);
    grid->addPushButton("Reload plot", 4, 1, this, SLOT(reloadDiffPlot()));
    side->addStretch(10);
    m_diffPlot = new Painter_CompositeWidget(nullptr, true, false, 1);
    split->addWidget(side);
    split->addWidget(m_diffPlot);
    return split;
}

// ---- locations and gathers --------------------------------------------------------------------

void MoveoutTrend_Azimuth_Widget::handleMapLeftClick(double x, double y)
{
    // Without a trend object there is nowhere to store a location, so the click is ignored.
    if (!m_merge || !m_merge->m_moveoutTrendAzimuth)
        return;
    // The spacing field is passed to add as the radius around the click, which is how the minimum
    // distance between locations on the map is applied.
    const double radius = Tools_Qt::getDoubleLimits(m_mapSpacing, 2000, 100, 100000);
    auto location = trend().add(x, y, radius);
    m_merge->moveoutTrend_Save();
    // The map is sent to the coordinates of the location that add returned, not to the raw click,
    // so the gather is read for the location itself. When add returns nothing the map is not
    // moved.
    if (location)
        m_map->leftClick(location->m_x, location->m_y);
    m_map->m_plot->m_painter->update();
    // Both zoom flags are cleared before unzoom, since a time window chosen at the previous
    // location seldom suits the next one.
    m_groupPlot->m_viewport->m_ZoomX = false;
    m_groupPlot->m_viewport->m_ZoomY = false;
    m_groupPlot->unzoom();
    // The first map click brings the gather selection forward in place of the help text. Later
    // clicks leave the user's choice of tab alone.
    if (m_firstClick) {
        m_selectionTabs->setCurrentIndex(1);
        m_firstClick = false;
    }
    // Called directly for the click, and also connected to mapClicked for a gather that the map
    // reads again later. Both routes must refresh the same set of plots.
    handleMapGatherRead();
}

void MoveoutTrend_Azimuth_Widget::handleMapGatherRead()
{
    // Without traces while a pick import writes: the map reads it again once the write has ended.
    m_mapGather = m_map->gather();
    // The thinned gather feeds the location plot, while the full m_mapGather goes to the group
    // widget and the cross plot. Picks left out of the display are thus still present there.
    m_locationGather = MoveoutTrendWidget::thinForDisplay(m_mapGather);
    // Both gathers are dereferenced here, so a location without data has to arrive as a gather
    // with no traces, not as null.
    std::cout << "MoveoutTrend_Azimuth_Widget::handleMapLeftClick  " << m_mapGather->traceCount() << "   "
              << m_locationGather->traceCount() << std::endl;
    // The group widget needs the new gather before handleStream runs, because reloadGroupGather
    // asks the widget for its group. The cross plot comes last, since it is handed the processed
    // group gather that handleStream has just rebuilt.
    m_groupWidget->setGather(m_mapGather);
    handleStream();
    reloadCrossplot();
}

void MoveoutTrend_Azimuth_Widget::handleStream()
{
    // The stream works on a clone, so m_locationGather stays as it was read. An edit of the stream
    // can then be run from the start, not on top of an earlier result.
    if (m_streamEditor)
        m_processedLocationGather = m_locationGather
                                        ? m_streamEditor->m_sequence->processGather(m_locationGather->clone())
                                        : Gather::instance();
    else
        m_processedLocationGather = m_locationGather ? m_locationGather->clone() : Gather::instance();
    // Called explicitly because reloadPlot returns before its own call to this method when the
    // location has fewer than five traces.
    reloadGroupGather();
    applyMoveout();
}

void MoveoutTrend_Azimuth_Widget::handleSlider(QWidget*)
{
    applyMoveout();
}

void MoveoutTrend_Azimuth_Widget::applyMoveout()
{
    if (m_processedLocationGather && m_merge && m_merge->m_moveoutTrendAzimuth) {
        trend().prepLocationOptions();
        // Shifts are applied to a new clone each time. Shifting the previous display gather again
        // would add the new correction to the old one. Without a current location the traces are
        // shown unshifted.
        m_displayedLocationGather = m_processedLocationGather->clone();
        if (trend().m_current)
            trend().m_current->applyShifts(m_displayedLocationGather);
    } else {
        // An empty gather makes reloadPlot clear the plot, so nothing from the earlier location
        // stays on screen.
        m_displayedLocationGather = Gather::instance();
    }
    reloadPlot();
}

void MoveoutTrend_Azimuth_Widget::reloadPlot()
{
    // Old renderables and mouse handlers are removed before any test, so that an early return
    // leaves a blank plot that does not react to clicks.
    m_locationPlot->m_showCursorTrack = true;
    m_locationPlot->m_cursorTrack->m_pen = QPen(QColor(255, 0, 255), 2, Qt::SolidLine);
    m_locationPlot->clearRenderables_Overlay();
    m_locationPlot->m_painter->clearRenderables_Base();
    m_locationPlot->clearUIH();
    // Four traces or fewer leave the plot blank; five are enough to draw. The group plot is not
    // rebuilt on this path.
    if (!m_displayedLocationGather || m_displayedLocationGather->traceCount() < 5) {
        m_locationPlot->unzoom();
        return;
    }
    // The band runs from -r to r in milliseconds, so a radius of 100 covers -100 to 100. After a
    // good moveout the picks should lie near zero, inside it.
    const double r = Tools_Qt::getDoubleLimits(m_pickRadius, 100, 5, 1000);
    auto band = std::make_shared<PR_Rectangle>();
    band->prepSquare(-2000, -r, 60000, r);
    band->m_brush = QBrush(QColor(200, 255, 200));
    m_locationPlot->addRenderable_Base(band, 0);
    m_locationPR->setEnsemble(m_displayedLocationGather);
    Tools_Gather::computeOffsetAndAzimuth(m_displayedLocationGather, false);
    // The horizontal axis set below is the Distance column of the Trace table, so its presence is
    // checked first, once the offsets and azimuths have been computed.
    Errors::ok(m_displayedLocationGather->m_dictionary->exists("Trace", "Distance"), "WTF", __LINE__,
               "MoveoutTrend_Azimuth_Widget.cpp");
    // Pick columns known to the stream editor are passed on to the pick display. Without an editor
    // the map is empty.
    auto forced = m_streamEditor ? m_streamEditor->m_sharedData->pickColumns() : std::map<std::string, bool>();
    m_pickDisplayWidget->setOptions(m_locationPR, true, forced);
    if (m_displayWidget)
        m_displayWidget->prepPR(m_locationPR);
    // Traces are placed by their distance here, while the group plot uses mode 0. The same clicked
    // position therefore means different things in the two plots.
    m_locationPR->m_axisMode = 1;
    m_locationPR->m_axisTable = "Trace";
    m_locationPR->m_axisColumn = "Distance";
    // Without connections the plot is limited to picks; the wiggles themselves are not drawn.
    m_locationPR->m_justDrawPicks = !m_hasConnections;
    m_locationPR->m_colorWiggleTransition = 10000;
    m_locationPR->m_minTraceSpacing = 2;
    m_locationPR->m_individualScaling = true;
    m_locationPlot->addRenderable_Base(m_locationPR, 0);
    m_locationPlot->addRenderable_Base(std::make_shared<PR_AxisLines>(true, false, 1.0f, QColor(144, 144, 144)), 1000);
    // Marks time zero, the level to which the trend should bring the first arrivals.
    m_locationPlot->addRenderable_Base(std::make_shared<PR_LineSegment>(-1000, 0, 30000, 0, QColor(0, 0, 255), 3.0f),
                                       0);
    m_locationPlot->setScaleMethod(2);
    m_locationPlot->unzoom();
    m_locationPlot->addUIH(m_locationClickUIH);
    // Display and pick options are connected to reloadPlot, so this call is what carries their
    // changes into the group plot.
    reloadGroupGather();
}

void MoveoutTrend_Azimuth_Widget::reloadGroupGather()
{
    m_groupPlot->m_painter->clearRenderables_Base();
    m_groupPlot->clearUIH();
    // Both pointers are reset before the early returns. The click and move handlers test
    // m_processedGroupGather, so they do nothing while no group is shown.
    m_groupGather = nullptr;
    m_processedGroupGather = nullptr;
    if (!m_merge || !m_merge->m_moveoutTrendAzimuth) {
        m_groupPlot->unzoom();
        return;
    }
    auto location = trend().m_current;
    trend().prepLocationOptions();
    m_groupGather = m_groupWidget->gather();
    // A group without a current location is not drawn, because there would be no trend to shift it
    // by and nowhere to put a pick.
    if (!m_groupGather || !location) {
        m_groupPlot->unzoom();
        return;
    }
    // The selected group is cloned before processing and shifting, so m_groupGather keeps the
    // unshifted traces. The result can be null and is tested before use.
    m_processedGroupGather = m_streamEditor ? m_streamEditor->m_sequence->processGather(m_groupGather->clone())
                                            : m_groupGather->clone();
    if (!m_processedGroupGather) {
        m_groupPlot->unzoom();
        return;
    }
    location->applyShifts(m_processedGroupGather);
    auto wiggles = std::make_shared<PR_Wiggles>();
    if (m_displayWidget)
        m_displayWidget->prepPR(wiggles);
    wiggles->setEnsemble(m_processedGroupGather);
    wiggles->m_axisMode = 0;
    wiggles->m_justDrawPicks = !m_hasConnections;
    const QString table = m_groupWidget->m_header ? m_groupWidget->m_header->m_table->currentText() : QString();
    // Groups chosen by station or shot are put in order of point number from that same table;
    // other groupings keep the order in which they came.
    if (table == "Station" || table == "Shot")
        m_processedGroupGather->sort_double(Utf8::toStd(table), "PointNumber", true);
    wiggles->m_colorWiggleTransition = 10000;
    wiggles->m_minTraceSpacing = 2;
    wiggles->m_individualScaling = true;
    auto forced = m_streamEditor ? m_streamEditor->m_sharedData->pickColumns() : std::map<std::string, bool>();
    m_pickDisplayWidget->setOptions(wiggles, true, forced);
    m_groupPlot->addRenderable_Base(wiggles, 0);
    m_groupPlot->addRenderable_Base(std::make_shared<PR_AxisLines>(true, false, 1.0f, QColor(144, 144, 144)), 1000);
    m_groupPlot->addRenderable_Base(std::make_shared<PR_LineSegment>(-1000, 0, 30000, 0, QColor(0, 0, 255), 3.0f), 0);
    m_groupPlot->setScaleMethod(2);
    m_groupPlot->unzoom();
    m_groupPlot->addUIH(m_groupClickUIH);
    m_groupPlot->addUIH(m_groupMoveUIH);
    // Hands the displayed group to the map overlay, which shows it at the map's next repaint.
    m_spider->m_ensemble = m_processedGroupGather;
}

void MoveoutTrend_Azimuth_Widget::reloadCrossplot()
{
    m_crossPlot->m_showCursorTrack = true;
    m_crossPlot->m_cursorTrack->m_pen = QPen(QColor(0, 0, 255), 1, Qt::SolidLine);
    m_crossPlot->clearRenderables_Overlay();
    m_crossPlot->m_painter->clearRenderables_Base();
    // The same m_picksPR object is used for every reload, so its gathers are replaced each time.
    // After deleteAll the map gather given here is null.
    m_picksPR->m_unusedGather = m_mapGather;
    m_picksPR->m_gather = m_mapGather;
    m_picksPR->m_unusedSecondGather = m_processedGroupGather;
    m_crossPlot->addRenderable_Base(m_picksPR, 0);
    m_crossPlot->setScaleMethod(1);
    m_crossPlot->unzoom();
}

// ---- picks and locations ----------------------------------------------------------------------

void MoveoutTrend_Azimuth_Widget::handleLeftClick_Group(UIH*)
{
    // A pick needs a displayed trace to take offset and azimuth from, and a current location to
    // own it.
    if (!m_processedGroupGather || m_processedGroupGather->traceCount() < 1 || !m_merge
        || !m_merge->m_moveoutTrendAzimuth || !trend().m_current)
        return;
    auto location = trend().m_current;
    const Viewport2D& v = *m_groupPlot->m_viewport;
    auto& d = *m_processedGroupGather->m_dictionary;
    const int distanceSlot = d.index_if_exists("Trace", "Distance");
    const int azimuthSlot = d.index_if_exists("Trace", "Azimuth");
    // These values mean that nothing was found. With no Distance column the offset stays at -99999
    // and the test below ends the click without a pick.
    double offset = -99999;
    double azimuth = -99999;
    double best = 10000000;
    for (int i = 0; i < m_processedGroupGather->traceCount(); ++i) {
        auto trace = m_processedGroupGather->getTrace(i, false);
        // The nearest trace is found in screen pixels. With a scale of 2 and an offset of 10, a
        // trace at 45 is drawn at pixel 100, so a click at pixel 103 gives a gap of 3. On a tie
        // the earlier trace is kept.
        const double gap = std::abs(trace->m_worldX * v.m_ScaleX + v.m_OffsetX - m_groupClickUIH->m_PixelX);
        if (gap < best) {
            best = gap;
            offset = distanceSlot >= 0 ? trace->getHeader_Double(distanceSlot) : -99999;
            azimuth = azimuthSlot >= 0 ? trace->getHeader_Double(azimuthSlot) : -99999;
        }
    }
    if (offset < 1)
        return;
    // The plot shows time left over after the shift, so the trend time is added back. A click at
    // 12 where the trend gives 850 is stored as 862. With no picks yet, the clicked time is used
    // as it stands. This must be worked out before remove changes the entries behind the displayed
    // shift.
    double time = m_groupClickUIH->m_WorldY;
    if (!location->m_entries.empty())
        time += location->getTime(offset, azimuth);
    const double dmin = Tools_Qt::getDoubleLimits(m_distanceSpacing, 500, 10, 20000);
    const double amin = Tools_Qt::getDoubleLimits(m_azimuthSpacing, 10, 1, 180);
    // Earlier picks close in both distance and azimuth are cleared first, so a new click replaces
    // them. Adding before removing would put the new pick inside its own window. The azimuth limit
    // is converted to radians, 10 degrees being about 0.1745.
    location->remove(offset, azimuth, dmin, amin * DegreesToRadians);
    location->add(offset, azimuth, time);
    m_merge->moveoutTrend_Save();
    applyMoveout();
    reloadCrossplot();
}

void MoveoutTrend_Azimuth_Widget::handleMouseMove_Group(UIH*)
{
    if (!m_processedGroupGather || m_processedGroupGather->traceCount() == 0)
        return;
    // nearest_prep also sets m_selectedTrace, which the next statement reads, so it must succeed
    // first.
    if (!m_processedGroupGather->nearest_prep(m_groupMoveUIH->m_WorldX))
        return;
    auto trace = m_processedGroupGather->getTrace(m_processedGroupGather->m_selectedTrace, false);
    auto& d = *m_processedGroupGather->m_dictionary;
    const int offsetSlot = d.index_if_exists("Trace", "Offset");
    const int azimuthSlot = d.index_if_exists("Trace", "Azimuth");
    if (offsetSlot < 0 || azimuthSlot < 0)
        return;
    const double offset = trace->getHeader_Double(offsetSlot);
    double azimuth = trace->getHeader_Double(azimuthSlot);
    // Half turns are added until the azimuth is no longer negative, which treats opposite
    // directions as one: -0.5 becomes 2.64159, and -4 needs two steps to reach 2.28318.
    while (azimuth < 0)
        azimuth += 3.14159;
    // The mouse position is echoed in the other two plots: at the trace's offset and the mouse
    // time in the location plot, and at its offset and azimuth in the cross plot.
    m_locationPlot->setTrackCursorXY(offset, m_groupMoveUIH->m_WorldY);
    m_crossPlot->setTrackCursorXY(offset, azimuth);
}

void MoveoutTrend_Azimuth_Widget::handleOptions()
{
    if (!m_merge || !m_merge->m_moveoutTrendAzimuth)
        return;
    auto options = trend().m_options;
    // The fields are stored as typed, without conversion to numbers here. The trend is then saved
    // and the shifts are recomputed from the unshifted gathers.
    options->value_put("OffsetScalar", Utf8::toStd(m_offsetScalar->text()));
    options->value_put("AzimuthScalar", Utf8::toStd(m_azimuthScalar->text()));
    options->value_put("OffsetMinWeight", Utf8::toStd(m_offsetMinWeight->text()));
    options->value_put("AzimuthMinWeight", Utf8::toStd(m_azimuthMinWeight->text()));
    options->value_put("AzimuthOffsetCutoff", Utf8::toStd(m_azimuthCutoff->text()));
    m_merge->moveoutTrend_Save();
    applyMoveout();
}

void MoveoutTrend_Azimuth_Widget::clear_empty()
{
    if (!m_merge || !m_merge->m_moveoutTrendAzimuth)
        return;
    // The current location is kept even without picks, as it is usually the one just clicked and
    // about to be picked. Dropping it would leave m_current pointing to a location missing from
    // the list.
    std::vector<std::shared_ptr<MoveoutTrend_Azimuth_Location>> kept;
    for (const auto& location : trend().m_locations)
        if (!location->m_entries.empty() || location == trend().m_current)
            kept.push_back(location);
    trend().m_locations = kept;
    m_merge->moveoutTrend_Save();
    // The map image is marked dirty before the repaint is requested, so that the removed locations
    // disappear from it. handleJustPainted asks for an update alone.
    m_map->m_plot->m_painter->m_ImageWrapper->m_Dirty = true;
    m_map->m_plot->m_painter->update();
}

void MoveoutTrend_Azimuth_Widget::deleteAll()
{
    // With the displayed gather gone, reloadPlot takes its early return and leaves the location
    // plot blank.
    m_mapGather = nullptr;
    m_processedLocationGather = nullptr;
    m_displayedLocationGather = nullptr;
    if (m_merge && m_merge->m_moveoutTrendAzimuth) {
        trend().m_locations.clear();
        // Has to be reset along with the list, since the handlers take a non-null m_current as the
        // place to store picks.
        trend().m_current = nullptr;
        m_merge->moveoutTrend_Save();
    }
    reloadPlot();
    reloadCrossplot();
    m_map->m_plot->m_painter->m_ImageWrapper->m_Dirty = true;
    m_map->m_plot->m_painter->update();
}

void MoveoutTrend_Azimuth_Widget::deleteAllPicksatCurrentLocation()
{
    if (!m_merge || !m_merge->m_moveoutTrendAzimuth || !trend().m_current)
        return;
    // Removes the picks but keeps the location, which stays current. The next click in the group
    // plot then finds no entries and stores its time without adding a trend time.
    trend().m_current->m_entries.clear();
    m_merge->moveoutTrend_Save();
    applyMoveout();
    reloadCrossplot();
}

void MoveoutTrend_Azimuth_Widget::handleJustPainted(Painter_CompositeWidget*)
{
    m_map->m_plot->m_painter->update();
}

void MoveoutTrend_Azimuth_Widget::handleBottomTabs(int)
{
    std::cout << "MoveoutTrend_Azimuth_Widget::handleBottomTabs" << std::endl;
    reloadPlot();
}

void MoveoutTrend_Azimuth_Widget::handleLeftClick(UIH*) {}
void MoveoutTrend_Azimuth_Widget::reloadPlot_forward() {}
void MoveoutTrend_Azimuth_Widget::killPicks() {}
void MoveoutTrend_Azimuth_Widget::testTomo() {}
void MoveoutTrend_Azimuth_Widget::testLayerTomo() {}

// ---- maps -------------------------------------------------------------------------------------

std::shared_ptr<Interpolator_SimpleGrid>
MoveoutTrend_Azimuth_Widget::sampleTrendMap(double g, const std::shared_ptr<Bounds>& x, const std::shared_ptr<Bounds>& y,
                                            const std::function<double(double, double)>& value, int& samples)
{
    // The grid is created before the ranges are tested, so the caller gets an object even when
    // nothing could be sampled, and samples is 0 in that case.
    auto grid = Interpolator_SimpleGrid::instance(g, x, y);
    const double h = g / 2;
    samples = 0;
    if (!x || !y || !x->m_valid || !y->m_valid)
        return grid;
    // With a range of 0 to 5000 and g = 1000, px takes 500, 1500, 2500 and 3500; 4500 fails the
    // strict test. A range no wider than one cell gives no samples.
    for (double px = x->m_min + h; px < x->m_max - h; px += g)
        // The northing advances by half a cell, as the trend maps always have.
        for (double py = y->m_min + h; py < y->m_max - h;) {
            // The step comes before the sample, so in a 0 to 5000 range with g = 1000 the
            // northings run from 1000 to 4500 in steps of 500, eight per column. The last one
            // stays below the maximum because py was under m_max - h before the step.
            py += h;
            grid->add(px, py, float(value(px, py)), 1);
            ++samples;
        }
    return grid;
}

// Samples the given function over the survey ranges, grids the result and shows it in the plot.
// The function is called before this returns and is not kept, so callers may pass lambdas that
// capture their locals by reference.
int MoveoutTrend_Azimuth_Widget::drawTrendMap(Painter_CompositeWidget* plot, double g,
                                              const std::function<double(double, double)>& value)
{
    int samples = 0;
    auto grid = sampleTrendMap(g, m_rangeX, m_rangeY, value, samples);
    auto values = grid->finish(5, false);
    plot->m_colorWidget->m_title = "Time";
    // Cleared before the test on the samples, so an empty result leaves a blank plot and not the
    // previous map.
    plot->m_painter->clearRenderables_Base();
    // A grid no sample fell into holds nothing to show.
    if (samples > 0 && grid->m_numX > 0 && grid->m_numY > 0) {
        auto pr = std::make_shared<PR_SimpleGrid>();
        pr->m_x0 = grid->m_xMin;
        pr->m_y0 = grid->m_yMin;
        pr->m_d1 = g;
        pr->m_d2 = g;
        pr->m_angle = 0;
        pr->m_n1 = grid->m_numX;
        pr->m_n2 = grid->m_numY;
        // The mask has the same dimensions as the value grid and is set to true throughout, so no
        // cell is hidden by it.
        pr->m_mask = Array_Bool_2D::instance(grid->m_numX, grid->m_numY);
        for (int32_t i = 0; i < grid->m_numX; ++i)
            for (int32_t j = 0; j < grid->m_numY; ++j)
                pr->m_mask->put(i, j, true);
        pr->insertArray(values);
        plot->addRenderable_Base(pr, 0);
    }
    plot->setScaleMethod(0);
    plot->unzoom();
    return samples;
}

void MoveoutTrend_Azimuth_Widget::reloadMapPlots()
{
    if (!m_merge || !m_merge->m_moveoutTrendAzimuth)
        return;
    for (auto* entry : m_entries) {
        // Fields are read at reload time. The grid size is common to the four maps, while offset
        // and azimuth belong to the entry.
        const double g = Tools_Qt::getDoubleLimits(m_mapGridSize, 500, 100, 5000);
        const double offset = Tools_Qt::getDoubleLimits(entry->m_offset, 5000, 0, 25000);
        const double azimuth = Tools_Qt::getDoubleLimits(entry->m_azimuth, 0, -360, 360) * DegreesToRadians;
        // This getTime takes a map position as well as offset and azimuth, so it gives the trend
        // between locations; the one used for picking belongs to a single location.
        drawTrendMap(entry->m_plot, g,
                     [&](double x, double y) { return trend().getTime(x, y, offset, azimuth, true); });
    }
}

void MoveoutTrend_Azimuth_Widget::reloadDiffPlot()
{
    if (!m_merge || !m_merge->m_moveoutTrendAzimuth)
        return;
    const double g = Tools_Qt::getDoubleLimits(m_diffGridSize, 500, 100, 5000);
    const double a1 = Tools_Qt::getDoubleLimits(m_diffAzimuth1, 0, -360, 360) * DegreesToRadians;
    const double offset = Tools_Qt::getDoubleLimits(m_diffOffset, 5000, 0, 25000);
    const double a2 = Tools_Qt::getDoubleLimits(m_diffAzimuth2, 0, -360, 360) * DegreesToRadians;
    drawTrendMap(m_diffPlot, g, [&](double x, double y) {
        // Azimuth 1 minus azimuth 2 at the same offset: times of 850 and 820 give 30, so a
        // positive value means a later arrival along the first azimuth. Equal azimuths give zero
        // everywhere.
        return trend().getTime(x, y, offset, a1, true) - trend().getTime(x, y, offset, a2, true);
    });
}

} // namespace Velmora
