#include "Refraction/DelatXDeltaYPickerWidget.h"

#include "Gather/Gather.h"
#include "Gather/Tools_Gather.h"
#include "Graphics/GatherBackgroundWidget.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/GatherPlotBands.h"
#include "Graphics/GatherPlot_HeaderWidget.h"
#include "Graphics/GatherText_HeaderWidget.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_DeltaX_DeltaY_Sort_Map.h"
#include "Graphics/PR_GatherSpider.h"
#include "Graphics/PR_LineSegment.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/PickerHotKeyWidget.h"
#include "Graphics/PolyLineUIH.h"
#include "Graphics/ScreenCapper.h"
#include "Graphics/Viewport2D.h"
#include "Project/IPC_Controller.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/PickerOptionsFile.h"
#include "Refraction/PickerWindowParts.h"
#include "Refraction/RefractionMapWidget.h"
#include "Refraction/WindowCaptureButtons.h"
#include "Seismic/DeltaX_DeltaY_Sort_Map.h"
#include "Shared/AxisLockWidget.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ChildProjectWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/GroupBoxLayoutWidget.h"
#include "Shared/PickDisplayWidget.h"
#include "Shared/PickWriteNotice.h"
#include "Shared/WaitingPicks.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/SuggestionDialog.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamItemSequence_UI.h"
#include "Stream/StreamSharedData.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QMessageBox>
#include <QTabWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Velmora {

DelatXDeltaYPickerWidget::DelatXDeltaYPickerWidget(std::shared_ptr<Program_Merge> merge, int index, bool)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge)), m_index(index)
{
    m_loading = true;
    m_name = "DXDY" + std::to_string(index);
    if (m_merge)
        m_optionsFile = m_merge->path_sub("PickerGuiOptions") + "/" + m_name + ".store";
    m_options = PickerOptionsFile::read(m_optionsFile);

    // An east-west line across the whole survey through its middle.
    auto rx = std::make_shared<Bounds>();
    auto ry = std::make_shared<Bounds>();
    if (m_merge)
        for (const auto& table : {m_merge->geometry_Shot(), m_merge->geometry_Station()}) {
            if (!table || table->row_count() == 0)
                continue;
            rx->expand(table->column_range("Easting", false));
            ry->expand(table->column_range("Northing", false));
        }
    std::cout << "DelatXDeltaYPickerWidget rx " << rx->m_min << " " << rx->m_max << std::endl;
    std::cout << "DelatXDeltaYPickerWidget ry " << ry->m_min << " " << ry->m_max << std::endl;
    const double midY = (ry->m_min + ry->m_max) / 2;
    m_guideLine = std::make_shared<Line>(rx->m_min, midY, rx->m_max, midY);

    m_wiggles = std::make_shared<PR_Wiggles>();
    addWidget(createLeft());
    addWidget(createMiddle());
    addWidget(createRight());
    prepPlotCombo();
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
    setStretchFactor(2, 0);

    m_loading = false;
    handleExtraCombo(0);
    options_import_from_storage();
    reloadBinningCombo();

    connect(&IPC_Controller::singleton(), &IPC_Controller::ipc_dxdy_created, this,
            [this](const std::string& merge) { ipc_dxdy_created(merge); });
    connect(&m_saveTimer, &QTimer::timeout, this, &DelatXDeltaYPickerWidget::handleTimer);
    m_saveTimer.start(5000);
    if (m_merge) {
        Program_Merge* m = m_merge.get();
        connect(m, &Program_Merge::signal_trend_modified, this, &DelatXDeltaYPickerWidget::handle_trend_modified);
        connect(m, &Program_Merge::signal_polarity_flipped, this, &DelatXDeltaYPickerWidget::handle_app_polarity_flipped);
        connect(m, &Program_Merge::signal_station_polarity_flipped, this,
                &DelatXDeltaYPickerWidget::handle_station_polarity_flipped);
        connect(m, &Program_Merge::signal_shot_polarity_flipped, this,
                &DelatXDeltaYPickerWidget::handle_shot_polarity_flipped);
        connect(m, &Program_Merge::ipc_selectTrace, this,
                [this](std::string merge, int64_t shot, int64_t station) { ipc_selectTrace(merge, shot, station); });
        connect(m, &Program_Merge::signal_picks_modified, this, &DelatXDeltaYPickerWidget::handle_picks_modified);
        connect(m, &Program_Merge::signal_traces_killed, this, &DelatXDeltaYPickerWidget::handle_traces_killed);
        connect(m, &Program_Merge::signal_shot_moved, this, &DelatXDeltaYPickerWidget::handle_shot_moved);
        connect(m, &Program_Merge::signal_station_moved, this, &DelatXDeltaYPickerWidget::handle_station_moved);
        connect(m, &Program_Merge::signal_shots_killed, this, &DelatXDeltaYPickerWidget::handle_shots_killed);
        connect(m, &Program_Merge::signal_stations_killed, this, &DelatXDeltaYPickerWidget::handle_stations_killed);
        connect(m, &Program_Merge::signal_database_modified, this, &DelatXDeltaYPickerWidget::handle_database_modified);
    }
    QTimer::singleShot(1000, this, &DelatXDeltaYPickerWidget::show_suggestions);
}

