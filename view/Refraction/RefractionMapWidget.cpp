#include "Refraction/RefractionMapWidget.h"

#include "Gather/Gather.h"
#include "Graphics/MouseClickUIH.h"
#include "Graphics/PR_Polygon.h"
#include "Graphics/PR_Table.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Tables/Table.h"

#include <QComboBox>
#include <QLabel>
#include <QTabWidget>
#include <QVBoxLayout>
#include <QHBoxLayout>

namespace Velmora {

RefractionMapWidget::RefractionMapWidget(std::shared_ptr<Program_Merge> merge, bool tabbed)
    : m_merge(std::move(merge)), m_gather(Gather::instance())
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(3);

    auto* page = new QWidget;
    auto* pageLayout = new QVBoxLayout(page);
    pageLayout->setContentsMargins(3, 3, 3, 3);
    pageLayout->setSpacing(3);
    auto* row = new QHBoxLayout;
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    row->addWidget(new QLabel("Mouse:"), 0, Qt::AlignCenter);
    m_mouseCombo = new QComboBox;
    m_mouseCombo->addItem(selectText());
    m_mouseCombo->addItem("Define polygon");
    m_mouseCombo->addItem("Define line");
    m_mouseCombo->setCurrentIndex(0);
    connect(m_mouseCombo, SIGNAL(currentIndexChanged(int)), this, SLOT(handleMouseCombo(int)));
    row->addWidget(m_mouseCombo, 2);
    row->addStretch(10);
    pageLayout->addLayout(row, 0);

    m_plot = new Painter_CompositeWidget(nullptr, false, true, 0);
    pageLayout->addWidget(m_plot, 10);

    if (tabbed) {
        m_tabs = new QTabWidget;
        m_tabs->addTab(page, "Plot");
        layout->addWidget(m_tabs, 10);
    } else {
        layout->addWidget(page, 10);
    }

    m_clickUIH = std::make_shared<MouseClickUIH>();
    connect(m_clickUIH.get(), SIGNAL(userEvent(UIH*)), this, SLOT(handleLeftClick(UIH*)));

    if (m_merge) {
        m_shotsPR = std::make_shared<PR_Table>(m_merge->geometry_Shot());
        m_stationsPR = std::make_shared<PR_Table>(m_merge->geometry_Station());
        m_shotsPR->m_color = QColor(255, 0, 0);
        m_stationsPR->m_color = QColor(0, 0, 255);
    }
    reloadPlot();
    m_blockMouseCombo = false;
}

QString RefractionMapWidget::selectText() const
{
    return gatherOrder() == "Station" ? "Select Station" : "Select Shot";
}

std::string RefractionMapWidget::gatherOrder() const
{
    return m_merge && m_merge->m_orderPrimary == "Station" ? "Station" : "Shot";
}

void RefractionMapWidget::setLoadGather(bool load, bool convertIDs)
{
    m_loadGather = load;
    m_convertIDs = convertIDs;
}

std::shared_ptr<Gather> RefractionMapWidget::gather()
{
    return m_gather;
}

void RefractionMapWidget::reloadPlot()
{
    m_plot->m_painter->clearRenderables_Base();
    // The gather order's points on top, so that they are the ones a click sees.
    if (gatherOrder() == "Station") {
        if (m_shotsPR)
            m_plot->addRenderable_Base(m_shotsPR, 0);
        if (m_stationsPR)
            m_plot->addRenderable_Base(m_stationsPR, 1);
    } else {
        if (m_stationsPR)
            m_plot->addRenderable_Base(m_stationsPR, 0);
        if (m_shotsPR)
            m_plot->addRenderable_Base(m_shotsPR, 1);
    }
    overlays_add();
    reloadUIH();
    m_plot->unzoom();
}

void RefractionMapWidget::reloadUIH()
{
    m_plot->clearUIH();
    if (m_mouseCombo->currentIndex() == 0)
        m_plot->addUIH(m_clickUIH);
}

void RefractionMapWidget::overlays_add()
{
    m_plot->clearRenderables_Overlay();
    for (const auto& overlay : m_overlays)
        m_plot->addRenderable_Overlay(overlay, 1000);
    if (m_merge && m_merge->polygon_temp_valid())
        m_plot->addRenderable_Overlay(std::make_shared<PR_Polygon>(m_merge->polygon_temp_get()), 0);
    load_moves();
    m_plot->m_painter->update();
}

void RefractionMapWidget::load_moves()
{
}

void RefractionMapWidget::handleMouseCombo(int)
{
    if (m_blockMouseCombo)
        return;
    reloadUIH();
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

void RefractionMapWidget::leftClick(double x, double y)
{
    m_clickX = x;
    m_clickY = y;
    m_idSelected = false;
    m_gather = Gather::instance();
    if (m_merge && m_mouseCombo->currentText() == selectText()) {
        m_idSelected = true;
        const bool station = gatherOrder() == "Station";
        auto table = station ? m_merge->geometry_Station() : m_merge->geometry_Shot();
        auto pr = station ? m_stationsPR : m_shotsPR;
        if (table) {
            table->selectNearest(x, y, pr ? pr->m_drawn : nullptr);
            m_currentID = table->m_selected ? table->m_selectedID : 0;
        }
        if (m_currentID >= 0 && m_loadGather)
            m_merge->gather(m_gather, m_currentID, m_convertIDs, gatherOrder());
    }
    if (!m_signalOnly)
        emit mapClicked();
}

void RefractionMapWidget::moveToID(int id)
{
    m_idSelected = false;
    if (m_mouseCombo->currentText() != selectText())
        return;
    m_idSelected = true;
    selectAndLoad(id);
}

bool RefractionMapWidget::selectAndLoad(int id)
{
    if (!m_merge)
        return false;
    auto table = gatherOrder() == "Station" ? m_merge->geometry_Station() : m_merge->geometry_Shot();
    if (!table)
        return false;
    auto find = [&](int64_t wanted) {
        if (table->m_mapID.count(wanted))
            return true;
        table->prepMapID();
        return table->m_mapID.count(wanted) > 0;
    };
    m_currentID = id;
    if (!find(id)) {
        m_currentID = 1000;
        if (!find(1000))
            return false;
    }
    table->m_selected = true;
    table->m_selectedID = m_currentID;
    table->m_selectedRow = table->m_mapID[m_currentID];
    loadOrderGather(false);
    return true;
}

void RefractionMapWidget::loadOrderGather(bool emitAlways)
{
    if (m_currentID < 0)
        return;
    if (m_loadGather && m_merge) {
        if (!m_gather)
            m_gather = Gather::instance();
        m_gather->clearTraces();
        m_merge->gather(m_gather, m_currentID, m_convertIDs, gatherOrder());
    }
    if (emitAlways || (m_gather && !m_signalOnly))
        emit mapClicked();
}

} // namespace Velmora
