/*
 * Builds the viewer's panels and carries a chosen location through to the drawn gather.
 * handle_new_location has m_gatherSet read the nearest gather, handleStream makes m_working from a
 * clone of it or from the synthetic gather, and load_seismic_display redraws the plot from
 * m_working. A setting enters this chain at the step it affects: a display change redraws, a
 * stream or filter change recomputes first. World positions pass through mouse_click_world, which
 * writes the bin into the two line edits that handle_new_location reads. While m_constructing is
 * set, the map, stack, header-band and display slots return at once.
 */
#include "Imaging/ImageGatherViewerWidget.h"

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Graphics/GatherDisplayWidget.h"
#include "Graphics/GatherPlotBands.h"
#include "Graphics/GatherPlot_HeaderWidget.h"
#include "Graphics/GatherText_HeaderWidget.h"
#include "Graphics/KeyClickUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_CursorTrack.h"
#include "Graphics/PR_Grid3D.h"
#include "Graphics/PR_Table.h"
#include "Graphics/PR_Wiggles.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Imaging/Gather_VTI.h"
#include "Imaging/Image_Gather_Manager.h"
#include "Imaging/Image_Gather_Tools.h"
#include "Imaging/Image_Stack_Manager.h"
#include "Imaging/Image_SyntheticGatherWidget.h"
#include "Imaging/Image_Tomography_VTI.h"
#include "Imaging/Image_Trace_Picks.h"
#include "Imaging/ImageViewerParts.h"
#include "Imaging/PR_PrelimPicks_HorzLines.h"
#include "Imaging/Project_Image.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/Messenger.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Tables/Table.h"
#include "Shared/Utf8.h"
#include "Shared/Volumes/Grid3D.h"
#include "Stream/StreamEditorWidget.h"
#include "Stream/StreamItemSequence_UI.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QIcon>
#include <QLineEdit>
#include <QScrollArea>
#include <QTabWidget>

