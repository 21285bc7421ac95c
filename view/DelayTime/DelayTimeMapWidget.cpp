/*
 * Draws a delay-time model as a map, either as coloured shot and station points or as a grid, with
 * the merge's profile line and polygon on top. Nearly every control leads to reloadPlot, which
 * clears both drawing layers and builds them again from the present widget states, the model and
 * the merge. Mouse handlers report through slots that read the handler's own state; finished lines
 * and polygons go out through the merge's signals, so the temporary line and polygon are shared by
 * way of the merge and not kept here. Slots may run before the plot exists, so reloadPlot checks
 * for it.
 */
#include "DelayTime/DelayTimeMapWidget.h"

#include "DelayTime/Branch.h"
#include "DelayTime/CallTrace.h"
#include "DelayTime/Model_DT.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_CursorTrack.h"
#include "Graphics/PR_LineCollection.h"
#include "Graphics/PR_Polygon.h"
#include "Graphics/PR_SimpleGrid.h"
#include "Graphics/PR_Table.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/PolyLineUIH.h"
#include "Graphics/ScreenCapper.h"
#include "Graphics/Viewport2D.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DT_Strings.h"
#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Shared/ComboStringList.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/GridLayoutGroupBox.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/ModelEditSave.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <cstdio>
#include <iostream>

namespace Velmora {

namespace {

// The format must take exactly one double; the text is cut at 63 characters.
QString printed(const char* format, double a)
{
    char text[64];
    std::snprintf(text, sizeof(text), format, a);
    return Utf8::toQt(text);
}

QString printedPair(int a, int b)
{
    char text[64];
    std::snprintf(text, sizeof(text), "%d  %d", a, b);
    return Utf8::toQt(text);
}

} // namespace

DelayTimeMapWidget::DelayTimeMapWidget(std::shared_ptr<Program_Merge> merge, std::shared_ptr<Model_DT> model)
    : QSplitter(Qt::Horizontal), m_merge(std::move(merge)), m_model(std::move(model))
{
    m_mouseMoveUIH = std::make_shared<MouseMoveUIH>();
    m_mouseClickUIH = std::make_shared<MouseClickUIH>();
    m_lineDragUIH = std::make_shared<LineDragUIH>();
    m_polygonUIH = std::make_shared<PolyLineUIH>();
    // The outline shows closed while it is drawn.
    m_polygonUIH->m_Closed = true;
    // The connections are made once, here. Which handlers get mouse events is decided later by
    // reloadUIH, which adds them to the plot or takes them off.
    connect(m_mouseMoveUIH.get(), &UIH::userEvent, this, &DelayTimeMapWidget::handleUIH_MouseMove);
    connect(m_mouseClickUIH.get(), &UIH::userEvent, this, &DelayTimeMapWidget::handleUIH_MouseClick);
    connect(m_lineDragUIH.get(), &UIH::userEvent, this, &DelayTimeMapWidget::handleUIH_LineDrag);
    connect(m_polygonUIH.get(), &UIH::userEvent, this, &DelayTimeMapWidget::handleUIH_Polygon);

    // The controls are built before the plot, so a signal sent while they are being filled ends at
    // the null check in reloadPlot.
    QWidget* left = createLeftWidget();
    QWidget* middle = createMiddleWidget();
    addWidget(left);
    addWidget(middle);
    // Stretch 0 against 10 gives extra window width to the map, not to the controls.
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);

    // The combos are filled before the plot is drawn, as the plot reads the attribute and grid
    // names from them.
    reloadGeomCombo();
    reloadGrids();
    reloadPlot();
    reloadHistory();

    // The merge announces polygon changes made anywhere, including those this widget itself emits
    // below.
    if (m_merge)
        connect(m_merge.get(), &Program_Merge::ipc_polygon_changed, this, &DelayTimeMapWidget::ipc_polygon_changed);
}

QWidget* DelayTimeMapWidget::createMiddleWidget()
{
    m_plot = new Painter_CompositeWidget(nullptr, true, false, 1);
    m_plot->setScaleMethod(0);
    return m_plot;
}