DelatXDeltaYPickerWidget::~DelatXDeltaYPickerWidget() = default;

// ---- layout -----------------------------------------------------------------------------------

QWidget* DelatXDeltaYPickerWidget::createLeft()
{
    auto* split = new QSplitter(Qt::Vertical);
    m_leftTabs = new QTabWidget;
    m_leftTabs->setMinimumHeight(360);
    m_leftTabs->addTab(createDxDy(), "Binning");
    m_leftTabs->addTab(createBatch(), "Batch picking");
    m_map = new RefractionMapWidget(m_merge, true);
    m_map->setLoadGather(false, false);
    m_map->setDefineLine();
    connect(m_map, &RefractionMapWidget::lineDefined, this, &DelatXDeltaYPickerWidget::handleMapDefineLine);
    split->addWidget(m_leftTabs);
    split->addWidget(m_map);
    split->setStretchFactor(0, 10);
    split->setStretchFactor(1, 10);
    return split;
}

QWidget* DelatXDeltaYPickerWidget::createDxDy()
{
    auto* page = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    BoxLayoutWidget* row = page->addHorizontalBoxLayoutWidget(0, 3, 3);
    row->addToolButton(QIcon(":Images/Help.png"), "Show suggestions", 0, this, SLOT(handle_help()));
    row->addSpacing(20);
    row->addLabel("Binning", 0, Qt::AlignCenter);
    m_binningCombo = row->addComboStringList(10, this, SLOT(handleComboBinning()));
    row->addToolButton(QIcon(":Images/42a.png"), "Reload", 0, this, SLOT(reloadBinningCombo()));
    row->addToolButton(QIcon(":Images/95.png"), "New binning", 0, this, SLOT(newBinning()));
    m_foldLabel = page->addColorLabel("", 0, Qt::AlignCenter);
    Tools_Qt::fontResize(m_foldLabel, 2, false);
    m_foldPlot = new Painter_CompositeWidget(nullptr, true, false, 1000);
    m_foldPlot->m_trackMouse = false;
    m_foldPlot->m_sharedZoom = false;
    page->addWidget(m_foldPlot, 10);
    m_foldClickUIH = std::make_shared<MouseClickUIH>();
    m_foldMoveUIH = std::make_shared<MouseMoveUIH>();
    connect(m_foldClickUIH.get(), &UIH::userEvent, this, &DelatXDeltaYPickerWidget::handleMouseClickFold);
    connect(m_foldMoveUIH.get(), &UIH::userEvent, this, &DelatXDeltaYPickerWidget::handleMouseMoveFold);
    Tools_Qt::fontResize(page, -1, true);
    return page;
}

