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
#include "Shared/Tools_Qt.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QTabWidget>
#include <QVBoxLayout>

namespace Velmora {

RefractionMapWidget::RefractionMapWidget(std::shared_ptr<Program_Merge> merge, bool tabbed)
    : BoxLayoutWidget(new QVBoxLayout, 3, 3), m_merge(std::move(merge))
{
    m_gather = Gather::instance();
    m_tempGather = Gather::instance();
    m_selectText = orderIsStation() ? "Select Station" : "Select Shot";

    QWidget* host = this;
    if (tabbed) {
        m_tabs = new QTabWidget;
        addWidget(m_tabs, 10);
    }

    m_cursorTrack = std::make_shared<PR_CursorTrack>();
    m_shotsPR = std::make_shared<PR_Table>();
    m_shotsPR->m_colorByColumn = true;
    m_stationsPR = std::make_shared<PR_Table>();
    m_stationsPR->m_colorByColumn = true;

    auto* page = new BoxLayoutWidget(new QVBoxLayout, 3, 3);
    BoxLayoutWidget* controls = page->addVerticalBoxLayoutWidget(0, 2, 2);
    BoxLayoutWidget* mouseRow = controls->addHorizontalBoxLayoutWidget(0, 0, 0);
    BoxLayoutWidget* colourRow = controls->addHorizontalBoxLayoutWidget(0, 0, 0);

    m_mouseCombo = new QComboBox;
    m_mouseCombo->addItems({m_selectText, m_polygonText, m_lineText});
    m_mouseCombo->setCurrentIndex(0);
    connect(m_mouseCombo, qOverload<int>(&QComboBox::currentIndexChanged), this,
            &RefractionMapWidget::handleMouseCombo);
    mouseRow->addLabel("Mouse:", 0, Qt::AlignCenter);
    mouseRow->addWidget(m_mouseCombo, 2);
    mouseRow->addStretch(10);
    m_moves = mouseRow->addCheckBox("Moves", 0, this, SLOT(reloadPlot()));
    m_axes = mouseRow->addCheckBox("Axes", 0, this, SLOT(handle_axes()));
    m_axes->setChecked(true);
    mouseRow->addToolButton(QIcon(":Images/Delete.png"), "Clear polygon", 0, this, SLOT(polygon_clear()));

    // The gather order's points are always drawn; the other kind can be added.
    m_shots = colourRow->addCheckBox("Shots", 0, this, SLOT(reloadPlot()));
    m_stations = colourRow->addCheckBox("Stations", 0, this, SLOT(reloadPlot()));
    QCheckBox* own = orderIsStation() ? m_stations : m_shots;
    own->setChecked(true);
    own->setEnabled(false);
    colourRow->addStretch(10);
    m_sizeEdit = colourRow->addLineEdit("3", 0, this, SLOT(reloadPlot()));
    Tools_Qt::fontResize(page, -1, true);

    m_plot = new Painter_CompositeWidget(nullptr, true, false, 0);
    m_plot->setScaleMethod(0);
    page->addWidget(m_plot, 10);
    if (m_tabs)
        m_tabs->addTab(page, "Plot");
    else
        host->layout()->addWidget(page);

    m_moveUIH = std::make_shared<MouseMoveUIH>();
    m_clickUIH = std::make_shared<MouseClickUIH>();
    m_polyUIH = std::make_shared<PolyLineUIH>();
    m_lineUIH = std::make_shared<LineDragUIH>();
    connect(m_moveUIH.get(), &UIH::userEvent, this, &RefractionMapWidget::handleMouseMove);
    connect(m_clickUIH.get(), &UIH::userEvent, this, &RefractionMapWidget::handleLeftClick);
    connect(m_polyUIH.get(), &UIH::userEvent, this, &RefractionMapWidget::handlePolyLine);
    connect(m_lineUIH.get(), &UIH::userEvent, this, &RefractionMapWidget::handleLineDrag);

    reloadPlot();
    if (m_merge) {
        connect(m_merge.get(), &Program_Merge::ipc_polygon_changed, this, &RefractionMapWidget::ipc_polygon_changed);
    }
    m_blockMouseCombo = false;
}

RefractionMapWidget::~RefractionMapWidget() = default;

bool RefractionMapWidget::orderIsStation() const
{
    return m_merge && m_merge->m_orderPrimary == "Station";
}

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
    m_loadGather = load;
    m_convertIDs = convertIDs;
}

void RefractionMapWidget::setModel(std::shared_ptr<Model_Base> model)
{
    m_model = std::move(model);
    reloadPlot();
}

void RefractionMapWidget::generateGrayScale()
{
    m_plot->m_colorArray->generate_grey(m_plot->m_colorArray->count());
    m_plot->m_painter->update();
}

void RefractionMapWidget::generateRGB()
{
    m_plot->m_colorArray->generate_RGB(m_plot->m_colorArray->count());
    m_plot->m_painter->update();
}

void RefractionMapWidget::handle_axes()
{
    m_plot->m_showAxes = m_axes->isChecked();
    m_plot->placeWidgets();
}

