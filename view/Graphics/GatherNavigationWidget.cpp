/*
 * Lists the shots or stations of a survey in a chosen order and steps through them. prepareAll
 * copies the ID, two sort columns and the killed flag from the model's or the merge's table into
 * its own sorted m_table and shows it. The moves and cell clicks read an ID from that copy and
 * emit changed, while selectID and the killed setters carry outside changes back into the list.
 * m_table is null until a reload succeeds, and the methods that use it return early then.
 */
#include "Graphics/GatherNavigationWidget.h"

#include "ProgramLogic/Program_Merge.h"
#include "Refraction/Model_Base.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/SimpleTableView.h"
#include "Shared/Tables/Table.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"

#include <QBoxLayout>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>

#include <algorithm>
#include <iostream>
#include <vector>

namespace Velmora {

// Keys are held as whole thousandths, cut toward zero: 1001.2345 becomes 1001234. Values that
// agree to that precision count as equal, so the secondary key then decides.
GNW_SortObject::GNW_SortObject(double value1, double value2, long id, bool killed)
    : m_key1(static_cast<int64_t>(value1 * 1000)), m_key2(static_cast<int64_t>(value2 * 1000)), m_id(id),
      m_killed(killed)
{
}

// A strict ordering, as std::sort requires: records with both keys equal give false either way
// round, and their order among themselves is unspecified.
bool sort_gnw_ascend(std::shared_ptr<GNW_SortObject> a, std::shared_ptr<GNW_SortObject> b)
{
    if (!a || !b)
        return false;
    if (a->m_key1 != b->m_key1)
        return a->m_key1 < b->m_key1;
    return a->m_key2 < b->m_key2;
}

// Reverses both keys, not just the primary: (10, 1), (10, 2), (20, 1) comes out as (20, 1), (10,
// 2), (10, 1).
bool sort_gnw_descend(std::shared_ptr<GNW_SortObject> a, std::shared_ptr<GNW_SortObject> b)
{
    if (!a || !b)
        return false;
    if (a->m_key1 != b->m_key1)
        return a->m_key1 > b->m_key1;
    return a->m_key2 > b->m_key2;
}

GatherNavigationWidget::GatherNavigationWidget(std::shared_ptr<Program_Merge> merge)
    : QSplitter(Qt::Vertical), m_merge(std::move(merge))
{
    // Keeps prepareAll from running on a signal raised during construction, when m_view and some
    // of the controls are still null.
    m_updating = true;
    auto* upper = new QWidget();
    auto* row = new QHBoxLayout(upper);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    auto* column = new QVBoxLayout();
    column->setContentsMargins(3, 3, 3, 3);
    column->setSpacing(3);
    row->addLayout(column, 10);
    auto* grid = new GridLayoutWidget(3, 3);
    column->addWidget(grid);
    column->addStretch(10);
    row->addStretch(10);

    m_comboSort1 = grid->addLabelComboStringList("Primary sort column", 0, this, SLOT(prepareAll()));
    m_comboSort2 = grid->addLabelComboStringList("Secondary sort column", 1, this, SLOT(prepareAll()));
    m_skip = grid->addLabelLineEdit("Shot/station skip", "1", 2, nullptr, nullptr);
    m_direction = grid->addLabelCombo("Sort direction", 3, nullptr, nullptr);
    m_direction->addItems({"Ascending", "Descending"});
    m_polygon = grid->addLabelCombo("Polygon options", 4, nullptr, nullptr);
    m_polygon->addItems({"Do not use", "Inside", "Outside"});
    // The direction combo shares the polygon handler, which ignores the index; prepareAll reads
    // both combos itself.
    for (QComboBox* c : {m_direction, m_polygon})
        connect(c, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
                &GatherNavigationWidget::handle_polygon_combo);
    grid->addPushButton("Reload all", 5, 1, this, SLOT(prepareAll()));
    m_skipKilled = grid->addCheckBox("Skip killed shots/stations", 6, 1, nullptr, nullptr);
    m_skipKilled->setChecked(true);

    m_view = new SimpleTableView();
    connect(m_view, &SimpleTableView::entryClicked, this, &GatherNavigationWidget::handleCellClicked);
    addWidget(upper);
    addWidget(m_view);
    setStretchFactor(0, 0);
    setStretchFactor(1, 10);
    Tools_Qt::fontResize(this, -1, true);
    m_updating = false;
}

void GatherNavigationWidget::handle_polygon_combo(int)
{
    if (!m_updating)
        prepareAll();
}

void GatherNavigationWidget::setModelAndPlane(std::shared_ptr<Model_Base> model, const std::string& plane)
{
    m_model = std::move(model);
    // Any name other than Station means Shot. The plane also names the ID column (ShotID or
    // StationID) and decides which killed setter applies.
    m_plane = plane == "Station" ? "Station" : "Shot";
    prepareAll();
}

void GatherNavigationWidget::prepareAll()
{
    if (m_updating)
        return;
    // Dropped first, so that after any early return below the moves, clicks and lookups find no
    // table and do nothing instead of using rows of the former plane.
    m_table.reset();
    m_sourceTable.reset();
    if (m_plane == "Station") {
        // The tables of a model take precedence; the merge geometry is used when no model is set.
        m_sourceTable = m_model ? m_model->m_stationTable : (m_merge ? m_merge->geometry_Station() : nullptr);
    } else {
        m_plane = "Shot";
        m_sourceTable = m_model ? m_model->m_shotTable : (m_merge ? m_merge->geometry_Shot() : nullptr);
    }
    if (!m_sourceTable) {
        Errors::ok(false, "Bad ptr", __LINE__, "Graphics/gathernavigationwidget");
        return;
    }
    std::vector<std::string> names = m_sourceTable->column_names();
    std::sort(names.begin(), names.end());
    m_comboSort1->insertList(names);
    m_comboSort2->insertList(names);
    // Read after the lists are refilled, since the column names can differ between the shot and
    // station tables.
    const std::string primary = Utf8::toStd(m_comboSort1->currentText());
    const std::string secondary = Utf8::toStd(m_comboSort2->currentText());
    const std::string idColumn = m_plane + "ID";
    const std::vector<std::string> columns = {idColumn, primary, secondary, "Killed"};

    std::shared_ptr<Table> filtered;
    const int polygonMode = m_polygon->currentIndex();
    // 1 is Inside and 2 is Outside, the order of the combo items. Without a valid polygon either
    // choice falls back to all rows.
    if ((polygonMode == 1 || polygonMode == 2) && m_merge && m_merge->polygon_temp_valid())
        filtered = m_sourceTable->clone_polygon_columns(m_merge->polygon_temp_get(), polygonMode == 1,
                                                        polygonMode == 2, columns);
    else
        filtered = m_sourceTable->clone_columns(columns);
    // A table with fewer than two rows gives no list to step through, and m_table stays null.
    if (!filtered || filtered->row_count() < 2)
        return;

    const auto cId = filtered->column_index(idColumn, DataType::Int64);
    const auto c1 = filtered->column_index(primary, DataType::Float64);
    const auto c2 = filtered->column_index(secondary, DataType::Float64);
    const auto cKilled = filtered->column_index("Killed", DataType::Int32);
    // Sorting works on these records, so the source table keeps its row order.
    std::vector<std::shared_ptr<GNW_SortObject>> records;
    const uint64_t rows = filtered->row_count();
    records.reserve(rows);
    for (uint64_t r = 0; r < rows; ++r)
        records.push_back(std::make_shared<GNW_SortObject>(filtered->getDouble(r, c1), filtered->getDouble(r, c2),
                                                           filtered->getInt64(r, cId),
                                                           filtered->getInt32(r, cKilled) != 0));
    // A repeated ID leaves the table without ID map: the geometry is the user's, so it is
    // reported and the list left empty.
    std::vector<int64_t> ids;
    ids.reserve(records.size());
    for (const auto& rec : records)
        ids.push_back(rec->m_id);
    // Equal IDs must be neighbours for adjacent_find: 7, 3, 7 becomes 3, 7, 7. A separate list is
    // sorted so that the records stay as they were read.
    std::sort(ids.begin(), ids.end());
    const auto repeated = std::adjacent_find(ids.begin(), ids.end());
    if (repeated != ids.end()) {
        std::cout << "GatherNavigationWidget::prepareAll repeated ID " << *repeated << std::endl;
        return;
    }
    std::sort(records.begin(), records.end(), m_direction->currentIndex() == 0 ? sort_gnw_ascend : sort_gnw_descend);

    auto table = Table::instance(m_plane);
    // The ID column is requested before the others because the moves and clicks read the ID from
    // column 0.
    const auto tId = table->column_index(idColumn, DataType::Int64);
    const auto t1 = table->column_index(primary, DataType::Float64);
    // The same name twice gives one column: both sorts then read the primary values.
    const auto t2 = table->column_index(secondary, DataType::Float64);
    const auto tKilled = table->column_index("Killed", DataType::Int32);
    for (const auto& rec : records) {
        const auto r = static_cast<size_t>(table->row_add());
        table->putInt64(r, tId, rec->m_id);
        // The list shows the key turned back into a value, so digits beyond the third decimal are
        // gone: 1001.2345 appears as 1001.234.
        table->putDouble(r, t1, rec->m_key1 / 1000.0);
        table->putDouble(r, t2, rec->m_key2 / 1000.0);
        // Any nonzero flag in the source was taken as killed; it is written as 1, the value the
        // moves compare with.
        table->putInt32(r, tKilled, rec->m_killed ? 1 : 0);
    }
    // Built once the rows are in their final order, since selectID and setKilled use the map to
    // turn an ID into a row.
    table->prepMapID();
    m_table = table;
    m_view->setTable(table, true, true);
}

int GatherNavigationWidget::readStep()
{
    return Tools_Qt::getIntLimits(m_skip, 1, 1, 10000);
}

void GatherNavigationWidget::moveToNextRow()
{
    if (!m_table)
        return;
    const int rows = static_cast<int>(m_table->row_count());
    int r = m_view->currentRow() + readStep();
    // A step past the end is dropped, not shortened: from row 8 of 10 with a skip of 5 the target
    // is 13 and nothing moves.
    if (r < 0 || r >= rows)
        return;
    if (m_skipKilled->isChecked()) {
        const auto killed = m_table->column_index("Killed", DataType::Int32);
        // The skip is applied first and counts killed rows too; then the search goes on one row at
        // a time. From row 4 with a skip of 1 and rows 5 and 6 killed, it lands on row 7.
        while (r < rows && m_table->getInt32(r, killed) == 1)
            ++r;
        // Killed rows up to the end leave the position unchanged and emit nothing.
        if (r >= rows)
            return;
    }
    m_view->scrollToRow(r);
    emit changed(m_table->getInt64(r, 0));
}

void GatherNavigationWidget::moveToPriorRow()
{
    if (!m_table)
        return;
    const int rows = static_cast<int>(m_table->row_count());
    int r = m_view->currentRow() - readStep();
    if (r < 0 || r >= rows)
        return;
    if (m_skipKilled->isChecked()) {
        const auto killed = m_table->column_index("Killed", DataType::Int32);
        // The search runs on backwards: from row 7 with a skip of 1 and rows 6 and 5 killed, it
        // lands on row 4. If no live row remains, nothing is emitted.
        while (r >= 0 && m_table->getInt32(r, killed) == 1)
            --r;
        if (r < 0)
            return;
    }
    emit changed(m_table->getInt64(r, 0));
}

void GatherNavigationWidget::handleCellClicked(int row, int)
{
    if (!m_table)
        return;
    // The row comes from the view, so it is checked against the current table before the ID is
    // read.
    if (row >= 0 && static_cast<uint64_t>(row) < m_table->row_count())
        emit changed(m_table->getInt64(row, 0));
    else
        std::cout << "GatherNavigationWidget::handleCellClicked bad row" << std::endl;
}

void GatherNavigationWidget::selectID(long id)
{
    // An ID may be absent, for instance when the polygon choice left it out; the map is tested
    // before getRow and the request ignored.
    if (!m_table || m_table->m_mapID.count(id) == 0)
        return;
    const int64_t row = m_table->getRow(id);
    // Brings the row into view without emitting changed here, as the caller already knows the ID.
    if (row >= 0 && static_cast<uint64_t>(row) < m_table->row_count())
        m_view->scrollToRow(static_cast<int>(row));
    else
        std::cout << "GatherNavigationWidget::selectID bad row" << std::endl;
}

void GatherNavigationWidget::setKilled(const std::string& plane, long id, bool killed)
{
    // Shot and station IDs can share numbers, so a change for the other plane must not touch this
    // list.
    if (m_plane != plane || !m_table || m_table->m_mapID.count(id) == 0)
        return;
    const int64_t row = m_table->getRow(id);
    if (row < 0 || static_cast<uint64_t>(row) >= m_table->row_count())
        return;
    // Only the widget's own copy is updated; the source table is not written here. The moves see
    // the new flag at once, without a reload.
    m_table->putInt32(static_cast<size_t>(row), m_table->column_index("Killed", DataType::Int32), killed ? 1 : 0);
    m_view->force_refresh();
    if (m_view->currentRow() == row)
        moveToNextRow();
}

void GatherNavigationWidget::set_shot_killed(long id, bool killed)
{
    setKilled("Shot", id, killed);
}

void GatherNavigationWidget::set_station_killed(long id, bool killed)
{
    setKilled("Station", id, killed);
}

void GatherNavigationWidget::saveOptionsToStore(std::shared_ptr<DataStore> store)
{
    if (!store)
        return;
    // These keys must match those in readOptionsFromStore. Just the two sort columns are kept;
    // skip, direction, polygon and killed choices are not stored.
    store->value_put("m_comboSort1", Utf8::toStd(m_comboSort1->currentText()));
    store->value_put("m_comboSort2", Utf8::toStd(m_comboSort2->currentText()));
}

void GatherNavigationWidget::readOptionsFromStore(std::shared_ptr<DataStore> store)
{
    if (!store)
        return;
    m_comboSort1->tryToSelect(Utf8::toQt(store->value_get("m_comboSort1", "LineNumber")));
    m_comboSort2->tryToSelect(Utf8::toQt(store->value_get("m_comboSort2", "PointNumber")));
    // Rebuilds the list with both selections in place. It needs a model or merge table; without
    // one prepareAll reports a bad pointer and leaves no table.
    prepareAll();
}

} // namespace Velmora
