/*
 * Shows shot or station stacks as gathers beside a map, with panels to group, process, pick and
 * save them. Choosing a stack saves the picks of the one before, opens its tables, copies the
 * merge's kill flags into them and rebuilds the column lists, the map and the groups. The selected
 * group is read into m_loadedGather, a clone of it passes through the processing flow into
 * m_gather, and that is drawn in the plot and as a spider over the map. Map clicks and a dragged
 * guide line lead into the same loading. Handlers that test m_busy return at once while the window
 * is built or the group list is refilled.
 */
#include "Refraction/ShotReceiverStackWidget.h"

#include "DelayTime/CallTrace.h"
#include "DelayTime/Model_DT.h"
#include "Gather/Gather.h"
#include "Gather/Picker.h"
#include "Gather/Tools_Gather.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/GatherPlot_HeaderWidget.h"
#include "Graphics/GatherText_HeaderWidget.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_GatherSpider.h"
#include "Graphics/PR_LineSegment.h"
#include "Graphics/PR_Table.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/PickerHotKeyWidget.h"
#include "Graphics/PolyLineUIH.h"
#include "Project/IPC_Controller.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ColorPicker.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/GroupBoxLayoutWidget.h"
#include "Shared/PickDisplayWidget.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Numerics/IndexSorter_Double_Double.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Stack/ShotStationStackManager.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"
#include "Stream/StreamSharedData.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QListWidget>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <iostream>

namespace Velmora {

namespace {

// Moves made by the program, not the user: no change signal reaches the window meanwhile.
void selectRow(QListWidget* list, int row)
{
    // The earlier blocking state is put back rather than simply switched off, so a caller that had
    // already blocked the list keeps it blocked.
    const bool blocked = list->blockSignals(true);
    list->setCurrentRow(row);
    list->blockSignals(blocked);
}

} // namespace

// Builds the panels, then the two plots, and only at the end loads a stack. Both the merge and the
// model may be null: without a merge no stream file is named and no kill signals are connected,
// and without a model the list of stacks stays empty.
ShotReceiverStackWidget::ShotReceiverStackWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge)), m_model(std::move(model))
{
    m_busy = true;
    m_wigglesPR = std::make_shared<PR_Wiggles>();
    // Has to be filled before the panels are built, because they pass these names to their combos
    // and to the pick display. The position in this list is also the index in those combos.
    m_pickNames = {"Pick_Stack", "Pick_CrossCorr", "Pick_Threshhold", "Pick_NearestTime"};

    auto* tabs = new QTabWidget;
    QWidget* stackPanel = buildStackPanel();
    QWidget* groupingPanel = buildGroupingPanel();
    QWidget* modelPanel = buildModelPanel();
    QWidget* batchPanel = buildBatchPanel();
    m_streamEditor = new StreamEditorWidget();
    m_streamEditor->m_sharedData->m_merge = m_merge;
    if (m_merge)
        m_streamEditor->setFileName(m_merge->path_sub("Streams") + "/ShotStationStackPicker.stream");
    // Connected after the file name is set. handleStream goes straight to processGather, which
    // does not test m_busy and uses the display options, the spider and both plots, none of which
    // exist yet.
    connect(m_streamEditor, &StreamEditorWidget::changed, this, &ShotReceiverStackWidget::handleStream);
    m_hotKeys = new PickerHotKeyWidget(m_merge);
    // Stack times are lags about zero: the keys pick on both sides of it.
    m_hotKeys->m_picker->m_fromTimeZero = false;
    connect(m_hotKeys, &PickerHotKeyWidget::hotKeysChanged, this, &ShotReceiverStackWidget::prepareUIH);
    m_displayOptions = new GatherDisplayWidget(false);
    m_displayOptions->m_colorPos->m_color = QColor(0, 0, 0);
    m_displayOptions->m_wiggleOverlap->setText(QString::number(2.0, 'g', 6));
    // Stacks are drawn in the order the stack delivers them.
    m_displayOptions->m_noSort = true;
    // Connected after the presets above for the same reason: loadPlot does not test m_busy, and
    // the plots it clears are made further down.
    connect(m_displayOptions, &GatherDisplayWidget::changed, this, &ShotReceiverStackWidget::loadPlot);
    m_displayOptions->addStretch(10);

    Tools_Qt::addTab(tabs, stackPanel, QIcon(":Images/Gear.png"), "", "Select plane, branch, visible picks");
    Tools_Qt::addTab(tabs, groupingPanel, QIcon(":Images/User group.png"), "", "Gather grouping options");
    Tools_Qt::addTab(tabs, modelPanel, QIcon(":Images/Up.png"), "", "Update delay time model with picks");
    Tools_Qt::addTab(tabs, batchPanel, QIcon(":Images/73.png"), "", "Batch picking");
    Tools_Qt::addTab(tabs, m_streamEditor, QIcon(":Images/61.png"), "", "Processing flow");
    tabs->addTab(m_hotKeys, QIcon(":Images/Pointer.png"), "");
    tabs->addTab(m_displayOptions, QIcon(":Images/Wiggles.png"), "");

    addWidget(tabs);
    addWidget(buildMiddlePane());
    addWidget(buildRightPane());
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
    setStretchFactor(2, 0);

    // The flag must be down before this call, or reloadComboStack would return at once and the
    // window would open without a stack. By now the plots and combos that loading a stack touches
    // are all in place.
    m_busy = false;
    reloadComboStack();

    if (m_merge) {
        connect(m_merge.get(), &Program_Merge::signal_shot_killed, this, &ShotReceiverStackWidget::handle_shot_killed);
        connect(m_merge.get(), &Program_Merge::signal_station_killed, this,
                &ShotReceiverStackWidget::handle_station_killed);
        connect(m_merge.get(), &Program_Merge::signal_shots_killed, this, &ShotReceiverStackWidget::handle_shots_killed);
        connect(m_merge.get(), &Program_Merge::signal_stations_killed, this,
                &ShotReceiverStackWidget::handle_stations_killed);
        connect(m_merge.get(), &Program_Merge::signal_database_modified, this,
                &ShotReceiverStackWidget::handle_database_modified);
    }
    connect(&IPC_Controller::singleton(), &IPC_Controller::ipc_jobfinished, this,
            &ShotReceiverStackWidget::handle_job_finished);
}

