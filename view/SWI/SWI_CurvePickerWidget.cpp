/*
 * Builds a three-pane window for picking dispersion curves and keeps its maps, its
 * frequency-velocity plot and its frequency-wavenumber plot in step. The three picked-velocity
 * panels and two solution panels sit in vectors, and share the map handlers and the profile line
 * with the main map. process_curve turns the workspace's wavenumber image into the displayed one
 * and leaves a moveout slope and intercept, which cursor tracking, picks and overlay curves use to
 * go between raw and shifted wavenumbers. The workspace may arrive late through set_workspace, so
 * mouse tracking, shared keys and curve processing return early without it.
 */
#include "SWI/SWI_CurvePickerWidget.h"

#include "SWI/SWI_InversionSolutionWidget.h"
#include "SWI/SWI_InversionWidget.h"
#include "SWI/SWI_LayerWidget.h"
#include "SWI/SWI_PickMode_PR.h"
#include "SWI/SWI_PickedTimeWidget.h"
#include "SWI/SWI_Picks_PR.h"
#include "SWI/SWI_ShotPickLocations_PR.h"
#include "SWI/SWI_Shot_Gather_Collection_PR.h"
#include "SWI/SWI_WindowTools.h"
#include "SWI/SWI_LMO.h"
#include "SWI/SWI_Math.h"
#include "SWI/SWI_Model.h"
#include "Gather/Gather.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_Array2D.h"
#include "Graphics/PR_CursorTrack.h"
#include "Graphics/PR_Gather_Map.h"
#include "Graphics/PR_LineCollection.h"
#include "Graphics/PR_Points.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/PolyLineUIH.h"
#include "Graphics/Viewport2D.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Numerics/FFT_2D.h"
#include "Shared/PickWriteNotice.h"
#include "Shared/SimpleTableWidget.h"
#include "Shared/SliderParameter_Double.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Path.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/WidgetDialog.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"
#include "Stream/StreamSharedData.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QGridLayout>
#include <QIcon>
#include <QLineEdit>
#include <QMessageBox>
#include <QRadioButton>
#include <QTabWidget>

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Velmora {

namespace {
// Gives the mouse-driven and key-driven line handlers the same red pen, 3 wide. The constructor
// asks for either keys or mouse, not both, so each plot has one handler of each kind.
std::shared_ptr<PolyLineUIH> polyline(int button, bool keys, bool mouse)
{
    auto line = std::make_shared<PolyLineUIH>(button, keys, mouse);
    line->m_Pen = QPen(QBrush(QColor(255, 0, 0)), 3, Qt::SolidLine, Qt::SquareCap, Qt::BevelJoin);
    return line;
}
} // namespace

SWI_CurvePickerWidget::SWI_CurvePickerWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<SWI_Model> project)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge)), m_project(std::move(project))
{
    // Raised while the panes are built, so that reload_attributes does not reach for a map or
    // panels that do not exist yet.
    m_constructing = true;
    m_picks = std::make_shared<SWI_Picks_PR>();
    // The picks found at opening count as saved, so handle_timer writes nothing until they change.
    m_savedPicks = m_project->pick_bytes();
    // The stretch factors below go by the order of these calls: index 1 is the middle pane, which
    // takes the extra width when the window grows.
    addWidget(create_left());
    addWidget(create_middle());
    addWidget(create_right());
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
    setStretchFactor(2, 0);

    // The handlers are members rather than locals because reload_map_uih puts the same objects
    // back on the plots after each clear. They must exist before reload_map_plot further down,
    // which ends in that method.
    m_mapMoveUIH = std::make_shared<MouseMoveUIH>();
    m_mapClickUIH = std::make_shared<MouseClickUIH>();
    m_mapKeyUIH = std::make_shared<KeyClickUIH>();
    m_mapLineUIH = std::make_shared<LineDragUIH>();
    connect(m_mapMoveUIH.get(), &UIH::userEvent, this, &SWI_CurvePickerWidget::handleMapMove);
    connect(m_mapClickUIH.get(), &UIH::userEvent, this, &SWI_CurvePickerWidget::handleMapClick);
    connect(m_mapKeyUIH.get(), &UIH::userEvent, this, &SWI_CurvePickerWidget::handleKeyMapClick);
    connect(m_mapLineUIH.get(), &UIH::userEvent, this, &SWI_CurvePickerWidget::handleMapLineDrag);

    m_fkClickUIH = std::make_shared<MouseClickUIH>();
    m_fkMoveUIH = std::make_shared<MouseMoveUIH>();
    m_fkKeyUIH = std::make_shared<KeyClickUIH>();
    m_fkLineUIH = polyline(1, false, true);
    m_fkKeyLineUIH = polyline(0, true, false);
    // These two keys match the "e" and "r" rows of the hot-key table in create_left; a change here
    // has to be made there too. The frequency-velocity handler keeps the key settings it was
    // created with.
    m_fkKeyLineUIH->Key_Add = Qt::Key_E;
    m_fkKeyLineUIH->Key_EndPick_Snap = Qt::Key_R;
    connect(m_fkClickUIH.get(), &UIH::userEvent, this, &SWI_CurvePickerWidget::handleMouseClick_FK);
    connect(m_fkMoveUIH.get(), &UIH::userEvent, this, &SWI_CurvePickerWidget::handleMouseMove_FK);
    connect(m_fkKeyUIH.get(), &UIH::userEvent, this, &SWI_CurvePickerWidget::handleKeyClick_FK);
    connect(m_fkLineUIH.get(), &UIH::userEvent, this, &SWI_CurvePickerWidget::handlePolyLine_Left_FK);
    connect(m_fkKeyLineUIH.get(), &UIH::userEvent, this, &SWI_CurvePickerWidget::handlePolyLine_Key_FK);

    m_fvClickUIH = std::make_shared<MouseClickUIH>();
    m_fvMoveUIH = std::make_shared<MouseMoveUIH>();
    m_fvKeyUIH = std::make_shared<KeyClickUIH>();
    m_fvLineUIH = polyline(1, false, true);
    m_fvKeyLineUIH = polyline(0, true, false);
    connect(m_fvClickUIH.get(), &UIH::userEvent, this, &SWI_CurvePickerWidget::handleMouseClick_FV);
    connect(m_fvMoveUIH.get(), &UIH::userEvent, this, &SWI_CurvePickerWidget::handleMouseMove_FV);
    connect(m_fvKeyUIH.get(), &UIH::userEvent, this, &SWI_CurvePickerWidget::handleKeyClick_FV);
    connect(m_fvLineUIH.get(), &UIH::userEvent, this, &SWI_CurvePickerWidget::handlePolyLine_Left_FV);
    connect(m_fvKeyLineUIH.get(), &UIH::userEvent, this, &SWI_CurvePickerWidget::handlePolyLine_Key_FV);

    m_constructing = false;
    reload_collection_combo();
    reload_attributes();
    reload_map_plot();
    // Each panel has its own choice between selecting and drawing. reload_map_uih reads all of
    // them, so a click in one panel can reinstall the handlers everywhere without losing another
    // panel's choice.
    for (SWI_PickedTimeWidget* w : m_pickedTimeWidgets) {
        connect(w->m_selectLocation, &QRadioButton::clicked, this, &SWI_CurvePickerWidget::reload_map_uih);
        connect(w->m_drawLine, &QRadioButton::clicked, this, &SWI_CurvePickerWidget::reload_map_uih);
    }
    for (SWI_InversionSolutionWidget* w : m_solutionWidgets) {
        connect(w->m_select, &QRadioButton::clicked, this, &SWI_CurvePickerWidget::reload_map_uih);
        connect(w->m_dragProfile, &QRadioButton::clicked, this, &SWI_CurvePickerWidget::reload_map_uih);
    }
    // A line drawn here is sent out on the merge and comes back through this connection. Lines
    // from this window and from any other sender on the same merge therefore take one path,
    // ipc_line and then handle_new_line.
    if (m_merge)
        connect(m_merge.get(), &Program_Merge::ipc_line, this, &SWI_CurvePickerWidget::ipc_line);
    connect(&m_timer, &QTimer::timeout, this, &SWI_CurvePickerWidget::handle_timer);
    // The period is in milliseconds, so changed picks wait about 5 seconds at most before
    // handle_timer sees them, as long as the event loop is running.
    m_timer.start(5000);
    reload_map_uih();
}