QWidget* DelayTimeMapWidget::createLeftWidget()
{
    auto* column = new BoxLayoutWidget(new QVBoxLayout, 3, 3);

    BoxLayoutWidget* row = column->addHorizontalBoxLayoutWidget(0, 3, 3);
    m_trackCursor = row->addCheckBox("Track cursor", 0, nullptr, nullptr);
    m_trackCursor->setChecked(true);
    m_trackZoom = row->addCheckBox("Track zoom", 0, nullptr, nullptr);
    m_trackZoom->setChecked(true);
    row->addStretch(19);

    m_controlTabs = new QTabWidget;
    column->addWidget(m_controlTabs, 0);

    auto* geomPage = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutGroupBox* geomBox = geomPage->addGridLayoutGroupBox("Shot/station display options", 0, 3, 3);
    geomPage->addStretch(10);
    // These two boxes also decide which columns the attribute list offers, so they reload the
    // list, which then redraws the plot. The boxes on the grid page change the drawing alone and
    // go straight to reloadPlot.
    m_showShots = geomBox->addCheckBox("Show shots", 0, 0, this, SLOT(reloadGeomCombo()));
    m_showShots->setChecked(true);
    m_showStations = geomBox->addCheckBox("Show stations", 0, 1, this, SLOT(reloadGeomCombo()));
    m_showStations->setChecked(true);
    m_symbolSize = geomBox->addLineEdit("3", 0, 2, this, SLOT(reloadPlot()));
    m_attributeCombo = geomBox->addLabelComboStringList("Select attribute", 1, this, SLOT(reloadPlot()));
    geomBox->addPushButton("Reload", 1, 2, this, SLOT(reloadGeomCombo()));
    geomBox->addPushButton("Convert to grid", 2, 1, this, SLOT(convertToGrid()));

    auto* gridPage = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    GridLayoutGroupBox* gridBox = gridPage->addGridLayoutGroupBox("2D grid display options", 0, 3, 3);
    gridPage->addStretch(10);
    m_gridCombo = gridBox->addLabelComboStringList("Select grid", 0, this, SLOT(reloadPlot()));
    gridBox->addPushButton("Reload", 0, 2, this, SLOT(reloadGrids()));
    m_gridShowShots = gridBox->addCheckBox("Show shots", 1, 1, this, SLOT(reloadPlot()));
    m_gridShowStations = gridBox->addCheckBox("Show stations", 1, 2, this, SLOT(reloadPlot()));

    for (GridLayoutGroupBox* box : {geomBox, gridBox}) {
        box->gridLayout()->setColumnStretch(0, 0);
        box->gridLayout()->setColumnStretch(1, 20);
        box->gridLayout()->setColumnStretch(2, 0);
    }
    // The order of the tabs matters: reloadPlot and convertToGrid take position 1 to be the grid
    // page.
    m_controlTabs->addTab(geomPage, "Display shot/stations");
    m_controlTabs->addTab(gridPage, "Display gridded data");
    connect(m_controlTabs, &QTabWidget::currentChanged, this, &DelayTimeMapWidget::tab_changed);

    GridLayoutGroupBox* anisBox = column->addGridLayoutGroupBox("Anisotropy vectors", 0, 3, 3);
    m_showAnisotropy = anisBox->addCheckBox("Show anisotropy vectors", 0, 1, this, SLOT(reloadPlot()));
    m_branchCombo = anisBox->addLabelCombo("Branch", 1, this, SLOT(reloadPlot()));
    {
        // Filled before the connection matters: the slot guards against the missing plot.
        const QSignalBlocker block(m_branchCombo);
        m_branchCombo->addItems({"1", "2", "3", "4"});
    }
    m_stickLength = anisBox->addLabelLineEdit("Stick length (pixels)", "25", 2, this, SLOT(reloadPlot()));

    GridLayoutGroupBox* userBox = column->addGridLayoutGroupBox("User controls", 0, 3, 3);
    userBox->addLabel("Select left mouse button", 0, 0, Qt::AlignLeft | Qt::AlignVCenter);
    m_mouseCombo = new QComboBox;
    // reloadUIH picks the handler by position in this list, so the order here must match its
    // cases.
    m_mouseCombo->addItems({"Drag profile line", "Define polygon", "Select location"});
    userBox->addWidget(m_mouseCombo, 0, 1);
    connect(m_mouseCombo, qOverload<int>(&QComboBox::currentIndexChanged), this, &DelayTimeMapWidget::handleComboUIH);
    userBox->addPushButton("Clear polygon", 1, 0, this, SLOT(clearPolygon()));
    userBox->addPushButton("Clear profile line", 1, 1, this, SLOT(clearProfile()));
    m_profileLength = userBox->addLabelColorLabel("Profile length", "", 2);
    m_worldLabel = userBox->addLabelColorLabel("World", "", 3);
    m_gridLabel = userBox->addLabelColorLabel("Grid indices", "", 4);

    m_historyList = new QListWidget;
    column->addWidget(m_historyList, 10);
    column->addPushButton("Reload history", 0, this, SLOT(reloadHistory()));

    Tools_Qt::fontResize(column, -1, true);
    return column;
}

