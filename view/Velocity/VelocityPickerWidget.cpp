/*
 * Builds the window for picking RMS velocities and keeps its columns of analysis panels in step
 * with the map, the processing stream and the pick collection. A map click selects a pick
 * location, and the gather read there passes through the stream and then offset filtering or
 * binning, after which runPanels hands the result to the panels. Each stage keeps its result in a
 * member, so a changed setting repeats only the work from its own stage onward. Picks and options
 * live in m_analysis, which is saved on edits, on a timer and on destruction; without it the
 * window shows just an error label and the handlers return early. Text importers can replace the
 * picks, and tomography models supply RMS curves that are laid over the panels.
 */
#include "Velocity/VelocityPickerWidget.h"

#include "AANS/AANS_Model.h"
#include "Gather/Gather.h"
#include "Gather/Tools_Gather.h"
#include "Graphics/BasemapHotKeyWidget.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/PR_VelocityLocations.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_ImageWrapper.h"
#include "Graphics/Painter_VerticalWidgets.h"
#include "Graphics/Painter_VerticalWidgets_Column.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/ScreenCapper.h"
#include "Graphics/SemblanceHotKeyWidget.h"
#include "Graphics/Viewport2D.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/RefractionMapWidget.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"
#include "Shared/ColorLabel.h"
#include "Shared/ColorPicker.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/ModelOpenNotice.h"
#include "Shared/Tools_Path.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/ViewKeyNames.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"
#include "Stream/StreamSharedData.h"
#include "VNS/TomoVNS.h"
#include "Velocity/PickCollection.h"
#include "Velocity/PickLocationIndex.h"
#include "Velocity/VelPick_Analysis_Gather.h"
#include "Velocity/VelPick_Analysis_VelocitySemblance.h"
#include "Velocity/VelocityManager.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QInputDialog>
#include <QLineEdit>
#include <QMessageBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Velmora {

namespace {

// The order in which these three texts enter m_binningCombo matters: handleOffsetOptions switches
// on the index 0, 1 or 2 and not on the text.
const char* const BinningNone = "No binning - use processed input gather";
const char* const BinningKeep = "Create binned gather, but do not stack";
const char* const BinningStack = "Create binned gather, stacking within each bin";

// The leading number of a token as strtod reads it: a trailing comma is ignored, a token that
// does not start with a number reads as 0.
double number(const std::string& token)
{
    return Tools_Strings::strtod_C(token.c_str(), nullptr);
}

std::vector<std::string> tokens(const std::string& line)
{
    std::vector<std::string> t;
    Tools_Strings::splitSpace(line, t);
    return t;
}

// With the box on and a name listed: the model of the combo's name, opened when none is held or
// another one is. Switching the box off keeps what is held.
template <class Model, class Open>
void chooseModel(QCheckBox* box, ComboStringList* combo, std::shared_ptr<Model>& model, std::string& held, Open open)
{
    // An empty combo has no name to open, so the held model is left alone here just as it is with
    // the box off.
    if (!box->isChecked() || combo->count() == 0)
        return;
    const std::string name = Utf8::toStd(combo->currentText());
    // Testing the pointer as well as the name means a failed open is tried again on the next call,
    // even for the same name.
    if (model && held == name)
        return;
    // A failed open replaces the former model with null, so a curve of the old model cannot be
    // drawn under the newly chosen name.
    model = open(name);
    held = model ? name : "";
}

void addPick(PickLocation& location, double time, double velocity)
{
    location.list_get(WG::Velocity)->pick_add(time, velocity, 5);
}

// Six significant digits, not six decimals: 4000 shows as "4000", 0.123456789 as "0.123457" and
// 1234567 as "1.23457e+06".
QString sixDigits(double v)
{
    return QString::number(v, 'g', 6);
}

} // namespace

