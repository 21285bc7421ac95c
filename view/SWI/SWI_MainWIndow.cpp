/*
 * Opens one surface-wave project and connects its map, processing settings and dispersion
 * computation with the display windows started from the toolbar. A selection on the map sets the
 * active gather; process_active_gather filters a clone of it into ProcessedGather, and
 * compute_dispersion_curve turns that into a dispersion result in the shared workspace. Windows
 * talk through numbered messages of the shared SWI_Model: codes 2, 3 and 4 are acted on here,
 * while 5 and 6 announce a new processed gather and a new dispersion result. Picks and taper zones
 * are written when their bytes differ from the last saved state. Until the constructor has
 * accepted the project, the project pointer is null and processing must not run.
 */
#include "SWI/SWI_MainWIndow.h"

#include "SWI/SWI_MDI_DC_FK_Widget.h"
#include "SWI/SWI_MDI_DC_FV_Widget.h"
#include "SWI/SWI_MDI_Gather_FV_Widget.h"
#include "SWI/SWI_MDI_RawGatherWidget.h"
#include "SWI/SWI_Elastic2DWidget.h"
#include "SWI/SWI_InversionWidget.h"
#include "SWI/SWI_MDI_InversionSolutionWidget.h"
#include "SWI/SWI_MDI_PickedTimeWidget.h"
#include "SWI/SWI_Shot_Gather_Coordinates_PR.h"
#include "SWI/SWI_ShotPickLocations_PR.h"
#include "SWI/SWI_WindowTools.h"
#include "SWI/SWI_Math.h"
#include "SWI/SWI_Model.h"
#include "SWI/SWI_Shot_Gather.h"
#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/Program_Merge_Collection.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"
#include "Stream/StreamSharedData.h"

#include <QAction>
#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QDockWidget>
#include <QLabel>
#include <QLineEdit>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMessageBox>
#include <QPushButton>
#include <QSplitter>
#include <QTabWidget>
#include <QToolBar>

#include <iostream>