SWI_CurvePickerWidget::~SWI_CurvePickerWidget() = default;

void SWI_CurvePickerWidget::set_workspace(std::shared_ptr<SWI_Math> workspace)
{
    m_workspace = std::move(workspace);
}

void SWI_CurvePickerWidget::set_location(double x, double y)
{
    // A flag marks that a location exists, so 0, 0 is a valid position. load_sample_shot_gather
    // shows no gather until the flag is set; this call itself redraws nothing.
    m_locationSelected = true;
    m_locationX = x;
    m_locationY = y;
}

// ---- layout -------------------------------------------------------------------------------------

void SWI_CurvePickerWidget::addkey(std::shared_ptr<Table> table, const std::string& key, const std::string& description)
{
    const auto row = size_t(table->row_add());
    table->putString(row, size_t(table->column_index("Key", DataType::Text)), key);
    table->putString(row, size_t(table->column_index("Description", DataType::Text)), description);
}

QWidget* SWI_CurvePickerWidget::create_left()
{
    auto* splitter = new QSplitter(Qt::Vertical);
    m_leftTabs = new QTabWidget();

    auto* computation = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    GridLayoutGroupBox* group = computation->addGridLayoutGroupBox("Dispersion curve computation options", 0, 3, 3);
    // The order fixes each edit's index in m_computationOptions, from 0 for the minimum offset to
    // 6 for the maximum wavelength. Inserting an option in the middle shifts the ones after it.
    const std::pair<const char*, const char*> options[] = {{"Minimum offset", "200"},         {"Maximum offset", "2400"},
                                                           {"Maximum frequncy", "20"},        {"Minimum phase velocity", "900"},
                                                           {"Maximum phase velocity", "6000"}, {"Minimum wavelength", "70"},
                                                           {"Maximum wavelength", "2000"}};
    int row = 0;
    for (const auto& [label, text] : options)
        m_computationOptions.push_back(
            group->addLabelLineEdit(label, text, row++, this, SLOT(compute_dispersion_curve())));
    // The seven options use rows 0 to 6, so the spacer lands in row 7 and the readouts in rows 8
    // to 10. Because row counts on by itself, an added option moves them down without further
    // edits.
    group->addLabel(" ", row++, 1, Qt::AlignLeft | Qt::AlignVCenter);
    m_frequencyReadout = group->addLabelColorLabel("Frequency:", " ", row++);
    m_velocityReadout = group->addLabelColorLabel("Velocity:", " ", row++);
    m_wavelengthReadout = group->addLabelColorLabel("Wavelength:", " ", row++);
    group->gridLayout()->setColumnStretch(0, 0);
    group->gridLayout()->setColumnStretch(1, 10);
    group->gridLayout()->setColumnStretch(2, 0);
    for (ColorLabel* l : {m_frequencyReadout, m_velocityReadout, m_wavelengthReadout})
        Tools_Qt::fontResize(l, 1, true);
    computation->addSpacing(30);
    computation->addPushButton("Export picks to CSV file", 0, this, SLOT(export_csv()));
    computation->addStretch(10);
    m_interpolatePicks =
        computation->addCheckBox("Interpolate picks to current location", 0, this, SLOT(load_dispersion_curve_plots()));
    m_leftTabs->addTab(computation, "Curve computation");
    m_leftTabs->addTab(create_curve_filters(), "FK curve processing");

    auto keys = Table::instance("keys", 0);
    keys->column_index("Key", DataType::Text);
    keys->column_index("Description", DataType::Text);
    // These rows are help text and bind nothing. The arrows, Space, q and f are bound in
    // common_key, and e and r by the key line handler, so a changed binding needs its row changed
    // as well.
    const std::pair<const char*, const char*> rows[] = {{"Arrow keys", "Navigate selected bin"},
                                                        {"Space", "Next shot within selected bin"},
                                                        {"e", "Line segments start (or add)"},
                                                        {"r", "Line segments end"},
                                                        {"q", "Prior shot within selected bin"},
                                                        {"a", "Add single pick, snap"},
                                                        {"z", "Add single pick, no snap"},
                                                        {"d", "Delete single pick"},
                                                        {"c", "Clear all picks"},
                                                        {"f", "Toggle 2D filter"},
                                                        {"t", "Add seed pick, track to other frequencies"}};
    for (const auto& [key, description] : rows)
        addkey(keys, key, description);
    m_hotKeys = new SimpleTableWidget();
    m_hotKeys->setTable(keys, true, true);
    m_leftTabs->addTab(m_hotKeys, "Hot keys");
    splitter->addWidget(m_leftTabs);

    auto* lower = new QTabWidget();
    auto* locations = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    BoxLayoutWidget* first = locations->addHorizontalBoxLayoutWidget(0, 0, 3);
    first->addLabel("Select gather", 0, Qt::AlignCenter);
    m_gatherList = first->addComboStringList(10, this, SLOT(gather_handle_combo()));
    first->addPushButton("Prior", 0, this, SLOT(gather_handle_prior()));
    first->addPushButton("Next", 0, this, SLOT(gather_handle_next()));
    locations->addSpacing(10);
    BoxLayoutWidget* second = locations->addHorizontalBoxLayoutWidget(0, 0, 3);
    second->addLabel("Mouse action", 0, Qt::AlignCenter);
    m_selectLocation = second->addRadioButton("Select location", 10, this, SLOT(reload_map_uih()));
    // reload_map_uih tests this button alone; drawing a profile line is simply the state in which
    // it is off. Starting checked makes the first install use the click handler.
    m_selectLocation->setChecked(true);
    m_drawLine = second->addRadioButton("Draw profile line", 10, this, SLOT(reload_map_uih()));
    Tools_Qt::fontResize(first, -1, true);
    Tools_Qt::fontResize(second, -1, true);
    m_map = new Painter_CompositeWidget(nullptr, true, false, 100000);
    m_map->setColorVisible(false);
    m_map->m_colorArray->generate(100, QColor(222, 222, 222), QColor(162, 162, 162));
    locations->addWidget(m_map, 10);
    lower->addTab(locations, "Pick locations");
    auto* picked = new SWI_PickedTimeWidget(m_merge, m_project);
    // Membership of this vector ties a panel to the window: reload_map_uih gives it handlers and
    // handle_new_line gives it the profile line. A panel that is not added gets neither.
    m_pickedTimeWidgets.push_back(picked);
    lower->addTab(picked, "Picked phase velocities");
    splitter->addWidget(lower);
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 10);
    return splitter;
}

