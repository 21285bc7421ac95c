/*
 * Joins a child geometry table into a parent table by line, point and index, and keeps the ID maps
 * that the join yields. merge() indexes the parent's rows by those keys, walks the child's rows,
 * widens the parent rows that match and appends the others, then fills the maps and has
 * checkStuff() verify them. merge_test() makes the same walk but only records coordinate
 * conflicts. The later conversions replace child IDs by parent IDs through the maps, under the
 * object's mutex, so they depend on an earlier merge().
 */
#include "ProgramLogic/Program_Connection_Table.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Tables/GeometryTable.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Tables/Table.h"
#include "Stack/ShotStationStackManager.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <iterator>
#include <set>
#include <stdexcept>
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
    // get is called only when the column exists. Callers cast the marker to an integer for keys,
    // so all rows of a child view without an index column carry index -9999, and points are told
    // apart by line and point alone.
    return column == GeometryTable::NoColumn ? -9999.0 : static_cast<double>(get());
}

// name is a reference, so the string must outlive the entry; merge()'s idName is a local declared
// ahead of its list.
struct Reserved {
    const std::string& name;
    int32_t type;
};

using Pairs = std::vector<std::pair<int64_t, int64_t>>;

// The map's pairs first, so that pairs set later override them as they would in the map.
Pairs startingWith(const Connection_IdMap& map, size_t more)
{
    // more only sizes the reservation. merge() appends one pair for each child row, so the vector
    // does not reallocate during the join.
    Pairs pairs;
    pairs.reserve(map.size() + more);
    pairs.assign(map.begin(), map.end());
    return pairs;
}

// The arithmetic is unsigned and wraps, so negative keys such as -9999 are well defined. The
// closing shifts fold high bits into the low ones, which are all that the slot mask keeps.
uint64_t mixPoint(int64_t line, int64_t point, int64_t index)
{
    uint64_t h = static_cast<uint64_t>(line) * 0x9E3779B97F4A7C15ull;
    h ^= (static_cast<uint64_t>(point) + 0x632BE59BD9B4E019ull) * 0xC2B2AE3D27D4EB4Full;
    h ^= (static_cast<uint64_t>(index) + 0x165667B19E3779F9ull) * 0xD6E8FEB86659FD93ull;
    return h ^ (h >> 29) ^ (h >> 47);
}

// How many rows ahead a join asks for the point index's slot.
constexpr int32_t kLookAhead = 8;

} // namespace

// ---- Connection_PointIndex ----------------------------------------------------------------------

void Connection_PointIndex::clear()
{
    // The size drops to 0, which find() and prefetch() test for, while the vector keeps its
    // capacity for the next fill.
    m_slots.clear();
    m_count = 0;
}

void Connection_PointIndex::release()
{
    // Swapping with an empty temporary gives the memory back, which clear() on the vector would
    // not do.
    std::vector<Slot>().swap(m_slots);
    m_count = 0;
}

void Connection_PointIndex::reserve(size_t count)
{
    // Picks the smallest power of two, from 16 up, that holds count entries at two thirds full or
    // less. For 100 entries, 128 fails (256 < 300) and 256 is taken. put() then needs no growth
    // for those entries, and a larger array is never shrunk.
    size_t slots = 16;
    while (2 * slots < 3 * count)
        slots *= 2;
    if (slots > m_slots.size())
        grow(slots);
}

// Probes linearly from the key's home slot and returns either the slot holding the key or the free
// slot where it belongs; a negative row marks a free slot. The array must not be empty, its size
// must be a power of two for the mask to work, and at least one slot must be free or a search for
// an absent key would not end.
size_t Connection_PointIndex::slotOf(int64_t line, int64_t point, int64_t index) const
{
    const size_t mask = m_slots.size() - 1;
    size_t k = static_cast<size_t>(mixPoint(line, point, index)) & mask;
    while (m_slots[k].row >= 0 && !(m_slots[k].line == line && m_slots[k].point == point && m_slots[k].index == index))
        k = (k + 1) & mask;
    return k;
}

void Connection_PointIndex::grow(size_t slots)
{
    // Each entry's home slot depends on the array size, so all are placed anew. Keys are unique in
    // the old array, so m_count stays right. Pointers that find() gave out earlier are no longer
    // valid.
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(slots, Slot{});
    for (const Slot& s : old)
        if (s.row >= 0)
            m_slots[slotOf(s.line, s.point, s.index)] = s;
}