QWidget* DelatXDeltaYPickerWidget::createBatch()
{
    auto* page = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutWidget* grid = page->addGridLayoutWidget(0, 3, 3);
    m_threadsEdit = grid->addLabelLineEdit("Number of threads", "8", 0, nullptr, nullptr);
    page->addPushButton("Start batch picker - test mode", 0, this, SLOT(test_batch_picker()));
    page->addStretch(10);
    return page;
}

QWidget* DelatXDeltaYPickerWidget::createMiddle()
{
    auto* pane = new BoxLayoutWidget(new QVBoxLayout, 0, 0);
    BoxLayoutWidget* row = pane->addHorizontalBoxLayoutWidget(0, 3, 3);
    WindowCaptureButtons::add(row, this, "Screen capture", [this] { return screenCapper(); });
    row->addSpacing(20);
    m_binLabel = row->addColorLabel("", 2, Qt::AlignCenter);
    row->addStretch(10);
    m_useGuideLine = row->addCheckBox("Use guide line", 0, this, SLOT(handleGuideLineOptions()));
    m_useGuideLine->setChecked(true);
    row->addLabel("Radius (ft/m)", 0, Qt::AlignCenter);
    m_radiusEdit = row->addLineEdit("400", 0, this, SLOT(handleGuideLineOptions()));
    // Under the row, as wide as the gather, the lines that say why a read or a save of the picks
    // waits for another run's hold of a table; hidden otherwise.
    m_pickNotice = new PickWriteNotice([this] { loadGather(m_binDX, m_binDY); });
    m_waitingPicks = new WaitingPicks(m_merge, "Pick_User", this);
    m_waitingPicks->m_changed = [this](bool) { repaintGather(); };
    for (PickWriteNotice* line : {m_pickNotice, m_waitingPicks->notice()}) {
        line->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        pane->addWidget(line, 0);
    }

    m_gatherPlot = new Painter_CompositeWidget(nullptr, false, true, 100);
    m_gatherPlot->m_showCursorTrack = false;
    m_gatherPlot->clearRenderables_Overlay();
    m_gatherPlot->m_colorArray->generate_grey(101);
    pane->addWidget(m_gatherPlot, 10);
    connect(m_gatherPlot, &Painter_CompositeWidget::justPainted, this, &DelatXDeltaYPickerWidget::handleJustPainted);
    if (m_merge)
        PickerWindowParts::nameCaptures(*m_merge, *screenCapper(), "DXDY_", m_gatherPlot, "DXDY_GATHER_");
    m_clickUIH = std::make_shared<MouseClickUIH>();
    m_moveUIH = std::make_shared<MouseMoveUIH>();
    m_keyUIH = std::make_shared<KeyClickUIH>();
    m_polyUIH = std::make_shared<PolyLineUIH>();
    connect(m_clickUIH.get(), &UIH::userEvent, this, &DelatXDeltaYPickerWidget::handleMouseClick);
    connect(m_moveUIH.get(), &UIH::userEvent, this, &DelatXDeltaYPickerWidget::handleMouseMove);
    connect(m_keyUIH.get(), &UIH::userEvent, this, &DelatXDeltaYPickerWidget::handleKeyClick);
    connect(m_polyUIH.get(), &UIH::userEvent, this, &DelatXDeltaYPickerWidget::handlePolyLine);
    return pane;
}