namespace Velmora {

namespace {

// A tab page that scrolls, so that the tall option pages do not make the window taller than the
// size it opens at.
QWidget* scrolled(QWidget* page)
{
    auto* area = new QScrollArea();
    area->setWidgetResizable(true);
    area->setFrameShape(QFrame::NoFrame);
    // The area takes ownership of the page and deletes it with itself. Because the area is
    // resizable, the page follows the tab's width and scrolls once the tab gets smaller than the
    // page's minimum size.
    area->setWidget(page);
    return area;
}

} // namespace

ImageGatherViewerWidget::ImageGatherViewerWidget(std::shared_ptr<Project_Image> project)
    : Image_BaseWidget(std::move(project)), m_tools(std::make_shared<Image_Gather_Tools>())
{
    // The left panel comes first because createMiddle fills m_comboPlotHeaders and
    // m_comboTextHeaders, which createDisplayOptions makes on the left. Stretch factors 0 and 10
    // then give spare width to the middle panel.
    addWidget(createLeft());
    addWidget(createMiddle());
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
    // From here on the guarded slots do their work. What they skipped during construction is made
    // up for by the direct calls below. The velocity fields come last, because choosing one builds
    // the rays and runs handleStream again.
    m_constructing = false;
    handleExtraCombo(0);
    // Needed besides gather_reload: with no gather sets in the project, handle_gather returns
    // before its own map reload, and the grid and markers would not be drawn.
    handle_map_reload();
    gather_reload();
    stack_reload();
    connect(Messenger::singleton(), &Messenger::ipc_mouseMove_XY, this, &ImageGatherViewerWidget::ipc_mouseMove_XY);
    // The hub carries no location selection: ipc_selectLocation is reached only by direct calls.
    reload_velocity_fields();
}

ImageGatherViewerWidget::~ImageGatherViewerWidget() = default;

// ---- panels -------------------------------------------------------------------------------------

QWidget* ImageGatherViewerWidget::createLeft()
{
    Errors::printLine("ImageGatherViewerWidget createLeft 1");
    auto* left = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    GridLayoutWidget* grid = left->addGridLayoutWidget(0, 3, 3);
    grid->gridLayout()->setColumnStretch(0, 0);
    grid->gridLayout()->setColumnStretch(1, 10);
    grid->gridLayout()->setColumnStretch(2, 0);
    grid->addLabel("Select gathers", 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_comboGather = grid->addComboStringList(0, 1, this, SLOT(handle_gather()));
    grid->addToolButton(QIcon(":Images/42a.png"), "Reload list of gathers", 0, 2, this, SLOT(gather_reload()));
    grid->addLabel("Velocity field", 1, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_comboVelocity = grid->addComboStringList(1, 1, this, SLOT(handle_velocity_field()));
    grid->addToolButton(QIcon(":Images/42a.png"), "Reload", 1, 2, this, SLOT(reload_velocity_fields()));
    Errors::printLine("ImageGatherViewerWidget createLeft 2");

    auto* splitter = new QSplitter(Qt::Vertical);
    m_tabs = new QTabWidget();
    m_tabs->addTab(scrolled(createDisplayOptions()), "Display");
    m_tabs->addTab(scrolled(createPlotOptions()), "Plot");
    m_tabs->addTab(scrolled(createAnalysisOptions()), "Analysis");

    auto* process = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    process->addPushButton("Create new stack using process", 0, this, SLOT(create_new_stack()));
    process->addSpacing(20);
    m_stream = new StreamEditorWidget();
    process->addWidget(m_stream, 10);
    connect(m_stream, &StreamEditorWidget::changed, this, &ImageGatherViewerWidget::handleStream);
    // The editor gets a file only when the project gives a path for its streams. A path of
    // /data/Streams leads to /data/Streams/GatherViewer.stream.
    if (m_project) {
        const std::string streams = m_project->path_sub("Streams");
        if (!streams.empty())
            m_stream->setFileName(streams + "/" + "GatherViewer" + ".stream");
    }
    m_tabs->addTab(scrolled(process), "Process");

    m_synthetic = new Image_SyntheticGatherWidget();
    connect(m_synthetic, &Image_SyntheticGatherWidget::changed, this,
            &ImageGatherViewerWidget::handle_synthetic_widget);
    m_tabs->addTab(scrolled(m_synthetic), "Synthetic");

    auto* synthAnalysis = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    GridLayoutGroupBox* group = synthAnalysis->addGridLayoutGroupBox("Synthetic analysis", 0, 3, 3);
    // No slot is connected, so editing this starts nothing; handle_seismic_event reads it the next
    // time the tracker tests the ray residuals.
    m_lePerturbedVelocity = group->addLabelLineEdit("Perturbed velocity", "10000", 0, nullptr, nullptr);
    synthAnalysis->addStretch(10);
    m_tabs->addTab(scrolled(synthAnalysis), "SynthAnalysis");

    splitter->addWidget(m_tabs);
    splitter->addWidget(createMapWidgets());
    left->addWidget(splitter, 10);
    Errors::printLine("ImageGatherViewerWidget createLeft 3");
    return left;
}

QWidget* ImageGatherViewerWidget::createDisplayOptions()
{
    auto* page = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    m_display = new GatherDisplayWidget(false);
    ImageViewerParts::prepDisplay(m_display);
    connect(m_display, &GatherDisplayWidget::changed, this, &ImageGatherViewerWidget::handleDisplay);
    page->addWidget(m_display, 0);
    GridLayoutWidget* grid = page->addGridLayoutWidget(0, 3, 3);
    // Both boxes share one slot, and handleExtraCombo reads both of them, so it does not matter
    // which one sent the signal. Their entries are added in createMiddle, next to the bands they
    // count.
    m_comboPlotHeaders = grid->addLabelCombo("Plot header count", 0, this, SLOT(handleExtraCombo(int)));
    m_comboTextHeaders = grid->addLabelCombo("Text header count", 1, this, SLOT(handleExtraCombo(int)));
    page->addStretch(10);
    return page;
}

QWidget* ImageGatherViewerWidget::createPlotOptions()
{
    auto* page = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    GridLayoutGroupBox* group = page->addGridLayoutGroupBox("Pick display", 0, 3, 3);
    group->gridLayout()->setColumnStretch(0, 0);
    group->gridLayout()->setColumnStretch(1, 10);
    group->gridLayout()->setColumnStretch(2, 0);
    group->addLabel("Select stack", 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_comboStack = group->addComboStringList(0, 1, this, SLOT(handle_stack()));
    group->addToolButton(QIcon(":Images/42a.png"), "Reload list of stacks", 0, 2, this, SLOT(stack_reload()));
    // Leads to load_seismic_display and not to handleStream: the picks do not change the working
    // gather, so showing or hiding them needs no new processing.
    m_chkPrelimPicks =
        group->addCheckBox("Show preliminary picks made on peak", 1, 1, this, SLOT(load_seismic_display()));
    page->addStretch(10);
    Tools_Qt::fontResize(page, -1, true);
    return page;
}

QWidget* ImageGatherViewerWidget::createMiddle()
{
    auto* splitter = new QSplitter(Qt::Vertical);
    auto* top = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    BoxLayoutWidget* row = top->addHorizontalBoxLayoutWidget(0, 3, 3);
    m_chkTrackMouse = row->addCheckBox("Track mouse movement", 0, nullptr, nullptr);
    row->addSpacing(20);
    row->addLabel("Selected inline", 0, Qt::AlignCenter);
    // Both fields lead to the same slot, which reads inline and crossline as a pair.
    m_leInline = row->addLineEdit("", 0, this, SLOT(handle_new_location()));
    m_leInline->setMinimumWidth(60);
    row->addSpacing(20);
    row->addLabel("Selected crossline", 0, Qt::AlignCenter);
    m_leCrossline = row->addLineEdit("", 0, this, SLOT(handle_new_location()));
    m_leCrossline->setMinimumWidth(60);
    row->addSpacing(30);
    m_labelLocationRatio = row->addColorLabel("", 2, Qt::AlignCenter);
    row->addSpacing(30);
    m_labelLocationDepth = row->addColorLabel("", 2, Qt::AlignLeft | Qt::AlignVCenter);
    row->addStretch(10);
    Tools_Qt::fontResize(row, 1, true);

    m_gatherPlot = new Painter_CompositeWidget(nullptr, false, true, 1000);
    top->addWidget(m_gatherPlot, 10);
    // Four plot bands and five text bands are made once; handleExtraCombo then shows or hides
    // them. The counts given to addCountItems must match, because the chosen index is used as the
    // number of bands to show.
    m_plotBands = GatherPlotBands::addPlotBands(m_gatherPlot, 4);
    m_textBands = GatherPlotBands::addTextBands(m_gatherPlot, 5);
    GatherPlotBands::addCountItems(m_comboPlotHeaders, 4);
    GatherPlotBands::addCountItems(m_comboTextHeaders, 5);
    m_comboPlotHeaders->setCurrentIndex(0);
    m_comboTextHeaders->setCurrentIndex(0);

    // The handlers are members because load_seismic_display takes them off the plot and puts the
    // same ones back when there is a gather to draw.
    m_gatherClicker = std::make_shared<MouseClickUIH>();
    connect(m_gatherClicker.get(), &UIH::userEvent, this, &ImageGatherViewerWidget::handle_seismic_mouse_click);
    m_gatherMover = std::make_shared<MouseMoveUIH>();
    connect(m_gatherMover.get(), &UIH::userEvent, this, &ImageGatherViewerWidget::handle_seismic_mouse_move);

    splitter->addWidget(top);
    splitter->addWidget(createRight());
    splitter->setStretchFactor(0, 10);
    splitter->setStretchFactor(1, 0);
    return splitter;
}

QWidget* ImageGatherViewerWidget::createMapWidgets()
{
    auto* panel = new BoxLayoutWidget(new QVBoxLayout(), 3, 3);
    m_map = new Painter_CompositeWidget(nullptr, true, false, 1000);
    // The map's own cursor lines are turned off; the grey m_cursorMarker, moved by
    // ipc_mouseMove_XY, marks the cursor position.
    m_map->m_cursorTrack->m_drawVertical = false;
    m_map->m_cursorTrack->m_drawHorizontal = false;
    panel->addWidget(m_map, 10);
    m_mapKeys = std::make_shared<KeyClickUIH>();
    connect(m_mapKeys.get(), &UIH::userEvent, this, &ImageGatherViewerWidget::handle_map_key_click);
    m_mapClicker = std::make_shared<MouseClickUIH>();
    connect(m_mapClicker.get(), &UIH::userEvent, this, &ImageGatherViewerWidget::handle_map_mouse_click);
    // Without a project the markers get a default grid, so both exist either way and
    // ipc_mouseMove_XY can use its marker without a null check.
    const auto grid = m_project ? m_project->m_grid : std::make_shared<Grid3D>();
    m_cursorMarker = ImageViewerParts::binMarker(grid, QColor(122, 122, 122), 2);
    m_selectionMarker = ImageViewerParts::binMarker(grid, QColor(0, 0, 0), 2);
    // The selection marker draws nothing until a location is chosen.
    m_selectionMarker->m_drawSelection = false;
    panel->setMinimumHeight(400);
    return panel;
}

// ---- choices --------------------------------------------------------------------------------------

void ImageGatherViewerWidget::handle_gather()
{
    if (!m_project || m_comboGather->count() == 0)
        return;
    // Changes the set and the points on the map. The working gather is left as it is; a gather of
    // the new set is read when a location is next chosen.
    m_gatherSet = m_project->gather(Utf8::toStd(m_comboGather->currentText()));
    handle_map_reload();
}

void ImageGatherViewerWidget::gather_reload()
{
    if (!m_project)
        return;
    auto names = m_project->gather_list();
    m_comboGather->insertList(names);
    // Called directly, so the set is asked for again even if the selected name is the same after
    // the reload.
    handle_gather();
}

void ImageGatherViewerWidget::stack_load()
{
    // The old stack is dropped first, so an empty list or a name without a path leaves m_stack
    // null and not pointing at the earlier choice. Users of m_stack have to check it.
    m_stack.reset();
    if (!m_project || m_comboStack->count() == 0)
        return;
    const std::string name = Utf8::toStd(m_comboStack->currentText());
    const std::string path = m_project->stack_path(name);
    if (path.empty())
        return;
    m_stack = std::make_shared<Image_Stack_Manager>(path, name);
}

void ImageGatherViewerWidget::stack_reload()
{
    if (!m_project)
        return;
    auto names = m_project->stack_list();
    m_comboStack->insertList(names);
    handle_stack();
}

void ImageGatherViewerWidget::handle_stack()
{
    if (m_constructing)
        return;
    stack_load();
    load_seismic_display();
}

// ---- map ------------------------------------------------------------------------------------------

void ImageGatherViewerWidget::handle_map_reload()
{
    if (m_constructing || !m_project)
        return;
    // The map is rebuilt from nothing: gather locations if the set has a table, then grid lines,
    // then the two markers. The unzoom at the end means that choosing another gather set also
    // resets the map's zoom.
    ImageViewerParts::clearMap(m_map, m_mapKeys, m_mapClicker);
    if (m_gatherSet && m_gatherSet->m_table) {
        auto locations = std::make_shared<PR_Table>(m_gatherSet->m_table);
        locations->m_xColumn = "Easting";
        locations->m_yColumn = "Northing";
        // With colouring by column off, the points take the one fixed colour set next.
        locations->m_colorByColumn = false;
        locations->m_color = QColor(0, 0, 255);
        locations->m_markerSize = 3;
        m_map->addRenderable_Base(locations, 1000);
    }
    ImageViewerParts::addGridLines(m_map, m_project->m_grid);
    ImageViewerParts::addMarkers(m_map, m_cursorMarker, m_selectionMarker);
    m_map->setScaleMethod(0);
    m_map->unzoom();
}

void ImageGatherViewerWidget::handle_map_key_click(UIH*) {}

void ImageGatherViewerWidget::handle_map_mouse_click(UIH*)
{
    if (!m_gatherSet || !m_project)
        return;
    // The click is not handled here but sent out as a signal of the project, so that whatever is
    // connected to the project can answer the same position.
    emit m_project->mouse_click_map(m_mapClicker->m_WorldX, m_mapClicker->m_WorldY);
}

void ImageGatherViewerWidget::ipc_mouseMove_XY(double x, double y)
{
    m_cursorMarker->m_selectionX = x;
    m_cursorMarker->m_selectionY = y;
}

// ---- locations ------------------------------------------------------------------------------------

void ImageGatherViewerWidget::handle_new_location()
{
    // The ratio and depth change belong to the last tracker run at the earlier location, so they
    // are cleared even if no new gather can be read.
    m_labelLocationRatio->setTextRed("");
    m_labelLocationDepth->setTextRed("");
    const int il = Tools_Qt::getIntLimits(m_leInline, 0, -100000000, 100000000);
    const int xl = Tools_Qt::getIntLimits(m_leCrossline, 0, -100000000, 100000000);
    if (!m_project || !m_gatherSet)
        return;
    const Grid3D& grid = *m_project->m_grid;
    const double x = grid.worldX(il, xl);
    const double y = grid.worldY(il, xl);
    // Has to come before handleStream, which clones m_gatherSet->m_current, and before the marker
    // is placed, which uses the position of the gather found.
    m_gatherSet->gather_nearest(x, y);
    // The black marker shows the location now selected: the bin of the gather read.
    const bool found = m_gatherSet->m_table && m_gatherSet->m_table->row_count() > 0;
    // An empty table has no gather position, so the marker then goes to the typed bin. Otherwise,
    // typing inline 1203 when the nearest gather lies on inline 1200 puts the marker on 1200,
    // while the field still shows 1203.
    m_selectionMarker->m_selectionX = found ? m_gatherSet->m_currentX : x;
    m_selectionMarker->m_selectionY = found ? m_gatherSet->m_currentY : y;
    m_selectionMarker->m_drawSelection = true;
    m_map->m_painter->update();
    handleStream();
}

void ImageGatherViewerWidget::mouse_move_world(double, double) {}

void ImageGatherViewerWidget::mouse_click_world(double x, double y)
{
    if (!m_project)
        return;
    const auto [il, xl] = ImageViewerParts::binAt(*m_project->m_grid, x, y);
    // The fields are filled before the call because handle_new_location takes its bin from them
    // and has no parameters.
    m_leInline->setText(QString::number(il));
    m_leCrossline->setText(QString::number(xl));
    handle_new_location();
}

void ImageGatherViewerWidget::ipc_selectLocation(const std::string& imageName, double x, double y)
{
    // Locations named for another project are ignored, since the position is turned into a bin of
    // this project's grid.
    if (!m_project || imageName != m_project->m_name)
        return;
    mouse_click_world(x, y);
}

// ---- the gather pipeline --------------------------------------------------------------------------

void ImageGatherViewerWidget::handleStream()
{
    // Starts from nothing on each run, so if neither a synthetic nor a real gather is available,
    // m_working stays null and load_seismic_display clears the plot. The synthetic gather takes
    // precedence over the one read and leaves m_workingIsReal false, which keeps the ray steps of
    // the tracker from running on it.
    m_working.reset();
    m_workingIsReal = false;
    if (m_synthetic->m_chkCreate->isChecked()) {
        m_working = m_synthetic->synthetic();
    } else if (m_gatherSet && m_gatherSet->m_current) {
        // The stream gets a clone, so the gather as read stays unchanged and a later run does not
        // add its processing to that of an earlier one.
        m_working = m_stream->m_sequence->processGather(m_gatherSet->m_current->clone());
        m_workingIsReal = true;
        if (m_rays) {
            // In the order the tracker analyses them, so that ray i belongs to analysed trace i.
            m_working->sort_double("Trace", "Angle", "Trace", "Azimuth", true);
            m_rays->prep_gather(m_working);
            // Remembers which gather the rays were prepared from; handle_seismic_event compares
            // this pointer with m_working. The filters below work on the same object, so the
            // comparison still holds after them.
            m_raysGather = m_working;
            if (m_tomography)
                m_tomography->profile_populate(m_gatherSet->m_currentInline, m_gatherSet->m_currentCrossline,
                                               m_rays->m_profiles);
        }
    }
    // The list reads None, 1, 2, 3, 4, so the index is the number of passes: None is index 0 and
    // skips the loop, and 3 runs the filter three times over its own result.
    const int passes = m_comboFilters->currentIndex();
    if (m_working)
        for (int i = 0; i < passes; ++i)
            m_working->filter_threepoint();
    load_seismic_display();
}

void ImageGatherViewerWidget::handle_synthetic_widget()
{
    handleStream();
}

void ImageGatherViewerWidget::handleDisplay()
{
    // Display settings do not alter the samples, so the stream is not run again.
    load_seismic_display();
}

void ImageGatherViewerWidget::load_seismic_display()
{
    if (m_constructing)
        return;
    // Plot contents and mouse handlers are removed before the test for a gather. With nothing to
    // show, the plot is left empty and no longer sends mouse events to the tracker.
    m_gatherPlot->m_painter->clearRenderables_Base();
    m_gatherPlot->clearRenderables_Overlay();
    m_gatherPlot->clearUIH();
    // A gather set is needed even for a synthetic gather, because the pick lookup below takes its
    // location from the set.
    if (!m_gatherSet || !m_working) {
        m_gatherPlot->m_painter->update();
        return;
    }
    m_working->sort_double("Trace", "Angle", true);
    // Azimuth is sorted last and is therefore the main key of the order in which traces are drawn.
    // The sort is done before the bands and the wiggles receive the gather, so both show the same
    // order.
    m_working->sort_double("Trace", "Azimuth", true);

    m_prelimPicks.reset();
    if (m_chkPrelimPicks->isChecked()) {
        // A stack put in place of the one read has picks of its own (or none).
        if (!m_stack || m_stack->replaced())
            stack_load();
        if (m_stack && m_gatherSet->m_grid) {
            // Picks are looked up by position counted from the grid's first line, not by line
            // number: inline 1205 on a grid starting at 1000 gives index 205. A bin without picks
            // leaves m_prelimPicks null, and no lines are drawn.
            const int32_t ii = m_gatherSet->m_currentInline - m_gatherSet->m_grid->m_inlineMin;
            const int32_t ic = m_gatherSet->m_currentCrossline - m_gatherSet->m_grid->m_crosslineMin;
            if (m_stack->picks_prelim_peak_exists(ii, ic))
                m_prelimPicks = m_stack->picks_prelim_peak_get(ii, ic);
        }
        if (m_prelimPicks) {
            auto lines = std::make_shared<PR_PrelimPicks_HorzLines>();
            lines->m_picks = m_prelimPicks;
            m_gatherPlot->addRenderable_Base(lines, 1000);
            m_gatherPlot->addRenderable_Overlay(lines, 1000);
        }
    }
    GatherPlotBands::setGather(m_plotBands, m_working);
    GatherPlotBands::setGather(m_textBands, m_working);

    auto wiggles = PR_Wiggles::instance();
    wiggles->setEnsemble(m_working);
    m_display->prepPR(wiggles);
    wiggles->m_axisMode = 0;
    // Both entries name trace headers to be drawn as picks, cyan for the predicted parabola and
    // magenta for the pick. handle_seismic_event asks for a redraw after a tracker run, without
    // adding the wiggles again.
    wiggles->pick_AddEntry("Trace", "CIG_Pick_Pred_Parabola", QColor(0, 255, 255), true, 7);
    wiggles->pick_AddEntry("Trace", "CIG_Pick_Pick", QColor(255, 0, 255), true, 7);
    m_gatherPlot->addRenderable_Base(wiggles, 0);
    // Its pick circles are drawn in the overlay.
    m_gatherPlot->addRenderable_Overlay(wiggles, 0);
    m_gatherPlot->setScaleMethod(2);
    m_gatherPlot->unzoom();
    // Put back last, once the plot has a gather to which mouse positions can refer.
    m_gatherPlot->addUIH(m_gatherMover);
    m_gatherPlot->addUIH(m_gatherClicker);
}

void ImageGatherViewerWidget::handleExtraCombo(int)
{
    if (m_constructing)
        return;
    // The argument is not used; the index of each box is its number of bands, so indexes 2 and 0
    // show two plot bands and no text bands. placeWidgets follows to lay the plot out for the new
    // set.
    GatherPlotBands::showFirst(m_plotBands, m_comboPlotHeaders->currentIndex());
    GatherPlotBands::showFirst(m_textBands, m_comboTextHeaders->currentIndex());
    m_gatherPlot->placeWidgets();
}

void ImageGatherViewerWidget::handle_seismic_mouse_move(UIH*)
{
    // With tracking on, each move inside the plot runs the whole tracker, just as a click does;
    // with it off, a click is needed.
    if (!m_chkTrackMouse->isChecked() || m_gatherMover->m_Outside)
        return;
    handle_seismic_event(false, m_gatherMover->m_WorldX, m_gatherMover->m_WorldY);
}

void ImageGatherViewerWidget::handle_seismic_mouse_click(UIH*)
{
    handle_seismic_event(true, m_gatherClicker->m_WorldX, m_gatherClicker->m_WorldY);
}

} // namespace Velmora