// Order matters throughout: the analysis is opened first because it gives the time axis, the left
// side comes before the panels because they borrow its widgets, and the models are listed last,
// when m_constructing is off again.
VelocityPickerWidget::VelocityPickerWidget(std::shared_ptr<Program_Merge> merge, const std::string& name, int count)
    : BoxLayoutWidget(new QVBoxLayout, 3, 3), m_merge(std::move(merge))
{
    // Combos and check boxes can emit signals while they are being filled. Handlers that test this
    // flag then return instead of working on a half-built window.
    m_constructing = true;
    // Keeps the number of columns within 2 to 10: a request for 1 gives 2 and a request for 50
    // gives 10.
    m_panelCount = std::max(std::min(count, 10), 2);
    if (m_merge)
        m_analysis = m_merge->velocity_get(name);
    if (!m_merge || !m_analysis) {
        // Nothing to pick on: say so and write nothing.
        addColorLabel(m_merge ? "<font color=red>Velocity analysis \"" +
                                    Utf8::toQt(name).toHtmlEscaped() + "\" cannot be opened</font>"
                              : QString("<font color=red>No merge: there is no velocity analysis to show</font>"),
                      10, Qt::AlignCenter);
        // From here on m_analysis stays null and neither the panels nor the save timer exist. That
        // is why the slots and the destructor test m_analysis before they touch other members.
        m_constructing = false;
        return;
    }
    m_timeZero = m_analysis->m_time0;
    m_sampleInterval = m_analysis->m_digi;
    m_sampleCount = m_analysis->m_count;
    // The count includes the sample at time zero, hence the minus one: 1001 samples at 4 ms from 0
    // end at 4000 ms, not 4004.
    m_endTime = m_timeZero + (m_sampleCount - 1) * m_sampleInterval;

    // Header row.
    BoxLayoutWidget* header = addHorizontalBoxLayoutWidget(0, 3, 3);
    m_infoLabel = header->addColorLabel("Gather info", 3, Qt::AlignLeft | Qt::AlignVCenter);
    m_infoLabel->setFont(QFont("Courier Bold"));
    Tools_Qt::fontResize(m_infoLabel, 2, false);
    m_projectLabel = header->addColorLabel("", 0, Qt::AlignRight | Qt::AlignVCenter);
    m_projectLabel->setTextBlue("Project: " + Utf8::toQt(m_merge->name()).toHtmlEscaped() +
                                "   Version: " + Utf8::toQt(name).toHtmlEscaped());
    m_projectLabel->setFont(QFont("Courier Bold"));
    Tools_Qt::fontResize(m_projectLabel, 2, false);
    header->addSpacing(12);
    m_cameraButton = header->addToolButton(QIcon(":Images/Camera.png"), "Screen capture", 0, nullptr, nullptr);
    // The capture goes to the clipboard and, dated and numbered, into the merge's "ScreenCaps".
    connect(m_cameraButton, &QToolButton::clicked, this, [this] { screenCapper()->screenshot_justclip(); });
    // The folder is created before the capturer is pointed at it, and the analysis name goes into
    // the image name so that captures of different analyses can be told apart.
    const std::string caps = m_merge->path_sub("ScreenCaps");
    QuandorFileSystem::singleton().path_create(caps);
    screenCapper()->OutputDirectory = caps;
    screenCapper()->ImageName = "RMSVEL_" + name + "_";

    auto* splitter = new QSplitter(Qt::Horizontal);
    addWidget(splitter, 10);
    std::cout << "VelocityPickerWidget: building the left side" << std::endl;
    // createLeft sets m_gatherDisplay and m_hotKeys, which connectPanel copies into the panels
    // below, so the left side has to be built first.
    splitter->addWidget(createLeft());
    std::cout << "VelocityPickerWidget: left side built" << std::endl;
    auto* right = new QTabWidget;
    splitter->addWidget(right);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 20);

    m_plot = new Painter_VerticalWidgets(m_panelCount);
    right->addTab(m_plot, "Picker");
    // The shared time axis: time zero at the top, the end time at the bottom.
    m_plot->m_scaleMethod = 2;
    m_plot->m_rangeMin = m_timeZero;
    m_plot->m_rangeMax = m_endTime;
    m_plot->m_viewport->setScaleMethod(2);
    m_plot->handleVertAxisUnzoom();

    std::cout << "VelocityPickerWidget: building " << m_panelCount << " columns" << std::endl;
    const std::vector<std::string> types = {VelocityPickerAnalysisTypes::Gather, VelocityPickerAnalysisTypes::VelSemb,
                                            VelocityPickerAnalysisTypes::EtaSemb, VelocityPickerAnalysisTypes::VVS};
    for (int i = 0; i < m_panelCount; ++i) {
        auto colors = m_plot->colWidget(i)->m_colorWidget->m_colorArray;
        if (i == 0)
            colors->generate_RWB(91);
        else
            colors->generate_semblance_v2(91);
        BoxLayoutWidget* bar = m_plot->topBar(i);
        auto* combo = new ComboStringList;
        // insertList is given a fresh copy, so the shared list of types stays the same for the
        // next column.
        std::vector<std::string> items = types;
        combo->insertList(items);
        // The types repeat after four columns: with six panels, columns 4 and 5 start with the
        // same types as columns 0 and 1. The index is set before the signal is connected, so this
        // choice does not reach handleAnalysisCombo.
        combo->setCurrentIndex(i % 4);
        bar->addWidget(combo, 10);
        connect(combo, &ComboStringList::currentChanged, this, &VelocityPickerWidget::handleAnalysisCombo);
        // m_combos, m_optionButtons, m_mouseBoxes, m_panelStores and m_panels run in parallel, one
        // entry per column in column order. makePanel and handleAnalysisCombo index them by the
        // column number.
        m_combos.push_back(combo);
        m_optionButtons.push_back(bar->addToolButton(QIcon(":Images/70.png"), "Options", 0, nullptr, nullptr));
        m_mouseBoxes.push_back(bar->addCheckBox("Mouse", 0, nullptr, nullptr));
        Tools_Qt::fontResize(bar, -1, true);
        char key[32];
        // The key names the column and not the analysis type, for example "Panel_0" for the first.
        // A panel of another type made later in the same column is therefore given the same option
        // store.
        std::snprintf(key, sizeof key, "Panel_%d", i);
        m_panelStores.push_back(m_analysis->m_options->tree_get(key));
        m_panels.push_back(makePanel(i, Utf8::toStd(combo->currentText())));
    }
    // Connected only once the columns all have their panel, so a signal from one panel finds the
    // complete list when handleAnalysisSignal runs the others.
    for (const auto& panel : m_panels)
        connectPanel(panel);
    connect(m_plot, &Painter_VerticalWidgets::firstWidgetPainted, this,
            &VelocityPickerWidget::handleFirstWidgetPainted);

    // Has to be cleared before reloadVnsModels below, because handleVnsMod and handleAnsMod do
    // nothing while it is set.
    m_constructing = false;
    m_timer = new QTimer(this);
    connect(m_timer, &QTimer::timeout, this, &VelocityPickerWidget::saveAllOptions);
    // Saves every 10 seconds, so an option changed without a signal to this widget is still
    // written while the window is open.
    m_timer->start(10000);
    reloadVnsModels();
    // Connected after the first listing, from when a model read elsewhere can replace the one held
    // here.
    connect(&ModelWork::singleton(), &ModelWork::modelRead, this, &VelocityPickerWidget::handleModelRead);
}

// The body runs before QWidget deletes the child widgets, so m_streamEditor, which saveAllOptions
// reads, still exists at this point.
VelocityPickerWidget::~VelocityPickerWidget()
{
    if (m_analysis)
        saveAllOptions();
}

// Builds the panel for column i on that column's existing button, mouse box and option store, so
// the entries for i must already be in those vectors. It neither connects the panel nor stores it:
// the caller does both.
std::shared_ptr<VelPick_Analysis_Base> VelocityPickerWidget::makePanel(int i, const std::string& type)
{
    const size_t c = size_t(i);
    if (type == VelocityPickerAnalysisTypes::VelSemb)
        return VelPick_Analysis_VelocitySemblance::instance(m_plot, i, m_analysis, m_optionButtons[c], m_mouseBoxes[c],
                                                            m_panelStores[c], m_timeZero, m_sampleInterval,
                                                            m_sampleCount);
    // "Gather", and the eta and variable-velocity scans, which have no panel of their own.
    return VelPick_Analysis_Gather::instance(m_plot, i, m_analysis, m_optionButtons[c], m_mouseBoxes[c],
                                             m_panelStores[c], m_timeZero, m_sampleInterval, m_sampleCount);
}