QWidget* DelatXDeltaYPickerWidget::createRight()
{
    auto* pane = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    m_rightTabs = new QTabWidget;
    pane->addWidget(m_rightTabs, 10);

    auto* display = new BoxLayoutWidget(new QVBoxLayout, 0, 0);
    m_displayWidget = new GatherDisplayWidget(false);
    connect(m_displayWidget, &GatherDisplayWidget::changed, this, &DelatXDeltaYPickerWidget::handleDisplay);
    display->addWidget(m_displayWidget, 0);
    display->addStretch(10);
    Tools_Qt::fontResize(display, -1, true);
    m_rightTabs->addTab(display, QIcon(":Images/73.png"), "");

    auto* axes = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    m_axisLock = new AxisLockWidget("Lock time axis");
    connect(m_axisLock, &AxisLockWidget::lockChanged, this, &DelatXDeltaYPickerWidget::handleAxisLockWidget);
    axes->addWidget(m_axisLock, 0);
    GridLayoutGroupBox* bands = axes->addGridLayoutGroupBox("Header and footer plots", 0, 3, 3);
    m_headerPlotCombo = bands->addLabelCombo("Header plot count", 0, nullptr, nullptr);
    m_footerPlotCombo = bands->addLabelCombo("Footer plot count", 1, nullptr, nullptr);
    m_headerTextCombo = bands->addLabelCombo("Header text count", 2, nullptr, nullptr);
    axes->addStretch(10);
    Tools_Qt::fontResize(axes, -1, false);
    m_rightTabs->addTab(axes, QIcon(":Images/Gear.png"), "");

    auto* picks = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    m_pickDisplayWidget = new PickDisplayWidget(m_merge ? m_merge->trace_pickVersions() : std::vector<std::string>(),
                                                false);
    connect(m_pickDisplayWidget, &PickDisplayWidget::changed, this, &DelatXDeltaYPickerWidget::loadPlot);
    picks->addWidget(m_pickDisplayWidget, 0);
    picks->addSpacing(30);
    m_backgroundWidget = new GatherBackgroundWidget();
    connect(m_backgroundWidget, &GatherBackgroundWidget::changed, this, &DelatXDeltaYPickerWidget::loadPlot);
    picks->addWidget(m_backgroundWidget, 0);
    picks->addStretch(10);
    m_rightTabs->addTab(picks, QIcon(":Images/74.png"), "");

    m_rightTabs->addTab(new ChildProjectWidget(m_merge), QIcon(":Images/Flow block.png"), "");

    auto* flow = new BoxLayoutWidget(new QVBoxLayout, 2, 2);
    GroupBoxLayoutWidget* qc = flow->addGroupBox(0, "Pick QC options", new QHBoxLayout, 3, 3);
    qc->addLabel("Pick QC Window", 0, Qt::AlignLeft);
    m_pickQCWindow = qc->addLineEdit("20", 0, this, SLOT(processGather()));
    Tools_Qt::fontResize(qc, -1, true);
    flow->addSpacing(20);
    m_streamEditor = PickerWindowParts::addStreamEditor(flow, m_merge, "DX_DY_Picker_" + std::to_string(m_index));
    connect(m_streamEditor, &StreamEditorWidget::changed, this, &DelatXDeltaYPickerWidget::handleStream);
    m_rightTabs->addTab(flow, QIcon(":Images/61.png"), "");

    m_hotKeys = PickerWindowParts::addHotKeysTab(m_rightTabs, m_merge);
    connect(m_hotKeys, &PickerHotKeyWidget::hotKeysChanged, this, &DelatXDeltaYPickerWidget::prepareUIH);
    return pane;
}

void DelatXDeltaYPickerWidget::prepPlotCombo()
{
    GatherPlotBands::addPickerBands(m_gatherPlot, m_headerPlotCombo, m_footerPlotCombo, m_headerTextCombo, m_headerPlots,
                                    m_footerPlots, m_headerTexts);
    for (QComboBox* combo : {m_headerPlotCombo, m_footerPlotCombo, m_headerTextCombo})
        connect(combo, qOverload<int>(&QComboBox::currentIndexChanged), this,
                &DelatXDeltaYPickerWidget::handleExtraCombo);
}

void DelatXDeltaYPickerWidget::handleExtraCombo(int)
{
    if (m_loading)
        return;
    GatherPlotBands::showPickerBands(m_gatherPlot, m_headerPlotCombo, m_footerPlotCombo, m_headerTextCombo, m_headerPlots,
                                     m_footerPlots, m_headerTexts);
}