QWidget* SWI_CurvePickerWidget::create_curve_filters()
{
    auto* tabs = new QTabWidget();
    auto* amplitude = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    m_ampNone = amplitude->addRadioButton("No amplitude adjustment", 0, this, SLOT(process_curve()));
    // process_curve tests only the other two buttons, so this one stands for neither of them being
    // checked.
    m_ampNone->setChecked(true);
    m_ampSqrt = amplitude->addRadioButton("square root", 0, this, SLOT(process_curve()));
    m_ampLog = amplitude->addRadioButton("log10", 0, this, SLOT(process_curve()));
    amplitude->addStretch(10);
    tabs->addTab(amplitude, "Amplitude");

    auto* lmo = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    lmo->addColorLabel("<font color=red>Note - the Y axis loses meaning if LMO applied</font>", 0,
                       Qt::AlignLeft | Qt::AlignVCenter);
    m_applyLmo = lmo->addCheckBox("Apply linear moveout", 0, this, SLOT(process_curve()));
    // Starts at 0, and process_curve applies moveout only for a slope above 0. Ticking the box
    // alone therefore shifts nothing until the slider has been moved.
    m_slope = new SliderParameter_Double("Slope", 0, 0, 5);
    connect(m_slope, &SliderParameter_Double::valueChanged, this, &SWI_CurvePickerWidget::handleLMOSlider);
    lmo->addWidget(m_slope, 0);
    lmo->addStretch(10);
    tabs->addTab(lmo, "LMO");

    auto* filter = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    filter->addColorLabel("<font color=red>Note - Apply LMO first!!!</font>", 0, Qt::AlignLeft | Qt::AlignVCenter);
    // Takes effect only while "Apply linear moveout" is ticked too, because process_curve requires
    // both boxes before it filters.
    m_apply2D = filter->addCheckBox("Apply 2D filter", 0, this, SLOT(process_curve()));
    m_cutX = new SliderParameter_Double("Wavenumber cutoff, X axis", 0.2, 0.01, 0.49);
    m_cutY = new SliderParameter_Double("Wavenumber cutoff, Y axis", 0.2, 0.01, 0.49);
    // The cutoffs share the slope slider's slot, since a change to any of the three means running
    // process_curve again from the raw image.
    for (SliderParameter_Double* s : {m_cutX, m_cutY}) {
        connect(s, &SliderParameter_Double::valueChanged, this, &SWI_CurvePickerWidget::handleLMOSlider);
        filter->addWidget(s, 0);
    }
    filter->addStretch(10);
    tabs->addTab(filter, "2D filter");
    return tabs;
}

QWidget* SWI_CurvePickerWidget::create_middle()
{
    auto* tabs = new QTabWidget();
    m_middleTabs = tabs;
    auto* picker = new QSplitter(Qt::Vertical);
    picker->setMinimumWidth(400);
    auto* displays = new QSplitter(Qt::Horizontal);
    displays->setMinimumHeight(300);
    // The loop runs over the addresses of the members, so it both fills them and gives the two
    // plots equal settings. Its order puts the velocity plot first in the splitter and the
    // wavenumber plot second.
    for (Painter_CompositeWidget** plot : {&m_fvPlot, &m_fkPlot}) {
        *plot = new Painter_CompositeWidget(nullptr, false, true, 1001);
        (*plot)->m_colorArray->generate(100, QColor(255, 255, 255), QColor(132, 132, 132));
        (*plot)->m_showCursorTrack = true;
        displays->addWidget(*plot);
    }
    picker->addWidget(displays);
    auto* below = new QTabWidget();
    auto* picked = new SWI_PickedTimeWidget(m_merge, m_project);
    m_pickedTimeWidgets.push_back(picked);
    below->addTab(picked, "Picked phase velocities");
    m_firstSolutionWidget = new SWI_InversionSolutionWidget(m_merge, m_project);
    m_solutionWidgets.push_back(m_firstSolutionWidget);
    connect(m_firstSolutionWidget, &SWI_InversionSolutionWidget::irc_changed, this,
            &SWI_CurvePickerWidget::handle_irc_changed);
    below->addTab(m_firstSolutionWidget, "Inversion results");

    auto* mapView = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    BoxLayoutWidget* row = mapView->addHorizontalBoxLayoutWidget(0, 0, 3);
    m_showShotGather = row->addCheckBox("Show shot gather", 0, this, SLOT(load_sample_shot_gather()));
    row->addSpacing(30);
    row->addLabel("Max offset:", 0, Qt::AlignCenter);
    m_maxOffset = row->addLineEdit("4000", 1, this, SLOT(load_sample_shot_gather()));
    m_highlightReceivers = row->addCheckBox("Highlight active receivers", 0, this, SLOT(load_sample_shot_gather()));
    row->addPushButton("Reload", 0, this, SLOT(load_sample_shot_gather()));
    row->addStretch(10);
    // The callback runs the whole load again, so it picks up the location, the check boxes and the
    // offset limit as they are then, not as they were at the first try. It holds a bare this; the
    // notice sits in a child of this window and goes with it.
    m_pickNotice = new PickWriteNotice([this] { load_sample_shot_gather(); });
    mapView->addWidget(m_pickNotice, 0);
    m_gatherMap = new Painter_CompositeWidget(nullptr, false, false, 999);
    m_gatherMap->setColorVisible(false);
    mapView->addWidget(m_gatherMap, 10);
    below->addTab(mapView, "Shot gather map view");
    picker->addWidget(below);
    tabs->addTab(picker, "Dispersion curve picker");

    auto* third = new SWI_PickedTimeWidget(m_merge, m_project);
    m_pickedTimeWidgets.push_back(third);
    tabs->addTab(third, "Picked phase velocities");
    auto* second = new SWI_InversionSolutionWidget(m_merge, m_project);
    m_solutionWidgets.push_back(second);
    tabs->addTab(second, "Inversion results");
    return tabs;
}