// Needed for a panel made at start and for one made later by a combo change; without it the panel
// would lack the shared display and hot key settings, and its pick edits would not reach the other
// columns. Qt drops the connection when the panel is destroyed, so a replaced panel needs no
// disconnect.
void VelocityPickerWidget::connectPanel(const std::shared_ptr<VelPick_Analysis_Base>& panel)
{
    panel->m_gatherDisplay = m_gatherDisplay;
    panel->m_hotKeys = m_hotKeys;
    connect(panel.get(), &VelPick_Analysis_Base::analysisSignal, this, &VelocityPickerWidget::handleAnalysisSignal);
}

// Created on first use and then kept, so the folder and image name set in the constructor still
// apply when the camera button is clicked.
std::shared_ptr<ScreenCapper> VelocityPickerWidget::screenCapper()
{
    if (!m_screenCapper)
        m_screenCapper = std::make_shared<ScreenCapper>(this);
    return m_screenCapper;
}

// ---- left side ----------------------------------------------------------------------------------

QSplitter* VelocityPickerWidget::createLeft()
{
    // The returned splitter has no parent yet; it gets one when the constructor adds it to the
    // outer splitter, and Qt then deletes it together with the window.
    auto* left = new QSplitter(Qt::Vertical);
    auto* tabs = new QTabWidget;
    left->addWidget(tabs);
    tabs->addTab(mainOptionsWidget(), QIcon(":Images/77.png"), "");
    tabs->addTab(offsetOptionsWidget(), QIcon(":Images/71.png"), "");

    m_streamEditor = new StreamEditorWidget();
    m_streamEditor->m_sharedData->m_merge = m_merge;
    // The file name is set before the changed signal is connected. A signal raised by loading
    // would otherwise run handleStreamChanged and write the stream file back while the window is
    // still being built.
    m_streamEditor->setFileName(m_analysis->m_streamPath);
    connect(m_streamEditor, &StreamEditorWidget::changed, this, &VelocityPickerWidget::handleStreamChanged);
    tabs->addTab(m_streamEditor, QIcon(":Images/61.png"), "");

    m_hotKeys = new SemblanceHotKeyWidget();
    tabs->addTab(m_hotKeys, QIcon(":Images/Pointer.png"), "");

    m_gatherDisplay = new GatherDisplayWidget(true);
    m_gatherDisplay->m_chkIndividualScaling->setChecked(true);
    m_gatherDisplay->m_colorPos->m_color = QColor(0, 0, 0);
    connect(m_gatherDisplay, &GatherDisplayWidget::changed, this, &VelocityPickerWidget::handleWiggleDisplay);
    tabs->addTab(m_gatherDisplay, QIcon(":Images/Wiggles.png"), "");
    tabs->addTab(vnsOptionsWidget(), QIcon(":Images/24x24_blkwht_volume.png"), "Tomo");

    m_map = new RefractionMapWidget(m_merge, true);
    m_map->generateRGB();
    m_map->m_signalOnly = true;
    m_map->setLoadGather(true, true);
    connect(m_map, &RefractionMapWidget::leftClickSignal, this, &VelocityPickerWidget::handleMapLeftClick);
    // The map reads its gather again once a pick write it met has ended, and says so by this signal.
    connect(m_map, &RefractionMapWidget::mapClicked, this, &VelocityPickerWidget::handleMapGatherRead);
    if (m_map->m_tabs)
        m_map->m_tabs->addTab(new BasemapHotKeyWidget(), QIcon(":Images/Pointer.png"), "");
    // The overlay shares the analysis's pick collection, so importFile keeps that collection
    // object and swaps only the locations inside it. The selected location is handed over
    // separately, through m_currentLocation.
    m_locationsPR = std::make_shared<PR_VelocityLocations>();
    m_locationsPR->m_collection = m_analysis->m_picks;
    m_map->m_overlays = {m_locationsPR};
    m_map->overlays_add(true);
    left->addWidget(m_map);
    return left;
}

BoxLayoutWidget* VelocityPickerWidget::mainOptionsWidget()
{
    auto* w = new BoxLayoutWidget(new QVBoxLayout, 4, 4);
    GridLayoutGroupBox* method = w->addGridLayoutGroupBox("Analysis method", 0, 4, 4);
    m_methodCombo = method->addLabelCombo("Analysis method", 0, nullptr, nullptr);
    // handleAnalysisMethodCombo passes the chosen text itself to the panels, so the items have to
    // be the WG names and not free wording.
    m_methodCombo->addItems({Utf8::toQt(WG::Eta), Utf8::toQt(WG::NMO)});
    connect(m_methodCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &VelocityPickerWidget::handleAnalysisMethodCombo);

    GridLayoutGroupBox* locations = w->addGridLayoutGroupBox("Analysis locations, mute options", 0, 4, 4);
    m_locationCombo = locations->addLabelCombo("Location method", 0, nullptr, nullptr);
    // The index is what counts: 0 makes handleMapLeftClick look up a location near the click and
    // keeps the spacing field enabled.
    m_locationCombo->addItems({"Random", "Pre-defined"});
    connect(m_locationCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &VelocityPickerWidget::handleLocationCombo);
    m_spacingEdit = locations->addLabelLineEdit("Minimum spacing (ft/m)", "2500", 1, nullptr, nullptr);
    m_stretchEdit = locations->addLabelLineEdit("Mute stretch, percent", "25", 2, this, SLOT(handleMaxStretch()));

    GridLayoutGroupBox* window = w->addGridLayoutGroupBox("Analysis time window", 0, 4, 4);
    window->addLabelColorLabel("Minimum time (ms)", "", 0)->setTextBlue(sixDigits(m_timeZero));
    window->addLabelColorLabel("Maximum time (ms)", "", 1)->setTextBlue(sixDigits(m_endTime));
    window->addLabelColorLabel("Sample interval (ms)", "", 2)->setTextBlue(sixDigits(m_sampleInterval));
    window->addLabelColorLabel("Sample count", "", 3)->setTextBlue(QString::number(m_sampleCount));

    BoxLayoutWidget* buttons = w->addHorizontalBoxLayoutWidget(0, 0, 0);
    buttons->addPushButton("Echos ASCII", 0, this, SLOT(import_EchosASCII()));
    buttons->addPushButton("TGS ASCII", 0, this, SLOT(import_TgsASCII()));
    buttons->addPushButton("OpenCPS CSV", 0, this, SLOT(import_OpenCPSASCII()));
    buttons->addPushButton("Shift time", 0, this, SLOT(handleShiftAllTimes()));
    w->addStretch(10);
    Tools_Qt::fontResize(w, -1, true);
    return w;
}

