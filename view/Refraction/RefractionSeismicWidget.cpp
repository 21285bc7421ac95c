/*
 * Runs a picker window in which the navigation list, the ID field or the map chooses a shot or
 * station, and its gather is grouped, processed and drawn. The chain goes from handleMapClicked
 * through grouping_handle and processGather to loadPlot, handing on m_inputGather, m_groupGather
 * and m_gather in turn. A change enters the chain at its own stage: a stream edit starts again
 * from the grouped gather, a display edit only draws again. createWidget builds the columns from
 * left to right, since the middle one uses combos made in the left one. While it runs, m_busy and
 * m_loading hold back the handlers that would load or lay out too early. A timer keeps the panels'
 * options in a store file.
 */
#include "Refraction/RefractionSeismicWidget.h"
#include "Refraction/PickerOptionsFile.h"
#include "Refraction/PickerWindowParts.h"
#include "Shared/Utf8.h"

#include "DelayTime/Model_DT.h"
#include "Gather/Gather.h"
#include "Gather/Tools_Gather.h"
#include "Graphics/GatherBackgroundWidget.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/GatherGroupingWidget.h"
#include "Graphics/GatherNavigationWidget.h"
#include "Graphics/GatherPlotBands.h"
#include "Graphics/GatherPlot_HeaderWidget.h"
#include "Graphics/GatherText_HeaderWidget.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "DelayTime/DelayTimeGeometryWidget.h"
#include "Graphics/PR_GatherSpider.h"
#include "Graphics/PR_Polygon.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/PickerHotKeyWidget.h"
#include "Graphics/PolyLineUIH.h"
#include "Graphics/ScreenCapper.h"
#include "Graphics/Viewport2D.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/RefractionMapWidget.h"
#include "Refraction/WindowCaptureButtons.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ChildProjectWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/FrequencyWidget.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/ModelEditSave.h"
#include "Shared/ModelOpenNotice.h"
#include "Shared/PickDisplayWidget.h"
#include "Shared/PickWriteNotice.h"
#include "Shared/Tools_Qt.h"
#include "Shared/WaitingPicks.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"
#include "Stream/StreamItem_UI.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamSharedData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <cstdio>
#include <iostream>