QWidget* SWI_CurvePickerWidget::create_right()
{
    m_rightTabs = new QTabWidget();
    m_rightTabs->addTab(create_seismic(), QIcon(":Images/Wiggles.png"), "");
    m_streamEditor = new StreamEditorWidget();
    m_streamEditor->m_sharedData->m_merge = m_merge;
    // The stream file belongs to the merge's project, so without a merge no file name is set.
    // batch_dispersion later sends this editor's sequence along with the job.
    if (m_merge)
        m_streamEditor->setFileName(m_merge->path_sub("Streams") + "/SWI_DC.stream");
    connect(m_streamEditor, &StreamEditorWidget::changed, this, &SWI_CurvePickerWidget::handleStream);
    m_rightTabs->addTab(m_streamEditor, QIcon(":Images/61.png"), "");
    m_layerWidget = new SWI_LayerWidget();
    connect(m_layerWidget, &SWI_LayerWidget::modified, this, &SWI_CurvePickerWidget::load_dispersion_curve_plots);
    m_rightTabs->addTab(m_layerWidget, QIcon(":Images/12.png"), "");
    m_inversionWidget = new SWI_InversionWidget(m_merge, m_project, m_workspace);
    connect(m_inversionWidget, &SWI_InversionWidget::modified, this,
            &SWI_CurvePickerWidget::load_dispersion_curve_plots);
    m_rightTabs->addTab(m_inversionWidget, QIcon(":Images/Gear.png"), "");
    return m_rightTabs;
}

QWidget* SWI_CurvePickerWidget::create_seismic()
{
    auto* splitter = new QSplitter(Qt::Vertical);
    auto* tabs = new QTabWidget();
    auto* options = new BoxLayoutWidget(new QVBoxLayout(), 0, 0);
    GridLayoutWidget* grid = options->addGridLayoutWidget(0, 3, 3);
    const char* slot = SLOT(reload_seismic_plot());
    m_fullGather = grid->addRadioButton("Display full gather", 0, 0, this, slot);
    m_fullGather->setChecked(true);
    m_singleFrequency = grid->addRadioButton("Display single frequency", 1, 0, this, slot);
    m_frequencyList = grid->addComboStringList(1, 1, this, slot);
    m_seismicMinOffset = grid->addLabelLineEdit("Minimum offset", "200", 2, this, slot);
    m_seismicMaxOffset = grid->addLabelLineEdit("Maximum offset", "2400", 3, this, slot);
    options->addSpacing(40);
    m_seismicLmo = options->addCheckBox("Apply linear moveout", 0, this, slot);
    m_lmoVelocity = new SliderParameter_Double("Linear moveout velocity", 2000, 100, 10000);
    connect(m_lmoVelocity, &SliderParameter_Double::valueChanged, this, &SWI_CurvePickerWidget::handleSlider);
    options->addWidget(m_lmoVelocity, 0);
    options->addSpacing(40);
    // No slot is connected because track reads both boxes on each cursor move, so a click takes
    // effect with the next move over a dispersion plot.
    m_trackVelocity = options->addCheckBox("Track velocity on dispersion curve display", 0, nullptr, nullptr);
    m_trackFrequency = options->addCheckBox("Track frequency on dispersion curve display", 0, nullptr, nullptr);
    options->addStretch(100);
    // Set once from the boxes' starting state: nothing enables them later.
    m_lmoVelocity->setEnabled(m_seismicLmo->isChecked());
    m_trackVelocity->setEnabled(m_seismicLmo->isChecked());
    m_trackFrequency->setEnabled(m_singleFrequency->isChecked());
    tabs->addTab(options, "Frequency, LMO options");
    m_displayOptions = new GatherDisplayWidget(false);
    // Runs before the connect below, so the starting settings do not call reload_seismic_plot
    // while the seismic plot is still null.
    SWI_WindowTools::setupDisplayOptions(m_displayOptions);
    connect(m_displayOptions, &GatherDisplayWidget::changed, this, &SWI_CurvePickerWidget::reload_seismic_plot);
    tabs->addTab(m_displayOptions, "Display options");
    m_wiggles = std::make_shared<PR_Wiggles>();
    splitter->addWidget(tabs);
    m_seismicPlot = new Painter_CompositeWidget(nullptr, false, false, 1000);
    m_seismicPlot->setColorVisible(false);
    splitter->addWidget(m_seismicPlot);
    return splitter;
}

// ---- slots without behaviour in this window -----------------------------------------------------

bool SWI_CurvePickerWidget::gather_handle_next()
{
    return false;
}
void SWI_CurvePickerWidget::gather_handle_combo() {}
void SWI_CurvePickerWidget::gather_handle_prior() {}
void SWI_CurvePickerWidget::compute_dispersion_curve() {}
void SWI_CurvePickerWidget::load_dispersion_curve_plots() {}
void SWI_CurvePickerWidget::load_dispersion_curve_plot_fv() {}
void SWI_CurvePickerWidget::reload_inversion_plot() {}
void SWI_CurvePickerWidget::reload_collection_combo() {}
void SWI_CurvePickerWidget::reload_inversion_combo() {}
void SWI_CurvePickerWidget::handle_collection_combo() {}
void SWI_CurvePickerWidget::handle_inversion_combo() {}
void SWI_CurvePickerWidget::save_picks_to_file() {}
void SWI_CurvePickerWidget::reload_seismic_plot() {}
void SWI_CurvePickerWidget::handleStream() {}
void SWI_CurvePickerWidget::handleMapClick(UIH*) {}
void SWI_CurvePickerWidget::handleMapMove(UIH*) {}
void SWI_CurvePickerWidget::handleKeyMapClick(UIH*) {}
void SWI_CurvePickerWidget::handleMouseClick_FK(UIH*) {}
void SWI_CurvePickerWidget::handleKeyClick_FK(UIH*) {}
void SWI_CurvePickerWidget::handlePolyLine_FK(std::shared_ptr<PolyLineUIH>) {}
void SWI_CurvePickerWidget::handleMouseClick_FV(UIH*) {}
void SWI_CurvePickerWidget::handleKeyClick_FV(UIH*) {}
void SWI_CurvePickerWidget::handlePolyLine_Key_FV(UIH*) {}
void SWI_CurvePickerWidget::handle_new_location(bool) {}
bool SWI_CurvePickerWidget::navigate_bin(int, int)
{
    return false;
}
void SWI_CurvePickerWidget::handle_inversion_mouse_move()
{
    (void)sender();
}

// ---- forwarding slots ---------------------------------------------------------------------------

void SWI_CurvePickerWidget::reload_attributes()
{
    if (!m_constructing)
        reload_map_plot();
}

void SWI_CurvePickerWidget::read_picks_from_file()
{
    reload_map_plot();
}

void SWI_CurvePickerWidget::handle_timer()
{
    // Only changed picks are written: a second window on the project would otherwise undo the
    // picks the other saved.
    auto bytes = m_project->pick_bytes();
    // The comparison is by content, so a pick that is added and removed again between two ticks
    // causes no write.
    if (bytes == m_savedPicks)
        return;
    m_project->pick_save();
    // Takes the bytes that were compared as the new baseline. If this were left out, every later
    // tick would find a difference and save again.
    m_savedPicks = std::move(bytes);
}

void SWI_CurvePickerWidget::handle_irc_changed()
{
    load_dispersion_curve_plots();
}

void SWI_CurvePickerWidget::handle_layer_widget()
{
    load_dispersion_curve_plots();
}