std::shared_ptr<ScreenCapper> DelatXDeltaYPickerWidget::screenCapper()
{
    if (!m_screenCapper)
        m_screenCapper = std::make_shared<ScreenCapper>(this);
    return m_screenCapper;
}

// ---- sorts and the fold plot ------------------------------------------------------------------

void DelatXDeltaYPickerWidget::ipc_dxdy_created(std::string)
{
    reloadBinningCombo();
}

void DelatXDeltaYPickerWidget::reloadBinningCombo()
{
    std::vector<std::string> names = m_merge ? m_merge->dxdy_list() : std::vector<std::string>();
    m_binningCombo->insertList(names);
    handleComboBinning();
}

void DelatXDeltaYPickerWidget::handleComboBinning()
{
    m_foldMap = nullptr;
    m_gatherPlot->m_painter->clearRenderables_Base();
    m_gatherPlot->clearRenderables_Overlay();
    m_gatherPlot->unzoom();
    m_foldPlot->clearUIH();
    m_foldPlot->m_painter->clearRenderables_Base();
    if (m_binningCombo->count() == 0 || !m_merge) {
        m_foldPlot->unzoom();
        return;
    }
    m_sortName = Utf8::toStd(m_binningCombo->currentText());
    m_foldMap = m_merge->dxdy_map(m_sortName);
    if (!m_foldMap)
        return;
    m_foldPlot->addRenderable_Base(std::make_shared<PR_DeltaX_DeltaY_Sort_Map>(m_foldMap), 1000);
    m_foldPlot->setScaleMethod(0);
    m_foldPlot->m_hAxis->m_title = "StationX - ShotX";
    m_foldPlot->m_vAxis->m_title = "StationY - ShotY";
    m_foldPlot->m_colorWidget->m_title = "Trace count within bin";
    m_foldPlot->unzoom();
    m_foldPlot->addUIH(m_foldMoveUIH);
    m_foldPlot->addUIH(m_foldClickUIH);
}

void DelatXDeltaYPickerWidget::handleMouseMoveFold(UIH*)
{
    if (!m_foldMap)
        return;
    const double x = m_foldMoveUIH->m_WorldX;
    const double y = m_foldMoveUIH->m_WorldY;
    const int offset = int(std::sqrt(x * x + y * y));
    const int azimuth = int(std::atan2(y, x) * 180 / 3.14159);
    m_foldLabel->setText(QString::asprintf("<font color=blue>Offset = %d   Azimuth = %d</font>", offset, azimuth));
}

void DelatXDeltaYPickerWidget::handleMouseClickFold(UIH*)
{
    if (m_foldMap)
        loadGather(m_foldClickUIH->m_WorldX, m_foldClickUIH->m_WorldY);
}

void DelatXDeltaYPickerWidget::newBinning()
{
    auto* content = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutWidget* grid = content->addGridLayoutWidget(0, 3, 3);
    QLineEdit* bin = grid->addLabelLineEdit("Bin size (ft/m)", "100", 0, nullptr, nullptr);
    QLineEdit* maxOffset = grid->addLabelLineEdit("Max offset (ft/m)", "5000", 1, nullptr, nullptr);
    std::vector<std::string> lines{"This process can make database access very slow.",
                                   "It is recommended to run overnight, or work on another project."};
    content->addTextBrowser(lines, 10);
    WidgetDialog dialog(nullptr, "Create new binning", content, true);
    if (dialog.exec() != QDialog::Accepted || !m_merge)
        return;
    auto store = DataStore::instance();
    store->value_put("Merge_Name", m_merge->name());
    store->value_put("QuandorPath", m_merge->projectPath());
    store->value_put("leBinSize", Utf8::toStd(bin->text()));
    store->value_put("lemaxOff", Utf8::toStd(maxOffset->text()));
    store->value_put("ClassName", "DxDySort");
    Tools_Qt::execute_SingleCPU(store);
    QMessageBox::information(nullptr, "DX/Dy sort", "Sort running as a batch job");
}

