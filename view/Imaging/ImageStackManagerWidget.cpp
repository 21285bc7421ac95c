/*
 * Shows one stack of an image project as an inline and a crossline section, with a map beneath the
 * option tabs for choosing the bin. A map click or an edit of the two line numbers sets the
 * selected inline and crossline, and load_all_seismic then reads both gathers, attaches the chosen
 * background and rebuilds both plots. Nearly every option ends in that same call, while display
 * settings only redraw the gathers already held. Mouse positions in the sections go out through
 * the Messenger as map coordinates and come back to move the map's cursor marker. m_busy keeps
 * slots quiet while widgets are built or lists refilled, and a stack replaced on disk is reopened
 * before it is drawn.
 */
#include "Imaging/ImageStackManagerWidget.h"

#include "Gather/Gather.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/GatherPlotBands.h"
#include "Graphics/GatherPlot_HeaderWidget.h"
#include "Graphics/GatherText_HeaderWidget.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_CursorTrack.h"
#include "Graphics/PR_Grid3D.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Imaging/ISMW_SeismicObjects.h"
#include "Imaging/ImageViewerParts.h"
#include "Imaging/Image_Stack_Manager.h"
#include "Imaging/Image_Velocity_Manager.h"
#include "Imaging/PR_Image_ObjectManager_Base_VerticalSlice.h"
#include "Imaging/PR_PrelimPicks.h"
#include "Imaging/Project_Image.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/Messenger.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ColorPicker.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/Volumes/Grid3D.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QIcon>
#include <QLineEdit>
#include <QTabWidget>

#include <tuple>