BoxLayoutWidget* VelocityPickerWidget::offsetOptionsWidget()
{
    auto* w = new BoxLayoutWidget(new QVBoxLayout, 4, 4);
    GridLayoutGroupBox* range = w->addGridLayoutGroupBox("Offset range", 0, 4, 4);
    m_minOffsetEdit = range->addLabelLineEdit("Minimum offset", "0", 0, this, SLOT(handleOffsetOptions()));
    m_maxOffsetEdit = range->addLabelLineEdit("Maximum offset", "20000", 1, this, SLOT(handleOffsetOptions()));
    GridLayoutGroupBox* binning = w->addGridLayoutGroupBox("Offset binning", 0, 4, 4);
    m_binningCombo = binning->addLabelCombo("Method", 0, nullptr, nullptr);
    m_binningCombo->addItems({BinningNone, BinningKeep, BinningStack});
    // Stacking is the default. It is set before the connect because handleOffsetOptions also reads
    // the bin size and trace limit fields, which are created only further down.
    m_binningCombo->setCurrentIndex(2);
    connect(m_binningCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &VelocityPickerWidget::handleOffsetBinningCombo);
    m_binSizeEdit = binning->addLabelLineEdit("Bin size", "50", 1, this, SLOT(handleOffsetOptions()));
    m_maxTracesEdit = binning->addLabelLineEdit("Max traces/bin", "5", 2, this, SLOT(handleOffsetOptions()));
    w->addStretch(10);
    Tools_Qt::fontResize(w, -1, true);
    return w;
}

BoxLayoutWidget* VelocityPickerWidget::vnsOptionsWidget()
{
    auto* w = new BoxLayoutWidget(new QVBoxLayout, 4, 4);
    w->addColorLabel("", 0, Qt::AlignCenter)->setTextBlue("Generate and display RMS velocity using tomo models");
    GridLayoutWidget* grid = w->addGridLayoutWidget(0, 3, 3);
    grid->addPushButton("Reload list of models", 0, 1, this, SLOT(reloadVnsModels()));
    grid->addLabel("  ", 1, 0, Qt::AlignLeft);
    m_vnsBox = grid->addCheckBox("Show RMS from VNS model (red)", 2, 1, this, SLOT(handleVnsMod()));
    m_vnsCombo = grid->addLabelComboStringList("VNS Model", 3, this, SLOT(handleVnsMod()));
    grid->addLabel("  ", 4, 0, Qt::AlignLeft);
    m_ansBox = grid->addCheckBox("Show RMS from AANS model (blue)", 5, 1, this, SLOT(handleAnsMod()));
    m_ansCombo = grid->addLabelComboStringList("AANS Model", 6, this, SLOT(handleAnsMod()));
    grid->addLabel("  ", 7, 0, Qt::AlignLeft);
    m_datumEdit = grid->addLabelLineEdit("Datum", "3000", 8, this, SLOT(handleTomoDatumMod()));
    m_replacementEdit = grid->addLabelLineEdit("Replacement velocity", "10000", 9, this, SLOT(handleTomoDatumMod()));
    // A retry that still waits changes nothing drawn: the panels are run again once it opens.
    m_vnsOpen = new ModelOpenNotice([this] {
        // Calls chooseVnsModel and not handleVnsMod, which would recompute the overlay and run the
        // panels on each failed retry as well.
        chooseVnsModel();
        if (m_vnsModel)
            computeVnsOverlay(true);
    });
    w->addWidget(m_vnsOpen, 0);
    w->addStretch(10);
    return w;
}

// ---- locations and gathers ----------------------------------------------------------------------

void VelocityPickerWidget::handleMapLeftClick(double x, double y)
{
    if (!m_analysis)
        return;
    // The selection and the gathers derived from it are dropped first, so a click that finds no
    // location cannot leave the former one selected.
    m_location.reset();
    m_processedGather.reset();
    m_binnedGather.reset();
    if (m_locationCombo->currentIndex() == 0) {
        // Empty locations are removed before the lookup, so that places clicked without picking do
        // not pile up or capture the new click.
        m_analysis->m_picks->location_deleteEmpty();
        const double spacing = Tools_Qt::getDoubleLimits(m_spacingEdit, 2500, 100, 20000);
        m_location = m_analysis->m_picks->location_get(x, y, spacing);
    }
    // Set even when the lookup gave nothing, so the map stops marking the former location.
    m_locationsPR->m_currentLocation = m_location;
    if (m_location) {
        m_location->print("VelocityPickerWidget::handleMapLeftClick");
        // The map is sent to the location's own coordinates and not to the mouse position. Within
        // the spacing, location_get can return an existing location some distance from the click,
        // and the gather has to belong to the location that is picked on.
        m_map->leftClick(m_location->m_x, m_location->m_y);
        // The curves depend on x and y, so they are computed anew for each location. False holds
        // back the analysis, since handleMapGatherRead ends in runPanels and would otherwise
        // repeat it.
        computeVnsOverlay(false);
        computeAnsOverlay(false);
        handleMapGatherRead();
        return;
    }
    redrawMap();
}

