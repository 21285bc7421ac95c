/*
 * Draws a coloured point for every live shot and station, the colour being the chosen attribute of
 * the chosen branch. Both combos and the button end in reload_all, which collects the points once,
 * overwrites their values on each redraw and hands the table to a new renderable. The owner sets
 * the model and the branch; until both are there, a redraw leaves the plot empty.
 */
#include "DelayTime/BranchWidget_Map.h"

#include "DelayTime/Branch.h"
#include "DelayTime/Model_DT.h"
#include "Graphics/PR_Table.h"
#include "Graphics/Painter_CompositeWidget.h"
#include "Graphics/Painter_Widget.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/ComboStringList.h"
#include "Shared/Tables/Table.h"

#include <QHBoxLayout>
#include <QVBoxLayout>

namespace Velmora {

BranchWidget_Map::BranchWidget_Map() : BoxLayoutWidget(new QVBoxLayout, 0, 0)
{
    BoxLayoutWidget* row = addHorizontalBoxLayoutWidget(0, 0, 0);
    m_branchCombo = row->addComboStringList(0, this, SLOT(reload_all()));
    std::vector<std::string> branches = {"Branch 1", "Branch 2", "Branch 3", "Branch 4", "Branch 5"};
    m_branchCombo->insertList(branches);
    m_attributeCombo = row->addComboStringList(0, this, SLOT(reload_all()));
    std::vector<std::string> attributes = {"Minimum offset", "Maximum offset", "Velocity", "Delay time"};
    m_attributeCombo->insertList(attributes);
    row->addPushButton("Reload", 0, this, SLOT(reload_all()));
    row->addStretch(10);
    m_plot = new Painter_CompositeWidget(nullptr, true, false, 0);
    addWidget(m_plot, 10);
    // Lowered last: filling the combos may already call reload_all, which has to return while
    // m_plot is still null.
    m_loading = false;
}

void BranchWidget_Map::reload_all()
{
    if (m_loading)
        return;
    m_plot->m_painter->clearRenderables_Base();
    // The points are read from the model once and then kept, so m_points must be reset before
    // changed kills or coordinates can show.
    if (!m_points && m_model) {
        m_points = std::make_shared<Table>("dt", 0);
        m_points->column_index("Value", DataType::Float64);
        const auto east = static_cast<uint64_t>(m_points->column_index("Easting", DataType::Float64));
        const auto north = static_cast<uint64_t>(m_points->column_index("Northing", DataType::Float64));
        for (const auto& table : {m_model->m_shotTable, m_model->m_stationTable}) {
            const auto e = static_cast<uint64_t>(table->column_index("Easting", DataType::Float64));
            const auto n = static_cast<uint64_t>(table->column_index("Northing", DataType::Float64));
            const auto k = static_cast<uint64_t>(table->column_index("Killed", DataType::Int32));
            for (uint64_t r = 0; r < table->row_count(); ++r) {
                // Only a flag of exactly 1 drops a row. The target row comes from row_add, not r:
                // flags 0, 1, 0 fill two rows. A shot and a station at the same place stay two
                // points.
                if (table->getInt32(r, k) == 1)
                    continue;
                const auto row = static_cast<uint64_t>(m_points->row_add());
                m_points->putDouble(row, east, table->getDouble(r, e));
                m_points->putDouble(row, north, table->getDouble(r, n));
            }
        }
    }
    const int branch = m_branchCombo->currentIndex() + 1;
    // The plot was cleared above, so an invalid branch shows an empty map and not the previous
    // one.
    if (!m_points || !m_branch || !m_branch->valid(branch)) {
        m_plot->unzoom();
        return;
    }
    const auto value = static_cast<uint64_t>(m_points->column_index("Value", DataType::Float64));
    const auto east = static_cast<uint64_t>(m_points->column_index("Easting", DataType::Float64));
    const auto north = static_cast<uint64_t>(m_points->column_index("Northing", DataType::Float64));
    const int attribute = m_attributeCombo->currentIndex();
    Branch& b = *m_branch;
    for (uint64_t r = 0; r < m_points->row_count(); ++r) {
        // The result is left in the branch's own members, so it must be read before the next point
        // overwrites it.
        b.interpolate(branch, m_points->getDouble(r, east), m_points->getDouble(r, north));
        // The numbers follow the order of the attribute list in the constructor: index 2 is the
        // velocity, and whatever is not 0, 1 or 2 gives the delay time.
        const double v = attribute == 0 ? b.m_minOffset : attribute == 1 ? b.m_maxOffset
                                                      : attribute == 2 ? b.m_velocity
                                                                       : b.m_delayTime;
        m_points->putDouble(r, value, v);
    }
    auto points = std::make_shared<PR_Table>(m_points);
    points->m_xColumn = "Easting";
    points->m_yColumn = "Northing";
    points->m_colorColumn = "Value";
    points->m_colorByColumn = true;
    points->m_markerSize = 3;
    m_plot->addRenderable_Base(points, 1000);
    m_plot->setScaleMethod(0);
    m_plot->unzoom();
}

} // namespace Velmora