// ---- lists ------------------------------------------------------------------------------------

void DelayTimeMapWidget::reloadHistory()
{
    traceCall(m_calls, "DelayTimeMapWidget::reloadHistory()");
    m_historyList->clear();
    if (!m_model)
        return;
    // The list is a copy of the model's history at this moment; later entries show after the next
    // reload.
    const std::vector<std::string> lines = m_model->m_history;
    m_historyList->addItems(Utf8::toQt(lines));
    // The newest entry is the one the user just made: it is in view.
    m_historyList->scrollToBottom();
}

void DelayTimeMapWidget::reloadGrids()
{
    traceCall(m_calls, "DelayTimeMapWidget::reloadGrids()");
    std::vector<std::string> names;
    if (m_model)
        names = m_model->grid_list();
    m_gridCombo->insertList(names);
}

// With both boxes ticked the list offers the columns of the two tables together, with one ticked
// those of that table, and with none it is emptied. The plot is redrawn afterwards because the
// selected attribute may have changed.
void DelayTimeMapWidget::reloadGeomCombo()
{
    traceCall(m_calls, "DelayTimeMapWidget::reloadGeomCombo()");
    std::vector<std::string> names;
    if (m_model) {
        const bool shots = m_showShots->isChecked();
        const bool stations = m_showStations->isChecked();
        if (shots && stations)
            names = m_model->geom_columns_union();
        else if (shots)
            names = m_model->m_shotTable->column_names();
        else if (stations)
            names = m_model->m_stationTable->column_names();
    }
    m_attributeCombo->insertList(names);
    reloadPlot();
}

// ---- plot -------------------------------------------------------------------------------------

void DelayTimeMapWidget::tab_changed(int)
{
    reloadPlot();
}

// Starts from empty layers each time, so a caller changes the state it wants shown and then calls
// this; nothing is updated piece by piece.
void DelayTimeMapWidget::reloadPlot()
{
    if (!m_plot)
        return;
    traceCall(m_calls, "DelayTimeMapWidget::reloadPlot()");
    if (!m_model)
        return;
    m_model->geom_columnRange_print(DT_Strings::singleton().name(DT_Key::Velocity, 0),
                                    "DelayTimeMapWidget::reloadPlot()");

    // Both layers must be cleared, or each redraw would add its points, lines and polygon to those
    // of the last one.
    m_plot->m_painter->clearRenderables_Base();
    m_plot->clearRenderables_Overlay();
    if (m_merge)
        m_plot->screenCapper()->OutputDirectory = m_merge->path_screenCaps();

    const std::string gridName = Utf8::toStd(m_gridCombo->currentText());
    // The grid page falls back to the point display when no grid is selected or the model no
    // longer has one of that name.
    if (m_controlTabs->currentIndex() == 1 && !gridName.empty() && m_model->grid_exists(gridName))
        drawGrid(gridName);
    else
        drawGeometry();

    if (m_merge && m_merge->m_tempLine) {
        auto line = m_merge->m_tempLine;
        // The length is read from the line after compute, so a line whose end points were just set
        // shows its present length.
        line->compute();
        m_profileLength->setTextBlue(printed("%f", line->m_length));
        auto lines = std::make_shared<PR_LineCollection>();
        lines->m_lines.push_back(line);
        m_plot->addRenderable_Overlay(lines, 0);
    } else {
        m_profileLength->setText("");
    }

    if (m_merge) {
        auto polygon = m_merge->polygon_temp_get();
        // Two points enclose no area, so a polygon is drawn from three vertices up, the same limit
        // handleUIH_Polygon uses before storing one.
        if (polygon && polygon->size() >= 3) {
            std::cout << "DelayTimeMapWidget::loadPlot poly " << std::endl;
            m_plot->addRenderable_Overlay(std::make_shared<PR_Polygon>(polygon), 0);
        }
    }

    // Each redraw goes back to the full view, so a zoom made by the user does not outlast a change
    // of attribute or grid.
    m_plot->unzoom();
    reloadUIH();
}