void VelocityPickerWidget::handleMapGatherRead()
{
    // The map's signal can arrive when nothing is selected, for example after an import cleared
    // m_location. A gather without a location has nowhere to put picks.
    if (!m_analysis || !m_location)
        return;
    // The map's gather is never null; one without traces (none read while a pick import writes)
    // is no gather.
    auto gather = m_map->gather();
    m_inputGather = gather && gather->traceCount() > 0 ? gather : nullptr;
    if (m_inputGather)
        std::cout << "VelocityPickerWidget::handleMapLeftClick " << m_inputGather->traceCount() << " traces"
                  << std::endl;
    else
        std::cout << "VelocityPickerWidget::handleMapLeftClick (m_inputGather.get() == nullptr)" << std::endl;
    // Called without a gather too: the processed and binned gathers are then cleared, the label
    // turns to "No valid traces" and the panels are run with null instead of keeping old traces.
    handleStreamChanged();
    redrawMap();
}

void VelocityPickerWidget::handleStreamChanged()
{
    if (!m_analysis)
        return;
    m_processedGather.reset();
    m_binnedGather.reset();
    // The stream works on a clone, so m_inputGather stays as it was read and each edit of the
    // stream starts from it again, not from traces that were already processed.
    if (m_inputGather)
        m_processedGather = m_streamEditor->m_sequence->processGather(m_inputGather->clone());
    // Offset handling follows directly, because m_binnedGather is derived from the processed
    // gather that was just replaced.
    handleOffsetOptions();
    // A stream file that did not load whole is left for the user to save.
    if (!m_streamEditor->m_fileNotLoaded)
        m_streamEditor->m_sequence->save(m_analysis->m_streamPath);
}

void VelocityPickerWidget::handleOffsetBinningCombo(int)
{
    handleOffsetOptions();
}

// Rebuilds m_binnedGather from m_processedGather and runs the panels. It starts from the processed
// gather each time, so changing a bin size or offset limit does not repeat the stream processing.
void VelocityPickerWidget::handleOffsetOptions()
{
    if (!m_analysis)
        return;
    const double minOffset = Tools_Qt::getDoubleLimits(m_minOffsetEdit, 0, 0, 20000);
    const double maxOffset = Tools_Qt::getDoubleLimits(m_maxOffsetEdit, 20000, 0, 40000);
    const double binSize = Tools_Qt::getDoubleLimits(m_binSizeEdit, 50, 5, 2000);
    const int maxTraces = Tools_Qt::getIntLimits(m_maxTracesEdit, 5, 1, 1000);
    m_binnedGather.reset();
    if (m_processedGather) {
        // The offset headers have to be filled before the switch: the filter in the first case
        // selects on the "Offset" header, and the binning methods sort traces by offset.
        Tools_Gather::computeOffsetAndAzimuth(m_processedGather, false);
        switch (m_binningCombo->currentIndex()) {
        case 0:
            // The limits are cut to whole numbers here, so a minimum of 99.9 filters from 99. The
            // bin size and the trace limit play no part in this case.
            m_binnedGather = m_processedGather->clone_filter_int64("Trace", "Offset", int64_t(minOffset),
                                                                   int64_t(maxOffset), true);
            break;
        case 1:
            // The only case that uses the trace limit per bin.
            m_binnedGather = m_processedGather->binned(minOffset, maxOffset, binSize, maxTraces);
            break;
        default:
            m_binnedGather =
                m_processedGather->binned_stacked(minOffset, maxOffset, binSize, 0, 4, int(0.25 * m_endTime) + 1);
            break;
        }
        // Unstacked traces each stand for one trace.
        if (m_binnedGather && m_binningCombo->currentIndex() != 2)
            Tools_Gather::setHeader_Double(m_binnedGather, "Trace", "Count", 1);
    }
    // A binned gather exists only when there is a processed one, so m_processedGather is used
    // without a test. m_inputGather is tested on its own.
    if (m_binnedGather)
        m_infoLabel->setTextGreen(QString::asprintf("%d traces, %d processed traces, %d offset binned",
                                                    m_inputGather ? m_inputGather->traceCount() : 0,
                                                    m_processedGather->traceCount(), m_binnedGather->traceCount()));
    else
        m_infoLabel->setTextRed("No valid traces");
    runPanels();
}

void VelocityPickerWidget::runPanels()
{
    // Location and gather are both set before performAnalysis, so a panel does not combine the
    // traces of one location with the picks of another. Either may be null, which is how the
    // panels learn that nothing is selected.
    for (const auto& panel : m_panels) {
        panel->setPickLocation(m_location);
        panel->setBinnedGather(m_binnedGather);
        panel->performAnalysis();
    }
}

// ---- panels and options -------------------------------------------------------------------------

void VelocityPickerWidget::handleAnalysisCombo()
{
    if (m_constructing)
        return;
    // The column is found from the combo that sent the signal, so this slot works only when called
    // through a connection; a direct call finds no sender and returns.
    auto it = std::find(m_combos.begin(), m_combos.end(), sender());
    if (it == m_combos.end())
        return;
    const int i = int(it - m_combos.begin());
    // The new panel keeps the column's drawing until the panels run next.
    m_panels[size_t(i)].reset();
    auto panel = makePanel(i, Utf8::toStd((*it)->currentText()));
    // A fresh panel knows nothing of the current state, so it is given the gather, location and
    // method that runPanels and handleAnalysisMethodCombo gave to the others earlier.
    panel->setBinnedGather(m_binnedGather);
    panel->setPickLocation(m_location);
    panel->setAnalysisMethod(m_analysisMethod);
    connectPanel(panel);
    m_panels[size_t(i)] = panel;
}

void VelocityPickerWidget::handleAnalysisMethodCombo(int)
{
    if (m_constructing || !m_analysis)
        return;
    // Remembered in the member as well as passed on, because a panel created later by
    // handleAnalysisCombo takes its method from there.
    m_analysisMethod = Utf8::toStd(m_methodCombo->currentText());
    for (const auto& panel : m_panels) {
        panel->setAnalysisMethod(m_analysisMethod);
        panel->performAnalysis();
    }
}

void VelocityPickerWidget::handleMaxStretch()
{
    if (!m_analysis)
        return;
    const double stretch = Tools_Qt::getDoubleLimits(m_stretchEdit, 30, 5, 200);
    for (const auto& panel : m_panels)
        panel->setStretchPercent(float(stretch));
}