void SWI_CurvePickerWidget::handleLMOSlider(QWidget*)
{
    process_curve();
}

void SWI_CurvePickerWidget::handleSlider(QWidget*)
{
    reload_seismic_plot();
}

void SWI_CurvePickerWidget::handlePolyLine_Left_FV(UIH*)
{
    m_fvLineUIH->restart();
}

void SWI_CurvePickerWidget::handlePolyLine_Left_FK(UIH*)
{
    // The mouse-drawn and key-drawn lines are separate objects, so the shared method is told which
    // of them fired.
    handlePolyLine_FK(m_fkLineUIH);
}

void SWI_CurvePickerWidget::handlePolyLine_Key_FK(UIH*)
{
    handlePolyLine_FK(m_fkKeyLineUIH);
}

void SWI_CurvePickerWidget::handle_coord()
{
    handle_new_location(false);
}

void SWI_CurvePickerWidget::handle_move_up()
{
    // A true result from navigate_bin means the selected bin moved, and only then is the new
    // location handled. Up is +1 and down -1 in the second argument, right is +1 and left -1 in
    // the first; common_key uses the same signs for the arrow keys.
    if (navigate_bin(0, 1))
        handle_new_location(true);
}

void SWI_CurvePickerWidget::handle_move_down()
{
    if (navigate_bin(0, -1))
        handle_new_location(true);
}

void SWI_CurvePickerWidget::handle_move_left()
{
    if (navigate_bin(-1, 0))
        handle_new_location(true);
}

void SWI_CurvePickerWidget::handle_move_right()
{
    if (navigate_bin(1, 0))
        handle_new_location(true);
}

// ---- map and profile line -----------------------------------------------------------------------

void SWI_CurvePickerWidget::reload_map_plot()
{
    m_map->m_painter->clearRenderables_Base();
    // The panels lose their handlers here and get them back from reload_map_uih at the end. An
    // early return added in between would leave them without mouse and key input.
    for (SWI_PickedTimeWidget* w : m_pickedTimeWidgets)
        w->m_plot->clearUIH();
    for (SWI_InversionSolutionWidget* w : m_solutionWidgets)
        w->m_map->clearUIH();
    auto shots = std::make_shared<SWI_Shot_Gather_Collection_PR>();
    shots->m_project = m_project;
    m_map->addRenderable_Base(shots, 1000);
    reload_map_plot_overlay();
    reload_map_uih();
}

void SWI_CurvePickerWidget::reload_map_plot_overlay()
{
    // clearRenderables_Overlay puts the frame's cross-hair back when the frame tracks the cursor.
    m_map->clearRenderables_Overlay();
    auto picks = std::make_shared<SWI_ShotPickLocations_PR>();
    picks->m_project = m_project;
    m_map->addRenderable_Overlay(picks, 1000);
    // The overlay gets the Line object that m_line points to now. ipc_line replaces that object
    // instead of changing it, which is why handle_new_line has to rebuild the overlay before the
    // new line can show.
    if (m_line) {
        auto lines = std::make_shared<PR_LineCollection>();
        lines->m_lines.push_back(m_line);
        m_map->addRenderable_Overlay(lines, 0);
    }
}

void SWI_CurvePickerWidget::reload_map_uih()
{
    // Clearing first keeps repeated calls, one for each click on a mode button, from stacking the
    // same handler on the map several times.
    m_map->clearUIH();
    m_map->setScaleMethod(0);
    m_map->addUIH(m_mapMoveUIH);
    m_map->addUIH(m_mapKeyUIH);
    // Both branches are cast to the base type because the conditional operator needs one common
    // type. The click and drag handlers exclude each other, so one press cannot both select a
    // location and start a line.
    m_map->addUIH(m_selectLocation->isChecked() ? std::static_pointer_cast<UIH>(m_mapClickUIH)
                                                : std::static_pointer_cast<UIH>(m_mapLineUIH));
    m_map->unzoom();
    // Panels get the key handler and either click or drag, but no move handler; that one goes on
    // the main map alone. A handler object may thus sit on up to six plots, the main map, three
    // picked-velocity panels and two solution panels, so its slot cannot tell from the object
    // which plot was used.
    const auto install = [&](Painter_CompositeWidget* plot, bool select) {
        plot->clearUIH();
        plot->addUIH(m_mapKeyUIH);
        plot->addUIH(select ? std::static_pointer_cast<UIH>(m_mapClickUIH)
                            : std::static_pointer_cast<UIH>(m_mapLineUIH));
    };
    for (SWI_PickedTimeWidget* w : m_pickedTimeWidgets)
        install(w->m_plot, w->m_selectLocation->isChecked());
    for (SWI_InversionSolutionWidget* w : m_solutionWidgets)
        install(w->m_map, w->m_select->isChecked());
}

void SWI_CurvePickerWidget::handleMapLineDrag(UIH*)
{
    // The handler reports a finished drag only when it was longer than 12 pixels.
    if (m_mapLineUIH->m_Dragging)
        return;
    auto line = m_mapLineUIH->line();
    if (!line)
        return;
    m_line = line;
    std::cout << "emit_ipc_line " << line->m_x1 << " " << line->m_x2 << std::endl;
    // The signal returns to this window's own ipc_line, which builds its own Line from the four
    // numbers and redraws the map and the panels. That is why no redraw is called here.
    if (m_merge)
        emit m_merge->ipc_line(line->m_x1, line->m_y1, line->m_x2, line->m_y2);
}

void SWI_CurvePickerWidget::ipc_line(double x1, double y1, double x2, double y2)
{
    m_line = std::make_shared<Line>(x1, y1, x2, y2);
    handle_new_line();
}

void SWI_CurvePickerWidget::handle_new_line()
{
    // The panels below are handed m_line as it is, so an unset line stops here and leaves their
    // present one alone.
    if (!m_line)
        return;
    ElapsedTimer timer;
    timer.milli("SWI_CurvePickerWidget::handle_new_line() line_interpolate", false);
    reload_map_plot_overlay();
    SWI_WindowTools::repaint(m_map);
    for (SWI_PickedTimeWidget* w : m_pickedTimeWidgets) {
        // The line is set before reload_overlay so that the reload finds the new one. All panels
        // share this one Line object, so changing it in place would change it for each of them.
        w->m_line = m_line;
        w->reload_overlay();
        SWI_WindowTools::repaint(w->m_plot);
    }
    for (SWI_InversionSolutionWidget* w : m_solutionWidgets) {
        w->m_line = m_line;
        w->reload_overlay();
        SWI_WindowTools::repaint(w->m_map);
        w->handle_new_line();
    }
}

void SWI_CurvePickerWidget::export_csv()
{
    const QString name = Tools_Path::instance()->getSaveFileName(this, "CSV file name", "");
    // A cancelled dialog gives an empty name and ends here without an export; names of one or two
    // characters are ignored as well.
    if (name.size() > 2)
        m_project->export_csv(Utf8::toStd(name));
}

// ---- dispersion displays ------------------------------------------------------------------------