namespace Velmora {

namespace {
constexpr const char* Teal = "QSplitter::handle{background: teal;}";
} // namespace

SWI_MainWIndow::SWI_MainWIndow(std::shared_ptr<DataStore> executionData, QWidget* parent)
    : QMainWindow(parent)
{
    // Created before any check, so a refused window still has a valid central widget.
    m_mdi = new QMdiArea();
    setCentralWidget(m_mdi);
    setStyleSheet(Teal);

    // A caller without its own data store gets the application-wide instance.
    if (!executionData)
        executionData = DataStore::instance();
    const std::string mergeName = executionData->value_get(WG::Merge_Name, "ERROR");
    const std::string root = executionData->value_get(WG::QuandorPath, "ERROR");
    const std::string projectName = executionData->value_get(WG::ModelName_SWI, "ERROR");
    // A missing key reads "ERROR"; building on it would write a description and auto-saves into
    // folders that do not exist, so the window refuses instead.
    if (mergeName == "ERROR" || root == "ERROR" || projectName == "ERROR") {
        refuse(mergeName, projectName);
        return;
    }
    // The checks run from the outside in: the merge, then the project path inside it, then the
    // description file in that folder. The path stays empty when the merge is null, so swi_path is
    // not called on a null pointer.
    m_merge = Program_Merge_Collection::singleton().merge(mergeName, root);
    const std::string path = m_merge ? m_merge->swi_path(projectName) : std::string();
    if (!m_merge || path.empty() || !QuandorFileSystem::singleton().file_exists(path + "/" + WG::DescriptionFile)) {
        refuse(mergeName, projectName);
        return;
    }
    m_project = std::make_shared<SWI_Model>(projectName, path);
    m_workspace = std::make_shared<SWI_Math>();
    // These snapshots are the state as loaded. saveChanged compares against them, so opening a
    // project and changing nothing writes nothing.
    m_savedPicks = m_project->pick_bytes();
    m_savedTaper = m_project->taper_bytes();
    // From here on the project and workspace exist. The timer slot, process_active_gather and
    // compute_dispersion_curve test this flag before they touch either of them.
    m_valid = true;

    setWindowTitle(Utf8::toQt("Quandor  ========  Project: " + m_merge->name()
                                          + "  =========   SWI model: " + m_project->Name));

    // The handlers are created before reload_map_plot installs them on the map further down.
    m_moveUIH = std::make_shared<MouseMoveUIH>();
    m_clickUIH = std::make_shared<MouseClickUIH>();
    m_keyUIH = std::make_shared<KeyClickUIH>();
    m_lineUIH = std::make_shared<LineDragUIH>();
    connect(m_moveUIH.get(), &UIH::userEvent, this, &SWI_MainWIndow::handleMapMove);
    connect(m_clickUIH.get(), &UIH::userEvent, this, &SWI_MainWIndow::handleMapClick);
    connect(m_keyUIH.get(), &UIH::userEvent, this, &SWI_MainWIndow::handleKeyMapClick);
    connect(m_lineUIH.get(), &UIH::userEvent, this, &SWI_MainWIndow::handleMapLineDrag);

    // Both builders depend on what is already set: the options read the project's units and the
    // merge's stream folder. They also create the fields and the map plot that reload_map_plot and
    // the processing methods use.
    m_leftSplitter = new QSplitter(Qt::Vertical);
    m_leftSplitter->addWidget(create_options_tab_widget());
    m_leftSplitter->addWidget(create_map_view_widget());

    auto* dock = new QDockWidget("", this);
    dock->setFeatures(QDockWidget::NoDockWidgetFeatures);
    dock->setAllowedAreas(Qt::LeftDockWidgetArea);
    dock->setWidget(m_leftSplitter);
    addDockWidget(Qt::LeftDockWidgetArea, dock);

    m_toolbar = addToolBar("Main");
    m_toolbar->setAutoFillBackground(true);
    m_toolbar->setStyleSheet("QToolBar { background: teal; }");
    // The toolbar slots are given as SLOT strings, which Qt resolves at run time. Renaming a slot
    // without its string still compiles, and the button then does nothing.
    add_button("Seismic", this, SLOT(open_input_gather_display()));
    add_button("Seismic - frequency", this, SLOT(open_fv_gather_display()));
    add_button("Dispersion - FV", this, SLOT(open_dc_fv_display()));
    add_button("Dispersion - FK", this, SLOT(open_dc_fk_display()));
    add_button("Pick QC display - map view", this, SLOT(open_picked_time_display()));
    add_button("MASW execution", this, SLOT(open_inverson_test_display()));
    add_button("MASW inversion results", this, SLOT(open_inversion_solution_display()));
    add_button("Wave equation inversion", this, SLOT(open_wave_equation_display()));
    add_tab_space(30);
    QAction* arrange = m_toolbar->addAction(QIcon(":Images/Windows.png"), "Picker");
    arrange->setToolTip("Arrange windows");
    connect(arrange, &QAction::triggered, m_mdi, &QMdiArea::tileSubWindows);

    // Needs the map plot, the mode box and the radius field, so it has to follow
    // create_map_view_widget.
    reload_map_plot();

    connect(&m_timer, &QTimer::timeout, this, &SWI_MainWIndow::handle_timer);
    // Every 5000 ms handle_timer looks for unsaved picks and taper zones, which catches edits that
    // no message announced.
    m_timer.start(5000);
    connect(m_project.get(), &SWI_Model::message, this, &SWI_MainWIndow::handle_message);
}

SWI_MainWIndow::~SWI_MainWIndow() = default;

void SWI_MainWIndow::refuse(const std::string& mergeName, const std::string& projectName)
{
    const QString text = "Cannot open surface-wave project " + Utf8::toQt(projectName).toHtmlEscaped()
                         + " of merge " + Utf8::toQt(mergeName).toHtmlEscaped();
    std::cout << "SWI_MainWIndow::SWI_MainWIndow " << Utf8::toStd(text) << std::endl;
    // The names are escaped above because the box renders rich text: a name containing a "<" would
    // otherwise be taken as markup. The call to exec blocks until the user closes the box, and the
    // constructor returns afterwards.
    QMessageBox box(QMessageBox::Warning, "Surface-wave project", text, QMessageBox::Ok, this);
    box.setTextFormat(Qt::RichText);
    box.exec();
}

bool SWI_MainWIndow::feet() const
{
    // Without a project the answer is false, meaning metres. The result chooses labels and default
    // numbers; no value is converted between units here.
    return m_project && m_project->m_units == "Feet";
}

// ---- toolbar and MDI area ---------------------------------------------------------------------

QPushButton* SWI_MainWIndow::add_button(const QString& text, const QObject* receiver, const char* slot)
{
    auto* button = new QPushButton(text);
    // Both a receiver and a slot are needed for a connection; with either one null the button is
    // added without an action.
    if (receiver && slot)
        connect(button, SIGNAL(clicked()), receiver, slot);
    m_toolbar->addWidget(button);
    return button;
}

void SWI_MainWIndow::add_tab_space(int width)
{
    auto* space = new QLabel(" ");
    space->setMinimumWidth(width);
    m_toolbar->addWidget(space);
}

void SWI_MainWIndow::add_mdi_child(QWidget* widget, const std::string& title)
{
    auto* sub = new QMdiSubWindow();
    // Closing the sub-window destroys it and the widget it owns. raiseExisting then finds no
    // match, and the next press of the button builds a new display.
    sub->setAttribute(Qt::WA_DeleteOnClose);
    sub->setWidget(widget);
    sub->setWindowTitle(Utf8::toQt(title));
    m_mdi->addSubWindow(sub);
    sub->show();
}

// Finds an open display by the type of its inner widget, so a window class that uses this can be
// open once in the area. Callers build the widget only after a false result, which avoids
// constructing a display that would be thrown away. The cast relies on T being a QObject class
// with the Q_OBJECT macro.
template <class T> bool SWI_MainWIndow::raiseExisting()
{
    for (QMdiSubWindow* sub : m_mdi->subWindowList())
        if (qobject_cast<T*>(sub->widget())) {
            m_mdi->setActiveSubWindow(sub);
            sub->show();
            return true;
        }
    return false;
}

void SWI_MainWIndow::open_input_gather_display()
{
    if (!raiseExisting<SWI_MDI_RawGatherWidget>())
        add_mdi_child(new SWI_MDI_RawGatherWidget(m_merge, m_project), "Input seismic");
}

void SWI_MainWIndow::open_fv_gather_display()
{
    if (!raiseExisting<SWI_MDI_Gather_FV_Widget>())
        add_mdi_child(new SWI_MDI_Gather_FV_Widget(m_merge, m_project, m_workspace),
                      "Seismic, frequency and phase velocity applied");
}

void SWI_MainWIndow::open_dc_fv_display()
{
    if (!raiseExisting<SWI_MDI_DC_FV_Widget>())
        add_mdi_child(new SWI_MDI_DC_FV_Widget(m_merge, m_project, m_workspace),
                      "Dispersion curve: frequency - phase velocity");
}

void SWI_MainWIndow::open_dc_fk_display()
{
    if (!raiseExisting<SWI_MDI_DC_FK_Widget>())
        add_mdi_child(new SWI_MDI_DC_FK_Widget(m_merge, m_project, m_workspace),
                      "Dispersion curve: frequency - wavenumber");
}

// A new map on every press: each shows its own frequency and mode.
void SWI_MainWIndow::open_picked_time_display()
{
    add_mdi_child(new SWI_MDI_PickedTimeWidget(m_merge, m_project, m_workspace), "Picked phase velocities");
}

void SWI_MainWIndow::open_inverson_test_display()
{
    if (!raiseExisting<SWI_InversionWidget>())
        add_mdi_child(new SWI_InversionWidget(m_merge, m_project, m_workspace), "MASW inversion test");
}

// Puts the widget in a top-level window of its own, which takes ownership and deletes it on
// closing. No search for an existing window is made, so each press of the two buttons that lead
// here opens another one.
void SWI_MainWIndow::openSeparate(QWidget* widget)
{
    widget->setMinimumHeight(600);
    widget->setMinimumWidth(600);
    // Parentless, so that it stays open after this window closes; it holds the shared project.
    auto* window = new QMainWindow();
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->setStyleSheet(Teal);
    window->setCentralWidget(widget);
    window->setWindowTitle(windowTitle());
    window->show();
}

void SWI_MainWIndow::open_inversion_solution_display()
{
    openSeparate(new SWI_MDI_InversionSolutionWidget(m_merge, m_project, m_workspace));
}

void SWI_MainWIndow::open_wave_equation_display()
{
    openSeparate(new SWI_Elastic2DWidget(m_merge, m_project, m_workspace));
}

// ---- messages and saves -----------------------------------------------------------------------

void SWI_MainWIndow::saveChanged()
{
    // Picks and taper zones are compared separately, so a change to one does not rewrite the
    // other. The snapshot is replaced after the save call; without that step each later timer tick
    // would write the same data again.
    auto picks = m_project->pick_bytes();
    if (picks != m_savedPicks) {
        m_project->pick_save();
        m_savedPicks = std::move(picks);
    }
    auto taper = m_project->taper_bytes();
    if (taper != m_savedTaper) {
        m_project->taper_save();
        m_savedTaper = std::move(taper);
    }
}

void SWI_MainWIndow::handle_timer()
{
    if (m_valid)
        saveChanged();
}

void SWI_MainWIndow::handle_message()
{
    // Codes 5 and 6, which this window sends itself while handling 2 or 4, fall through to the
    // default. Handling either of them with a recomputation here would make the messages call each
    // other without end.
    switch (SWI_WindowTools::code(*m_project)) {
    case 2:
        process_active_gather();
        break;
    case 4:
        // A picking window's band: its maximum becomes this window's, its minimum is read below.
        if (const double high = m_project->Messages->value_getDouble(SWI_Model::MaximumFrequency, -1); high > 0)
            m_maxFrequency->setText(QString::number(high, 'g', 6));
        // The field has to be updated first, because the computation reads its maximum from there
        // and not from the message. The text keeps six significant digits, so 12.3456789 is used
        // as 12.3457. A message without a maximum gives -1 and leaves the field alone.
        compute_dispersion_curve();
        saveChanged();
        break;
    case 3:
        // Code 3 asks for a save alone; neither the gather nor the dispersion result is
        // recomputed.
        saveChanged();
        break;
    default:
        break;
    }
}

// ---- map --------------------------------------------------------------------------------------

QWidget* SWI_MainWIndow::create_map_view_widget()
{
    auto* panel = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    BoxLayoutWidget* row = panel->addHorizontalBoxLayoutWidget(0, 3, 3);
    m_mapMode = new QComboBox();
    // The order of these entries is a contract: the click, move and handler code compares the
    // index with 0 for a single gather and 1 for a super gather.
    m_mapMode->addItems({"Select single gather", "Select super gather", "Draw profile line"});
    row->addWidget(m_mapMode, 10);
    // Connected after the items are added. Filling an empty combo box changes its index from -1 to
    // 0, and the slot would then run while the radius field and the plot are still null.
    connect(m_mapMode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &SWI_MainWIndow::handle_map_combo_uih);
    row->addSpacing(10);
    row->addLabel("Gather radius", 0, Qt::AlignCenter);
    m_gatherRadius = row->addLineEdit("400", 1, nullptr, nullptr);
    row->addStretch(10);
    m_trackMouse = row->addCheckBox("Track mouse", 0, nullptr, nullptr);
    m_mapPlot = new Painter_CompositeWidget(nullptr, true, false, 1000);
    m_mapPlot->setColorVisible(false);
    m_mapPlot->m_colorArray->generate(100, QColor(222, 222, 222), QColor(162, 162, 162));
    panel->addWidget(m_mapPlot, 10);
    panel->setMinimumHeight(300);
    return panel;
}

QWidget* SWI_MainWIndow::create_hot_keys_widget()
{
    auto* panel = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    struct Row {
        const char* key;
        const char* action;
        bool red;
    };
    // These tables are display text. Changing a key here does not change what it does; on the map,
    // key presses go to navigateKey.
    static const Row navigation[] = {{"Left", "Navigate west", true},
                                     {"Right", "Navigate east", true},
                                     {"Up", "Navigate north", true},
                                     {"Down", "Navigate south", true},
                                     {"Left + SHIFT", "Navigate west to picked location", true},
                                     {"Right + SHIFT", "Navigate east to picked location", true},
                                     {"Up + SHIFT", "Navigate north to picked location", true},
                                     {"Down + SHIFT", "Navigate south to picked location", true}};
    static const Row picking[] = {{"A", "Add pick - snap to event", false},
                                  {"D", "Delete pick", false},
                                  {"C", "Clear picks for selected mode", false},
                                  {"Z", "Add pick - no snap", false},
                                  {"X", "Clear all picks", false}};
    const auto fill = [](GridLayoutGroupBox* group, int row, const Row& r) {
        group->addLabel(r.key, row, 0, Qt::AlignLeft | Qt::AlignVCenter);
        group->addWidget(new ColorLabel(r.action, r.red, !r.red), row, 1);
    };
    // The row counter runs on from one table to the next: picking takes rows 0 to 4 and navigation
    // rows 5 to 12. It restarts at 0 for the second group, which has a grid of its own.
    GridLayoutGroupBox* first = panel->addGridLayoutGroupBox("Dispersion curve picking hot keys", 0, 3, 3);
    int row = 0;
    for (const Row& r : picking)
        fill(first, row++, r);
    for (const Row& r : navigation)
        fill(first, row++, r);
    panel->addSpacing(30);
    GridLayoutGroupBox* second = panel->addGridLayoutGroupBox("Basemap hot keys", 0, 3, 3);
    row = 0;
    for (const Row& r : navigation)
        fill(second, row++, r);
    panel->addStretch(10);
    return panel;
}

void SWI_MainWIndow::handle_map_combo_plot(int)
{
    reload_map_plot();
}

void SWI_MainWIndow::handle_map_combo_uih(int)
{
    // The mode affects which handlers are installed, not what is drawn, so the plot is left alone
    // and the user's zoom survives.
    reload_map_uih();
}

void SWI_MainWIndow::reload_map_plot()
{
    m_mapPlot->clearRenderables_Overlay();
    m_mapPlot->m_painter->clearRenderables_Base();
    auto picks = std::make_shared<SWI_ShotPickLocations_PR>();
    picks->m_project = m_project;
    m_mapPlot->addRenderable_Overlay(picks, 1000);
    // One object serves both the overlay and the base layer, so a setting changed on it applies to
    // both.
    auto shots = std::make_shared<SWI_Shot_Gather_Coordinates_PR>();
    shots->m_project = m_project;
    shots->m_use_source = false;
    m_mapPlot->addRenderable_Overlay(shots, 1000);
    m_mapPlot->addRenderable_Base(shots, 1000);
    m_mapPlot->setScaleMethod(0);
    m_mapPlot->unzoom();
    reload_map_uih();
}

void SWI_MainWIndow::reload_map_uih()
{
    // Move and key handling stay on in all modes, so mouse tracking and navigation do not depend
    // on the selection. The click handler is left out for the third entry, which is why a click
    // there selects nothing. The radius field is open for super gathers alone, the one case that
    // reads it.
    m_mapPlot->clearUIH();
    m_mapPlot->addUIH(m_moveUIH);
    m_mapPlot->addUIH(m_keyUIH);
    const int mode = m_mapMode->currentIndex();
    if (mode == 0 || mode == 1)
        m_mapPlot->addUIH(m_clickUIH);
    m_gatherRadius->setEnabled(mode == 1);
}

void SWI_MainWIndow::handleMapClick(UIH*)
{
    // A right-button press never selects.
    if (!m_clickUIH->m_Left && !m_clickUIH->m_Middle)
        return;
    // Shift is accepted from either the handler's own flag or the helper's test, and is passed on
    // to the selection call.
    const bool shift = m_clickUIH->m_Shift || SWI_WindowTools::shiftHeld(*m_clickUIH);
    const double x = m_clickUIH->m_WorldX, y = m_clickUIH->m_WorldY;
    if (m_mapMode->currentIndex() == 1) {
        const double radius = Tools_Qt::getDoubleLimits(m_gatherRadius, 400, 1, 5000);
        m_project->select_active_supergather_using_midpoint_location(x, y, radius, shift);
    } else {
        m_project->select_active_using_midpoint_location(x, y, shift);
    }
    process_active_gather();
    // Repeated here because process_active_gather returns before its own repaint when no gather is
    // active.
    SWI_WindowTools::repaint(m_mapPlot);
}

void SWI_MainWIndow::handleMapMove(UIH*)
{
    // With tracking on, no button is needed: moving the pointer selects gathers, and each move
    // event runs the processing and the dispersion computation. The box keeps that cost optional.
    if (!m_trackMouse->isChecked())
        return;
    const double x = m_moveUIH->m_WorldX, y = m_moveUIH->m_WorldY;
    if (m_mapMode->currentIndex() == 1) {
        const double radius = Tools_Qt::getDoubleLimits(m_gatherRadius, 400, 1, 5000);
        m_project->select_active_supergather_using_midpoint_location(x, y, radius, false);
    } else if (m_mapMode->currentIndex() == 0) {
        m_project->select_active_using_midpoint_location(x, y, false);
    }
    process_active_gather();
    SWI_WindowTools::repaint(m_mapPlot);
}

void SWI_MainWIndow::handleKeyMapClick(UIH*)
{
    // Navigation is left to the shared helper, which gets the project, the handler and the key.
    // Nothing is processed directly here.
    SWI_WindowTools::navigateKey(*m_project, *m_keyUIH, m_keyUIH->m_Key);
}

// The main map offers no line drawing: the handler is never installed.
void SWI_MainWIndow::handleMapLineDrag(UIH*) {}

// ---- processing and dispersion ----------------------------------------------------------------

QWidget* SWI_MainWIndow::create_options_tab_widget()
{
    m_optionsTabs = new QTabWidget();
    m_optionsTabs->addTab(create_hot_keys_widget(), QIcon(":Images/Help.png"), "");
    m_optionsTabs->addTab(create_processing_widget(), QIcon(":Images/61.png"), "");
    m_optionsTabs->addTab(create_dispersion_curve_computation_widget(), QIcon(":Images/stack.png"), "");
    return m_optionsTabs;
}

QWidget* SWI_MainWIndow::create_processing_widget()
{
    const bool ft = feet();
    auto* panel = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    GridLayoutWidget* grid = panel->addGridLayoutWidget(0, 3, 3);
    // The offset fields call process_active_gather, since a new offset range needs the traces
    // filtered again. The fields of the dispersion tab call compute_dispersion_curve instead and
    // reuse the processed gather.
    m_minOffset = grid->addLabelLineEdit(ft ? "Minimum offset (ft)" : "Minimum offset (m)", "0", 0, this,
                                         SLOT(process_active_gather()));
    m_maxOffset = grid->addLabelLineEdit(ft ? "Maximum offset (ft)" : "Maximum offset (m)", ft ? "2600" : "800", 1,
                                         this, SLOT(process_active_gather()));
    m_streamEditor = new StreamEditorWidget();
    m_streamEditor->m_sharedData->m_merge = m_merge;
    m_streamEditor->setFileName(m_merge->path_sub("Streams") + "/SWI_DC.stream");
    // Connected after the stream file is set, so a change signalled during loading cannot start
    // processing before the map plot exists.
    connect(m_streamEditor, &StreamEditorWidget::changed, this, &SWI_MainWIndow::process_active_gather);
    panel->addWidget(m_streamEditor, 10);
    Tools_Qt::fontResize(panel, -1, true);
    return panel;
}

QWidget* SWI_MainWIndow::create_dispersion_curve_computation_widget()
{
    const bool ft = feet();
    auto* panel = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    GridLayoutWidget* grid = panel->addGridLayoutWidget(0, 3, 3);
    const char* slot = SLOT(compute_dispersion_curve());
    // The feet defaults are round values of their own, not conversions: the minimum velocity is
    // 200 in metres and 900 in feet, although 200 m is about 656 ft.
    m_maxFrequency = grid->addLabelLineEdit("Maximum frequency", "20", 0, this, slot);
    m_minPhaseVelocity = grid->addLabelLineEdit(ft ? "Minimum phase velocity (ft/sec)" : "Minimum phase velocity (m/sec)",
                                                ft ? "900" : "200", 1, this, slot);
    m_maxPhaseVelocity = grid->addLabelLineEdit(ft ? "Maximum phase velocity (ft/sec)" : "Maximum phase velocity (m/sec)",
                                                ft ? "6000" : "2000", 2, this, slot);
    m_applyTaper = grid->addCheckBox("Apply taper zones", 3, 1, this, slot);
    m_minWavelength = grid->addLabelLineEdit(ft ? "Minimum wavelength (ft)" : "Minimum wavelength (m)", ft ? "70" : "25",
                                             4, this, slot);
    m_maxWavelength = grid->addLabelLineEdit(ft ? "Maximum wavelength (ft)" : "Maximum wavelength (m)",
                                             ft ? "2000" : "800", 5, this, slot);
    grid->addPushButton("Compute dispersion curve", 6, 1, this, slot);
    panel->addSpacing(30);
    panel->addStretch(10);
    Tools_Qt::fontResize(panel, -1, true);
    return panel;
}

void SWI_MainWIndow::process_active_gather()
{
    // Having no active gather is a normal state, for example before the first selection; the
    // previous ProcessedGather then stays in place.
    if (!m_valid || !m_project->ActiveGather)
        return;
    const double minOffset = Tools_Qt::getDoubleLimits(m_minOffset, 0, 0, 100000);
    // The maximum depends on the minimum just read, so the window is at least 10 wide: a minimum
    // of 500 allows 510 to 100500. This is why the minimum must be read first.
    const double maxOffset = Tools_Qt::getDoubleLimits(m_maxOffset, minOffset + 10, minOffset + 10, minOffset + 100000);
    // Always from the active gather as stored: earlier processing is discarded.
    auto processed = m_project->ActiveGather->clone();
    // The project holds the same object that is changed below, so the filtered and processed
    // traces reach it without a second assignment. The active gather is untouched because the work
    // is done on its clone.
    m_project->ProcessedGather = processed;
    if (processed->m_gather) {
        // The offset filter changes the gather in place, while the stream returns a gather that
        // replaces it. That result can be null, so it is tested again before the traces are
        // visited.
        processed->m_gather->filter(WG::Trace, WG::Offset, minOffset, maxOffset);
        processed->m_gather = m_streamEditor->m_sequence->processGather(processed->m_gather);
    }
    if (processed->m_gather)
        for (int i = 0; i < processed->m_gather->traceCount(); ++i)
            processed->m_gather->getTrace(i, false)->m_samples->rms();
    SWI_WindowTools::repaint(m_mapPlot);
    // The dispersion result is brought up to date before code 5 goes out. Without processed traces
    // this call returns early, but code 5 is still sent, and the seismic window then empties its
    // plot.
    compute_dispersion_curve();
    SWI_WindowTools::send(*m_project, 5);
}

void SWI_MainWIndow::compute_dispersion_curve()
{
    if (!m_valid || !m_project->ProcessedGather || !m_project->ProcessedGather->m_gather)
        return;
    // The taper is applied to a clone because ProcessedGather is what the seismic window displays.
    // Tapering it directly would change that picture and would add another taper on each
    // recomputation.
    auto copy = m_project->ProcessedGather->m_gather->clone();
    // The check box state is published in the project, where other holders of the model can read
    // it. The taper itself needs both the box and an active zone.
    m_project->ApplyTaper = m_applyTaper->isChecked();
    if (m_project->ApplyTaper && m_project->ActiveTaperZone)
        SWI_WindowTools::applyTaper(copy, *m_project->ActiveTaperZone);
    m_workspace->insert_gather(copy);
    const bool ft = feet();
    // Limits that keep the phase-shift sum away from a division by zero.
    const double minVelocity = Tools_Qt::getDoubleLimits(m_minPhaseVelocity, ft ? 900 : 200, 1, 100000);
    // The maximum is kept at least 1 above the minimum, whatever is typed. The outer std::max
    // calls stop the limits from crossing: at a minimum of 100000 the lower limit is 100001, and
    // the upper one is raised from 100000 to the same value. With metres and a minimum of 3000,
    // the default becomes 3001 instead of 2000.
    const double maxVelocity =
        Tools_Qt::getDoubleLimits(m_maxPhaseVelocity, std::max(ft ? 6000.0 : 2000.0, minVelocity + 1), minVelocity + 1,
                                  std::max(100000.0, minVelocity + 1));
    const double minWavelength = Tools_Qt::getDoubleLimits(m_minWavelength, 222, 20, 100000);
    const double maxWavelength = Tools_Qt::getDoubleLimits(m_maxWavelength, 222, 20, 100000);
    const double maxFrequency = Tools_Qt::getDoubleLimits(m_maxFrequency, 20, 1, 200);
    // The band's lower end comes from the picking windows; below the maximum, else from 0.
    double minFrequency = std::max(0.0, m_project->Messages->value_getDouble(SWI_Model::MinimumFrequency, 0));
    // A stored minimum of 25 with a maximum of 20 would leave an empty band, so it falls back to
    // 0; equal values do the same.
    if (!(minFrequency < maxFrequency))
        minFrequency = 0;
    m_workspace->compute_dispersion(minVelocity, maxVelocity, minWavelength, maxWavelength, 200, maxFrequency, false,
                                    false, minFrequency);
    // The band actually used is written back, including a minimum that was reset to 0, and the
    // next run starts from it. Both values must be stored before code 6 is sent, so that a
    // receiver reads the band belonging to this result.
    m_project->Messages->value_putDouble(SWI_Model::MinimumFrequency, minFrequency);
    m_project->Messages->value_putDouble(SWI_Model::MaximumFrequency, maxFrequency);
    SWI_WindowTools::send(*m_project, 6);
}

} // namespace Velmora