void DelayTimeMapWidget::drawGrid(const std::string& name)
{
    auto modelGrid = m_model->m_modelGrid;
    auto grid = std::make_shared<PR_SimpleGrid>();
    // Origin, angle and node counts come from the model grid, so the array fetched by name must
    // have that grid's layout. Both steps take the same spacing, which makes the cells square.
    grid->m_x0 = modelGrid->m_originX;
    grid->m_y0 = modelGrid->m_originY;
    grid->m_d1 = modelGrid->m_nodeSpacingH;
    grid->m_d2 = modelGrid->m_nodeSpacingH;
    grid->m_angle = modelGrid->m_angle;
    grid->m_n1 = modelGrid->m_nodeCountX;
    grid->m_n2 = modelGrid->m_nodeCountY;
    // The coverage array stored with the model grid serves as the mask for whichever grid is
    // shown.
    grid->m_mask = modelGrid->arrayBool2D_get("RayPath_Coverage", false);
    grid->insertArray(m_model->grid_get(name));

    if (m_showAnisotropy->isChecked()) {
        const int branch = m_branchCombo->currentIndex() + 1;
        const auto& names = DT_Strings::singleton();
        const std::string azimuth = names.name(DT_Key::Anisotropy_Azimuth, branch);
        // The combo offers 1 to 4 whatever the model holds, so the number is checked here: with
        // two valid branches, choosing 3 draws the grid without sticks.
        if (m_model->m_branch && branch <= m_model->m_branch->maxValidBranch() && m_model->grid_exists(azimuth)) {
            grid->m_direction = m_model->grid_get(azimuth);
            grid->m_magnitude = m_model->grid_get(names.name(DT_Key::Anisotropy_Percent, branch));
            grid->m_vectorLength = Tools_Qt::getIntLimits(m_stickLength, 21, 11, 101);
            // A stick needs both a direction and a length. If the percent grid is absent, the flag
            // stays false and the plain grid is drawn.
            grid->m_drawVectors = grid->m_direction && grid->m_magnitude;
        }
    }
    m_plot->addRenderable_Base(grid, 0);
    // The sticks are the grid's overlay drawing: the base image holds only its cells.
    if (grid->m_drawVectors)
        m_plot->addRenderable_Overlay(grid, 0);

    // These points come from the merge's geometry tables, not from the model's tables that
    // drawGeometry uses, so they need a merge but no selected attribute.
    if (m_merge && m_gridShowShots->isChecked())
        m_plot->addRenderable_Base(PR_Table::geom(m_merge->geometry_Shot()), 1);
    if (m_merge && m_gridShowStations->isChecked())
        m_plot->addRenderable_Base(PR_Table::geom(m_merge->geometry_Station()), 1);

    // The grid's name goes into the name of a captured image and the colour bar title, so a
    // capture can be matched to what was on screen.
    m_plot->screenCapper()->ImageName = "GRID_" + name + "_";
    m_plot->m_colorWidget->m_title = Utf8::toQt(name);
    m_plot->m_colorWidget->update();
}