void VelocityPickerWidget::handleWiggleDisplay()
{
    for (const auto& panel : m_panels) {
        // The pointer is assigned before the call, as the panel reads its display settings from
        // this widget.
        panel->m_gatherDisplay = m_gatherDisplay;
        panel->handleGatherDisplayWidget();
    }
}

void VelocityPickerWidget::handleLocationCombo(int)
{
    if (m_constructing)
        return;
    // The spacing is read only for index 0, so the field is disabled for the other choice.
    m_spacingEdit->setEnabled(m_locationCombo->currentIndex() == 0);
}

void VelocityPickerWidget::handleAnalysisSignal(int panelIndex, std::string, std::string signal)
{
    if (signal == VelocityAnalysisSignals::OptionsModified) {
        saveAllOptions();
    } else if (signal == VelocityAnalysisSignals::PicksModified) {
        // Pick edits are saved at once instead of waiting for the timer. The panels share the
        // picks of the analysis, so the others are run again to show the change, while the one
        // that sent the signal is left out because it made the edit itself.
        m_analysis->saveAll();
        for (const auto& panel : m_panels)
            if (panel->m_column != panelIndex)
                panel->performAnalysis();
    }
}

void VelocityPickerWidget::saveAllOptions()
{
    if (!m_analysis)
        return;
    // Picks and panel options are saved by the analysis, the processing stream by its own file.
    // The stream is skipped if its file did not load whole, since saving would overwrite it with
    // the incomplete sequence.
    m_analysis->saveAll();
    if (!m_streamEditor->m_fileNotLoaded)
        m_streamEditor->m_sequence->save(m_analysis->m_streamPath);
}

void VelocityPickerWidget::handleShiftAllTimes()
{
    if (!m_analysis)
        return;
    bool ok = false;
    const double shift = QInputDialog::getDouble(this, "Shift time", "Enter shift time (ms)", 0, -20000, 20000, 4, &ok);
    // The flag tells a cancelled dialog from an accepted 0, as both return the number 0.
    if (!ok)
        return;
    // Moves the picks of the whole collection and not just those of the current location. The
    // result is saved before the panels are refreshed through handleOffsetOptions.
    m_analysis->m_picks->shiftAllTimes(float(shift));
    saveAllOptions();
    handleOffsetOptions();
}

void VelocityPickerWidget::handleFirstWidgetPainted()
{
    redrawMap();
}

void VelocityPickerWidget::handleDisplay() {}

void VelocityPickerWidget::redrawMap()
{
    if (!m_map)
        return;
    // The image wrapper is marked dirty before the update is requested, so the repaint draws the
    // locations anew instead of showing the stored image.
    m_map->m_plot->m_painter->m_ImageWrapper->m_Dirty = true;
    m_map->m_plot->m_painter->update();
}

// ---- velocity files -----------------------------------------------------------------------------

int VelocityPickerWidget::parse_Echos(const std::vector<std::string>& lines, PickCollection& picks)
{
    // A line "XYVFUNC 1000 2000" selects the location at x 1000, y 2000. Lines with an even number
    // of tokens after it hold time and velocity pairs: "100 5000 200 5200" adds two picks there
    // and raises the count by 2.
    PickLocationIndex locations(picks, 200);
    int pairs = 0;
    std::shared_ptr<PickLocation> current;
    for (const auto& line : lines) {
        const auto t = tokens(line);
        if (t.size() == 3 && t[0] == "XYVFUNC") {
            // Stays current over the following lines until the next XYVFUNC line. Pairs that come
            // before the first one have no location and are skipped.
            current = locations.location_get(number(t[1]), number(t[2]));
        } else if (current && t.size() >= 2 && t.size() % 2 == 0) {
            for (size_t k = 0; k + 1 < t.size(); k += 2, ++pairs)
                addPick(*current, number(t[k]), number(t[k + 1]));
        }
    }
    return pairs;
}

int VelocityPickerWidget::parse_Tgs(const std::vector<std::string>& lines, PickCollection& picks)
{
    // Reads blocks of two-token lines. In "7 1", "1000 2000", "100 5000", "200 5200", the first
    // line is only printed, the second gives x and y, and the last two become picks.
    PickLocationIndex locations(picks, 200);
    int pairs = 0;
    int counter = 0;
    std::shared_ptr<PickLocation> current;
    for (const auto& line : lines) {
        const auto t = tokens(line);
        if (t.size() != 2) {
            // A line without exactly two tokens, such as a blank one, ends the block, so the next
            // two-token line is taken as the first of a new block.
            counter = 0;
            continue;
        }
        if (counter == 0) {
            std::cout << "VelocityPickerWidget::import_TgsASCII " << line << std::endl;
        } else if (counter == 1) {
            current = locations.location_get(number(t[0]), number(t[1]));
        } else {
            // Reached only from the third line of a block on, so current was set by the second
            // line of that same block.
            addPick(*current, number(t[0]), number(t[1]));
            ++pairs;
        }
        ++counter;
    }
    return pairs;
}

int VelocityPickerWidget::parse_OpenCPS(const std::vector<std::string>& lines, PickCollection& picks)
{
    PickLocationIndex locations(picks, 20);
    int pairs = 0;
    // Starts at 1 because the first line holds column titles. Each later line stands alone, with
    // its own x and y, so no location is carried over from line to line.
    for (size_t i = 1; i < lines.size(); ++i) {
        const auto t = tokens(lines[i]);
        if (t.size() < 5)
            continue;
        // Tokens 0 and 1 are x and y, 3 and 4 are time and velocity, and token 2 is not used.
        // "1000, 2000, 7, 100, 5000" adds the pick 100, 5000 at 1000, 2000, the trailing commas
        // being ignored by number.
        addPick(*locations.location_get(number(t[0]), number(t[1])), number(t[3]), number(t[4]));
        ++pairs;
    }
    return pairs;
}

void VelocityPickerWidget::import_EchosASCII()
{
    // The parsers are passed as plain function pointers, so they have to stay static: they see
    // only the lines and the collection, and cannot change the window or the analysis.
    importFile("ECHOS velocity file name", &VelocityPickerWidget::parse_Echos);
}

