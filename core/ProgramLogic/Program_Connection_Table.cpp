#include "ProgramLogic/Program_Connection_Table.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Tables/GeometryTable.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Map_Cascade.h"
#include "Shared/Tables/Table.h"
#include "Stack/ShotStationStackManager.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <set>
#include <utility>
#include <vector>

namespace Velmora {

namespace {

const char* const kSource = "ProgramLogic/program_connection";

// The view's getters report a missing column on every row; a table without the column reads the
// marker silently instead.
template <typename Get>
double viewValue(int32_t column, Get get)
{
    return column == GeometryTable::NoColumn ? -9999.0 : static_cast<double>(get());
}

struct Reserved {
    const std::string& name;
    int32_t type;
};

} // namespace

Program_Connection_Table::Program_Connection_Table(std::shared_ptr<Table> parent, std::shared_ptr<Table> child,
                                                   int32_t lineShift)
{
    merge(parent, child, lineShift);
}

Program_Connection_Table::Program_Connection_Table(std::shared_ptr<Table> parent, std::shared_ptr<Table> child)
    : Program_Connection_Table(std::move(parent), std::move(child), 0)
{
}

Program_Connection_Table::Program_Connection_Table(std::shared_ptr<Table> parent, std::shared_ptr<Table> child,
                                                   int32_t lineShift, bool test)
    : m_test(test)
{
    merge_test(parent, child, lineShift);
}

Program_Connection_Table::~Program_Connection_Table() = default;

std::shared_ptr<Program_Connection_Table> Program_Connection_Table::instance(std::shared_ptr<Table> parent,
                                                                             std::shared_ptr<Table> child,
                                                                             int32_t lineShift)
{
    return std::make_shared<Program_Connection_Table>(std::move(parent), std::move(child), lineShift);
}

void Program_Connection_Table::prepConflicts()
{
    m_conflicts = Table::instance("Conflicts");
    m_colConflictLine = m_conflicts->column_index(WG::LineNumber, DataType::Int64);
    m_colConflictPoint = m_conflicts->column_index(WG::PointNumber, DataType::Int64);
    m_colConflictIndex = m_conflicts->column_index(WG::PointIndex, DataType::Int64);
    m_colConflictError = m_conflicts->column_index("Error", DataType::Int64);
}

void Program_Connection_Table::conflict_add(int64_t line, int64_t point, int64_t index, double dx, double dy)
{
    const auto c = static_cast<size_t>(m_conflicts->row_add());
    m_conflicts->putInt64(c, static_cast<size_t>(m_colConflictLine), line);
    m_conflicts->putInt64(c, static_cast<size_t>(m_colConflictPoint), point);
    m_conflicts->putInt64(c, static_cast<size_t>(m_colConflictIndex), index);
    m_conflicts->putInt64(c, static_cast<size_t>(m_colConflictError),
                          static_cast<int64_t>(std::sqrt(dx * dx + dy * dy)));
}

void Program_Connection_Table::prepParentLPI(const std::shared_ptr<Table>& parent)
{
    m_next_id = 1000;
    if (!parent || parent->row_count() == 0)
        return;
    auto view = GeometryTable::instance(parent);
    for (uint64_t r = 0; r < parent->row_count(); ++r) {
        const auto row = static_cast<int32_t>(r);
        m_parent_lpi->put(view->getLine(row), view->getPoint(row), view->getIndex(row), static_cast<int64_t>(r));
        m_next_id = std::max<int64_t>(m_next_id, static_cast<int64_t>(view->getID(row)) + 1);
    }
}

void Program_Connection_Table::merge(const std::shared_ptr<Table>& parent, const std::shared_ptr<Table>& child,
                                     int64_t lineShift)
{
    m_child = child;
    m_line_shift = lineShift;
    m_parent_lpi = std::make_shared<Map_Cascade_3>();
    if (!parent || !child)
        return;
    m_table_name = parent->name();
    const std::string idName = m_table_name + "ID";

    // Step 2: the reserved parent columns, then the extra child columns.
    const std::vector<Reserved> reserved{
        {WG::MinOffset, DataType::FloatIEEE},   {WG::MaxOffset, DataType::FloatIEEE},  {WG::Fold, DataType::Int32},       {WG::Easting, DataType::Float64},     {WG::Northing, DataType::Float64},
        {WG::Elevation, DataType::FloatIEEE},   {WG::Depth, DataType::FloatIEEE},      {WG::WaterDepth, DataType::FloatIEEE}, {WG::Uphole, DataType::FloatIEEE},      {WG::Killed, DataType::Int32},
        {WG::LineNumber, DataType::Int32},  {WG::PointNumber, DataType::Int32}, {WG::PointIndex, DataType::Int32}, {idName, DataType::Int32}};
    std::set<std::string> reservedNames;
    std::map<std::string, int64_t> col;
    for (const auto& r : reserved) {
        reservedNames.insert(r.name);
        col[r.name] = parent->column_index(r.name, r.type);
    }
    std::vector<std::pair<int64_t, int64_t>> extras;
    for (size_t c = 0; c < child->column_count(); ++c) {
        const std::string name = child->column_name(c);
        if (reservedNames.count(name))
            continue;
        const bool had = parent->column_exists(name);
        const int64_t p = parent->column_index(name, DataType::FloatIEEE);
        if (!had)
            parent->column_cleardouble(name, -9999);
        extras.emplace_back(static_cast<int64_t>(c), p);
    }

    // Step 3.
    prepParentLPI(parent);
    prepConflicts();

    // Step 4.
    auto cv = GeometryTable::instance(child);
    auto pv = GeometryTable::instance(parent);
    const auto put = [&](uint64_t r, const std::string& name, double v) {
        parent->putDouble(static_cast<size_t>(r), static_cast<size_t>(col[name]), v);
    };
    for (uint64_t k = 0; k < child->row_count(); ++k) {
        const auto kr = static_cast<int32_t>(k);
        const int64_t line = static_cast<int64_t>(viewValue(cv->ColLine, [&] { return cv->getLine(kr); }));
        const int64_t point = static_cast<int64_t>(viewValue(cv->ColPoint, [&] { return cv->getPoint(kr); }));
        const int64_t index = static_cast<int64_t>(viewValue(cv->ColIndex, [&] { return cv->getIndex(kr); }));
        const int64_t childID = static_cast<int64_t>(viewValue(cv->ColID, [&] { return cv->getID(kr); }));
        const int64_t L = line + m_line_shift;
        if (m_parent_lpi->contains(L, point, index)) {
            const int64_t r = m_parent_lpi->get(L, point, index);
            const auto pr = static_cast<int32_t>(r);
            const auto rs = static_cast<size_t>(r);
            // The parent view is a snapshot: a child point that repeats one this merge added
            // is read through a fresh view, not as a bad row.
            if (pr >= pv->m_rows)
                pv = GeometryTable::instance(parent);
            const int64_t parentID = parent->getInt64(rs, static_cast<size_t>(col[idName]));
            m_child_to_row[childID] = r;
            put(r, WG::Fold, pv->getFold(pr) + cv->getFold(kr));
            put(r, WG::MinOffset, std::min(pv->getMinOffset(pr), cv->getMinOffset(kr)));
            put(r, WG::MaxOffset, std::max(pv->getMaxOffset(pr), cv->getMaxOffset(kr)));
            const double dx = pv->getEasting(pr) - viewValue(cv->ColEasting, [&] { return cv->getEasting(kr); });
            const double dy = pv->getNorthing(pr) - viewValue(cv->ColNorthing, [&] { return cv->getNorthing(kr); });
            if (std::fabs(dx) > 10 || std::fabs(dy) > 10)
                conflict_add(L, point, index, dx, dy);
            m_parent_to_child[parentID] = childID;
            m_child_to_parent[childID] = parentID;
            continue;
        }
        const uint64_t r = static_cast<uint64_t>(parent->row_add());
        m_child_to_row[childID] = static_cast<int64_t>(r);
        for (const auto& [c, p] : extras)
            parent->putDouble(static_cast<size_t>(r), static_cast<size_t>(p),
                              child->getDouble(static_cast<size_t>(k), static_cast<size_t>(c)));
        m_parent_to_child[m_next_id] = childID;
        m_child_to_parent[childID] = m_next_id;
        m_parent_lpi->put(L, point, index, static_cast<int64_t>(r));
        put(r, WG::MinOffset, cv->getMinOffset(kr));
        put(r, WG::MaxOffset, cv->getMaxOffset(kr));
        put(r, WG::Fold, cv->getFold(kr));
        put(r, WG::Depth, cv->getDepth(kr));
        put(r, WG::Easting, viewValue(cv->ColEasting, [&] { return cv->getEasting(kr); }));
        put(r, WG::Elevation, viewValue(cv->ColElevation, [&] { return cv->getElevation(kr); }));
        put(r, WG::Northing, viewValue(cv->ColNorthing, [&] { return cv->getNorthing(kr); }));
        put(r, WG::PointIndex, static_cast<double>(index));
        put(r, WG::PointNumber, static_cast<double>(point));
        put(r, WG::Uphole, cv->getUphole(kr));
        put(r, WG::WaterDepth, cv->getWaterDepth(kr));
        put(r, WG::Killed, cv->getKilled(kr) ? 1 : 0);
        put(r, WG::LineNumber, static_cast<double>(L));
        put(r, idName, static_cast<double>(m_next_id));
        ++m_next_id;
    }
    checkStuff(parent);
}

void Program_Connection_Table::checkStuff(const std::shared_ptr<Table>& parent)
{
    if (!parent || !m_child)
        return;
    m_child->prepMapID();
    parent->prepMapID();
    auto cv = GeometryTable::instance(m_child);
    auto pv = GeometryTable::instance(parent);
    for (uint64_t i = 0; i < m_child->row_count(); ++i) {
        const auto k = static_cast<int32_t>(i);
        const int64_t L = static_cast<int64_t>(viewValue(cv->ColLine, [&] { return cv->getLine(k); })) + m_line_shift;
        const auto childID = static_cast<int64_t>(viewValue(cv->ColID, [&] { return cv->getID(k); }));
        auto toParent = m_child_to_parent.find(childID);
        if (toParent == m_child_to_parent.end()) {
            std::cout << "Program_Connection_Table::checkStuff() FAIL " << childID << std::endl;
            Errors::handle("bad child id", __LINE__, kSource);
            return;
        }
        const int64_t parentID = toParent->second;
        if (m_parent_to_child.find(parentID) == m_parent_to_child.end()) {
            std::cout << "Program_Connection_Table::checkStuff() FAIL " << parentID << std::endl;
            Errors::handle("bad parent id", __LINE__, kSource);
            return;
        }
        auto row = parent->m_mapID.find(parentID);
        if (row == parent->m_mapID.end()) {
            Errors::handle("badness", __LINE__, kSource);
            return;
        }
        const auto r = static_cast<int32_t>(row->second);
        const double dx = pv->getEasting(r) - viewValue(cv->ColEasting, [&] { return cv->getEasting(k); });
        const double dy = pv->getNorthing(r) - viewValue(cv->ColNorthing, [&] { return cv->getNorthing(k); });
        if (std::fabs(dx) > 10 || std::fabs(dy) > 10)
            return;
        if (pv->getLine(r) != L) {
            Errors::handle("bad line", __LINE__, kSource);
            return;
        }
        if (pv->getPoint(r) != viewValue(cv->ColPoint, [&] { return cv->getPoint(k); })) {
            Errors::handle("bad point", __LINE__, kSource);
            return;
        }
        if (pv->getIndex(r) != viewValue(cv->ColIndex, [&] { return cv->getIndex(k); })) {
            Errors::handle("bad index", __LINE__, kSource);
            return;
        }
    }
}

void Program_Connection_Table::merge_test(const std::shared_ptr<Table>& parent, const std::shared_ptr<Table>& child,
                                          int64_t lineShift)
{
    m_child = child;
    m_line_shift = lineShift;
    m_parent_lpi = std::make_shared<Map_Cascade_3>();
    if (!parent || !child)
        return;
    m_table_name = parent->name();
    parent->column_index(WG::Easting, DataType::Float64);
    parent->column_index(WG::Northing, DataType::Float64);

    prepParentLPI(parent);
    prepConflicts();

    auto cv = GeometryTable::instance(child);
    auto pv = GeometryTable::instance(parent);
    for (uint64_t k = 0; k < child->row_count(); ++k) {
        const auto kr = static_cast<int32_t>(k);
        const int64_t line = static_cast<int64_t>(viewValue(cv->ColLine, [&] { return cv->getLine(kr); }));
        const int64_t point = static_cast<int64_t>(viewValue(cv->ColPoint, [&] { return cv->getPoint(kr); }));
        const int64_t index = static_cast<int64_t>(viewValue(cv->ColIndex, [&] { return cv->getIndex(kr); }));
        const int64_t L = line + m_line_shift;
        if (!m_parent_lpi->contains(L, point, index))
            continue;
        const auto pr = static_cast<int32_t>(m_parent_lpi->get(L, point, index));
        const double dx = pv->getEasting(pr) - viewValue(cv->ColEasting, [&] { return cv->getEasting(kr); });
        const double dy = pv->getNorthing(pr) - viewValue(cv->ColNorthing, [&] { return cv->getNorthing(kr); });
        if ((std::fabs(dx) > 10 || std::fabs(dy) > 10) &&
            static_cast<int64_t>(m_conflicts->row_count()) < MaxTestConflicts)
            conflict_add(L, point, index, dx, dy);
    }
}

int64_t Program_Connection_Table::childFromParent(long parentID)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = m_parent_to_child.find(parentID);
    if (it != m_parent_to_child.end())
        return it->second;
    Errors::handle("Bad parent ID", __LINE__, kSource);
    return -9999;
}