void Connection_PointIndex::put(int64_t line, int64_t point, int64_t index, int64_t row)
{
    // A negative row would read as a free slot, so it is not stored.
    if (row < 0)
        return;
    // Keeps the array at most two thirds full, which also guarantees the free slot that slotOf()
    // needs to stop. With 16 slots the tenth entry fits (30 <= 32) and the eleventh doubles the
    // array (33 > 32). The test must come before the slot is looked up, since growing moves the
    // slots.
    if (3 * (m_count + 1) > 2 * m_slots.size())
        grow(std::max<size_t>(16, 2 * m_slots.size()));
    Slot& s = m_slots[slotOf(line, point, index)];
    if (s.row < 0) {
        s = Slot{line, point, index, row};
        ++m_count;
        return;
    }
    // A repeated key takes the newest row: when two parent rows share a point, the child joins the
    // later one.
    s.row = row;
}

void Connection_PointIndex::prefetch(int64_t line, int64_t point, int64_t index) const
{
    if (m_slots.empty())
        return;
    // Only the home slot is asked for, without probing. This is a hint to the processor and
    // changes no result.
    const size_t k = static_cast<size_t>(mixPoint(line, point, index)) & (m_slots.size() - 1);
    __builtin_prefetch(&m_slots[k]);
}

const int64_t* Connection_PointIndex::find(int64_t line, int64_t point, int64_t index) const
{
    if (m_slots.empty())
        return nullptr;
    const Slot& s = m_slots[slotOf(line, point, index)];
    // The pointer leads into the slot array, so it holds only until the next put(), reserve(),
    // clear() or release().
    return s.row >= 0 ? &s.row : nullptr;
}

// ---- Program_Connection_Table -------------------------------------------------------------------

namespace {

// The line, point and index of a view's rows, read kLookAhead rows before their turn so that
// the point index is asked early for each one's slot, and each read once. The keys of the rows
// the view holds are not written while a join walks them (it writes only the offsets and fold
// of matched rows, and rows it adds), so a row's keys read early are the ones read at its turn.
// A view lacking one of the columns, and a row past its end, read the keys at their turn.
class PointKeysAhead {
public:
    PointKeysAhead(GeometryTable& view, int64_t lineShift, const Connection_PointIndex& index)
        : m_view(view), m_lineShift(lineShift), m_index(index),
          m_ahead(view.ColLine != GeometryTable::NoColumn && view.ColPoint != GeometryTable::NoColumn
                  && view.ColIndex != GeometryTable::NoColumn)
    {
        // Fills the ring with the first rows; from then on at() loads one row for each row it
        // hands out.
        if (m_ahead)
            for (int32_t row = 0; row < kLookAhead && row < m_view.m_rows; ++row)
                load(row);
    }

    // The row's keys as the join reads them: a missing column as -9999.
    void at(int32_t row, int64_t& line, int64_t& point, int64_t& index)
    {
        // The fallback reads through viewValue() with the row as given, so it works for any order
        // of calls.
        if (!m_ahead || row < 0 || row >= m_view.m_rows) {
            line = static_cast<int64_t>(viewValue(m_view.ColLine, [&] { return m_view.getLine(row); }));
            point = static_cast<int64_t>(viewValue(m_view.ColPoint, [&] { return m_view.getPoint(row); }));
            index = static_cast<int64_t>(viewValue(m_view.ColIndex, [&] { return m_view.getIndex(row); }));
            return;
        }
        // Row r lives in entry r % 8, and once it is handed out the same entry is refilled with
        // row r + 8. Rows must therefore be asked for once each, from 0 upwards: a second call for
        // row 3 would return the keys of row 11.
        const Keys& k = m_ring[static_cast<size_t>(row % kLookAhead)];
        // The keys are copied out before the refill below, because k refers to the very entry that
        // load() overwrites.
        line = k.line;
        point = k.point;
        index = k.index;
        if (row + kLookAhead < m_view.m_rows)
            load(row + kLookAhead);
    }

private:
    struct Keys {
        int64_t line = 0;
        int64_t point = 0;
        int64_t index = 0;
    };

    void load(int32_t row)
    {
        Keys& k = m_ring[static_cast<size_t>(row % kLookAhead)];
        k.line = m_view.getLine(row);
        k.point = m_view.getPoint(row);
        k.index = m_view.getIndex(row);
        // The index holds parent line numbers, so the shift is added for the hint only; the ring
        // keeps the child's own line and the caller adds the shift itself. If the index grows
        // before the row's turn, the hint merely misses.
        m_index.prefetch(k.line + m_lineShift, k.point, k.index);
    }