void DelatXDeltaYPickerWidget::show_suggestions()
{
    std::cout << "DelatXDeltaYPickerWidget::show_suggestions() " << std::endl;
    if (!QuandorAppData::singleton().suggestions_on())
        return;
    std::cout << "DelatXDeltaYPickerWidget::show_suggestions() ON " << std::endl;
    if (m_binningCombo->count() == 0
        && SuggestionDialog::query(this, "Suggested next step", {"No Dx/DY sorts exist - create a new sort"}) == 0)
        newBinning();
}

void DelatXDeltaYPickerWidget::handle_help() {}
// The batch tab's button meets the same lack of a job as the stream batch.
void DelatXDeltaYPickerWidget::test_batch_picker()
{
    launchBatch();
}

// ---- the gather chain -------------------------------------------------------------------------

void DelatXDeltaYPickerWidget::loadGather(double dx, double dy)
{
    if (!m_foldMap || !m_merge)
        return;
    const int64_t bin = m_foldMap->m_binSize;
    // The key rounds halves away from zero; the centre is multiplied in integers.
    m_foldMap->key(dx, dy);
    m_binDX = double(int64_t(m_foldMap->m_lastX) * bin);
    m_binDY = double(int64_t(m_foldMap->m_lastY) * bin);
    // Read by worker threads: every table is held here first, without a wait on this thread.
    const auto held = m_pickNotice->hold(*m_merge);
    m_rawGather = held ? m_merge->dxdy_gather(m_binDX, m_binDY, m_sortName) : nullptr;
    m_rescale = true;
    if (m_rawGather)
        Tools_Gather::flagDeadTraces(m_rawGather);
    m_binLabel->setText(QString::asprintf("<font color=blue>DX=%0.1f   DY=%0.1f  Offset=%0.1f</font>", m_binDX, m_binDY,
                                          std::sqrt(m_binDX * m_binDX + 1e-10 + m_binDY * m_binDY)));
    handleNewInputGatherOrModelChanged();
}

void DelatXDeltaYPickerWidget::handleNewInputGatherOrModelChanged()
{
    m_rescale = true;
    m_inputGather = nullptr;
    if (!m_rawGather)
        return;
    if (m_useGuideLine->isChecked()) {
        const double radius = Tools_Qt::getDoubleLimits(m_radiusEdit, 200, 1, 100000);
        m_filteredGather = m_guideLine->createFilteredGather(m_rawGather, radius, true);
    } else {
        m_filteredGather = m_rawGather->clone();
    }
    m_inputGather = m_filteredGather->clone();
    Tools_Gather::computeOffsetAndAzimuth(m_inputGather, false);
    processGather();
}

void DelatXDeltaYPickerWidget::handleGuideLineOptions()
{
    handleNewInputGatherOrModelChanged();
}

void DelatXDeltaYPickerWidget::handleMapDefineLine()
{
    if (m_map->m_line)
        m_guideLine = m_map->m_line;
    handleGuideLineOptions();
}

void DelatXDeltaYPickerWidget::handleStream()
{
    m_rescale = false;
    processGather();
}

void DelatXDeltaYPickerWidget::handleDisplay()
{
    loadPlot();
}

void DelatXDeltaYPickerWidget::handle_trend_modified()
{
    if (PickerWindowParts::streamUsesTrend(m_streamEditor))
        handleStream();
}

void DelatXDeltaYPickerWidget::processGather()
{
    m_processedGather = PickerWindowParts::runStream(m_streamEditor, m_inputGather);
    // Picks that wait for another run's hold are the user's still: shown in the gather made again.
    if (m_waitingPicks)
        m_waitingPicks->lay(m_processedGather);
    if (!m_processedGather)
        return;
    m_processedGather->polarity_prep_traces();
    m_displayWidget->setGather(m_processedGather);
    m_backgroundWidget->setGather(m_processedGather);
    loadPlot();
}