namespace Velmora {

// The index becomes part of m_name, which names the options file, so windows with different
// indexes keep separate options: "Picker" with index 2 gives "Picker2". The name must be set
// before createWidget builds that path.
RefractionSeismicWidget::RefractionSeismicWidget(std::shared_ptr<Program_Merge> merge, const std::string& name,
                                                 int index, bool)
    : QSplitter(Qt::Horizontal), m_name(name + std::to_string(index))
{
    createWidget(std::move(merge), index, true);
}

RefractionSeismicWidget::~RefractionSeismicWidget() = default;

void RefractionSeismicWidget::createWidget(std::shared_ptr<Program_Merge> merge, int index, bool)
{
    // While this is set, handleMapClicked and handleNavChanged return at once, so signals raised
    // during the build load no gather.
    m_busy = true;
    m_merge = std::move(merge);
    m_index = index;
    // Holds back handleExtraCombo until all three columns stand; the call after the build then
    // applies the band counts once.
    m_loading = true;

    if (m_merge)
        m_optionsFile = m_merge->path_sub("PickerGuiOptions") + "/" + m_name + ".store";
    m_options = readOptionsFile();
    // One wiggle renderable serves the whole life of the window; loadPlot points it at each new
    // gather.
    m_wiggles = std::make_shared<PR_Wiggles>();
    // A trace killed here stays in view, greyed, where the user killed it.
    m_wiggles->m_showTraceKilled = true;

    addWidget(createLeft());
    addWidget(createMiddle());
    addWidget(createRight());
    // Only the middle column, with the gather, grows with the window.
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
    setStretchFactor(2, 0);

    m_loading = false;
    handleExtraCombo(0);
    // The navigation list gets its shot or station plane before the stored options are read into
    // the widget.
    prepare_navigation_widget();
    options_import_from_storage();

    if (m_merge) {
        // Every connection names this window as the receiver, so Qt drops them when the window is
        // destroyed, even if the merge lives on.
        Program_Merge* pm = m_merge.get();
        connect(pm, &Program_Merge::ipc_selectShot, this, &RefractionSeismicWidget::ipc_selectShot);
        connect(pm, &Program_Merge::ipc_selectStation, this, &RefractionSeismicWidget::ipc_selectStation);
        connect(pm, &Program_Merge::ipc_selectTrace, this, &RefractionSeismicWidget::ipc_selectTrace);
        connect(pm, &Program_Merge::signal_trend_modified, this, &RefractionSeismicWidget::handle_trend_modified);
        connect(pm, &Program_Merge::signal_polarity_flipped, this,
                &RefractionSeismicWidget::handle_app_polarity_flipped);
        connect(pm, &Program_Merge::signal_station_polarity_flipped, this,
                &RefractionSeismicWidget::handle_station_polarity_flipped);
        connect(pm, &Program_Merge::signal_shot_polarity_flipped, this,
                &RefractionSeismicWidget::handle_shot_polarity_flipped);
        connect(pm, &Program_Merge::signal_picks_modified, this, &RefractionSeismicWidget::handle_picks_modified);
        connect(pm, &Program_Merge::signal_traces_reloaded, this, &RefractionSeismicWidget::handle_traces_reloaded);
        connect(pm, &Program_Merge::signal_traces_killed, this, &RefractionSeismicWidget::handle_traces_killed);
        connect(pm, &Program_Merge::signal_shot_moved, this, &RefractionSeismicWidget::handle_shot_moved);
        connect(pm, &Program_Merge::signal_station_moved, this, &RefractionSeismicWidget::handle_station_moved);
        connect(pm, &Program_Merge::signal_database_modified, this,
                &RefractionSeismicWidget::handle_database_modified);
    }

    connect(&m_saveTimer, &QTimer::timeout, this, &RefractionSeismicWidget::handleTimer);
    // The options are written every 5 seconds, whether or not anything has changed.
    m_saveTimer.start(5000);

    setMapModel();
    prepare_navigation_widget();
    // Cleared last: from here on a selection in the list or on the map loads a gather.
    m_busy = false;
}

// ---- columns ------------------------------------------------------------------------------------

QWidget* RefractionSeismicWidget::createLeft()
{
    auto* column = new QSplitter(Qt::Vertical);
    m_leftTabs = new QTabWidget;

    m_navWidget = new GatherNavigationWidget(m_merge);
    connect(m_navWidget, &GatherNavigationWidget::changed, this, &RefractionSeismicWidget::handleNavChanged);
    // "Reload all" of the navigation also reads the merge's picks and trace tables again.
    for (auto* button : m_navWidget->findChildren<QPushButton*>())
        if (button->text() == "Reload all")
            connect(button, &QPushButton::clicked, this, &RefractionSeismicWidget::reloadTraces);
    m_leftTabs->addTab(m_navWidget, QIcon(":Images/77.png"), "");

    m_displayWidget = new GatherDisplayWidget(false);
    connect(m_displayWidget, &GatherDisplayWidget::changed, this, &RefractionSeismicWidget::handleDisplay);
    m_displayWidget->addStretch(10);
    Tools_Qt::fontResize(m_displayWidget, -1, true);
    m_leftTabs->addTab(m_displayWidget, QIcon(":Images/Wiggles.png"), "");

    auto* page = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    auto* bands = page->addGridLayoutGroupBox("Header and footer plots", 0, 3, 3);
    // These three combos are only created here; createMiddle hands them to the plot bands and
    // connects them, so this column must be built first.
    m_headerPlotCombo = bands->addLabelCombo("Header plot count", 0, nullptr, nullptr);
    m_footerPlotCombo = bands->addLabelCombo("Footer plot count", 1, nullptr, nullptr);
    m_headerTextCombo = bands->addLabelCombo("Header text count", 2, nullptr, nullptr);
    page->addSpacing(30);
    m_backgroundWidget = new GatherBackgroundWidget();
    connect(m_backgroundWidget, &GatherBackgroundWidget::changed, this, &RefractionSeismicWidget::loadPlot);
    page->addWidget(m_backgroundWidget, 0);
    page->addStretch(10);
    Tools_Qt::fontResize(page, -1, false);
    m_leftTabs->addTab(page, QIcon(":Images/Gear.png"), "");

    m_groupWidget = new GatherGroupingWidget(false);
    connect(m_groupWidget, &GatherGroupingWidget::changed, this, &RefractionSeismicWidget::grouping_handle);
    connect(m_groupWidget, &GatherGroupingWidget::pleaseMoveToNextGather, this,
            &RefractionSeismicWidget::grouping_next_gather_request);
    connect(m_groupWidget, &GatherGroupingWidget::pleaseMoveToPriorGather, this,
            &RefractionSeismicWidget::grouping_prior_gather_request);
    m_leftTabs->addTab(m_groupWidget, QIcon(":Images/Users.png"), "");

    Errors::ok(m_merge != nullptr, "project null????", __LINE__, __FILE__);
    // Without a merge the panel starts with an empty list of pick versions.
    m_pickDisplayWidget = new PickDisplayWidget(m_merge ? m_merge->trace_pickVersions() : std::vector<std::string>(),
                                                true);
    connect(m_pickDisplayWidget, &PickDisplayWidget::changed, this, &RefractionSeismicWidget::loadPlot);
    m_leftTabs->addTab(m_pickDisplayWidget, QIcon(":Images/74.png"), "");

    m_leftTabs->addTab(new ChildProjectWidget(m_merge), QIcon(":Images/Flow block.png"), "");
    m_leftTabs->addTab(createSorvaneWidget(), QIcon(":Images/Down.png"), "");
    m_leftTabs->addTab(createSearchWidget(), QIcon(":Images/65.png"), "");

    m_map = new RefractionMapWidget(m_merge, true);
    connect(m_map, &RefractionMapWidget::mapClicked, this, &RefractionSeismicWidget::handleMapClicked);
    connect(m_map, &RefractionMapWidget::mouseComboChanged, this, &RefractionSeismicWidget::pick_plane_modified);
    // Makes the map read the gather as part of a selection, so that it is ready when mapClicked
    // arrives and handleMapClicked can simply take it.
    m_map->setLoadGather(true, true);

    column->addWidget(m_leftTabs);
    column->addWidget(m_map);
    column->setStretchFactor(0, 0);
    column->setStretchFactor(1, 10);
    return column;
}

QWidget* RefractionSeismicWidget::createMiddle()
{
    auto* middle = new BoxLayoutWidget(new QVBoxLayout, 0, 0);
    BoxLayoutWidget* row = middle->addHorizontalBoxLayoutWidget(0, 3, 3);
    WindowCaptureButtons::add(row, this, "Screen capture", [this] { return screenCapper(); });
    row->addSpacing(20);
    m_traceCountLabel = row->addColorLabel("", 2, Qt::AlignCenter);
    // The field and the "Reload" button share one slot, so the button loads the ID in the field
    // again even when it has not changed.
    m_idEdit = row->addLineEdit("", 0, this, SLOT(handleNewID()));
    m_idEdit->setMinimumWidth(100);
    row->addToolButton(QIcon(":Images/42a.png"), "Reload", 0, this, SLOT(handleNewID()));
    row->addToolButton(QIcon(":Images/33.png"), "Kill selected", 0, this, SLOT(handleKillSelected()));
    row->addToolButton(QIcon(":Images/46.png"), "Select in other windows", 0, this, SLOT(handleBroadcastSelect()));
    m_readTimeLabel = row->addColorLabel("", 10, Qt::AlignCenter);
    m_pickTimeLabel = row->addColorLabel("", 10, Qt::AlignCenter);
    m_broadcast = row->addCheckBox("Broadcast", 0, nullptr, nullptr);
    // A line of its own under the buttons: a reason of any length is read whole, wrapped to the
    // gather's width, and never widens the window.
    m_keyNoticeLabel = middle->addColorLabel("", 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_keyNoticeLabel->setWordWrap(true);
    m_keyNoticeLabel->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Under it, while a save of the user's picks waits for another run's hold of a table, why.
    m_waitingPicks = new WaitingPicks(m_merge, "Pick_User", this,
                                      [this](const QString& name, bool shown) { return writeOverStoredPicks(name, shown); });
    // Called with true when a save starts to wait and with false when the wait is over. Only the
    // second case goes on to repaint the gather, whether the picks were saved or refused.
    m_waitingPicks->m_changed = [this](bool waiting) {
        if (waiting) {
            m_pickTimeLabel->setTextRed("Picks not saved yet");
            return;
        }
        // The wait ended, but a table may have refused what it then saved (the pick line says why).
        if (m_waitingPicks->refused())
            m_pickTimeLabel->setTextRed("Picks not saved");
        else
            m_pickTimeLabel->setTextBlue("Picks saved");
        repaintGather();
    };
    m_pickNotice = m_waitingPicks->notice();
    m_pickNotice->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    middle->addWidget(m_pickNotice, 0);

    m_gatherPlot = new Painter_CompositeWidget(nullptr, false, true, 100);
    m_gatherPlot->m_colorArray->generate_grey(101);
    m_gatherPlot->m_vScrollVisible = false;
    m_gatherPlot->m_hScrollVisible = true;
    middle->addWidget(m_gatherPlot, 10);
    m_gatherPlot->placeWidgets();

    if (m_merge)
        PickerWindowParts::nameCaptures(*m_merge, *screenCapper(), "PICKER_", m_gatherPlot, "PICKERGATHER_");

    GatherPlotBands::addPickerBands(m_gatherPlot, m_headerPlotCombo, m_footerPlotCombo, m_headerTextCombo, m_headerPlots,
                                    m_footerPlots, m_headerTexts);
    // Connected after addPickerBands has had the combos, so nothing it does to them calls
    // handleExtraCombo.
    for (QComboBox* combo : {m_headerPlotCombo, m_footerPlotCombo, m_headerTextCombo})
        connect(combo, SIGNAL(currentIndexChanged(int)), this, SLOT(handleExtraCombo(int)));

    connect(m_gatherPlot, &Painter_CompositeWidget::justPainted, this, &RefractionSeismicWidget::handleJustPainted);

    // The handlers are created and connected once for the life of the window. Connecting them
    // again at each plot would make one event call its slot several times.
    m_clickUIH = std::make_shared<MouseClickUIH>();
    m_moveUIH = std::make_shared<MouseMoveUIH>();
    m_keyUIH = std::make_shared<KeyClickUIH>();
    // Two separate polylines with the same pen, one for each slot, so that a line drawn with the
    // mouse and one drawn with keys do not mix.
    m_polyMouseUIH = std::make_shared<PolyLineUIH>(1, false, true);
    m_polyKeyUIH = std::make_shared<PolyLineUIH>(0, true, false);
    QPen pen(QColor(255, 0, 0), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    m_polyMouseUIH->m_Pen = pen;
    m_polyKeyUIH->m_Pen = pen;
    connect(m_clickUIH.get(), &UIH::userEvent, this, &RefractionSeismicWidget::handleMouseClick);
    connect(m_moveUIH.get(), &UIH::userEvent, this, &RefractionSeismicWidget::handleMouseMove);
    connect(m_keyUIH.get(), &UIH::userEvent, this, &RefractionSeismicWidget::handleKeyClick);
    connect(m_polyMouseUIH.get(), &UIH::userEvent, this, &RefractionSeismicWidget::handlePolyLine_Left);
    connect(m_polyKeyUIH.get(), &UIH::userEvent, this, &RefractionSeismicWidget::handlePolyLine_Key);
    return middle;
}

QWidget* RefractionSeismicWidget::createRight()
{
    m_rightTabs = new QTabWidget;

    auto* flow = new BoxLayoutWidget(new QVBoxLayout, 2, 2);
    flow->addPushButton("Launch batch - run on local machine", 0, this, SLOT(launchBatch()));
    flow->addPushButton("Launch batch - run on cluster using MPI", 0, this, SLOT(launchBatch_MPI()));
    flow->addPushButton("Export SEG-Y", 0, this, SLOT(exportSegy()));
    // The index gives each window's stream editor its own name, such as "Picker_2" for index 2.
    m_streamEditor = PickerWindowParts::addStreamEditor(flow, m_merge, "Picker_" + std::to_string(m_index));
    connect(m_streamEditor, &StreamEditorWidget::changed, this, &RefractionSeismicWidget::handleStream);
    m_rightTabs->addTab(flow, QIcon(":Images/61.png"), "");

    m_hotKeys = PickerWindowParts::addHotKeysTab(m_rightTabs, m_merge);
    // Changed hot keys take effect at once, without waiting for the next gather.
    connect(m_hotKeys, &PickerHotKeyWidget::hotKeysChanged, this, &RefractionSeismicWidget::prepareUIH);

    m_frequencyWidget = new FrequencyWidget(nullptr);
    m_rightTabs->addTab(m_frequencyWidget, QIcon(":Images/24x24_blkwht_attributes.png"), "");

    auto* geometry = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    std::vector<std::string> hint = {"Delay time moveout must be applied in the processing flow.",
                                     "The geometry correction may be applied using the (Move to predicted location) hot key"};
    geometry->addTextBrowser(hint, 0);
    // The notice and the geometry panel's readAgain signal both end in readModelDTAgain, so a
    // delayed second reading takes the same path as the first.
    m_readNotice = new ModelOpenNotice([this] { readModelDTAgain(); });
    geometry->addWidget(m_readNotice, 0);
    m_geometryWidget = new DelayTimeGeometryWidget(m_merge);
    connect(m_geometryWidget, &DelayTimeGeometryWidget::readAgain, this, &RefractionSeismicWidget::readModelDTAgain);
    geometry->addWidget(m_geometryWidget, 10);
    m_rightTabs->addTab(geometry, QIcon(":Images/Spider.png"), "");
    return m_rightTabs;
}

// Made at first use and then shared: the capture names set in createMiddle and the capture buttons
// work on the same object.
std::shared_ptr<ScreenCapper> RefractionSeismicWidget::screenCapper()
{
    if (!m_screenCapper)
        m_screenCapper = std::make_shared<ScreenCapper>(this);
    return m_screenCapper;
}

// The index is ignored because the counts of all three combos are applied together, whichever one
// changed.
void RefractionSeismicWidget::handleExtraCombo(int)
{
    if (m_loading)
        return;
    GatherPlotBands::showPickerBands(m_gatherPlot, m_headerPlotCombo, m_footerPlotCombo, m_headerTextCombo, m_headerPlots,
                                     m_footerPlots, m_headerTexts);
}

// ---- navigation ---------------------------------------------------------------------------------

std::string RefractionSeismicWidget::gatherOrder() const
{
    // Anything other than exactly "Station", including a missing merge, counts as "Shot", so
    // callers get one of two values.
    return m_merge && m_merge->m_orderPrimary == "Station" ? "Station" : "Shot";
}

std::string RefractionSeismicWidget::navigationPlane() const
{
    // The list follows the merge's gather order, whatever mode the map is in: an ID chosen in
    // it is always one the map can load.
    return gatherOrder();
}

bool RefractionSeismicWidget::selectMode() const
{
    // Also false while the map does not exist yet, during the build of the left column.
    return m_map && m_map->m_mouseCombo->currentIndex() == 0;
}

void RefractionSeismicWidget::prepare_navigation_widget()
{
    if (m_navWidget)
        m_navWidget->setModelAndPlane(nullptr, navigationPlane());
}

// Loads an ID through the map, whatever mode the user left it in: the map is first put back to its
// select mode. The block flag is raised only around the index change, to mark it as made by the
// program and not by the user. The gather then comes back through mapClicked.
void RefractionSeismicWidget::moveMapToID(int id)
{
    m_map->m_blockMouseCombo = true;
    m_map->m_mouseCombo->setCurrentIndex(0);
    m_map->m_blockMouseCombo = false;
    m_map->moveToID(id);
}

void RefractionSeismicWidget::handleNavChanged(int64_t id)
{
    if (m_busy)
        return;
    // The map takes an int, so IDs must stay below 2,147,483,648.
    moveMapToID(static_cast<int>(id));
}

void RefractionSeismicWidget::handleNewID()
{
    // The typed text is read with the bounds 1000 and 100000000 before the map sees it.
    const int id = Tools_Qt::getIntLimits(m_idEdit, 1000, 1000, 100000000);
    moveMapToID(id);
}

void RefractionSeismicWidget::pick_plane_modified()
{
    prepare_navigation_widget();
}

void RefractionSeismicWidget::grouping_next_gather_request()
{
    // The step goes through the navigation list and not straight to the map, so that "next" means
    // the next row of that list.
    m_navWidget->moveToNextRow();
}

void RefractionSeismicWidget::grouping_prior_gather_request()
{
    m_navWidget->moveToPriorRow();
}

// ---- the gather chain ---------------------------------------------------------------------------

void RefractionSeismicWidget::handleMapClicked()
{
    if (m_busy)
        return;
    // A newly loaded gather has its own extent, so the plot must fit its scale again.
    m_rescale = true;
    m_inputGather = m_map->gather();
    // Dead traces are flagged before anything else uses the gather, so the later stages find the
    // flags in place.
    if (m_inputGather)
        Tools_Gather::flagDeadTraces(m_inputGather);
    rememberPicks(m_inputGather);
    m_readTimeLabel->setTextRed(QString::asprintf("Read time %d ms", static_cast<int>(m_merge->m_timeTotal.load())));
    m_pickTimeLabel->setTextRed("");
    // The list follows only a real selection; m_currentID is -1 until there is one.
    if (m_map->m_idSelected)
        m_navWidget->selectID(m_map->m_currentID);
    m_traceCountLabel->setTextBlue(QString::number(m_inputGather ? m_inputGather->traceCount() : 0) + " traces");
    m_idEdit->setText(QString::number(m_map->m_currentID));
    // Comes last because it starts the grouping and processing, which need the new m_inputGather.
    handleNewInputGatherOrModelChanged();
}

void RefractionSeismicWidget::handleNewInputGatherOrModelChanged()
{
    // Without an input gather the grouped and processed gathers stay as they were.
    if (!m_inputGather)
        return;
    // Offset and azimuth are filled in before the grouping widget gets the gather, so that
    // grouping and all later stages can read them.
    Tools_Gather::computeOffsetAndAzimuth(m_inputGather, false);
    m_groupWidget->setGather(m_inputGather);
    m_groupWidget->handleNavigation(m_shotID, m_stationID);
}

void RefractionSeismicWidget::grouping_handle()
{
    // Grouping can change which traces are shown, so the plot is rescaled as for a new gather.
    m_groupGather = m_groupWidget->gather();
    m_rescale = true;
    processGather();
}

void RefractionSeismicWidget::handleStream()
{
    // An edit of the stream works on the same grouped gather, so the user's view is kept. Only the
    // processing is repeated; nothing is read from the merge.
    m_rescale = false;
    processGather();
}

void RefractionSeismicWidget::handleDisplay()
{
    // m_rescale is left alone here, so loadPlot goes by the value that the last gather or stream
    // change set.
    loadPlot();
}

void RefractionSeismicWidget::processGather()
{
    // The run marks again the pick columns it writes; the pick display shows those.
    m_gather = PickerWindowParts::runStream(m_streamEditor, m_groupGather);
    // Picks that wait for a pick write to end are the user's still: shown in the gather made again.
    if (m_waitingPicks)
        m_waitingPicks->lay(m_gather);
    // loadPlot must still run, because it clears the old gather from the plot and the map.
    if (!m_gather) {
        loadPlot();
        return;
    }
    // The stream's delay-time model: the last enabled item that supplies one wins.
    std::shared_ptr<Model_DT> model;
    // There is no break, so a later item replaces an earlier one. If items 1 and 3 supply a model
    // and item 3 is disabled, item 1's model is used.
    for (const auto& editor : m_streamEditor->m_sequence->m_items)
        if (editor->m_enabled && editor->m_item)
            if (auto found = editor->m_item->model_dt())
                model = found;
    // The geometry-correction panel starts from no model at every run, then takes the stream's.
    m_geometryWidget->setModel(nullptr);
    if (model) {
        // The model's geometry goes into the input gather, not the processed one, and the panel
        // gets that gather before it gets the model.
        model->geom_updateGather(m_inputGather, false);
        m_geometryWidget->setGather(m_inputGather);
        m_geometryWidget->setModel(model);
    }
    // Both preparations work on the processed gather, so they are repeated at each run and
    // finished before the panels and the plot use it.
    m_gather->compute_windowed_noise(300);
    m_gather->polarity_prep_traces();
    m_displayWidget->setGather(m_gather);
    m_backgroundWidget->setGather(m_gather);
    loadPlot();
}

void RefractionSeismicWidget::readModelDTAgain()
{
    // A pick version refused (the model saved elsewhere, or its folder held by another run): the
    // stream's model is read again, at once or by the notice once the other run has let go, so
    // that the next choice is made over what its folder holds.
    const std::shared_ptr<Model_DT> model = m_geometryWidget->m_model;
    if (!model) {
        // With no model left there is nothing to read again, so a waiting notice is withdrawn.
        m_readNotice->drop();
        return;
    }
    // If the model cannot be read now, the notice calls this method again later. The panel follows
    // the pick version only after a successful reading.
    if (ModelEditSave::readAgain(this, *m_readNotice, *model, [&](std::string& r) { return model->read_again(r); }))
        m_geometryWidget->followPickVersion();
}

void RefractionSeismicWidget::loadPlot()
{
    // Cleared before the test for a gather, so a stream without a result leaves an empty plot and
    // not the previous gather.
    PickerWindowParts::clearPlot(*m_map, m_gatherPlot);
    if (!m_gather) {
        m_gatherPlot->unzoom();
        return;
    }
    markPlotBands();
    GatherPlotBands::setGather(m_headerTexts, m_gather);
    computePickQC();

    m_wiggles->setEnsemble(m_gather);
    // The highlighted shot and station come from the merge's shared selection, while markPlotBands
    // uses this window's own m_shotID and m_stationID.
    m_wiggles->m_navShotID = m_merge->m_selectedShotID;
    m_wiggles->m_navStationID = m_merge->m_selectedStationID;
    m_displayWidget->prepPR(m_wiggles);
    // The order matters: these resets override what the display panel set, and the background
    // panel then has the last word.
    m_wiggles->m_showExtra = false;
    m_wiggles->m_backgroundBranch = false;
    m_backgroundWidget->prepPR(m_wiggles);
    auto columns = m_streamEditor->m_sharedData->pickColumns();
    m_pickDisplayWidget->setOptions(m_wiggles, true, columns);
    // The same object goes into the base and the overlay, so both layers share one gather and one
    // set of options.
    m_gatherPlot->addRenderable_Base(m_wiggles, 0);
    m_gatherPlot->addRenderable_Overlay(m_wiggles, 0);

    // The shown gather's shots and stations on the map, over its own points.
    auto spider = std::make_shared<PR_GatherSpider>();
    spider->m_ensemble = m_gather;
    // The spider must be in the list before overlays_add, which draws the overlays from it.
    m_map->m_overlays.push_back(spider);
    m_map->overlays_add(true);
    PickerWindowParts::rescaleOrRedraw(m_gatherPlot, m_rescale);
    m_frequencyWidget->m_gather = m_gather;
    // The trace and index belong to the previous gather, so they are dropped before the panel can
    // use them with the new one.
    m_frequencyWidget->m_trace.reset();
    m_frequencyWidget->m_nearestIndex = -9999;
    // A new spectrum is computed at once only with both boxes ticked; otherwise the panel waits
    // for the next request.
    if (m_frequencyWidget->m_useHotKey->isChecked() && m_frequencyWidget->m_useWindow->isChecked())
        m_frequencyWidget->recompute();
    // Last, so that the handlers are set for the plot as it now stands.
    prepareUIH();
}

void RefractionSeismicWidget::frequencyAt(double x, double y)
{
    // The position is stored and the earlier trace dropped before recompute, which must look for
    // the trace at the new place.
    m_frequencyWidget->m_x = x;
    m_frequencyWidget->m_y = y;
    m_frequencyWidget->m_nearestIndex = -9999;
    m_frequencyWidget->m_trace.reset();
    m_frequencyWidget->recompute();
}

void RefractionSeismicWidget::markPlotBands()
{
    // Looping over pointers reaches the window's own two lists; listing the vectors themselves
    // would copy them.
    for (auto* bands : {&m_headerPlots, &m_footerPlots})
        for (auto* band : *bands) {
            band->m_gather = m_gather;
            band->m_shotID = m_shotID;
            band->m_stationID = m_stationID;
            band->update();
        }
}

void RefractionSeismicWidget::repaintGather()
{
    PickerWindowParts::redraw(m_gatherPlot);
}

void RefractionSeismicWidget::handleJustPainted(Painter_CompositeWidget*)
{
    // Repaints the map after each paint of the gather plot. Only the gather plot is connected to
    // this slot, so painting the map does not start another round.
    m_map->m_plot->m_painter->update();
}

void RefractionSeismicWidget::handle_trend_modified()
{
    // A trend that the stream does not use cannot change the shown gather, so the processing is
    // not repeated for it.
    if (PickerWindowParts::streamUsesTrend(m_streamEditor))
        handleStream();
}

void RefractionSeismicWidget::handleDTFinished(QString project, QString)
{
    // Runs of other projects are ignored; the names are compared without regard to case.
    if (project.compare(Utf8::toQt(m_merge->name()), Qt::CaseInsensitive) != 0)
        return;
    std::cout << "RefractionSeismicWidget::handleDTFinished" << std::endl;
    reloadAllModels();
}

void RefractionSeismicWidget::handleVNSFinished(QString project)
{
    if (project.compare(Utf8::toQt(m_merge->name()), Qt::CaseInsensitive) != 0)
        return;
    std::cout << "RefractionSeismicWidget::handleVNSFinished" << std::endl;
    reloadAllModels();
}

void RefractionSeismicWidget::reloadAllModels()
{
    handleModelDT();
    handleModelVNS();
    handleModelAANS();
}

void RefractionSeismicWidget::set_shot_killed(int64_t id, bool killed)
{
    // Both gathers are marked because each is a starting point: grouping begins from the input
    // gather, a stream run from the grouped one. A kill set in only one would be missing after the
    // other was used. The processed gather shows it after the next run.
    Tools_Gather::set_shot_killed(m_inputGather, id, killed);
    Tools_Gather::set_shot_killed(m_groupGather, id, killed);
}

void RefractionSeismicWidget::set_station_killed(int64_t id, bool killed)
{
    // Marks both gathers for the same reason as a shot kill.
    Tools_Gather::set_station_killed(m_inputGather, id, killed);
    Tools_Gather::set_station_killed(m_groupGather, id, killed);
}

// ---- options store ------------------------------------------------------------------------------

std::shared_ptr<DataStore> RefractionSeismicWidget::readOptionsFile()
{
    return PickerOptionsFile::read(m_optionsFile);
}

void RefractionSeismicWidget::options_import_from_storage()
{
    // Replaces the store in memory with the file's contents. The result is used without a test, so
    // the reader must always return a store.
    m_options = readOptionsFile();
    PickerOptionsFile::readPanels(*m_options, m_backgroundWidget, m_pickDisplayWidget, m_displayWidget);
    // The subtree names are keys in the file; changing one would lose the options already stored
    // under it.
    m_navWidget->readOptionsFromStore(m_options->tree_get("m_navWidget"));
    m_groupWidget->readOptionsFromStore(m_options->tree_get("m_groupWidget"));
    PickerOptionsFile::write(m_optionsFile, m_options);
}

void RefractionSeismicWidget::options_save_to_storage()
{
    // Without a store there is nothing to save into, so the first call reads one and leaves saving
    // to the next tick of the timer.
    if (!m_options) {
        options_import_from_storage();
        return;
    }
    PickerOptionsFile::savePanels(*m_options, m_backgroundWidget, m_pickDisplayWidget, m_displayWidget);
    m_navWidget->saveOptionsToStore(m_options->tree_get("m_navWidget"));
    m_groupWidget->saveOptionsToStore(m_options->tree_get("m_groupWidget"));
    PickerOptionsFile::write(m_optionsFile, m_options);
}

void RefractionSeismicWidget::handleTimer()
{
    options_save_to_storage();
}

// ---- slots kept for the interface; they do nothing ----------------------------------------------

void RefractionSeismicWidget::handle_app_polarity_flipped() {}
void RefractionSeismicWidget::searchStation() {}
void RefractionSeismicWidget::handleMoved(int64_t) {}
void RefractionSeismicWidget::pick_copy() {}
void RefractionSeismicWidget::reloadPickCombo() {}
// createWidget calls this near its end, with m_busy still set, so a gather selected from here
// would not be loaded.
void RefractionSeismicWidget::setMapModel() {}
void RefractionSeismicWidget::computeFold() {}
void RefractionSeismicWidget::exportBinaryGather() {}
void RefractionSeismicWidget::exportBinaryGather_all() {}
void RefractionSeismicWidget::exportBinaryGather_shot() {}
void RefractionSeismicWidget::exportBinaryGather_moveout() {}
void RefractionSeismicWidget::handleModelDT() {}
void RefractionSeismicWidget::handleModelVNS() {}
void RefractionSeismicWidget::handleModelAANS() {}
// Clicks on the gather plot arrive here through m_clickUIH and have no effect.
void RefractionSeismicWidget::handleMouseClick(UIH*) {}
void RefractionSeismicWidget::exportSegy() {}
void RefractionSeismicWidget::sorvane_defaults_all() {}
// loadPlot calls this for every gather it draws, display changes included, so work placed here is
// repeated often.
void RefractionSeismicWidget::computePickQC() {}
void RefractionSeismicWidget::handlePicksChanged(QByteArray) {}

} // namespace Velmora