    // The view and the index are held by reference and must outlive this object. The joins keep
    // the walked view in a variable they do not reassign.
    GeometryTable& m_view;
    int64_t m_lineShift;
    const Connection_PointIndex& m_index;
    bool m_ahead;
    Keys m_ring[kLookAhead];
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

// Choosing this overload is what selects merge_test(); the flag's value is only stored here. The
// ID maps are left unfilled, so the conversions have nothing to look up.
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
    // Must run before conflict_add(), which writes through the column positions kept here.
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
    // The error is the horizontal distance cut to a whole number: dx 11 and dy 4 give 11.7, stored
    // as 11.
    m_conflicts->putInt64(c, static_cast<size_t>(m_colConflictError),
                          static_cast<int64_t>(std::sqrt(dx * dx + dy * dy)));
}

void Program_Connection_Table::prepParentLPI(const std::shared_ptr<Table>& parent)
{
    // New IDs start at 1000 or just above the parent's largest ID. A largest ID of 1500 gives
    // 1501, while a parent that is empty or whose IDs all lie below 1000 gives 1000.
    m_next_id = 1000;
    if (!parent || parent->row_count() == 0)
        return;
    auto view = GeometryTable::instance(parent);
    // Without the three columns the keys are read at each row's turn, as getLine and its kind
    // report a missing column.
    const bool ahead = view->ColLine != GeometryTable::NoColumn && view->ColPoint != GeometryTable::NoColumn
                       && view->ColIndex != GeometryTable::NoColumn;
    // The shift is 0 because the parent's lines are already in the numbering the index uses. The
    // reader hints at slots of the index that this same loop is filling.
    PointKeysAhead keys(*view, 0, m_parent_lpi);
    for (uint64_t r = 0; r < parent->row_count(); ++r) {
        const auto row = static_cast<int32_t>(r);
        if (ahead) {
            int64_t line = 0, point = 0, index = 0;
            keys.at(row, line, point, index);
            m_parent_lpi.put(line, point, index, static_cast<int64_t>(r));
        } else {
            m_parent_lpi.put(view->getLine(row), view->getPoint(row), view->getIndex(row), static_cast<int64_t>(r));
        }
        m_next_id = std::max<int64_t>(m_next_id, static_cast<int64_t>(view->getID(row)) + 1);
    }
}

void Program_Connection_Table::merge(const std::shared_ptr<Table>& parent, const std::shared_ptr<Table>& child,
                                     int64_t lineShift)
{
    m_child = child;
    m_line_shift = lineShift;
    m_parent_lpi.clear();
    // The child and the shift are already kept at this point, but the table name and the ID maps
    // stay as they were.
    if (!parent || !child)
        return;
    m_table_name = parent->name();
    const std::string idName = m_table_name + "ID";
    // Sized for the parent's points; the array doubles should the child add many.
    m_parent_lpi.reserve(parent->row_count());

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
        // Reserved columns are written one by one in the join. Copying them as extras would put
        // the child's unshifted line and its own ID into the parent.
        if (reservedNames.count(name))
            continue;
        // Asked before column_index(), which adds a missing column and would make the answer
        // always true. Parent rows already there have no value for a new column, so they get
        // -9999; a row that a child point matches keeps it, because extras are copied to appended
        // rows only.
        const bool had = parent->column_exists(name);
        const int64_t p = parent->column_index(name, DataType::FloatIEEE);
        if (!had)
            parent->column_cleardouble(name, -9999);
        extras.emplace_back(static_cast<int64_t>(c), p);
    }

    // Step 3.
    prepParentLPI(parent);
    prepConflicts();

