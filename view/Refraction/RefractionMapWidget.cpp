/*
 * Draws the shots and stations of a merge as coloured points on an Easting/Northing map and turns
 * clicks, polygons and dragged lines into a current gather, a shared polygon or a line for the
 * embedding window. A change of model or point kind runs reloadColorCombo, which refills the
 * colour columns and calls reloadPlot; that rebuilds points, overlays and mouse handlers in turn.
 * A click puts the nearest ID in m_currentID, reads its gather into m_gather and emits mapClicked,
 * while moves by ID do the same through loadOrderGather. The merge's primary order decides whether
 * those IDs are stations or shots. Polygons and selections pass between windows as merge signals
 * carrying the merge's name, so receivers compare that name first.
 */
#include "Refraction/RefractionMapWidget.h"

#include "Gather/Gather.h"
#include "Gather/Tools_Gather.h"
#include "Graphics/LineDragUIH.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/MouseMoveUIH.h"
#include "Graphics/PR_CursorTrack.h"
#include "Graphics/PR_Polygon.h"
#include "Graphics/PR_Table.h"
#include "Graphics/Painter_ColorArray.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Graphics/PolyLineUIH.h"
#include "ProgramLogic/Program_Merge.h"
#include "Refraction/Model_Base.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Tables/Table.h"
#include "Shared/ComboStringList.h"
#include "Shared/ModelSelectionWidget.h"
#include "Shared/PickWriteNotice.h"
#include "Shared/Tools_Qt.h"
#include "Shared/SimpleTableWidget.h"
#include "Graphics/Painter_ColorHistogram_BoxWidget.h"
#include "Graphics/Painter_ColorHistogram_Widget.h"
#include "Shared/Tables/IColumn.h"
#include "Graphics/Painter_ColorArray_Widget.h"
#include "Graphics/Painter_HorizontalWidget.h"
#include "Graphics/Painter_VerticalWidget.h"
#include "Project/IPC_Controller.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QHBoxLayout>
#include <QSplitter>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