double SWI_CurvePickerWidget::snapCursor(double x)
{
    // Requires a workspace; both mouse-move handlers test for it before they call.
    SWI_Math& w = *m_workspace;
    const int32_t last = std::max(0, w.m_frequencyCount - 1);
    // Rounds to the nearest frequency row and holds it within the image. With a step of 0.25, x =
    // 3.4 gives 13.6, plus 0.5 is 14.1, so row 14 and frequency 3.5; with only 10 rows it is held
    // at row 9, frequency 2.25. A step of 0 gives row 0, as does a workspace with no rows.
    const int32_t i = w.m_frequencyStep > 0 ? std::clamp(int32_t(std::trunc(x / w.m_frequencyStep + 0.5)), 0, last) : 0;
    // Row and frequency are stored in the workspace as a pair, so the frequency there is always
    // the snapped one, not the raw cursor position.
    w.m_pickFrequencyRow = i;
    w.m_pickFrequency = i * w.m_frequencyStep;
    return w.m_pickFrequency;
}

void SWI_CurvePickerWidget::track(double f, double velocity, double wavelength)
{
    const bool frequencyTracking = m_trackFrequency->isChecked() && m_singleFrequency->isChecked();
    if (m_trackVelocity->isChecked() && m_seismicLmo->isChecked())
        m_lmoVelocity->setValue(velocity);
    if (frequencyTracking && m_workspace->m_frequencyStep > 0) {
        // The division can land just under a whole number, such as 13.9999, and truncation would
        // then pick the row before; rounding gives 14. The range test below matters when the list
        // holds fewer entries than the image has rows.
        const int index = int(std::lround(f / m_workspace->m_frequencyStep));
        if (index >= 0 && index < m_frequencyList->count())
            m_frequencyList->setCurrentIndex(index);
    }
    // Asked for after both controls are set, so the seismic plot is reloaded with the new velocity
    // and frequency together. With neither kind of tracking in force the reload is skipped and
    // only the readouts and cross-hairs follow the mouse.
    if ((m_trackVelocity->isChecked() && m_seismicLmo->isChecked()) || frequencyTracking)
        reload_seismic_plot();
    m_velocityReadout->setTextBlue(QString::number(velocity, 'g', 6));
    m_frequencyReadout->setTextBlue(QString::number(f, 'g', 6));
    m_wavelengthReadout->setTextBlue(QString::number(wavelength, 'g', 6));
    // Both plots are repainted whichever one the mouse is over, because the callers have moved the
    // cross-hair in each.
    SWI_WindowTools::repaint(m_fvPlot);
    SWI_WindowTools::repaint(m_fkPlot);
}

void SWI_CurvePickerWidget::handleMouseMove_FK(UIH*)
{
    if (!m_workspace)
        return;
    const double f = snapCursor(m_fkMoveUIH->m_WorldX);
    const double y = m_fkMoveUIH->m_WorldY;
    // The plot shows wavenumbers with the moveout line taken off, so the line is added back. With
    // slope 0.0002 and intercept 0.0002, frequency 10 has a shift of 0.0022; y = 0.0028 then gives
    // k = 0.005, velocity 10 / 0.005 = 2000 and wavelength 200.
    const double k = y + double(float(f * m_moveoutSlope + m_moveoutIntercept));
    // Zero or negative wavenumbers have no usable velocity and would divide badly below. The
    // cross-hairs and readouts keep their last values, though snapCursor has already stored the
    // new row.
    if (k < 1e-6)
        return;
    const double velocity = f / k;
    m_fvPlot->setTrackCursorXY(f, velocity);
    m_fkPlot->setTrackCursorXY(f, y);
    track(f, velocity, 1 / k);
}

void SWI_CurvePickerWidget::handleMouseMove_FV(UIH*)
{
    if (!m_workspace)
        return;
    const double f = snapCursor(m_fvMoveUIH->m_WorldX);
    const double y = m_fvMoveUIH->m_WorldY;
    double wavelength = f > 0 ? y / f : 1;
    // Written as a negated test so that NaN is caught along with values of 1 or less. The floor of
    // 1 also keeps the division below away from zero.
    if (!(wavelength > 1))
        wavelength = 1;
    // The reverse of the step in handleMouseMove_FK: velocity 2000 at frequency 10 is wavelength
    // 200 and k = 0.005, and taking off the shift of 0.0022 puts the other plot's cross-hair at
    // 0.0028.
    const double k = 1 / wavelength - double(float(f * m_moveoutSlope + m_moveoutIntercept));
    m_fvPlot->setTrackCursorXY(f, y);
    m_fkPlot->setTrackCursorXY(f, k);
    track(f, y, wavelength);
}

// Handles the keys that do not depend on which dispersion plot is in use. A false result leaves
// the key to the caller, as does a missing key handler or workspace.
bool SWI_CurvePickerWidget::common_key(std::shared_ptr<KeyClickUIH> key)
{
    if (!key || !m_workspace)
        return false;
    const int code = key->m_Key;
    if (code >= Qt::Key_1 && code <= Qt::Key_5) {
        // Relies on the digit keys having consecutive codes: key 1 selects mode 0 and key 5
        // selects mode 4.
        m_pickMode = code - Qt::Key_1;
        if (!m_pickModeMarks)
            m_pickModeMarks = std::make_shared<SWI_PickMode_PR>(m_pickMode);
        else
            m_pickModeMarks->m_mode = m_pickMode;
        SWI_WindowTools::repaint(m_fvPlot);
        SWI_WindowTools::repaint(m_fkPlot);
        return true;
    }
    switch (code) {
    case Qt::Key_Left:
        // An arrow key counts as handled whether or not the bin moved, so at the edge it does not
        // fall through to some other use.
        navigate_bin(-1, 0);
        return true;
    case Qt::Key_Right:
        navigate_bin(1, 0);
        return true;
    case Qt::Key_Up:
        navigate_bin(0, 1);
        return true;
    case Qt::Key_Down:
        navigate_bin(0, -1);
        return true;
    case Qt::Key_Space:
        // Space first tries the next gather of the selected bin, and only when there is none moves
        // one bin to the right.
        if (gather_handle_next())
            return true;
        navigate_bin(1, 0);
        return false;
    case Qt::Key_Q:
        gather_handle_prior();
        return true;
    case Qt::Key_F:
        m_apply2D->setChecked(!m_apply2D->isChecked());
        // Called after the box has been flipped because process_curve reads the box itself rather
        // than taking the new state as an argument.
        process_curve();
        return true;
    default:
        return false;
    }
}