    // Step 4. The maps' pairs are gathered in the order they are set and sorted once after.
    auto cv = GeometryTable::instance(child);
    // Both views are made after the columns were added, since a view works from column positions
    // of its own.
    auto pv = GeometryTable::instance(parent);
    const auto column = [&](const std::string& name) { return static_cast<size_t>(col[name]); };
    const size_t cMinOffset = column(WG::MinOffset), cMaxOffset = column(WG::MaxOffset), cFold = column(WG::Fold);
    const size_t cEasting = column(WG::Easting), cNorthing = column(WG::Northing);
    const size_t cElevation = column(WG::Elevation), cDepth = column(WG::Depth);
    const size_t cWaterDepth = column(WG::WaterDepth), cUphole = column(WG::Uphole), cKilled = column(WG::Killed);
    const size_t cLine = column(WG::LineNumber), cPoint = column(WG::PointNumber), cIndex = column(WG::PointIndex);
    const size_t cID = column(idName);
    const size_t rows = child->row_count();
    Pairs childToRow = startingWith(m_child_to_row, rows);
    Pairs parentToChild = startingWith(m_parent_to_child, rows);
    Pairs childToParent = startingWith(m_child_to_parent, rows);
    // -1 stands for a row not yet joined; checkStuff() then falls back to the parent's ID map.
    m_join_rows.assign(rows, -1);
    PointKeysAhead keys(*cv, m_line_shift, m_parent_lpi);
    for (uint64_t k = 0; k < child->row_count(); ++k) {
        const auto kr = static_cast<int32_t>(k);
        int64_t line = 0, point = 0, index = 0;
        keys.at(kr, line, point, index);
        const int64_t childID = static_cast<int64_t>(viewValue(cv->ColID, [&] { return cv->getID(kr); }));
        const int64_t L = line + m_line_shift;
        if (const int64_t* found = m_parent_lpi.find(L, point, index)) {
            // The row is copied out at once, as the pointer into the index does not survive a
            // later put().
            const int64_t r = *found;
            const auto pr = static_cast<int32_t>(r);
            const auto rs = static_cast<size_t>(r);
            // The parent view is a snapshot: a child point that repeats one this merge added
            // is read through a fresh view, not as a bad row.
            if (pr >= pv->m_rows)
                pv = GeometryTable::instance(parent);
            const int64_t parentID = parent->getInt64(rs, cID);
            m_join_rows[k] = r;
            childToRow.emplace_back(childID, r);
            // The matched row takes in the child's traces: folds 3 and 4 add to 7, and offset
            // ranges 250 to 2000 and 100 to 3000 become 100 to 3000. Its coordinates and other
            // columns stay the parent's.
            parent->putDouble(rs, cFold, pv->getFold(pr) + cv->getFold(kr));
            parent->putDouble(rs, cMinOffset, std::min(pv->getMinOffset(pr), cv->getMinOffset(kr)));
            parent->putDouble(rs, cMaxOffset, std::max(pv->getMaxOffset(pr), cv->getMaxOffset(kr)));
            const double dx = pv->getEasting(pr) - viewValue(cv->ColEasting, [&] { return cv->getEasting(kr); });
            const double dy = pv->getNorthing(pr) - viewValue(cv->ColNorthing, [&] { return cv->getNorthing(kr); });
            // A conflict is recorded but the rows are joined all the same. Each axis is tested by
            // itself, so dx 8 and dy 8 pass although the distance is over 11.
            if (std::fabs(dx) > 10 || std::fabs(dy) > 10)
                conflict_add(L, point, index, dx, dy);
            // Several child points may join one parent row. Each child then has its own entry to
            // the parent, but the parent's entry keeps only the last child's ID.
            parentToChild.emplace_back(parentID, childID);
            childToParent.emplace_back(childID, parentID);
            continue;
        }
        // No parent row has this point, so one is appended. m_next_id must stay unchanged until
        // the maps and the ID column have all received it, which is why it is raised last.
        const uint64_t r = static_cast<uint64_t>(parent->row_add());
        const auto rs = static_cast<size_t>(r);
        childToRow.emplace_back(childID, static_cast<int64_t>(r));
        m_join_rows[k] = static_cast<int64_t>(r);
        for (const auto& [c, p] : extras)
            parent->putDouble(rs, static_cast<size_t>(p), child->getDouble(static_cast<size_t>(k), static_cast<size_t>(c)));
        parentToChild.emplace_back(m_next_id, childID);
        childToParent.emplace_back(childID, m_next_id);
        // Indexing the new row lets a later child row with the same point match it instead of
        // adding the point a second time.
        m_parent_lpi.put(L, point, index, static_cast<int64_t>(r));
        parent->putDouble(rs, cMinOffset, cv->getMinOffset(kr));
        parent->putDouble(rs, cMaxOffset, cv->getMaxOffset(kr));
        parent->putDouble(rs, cFold, cv->getFold(kr));
        parent->putDouble(rs, cDepth, cv->getDepth(kr));
        parent->putDouble(rs, cEasting, viewValue(cv->ColEasting, [&] { return cv->getEasting(kr); }));
        parent->putDouble(rs, cElevation, viewValue(cv->ColElevation, [&] { return cv->getElevation(kr); }));
        parent->putDouble(rs, cNorthing, viewValue(cv->ColNorthing, [&] { return cv->getNorthing(kr); }));
        // The keys are written as the join read them, so a column the child lacks is stored as
        // -9999, the same value a later lookup or check will see.
        parent->putDouble(rs, cIndex, static_cast<double>(index));
        parent->putDouble(rs, cPoint, static_cast<double>(point));
        parent->putDouble(rs, cUphole, cv->getUphole(kr));
        parent->putDouble(rs, cWaterDepth, cv->getWaterDepth(kr));
        parent->putDouble(rs, cKilled, cv->getKilled(kr) ? 1 : 0);
        parent->putDouble(rs, cLine, static_cast<double>(L));
        parent->putDouble(rs, cID, static_cast<double>(m_next_id));
        ++m_next_id;
    }
    // Sorting once here replaces an ordered insert for each row. The maps must be filled before
    // checkStuff(), which looks up every child in them.
    m_child_to_row.assign_stored(std::move(childToRow));
    m_parent_to_child.assign_stored(std::move(parentToChild));
    m_child_to_parent.assign_stored(std::move(childToParent));
    // Has to run while m_join_rows is still filled, because the check takes its parent rows from
    // there.
    checkStuff(parent);
    // Only the join and its check read these: their memory goes back to the loading thread's
    // heap for what it reads next, so that side-by-side loads grow their heaps less.
    m_parent_lpi.release();
    std::vector<int64_t>().swap(m_join_rows);
}