void DelayTimeMapWidget::drawGeometry()
{
    const std::string attribute = Utf8::toStd(m_attributeCombo->currentText());
    m_model->geom_columnRange_print(attribute, " " + attribute + " DelayTimeMapWidget::reloadPlot()");
    // The marker size is limited to 1 through 21, with 3 as the fallback.
    const int size = Tools_Qt::getIntLimits(m_symbolSize, 3, 1, 21);
    // Both tables are drawn by the same recipe: position from Easting and Northing, colour from
    // the selected attribute. The lambda captures by reference and is used up within this method.
    auto points = [&](const std::shared_ptr<Table>& table) {
        auto renderable = std::make_shared<PR_Table>(table);
        renderable->m_xColumn = "Easting";
        renderable->m_yColumn = "Northing";
        renderable->m_colorColumn = Utf8::toQt(attribute);
        renderable->m_colorByColumn = true;
        renderable->m_markerSize = size;
        m_plot->addRenderable_Base(renderable, 0);
    };
    // Shots go in last so they are drawn over stations.
    if (m_showStations->isChecked() && !attribute.empty())
        points(m_model->m_stationTable);
    if (m_showShots->isChecked() && !attribute.empty())
        points(m_model->m_shotTable);

    m_plot->screenCapper()->ImageName = "GEOMETRY_" + attribute + "_";
    m_plot->m_colorWidget->m_title = Utf8::toQt(attribute);
    m_plot->m_colorWidget->update();
}

// ---- handlers ---------------------------------------------------------------------------------

void DelayTimeMapWidget::handleComboUIH(int)
{
    reloadUIH();
}

// Takes off all handlers before adding the chosen one, so that two left-button tools do not react
// to the same drag. The mouse-move handler is added in every mode, which keeps the coordinate
// labels live.
void DelayTimeMapWidget::reloadUIH()
{
    m_plot->clearUIH();
    switch (m_mouseCombo->currentIndex()) {
    case 0:
        m_plot->addUIH(m_lineDragUIH);
        break;
    case 1:
        m_plot->addUIH(m_polygonUIH);
        break;
    // Position 2, "Select location", ends here, and so does any position that is not 0 or 1.
    default:
        m_plot->addUIH(m_mouseClickUIH);
        break;
    }
    m_plot->addUIH(m_mouseMoveUIH);
}

void DelayTimeMapWidget::handleUIH_MouseMove(UIH*)
{
    // Without a valid viewport there is no screen-to-world mapping, so the handler's coordinates
    // would mean nothing.
    if (!m_plot->m_viewport || !m_plot->m_viewport->m_Valid)
        return;
    // The position is cut to whole units here, and the grid indices below are worked out from the
    // cut values.
    const int x = static_cast<int>(m_mouseMoveUIH->m_WorldX);
    const int y = static_cast<int>(m_mouseMoveUIH->m_WorldY);
    m_worldLabel->setText(printedPair(x, y));
    if (!m_model || !m_model->m_modelGrid)
        return;
    const ModelGrid& g = *m_model->m_modelGrid;
    // Moves the point to the grid's origin and rotates it into the grid's axes, with the division
    // by the spacing already in the two factors. Adding 0.5 before the cast gives the nearest node
    // for indices from 0 up. With factors 0.02 and 0, dx = 130 and dy = 70, i is 2.6 + 0.5 cut to
    // 3 and j is 1.4 + 0.5 cut to 1.
    const double dx = x - g.m_originX, dy = y - g.m_originY;
    const int i = static_cast<int>(dx * g.m_cosOverSpacing + dy * g.m_sinOverSpacing + 0.5);
    const int j = static_cast<int>(dy * g.m_cosOverSpacing - dx * g.m_sinOverSpacing + 0.5);
    m_gridLabel->setText(printedPair(i, j));
}

void DelayTimeMapWidget::handleUIH_MouseClick(UIH*) {}

// Called during the drag and at its end. While dragging, just the length label changes; at the end
// the label is emptied and the end points are sent out. The line is not stored here: m_tempLine is
// set in handleLineSegmentChanged and iam_lineSegment.
void DelayTimeMapWidget::handleUIH_LineDrag(UIH*)
{
    auto line = m_lineDragUIH->line();
    if (!line)
        return;
    line->compute();
    if (m_lineDragUIH->m_Dragging) {
        m_profileLength->setText("<font color=blue>" + printed("%f", line->m_length) + "</font>");
        return;
    }
    m_profileLength->setText("");
    std::cout << "emit_ipc_line " << line->m_x1 << " " << line->m_y1 << " " << line->m_x2 << " " << line->m_y2
              << std::endl;
    if (m_merge)
        emit m_merge->ipc_line(line->m_x1, line->m_y1, line->m_x2, line->m_y2);
}