void VelocityPickerWidget::import_TgsASCII()
{
    importFile("TGS velocity file name", &VelocityPickerWidget::parse_Tgs);
}

void VelocityPickerWidget::import_OpenCPSASCII()
{
    importFile("velocity file name", &VelocityPickerWidget::parse_OpenCPS);
}

void VelocityPickerWidget::importFile(const QString& caption,
                                      int (*parse)(const std::vector<std::string>&, PickCollection&))
{
    if (!m_analysis)
        return;
    const QString file = Tools_Path::instance()->getOpenFileName(this, caption, "");
    if (file.isEmpty())
        return;
    std::vector<std::string> lines;
    // The result of the read is judged by the lines alone: a file that gave fewer than two is
    // dropped without a message, as no format here holds a pick in a single line.
    QuandorFileSystem::singleton().ascii_read(Utf8::toStd(file), lines, false);
    if (lines.size() < 2)
        return;
    // Parsed into a collection of its own: the analysis changes only when the file held picks.
    auto& current = *m_analysis->m_picks;
    // Created with the time origin, step and count of the present picks, so the locations moved
    // over below fit the time axis of the analysis.
    PickCollection read(current.m_t0, current.m_dt, current.m_n);
    if (parse(lines, read) == 0) {
        // Rich text, so that the escaped file name shows as it is named.
        QMessageBox box(QMessageBox::Information, caption,
                        "No velocity functions found in " + file.toHtmlEscaped() + "; the picks are unchanged.",
                        QMessageBox::Ok, this);
        box.setTextFormat(Qt::RichText);
        box.exec();
        return;
    }
    // Replaces the former locations, it does not add to them. Only the contents are moved, so the
    // m_picks object that the map overlay and the panels refer to stays the same.
    current.m_locations = std::move(read.m_locations);
    m_analysis->saveAll();
    // The old current location is no longer part of the analysis: nothing stays selected.
    m_location.reset();
    m_processedGather.reset();
    m_binnedGather.reset();
    m_locationsPR->m_currentLocation.reset();
    m_infoLabel->setTextRed("No valid traces");
    // The panels still hold the old location until this call gives them null; picking on it would
    // edit something that is no longer saved.
    runPanels();
    redrawMap();
}

// ---- tomography RMS overlays --------------------------------------------------------------------

void VelocityPickerWidget::reloadVnsModels()
{
    // Lists both kinds of model again and then runs both handlers, since the refilled combos may
    // now show another name than the model held.
    if (!m_analysis)
        return;
    std::vector<std::string> vns = m_merge->vns_list();
    m_vnsCombo->clearList();
    m_vnsCombo->insertList(vns);
    std::vector<std::string> aans = m_merge->aans_list();
    m_ansCombo->clearList();
    m_ansCombo->insertList(aans);
    handleVnsMod();
    handleAnsMod();
}

void VelocityPickerWidget::handleVnsMod()
{
    if (m_constructing || !m_analysis)
        return;
    chooseVnsModel();
    // Runs even when no model could be opened: the overlay is then set with null arrays, which
    // replaces the curve drawn before.
    computeVnsOverlay(true);
}

void VelocityPickerWidget::chooseVnsModel()
{
    if (m_constructing || !m_analysis)
        return;
    // A model another run holds is not waited for: the notice says so and tries again.
    if (!m_vnsBox->isChecked() || m_vnsCombo->count() == 0)
        m_vnsOpen->drop();
    // vns can return null while the model is held elsewhere. The notice then retries through its
    // callback, which calls this method again and computes the overlay once the model is there.
    chooseModel(m_vnsBox, m_vnsCombo, m_vnsModel, m_vnsName,
                [this](const std::string& name) { return m_vnsOpen->vns(*m_merge, name); });
}

void VelocityPickerWidget::handleAnsMod()
{
    if (m_constructing || !m_analysis)
        return;
    // Opened straight from the merge, without the waiting notice used for the other kind of model.
    chooseModel(m_ansBox, m_ansCombo, m_aansModel, m_aansName,
                [this](const std::string& name) { return m_merge->aans_get(name, false); });
    computeAnsOverlay(true);
}

void VelocityPickerWidget::handleModelRead(const QString& folder, const ModelWork::Announced& read)
{
    if (!m_analysis)
        return;
    // The object held may be the one announced, after a work saved into it: drawn again all the same.
    const std::string path = Utf8::toStd(folder);
    // The signal is not limited to the models shown here, so the announced one is taken only if
    // its type and its folder both match the model held. The name stays valid, because the path is
    // the same.
    if (const auto vns = read.as<TomoVNS>(); vns && m_vnsModel && m_vnsModel->m_path == path) {
        m_vnsModel = vns;
        computeVnsOverlay(true);
    }
    if (const auto aans = read.as<AANS_Model>(); aans && m_aansModel && m_aansModel->m_path == path) {
        m_aansModel = aans;
        computeAnsOverlay(true);
    }
}

void VelocityPickerWidget::handleTomoDatumMod()
{
    // Both curves use the same two fields, so both are rebuilt. A model already held under the
    // chosen name is not opened again, which keeps this cheap.
    handleVnsMod();
    handleAnsMod();
}