ShotReceiverStackWidget::~ShotReceiverStackWidget() = default;

// ---- layout -----------------------------------------------------------------------------------

QWidget* ShotReceiverStackWidget::buildStackPanel()
{
    // The first stack is not loaded from here: checking a radio button may call handlePlane, but
    // m_busy is set and there is no stack yet, so it returns.
    auto* panel = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    auto* selection = panel->addGroupBox(0, "Stack selection and creation", new QHBoxLayout, 2, 2);
    m_stackCombo = selection->addComboStringList(10, this, SLOT(handleComboStack()));
    selection->addPushButton("Reload", 0, this, SLOT(reloadComboStack()));
    selection->addPushButton("New stacks", 0, this, SLOT(generateNewStacks()));
    auto* plane = panel->addGroupBox(0, "Select plane", new QHBoxLayout, 2, 2);
    m_showShots = plane->addRadioButton("Show shots", 0, this, SLOT(handlePlane()));
    m_showStations = plane->addRadioButton("Show stations", 0, this, SLOT(handlePlane()));
    plane->addStretch(10);
    m_showShots->setChecked(true);
    auto* status = panel->addGroupBox(0, "Pick status", new QHBoxLayout, 2, 2);
    m_pickStatus = status->addColorLabel("", 10, Qt::AlignLeft);
    m_savePicks = status->addPushButton("Save picks", 0, this, SLOT(savePicks()));
    // Disabled until there are picks to save; savePicks and a change of stack disable it again.
    m_savePicks->setEnabled(false);
    m_geometryLine = panel->addColorLabel("", 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_pickDisplay = new PickDisplayWidget(m_pickNames, true);
    connect(m_pickDisplay, &PickDisplayWidget::changed, this, &ShotReceiverStackWidget::loadPlot);
    panel->addWidget(m_pickDisplay, 0);
    panel->addStretch(10);
    Tools_Qt::fontResize(panel, -1, true);
    Tools_Qt::fontResize(m_pickStatus, 2, false);
    return panel;
}

// The fields for all three methods are shown together and share one slot, handleGroupMethod, which
// enables those of the chosen method and rebuilds the list of groups.
QWidget* ShotReceiverStackWidget::buildGroupingPanel()
{
    auto* panel = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutWidget* grid = panel->addGridLayoutWidget(0, 3, 3);
    m_groupMethod = grid->addLabelComboStringList("Grouping method", 0, this, SLOT(handleGroupMethod()));
    // The order of these labels fixes the numbers that groupMethod() returns: 0 groups by column,
    // 1 by count, 2 by guide line. The tests on the method in the rest of the class rely on it, so
    // a new method belongs at the end.
    QStringList methods{"Group by column", "Group by count", "Use guide line"};
    m_groupMethod->insertList(methods);
    m_groupColumn = grid->addLabelComboStringList("Group by column: column", 1, this, SLOT(handleGroupMethod()));
    m_groupSort = grid->addLabelComboStringList("Group by column: sort", 2, this, SLOT(handleGroupMethod()));
    m_countSort1 = grid->addLabelComboStringList("Group by count: sort column #1", 3, this, SLOT(handleGroupMethod()));
    m_countSort2 = grid->addLabelComboStringList("Group by count: sort column #2", 4, this, SLOT(handleGroupMethod()));
    m_groupCount = grid->addLabelLineEdit("Group by count: group count", "100", 5, this, SLOT(handleGroupMethod()));
    m_lineRadius =
        grid->addLabelLineEdit("Guide line acceptance radius (ft/m)", "500", 6, this, SLOT(handleGroupMethod()));
    m_groupList = new QListWidget;
    panel->addWidget(m_groupList, 10);
    // A row chosen by the user loads its group through this signal. Rows set by the program go
    // through selectRow, which blocks it, so that the caller decides when to load.
    connect(m_groupList, &QListWidget::currentRowChanged, this, &ShotReceiverStackWidget::handleListWidget);
    return panel;
}

QWidget* ShotReceiverStackWidget::buildModelPanel()
{
    auto* panel = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    panel->addSpacing(10);
    auto* update = panel->addGroupBox(0, "Model delay time update", new QVBoxLayout, 3, 3);
    update->addColorLabel("", 0, Qt::AlignCenter)->setTextRed("NOTE - Model delay times are NOT updated automatically!");
    // By the formula in this label, 50 percent and a pick of 8 would add 4 to the stack's delay
    // time.
    update->addColorLabel("<font color=blue>Model DT = Stack DT + 0.01 * Percent * Pick</font>", 0, Qt::AlignCenter);
    GridLayoutWidget* grid = update->addGridLayoutWidget(0, 3, 3);
    // The percentage and the version name no slot, so editing them starts nothing; the update is
    // run by the button.
    m_updatePercent = grid->addLabelLineEdit("Update percentage", "50", 0, nullptr, nullptr);
    m_updatePickVersion = grid->addLabelComboStringList("Pick version", 1, m_pickNames, nullptr, nullptr);
    update->addPushButton("Update model delay times", 2, this, SLOT(updateModelDelayTimes()));
    panel->addSpacing(10);
    auto* polarity = panel->addGroupBox(0, "Model polarity update", new QVBoxLayout, 3, 3);
    polarity->addColorLabel("", 0, Qt::AlignCenter)->setTextRed("NOTE - Model polarities are NOT updated automatically!");
    polarity->addPushButton("Update model polarities", 3, this, SLOT(updateModelPolarities()));
    panel->addStretch(10);
    return panel;
}

// The batch tools each have their own fields and button. The fields name no slot, so values can be
// changed freely and take part only when a button is pressed.
QWidget* ShotReceiverStackWidget::buildBatchPanel()
{
    auto* panel = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    panel->addPushButton("Interpolate shot picks times from station pick times", 0, this,
                         SLOT(interpolatePicks_ShotUsingStation()));
    panel->addPushButton("Interpolate station picks times from shot pick times", 0, this,
                         SLOT(interpolatePicks_StationUsingShot()));
    panel->addSpacing(20);
    QStringList events;
    events << Utf8::toQt(Picker::getPickEventStringList());
    auto* threshold = panel->addGroupBox(0, "Threshold picks", new QHBoxLayout, 3, 3);
    threshold->addLabel("Threshold", 0, Qt::AlignLeft);
    m_threshold = threshold->addLineEdit("0.8", 2, nullptr, nullptr);
    m_thresholdEvent = threshold->addComboStringList(2, nullptr, nullptr);
    m_thresholdEvent->insertList(events);
    threshold->addPushButton("Compute picks", 0, this, SLOT(computeThresholdPicks()));
    auto* nearest = panel->addGroupBox(0, "Pick event nearest time", new QHBoxLayout, 3, 3);
    nearest->addLabel("Time (ms)", 0, Qt::AlignLeft);
    m_nearestTime = nearest->addLineEdit("0.0", 2, nullptr, nullptr);
    m_nearestEvent = nearest->addComboStringList(2, nullptr, nullptr);
    m_nearestEvent->insertList(events);
    nearest->addPushButton("Compute picks", 0, this, SLOT(computeNearestTimePicks()));
    auto* correlation = panel->addGridLayoutGroupBox("Compute picks using trace/stack cross correlation", 0, 3, 3);
    m_corner = correlation->addLabelLineEdit("Corner (ms)", "5", 0, nullptr, nullptr);
    correlation->addPushButton("Compute picks", 1, 1, this, SLOT(computeCrossCorrelationPicks()));
    panel->addSpacing(20);
    auto* smoothing = panel->addGridLayoutGroupBox("Pick smoothing, outlier editor", 0, 3, 3);
    m_outlierRadius = smoothing->addLabelLineEdit("Outlier smoothing radius", "5000", 0, nullptr, nullptr);
    m_outlierTime = smoothing->addLabelLineEdit("Outlier time (ms)", "50", 1, nullptr, nullptr);
    m_smoothRadius = smoothing->addLabelLineEdit("Smoothing radius", "1000", 2, nullptr, nullptr);
    m_smoothPickVersion = smoothing->addLabelComboStringList("Pick version", 3, m_pickNames, nullptr, nullptr);
    // Indices start at zero, so 1 preselects "Pick_CrossCorr", the second entry of m_pickNames.
    // Reordering that list would change this preset.
    m_smoothPickVersion->setCurrentIndex(1);
    smoothing->addPushButton("Modify picks", 4, 1, this, SLOT(outlierSmooth()));
    panel->addStretch(10);
    return panel;
}

QWidget* ShotReceiverStackWidget::buildMiddlePane()
{
    auto* pane = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    BoxLayoutWidget* row = pane->addHorizontalBoxLayoutWidget(0, 0, 3);
    row->addLabel("Pick this version", 0, Qt::AlignLeft);
    m_pickVersion = row->addComboStringList(0, nullptr, nullptr);
    m_pickVersion->setMinimumWidth(120);
    QStringList picks;
    picks << Utf8::toQt(m_pickNames);
    m_pickVersion->insertList(picks);
    row->addStretch(10);
    QPushButton* kills = row->addPushButton("Kill status", 0, nullptr, nullptr);
    auto* menu = new QMenu(kills);
    Tools_Qt::action(menu, "Unkill shots/stations on current gather", this, SLOT(unkill_current_gather()));
    Tools_Qt::action(menu, "Unkill all shots", this, SLOT(unkill_all_shots()));
    Tools_Qt::action(menu, "Unkill all stations", this, SLOT(unkill_all_stations()));
    kills->setMenu(menu);

    m_gatherPlot = new Painter_CompositeWidget(nullptr, false, true, 1000);
    pane->addWidget(m_gatherPlot, 10);
    connect(m_gatherPlot, &Painter_CompositeWidget::justPainted, this, &ShotReceiverStackWidget::handleJustPainted);
    // Two plot bands and three text bands are kept in lists as well as added to the plot, because
    // loadPlot has to hand each of them the new gather. The middle text band fades from a green
    // tint, its neighbours from a blue-green one.
    for (int k = 0; k < 2; ++k) {
        auto* band = new GatherPlot_HeaderWidget(60);
        m_plotHeaders.push_back(band);
        m_gatherPlot->addHeaderWidget(band);
    }
    for (int k = 0; k < 3; ++k) {
        auto* band = new GatherText_HeaderWidget(24);
        band->setFadeColors(k == 1 ? QColor(200, 255, 200) : QColor(200, 255, 255), QColor(255, 255, 255));
        m_textHeaders.push_back(band);
        m_gatherPlot->addHeaderWidget(band);
    }
    // The handlers are created and connected once and then reused. clearUIH only takes them off
    // the plot, so the connections survive; a handler made anew would need connecting again.
    m_clickUIH = std::make_shared<MouseClickUIH>();
    m_moveUIH = std::make_shared<MouseMoveUIH>();
    m_keyUIH = std::make_shared<KeyClickUIH>();
    m_polyUIH = std::make_shared<PolyLineUIH>();
    connect(m_clickUIH.get(), &UIH::userEvent, this, &ShotReceiverStackWidget::handleMouseClick);
    connect(m_moveUIH.get(), &UIH::userEvent, this, &ShotReceiverStackWidget::handleMouseMove);
    connect(m_keyUIH.get(), &UIH::userEvent, this, &ShotReceiverStackWidget::handleKeyClick);
    connect(m_polyUIH.get(), &UIH::userEvent, this, &ShotReceiverStackWidget::handlePolyLine);
    return pane;
}

// The renderers and map handlers are made once here and filled later. The spider and the table
// renderers start without data: processGather gives the spider its gather, and reloadMapPlot gives
// the renderers their tables.
QWidget* ShotReceiverStackWidget::buildRightPane()
{
    auto* pane = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    BoxLayoutWidget* row = pane->addHorizontalBoxLayoutWidget(0, 0, 0);
    auto* options = new GridLayoutGroupBox("Options", 3, 3);
    row->addWidget(options, 5);
    row->addStretch(2);
    m_colourCombo = options->addLabelComboStringList("Color scale", 0, this, SLOT(reloadMapPlot()));
    m_dotSize = options->addLabelLineEdit("Dot size", "3", 1, this, SLOT(reloadMapPlot()));
    m_showOverlay = options->addCheckBox("Show overlay", 2, 1, this, SLOT(reloadMapPlot()));
    m_showOverlay->setChecked(true);
    m_mapPlot = new Painter_CompositeWidget(nullptr, true, false, 1001);
    pane->addWidget(m_mapPlot, 10);
    m_mapClickUIH = std::make_shared<MouseClickUIH>();
    m_mapLineUIH = std::make_shared<LineDragUIH>();
    connect(m_mapClickUIH.get(), &UIH::userEvent, this, &ShotReceiverStackWidget::handleMouseClick_Map);
    connect(m_mapLineUIH.get(), &UIH::userEvent, this, &ShotReceiverStackWidget::handleLineDrag_Map);
    m_spiderPR = std::make_shared<PR_GatherSpider>();
    m_shotsPR = std::make_shared<PR_Table>();
    m_stationsPR = std::make_shared<PR_Table>();
    return pane;
}

// ---- plane and stacks -------------------------------------------------------------------------

bool ShotReceiverStackWidget::shotPlane() const
{
    // Anything other than a checked "Show stations" counts as the shot plane, so there is always
    // exactly one plane.
    return !m_showStations->isChecked();
}

int ShotReceiverStackWidget::groupMethod() const
{
    return m_groupMethod->currentIndex();
}

// Returns null while no stack is open; callers check m_stack first and then use the result
// directly.
std::shared_ptr<Table> ShotReceiverStackWidget::planeTable() const
{
    if (!m_stack)
        return nullptr;
    return shotPlane() ? m_stack->m_shotTable : m_stack->m_stationTable;
}

// An empty string stands for no model, and reloadComboStack then lists nothing instead of
// searching a folder.
std::string ShotReceiverStackWidget::stackFolder() const
{
    return m_model ? m_model->path_sub("ShotStationStacks") : std::string();
}

// Lists only the subfolders that hold a stacks.data file, so a folder without one is not offered.
// It then goes through handleComboStack, which saves the picks of the open stack before opening
// one again.
void ShotReceiverStackWidget::reloadComboStack()
{
    if (m_busy)
        return;
    const std::string folder = stackFolder();
    std::vector<std::string> names;
    if (!folder.empty())
        for (const auto& name : QuandorFileSystem::singleton().subdirs(folder))
            if (QuandorFileSystem::singleton().file_exists(folder + "/" + name + "/stacks.data"))
                names.push_back(name);
    m_stackCombo->insertList(names);
    handleComboStack();
}

// Any finished job may have made new stacks, so the list is read again whichever job it was.
void ShotReceiverStackWidget::handle_job_finished(std::shared_ptr<DataStore>)
{
    reloadComboStack();
}

void ShotReceiverStackWidget::handleComboStack()
{
    if (m_busy)
        return;
    // m_stack is still the stack being left, so its picks must be written before the pointer is
    // replaced or cleared below.
    savePicks();
    if (m_stackCombo->count() == 0) {
        m_stack = nullptr;
        return;
    }
    m_savePicks->setEnabled(false);
    m_pickStatus->setText("");
    const std::string name = Utf8::toStd(m_stackCombo->currentText());
    const std::string folder = stackFolder() + "/" + name;
    // A stack whose tables repeat an ID has no lookups: refused, with the repeat named.
    std::string refusal;
    // A failed open leaves no stack at all rather than the former one, so the combo and the data
    // never disagree. The refusal is escaped because a message box may take text with markup for
    // rich text.
    auto stack = ShotStationStackManager::open(folder, refusal);
    if (!stack) {
        m_stack = nullptr;
        QMessageBox::warning(nullptr, "Cannot open stack", Utf8::toQt(refusal).toHtmlEscaped());
        return;
    }
    m_stack = stack;
    // The flags are copied and the picks clipped before handlePlane, since that call already reads
    // the tables to build the map and the first gather.
    update_all_kill_flags();
    clipAll(m_stack->m_shotTable);
    clipAll(m_stack->m_stationTable);
    m_groupColumn->tryToSelect("LineNumber");
    handlePlane();
}

// Applied to picks after a stack is opened and before it is saved, with limits of -800 and 800.
// The column names repeat m_pickNames, so a new pick version has to be added here and in the
// overload for gathers. Columns a table lacks are skipped.
void ShotReceiverStackWidget::clipAll(std::shared_ptr<Table> table)
{
    if (!table)
        return;
    for (const char* column : {"Pick_Stack", "Pick_CrossCorr", "Pick_Threshhold", "Pick_NearestTime"})
        if (table->column_exists(column))
            table->column_clip(column, -800, 800, 0);
}

// The gather's copy of the picks is limited more widely, at -1000 and 1000, and under both the
// shot and the station headers whichever plane is shown.
void ShotReceiverStackWidget::clipAll(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return;
    for (const char* column : {"Pick_Stack", "Pick_CrossCorr", "Pick_Threshhold", "Pick_NearestTime"}) {
        gather->header_clip("Shot", column, -1000, 1000, 0, false);
        gather->header_clip("Station", column, -1000, 1000, 0, false);
    }
}

// Clips both tables, not just that of the visible plane, and saves them together. Besides the
// button, handleComboStack calls it, so it must cope with no stack being open.
void ShotReceiverStackWidget::savePicks()
{
    if (!m_stack)
        return;
    clipAll(m_stack->m_shotTable);
    clipAll(m_stack->m_stationTable);
    m_stack->saveTables();
    m_savePicks->setEnabled(false);
    m_pickStatus->setText("");
}

// The stack's tables carry their own "Killed" column, which is overwritten from the merge's
// geometry tables. Without this copy, kills made since the stack was built would not show here.
void ShotReceiverStackWidget::update_all_kill_flags()
{
    if (!m_stack || !m_merge)
        return;
    m_stack->m_shotTable->column_copy("Killed", m_merge->geometry_Shot());
    m_stack->m_stationTable->column_copy("Killed", m_merge->geometry_Station());
}

void ShotReceiverStackWidget::handle_database_modified()
{
    update_all_kill_flags();
    handlePlane();
}

// The column lists come first, because the map reads its colour column from them and the grouping
// its columns. The shot and the station table can have different columns, so all of this is
// repeated when the plane changes.
void ShotReceiverStackWidget::handlePlane()
{
    if (m_busy || !m_stack)
        return;
    reloadColumnCombos();
    reloadMapPlot();
    handleGroupMethod();
}

void ShotReceiverStackWidget::reloadColumnCombos()
{
    if (!m_stack)
        return;
    prepPicker();
    std::vector<std::string> names = planeTable()->column_names();
    // The names are sorted for the combos only; the table keeps its own column order. Refilling
    // resets the grouping to line and point numbers.
    std::sort(names.begin(), names.end());
    for (ComboStringList* combo : {m_colourCombo, m_groupColumn, m_groupSort, m_countSort1, m_countSort2})
        combo->insertList(names);
    m_groupColumn->tryToSelect("LineNumber");
    m_groupSort->tryToSelect("PointNumber");
}

// ---- groups -----------------------------------------------------------------------------------

void ShotReceiverStackWidget::handleGroupMethod()
{
    if (m_busy || !m_stack)
        return;
    // Set while the group list is cleared and filled: the row changes this causes would otherwise
    // call loadGather with the list and m_groupValues out of step.
    m_busy = true;
    m_groupList->clear();
    m_groupValues.clear();
    const int method = groupMethod();
    m_lineRadius->setEnabled(method == 2);
    m_groupColumn->setEnabled(method == 0);
    m_groupSort->setEnabled(method == 0);
    m_countSort1->setEnabled(method == 1);
    m_countSort2->setEnabled(method == 1);
    m_groupCount->setEnabled(method == 1);
    if (method == 2 && !m_guideLine)
        QMessageBox::information(nullptr, "Guide line picking",
                                 QString("Define a guide line by left-clicking and dragging\n") + " on the map at right");
    if (method == 0) {
        // One list entry is added for each value in the same order, so a row number serves as the
        // index into m_groupValues. loadGather and the map click both depend on that.
        m_groupValues = planeTable()->uniqueValuesList(Utf8::toStd(m_groupColumn->currentText()));
        for (int64_t v : m_groupValues)
            m_groupList->addItem(QString::number(v));
    } else if (method == 1) {
        const std::string c1 = Utf8::toStd(m_countSort1->currentText());
        const std::string c2 = Utf8::toStd(m_countSort2->currentText());
        // The sorted order is kept in m_sorter, because loading a group and finding a clicked
        // point both need it after this method has ended.
        m_sorter = shotPlane() ? m_stack->sort_shot(c1, c2) : m_stack->sort_station(c1, c2);
        prepGroupCount();
    }
    std::cout << " ShotReceiverStackWidget::handleGroupMethod() 3 " << std::endl;
    // The guide line method has no groups to list, but loadGather returns when the list is empty.
    // The one placeholder entry lets it get as far as the guide line.
    if (m_groupList->count() > 0)
        selectRow(m_groupList, 0);
    else if (method == 2)
        m_groupList->addItem("Guide line instructions");
    // Cleared before the load, as loadGather would return at once while it is set.
    m_busy = false;
    reloadMapPlot();
    loadGather();
}

// Adds one label for each block of rows, numbered from 1. With 250 rows and a count of 100 these
// are "1 - 100", "101 - 200" and "201 - 300"; the last may run past the table. With 200 rows the
// loop stops after the second, so no empty group is listed.
void ShotReceiverStackWidget::prepGroupCount()
{
    if (!m_stack || !m_sorter)
        return;
    const int count = Tools_Qt::getIntLimits(m_groupCount, 100, 10, 2000);
    const int64_t rows = int64_t((shotPlane() ? m_stack->m_shotTable : m_stack->m_stationTable)->row_count());
    if (rows <= 0)
        return;
    for (int64_t b = 0;; b += count) {
        m_groupList->addItem(QString::asprintf("%d - %d", int(b + 1), int(b + count)));
        if (b + count >= rows)
            break;
    }
}

void ShotReceiverStackWidget::handleListWidget(int)
{
    loadGather();
}

// Selecting the row sends no signal, so the load is called here once, even if the row was current
// already.
void ShotReceiverStackWidget::loadGroupRow(int row)
{
    selectRow(m_groupList, row);
    loadGather();
}

// Reads the chosen group from the stack by the current method. m_loadedGather is cleared first, so
// a method that is not ready, such as a guide line not yet drawn, cannot pass on the gather of
// another group.
void ShotReceiverStackWidget::loadGather()
{
    if (m_busy || !m_stack || m_groupList->count() == 0)
        return;
    m_loadedGather = nullptr;
    const int method = groupMethod();
    const int row = m_groupList->currentRow();
    if (method == 2 && m_guideLine) {
        bool ok = false;
        // Text that is not a number counts as a radius of 0.
        double distance = m_lineRadius->text().toDouble(&ok);
        if (!ok)
            distance = 0;
        m_loadedGather = shotPlane() ? m_stack->gather_shot_line(m_guideLine, distance)
                                     : m_stack->gather_station_line(m_guideLine, distance);
    } else if (method == 1 && m_sorter) {
        const int count = Tools_Qt::getIntLimits(m_groupCount, 100, 10, 200000);
        // Rows count from zero in sorted order: row 2 with a count of 100 starts at 200, which is
        // the first entry of the group labelled "201 - 300".
        const int64_t first = int64_t(row) * count;
        m_loadedGather = shotPlane() ? m_stack->gather_shot_sort(m_sorter, first, count)
                                     : m_stack->gather_station_sort(m_sorter, first, count);
    } else if (method == 0) {
        Errors::ok(size_t(m_groupList->count()) == m_groupValues.size(), "Counts?", __LINE__, "ShotReceiverStackWidget.cpp");
        const std::string column = Utf8::toStd(m_groupColumn->currentText());
        const std::string sort = Utf8::toStd(m_groupSort->currentText());
        // A list without a current row reports -1, which must be caught before the cast to size_t
        // turns it into a huge index.
        if (row < 0 || size_t(row) >= m_groupValues.size()) {
            Errors::handle("Bad row", __LINE__, "ShotReceiverStackWidget.cpp");
            return;
        }
        m_loadedGather = shotPlane() ? m_stack->gather_shot_column(column, sort, m_groupValues[size_t(row)])
                                     : m_stack->gather_station_column(column, sort, m_groupValues[size_t(row)]);
    }
    if (!m_loadedGather)
        return;
    Tools_Gather::flagDeadTraces(m_loadedGather);
    // Done on the loaded gather before it is cloned, so each later run of the processing flow
    // starts from limited picks and flagged traces.
    clipAll(m_loadedGather);
    processGather();
}

void ShotReceiverStackWidget::handleStream()
{
    processGather();
}

// Works on a clone, so m_loadedGather stays as it was read. A change of the processing flow can
// then be applied afresh without reading the stack again and without stacking one flow on the
// result of another.
void ShotReceiverStackWidget::processGather()
{
    m_gather = nullptr;
    if (m_loadedGather)
        m_gather = m_streamEditor->m_sequence->processGather(m_loadedGather->clone());
    m_displayOptions->setGather(m_gather);
    m_spiderPR->m_ensemble = m_gather;
    loadPlot();
}

// Redraws the gather from nothing: renderers and handlers are taken off both layers first, or each
// call would add them again. With no gather it stops there, leaving an empty plot that takes no
// picking events.
void ShotReceiverStackWidget::loadPlot()
{
    m_gatherPlot->m_painter->clearRenderables_Base();
    m_gatherPlot->clearRenderables_Overlay();
    m_mapPlot->clearRenderables_Overlay();
    m_gatherPlot->clearUIH();
    if (!m_gather) {
        m_gatherPlot->unzoom();
        return;
    }
    // The bands keep their own pointer to the gather, so each has to be given the new one along
    // with the wiggles.
    for (auto* band : m_plotHeaders)
        band->m_gather = m_gather;
    for (auto* band : m_textHeaders)
        band->m_gather = m_gather;
    m_wigglesPR->setEnsemble(m_gather);
    const std::string table = shotPlane() ? "Shot" : "Station";
    m_displayOptions->prepPR(m_wigglesPR);
    auto flags = m_streamEditor->m_sharedData->pickColumns();
    m_pickDisplay->setOptions(table, m_wigglesPR, true, flags);
    m_gatherPlot->addRenderable_Base(m_wigglesPR, 0);
    m_gatherPlot->addRenderable_Overlay(m_wigglesPR, 0);
    m_spiderPR->m_ensemble = m_gather;
    // The spider goes into the overlay of the map, which this method clears and fills, while
    // reloadMapPlot looks after the base layer. A new gather therefore needs no rebuild of the
    // map's points.
    m_mapPlot->addRenderable_Overlay(m_spiderPR, 1000);
    m_gatherPlot->setScaleMethod(2);
    m_gatherPlot->unzoom();
    m_mapPlot->m_painter->update();
    // Comes last, since the handlers were removed at the top and are added only once there is a
    // gather to act on.
    prepareUIH();
}

// ---- map --------------------------------------------------------------------------------------

void ShotReceiverStackWidget::reloadMapPlot()
{
    // Rebuilds the base layer and the handlers only, leaving the overlay with the current spider
    // alone.
    m_mapPlot->m_painter->clearRenderables_Base();
    m_mapPlot->clearUIH();
    if (!m_stack) {
        m_mapPlot->unzoom();
        return;
    }
    const QString colour = m_colourCombo->currentText();
    const int size = Tools_Qt::getIntLimits(m_dotSize, 3, 3, 15);
    // Both tables are given their colour column and dot size, but only the renderer of the shown
    // plane is added to the plot below.
    for (const auto& [pr, table] : {std::pair{m_stationsPR, m_stack->m_stationTable}, std::pair{m_shotsPR, m_stack->m_shotTable}}) {
        pr->m_colorByColumn = true;
        pr->m_markerSize = size;
        pr->m_xColumn = "Easting";
        pr->m_yColumn = "Northing";
        pr->m_colorColumn = colour;
        pr->setTable(table);
    }
    m_mapPlot->addRenderable_Base(shotPlane() ? m_shotsPR : m_stationsPR, 0);
    // A spider in the base layer draws nothing; the one that shows is the overlay's.
    if (m_showOverlay->isChecked())
        m_mapPlot->addRenderable_Base(m_spiderPR, 0);
    const int method = groupMethod();
    // The guide line method takes drags and the other two take clicks, so only one of the two
    // handlers is on the map at a time. handleGroupMethod calls this method to swap them.
    m_mapPlot->addUIH(method == 2 ? std::static_pointer_cast<UIH>(m_mapLineUIH)
                                  : std::static_pointer_cast<UIH>(m_mapClickUIH));
    if (method == 2 && m_guideLine)
        m_mapPlot->addRenderable_Base(std::make_shared<PR_LineSegment>(m_guideLine->m_x1, m_guideLine->m_y1,
                                                                      m_guideLine->m_x2, m_guideLine->m_y2,
                                                                      QColor(255, 0, 0), 1.0f),
                                      0);
    m_mapPlot->m_hAxis->m_title = "Easting";
    m_mapPlot->m_vAxis->m_title = "Northing";
    m_mapPlot->m_colorWidget->m_title = colour;
    m_mapPlot->setScaleMethod(0);
    m_mapPlot->unzoom();
}

// Turns a click into the group that holds the nearest shot or station, then loads that group. A
// negative selected ID or row means that nothing was found, and the current group stays.
void ShotReceiverStackWidget::handleMouseClick_Map(UIH*)
{
    if (!m_stack || !m_gather)
        return;
    auto table = planeTable();
    table->selectNearest(m_mapClickUIH->m_WorldX, m_mapClickUIH->m_WorldY);
    if (table->m_selectedID < 0)
        return;
    const int64_t selectedRow = table->getRow(table->m_selectedID);
    if (selectedRow < 0)
        return;
    const int method = groupMethod();
    if (method == 1 && m_sorter) {
        const int count = Tools_Qt::getIntLimits(m_groupCount, 100, 10, 2000000);
        const int idColumn = table->column_indexIfValid(table->name() + "ID", -1);
        if (idColumn < 0)
            return;
        const auto& order = m_sorter->m_entries;
        // Walks the sorted order to find the clicked ID, as its place there decides the group.
        // Position 250 with a count of 100 gives row 2 by integer division, the group labelled
        // "201 - 300".
        for (size_t i = 0; i < order.size() && i < table->row_count(); ++i) {
            if (int32_t(table->getInt64(size_t(order[i]->m_index), size_t(idColumn))) == int32_t(table->m_selectedID)) {
                loadGroupRow(int(i) / count);
                return;
            }
        }
    } else if (method == 0) {
        const int c = table->column_indexIfValid(Utf8::toStd(m_groupColumn->currentText()), -1);
        if (c < 0)
            return;
        // Here the group follows from the clicked row's value in the grouping column; its place in
        // m_groupValues is the row of the list.
        const int32_t value = int32_t(table->getInt64(size_t(selectedRow), size_t(c)));
        for (size_t i = 0; i < m_groupValues.size(); ++i)
            if (int32_t(m_groupValues[i]) == value) {
                loadGroupRow(int(i));
                return;
            }
    }
}

// Events during the drag are ignored, so the gather is loaded once, when the line is finished. The
// line is stored first, because both the map, which draws it, and loadGather read m_guideLine.
void ShotReceiverStackWidget::handleLineDrag_Map(UIH*)
{
    if (!m_stack || m_mapLineUIH->m_Dragging)
        return;
    m_guideLine = m_mapLineUIH->line();
    reloadMapPlot();
    loadGather();
    QMessageBox::information(nullptr, "Guide line picking",
                             QString("Move the line using the left/right arrow keys, \n")
                                 + " in addition to the standard group/gather navigation keys");
}

// Each paint of the gather plot asks the map to paint too, so the spider over it keeps up with the
// gather.
void ShotReceiverStackWidget::handleJustPainted(Painter_CompositeWidget*)
{
    m_mapPlot->m_painter->update();
}

void ShotReceiverStackWidget::forceWidgetLayout()
{
    traceCall(m_calls, "ShotReceiverStackWidget::forceWidgetLayout()");
    m_gatherPlot->placeWidgets();
}

} // namespace Velmora