void DelayTimeMapWidget::handleUIH_Polygon(UIH*)
{
    // Events that arrive while the outline is still being drawn are ignored; the polygon is taken
    // once the handler is no longer active.
    if (m_polygonUIH->m_Active)
        return;
    // The handler keeps its vertices; the next polygon starts from none.
    auto polygon = m_polygonUIH->polygon();
    // The count must be read before restart, which empties the handler's points. The restart comes
    // before the check, so an outline with too few vertices is dropped as well and does not run on
    // into the next one.
    const size_t vertices = m_polygonUIH->m_Points.size();
    m_polygonUIH->restart();
    if (vertices < 3 || !m_merge)
        return;
    // The polygon must be in the merge before the signal goes out, because receivers read it from
    // there. This widget is one of them: its ipc_polygon_changed slot calls polygon_temp_reload on
    // the same merge.
    m_merge->polygon_temp_put(polygon);
    emit m_merge->ipc_polygon_changed(m_merge->name());
    reloadPlot();
}

// ---- line and polygon -------------------------------------------------------------------------

void DelayTimeMapWidget::clearPolygon()
{
    if (!m_merge)
        return;
    // A null polygon means none; the signal follows so that other listeners drop theirs too.
    m_merge->polygon_temp_put(nullptr);
    emit m_merge->ipc_polygon_changed(m_merge->name());
    reloadPlot();
}

void DelayTimeMapWidget::clearProfile()
{
    // The line is held in more than one place: the application data, the merge's m_tempLine and
    // the ProfileLine entry of the merge's description. All three are cleared, since one left
    // behind could bring the line back.
    QuandorAppData::singleton().line_putTemp(nullptr);
    if (m_merge) {
        m_merge->m_tempLine.reset();
        m_merge->m_description->buffer_remove("ProfileLine");
    }
    reloadPlot();
}

void DelayTimeMapWidget::ipc_polygon_changed(std::string merge)
{
    // The signal carries a merge name, and changes that belong to another merge are ignored.
    if (!m_merge || merge != m_merge->name())
        return;
    m_merge->polygon_temp_reload();
    reloadPlot();
}

void DelayTimeMapWidget::handleLineSegmentChanged(double x1, double y1, double x2, double y2)
{
    // Without a merge there is nowhere to keep the line, so the redraw then shows none.
    if (m_merge)
        m_merge->m_tempLine = std::make_shared<Line>(x1, y1, x2, y2);
    reloadPlot();
}

void DelayTimeMapWidget::iam_lineSegment(bool, std::shared_ptr<Line> line)
{
    // The pointer is stored as given and shared with the sender. A null line removes the present
    // one, because reloadPlot draws a line only if there is one.
    if (m_merge)
        m_merge->m_tempLine = line;
    reloadPlot();
}

void DelayTimeMapWidget::iam_polygon(bool, std::shared_ptr<Polygon> polygon)
{
    std::cout << "DelayTimeMapWidget::iam_polygon" << std::endl;
    // Unlike handleUIH_Polygon this stores the polygon without emitting ipc_polygon_changed, so
    // taking over a polygon does not announce it again.
    if (m_merge)
        m_merge->polygon_temp_put(polygon);
    reloadPlot();
}

// ---- grids from columns -----------------------------------------------------------------------

void DelayTimeMapWidget::convertToGrid()
{
    if (!m_model)
        return;
    // The attribute name serves twice: as the table column to grid and as the name under which the
    // new grid is looked up below.
    const std::string name = Utf8::toStd(m_attributeCombo->currentText());
    std::cout << "DelayTimeMapWidget::convertToGrid " << name << std::endl;
    if (name.empty())
        return;
    // Creating and saving the grid form one save. If it is refused, the grid list and the tab stay
    // as they are and the owner is asked through readAgain to read the model again.
    if (!ModelEditSave::save(this, *m_model, [&] {
            m_model->grid_CreateFromTables(name, -1e15f, 1e15f);
            m_model->grid_save();
        })) {
        emit readAgain();
        return;
    }
    // The list must be reloaded before the selection, or a newly made grid would not be in it. The
    // tab is switched after that, since the change of tab redraws the plot at once and should find
    // the new grid selected.
    reloadGrids();
    m_gridCombo->tryToSelect(Utf8::toQt(name));
    m_controlTabs->setCurrentIndex(1);
    reloadPlot();
}

} // namespace Velmora