void SWI_CurvePickerWidget::process_curve()
{
    // Leaves the previous image and moveout line untouched when there is nothing to process.
    if (!m_workspace || !m_workspace->m_wavenumberImage)
        return;
    const SWI_Math& w = *m_workspace;
    // The amplitude, moveout and filter steps all write in place, so they work on a copy. On the
    // workspace's own image each slider move would add to the one before, and unticking a box
    // could not bring the raw image back.
    m_processed = w.m_wavenumberImage->clone();
    if (!m_lmo)
        m_lmo = std::make_shared<SWI_LMO>();
    const int32_t rows = m_processed->m_length1;
    // One shift is kept for each frequency row; the array is reused until the number of rows
    // changes.
    if (!m_shifts || m_shifts->m_length != uint64_t(rows))
        m_shifts = Array_Float_1D::instance(uint64_t(std::max(rows, 0)));
    if (m_ampSqrt->isChecked())
        m_processed->math_sqrt();
    else if (m_ampLog->isChecked())
        m_processed->math_log10();
    // Shifts and line are cleared on each run, so that switching moveout off does not leave the
    // last line in the cursor, pick and curve conversions.
    m_shifts->clear(0.0f);
    m_moveoutSlope = 0;
    m_moveoutIntercept = 0;
    const double s = m_slope->value();
    if (s > 0 && m_applyLmo->isChecked()) {
        // Shifts the image and records how far each row moved, counted in wavenumber samples; the
        // code below multiplies by m_wavenumberStep to get wavenumbers.
        m_lmo->apply_lmo_center(s, m_processed, m_shifts);
        const auto n = int64_t(m_shifts->m_length);
        // One frequency row has no slope to measure: the line stays 0.
        if (n >= 2 && w.m_frequencyStep > 0) {
            // Fits the line through the first and last rows only. With 101 rows, frequency step
            // 0.2, wavenumber step 0.0001 and shifts of 2 and 42 samples, the slope is (0.0042 -
            // 0.0002) / 20 = 0.0002. Row 0 is frequency 0, so its shift of 0.0002 is the
            // intercept. At frequency 10 the line gives 0.0022, or 22 samples, halfway between the
            // two ends.
            m_moveoutSlope = (m_shifts->m_data[n - 1] * w.m_wavenumberStep - m_shifts->m_data[0] * w.m_wavenumberStep)
                             / ((n - 1) * w.m_frequencyStep);
            m_moveoutIntercept = m_shifts->m_data[0] * w.m_wavenumberStep;
        }
    }
    // The picks get the same line as the image, including the zeros when no moveout was applied,
    // so both are shifted alike.
    m_picks->m_lmo_slope = m_moveoutSlope;
    m_picks->m_lmo_intercept = m_moveoutIntercept;
    if (m_apply2D->isChecked() && m_applyLmo->isChecked()) {
        if (!m_fft2)
            m_fft2 = std::make_shared<FFT_2D>();
        // The FFT object holds the spectrum between these calls: forward fills it from the image,
        // filter works on it, and inverse writes the result back. The order cannot change, and the
        // filter comes after moveout because it is meant for the shifted image.
        m_fft2->forward(m_processed, 1);
        m_fft2->filter(m_cutX->value(), m_cutY->value());
        m_fft2->inverse(m_processed);
    }
    // Ties samples to world coordinates: row i lies at i times the frequency step, and column j at
    // the first wavenumber plus j steps. A new renderer is needed on each run because m_processed
    // is a new array.
    m_image = std::make_shared<PR_Array2D>(m_processed, 0, w.m_firstWavenumber, w.m_frequencyStep, w.m_wavenumberStep);
    load_dispersion_curve_plots();
}

void SWI_CurvePickerWidget::load_dispersion_curve_plot_fk()
{
    SWI_WindowTools::clearPlot(m_fkPlot);
    // Leaves before any image, overlay or handler is added, so a plot without an image gets none
    // of them from this call.
    if (!m_workspace || !m_image) {
        m_fkPlot->unzoom();
        return;
    }
    m_fkPlot->addRenderable_Base(m_image, 1000);
    if (!m_pickModeMarks)
        m_pickModeMarks = std::make_shared<SWI_PickMode_PR>(m_pickMode);
    m_fkPlot->addRenderable_Overlay(m_pickModeMarks, 1000);
    m_picks->m_lmo_slope = m_moveoutSlope;
    m_picks->m_lmo_intercept = m_moveoutIntercept;
    m_fkPlot->addRenderable_Overlay(m_picks, SWI_Picks_PR::WavenumberLevel);
    // Moves a curve of true wavenumbers onto the shifted image by taking off the moveout line; at
    // frequency 10 with the shift of 0.0022, 0.005 becomes 0.0028. Points must already be
    // wavenumbers, not velocities, when they come here.
    const auto lower = [&](std::vector<std::pair<double, double>>& points) {
        for (auto& [x, y] : points)
            y -= x * m_moveoutSlope + m_moveoutIntercept;
    };
    if (m_interpolatePicks->isChecked())
        for (const auto& [mode, entry] : m_modeCurves) {
            if (!entry)
                continue;
            // The entry's drawing settings, its points turned into wavenumbers.
            auto curve = std::make_shared<PR_Points>();
            curve->m_drawOverlay = entry->m_drawOverlay;
            curve->m_drawBase = entry->m_drawBase;
            curve->m_crossMarkers = entry->m_crossMarkers;
            curve->m_drawMarkers = entry->m_drawMarkers;
            curve->m_drawLines = entry->m_drawLines;
            curve->m_markerSize = entry->m_markerSize;
            curve->m_drawCircles = entry->m_drawCircles;
            curve->m_circleColor = entry->m_circleColor;
            curve->m_markerColor = entry->m_markerColor;
            curve->m_pen = entry->m_pen;
            // Wavenumber is frequency over velocity, so 10 at 2000 gives 0.005. A zero velocity is
            // put at wavenumber 0 instead of dividing by it.
            for (const auto& [f, v] : entry->m_points)
                curve->m_points.emplace_back(f, v != 0 ? f / v : 0.0);
            lower(curve->m_points);
            m_fkPlot->addRenderable_Overlay(curve, 1000);
        }
    if (m_layerWidget->m_chk_show_predicted->isChecked()) {
        const QColor colours[] = {QColor(0, 0, 255), QColor(255, 0, 0), QColor(0, 255, 0)};
        for (int mode = 0; mode < 3; ++mode) {
            // These points are not divided by velocity here, unlike the interpolated curves above;
            // they are taken as wavenumbers and only shifted. Modes 0, 1 and 2 are blue, red and
            // green.
            auto curve = m_layerWidget->get_pr_fk(mode, colours[mode]);
            lower(curve->m_points);
            m_fkPlot->addRenderable_Overlay(curve, 1000);
        }
    }
    // A line begun on the previous image is dropped before the handlers go on the plot, so its
    // points are not continued on the new one.
    m_fkLineUIH->restart();
    m_fkKeyLineUIH->restart();
    m_fkPlot->addUIH(m_fkClickUIH);
    m_fkPlot->addUIH(m_fkMoveUIH);
    m_fkPlot->addUIH(m_fkKeyUIH);
    m_fkPlot->addUIH(m_fkLineUIH);
    m_fkPlot->addUIH(m_fkKeyLineUIH);
    m_fkPlot->setScaleMethod(2);
    m_fkPlot->setAxisTitles("Frequency", "Wavenumber");
    m_fkPlot->unzoom();
}

// ---- shot-gather map view -----------------------------------------------------------------------