void Program_Connection_Table::convertID_ChildToParent(const std::shared_ptr<Gather>& gather)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!gather)
        return;
    const std::string idName = m_table_name + "ID";
    if (!gather->headerExists("Trace", idName)) {
        Errors::handle("(g->headerExists(tableName, colNameID) == false)", __LINE__, kSource);
        return;
    }
    const int32_t slot = gather->m_dictionary->index("Trace", idName, DataType::Int64);
    // The converted ID is also copied to the table's own side, as copyHeader_Int64 does (every
    // listed trace, spares unconverted), in the same pass over the traces.
    const int32_t copySlot = gather->m_dictionary->index(m_table_name, idName, DataType::Int64);
    int64_t numBad = 0;
    const int count = gather->traceCount();
    for (size_t i = 0; i < gather->m_traceList.size(); ++i) {
        Trace& trace = *gather->m_traceList[i];
        if (int(i) < count) {
            auto it = m_child_to_parent.find(trace.getHeader_Int64(slot));
            if (it == m_child_to_parent.end())
                ++numBad;
            else
                trace.putHeader_Int64(slot, it->second);
        }
        trace.putHeader_Int64(copySlot, trace.getHeader_Int64(slot));
    }
    if (numBad > 0)
        Errors::handle("numBad > 0", __LINE__, kSource);
}