// Reads the joined tables back and confirms that each child row leads through the maps to a parent
// row with the same shifted line, point and index. It stops at the first mismatch, reports it and
// repairs nothing.
void Program_Connection_Table::checkStuff(const std::shared_ptr<Table>& parent)
{
    if (!parent || !m_child)
        return;
    // Rebuilt only when its size is off, as the gather exchange does: a dataset's loader has
    // built it already, refusing a table that repeats an ID.
    if (m_child->m_mapID.size() != m_child->row_count())
        m_child->prepMapID();
    // A parent whose IDs repeat is not mapped (the first lookup below stops the check), so once it
    // is mapped the row the join used for a child row is the mapped row of its ID whenever it
    // holds that ID: the lookup is then skipped.
    const bool parentMapped = parent->prepMapID();
    const int32_t parentIdColumn = parent->column_indexIfValid(parent->name() + "ID", -1);
    auto cv = GeometryTable::instance(m_child);
    // A fresh view is needed because the join may have appended rows that an earlier view does not
    // cover.
    auto pv = GeometryTable::instance(parent);
    // Child IDs, and the parent IDs they map to, mostly come in increasing order.
    Connection_IdMap::const_iterator nextToParent = m_child_to_parent.begin();
    Connection_IdMap::const_iterator nextToChild = m_parent_to_child.begin();
    for (uint64_t i = 0; i < m_child->row_count(); ++i) {
        const auto k = static_cast<int32_t>(i);
        const int64_t L = static_cast<int64_t>(viewValue(cv->ColLine, [&] { return cv->getLine(k); })) + m_line_shift;
        const auto childID = static_cast<int64_t>(viewValue(cv->ColID, [&] { return cv->getID(k); }));
        auto toParent = m_child_to_parent.find(childID, nextToParent);
        if (toParent == m_child_to_parent.end()) {
            std::cout << "Program_Connection_Table::checkStuff() FAIL " << childID << std::endl;
            Errors::handle("bad child id", __LINE__, kSource);
            return;
        }
        nextToParent = std::next(toParent);
        const int64_t parentID = toParent->second;
        const auto toChild = m_parent_to_child.find(parentID, nextToChild);
        // Moved on only after a hit, since stepping past end() is undefined. A parent ID shared by
        // several children leaves the next guess off by some entries.
        if (toChild != m_parent_to_child.end())
            nextToChild = std::next(toChild);
        // Only the presence of the parent ID is tested, not the child it leads to, as that may
        // rightly be another child that joined the same row.
        if (toChild == m_parent_to_child.end()) {
            std::cout << "Program_Connection_Table::checkStuff() FAIL " << parentID << std::endl;
            Errors::handle("bad parent id", __LINE__, kSource);
            return;
        }
        int64_t mapped = -1;
        if (parentMapped && parentIdColumn >= 0 && i < m_join_rows.size()) {
            // The row the join used is accepted only if it exists and still holds the expected ID;
            // otherwise the ID map below decides.
            const int64_t used = m_join_rows[i];
            if (used >= 0 && static_cast<uint64_t>(used) < parent->row_count()
                && parent->getInt64(static_cast<size_t>(used), static_cast<size_t>(parentIdColumn)) == parentID)
                mapped = used;
        }
        if (mapped < 0) {
            auto row = parent->m_mapID.find(parentID);
            if (row == parent->m_mapID.end()) {
                Errors::handle("badness", __LINE__, kSource);
                return;
            }
            mapped = static_cast<int64_t>(row->second);
        }
        const auto r = static_cast<int32_t>(mapped);
        const double dx = pv->getEasting(r) - viewValue(cv->ColEasting, [&] { return cv->getEasting(k); });
        const double dy = pv->getNorthing(r) - viewValue(cv->ColNorthing, [&] { return cv->getNorthing(k); });
        if (std::fabs(dx) > 10 || std::fabs(dy) > 10)
            return;
        if (pv->getLine(r) != L) {
            Errors::handle("bad line", __LINE__, kSource);
            return;
        }
        // When the child lacks the column this side is -9999, which equals what merge() stored in
        // the rows it appended from that child.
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
    m_parent_lpi.clear();
    if (!parent || !child)
        return;
    m_table_name = parent->name();
    m_parent_lpi.reserve(parent->row_count());
    // Makes sure the parent has both coordinate columns before its view is taken. Apart from
    // columns, the parent is left as it is: no row is added or widened.
    parent->column_index(WG::Easting, DataType::Float64);
    parent->column_index(WG::Northing, DataType::Float64);

    prepParentLPI(parent);
    prepConflicts();

    auto cv = GeometryTable::instance(child);
    auto pv = GeometryTable::instance(parent);
    PointKeysAhead keys(*cv, m_line_shift, m_parent_lpi);
    for (uint64_t k = 0; k < child->row_count(); ++k) {
        const auto kr = static_cast<int32_t>(k);
        int64_t line = 0, point = 0, index = 0;
        keys.at(kr, line, point, index);
        const int64_t L = line + m_line_shift;
        // Nothing is put into the index during this walk, so the pointer stays valid, and the
        // parent view never falls behind the row count.
        const int64_t* found = m_parent_lpi.find(L, point, index);
        if (!found)
            continue;
        const auto pr = static_cast<int32_t>(*found);
        const double dx = pv->getEasting(pr) - viewValue(cv->ColEasting, [&] { return cv->getEasting(kr); });
        const double dy = pv->getNorthing(pr) - viewValue(cv->ColNorthing, [&] { return cv->getNorthing(kr); });
        // Once the limit is reached the walk still runs to the end but records no more, so the
        // table tells that there are conflicts, not how many.
        if ((std::fabs(dx) > 10 || std::fabs(dy) > 10) &&
            static_cast<int64_t>(m_conflicts->row_count()) < MaxTestConflicts)
            conflict_add(L, point, index, dx, dy);
    }
}

int64_t Program_Connection_Table::childFromParent(long parentID)
{
    // The conversions and this lookup take the mutex; merge() does not, so it must be finished
    // before other threads use the object.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto it = m_parent_to_child.find(parentID);
    if (it != m_parent_to_child.end())
        return it->second;
    Errors::handle("Bad parent ID", __LINE__, kSource);
    return -9999;
}

void Program_Connection_Table::convertID_ChildToParent(const std::shared_ptr<Gather>& gather)
{
    // Meant to run once on a gather: the header is overwritten in place, so a second call would
    // look up parent IDs as if they were child IDs.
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
        // With 120 listed traces and a count of 100, traces 0 to 99 are converted and the last 20
        // only have their ID copied.
        if (int(i) < count) {
            auto it = m_child_to_parent.find(trace.getHeader_Int64(slot));
            // An unmapped trace keeps its child ID and is only counted, so one report after the
            // loop covers the whole gather.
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
    // A table without the ID column returns 0, the same as one whose rows were all converted.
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
        // Only the first ten unmapped rows are printed in detail, so a badly matched table does
        // not flood the output; the total follows after the loop.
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
    // The mutex is recursive because the table overload called below locks it again on the same
    // thread.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    if (!manager)
        return;
    std::shared_ptr<Table> table;
    // The parent's name, kept by the merge, decides which of the manager's tables holds the IDs
    // that these maps translate.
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
    // The count of unmapped rows is not passed on here; it shows only in the printed totals.
    convertID_ChildToParent(table);
    // Lookups by merge ID go through the ID map: it is rebuilt on the new IDs.
    table->prepMapID();
}

} // namespace Velmora