// Turns slowness samples at even depth steps h into RMS velocity against two-way time. It returns
// false before writing anything if the step, an array length, the replacement velocity or a
// slowness is unusable, so the outputs are either filled for n samples or untouched.
bool VelocityPickerWidget::computeRmsCurve(const Array_Float_1D& slowness, double h, double datum, double surface,
                                           double replacementVelocity, Array_Float_1D& times,
                                           Array_Float_1D& velocities)
{
    const uint64_t n = slowness.m_length;
    // Written as a negated comparison so that NaN is refused too; a test for h <= 0 would let it
    // pass.
    if (!(h > 0) || n < 1 || times.m_length < n || velocities.m_length < n || !(replacementVelocity > 0))
        return false;
    for (uint64_t i = 0; i < n; ++i)
        if (!std::isfinite(slowness.m_data[i]) || !(slowness.m_data[i] > 0))
            return false;
    const double shift = double(float((datum - surface) / replacementVelocity)) * 1000;
    times.m_data[0] = float(shift);
    // At the first sample no time has passed, so the RMS formula would divide 0 by 0; the velocity
    // of the first interval is used instead.
    velocities.m_data[0] = float(1000 / double(slowness.m_data[0]));
    double t = 0, q = 0;
    // Sample i covers the i intervals above it, hence the index i - 1. Since the time in an
    // interval is h / v, adding v * h sums v squared times that time. With h 100 and slownesses
    // 0.1 and 0.05, the velocities are 10000 and 20000: sample 1 has t 0.01, q 1000000 and RMS
    // 10000, sample 2 has t 0.015, q 3000000 and RMS about 14142.
    for (uint64_t i = 1; i < n; ++i) {
        const double v = 1000 / double(slowness.m_data[i - 1]);
        t += h / v;
        q += v * h;
        velocities.m_data[i] = float(std::sqrt(q / t));
        // t is one-way time in seconds, so the factor 2000 gives two-way milliseconds: 0.015
        // becomes 30, to which the shift is added.
        times.m_data[i] = float(double(float(t)) * 2000 + shift);
    }
    return true;
}

void VelocityPickerWidget::setOverlay(const std::string& name, QColor colour,
                                      const std::shared_ptr<Array_Float_1D>& times,
                                      const std::shared_ptr<Array_Float_1D>& velocities, bool performAnalysis)
{
    // Null arrays are passed on like real ones, so the panels are told when a curve no longer
    // exists. The name keeps the two curves apart, so setting one does not replace the other.
    for (const auto& panel : m_panels)
        panel->overlay_add(name, colour, times, velocities, performAnalysis);
}

void VelocityPickerWidget::tomoFields(double& datum, double& replacementVelocity)
{
    // Read in one place so that both overlays work with the same datum and velocity. The lower
    // limit of 100 keeps the velocity, which computeRmsCurve divides by, above zero.
    datum = Tools_Qt::getDoubleLimits(m_datumEdit, 3000, -100000, 100000);
    replacementVelocity = Tools_Qt::getDoubleLimits(m_replacementEdit, 3000, 100, 100000);
}

void VelocityPickerWidget::storeCurve(const char* who, const Array_Float_1D& slowness, double h, double datum,
                                      double surface, double replacementVelocity,
                                      std::shared_ptr<Array_Float_1D>& times,
                                      std::shared_ptr<Array_Float_1D>& velocities)
{
    // The length of 100 matches the slowness arrays of both callers; computeRmsCurve refuses
    // output arrays shorter than its input.
    auto t = Array_Float_1D::instance(100), v = Array_Float_1D::instance(100);
    if (!computeRmsCurve(slowness, h, datum, surface, replacementVelocity, *t, *v)) {
        std::cout << "VelocityPickerWidget::" << who << " no curve: step " << h
                  << " or a slowness that is not finite and positive" << std::endl;
        return;
    }
    // The outputs are assigned only on success. Both callers reset them beforehand, so a failure
    // leaves null and not the curve of another location.
    times = t;
    velocities = v;
}

void VelocityPickerWidget::computeVnsOverlay(bool performAnalysis)
{
    if (!m_analysis)
        return;
    // Cleared before the test below, so that without a model or a location setOverlay passes null
    // and the old curve is not kept.
    m_vnsTimes.reset();
    m_vnsVelocities.reset();
    if (m_vnsModel && m_location) {
        const double x = m_location->m_x, y = m_location->m_y;
        double datum = 0, vr = 0;
        tomoFields(datum, vr);
        const double surface = m_vnsModel->grid_value(WG::Elevation, x, y);
        // The lowest node elevation comes with the list of depth layers.
        if (m_vnsModel->depth_List().size() < 3)
            m_vnsModel->depth_List();
        // Read only after depth_List has been called, because the lowest elevation is filled in
        // along with that list.
        const double zmin = m_vnsModel->rangeZ()->m_min;
        // Keeps the datum at least 20 above the lowest node: with zmin 500, an entered datum of
        // 300 becomes 520.
        datum = std::max(datum, zmin + 20);
        // One hundred samples span 99 steps, so the last one falls on zmin: a surface at 5000 and
        // zmin at 50 give a step of 50.
        const double h = (surface - zmin) / 99;
        // With a step that is not positive the extraction is skipped, but storeCurve is still
        // called so that computeRmsCurve refuses the step and the reason is printed. A failed
        // extraction leaves the curve null without a message.
        auto slowness = Array_Float_1D::instance(100);
        if (!(h > 0) || m_vnsModel->extract(x, y, surface, h, WG::Slowness, slowness))
            storeCurve("computeVnsOverlay", *slowness, h, datum, surface, vr, m_vnsTimes, m_vnsVelocities);
    }
    setOverlay("VNS", QColor(255, 0, 0), m_vnsTimes, m_vnsVelocities, performAnalysis);
}

void VelocityPickerWidget::computeAnsOverlay(bool performAnalysis)
{
    if (!m_analysis)
        return;
    m_ansTimes.reset();
    m_ansVelocities.reset();
    if (m_aansModel && m_location) {
        const double x = m_location->m_x, y = m_location->m_y;
        double datum = 0, vr = 0;
        tomoFields(datum, vr);
        const double surface = m_aansModel->grid_value(WG::Elevation, x, y);
        auto elevations = Array_Float_1D::instance(100), slowness = Array_Float_1D::instance(100);
        if (m_aansModel->threeD_verticalProfile(WG::Slowness, x, y, elevations, slowness, true)) {
            // The step is taken from the first two elevations and used for the whole profile,
            // which therefore has to be evenly spaced. The absolute value makes it positive
            // whether elevations rise or fall along the array.
            const double h = std::fabs(double(elevations->m_data[0]) - double(elevations->m_data[1]));
            storeCurve("computeAnsOverlay", *slowness, h, datum, surface, vr, m_ansTimes, m_ansVelocities);
        }
    }
    setOverlay("ANS", QColor(0, 0, 255), m_ansTimes, m_ansVelocities, performAnalysis);
}

} // namespace Velmora