int64_t Program_Connection_Table::convertID_ChildToParent(const std::shared_ptr<Table>& table)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!table)
        return 0;
    const std::string idName = m_table_name + "ID";
    if (!table->column_exists(idName))
        return 0;
    const auto col = static_cast<size_t>(table->column_index(idName, DataType::Int64));
    const int32_t counterCol = table->column_indexIfValid(WG::Counter, -1);
    int64_t numBad = 0;
    int64_t numOK = 0;
    for (size_t r = 0; r < table->row_count(); ++r) {
        const int64_t childID = table->getInt64(r, col);
        auto it = m_child_to_parent.find(childID);
        if (it != m_child_to_parent.end()) {
            table->putInt64(r, col, it->second);
            ++numOK;
            continue;
        }
        if (numBad < 10) {
            const int64_t counter = counterCol < 0 ? -9999 : table->getInt64(r, static_cast<size_t>(counterCol));
            std::cout << "Program_Connection_Table::convertID_ChildToParent " << " colname " << idName << " name "
                      << table->name() << " r " << r << " numBad " << numBad << " numOK " << numOK << " childID "
                      << childID << " counter " << counter << " t->row_count() " << table->row_count() << std::endl;
        }
        ++numBad;
    }
    // The rows that stay unmapped are counted for the caller; the process goes on.
    if (numBad > 0)
        std::cout << "Program_Connection_Table::convertID_ChildToParent " << " name " << table->name()
                  << " total numBad " << numBad << " total numOK " << numOK << std::endl;
    return numBad;
}

void Program_Connection_Table::convertID_ChildToParent(const std::shared_ptr<ShotStationStackManager>& manager)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!manager)
        return;
    std::shared_ptr<Table> table;
    if (m_table_name == "Shot")
        table = manager->m_shotTable;
    else if (m_table_name == "Station")
        table = manager->m_stationTable;
    else {
        Errors::handle("Bad table name", __LINE__, kSource);
        return;
    }
    if (!table)
        return;
    convertID_ChildToParent(table);
    // Lookups by merge ID go through the ID map: it is rebuilt on the new IDs.
    table->prepMapID();
}

} // namespace Velmora