void SWI_CurvePickerWidget::load_sample_shot_gather()
{
    // Both gathers are dropped before any test, so none of the early returns below can leave the
    // gather of an earlier location behind.
    m_sampleGather.reset();
    m_filteredGather.reset();
    m_gatherMap->m_painter->clearRenderables_Base();
    if (!m_locationSelected || !m_showShotGather->isChecked() || !m_merge) {
        m_gatherMap->unzoom();
        return;
    }
    const bool stations = m_merge->m_orderPrimary == WG::Station;
    // The table has to match the order the merge is read in, because the selected ID is passed to
    // the read together with m_orderPrimary. Station order takes the nearest station; any other
    // order takes the nearest shot.
    auto table = stations ? m_merge->geometry_Station() : m_merge->geometry_Shot();
    if (table) {
        table->selectNearest(m_locationX, m_locationY);
        // IDs start above 0 here, so an empty selection or an ID of 0 or less skips the read and
        // ends in the empty map.
        if (table->m_selected && table->m_selectedID > 0) {
            auto gather = Gather::instance(nullptr, nullptr, 0, 1, 0);
            // Read again once a pick write has ended, not waited for on this thread.
            m_pickNotice->read(*m_merge, gather, table->m_selectedID, false, m_merge->m_orderPrimary);
            // A gather without traces counts as none, which covers both an empty read and one that
            // brought nothing because it was put off.
            if (gather->traceCount() > 0)
                m_sampleGather = gather;
        }
    }
    if (!m_sampleGather) {
        m_gatherMap->unzoom();
        return;
    }
    if (m_highlightReceivers->isChecked() && !m_activeReceivers.empty()) {
        auto points = std::make_shared<PR_Points>();
        // The markers stand for m_activeReceivers as they are at this load; a later change to that
        // list needs another load to show.
        points->m_points = m_activeReceivers;
        points->m_drawLines = false;
        points->m_drawCircles = true;
        points->m_markerSize = 17;
        points->m_circleColor = QColor(255, 88, 255);
        points->m_markerColor = QColor(255, 88, 255);
        m_gatherMap->addRenderable_Base(points, 1000);
        std::cout << "SWI_CurvePickerWidget::load_sample_shot_gather() " << " m_station_list " << m_activeReceivers.size()
                  << " Points " << points->m_points.size() << std::endl;
    }
    const double maxOffset = Tools_Qt::getDoubleLimits(m_maxOffset, 4000, 100, 2000000);
    // Offsets must be computed first, since the next line selects traces by them.
    m_sampleGather->computeOffsetAndAzimuth(false);
    // The filter makes a second gather and leaves m_sampleGather with all its traces. With the
    // limit at 4000, a trace at offset 4200 is in the sample gather but not on the map.
    m_filteredGather = m_sampleGather->clone_filter_double(WG::Trace, WG::Offset, 0, maxOffset, true);
    m_gatherMap->addRenderable_Base(std::make_shared<PR_Gather_Map>(m_filteredGather), 1000);
    m_gatherMap->setScaleMethod(0);
    m_gatherMap->unzoom();
}

// ---- batch dispersion job -----------------------------------------------------------------------

void SWI_CurvePickerWidget::batch_dispersion()
{
    // The order test comes before the dialog, so the user does not fill in a form for a job that
    // cannot start.
    if (!m_merge || m_merge->m_orderPrimary != WG::Shot) {
        QMessageBox::critical(this, "Cannot start job", "This requires shot ordered data", QMessageBox::Ok);
        return;
    }
    auto* panel = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    GridLayoutWidget* grid = panel->addGridLayoutWidget(0, 3, 3);
    QLineEdit* name = grid->addLabelLineEdit("Name of dispersion curve collection", "", 0, nullptr, nullptr);
    grid->addLabel("  ", 1, 1, Qt::AlignLeft | Qt::AlignVCenter);
    QLineEdit* minOffset = grid->addLabelLineEdit("Minimum offset", "200", 2, nullptr, nullptr);
    QLineEdit* maxOffset = grid->addLabelLineEdit("Maximum offset", "3200", 3, nullptr, nullptr);
    QLineEdit* maxFrequency = grid->addLabelLineEdit("Maximum frequency", "20", 4, nullptr, nullptr);
    QLineEdit* radius = grid->addLabelLineEdit("Bin radius", "1", 5, nullptr, nullptr);
    QLineEdit* minVelocity = grid->addLabelLineEdit("Minimum phase velocity", "900", 6, nullptr, nullptr);
    QLineEdit* maxVelocity = grid->addLabelLineEdit("Maximum phase velocity", "6000", 7, nullptr, nullptr);
    grid->addLabel("Apply elevation statics", 8, 0, Qt::AlignLeft | Qt::AlignVCenter);
    QCheckBox* elevation = grid->addCheckBox("", 8, 1, nullptr, nullptr);
    QLineEdit* replacement = grid->addLabelLineEdit("Replacement velocity", "7000", 9, nullptr, nullptr);
    WidgetDialog dialog(nullptr, "Run batch job", panel, true);
    dialog.exec();
    // Nothing has been written or started up to this point, so a cancelled dialog has no effect.
    // The fields are read further down while the dialog, which holds them, is still in scope;
    // moving it into an inner block would leave the pointers dangling.
    if (!dialog.m_accepted)
        return;
    auto stream = Buffer::instance(1000);
    // The job gets a copy of the stream as it stands in the editor now, including edits not yet in
    // the stream file, and later edits do not reach it.
    m_streamEditor->m_sequence->serialize_STL(stream);
    auto job = DataStore::instance();
    job->buffer_put(WG::Stream, stream);
    // The values travel as the text the user typed, with no number parsing or range check here.
    // The keys are a contract with the job's reader, so renaming one on this side alone would lose
    // its value.
    job->value_put("le_radius", Utf8::toStd(radius->text()));
    job->value_put("le_name", Utf8::toStd(name->text()));
    job->value_put(WG::MinOffset, Utf8::toStd(minOffset->text()));
    job->value_put(WG::MaxOffset, Utf8::toStd(maxOffset->text()));
    job->value_put("le_analysis_freq_max", Utf8::toStd(maxFrequency->text()));
    job->value_put("le_analysis_velocity_min", Utf8::toStd(minVelocity->text()));
    job->value_put("le_analysis_velocity_max", Utf8::toStd(maxVelocity->text()));
    job->value_putBool("chk_apply_elev", elevation->isChecked());
    job->value_put("le_replacement_velocity", Utf8::toStd(replacement->text()));
    // The job gets the model, merge and project by name and path, not by pointer, so it has to
    // open them for itself and does not see picks that are still unsaved in this window.
    job->value_put(WG::ModelName_SWI, m_project->Name);
    job->value_put(WG::Merge_Name, m_merge->name());
    job->value_put(WG::QuandorPath, m_merge->projectPath());
    // Names the class that is to run the job; as a string it is not checked by the compiler and
    // has to follow any renaming of that class.
    job->value_put(WG::ClassName, "SWI_ComputeDispersionCurves");
    Tools_Qt::execute_SingleCPU(job);
}

} // namespace Velmora