// ---- drawing ----------------------------------------------------------------------------------

void RefractionMapWidget::reloadPlot()
{
    if (!m_plot)
        return;
    m_plot->m_painter->clearRenderables_Base();
    const int size = Tools_Qt::getIntLimits(m_sizeEdit, 3, 1, 21);
    std::shared_ptr<Table> shots = m_model ? m_model->m_shotTable : (m_merge ? m_merge->geometry_Shot() : nullptr);
    std::shared_ptr<Table> stations =
        m_model ? m_model->m_stationTable : (m_merge ? m_merge->geometry_Station() : nullptr);
    m_shotsPR->setTable(shots);
    m_stationsPR->setTable(stations);
    for (auto* pr : {m_shotsPR.get(), m_stationsPR.get()}) {
        pr->m_markerSize = size;
        pr->m_colorColumn = "Elevation";
    }
    if (m_stations->isChecked() && stations)
        m_plot->addRenderable_Base(m_stationsPR, 0);
    if (m_shots->isChecked() && shots)
        m_plot->addRenderable_Base(m_shotsPR, 0);
    m_plot->addRenderable_Base(m_cursorTrack, 0);
    overlays_add(false);
    m_plot->unzoom();
    reloadUIH();
}

void RefractionMapWidget::overlays_add(bool repaint)
{
    m_plot->clearRenderables_Overlay();
    for (const auto& overlay : m_overlays)
        m_plot->addRenderable_Overlay(overlay, 1000);
    load_polygon();
    load_moves();
    if (repaint)
        m_plot->m_painter->update();
}

void RefractionMapWidget::load_polygon()
{
    if (!m_merge)
        return;
    auto polygon = m_merge->polygon_temp_get();
    if (polygon && polygon->size() >= 3)
        m_plot->addRenderable_Overlay(std::make_shared<PR_Polygon>(polygon), 0);
}

void RefractionMapWidget::load_moves()
{
    if (!m_moves->isChecked())
        return;
    // The moved points' segments back to their initial positions.
    for (const auto& table : {m_shotsPR->m_table, m_stationsPR->m_table}) {
        if (!table)
            continue;
        auto moves = std::make_shared<PR_Table>(table);
        moves->m_drawMoved = true;
        m_plot->addRenderable_Overlay(moves, 0);
    }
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
    reloadPlot();
    emit mouseComboChanged();
}

void RefractionMapWidget::handleLeftClick(UIH*)
{
    m_gather = nullptr;
    if (!m_clickUIH->m_Left || !m_merge)
        return;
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
    if (m_polyUIH->m_Active)
        return;
    auto polygon = m_polyUIH->polygon();
    const size_t vertices = m_polyUIH->m_Points.size();
    m_polyUIH->restart();
    if (vertices < 3 || !m_merge)
        return;
    m_merge->polygon_temp_put(polygon);
    emit m_merge->ipc_polygon_changed(m_merge->name());
}

void RefractionMapWidget::handleLineDrag(UIH*)
{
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
}

void RefractionMapWidget::ipc_polygon_changed(std::string merge)
{
    if (!m_merge || merge != m_merge->name())
        return;
    m_merge->polygon_temp_reload();
    overlays_add(true);
}

// ---- selection and gathers --------------------------------------------------------------------

std::shared_ptr<Gather> RefractionMapWidget::gather()
{
    return m_gather ? m_gather : Gather::instance();
}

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
            m_merge->gather(m_gather, m_currentID, m_convertIDs, order);
            Tools_Gather::confirSameLPI(m_gather, order + "ID", true);
        }
    }
    if (m_model)
        m_model->geom_updateGather(m_gather, false);
    if (!m_signalOnly)
        emit mapClicked();
}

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
        m_merge->gather(m_tempGather, table->m_selectedID, convertIDs, orderIsStation() ? "Station" : "Shot");
}

void RefractionMapWidget::moveToID(int id)
{
    m_idSelected = false;
    if (m_mouseCombo->currentText() != m_selectText)
        return;
    m_idSelected = true;
    auto table = orderTable(false);
    if (!table)
        return;
    auto has = [&](int64_t key) {
        if (table->m_mapID.count(key))
            return true;
        table->prepMapID();
        return table->m_mapID.count(key) > 0;
    };
    m_currentID = id;
    if (!has(id)) {
        m_currentID = 1000;
        if (!has(1000))
            return;
    }
    table->m_selectedID = m_currentID;
    loadOrderGather(false);
}

void RefractionMapWidget::loadOrderGather(bool emitAlways)
{
    if (m_currentID < 0)
        return;
    const std::string order = orderIsStation() ? "Station" : "Shot";
    if (m_loadGather && m_merge) {
        if (!m_gather)
            m_gather = Gather::instance();
        m_gather->clearTraces();
        m_merge->gather(m_gather, m_currentID, m_convertIDs, order);
        if (m_model)
            m_model->geom_updateGather(m_gather, false);
        Tools_Gather::confirSameLPI(m_gather, order + "ID", true);
    }
    if (emitAlways || (m_gather && !m_signalOnly))
        emit mapClicked();
}

} // namespace Velmora
