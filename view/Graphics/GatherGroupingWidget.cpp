/*
 * Turns the held gather into a list of groups and hands out the traces of the selected one. A new
 * gather, method, header or count runs prepGrouping, which refills the list, records how the
 * groups were cut and emits changed; the receiver can then call gather() for the traces of the
 * current row. The recorded table, column, values and block size are shared by gather(),
 * select_min_offset and handleNavigation, so they must match the list rows. Two busy flags mute
 * handleMethod and handleList while code, not the user, changes the controls.
 */
#include "Graphics/GatherGroupingWidget.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataStore.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/HeaderSelectorWidget_Grid.h"
#include "Shared/Tools_Qt.h"
#include "Shared/Utf8.h"
#include "Shared/ViewKeyNames.h"

#include <QBoxLayout>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>

#include <algorithm>
#include <iostream>

namespace Velmora {

namespace {
// These are the row indexes of the method combo, so they must follow the order of the addItem
// calls in the constructor. The index is also what GG_Method stores, so renumbering would change
// the meaning of saved settings.
constexpr int MethodOff = 0;
constexpr int MethodHeader = 1;
constexpr int MethodCount = 2;
} // namespace

GatherGroupingWidget::GatherGroupingWidget(bool autoLineGrouping)
    : BoxLayoutWidget(new QVBoxLayout(), 3, 3), m_autoLineGrouping(autoLineGrouping)
{
    GridLayoutWidget* grid = addGridLayoutWidget(0, 3, 3);
    m_method = grid->addLabelCombo("Grouping method", 0, nullptr, nullptr);
    m_method->addItem("Grouping off");
    m_method->addItem("Use header value");
    m_method->addItem("Use trace count");
    // Selected before the connect below: handleMethod would otherwise run while m_header, m_count
    // and m_list are still null.
    m_method->setCurrentIndex(MethodHeader);
    connect(m_method, QOverload<int>::of(&QComboBox::currentIndexChanged), this, &GatherGroupingWidget::handleMethod);
    m_header = new HeaderSelectorWidget_Grid(grid, 1, "Table", "Column", false);
    m_header->setParent(this);
    m_header->setTable("Station");
    m_header->setColumn("LineNumber");
    connect(m_header, &HeaderSelectorWidget_Grid::changed, this, &GatherGroupingWidget::prepGrouping);
    m_count = grid->addLabelLineEdit("Count (sorted by table/column)", "200", 3, this, SLOT(prepGrouping()));
    m_list = new QListWidget();
    addWidget(m_list, 10);
    connect(m_list, &QListWidget::currentRowChanged, this, &GatherGroupingWidget::handleList);
    Tools_Qt::fontResize(this, -1, true);
    applyEnabled();
}

void GatherGroupingWidget::applyEnabled()
{
    const int method = m_method->currentIndex();
    // The header stays selectable for the count method too, because the traces are sorted by it
    // before they are cut into blocks.
    m_header->m_table->setEnabled(method != MethodOff);
    m_header->m_column->setEnabled(method != MethodOff);
    m_count->setEnabled(method == MethodCount);
}

void GatherGroupingWidget::setBusy(bool busy)
{
    // Plain switches, not counters: a nested setBusy(false) also ends the quiet period of the
    // caller, as when setOptions calls prepGrouping.
    m_busyMethod = busy;
    m_busyList = busy;
}

void GatherGroupingWidget::copyHeader()
{
    // Keeps the header the list is built with, so that later lookups use it rather than whatever
    // the combos show at that moment.
    m_groupTable = Utf8::toStd(m_header->m_table->currentText());
    m_groupColumn = Utf8::toStd(m_header->m_column->currentText());
}

void GatherGroupingWidget::listHeaderValues()
{
    // Row i of the list stands for m_groupValues[i]; gather() and handleNavigation rely on this
    // pairing.
    m_groupValues = Tools_Gather::uniqueHeaderList(m_gather, m_groupTable, m_groupColumn);
    for (int64_t v : m_groupValues)
        m_list->addItem(QString::number(v));
}

void GatherGroupingWidget::selectRowQuietly(int row)
{
    // Restores the earlier flag instead of clearing it, so a call within a busy period does not
    // end that period. The caller emits changed itself.
    const bool was = m_busyList;
    m_busyList = true;
    m_list->setCurrentRow(row);
    m_busyList = was;
}

void GatherGroupingWidget::handleList(int)
{
    if (!m_busyList)
        emit changed();
}

void GatherGroupingWidget::handleMethod(int)
{
    if (m_busyMethod)
        return;
    applyEnabled();
    prepGrouping();
}

void GatherGroupingWidget::setGather(std::shared_ptr<Gather> gather)
{
    // A null gather is accepted: prepGrouping then empties the list and still emits changed, so
    // the receiver can drop the old traces.
    m_gather = gather;
    if (gather)
        m_header->setHeaderMap(gather->m_dictionary);
    prepGrouping();
}

void GatherGroupingWidget::prepGrouping()
{
    // Clearing the list and selecting a row both move the current row; without the flag handleList
    // would emit changed for half-built groups.
    setBusy(true);
    m_list->clear();
    m_groupValues.clear();
    m_groupCount = 0;
    if (!m_gather || m_gather->traceCount() == 0 || m_method->currentIndex() == MethodOff) {
        emit changed();
        setBusy(false);
        return;
    }
    // Runs once, for the first gather that has traces while grouping is on, and forces the header
    // method.
    if (m_firstGrouping && m_autoLineGrouping) {
        m_method->setCurrentIndex(MethodHeader);
        applyEnabled();
        if (Tools_Gather::confirSameLPI(m_gather, "Station", false)) {
            m_header->setTable("Shot");
            m_header->setColumn("LineNumber");
        }
        // This test comes last and so decides when both calls return true: the header ends as
        // Station / LineNumber. When neither returns true the selector keeps the header it had.
        if (Tools_Gather::confirSameLPI(m_gather, "Shot", false)) {
            m_header->setTable("Station");
            m_header->setColumn("LineNumber");
        }
        copyHeader();
        listHeaderValues();
        if (m_list->count() > 0)
            m_list->setCurrentRow(0);
        // The list is live again before select_min_offset runs, so if that picks a row other than
        // the current one, handleList emits a second changed.
        setBusy(false);
        emit changed();
        m_firstGrouping = false;
        if (m_selectMinOffset)
            select_min_offset();
        return;
    }
    m_firstGrouping = false;
    copyHeader();
    if (m_method->currentIndex() == MethodCount) {
        // Blocks are runs of consecutive traces, so the order must be set before cutting. The sort
        // works on the held gather itself, which the caller of setGather shares.
        m_gather->sort_int64(m_groupTable, m_groupColumn, true);
        m_groupSize = Tools_Qt::getIntLimits(m_count, 100, 10, 20000);
        const int traces = m_gather->traceCount();
        // Rounds up so that a partial last block gets a row: 450 traces in blocks of 200 give (450
        // + 199) / 200 = 3, listed as 1 - 200, 201 - 400 and 401 - 450.
        m_groupCount = (traces + m_groupSize - 1) / m_groupSize;
        for (int i = 0; i < m_groupCount; ++i)
            m_list->addItem(QString("%1 - %2").arg(i * m_groupSize + 1).arg(std::min(i * m_groupSize + m_groupSize, traces)));
    } else {
        listHeaderValues();
    }
    if (m_list->count() > 0)
        m_list->setCurrentRow(0);
    // Still busy here, so the receiver gets a single changed, after the final row is set.
    if (m_selectMinOffset)
        select_min_offset();
    emit changed();
    setBusy(false);
}

std::shared_ptr<Gather> GatherGroupingWidget::gather()
{
    // Callers get a gather object even when none is held, and the whole gather is cloned when
    // grouping is off or the list is empty.
    if (!m_gather)
        return Gather::instance();
    const int items = m_list->count();
    const int method = m_method->currentIndex();
    if (method != MethodOff && items > 0) {
        // A missing current row (-1) becomes row 0, so the first group is used.
        const int r = std::clamp(m_list->currentRow(), 0, items - 1);
        if (method == MethodHeader && !m_groupValues.empty()) {
            const int64_t v = m_groupValues[std::min<size_t>(r, m_groupValues.size() - 1)];
            return m_gather->clone_filter_int64(m_groupTable, m_groupColumn, v, v, true);
        }
        if (method == MethodCount)
            return m_gather->clone_count(r * m_groupSize, m_groupSize, true);
    }
    return m_gather->clone();
}

void GatherGroupingWidget::setOptions(int method, const std::string& table, const std::string& column)
{
    // Mutes handleMethod, so the new method does not rebuild the groups before table and column
    // are set as well; prepGrouping is then called directly.
    setBusy(true);
    m_method->setCurrentIndex(method);
    m_header->setTable(Utf8::toQt(table));
    m_header->setColumn(Utf8::toQt(column));
    prepGrouping();
    setBusy(false);
}

void GatherGroupingWidget::select_min_offset()
{
    // Works on header values, so it needs the header method; the count method leaves m_groupValues
    // empty.
    if (!m_gather || m_method->currentIndex() != MethodHeader || m_list->count() == 0)
        return;
    double best = 1e30;
    int bestRow = 0;
    const int rows = std::min<int>(m_list->count(), static_cast<int>(m_groupValues.size()));
    for (int i = 0; i < rows; ++i) {
        const int64_t v = m_groupValues[i];
        // Each value costs a filtered clone of the gather, so the time grows with the number of
        // groups.
        Gather_Iterator it(m_gather->clone_filter_int64(m_groupTable, m_groupColumn, v, v, true));
        while (it.next())
            if (it.m_offset < best) {
                best = it.m_offset;
                bestRow = i;
            }
    }
    m_list->setCurrentRow(bestRow);
}

// Returns true when the action was handled here, and false for other actions, which the caller may
// pass on.
bool GatherGroupingWidget::handlePickerAction(const std::string& action)
{
    using namespace HotKeyStrings;
    if (action == Picker_NextGather) {
        emit pleaseMoveToNextGather();
        return true;
    }
    if (action == Picker_PriorGather) {
        emit pleaseMoveToPriorGather();
        return true;
    }
    // An empty list has no current row (-1): the moves then go to the next or prior gather.
    const int items = m_list->count();
    const int r = m_list->currentRow();
    if (items > 0 && (r < 0 || r >= items))
        return false;
    if (action == Picker_NextGroup) {
        if (r + 1 < items) {
            // Moved quietly and announced once below; an unmuted move would emit changed from
            // handleList as well. On the last row, say r = 4 of 5, the step asks for the next
            // gather instead.
            selectRowQuietly(r + 1);
            emit changed();
        } else {
            emit pleaseMoveToNextGather();
        }
        return true;
    }
    if (action == Picker_PriorGroup) {
        if (r > 0) {
            selectRowQuietly(r - 1);
            emit changed();
        } else {
            emit pleaseMoveToPriorGather();
        }
        return true;
    }
    return false;
}

void GatherGroupingWidget::handleNavigation(long shotID, long stationID)
{
    if (!m_gather)
        return;
    GatherDictionary& d = *m_gather->m_dictionary;
    const int shotSlot = d.index_if_exists("Shot", "ShotID");
    const int stationSlot = d.index_if_exists("Station", "StationID");
    const int groupSlot = d.index_if_exists(m_groupTable, m_groupColumn);
    // The three headers are needed with either method; if one is missing the selection stays as it
    // is.
    if (shotSlot == Gather::Missing || stationSlot == Gather::Missing || groupSlot == Gather::Missing)
        return;
    const int n = m_gather->traceCount();
    int index = -1;
    int64_t value = 0;
    // Stops at the first trace that carries both IDs; its index serves the count method and its
    // group value the header method.
    for (int i = 0; i < n && index < 0; ++i) {
        auto t = m_gather->getTrace(i, false);
        if (t->getHeader_Int64(shotSlot) == shotID && t->getHeader_Int64(stationSlot) == stationID) {
            index = i;
            value = t->getHeader_Int64(groupSlot);
        }
    }
    if (index < 0)
        return;
    std::cout << "GatherGroupingWidget::handleNavigation " << index << " " << shotID << " " << stationID << " "
              << value << std::endl;
    if (m_method->currentIndex() == MethodCount) {
        // The index matches the blocks because prepGrouping sorted this same gather: index 430
        // with blocks of 200 is row 2. The lower limit of 1 keeps the division defined.
        const int row = index / std::max(1, m_groupSize);
        if (row < m_list->count())
            m_list->setCurrentRow(row);
    } else if (m_method->currentIndex() == MethodHeader) {
        for (size_t j = 0; j < m_groupValues.size(); ++j)
            if (m_groupValues[j] == value && static_cast<int>(j) < m_list->count()) {
                // Not muted: a change of row reaches handleList, which emits changed so that the
                // receiver fetches the new group.
                m_list->setCurrentRow(static_cast<int>(j));
                std::cout << "GatherGroupingWidget::handleNavigation row " << j << std::endl;
                break;
            }
    }
}

void GatherGroupingWidget::saveOptionsToStore(std::shared_ptr<DataStore> store)
{
    if (!store)
        return;
    store->value_putInt32("GG_Method", m_method->currentIndex());
    store->value_put("GG_Table", Utf8::toStd(m_header->m_table->currentText()));
    store->value_put("GG_Column", Utf8::toStd(m_header->m_column->currentText()));
    store->value_put("GG_Count", Utf8::toStd(m_count->text()));
}

void GatherGroupingWidget::readOptionsFromStore(std::shared_ptr<DataStore> store)
{
    if (!store)
        return;
    setBusy(true);
    const int method = store->value_getInt32("GG_Method", 0);
    // A stored index outside the combo's three rows is ignored and the current method kept.
    if (method >= 0 && method <= 2)
        m_method->setCurrentIndex(method);
    m_header->setTable(Utf8::toQt(store->value_get("GG_Table", "Station")));
    m_header->setColumn(Utf8::toQt(store->value_get("GG_Column", "LineNumber")));
    m_count->setText(Utf8::toQt(store->value_get("GG_Count", "100")));
    // handleMethod was muted above, so the enabled state has to be brought in line with the method
    // here.
    applyEnabled();
    setBusy(false);
}

} // namespace Velmora