void DelatXDeltaYPickerWidget::loadPlot()
{
    PickerWindowParts::clearPlot(*m_map, m_gatherPlot);
    if (!m_processedGather) {
        m_gatherPlot->unzoom();
        return;
    }
    GatherPlotBands::setGather(m_headerPlots, m_processedGather);
    GatherPlotBands::setGather(m_footerPlots, m_processedGather);
    GatherPlotBands::setGather(m_headerTexts, m_processedGather);
    computePickQC();
    m_wiggles->setEnsemble(m_processedGather);
    if (m_merge) {
        m_wiggles->m_navShotID = m_merge->m_selectedShotID;
        m_wiggles->m_navStationID = m_merge->m_selectedStationID;
    }
    m_displayWidget->prepPR(m_wiggles);
    if (m_useGuideLine->isChecked()) {
        // The traces in their order along the guide line, whatever the display options sort by.
        m_wiggles->m_axisMode = 0;
        m_processedGather->sort_double("Trace", "Projection", "Trace", "Projection", true);
    }
    m_backgroundWidget->prepPR(m_wiggles);
    auto columns = m_streamEditor->m_sharedData->pickColumns();
    m_pickDisplayWidget->setOptions(m_wiggles, true, columns);
    m_gatherPlot->addRenderable_Base(m_wiggles, 0);
    m_gatherPlot->addRenderable_Overlay(m_wiggles, 0);

    auto spider = std::make_shared<PR_GatherSpider>();
    spider->m_ensemble = m_processedGather;
    spider->m_showShots = false;
    spider->m_showStations = false;
    spider->m_showCdps = false;
    spider->m_showVectors = true;
    spider->m_pen = QPen(QColor(0, 0, 0), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    m_map->m_overlays.push_back(spider);
    if (m_useGuideLine->isChecked())
        m_map->m_overlays.push_back(std::make_shared<PR_LineSegment>(m_guideLine->m_x1, m_guideLine->m_y1,
                                                                     m_guideLine->m_x2, m_guideLine->m_y2,
                                                                     QColor(0, 0, 0), 2.0f));
    m_map->overlays_add(true);
    PickerWindowParts::rescaleOrRedraw(m_gatherPlot, m_rescale);
    prepareUIH();
}

void DelatXDeltaYPickerWidget::repaintGather()
{
    PickerWindowParts::redraw(m_gatherPlot);
}

void DelatXDeltaYPickerWidget::handleAxisLockWidget()
{
    const double a = Tools_Qt::getDoubleLimits(m_axisLock->m_max, 0, -1e20, 1e20);
    const double b = Tools_Qt::getDoubleLimits(m_axisLock->m_min, 0, -1e20, 1e20);
    m_gatherPlot->m_viewport->m_ZoomY = m_axisLock->m_lock->isChecked();
    m_gatherPlot->m_viewport->m_ZoomYMin = std::min(a, b);
    m_gatherPlot->m_viewport->m_ZoomYMax = std::max(a, b);
    m_rescale = true;
    loadPlot();
}

void DelatXDeltaYPickerWidget::handleJustPainted(Painter_CompositeWidget*)
{
    m_map->m_plot->m_painter->update();
}

// ---- options ----------------------------------------------------------------------------------

void DelatXDeltaYPickerWidget::options_import_from_storage()
{
    m_options = PickerOptionsFile::read(m_optionsFile);
    PickerOptionsFile::readPanels(*m_options, m_backgroundWidget, m_pickDisplayWidget, m_displayWidget);
}

void DelatXDeltaYPickerWidget::options_save_to_storage()
{
    if (!m_options) {
        options_import_from_storage();
        return;
    }
    PickerOptionsFile::savePanels(*m_options, m_backgroundWidget, m_pickDisplayWidget, m_displayWidget);
    PickerOptionsFile::write(m_optionsFile, m_options);
}

void DelatXDeltaYPickerWidget::handleTimer()
{
    options_save_to_storage();
}

} // namespace Velmora