namespace Velmora {

// With tabbed set, the plot, histogram and load times become three tabs; otherwise plot and
// histogram share a splitter and no load-time table is made. The click position starts as NaN,
// which announceLocation takes as no click yet. With a null merge, the merge's signals are not
// connected and the order counts as Shot.
RefractionMapWidget::RefractionMapWidget(std::shared_ptr<Program_Merge> merge, bool tabbed)
    : BoxLayoutWidget(new QVBoxLayout, 3, 3), m_merge(std::move(merge)),
      m_clickX(std::numeric_limits<double>::quiet_NaN()), m_clickY(std::numeric_limits<double>::quiet_NaN())
{
    m_gather = Gather::instance();
    m_tempGather = Gather::instance();
    m_selectText = orderIsStation() ? "Select Station" : "Select Shot";
    m_histogram = new Painter_ColorHistogram_BoxWidget(nullptr);

    QSplitter* splitter = nullptr;
    if (tabbed) {
        m_tabs = new QTabWidget;
        addWidget(m_tabs, 10);
    } else {
        splitter = new QSplitter(Qt::Horizontal);
        addWidget(splitter, 10);
    }

    m_cursorTrack = std::make_shared<PR_CursorTrack>();
    m_highlightPR = std::make_shared<PR_Table>();
    m_highlightPR->m_colorByColumn = false;
    m_highlightPR->m_markerSize = 15;
    m_highlightPR->m_color = QColor(0, 255, 0, 100);
    m_shotsPR = std::make_shared<PR_Table>();
    m_shotsPR->m_colorByColumn = true;
    m_stationsPR = std::make_shared<PR_Table>();
    m_stationsPR->m_colorByColumn = true;

    auto* page = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    m_controls = page->addVerticalBoxLayoutWidget(0, 2, 2);
    m_modelSelect = new ModelSelectionWidget(m_merge, new QHBoxLayout, "Use model");
    m_controls->addWidget(m_modelSelect, 0);
    connect(m_modelSelect, &ModelSelectionWidget::selectionChanged, this, &RefractionMapWidget::reloadColorCombo);
    m_mouseRow = m_controls->addHorizontalBoxLayoutWidget(0, 0, 0);
    m_colourRow = m_controls->addHorizontalBoxLayoutWidget(0, 0, 0);
    // The notice gets a callback that reads the current gather again. It passes true so that
    // mapClicked goes out even when m_signalOnly is set, and listeners learn that the traces
    // changed.
    m_pickNotice = new PickWriteNotice([this] { loadOrderGather(true); });
    m_controls->addWidget(m_pickNotice, 0);

    m_mouseCombo = new QComboBox;
    // The order of these entries matters: followSelection and announceSelection take index 0 as
    // the select mode, and setDefineLine takes the last entry as the line mode. A new mode belongs
    // between them.
    m_mouseCombo->addItems({m_selectText, m_polygonText, m_lineText});
    m_mouseCombo->setCurrentIndex(0);
    connect(m_mouseCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &RefractionMapWidget::handleMouseCombo);
    m_mouseRow->addLabel("Mouse:", 0, Qt::AlignCenter);
    m_mouseRow->addWidget(m_mouseCombo, 2);
    m_mouseRow->addStretch(10);
    m_moves = m_mouseRow->addCheckBox("Moves", 0, this, SLOT(reloadPlot()));
    m_axes = m_mouseRow->addCheckBox("Axes", 0, this, SLOT(handle_axes()));
    m_axes->setChecked(true);
    m_mouseRow->addToolButton(QIcon(":Images/Delete.png"), "Clear polygon", 0, this, SLOT(polygon_clear()));

    // The gather order's points are always drawn; the other kind can be added.
    m_shots = m_colourRow->addCheckBox("Shots", 0, this, SLOT(reloadColorCombo()));
    m_stations = m_colourRow->addCheckBox("Stations", 0, this, SLOT(reloadColorCombo()));
    // The box of the gather order is locked on because clicks are matched against the points of
    // that kind: leftClick passes the m_drawn of the same renderable to selectNearest.
    QCheckBox* own = orderIsStation() ? m_stations : m_shots;
    own->setChecked(true);
    own->setEnabled(false);
    m_colourCombo = m_colourRow->addComboStringList(10, this, SLOT(reloadPlot()));
    m_sizeEdit = m_colourRow->addLineEdit("3", 0, this, SLOT(reloadColorCombo()));
    Tools_Qt::fontResize(page, -1, true);

    m_plot = new Painter_CompositeWidget(nullptr, true, false, 0);
    page->addWidget(m_plot, 10);
    if (m_tabs)
        m_tabs->addTab(page, "Plot");
    else
        splitter->addWidget(page);

    m_moveUIH = std::make_shared<MouseMoveUIH>();
    m_clickUIH = std::make_shared<MouseClickUIH>();
    m_polyUIH = std::make_shared<PolyLineUIH>();
    m_lineUIH = std::make_shared<LineDragUIH>();
    connect(m_moveUIH.get(), &UIH::userEvent, this, &RefractionMapWidget::handleMouseMove);
    connect(m_clickUIH.get(), &UIH::userEvent, this, &RefractionMapWidget::handleLeftClick);
    connect(m_polyUIH.get(), &UIH::userEvent, this, &RefractionMapWidget::handlePolyLine);
    connect(m_lineUIH.get(), &UIH::userEvent, this, &RefractionMapWidget::handleLineDrag);

    // The side panel has stretch 0 against 10 for the plot, so extra window width goes to the map.
    if (splitter) {
        m_sidePanel = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
        m_sidePanel->addGridLayoutWidget(0, 3, 3);
        m_sidePanel->addWidget(m_histogram, 10);
        Tools_Qt::fontResize(m_sidePanel, -1, true);
        splitter->addWidget(m_sidePanel);
        splitter->setStretchFactor(0, 10);
        splitter->setStretchFactor(1, 0);
    } else {
        m_tabs->addTab(m_histogram, "Histogram");
        m_loadTimes = new SimpleTableWidget;
        m_tabs->addTab(m_loadTimes, "Load times");
    }

    // Set just before the first fill so that Elevation is tried once as the colour column. Later
    // refills do not ask for it again and so do not force it over another choice.
    m_firstColourFill = true;
    reloadColorCombo();
    if (m_merge)
        connect(m_merge.get(), &Program_Merge::ipc_polygon_changed, this, &RefractionMapWidget::ipc_polygon_changed);
    // This signal comes from a process-wide object and can concern any merge, so the slot filters
    // by name. Passing this as the context object makes Qt drop the connection when the widget is
    // destroyed.
    connect(&IPC_Controller::singleton(), &IPC_Controller::ipc_mergeGeometryUpdated, this,
            [this](const std::string& merge) { ipc_mergeGeometryUpdated(merge); });
    // handleMouseCombo returns at once while this flag is set; from here on a change of mouse mode
    // takes effect.
    m_blockMouseCombo = false;
    if (m_merge) {
        connect(m_merge.get(), &Program_Merge::signal_shot_moved, this, &RefractionMapWidget::handle_shot_moved);
        connect(m_merge.get(), &Program_Merge::signal_station_moved, this, &RefractionMapWidget::handle_station_moved);
    }

    // From now on every repaint of the map hands its colours to the histogram.
    m_plot->m_painter->m_HistogramBox = m_histogram;
    m_histogram->setColorArray(m_plot->m_colorArray);
    m_histogram->m_histogram->update();
}

RefractionMapWidget::~RefractionMapWidget() = default;

// Every order other than "Station", and also a missing merge, counts as shot order.
bool RefractionMapWidget::orderIsStation() const
{
    return m_merge && m_merge->m_orderPrimary == "Station";
}

// Clicks pass true and search the model's table when there is a model, since those are the
// positions on the map. Moves by ID pass false and use the merge's own geometry. The result can be
// null, so callers test it.
std::shared_ptr<Table> RefractionMapWidget::orderTable(bool fromModel) const
{
    if (fromModel && m_model)
        return orderIsStation() ? m_model->m_stationTable : m_model->m_shotTable;
    if (!m_merge)
        return nullptr;
    return orderIsStation() ? m_merge->geometry_Station() : m_merge->geometry_Shot();
}

// ---- options ----------------------------------------------------------------------------------

void RefractionMapWidget::setLoadGather(bool load, bool convertIDs)
{
    // Both options apply to the current gather read by leftClick and loadOrderGather;
    // load_temp_gather takes its own convertIDs argument instead. With load false, an ID can still
    // be selected but no traces are read.
    m_loadGather = load;
    m_convertIDs = convertIDs;
}

// The given model is only the fallback: reloadColorCombo puts a model chosen in the selector
// before it. Passing null returns the map to the merge's geometry when the selector has no model
// either.
void RefractionMapWidget::setModel(std::shared_ptr<Model_Base> model)
{
    // Kept apart from the selector, so an embedding window's model survives every refill.
    m_givenModel = std::move(model);
    m_model = m_givenModel;
    reloadColorCombo();
}

void RefractionMapWidget::generateGrayScale()
{
    m_plot->m_colorArray->generate_grey(50);
}

void RefractionMapWidget::generateRGB()
{
    m_plot->m_colorArray->generate_RGB(51);
}

void RefractionMapWidget::handle_axes()
{
    m_plot->m_showAxes = m_axes->isChecked();
    m_plot->placeWidgets();
}

void RefractionMapWidget::reloadUpholeCombo() {}

void RefractionMapWidget::handleProjectChanged()
{
    reloadColorCombo();
}

void RefractionMapWidget::load_time_widget()
{
    // The load-time table exists only in the tabbed layout, so in the splitter layout this does
    // nothing.
    if (m_loadTimes && m_merge)
        m_loadTimes->setTable(m_merge->gather_load_time_table(), true, true);
}

// ---- drawing ----------------------------------------------------------------------------------

void RefractionMapWidget::reloadColorCombo()
{
    // The model selector and the check boxes are connected to this slot before the colour combo is
    // built, so a signal from them during construction has to end here.
    if (!m_colourCombo)
        return;
    const bool shots = m_shots->isChecked();
    const bool stations = m_stations->isChecked();
    std::shared_ptr<Table> shotTable = m_merge ? m_merge->geometry_Shot() : nullptr;
    std::shared_ptr<Table> stationTable = m_merge ? m_merge->geometry_Station() : nullptr;
    auto chosen = m_modelSelect ? m_modelSelect->selected_model() : nullptr;
    m_model = chosen ? chosen : m_givenModel;
    // A model replaces both tables together, so the column names offered match the tables that
    // reloadPlot draws.
    if (m_model) {
        shotTable = m_model->m_shotTable;
        stationTable = m_model->m_stationTable;
    }
    std::vector<std::string> names;
    // One column name colours both kinds of point, so with both shown only shared columns are
    // offered. Shot columns Depth and Elevation with station columns Elevation and Static leave
    // just Elevation. If one of the tables is missing, the columns of the other are listed.
    if (shots && stations && shotTable && stationTable)
        names = Table::columns_intersection(shotTable, stationTable);
    else if (shots && shotTable)
        names = shotTable->column_names();
    else if (stations && stationTable)
        names = stationTable->column_names();
    std::sort(names.begin(), names.end());
    m_colourCombo->insertList(names);
    if (m_firstColourFill)
        m_colourCombo->tryToSelect("Elevation");
    m_firstColourFill = false;
    reloadPlot();
}

void RefractionMapWidget::reloadPlot()
{
    // The Moves box is connected to this slot before the colour combo and the plot exist.
    if (!m_plot || !m_colourCombo)
        return;
    m_plot->m_painter->clearRenderables_Base();
    std::shared_ptr<Table> shots = m_model ? m_model->m_shotTable : (m_merge ? m_merge->geometry_Shot() : nullptr);
    std::shared_ptr<Table> stations =
        m_model ? m_model->m_stationTable : (m_merge ? m_merge->geometry_Station() : nullptr);
    const QString colour = m_colourCombo->currentText();
    const int size = Tools_Qt::getIntLimits(m_sizeEdit, 3, 3, 15);
    // Both renderables are set up even if only one is shown, which keeps their tables in step with
    // the current model; the check boxes then decide which of them is added to the plot.
    for (const auto& [pr, table] : {std::pair{m_shotsPR, shots}, std::pair{m_stationsPR, stations}}) {
        pr->m_xColumn = "Easting";
        pr->m_yColumn = "Northing";
        pr->m_colorColumn = colour;
        pr->m_colorByColumn = true;
        pr->m_color = QColor(200, 200, 200);
        pr->m_markerSize = size;
        pr->m_drawMoved = m_moves->isChecked();
        pr->setTable(table);
    }
    if (m_stations->isChecked() && stations)
        m_plot->addRenderable_Base(m_stationsPR, 0);
    if (m_shots->isChecked() && shots)
        m_plot->addRenderable_Base(m_shotsPR, 0);
    // No repaint is asked for here because the axes, the cursor track and the zoom are still to be
    // set below.
    overlays_add(false);
    m_plot->m_hAxis->m_title = "Easting";
    m_plot->m_vAxis->m_title = "Northing";
    m_plot->m_colorWidget->m_title = colour;
    m_plot->m_hAxis->update();
    m_plot->m_vAxis->update();
    m_plot->m_colorWidget->update();
    // The base renderables were cleared at the start, so the cursor track has to be added again on
    // each reload.
    m_plot->addRenderable_Base(m_cursorTrack, 0);
    m_plot->setScaleMethod(0);
    m_plot->unzoom();
    reloadUIH();
}

// Rebuilds the whole overlay layer: the embedding window's overlays from m_overlays, then the
// polygon, then the moves. An overlay added straight to the plot and not to m_overlays is lost at
// the next reload.
void RefractionMapWidget::overlays_add(bool repaint)
{
    // The frame's own cross-hair comes back with the clearing.
    m_plot->clearRenderables_Overlay();
    for (const auto& overlay : m_overlays)
        m_plot->addRenderable_Overlay(overlay, 1000);
    load_polygon();
    load_moves();
    if (repaint)
        m_plot->m_painter->update();
}

// The polygon belongs to the merge and not to this widget, so each rebuild asks for it afresh. A
// null or empty polygon adds nothing.
void RefractionMapWidget::load_polygon()
{
    if (!m_merge)
        return;
    auto polygon = m_merge->polygon_temp_get();
    if (polygon && polygon->size() > 0)
        m_plot->addRenderable_Overlay(std::make_shared<PR_Polygon>(polygon), 0);
}

void RefractionMapWidget::load_moves()
{
    // The renderables draw the segments back to the initial positions in their overlay pass.
    if (m_stations->isChecked() && m_moves->isChecked())
        m_plot->addRenderable_Overlay(m_stationsPR, 0);
    if (m_shots->isChecked() && m_moves->isChecked())
        m_plot->addRenderable_Overlay(m_shotsPR, 0);
}

// The locations are read before the redraw; in the other order the map would show the earlier
// positions.
void RefractionMapWidget::reloadLocations()
{
    if (m_merge)
        m_merge->location_read();
    reloadPlot();
}

// ---- handlers ---------------------------------------------------------------------------------

void RefractionMapWidget::addUIH(std::shared_ptr<UIH> handler)
{
    if (!handler)
        return;
    m_callerUIHs.push_back(std::move(handler));
    reloadUIH();
}

void RefractionMapWidget::clearUIH()
{
    m_callerUIHs.clear();
    reloadUIH();
}

// Clears the plot and registers the caller's handlers, exactly one handler for the mouse mode, and
// the move handler. Having just one mode handler keeps a polygon or line drag from also selecting
// a gather through handleLeftClick.
void RefractionMapWidget::reloadUIH()
{
    m_plot->clearUIH();
    for (const auto& handler : m_callerUIHs)
        m_plot->addUIH(handler);
    const QString mode = m_mouseCombo->currentText();
    if (mode == m_lineText)
        m_plot->addUIH(m_lineUIH);
    else if (mode == m_polygonText)
        m_plot->addUIH(m_polyUIH);
    else
        m_plot->addUIH(m_clickUIH);
    m_plot->addUIH(m_moveUIH);
}

void RefractionMapWidget::handleMouseCombo(int)
{
    if (m_blockMouseCombo)
        return;
    reloadColorCombo();
    reloadUIH();
    emit mouseComboChanged();
}

// Fixes the map in line mode for a window that needs a line; disabling the combo keeps the user
// from leaving it. The explicit reloadUIH covers the case where line mode was already current,
// since QComboBox then sends no index change.
void RefractionMapWidget::setDefineLine()
{
    m_mouseCombo->setCurrentIndex(m_mouseCombo->count() - 1);
    m_mouseCombo->setEnabled(false);
    reloadUIH();
}

void RefractionMapWidget::handleLeftClick(UIH*)
{
    // The gather is let go before the button is tested, so m_gather can be null after any click.
    // gather() and loadOrderGather each cope with that by taking a Gather::instance().
    m_gather = nullptr;
    if (!m_clickUIH->m_Left || !m_merge)
        return;
    // In signal-only mode just the coordinates go out: no ID is selected, no gather is read and
    // m_clickX and m_clickY keep their values, unless the receiver calls leftClick itself.
    if (m_signalOnly)
        emit leftClickSignal(m_clickUIH->m_WorldX, m_clickUIH->m_WorldY);
    else
        leftClick(m_clickUIH->m_WorldX, m_clickUIH->m_WorldY);
}

void RefractionMapWidget::handleMouseMove(UIH*)
{
    emit mouseMoveSignal(m_moveUIH->m_WorldX, m_moveUIH->m_WorldY);
}

void RefractionMapWidget::handlePolyLine(UIH*)
{
    // Events also arrive while the polygon is still being drawn; only the one that finds the
    // handler inactive ends it.
    if (m_polyUIH->m_Active)
        return;
    // The polygon and its vertex count are taken before restart(), which readies the handler for
    // the next shape. With fewer than 3 vertices there is no area, so two clicks leave the stored
    // polygon as it was.
    auto polygon = m_polyUIH->polygon();
    const size_t vertices = m_polyUIH->m_Points.size();
    m_polyUIH->restart();
    if (vertices < 3 || !m_merge)
        return;
    m_merge->polygon_temp_put(polygon);
    // No redraw is needed here: this widget is connected to the same signal, and its
    // ipc_polygon_changed slot reloads and draws the polygon.
    emit m_merge->ipc_polygon_changed(m_merge->name());
}

void RefractionMapWidget::handleLineDrag(UIH*)
{
    // The line is taken only once the drag has ended, and stored before lineDefined goes out so
    // that receivers can read m_line.
    if (m_lineUIH->m_Dragging)
        return;
    m_line = m_lineUIH->line();
    emit lineDefined();
}

void RefractionMapWidget::polygon_clear()
{
    if (!m_merge)
        return;
    m_merge->polygon_temp_put(nullptr);
    emit m_merge->ipc_polygon_changed(m_merge->name());
    reloadPlot();
}

void RefractionMapWidget::ipc_polygon_changed(std::string merge)
{
    if (!m_merge || merge != m_merge->name())
        return;
    // The polygon may have been stored by another window, so it is reloaded before the redraw that
    // reads it through load_polygon.
    m_merge->polygon_temp_reload();
    reloadPlot();
}

void RefractionMapWidget::ipc_mergeGeometryUpdated(std::string merge)
{
    if (!m_merge || merge != m_merge->name())
        return;
    std::cout << "RefractionMapWidget::ipc_mergeGeometryUpdated" << std::endl;
    reloadPlot();
}

void RefractionMapWidget::handle_shot_moved(int64_t)
{
    m_plot->unzoom();
}

void RefractionMapWidget::handle_station_moved(int64_t)
{
    m_plot->unzoom();
}

// ---- selection and gathers --------------------------------------------------------------------

std::shared_ptr<Gather> RefractionMapWidget::gather()
{
    return m_gather ? m_gather : Gather::instance();
}

// Records the position for announceLocation and starts with a fresh gather. Only in select mode
// does it pick the nearest ID and read traces; in the other modes the gather holds no traces read
// here and m_idSelected is false, which turns off stepping and reloading. A negative m_currentID
// means that nothing is selected.
void RefractionMapWidget::leftClick(double x, double y)
{
    m_clickX = x;
    m_clickY = y;
    m_idSelected = false;
    m_gather = Gather::instance();
    const std::string order = orderIsStation() ? "Station" : "Shot";
    if (m_mouseCombo->currentText() == m_selectText) {
        m_idSelected = true;
        auto table = orderTable(true);
        if (table) {
            table->selectNearest(x, y, (orderIsStation() ? m_stationsPR : m_shotsPR)->m_drawn);
            m_currentID = table->m_selectedID;
        }
        if (m_currentID >= 0 && m_loadGather && m_merge) {
            m_gather->clearTraces();
            readGather(m_gather, m_currentID, m_convertIDs, order);
            load_time_widget();
            Tools_Gather::confirSameLPI(m_gather, order + "ID", true);
        }
    }
    if (m_model)
        m_model->geom_updateGather(m_gather, false);
    if (!m_signalOnly)
        emit mapClicked();
}

// Fills m_tempGather and leaves m_gather and m_currentID alone, so next and prior still step from
// the gather last chosen. The table's own m_selectedID does follow the pointer. In another mouse
// mode, or without a merge, the fresh gather gets no traces.
void RefractionMapWidget::load_temp_gather(double x, double y, bool convertIDs)
{
    m_tempGather = Gather::instance();
    if (m_mouseCombo->currentText() != m_selectText || !m_merge)
        return;
    auto table = orderTable(true);
    if (!table)
        return;
    table->selectNearest(x, y, (orderIsStation() ? m_stationsPR : m_shotsPR)->m_drawn);
    if (table->m_selectedID >= 0)
        // A gather under the pointer: the next move reads it again, so no read is put off for it.
        readGather(m_tempGather, table->m_selectedID, convertIDs, orderIsStation() ? "Station" : "Shot", false);
}

// Checks the column named after the table, such as ShotID for a table named Shot; a missing table
// or column counts as unique. The IDs are sorted in a copy so that equal ones become neighbours:
// 9, 4, 9, 4 becomes 4, 4, 9, 9 and reports 4, the smallest repeated ID. When all are unique,
// repeated is not written.
bool RefractionMapWidget::idsUnique(const std::shared_ptr<Table>& table, int64_t* repeated)
{
    if (!table)
        return true;
    const int c = table->column_indexIfValid(table->name() + "ID", -1);
    if (c < 0)
        return true;
    auto column = table->column_get(size_t(c));
    std::vector<int64_t> ids(table->row_count());
    for (uint64_t r = 0; r < table->row_count(); ++r)
        ids[r] = column->getInt64(r);
    std::sort(ids.begin(), ids.end());
    auto at = std::adjacent_find(ids.begin(), ids.end());
    if (at == ids.end())
        return true;
    if (repeated)
        *repeated = *at;
    return false;
}

// Makes id current if the merge's geometry has it, and otherwise tries ID 1000. With IDs 1000 to
// 1250, a step on from 1250 asks for 1251, does not find it and lands on 1000. The table's
// selection changes only on success, and a false result tells the caller to load nothing.
bool RefractionMapWidget::selectOrderID(int id)
{
    auto table = orderTable(false);
    if (!table)
        return false;
    auto has = [&](int64_t key) {
        // A hit in the existing map avoids the sort in idsUnique, which keeps stepping through
        // known IDs cheap. On a miss the map is built again, but only for unique IDs, because a
        // repeated ID cannot stand for a single row.
        if (table->m_mapID.count(key))
            return true;
        int64_t repeated = 0;
        if (!idsUnique(table, &repeated)) {
            if (!m_repeatReported)
                std::cout << "RefractionMapWidget::moveToID " << table->name() << " ID " << repeated
                          << " repeats; no gather is loaded by ID" << std::endl;
            // Limits the message to one per widget, since every further step through such a table
            // would print it again.
            m_repeatReported = true;
            return false;
        }
        table->prepMapID();
        return table->m_mapID.count(key) > 0;
    };
    m_currentID = id;
    if (!has(id)) {
        m_currentID = 1000;
        if (!has(1000))
            return false;
    }
    table->m_selectedID = m_currentID;
    return true;
}

// Outside select mode this clears m_idSelected, so later steps and reloadCurrentGather do nothing
// until an ID is selected again.
void RefractionMapWidget::moveToID(int id)
{
    m_idSelected = false;
    if (m_mouseCombo->currentText() != m_selectText)
        return;
    m_idSelected = true;
    if (selectOrderID(id))
        loadOrderGather(false);
}

void RefractionMapWidget::moveToNextGather()
{
    if (!m_idSelected || m_mouseCombo->currentText() != m_selectText || m_currentID < 0)
        return;
    if (selectOrderID(m_currentID + 1))
        loadOrderGather(false);
}

void RefractionMapWidget::moveToPriorGather()
{
    if (!m_idSelected || m_mouseCombo->currentText() != m_selectText || m_currentID < 0)
        return;
    if (selectOrderID(m_currentID - 1))
        loadOrderGather(false);
}

void RefractionMapWidget::reloadCurrentGather(bool emitAlways)
{
    if (m_idSelected)
        loadOrderGather(emitAlways);
}

// Reads the gather of m_currentID into the existing object where there is one, so holders of that
// shared pointer see the new traces. mapClicked goes out if emitAlways is set; otherwise it needs
// a gather and m_signalOnly off.
void RefractionMapWidget::loadOrderGather(bool emitAlways)
{
    if (m_currentID < 0)
        return;
    const std::string order = orderIsStation() ? "Station" : "Shot";
    if (m_loadGather && m_merge) {
        if (!m_gather)
            m_gather = Gather::instance();
        m_gather->clearTraces();
        readGather(m_gather, m_currentID, m_convertIDs, order);
        if (m_model)
            m_model->geom_updateGather(m_gather, false);
        Tools_Gather::confirSameLPI(m_gather, order + "ID", true);
    }
    load_time_widget();
    if (emitAlways || (m_gather && !m_signalOnly))
        emit mapClicked();
}

// ---- the picks being written ------------------------------------------------------------------

bool RefractionMapWidget::readGather(const std::shared_ptr<Gather>& into, int64_t id, bool convertIDs,
                                     const std::string& order, bool again)
{
    // The merge is dereferenced here, so the callers in this class test it first. The read goes
    // through the notice, which can later ask for it again through the callback given in the
    // constructor.
    return m_pickNotice->read(*m_merge, into, id, convertIDs, order, again);
}

QString RefractionMapWidget::pickNotice() const
{
    return m_pickNotice ? m_pickNotice->notice() : QString();
}

// ---- selections shared through the merge ------------------------------------------------------

bool RefractionMapWidget::followSelection(const std::string& merge, int64_t id, const std::string& order)
{
    if (m_mouseCombo->currentIndex() != 0 || !m_merge || merge != m_merge->name() || m_merge->m_orderPrimary != order)
        return false;
    moveToID(static_cast<int>(id));
    return true;
}

// Sends the current ID by the signal that fits the primary order, and only in select mode. A
// primary order that is neither Station nor Shot sends nothing, although orderIsStation would
// treat it as shots.
void RefractionMapWidget::announceSelection()
{
    if (!m_merge || m_currentID < 0)
        return;
    const int64_t id = m_currentID;
    const bool selectMode = m_mouseCombo->currentIndex() == 0;
    if (selectMode && m_merge->m_orderPrimary == "Station")
        emit m_merge->ipc_selectStation(m_merge->name(), id);
    if (selectMode && m_merge->m_orderPrimary == "Shot")
        emit m_merge->ipc_selectShot(m_merge->name(), id);
}

void RefractionMapWidget::announceLocation()
{
    // Both coordinates are NaN until leftClick has stored a position, so nothing is announced
    // before then.
    if (m_merge && std::isfinite(m_clickX) && std::isfinite(m_clickY))
        emit m_merge->ipc_selectLocation(m_merge->name(), m_clickX, m_clickY);
}

} // namespace Velmora