namespace Velmora {

namespace {

// A renderable that also draws over the cached image sits in both lists of its plot.
void addDrawnOver(Painter_CompositeWidget* plot, const std::shared_ptr<PRInterface>& renderable, int level)
{
    plot->addRenderable_Base(renderable, level);
    plot->addRenderable_Overlay(renderable, level);
}

} // namespace

// The left panel has to be built before the sections, because createSections fills the header
// count combos that createLeft makes. The slots that touch plots are run by hand once both panels
// exist.
ImageStackManagerWidget::ImageStackManagerWidget(std::shared_ptr<Project_Image> project, const std::string& stackName)
    : Image_BaseWidget(std::move(project)), m_stackName(stackName)
{
    // Filling combos during construction can fire slots that reach plots not yet made; those slots
    // return while this flag is set. It must be cleared before the calls below, which would
    // otherwise do nothing.
    m_busy = true;
    if (m_project)
        m_stack = m_project->stack(stackName);
    // The pick painters and velocity slices are made once and kept, one for each direction.
    // load_plot only updates their settings and adds them to the plot again.
    m_inlinePicks = std::make_shared<PR_PrelimPicks>();
    m_crosslinePicks = std::make_shared<PR_PrelimPicks>();
    m_inlinePicks->m_stack = m_stack;
    m_crosslinePicks->m_stack = m_stack;
    m_inlineSlice = std::make_shared<PR_Image_ObjectManager_Base_VerticalSlice>();
    m_crosslineSlice = std::make_shared<PR_Image_ObjectManager_Base_VerticalSlice>();
    addWidget(createLeft());
    addWidget(createSections());
    m_busy = false;
    handle_map_attribute_combo_reload();
    handle_map_horizon_combo_reload();
    handle_map_reload();
    // Connected after the panels are built, since the slot writes to the cursor marker and the
    // mouse labels without testing for them.
    connect(Messenger::singleton(), &Messenger::ipc_mouseMove_XY, this, &ImageStackManagerWidget::ipc_mouseMove_XY);
    if (m_project)
        connect(m_project.get(), &Project_Image::volume_changed, this, &ImageStackManagerWidget::handle_volume_changed);
    handleExtraCombo(0);
    handle_reload_backgrounds();
}

// Reacts to a volume of the project being replaced. Only the stack shown here or the velocity
// field currently open matters; other names and kinds are ignored.
void ImageStackManagerWidget::handle_volume_changed(const QString& kind, const QString& name)
{
    const std::string changed = Utf8::toStd(name);
    if (kind == "Stacks" && changed == m_stackName) {
        follow_stack();
    } else if (kind == "Velocities" && m_velocity && m_velocity->m_name == changed) {
        // The background's volume: opened again at the next section read.
        m_velocity.reset();
        // With m_velocity empty, prep_vel_manager opens the field again if the velocity background
        // is chosen. If it is not, the field stays closed until it is needed.
        load_all_seismic();
    }
}

// Swaps the window over to the volume that now stands under the stack's name, or to none if the
// project no longer has it. It relies on the project returning a manager whose replaced() is
// false, since load_all_seismic comes back here when it is true.
void ImageStackManagerWidget::follow_stack()
{
    if (!m_project)
        return;
    // What the window held describes the volume that stood there: its grid, sample count and
    // arrays. The new one's are read, and every part of the window drawn from them.
    m_stack = m_project->stack(m_stackName);
    // The pick painters hold their own pointers to the stack, so changing m_stack alone would
    // leave them on the old volume.
    m_inlinePicks->m_stack = m_stack;
    m_crosslinePicks->m_stack = m_stack;
    // Without a stack the markers fall back to the project's grid, the same choice createLeft
    // makes, so they always have a grid to place a bin on.
    const auto grid = m_stack ? m_stack->m_grid : m_project->m_grid;
    m_cursorMarker->m_grid = grid;
    m_selectionMarker->m_grid = grid;
    // Dropped before the lists are refilled, so that a redraw set off on the way cannot show
    // samples of the old volume.
    m_inlineGather.reset();
    m_crosslineGather.reset();
    handle_map_attribute_combo_reload();
    handle_reload_backgrounds();
    // Needed even after the backgrounds are refilled: handle_vel_field_name returns before loading
    // anything when no velocity field is chosen, and the sections would then not be read.
    load_all_seismic();
    const QString name = Utf8::toQt(m_stackName);
    notice(m_stack ? "Stack " + name + " was replaced: shown from its new volume, " +
                         QString::number(m_stack->m_lengthZ) + " samples a trace"
                   : "Stack " + name + " is no longer in the project");
}

ImageStackManagerWidget::~ImageStackManagerWidget() = default;

// ---- panels -------------------------------------------------------------------------------------

QWidget* ImageStackManagerWidget::createLeft()
{
    auto* splitter = new QSplitter(Qt::Vertical);
    m_tabs = new QTabWidget();

    auto* analysis = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    analysis->addPushButton("Compute correlations, dip, etc", 0, this, SLOT(launch_corr_analysis()));
    analysis->addPushButton("Auto pick horizons", 0, this, SLOT(launch_auto_picker()));
    analysis->addPushButton("Reload all pick data", 0, this, SLOT(reload_all_picks()));
    analysis->addStretch(10);
    m_tabs->addTab(analysis, "Analysis");

    auto* plot = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    GridLayoutWidget* grid = plot->addGridLayoutWidget(0, 3, 3);
    grid->gridLayout()->setColumnStretch(0, 0);
    grid->gridLayout()->setColumnStretch(1, 10);
    grid->gridLayout()->setColumnStretch(2, 0);
    m_comboPlotHeaders = grid->addLabelCombo("Plot header count", 0, this, SLOT(handleExtraCombo(int)));
    m_comboTextHeaders = grid->addLabelCombo("Text header count", 1, this, SLOT(handleExtraCombo(int)));
    // The order is relied on by index: load_all_seismic, prep_back_color and load_plot test for 1
    // as the stack attribute and 2 as the velocity field. A new entry belongs at the end, or those
    // tests must change with it.
    std::vector<std::string> backgrounds = {"None", "Stack attribute (dip, correlations...)",
                                            "Velocity field attribute (velocity, ratio, etc"};
    m_comboBackground =
        grid->addLabelComboStringList("Background color", 2, backgrounds, this, SLOT(load_all_seismic()));
    m_comboStackAttribute = grid->addLabelComboStringList("Stack attribute", 3, this, SLOT(load_all_seismic()));
    grid->addToolButton(QIcon(":Images/42a.png"), "Reload", 3, 2, this, SLOT(handle_reload_backgrounds()));
    m_comboVelocityName = grid->addLabelComboStringList("Velocity field name", 4, this, SLOT(handle_vel_field_name()));
    m_comboVelocityAttribute =
        grid->addLabelComboStringList("Velocity field attribute", 5, this, SLOT(load_all_seismic()));
    grid->addToolButton(QIcon(":Images/42a.png"), "Reload", 5, 2, this, SLOT(handle_reload_backgrounds()));
    // They start disabled to match the first background entry, "None". load_all_seismic enables
    // the ones that the chosen background uses.
    for (ComboStringList* combo : {m_comboStackAttribute, m_comboVelocityName, m_comboVelocityAttribute})
        combo->setEnabled(false);
    plot->addSpacing(30);
    GridLayoutWidget* picks = plot->addGridLayoutWidget(0, 3, 3);
    picks->addPushButton("Reload pick file", 0, 1, this, SLOT(reload_all_picks()));
    m_chkPeakPicks = picks->addCheckBox("Display preliminary picks - peak", 1, 0, this, SLOT(load_all_seismic()));
    m_colorPeak = new ColorPicker(QColor(255, 0, 0));
    picks->addWidget(m_colorPeak, 1, 1);
    m_chkTroughPicks = picks->addCheckBox("Display preliminary picks - trough", 2, 0, this, SLOT(load_all_seismic()));
    m_colorTrough = new ColorPicker(QColor(0, 0, 255));
    picks->addWidget(m_colorTrough, 2, 1);
    for (ColorPicker* picker : {m_colorPeak, m_colorTrough})
        connect(picker, &ColorPicker::colorChanged, this, &ImageStackManagerWidget::load_all_seismic);
    m_leDotSize = picks->addLabelLineEdit("Prelim picks dot size", "7", 3, this, SLOT(load_all_seismic()));
    plot->addStretch(10);
    Tools_Qt::fontResize(plot, -1, true);
    m_tabs->addTab(plot, "Plot options");

    auto* seismic = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    m_display = new GatherDisplayWidget(false);
    seismic->addWidget(m_display, 0);
    seismic->addStretch(10);
    ImageViewerParts::prepDisplay(m_display);
    connect(m_display, &GatherDisplayWidget::changed, this, &ImageStackManagerWidget::handleDisplay);
    m_tabs->addTab(seismic, "Seismic display");
    splitter->addWidget(m_tabs);

    auto* mapArea = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    auto* mapTabs = new QTabWidget();
    auto* options = new BoxLayoutWidget(new QHBoxLayout(), 3, 3);
    BoxLayoutWidget* left = options->addVerticalBoxLayoutWidget(0, 3, 3);
    GridLayoutWidget* mapGrid = left->addGridLayoutWidget(0, 3, 3);
    std::vector<std::string> types = {"Display grid attribute", "Display horizontal slice"};
    m_comboPlotType =
        mapGrid->addLabelComboStringList("Plot type", 0, types, this, SLOT(handle_map_plot_type_combo()));
    m_comboGridAttribute =
        mapGrid->addLabelComboStringList("Grid attribute", 1, this, SLOT(handle_map_attribute_combo()));
    mapGrid->addToolButton(QIcon(":Images/42a.png"), "Reload", 1, 2, this,
                           SLOT(handle_map_attribute_combo_reload()));
    m_comboHorizon = mapGrid->addLabelComboStringList("Horizon", 2, this, SLOT(handle_map_horizon_combo()));
    mapGrid->addToolButton(QIcon(":Images/42a.png"), "Reload", 2, 2, this, SLOT(handle_map_horizon_combo_reload()));
    left->addStretch(10);
    options->addSpacing(30);
    BoxLayoutWidget* right = options->addVerticalBoxLayoutWidget(0, 3, 3);
    GridLayoutWidget* lines = right->addGridLayoutWidget(0, 3, 3);
    lines->addLabel("Inline - mouse", 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_labelMouseInline = lines->addRedLabel("", 0, 1);
    lines->addLabel("Crossline - mouse", 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_labelMouseCrossline = lines->addRedLabel("", 1, 1);
    m_leInline = lines->addLabelLineEdit("Inline - selected", "", 2, this, SLOT(handle_selected_lineedit()));
    m_leCrossline = lines->addLabelLineEdit("Crossline - selected", "", 3, this, SLOT(handle_selected_lineedit()));
    right->addStretch(10);
    mapTabs->addTab(options, "Plot options");
    mapTabs->addTab(new QWidget(), "Keys");
    Tools_Qt::fontResize(mapTabs, -1, true);
    mapArea->addWidget(mapTabs, 0);

    m_map = new Painter_CompositeWidget(nullptr, false, true, 1000);
    // The map shows the mouse by a bin marker instead of tracking lines, so both lines are turned
    // off.
    m_map->m_cursorTrack->m_drawVertical = false;
    m_map->m_cursorTrack->m_drawHorizontal = false;
    mapArea->addWidget(m_map, 10);
    // The handlers are members because handle_map_reload passes them to the map at every rebuild,
    // and the click slot reads its position from m_mapClicker. Connecting them once here avoids a
    // second connection on each rebuild.
    m_mapKeys = std::make_shared<KeyClickUIH>();
    connect(m_mapKeys.get(), &UIH::userEvent, this, &ImageStackManagerWidget::handle_map_key_click);
    m_mapClicker = std::make_shared<MouseClickUIH>();
    connect(m_mapClicker.get(), &UIH::userEvent, this, &ImageStackManagerWidget::handle_map_mouse_click);
    // Without its stack the window keeps to the project's grid, so that the map spans that.
    const auto stackGrid = m_stack ? m_stack->m_grid : m_project ? m_project->m_grid : std::make_shared<Grid3D>();
    // Light grey marks the bin under the mouse and black the selected one. Both must exist before
    // the first handle_map_reload, which adds them to the map.
    m_cursorMarker = ImageViewerParts::binMarker(stackGrid, QColor(200, 200, 200), 3);
    m_selectionMarker = ImageViewerParts::binMarker(stackGrid, QColor(0, 0, 0), 2);
    splitter->addWidget(mapArea);
    // The map takes the height the option tabs do not need.
    splitter->setStretchFactor(0, 0);
    splitter->setStretchFactor(1, 10);
    return splitter;
}

// Builds the two section plots, each with its header bands and its own mouse handler, and
// completes the header count combos made by createLeft.
QWidget* ImageStackManagerWidget::createSections()
{
    auto* panel = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    panel->setMinimumWidth(400);
    auto* splitter = new QSplitter(Qt::Vertical);
    // The tests of kind against 0 below take Inline to be 0; changing that value would swap the
    // records and the mouse handlers.
    for (int kind : {ISMW_SeismicObjects::Inline, ISMW_SeismicObjects::Crossline}) {
        auto record = std::make_shared<ISMW_SeismicObjects>(kind);
        record->m_plot = new Painter_CompositeWidget(nullptr, true, false, kind == 0 ? 10000 : 10001);
        // The numbers of bands made here, 2 for plots and 5 for text, must match the limits given
        // to addCountItems below, so that no count can be chosen without bands to show.
        record->m_plotBands = GatherPlotBands::addPlotBands(record->m_plot, 2);
        record->m_textBands = GatherPlotBands::addTextBands(record->m_plot, 5);
        auto mover = std::make_shared<MouseMoveUIH>();
        if (kind == 0) {
            m_inlineSection = record;
            m_inlineMover = mover;
            connect(mover.get(), &UIH::userEvent, this, &ImageStackManagerWidget::handle_inline_mouse_move);
        } else {
            m_crosslineSection = record;
            m_crosslineMover = mover;
            connect(mover.get(), &UIH::userEvent, this, &ImageStackManagerWidget::handle_crossline_mouse_move);
        }
        m_sections.push_back(record);
        splitter->addWidget(record->m_plot);
    }
    GatherPlotBands::addCountItems(m_comboPlotHeaders, 2);
    GatherPlotBands::addCountItems(m_comboTextHeaders, 5);
    m_comboPlotHeaders->setCurrentIndex(0);
    m_comboTextHeaders->setCurrentIndex(0);
    panel->addWidget(splitter, 10);
    return panel;
}

// ---- header bands and backgrounds -----------------------------------------------------------------

void ImageStackManagerWidget::handleExtraCombo(int)
{
    // The argument is ignored because this slot serves both combos; each call reads both and
    // applies them to both sections.
    if (m_busy)
        return;
    for (const auto& s : m_sections) {
        // The combo's index is passed as the count, so the third entry, index 2, asks for two
        // bands.
        GatherPlotBands::showFirst(s->m_plotBands, m_comboPlotHeaders->currentIndex());
        GatherPlotBands::showFirst(s->m_textBands, m_comboTextHeaders->currentIndex());
        s->m_plot->placeWidgets();
    }
}

void ImageStackManagerWidget::handle_reload_backgrounds()
{
    if (m_busy)
        return;
    // Item by item, so that a new first item reloads the sections through the combo's signal.
    m_comboStackAttribute->clear();
    if (m_stack)
        m_comboStackAttribute->addItems(Utf8::toQt(m_stack->array_list()));
    // The names are listed before the attributes, because handle_vel_field_name takes its field
    // from the name combo.
    listVelocities(m_comboVelocityName);
    handle_vel_field_name();
}

void ImageStackManagerWidget::handle_vel_field_name()
{
    // Cleared before the field is looked up, so that with no field chosen the list stays empty and
    // load_plot adds no velocity slice.
    m_comboVelocityAttribute->clearList();
    auto velocity = chosenVelocity(m_comboVelocityName);
    if (!velocity)
        return;
    auto names = velocity->array_list();
    m_comboVelocityAttribute->insertList(names);
    load_all_seismic();
}

// The common refresh behind the options, picks and selection. It reads both sections anew for the
// selected lines, then enables the combos that belong to the chosen background.
void ImageStackManagerWidget::load_all_seismic()
{
    if (m_busy)
        return;
    // Replaced by another program since it was read: read through the old description, the new
    // files would give sections of nothing.
    if (m_stack && m_stack->replaced()) {
        // follow_stack loads the sections itself once the new volume is open, so going on here
        // would read them a second time.
        follow_stack();
        return;
    }
    const int background = m_comboBackground->currentIndex();
    Errors::printLine("ImageStackManagerWidget::load_all_seismic background " + std::to_string(background) +
                      " velocity fields " + std::to_string(m_comboVelocityName->count()) + " attribute " +
                      Utf8::toStd(m_comboVelocityAttribute->currentText()));
    load_inline_gather(m_selectedInline);
    load_crossline_gather(m_selectedCrossline);
    m_comboStackAttribute->setEnabled(background == 1);
    m_comboVelocityName->setEnabled(background == 2);
    m_comboVelocityAttribute->setEnabled(background == 2);
}

void ImageStackManagerWidget::load_inline_gather(int inlineNumber)
{
    ElapsedTimer timer;
    // Without a stack the gather is null, and load_seismic then leaves the section without
    // wiggles.
    m_inlineGather = m_stack ? m_stack->gather_inline(inlineNumber, "Stack") : nullptr;
    // Has to come before the plot is loaded: load_seismic takes m_background and m_backgroundName
    // from here to tell the wiggles which background to draw.
    prep_back_color(m_inlineGather);
    timer.milli("ImageStackManagerWidget::load_inline_gather", true);
    load_plot_inline();
}

void ImageStackManagerWidget::load_crossline_gather(int crosslineNumber)
{
    ElapsedTimer timer;
    m_crosslineGather = m_stack ? m_stack->gather_crossline(crosslineNumber, "Stack") : nullptr;
    prep_back_color(m_crosslineGather);
    timer.milli("ImageStackManagerWidget::load_crossline_gather", true);
    load_plot_crossline();
}

// Attaches the chosen background to the gather under its attribute name and records that name for
// load_seismic. Both are reset first, so that a choice of "None" does not keep the previous
// background.
void ImageStackManagerWidget::prep_back_color(std::shared_ptr<Gather> gather)
{
    m_background = false;
    m_backgroundName.clear();
    if (!gather)
        return;
    const int index = m_comboBackground->currentIndex();
    if (index == 1 && m_stack) {
        m_background = true;
        m_backgroundName = Utf8::toStd(m_comboStackAttribute->currentText());
        m_stack->gather_background(gather, m_backgroundName);
    } else if (index == 2 && m_comboVelocityName->count() > 0) {
        m_background = true;
        // m_velocity may be empty, of another name or out of date at this point, so it is brought
        // into line with the combo before it is used.
        prep_vel_manager();
        m_backgroundName = Utf8::toStd(m_comboVelocityAttribute->currentText());
        if (m_velocity)
            m_velocity->gather_background(gather, m_backgroundName);
    }
}

void ImageStackManagerWidget::prep_vel_manager()
{
    if (!m_project || m_comboVelocityName->count() == 0)
        return;
    const std::string name = Utf8::toStd(m_comboVelocityName->currentText());
    const std::string folder = m_project->velocity_path(name);
    Errors::printLine("ImageStackManagerWidget::prep_vel_manager " + name + " " + folder);
    if (folder.empty())
        return;
    // Opened only when there is no field yet, another name is chosen or its files were replaced.
    // One load_all_seismic comes here twice, and normally the inline pass opens the field and the
    // crossline pass reuses it.
    if (!m_velocity || m_velocity->m_name != name || m_velocity->replaced())
        m_velocity = std::make_shared<Image_Velocity_Manager>(folder, name);
    // Both slices are pointed at the field together with its own grid, which need not be that of
    // the stack.
    for (const auto& slice : {m_inlineSlice, m_crosslineSlice}) {
        slice->m_volume = m_velocity;
        slice->m_grid = m_velocity->m_grid;
    }
}

// ---- sections -------------------------------------------------------------------------------------

void ImageStackManagerWidget::handleDisplay()
{
    // Display settings change only how traces are drawn, so the plots are rebuilt from the gathers
    // in memory without reading the stack again.
    load_plot_inline();
    load_plot_crossline();
}

void ImageStackManagerWidget::load_plot_inline()
{
    load_plot(*m_inlineSection, true);
}

void ImageStackManagerWidget::load_plot_crossline()
{
    load_plot(*m_crosslineSection, false);
}

// Rebuilds one section from nothing: velocity slice, seismic, picks and then the mouse handler. It
// reads no gather itself, so the load functions must have set the one for its direction.
void ImageStackManagerWidget::load_plot(ISMW_SeismicObjects& section, bool inlineSection)
{
    Painter_CompositeWidget* plot = section.m_plot;
    // Wiggles and picks sit in both lists, so both are cleared; otherwise each reload would leave
    // the former drawing in one of them.
    plot->m_painter->clearRenderables_Base();
    plot->clearRenderables_Overlay();
    const auto& slice = inlineSection ? m_inlineSlice : m_crosslineSlice;
    if (m_comboBackground->currentIndex() == 2 && m_comboVelocityAttribute->count() > 0) {
        slice->m_arrayName = Utf8::toStd(m_comboVelocityAttribute->currentText());
        slice->m_inlineSection = inlineSection;
        if (inlineSection)
            slice->m_inline = m_selectedInline;
        else
            slice->m_crossline = m_selectedCrossline;
        plot->addRenderable_Base(slice, 0);
    }
    const auto gather = inlineSection ? m_inlineGather : m_crosslineGather;
    // An inline section runs across the crosslines, so its horizontal axis is "Crossline", and the
    // other way round.
    load_seismic(section, gather, inlineSection ? "Crossline" : "Inline");
    if (m_chkPeakPicks->isChecked()) {
        const auto& picks = inlineSection ? m_inlinePicks : m_crosslinePicks;
        // The dot size is read at each load, with 7 as the default and limits of 3 and 21.
        picks->m_size = Tools_Qt::getIntLimits(m_leDotSize, 7, 3, 21);
        picks->m_brush = QBrush(m_colorPeak->m_color, Qt::SolidPattern);
        picks->m_gather = gather;
        picks->m_inlineSection = inlineSection;
        picks->m_crosslineSection = !inlineSection;
        if (inlineSection)
            picks->m_inline = m_selectedInline;
        else
            picks->m_crossline = m_selectedCrossline;
        addDrawnOver(plot, picks, 0);
    }
    plot->setScaleMethod(2);
    plot->unzoom();
    // Added after load_seismic, which clears the plot's handlers; put in earlier, it would be lost
    // and the section would stop reporting the mouse.
    plot->addUIH(inlineSection ? m_inlineMover : m_crosslineMover);
}

void ImageStackManagerWidget::load_seismic(ISMW_SeismicObjects& section, std::shared_ptr<Gather> gather,
                                           const std::string& axisTitle)
{
    Painter_CompositeWidget* plot = section.m_plot;
    plot->clearUIH();
    const std::string units = m_stack ? m_stack->m_store->value_get("Units", "Error") : "Error";
    plot->setAxisTitles(Utf8::toQt(axisTitle), Utf8::toQt(units));
    // With no gather the plot keeps just its axis titles and whatever load_plot adds around this
    // call.
    if (!gather) {
        plot->unzoom();
        return;
    }
    GatherPlotBands::setGather(section.m_plotBands, gather);
    GatherPlotBands::setGather(section.m_textBands, gather);
    auto wiggles = PR_Wiggles::instance();
    wiggles->setEnsemble(gather);
    m_display->prepPR(wiggles);
    wiggles->m_showExtra = m_background;
    wiggles->m_extraName = m_backgroundName;
    wiggles->m_axisMode = 1;
    wiggles->m_axisTable = "Trace";
    // The axis title is also the name of the trace header that labels the axis, so it cannot be
    // reworded or translated without breaking that lookup.
    wiggles->m_axisColumn = Utf8::toQt(axisTitle);
    addDrawnOver(plot, wiggles, 0);
}

void ImageStackManagerWidget::reload_all_picks()
{
    // The pick painters point to this same stack, so reloading its picks and redrawing is enough
    // for them to appear.
    if (m_stack)
        m_stack->picks_prelim_reload();
    load_all_seismic();
}

// ---- map ------------------------------------------------------------------------------------------

void ImageStackManagerWidget::handle_map_reload()
{
    if (m_busy || !m_project)
        return;
    ImageViewerParts::clearMap(m_map, m_mapKeys, m_mapClicker);
    // Plain grid lines stand in whenever there is no attribute to colour by. They come from the
    // project's grid, because the stack may be missing here.
    if (m_comboPlotType->currentIndex() != 0 || m_comboGridAttribute->count() == 0 || !m_stack) {
        ImageViewerParts::addGridLines(m_map, m_project->m_grid);
    } else {
        auto cells = PR_Grid3D::instance(m_stack->m_grid);
        cells->m_drawGridLines = false;
        cells->m_drawCells = true;
        cells->m_arrayName = Utf8::toStd(m_comboGridAttribute->currentText());
        cells->m_maskName = "Valid";
        // The mask is used only if the grid holds an array of that name, so a grid without one is
        // drawn whole.
        cells->m_useMask = m_stack->m_grid->m_arraysBool.count("Valid") > 0;
        m_map->addRenderable_Base(cells, 1000);
    }
    // The markers are added on every rebuild, after the cells or lines, because the map was
    // cleared above.
    ImageViewerParts::addMarkers(m_map, m_cursorMarker, m_selectionMarker);
    m_map->setScaleMethod(0);
    m_map->unzoom();
}

void ImageStackManagerWidget::handle_map_plot_type_combo()
{
    if (!m_busy)
        handle_map_reload();
}

void ImageStackManagerWidget::handle_map_attribute_combo()
{
    if (!m_busy)
        handle_map_reload();
}

void ImageStackManagerWidget::handle_map_horizon_combo()
{
    if (!m_busy)
        handle_map_reload();
}

void ImageStackManagerWidget::handle_map_attribute_combo_reload()
{
    if (m_busy)
        return;
    // Keeps the combo's signal from redrawing the map while its list is being replaced; one redraw
    // follows at the end.
    m_busy = true;
    std::vector<std::string> names;
    if (m_stack)
        names = m_stack->m_grid->arrayFloat2D_list();
    m_comboGridAttribute->insertList(names);
    // Must be released before the call below, as handle_map_reload returns at once while it is
    // set.
    m_busy = false;
    handle_map_reload();
}

void ImageStackManagerWidget::handle_map_horizon_combo_reload() {}

void ImageStackManagerWidget::handle_map_key_click(UIH*) {}

void ImageStackManagerWidget::handle_map_mouse_click(UIH*)
{
    if (!m_stack)
        return;
    const double x = m_mapClicker->m_WorldX;
    const double y = m_mapClicker->m_WorldY;
    m_selectionMarker->m_selectionX = x;
    m_selectionMarker->m_selectionY = y;
    // The marker keeps the exact point clicked, while the sections need whole line numbers, which
    // the stack's grid gives for that point.
    std::tie(m_selectedInline, m_selectedCrossline) = ImageViewerParts::binAt(*m_stack->m_grid, x, y);
    m_leInline->setText(QString::number(m_selectedInline));
    m_leCrossline->setText(QString::number(m_selectedCrossline));
    load_all_seismic();
}

void ImageStackManagerWidget::handle_selected_lineedit()
{
    // Both fields are read whichever one was edited, so the selection is always a pair. Each has 0
    // as its default and limits of ten million either way.
    m_selectedInline = Tools_Qt::getIntLimits(m_leInline, 0, -10000000, 10000000);
    m_selectedCrossline = Tools_Qt::getIntLimits(m_leCrossline, 0, -10000000, 10000000);
    load_all_seismic();
}

// ---- cursor exchange ------------------------------------------------------------------------------

void ImageStackManagerWidget::handle_inline_mouse_move(UIH*)
{
    if (!m_stack || m_inlineMover->m_Outside)
        return;
    const Grid3D& g = *m_stack->m_grid;
    // On an inline section the inline is fixed and the mouse's horizontal position is the
    // crossline. With inline 120 selected and the mouse at 345.5, the point sent is worldX(120,
    // 345.5) and worldY(120, 345.5).
    const double il = m_selectedInline;
    const double xl = m_inlineMover->m_WorldX;
    // Sent as map coordinates, not line numbers, so a receiver can place the point on its own
    // grid. This window is connected too, and moves its map marker by the same route.
    emit Messenger::singleton()->ipc_mouseMove_XY(g.worldX(il, xl), g.worldY(il, xl));
}

void ImageStackManagerWidget::handle_crossline_mouse_move(UIH*)
{
    if (!m_stack || m_crosslineMover->m_Outside)
        return;
    const Grid3D& g = *m_stack->m_grid;
    // The mirror of the inline case: the mouse gives the inline and the selection the crossline.
    const double il = m_crosslineMover->m_WorldX;
    const double xl = m_selectedCrossline;
    emit Messenger::singleton()->ipc_mouseMove_XY(g.worldX(il, xl), g.worldY(il, xl));
}

// Takes cursor positions from the Messenger, this window's own included. It must not emit the
// signal again, or each move would call it without end.
void ImageStackManagerWidget::ipc_mouseMove_XY(double x, double y)
{
    m_cursorMarker->m_selectionX = x;
    m_cursorMarker->m_selectionY = y;
    // The marker is moved even without a stack, as it then has the project's grid; the line
    // numbers need the stack's grid, so the labels keep their text.
    if (!m_stack)
        return;
    const auto [il, xl] = ImageViewerParts::binAt(*m_stack->m_grid, x, y);
    m_labelMouseInline->setText("<font color=red>" + QString::number(il) + "</font>");
    m_labelMouseCrossline->setText("<font color=red>" + QString::number(xl) + "</font>");
}

} // namespace Velmora
