/*
 * Keeps named, typed columns over a common row count and does the work on them: checked cell
 * access, binary records, text import and export, derived tables, and transfers between tables
 * matched by ID. A column name is first turned into a position, by column_index, which adds a
 * missing column, or by column_indexIfValid, which does not; cells are then reached by row and
 * position. Matching by ID needs the map that prepMapID builds, and array copies of columns are
 * cached until a put drops them. Bad input is reported through Errors::handle and answered with a
 * fallback value.
 */
#include "Shared/Tables/Table.h"

#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Arrays/Array_I64_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Tables/GeometryTable.h"
#include "Shared/Tables/IColumn.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Map_Cascade.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Base/Tools_Strings.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <numeric>
#include <set>

namespace Velmora {

namespace {

const char* const kSource = "Shared/table";

// The three values are what the checked cell readers return after reporting a bad row or column.
// merge also writes the double one into the rows it adds, so a stored cell can hold the same
// number.
constexpr int32_t kBadInt = -999999;
constexpr float kBadFloat = -999999.0f;
constexpr double kBadDouble = -999999.0;

// The smallest Table record a column can take: its int32 type code and the fixed part of the
// smallest column record (magic, version, empty name, int64 count).
constexpr uint64_t kMinColumnRecord = 4 + 4 + 4 + 8 + 8;
// A read table may count this many rows whatever its columns hold.
constexpr uint64_t kRowsWithoutCells = uint64_t{1} << 20;

// How a derived table passes a cell of each column type (see the rule names at copyCell).
enum class CopyRule { IntegerFirst, FloatingFirst, OwnType, Exact };

// Int16 shares the int32 column and both float codes share the float column, so the class made can
// be wider than the type asked for. An unknown code gives null, and the caller decides what to do
// about it.
std::shared_ptr<IColumn> newColumn(const std::string& name, int32_t type)
{
    switch (type) {
    case DataType::Int32:
    case DataType::Int16:
        return std::make_shared<Column_Int32>(name);
    case DataType::Int64:
        return std::make_shared<Column_Int64>(name);
    case DataType::FloatIEEE:
    case DataType::FloatIBM:
        return std::make_shared<Column_Float>(name);
    case DataType::Float64:
        return std::make_shared<Column_Double>(name);
    case DataType::Text:
        return std::make_shared<Column_Text>(name);
    default:
        return nullptr;
    }
}

// The cells a column holds: its capacity, or its texts.
uint64_t cellCount(IColumn& column)
{
    if (auto* c = dynamic_cast<Column_Int32*>(&column))
        return c->m_capacity;
    if (auto* c = dynamic_cast<Column_Int64*>(&column))
        return c->m_capacity;
    if (auto* c = dynamic_cast<Column_Float*>(&column))
        return c->m_capacity;
    if (auto* c = dynamic_cast<Column_Double*>(&column))
        return c->m_capacity;
    if (auto* c = dynamic_cast<Column_Text*>(&column))
        return c->m_texts.size();
    // A column of another class counts as holding nothing, so it cannot support a large row count
    // when a record is read.
    return 0;
}

// Takes fewer codes than newColumn: Int16 and FloatIBM are not read from a record. They give null,
// which readColumns reports before it stops.
std::shared_ptr<IColumn> readColumn(const std::shared_ptr<Buffer>& buffer, int32_t type)
{
    switch (type) {
    case DataType::Int32:
        return std::make_shared<Column_Int32>(buffer);
    case DataType::Int64:
        return std::make_shared<Column_Int64>(buffer);
    case DataType::FloatIEEE:
        return std::make_shared<Column_Float>(buffer);
    case DataType::Float64:
        return std::make_shared<Column_Double>(buffer);
    case DataType::Text:
        return std::make_shared<Column_Text>(buffer);
    default:
        return nullptr;
    }
}

// One cell passed between two columns whose rows are known to be valid:
//   integer-first: 1, 3 as int64; 4, 6 as double
//   floating-first: 1, 3 as int64; 4, 6 as double
//   own type and exact: 3 as int64; 6 as double; 1 as int32; 4 as float
// A text cell always passes as text under every rule: its numeric reading would turn a name
// into "0" and lose it.
void copyCell(IColumn& from, uint64_t fromRow, IColumn& to, uint64_t toRow, int32_t type, CopyRule rule)
{
    if (type == DataType::Text) {
        to.putString(toRow, from.getString(fromRow));
        return;
    }
    // The first two rules lead to the same calls, with whole numbers passing as int64 and
    // fractions as double. The last two use the accessor of the cell's own type.
    switch (rule) {
    case CopyRule::IntegerFirst:
        if (type == DataType::Int32 || type == DataType::Int64)
            to.putInt64(toRow, from.getInt64(fromRow));
        else if (type == DataType::FloatIEEE || type == DataType::Float64)
            to.putDouble(toRow, from.getDouble(fromRow));
        return;
    case CopyRule::FloatingFirst:
        if (type == DataType::Int32 || type == DataType::Int64)
            to.putInt64(toRow, from.getInt64(fromRow));
        else if (type == DataType::FloatIEEE || type == DataType::Float64)
            to.putDouble(toRow, from.getDouble(fromRow));
        return;
    case CopyRule::OwnType:
    case CopyRule::Exact:
        if (type == DataType::Int64)
            to.putInt64(toRow, from.getInt64(fromRow));
        else if (type == DataType::Float64)
            to.putDouble(toRow, from.getDouble(fromRow));
        else if (type == DataType::Int32)
            to.putInt32(toRow, from.getInt32(fromRow));
        else if (type == DataType::FloatIEEE)
            to.putFloat(toRow, from.getFloat(fromRow));
        return;
    }
}

// Same-typed numeric columns: every copy rule passes their cells unchanged (int32 and int64
// through int64, float and double through double), so the cells are gathered directly.
template <class C>
bool gatherCells(IColumn& from, IColumn& to, const std::vector<uint64_t>& rows, uint64_t highestRow)
{
    // The casts give null unless both columns are of class C. A false result means that no cell
    // was copied, so the caller can go on to the next class or to the cell-by-cell path.
    auto* source = dynamic_cast<C*>(&from);
    auto* target = dynamic_cast<C*>(&to);
    if (!source || !target)
        return false;
    // Rows become reachable as the per-cell reads would; the target grows once. Where either
    // cannot grow, the cells take the per-cell path and its reports.
    if (!source->ensureRows(highestRow + 1, false) || !target->ensureRows(rows.size(), true))
        return false;
    // With rows {4, 1, 7} target cell 0 takes source cell 4, cell 1 takes 1 and cell 2 takes 7.
    // The source was made to hold 8 cells above, so the highest index is in reach.
    for (uint64_t i = 0; i < rows.size(); ++i)
        target->m_data[i] = source->m_data[rows[i]];
    return true;
}

// Fills the destination table, whose row count is rows.size(), with the given source rows:
// destination column pairs[k].second takes source column pairs[k].first. Columns are walked
// one at a time so that each destination column is written front to back.
void copyRows(Table& source, Table& target, const std::vector<std::pair<size_t, size_t>>& pairs,
              const std::vector<uint64_t>& rows, CopyRule rule)
{
    // Without rows max_element would return the end iterator, which must not be read, and
    // rows.size() - 1 further down would wrap to a huge number.
    if (rows.empty())
        return;
    const uint64_t highestRow = *std::max_element(rows.begin(), rows.end());
    for (const auto& pair : pairs) {
        IColumn& from = *source.m_columns[pair.first];
        IColumn& to = *target.m_columns[pair.second];
        const int32_t type = from.dataType();
        // The chain stops at the first class that fits both columns. Text columns, columns of
        // different types and columns that could not grow fall through to the loop below.
        if (type == to.dataType() &&
            (gatherCells<Column_Double>(from, to, rows, highestRow) ||
             gatherCells<Column_Int64>(from, to, rows, highestRow) ||
             gatherCells<Column_Int32>(from, to, rows, highestRow) ||
             gatherCells<Column_Float>(from, to, rows, highestRow)))
            continue;
        to.getString(rows.size() - 1); // one growth to the final size
        for (uint64_t i = 0; i < rows.size(); ++i)
            copyCell(from, rows[i], to, i, type, rule);
    }
}

// Every column of source paired with the column of the same position in target.
std::vector<std::pair<size_t, size_t>> samePositions(const Table& source)
{
    // Only right for a target whose columns were appended in the source's order, as
    // clone_justColumns does. A column added to the source after the target was made would have no
    // partner.
    std::vector<std::pair<size_t, size_t>> pairs;
    for (size_t c = 0; c < source.m_columns.size(); ++c)
        pairs.emplace_back(c, c);
    return pairs;
}

// The rows whose position lies inside (or outside) the polygon, as asked. The position columns
// are made when missing, as column_index does.
std::vector<uint64_t> polygonRows(Table& table, Polygon& polygon, bool inside, bool outside)
{
    const size_t ce = static_cast<size_t>(table.column_index(WG::Easting, DataType::Float64));
    const size_t cn = static_cast<size_t>(table.column_index(WG::Northing, DataType::Float64));
    std::vector<uint64_t> rows;
    for (uint64_t r = 0; r < table.m_rowCount; ++r) {
        const bool in = polygon.contains(table.getDouble(r, ce), table.getDouble(r, cn));
        // With both flags set every row is kept, and with neither set none is.
        if ((in && inside) || (!in && outside))
            rows.push_back(r);
    }
    return rows;
}

// A column's values in a vector, the column made (of the given type) when missing.
template <typename V, typename Cell>
void fillVector(Table& table, const std::string& name, int32_t type, std::vector<V>& values,
                Cell (Table::*get)(size_t, size_t))
{
    // Whatever the vector held is dropped first, so it ends with one value per row in row order.
    // The member function passed as get decides the type in which each cell is read.
    values.clear();
    const size_t c = static_cast<size_t>(table.column_index(name, type));
    values.reserve(table.m_rowCount);
    for (uint64_t r = 0; r < table.m_rowCount; ++r)
        values.push_back((table.*get)(r, c));
}

// The cached array of a column while it still has one value per row, else a fresh one from fill,
// which the cache then keeps.
template <typename Array>
std::shared_ptr<Array> cachedArray(Table& table, std::map<std::string, std::shared_ptr<Array>>& cache,
                                   const std::string& name, std::shared_ptr<Array> (Table::*fill)(const std::string&))
{
    // The key is the name as the caller spelled it, so two spellings of one column hold two
    // arrays; arrays_forget drops both. Only the length is compared here, and dropping an array
    // whose values were replaced is left to arrays_forget.
    auto it = cache.find(name);
    if (it != cache.end() && it->second && it->second->length() == table.m_rowCount)
        return it->second;
    auto array = (table.*fill)(name);
    cache[name] = array;
    return array;
}

// The other table's row of an ID, when its ID map holds it.
bool lookupID(const Table& table, int64_t id, uint64_t& row)
{
    // Silent on a miss and leaves row untouched, unlike getRow, which reports and answers 0. The
    // map is used as it stands, so the caller must have run prepMapID on that table.
    auto it = table.m_mapID.find(id);
    if (it == table.m_mapID.end())
        return false;
    row = it->second;
    return true;
}

} // namespace

// ================================================================================================
// Construction
// ================================================================================================

Table::Table(const std::string& name, size_t rows) : m_rowCount(rows), m_name(name) {}

// The name "Error" and the count 0 stay in place until the header has been read whole. Each early
// return therefore leaves an empty table under that name, and nothing is thrown.
Table::Table(const std::shared_ptr<Buffer>& buffer) : m_rowCount(0), m_name("Error")
{
    if (!buffer) {
        Errors::handle("bad buffer", __LINE__, kSource);
        return;
    }
    // Noted before the first read, because the last check of the constructor compares the reading
    // position with it.
    const uint64_t end = buffer->m_arrayLength;
    const int32_t magic = buffer->getInt32();
    if (magic != Magic) {
        Errors::handle("bad magic", __LINE__, kSource);
        std::cout << "Table::Table BAD MAGIC!!! " << magic << std::endl;
        return;
    }
    const int32_t version = buffer->getInt32();
    if (version != Version) {
        Errors::handle("bad version", __LINE__, kSource);
        std::cout << "Table::Table BAD VERSION!!! " << version << std::endl;
        return;
    }
    std::string name;
    if (!IColumn::read_text(*buffer, name)) {
        Errors::handle("bad length", __LINE__, kSource);
        return;
    }
    const int64_t rows = buffer->getInt64();
    if (rows < 0) {
        Errors::handle("bad length", __LINE__, kSource);
        return;
    }
    m_name = name;
    m_rowCount = static_cast<uint64_t>(rows);
    // Whichever way the columns end, the row count stays only when they carry it.
    const bool columnsReported = !readColumns(buffer);
    // Columns grow to the table's rows when first touched, so a row count far beyond every cell
    // the record holds would make each walk over the rows allocate or run on without end. Tables
    // written here hold their rows in their columns; small counts pass either way.
    uint64_t cells = kRowsWithoutCells;
    // The limit is the larger of 1048576 and the longest column. A record that claims 5000000 rows
    // while its longest column has 2000000 cells is refused, and one with 1000000 rows and no
    // columns passes.
    for (const auto& column : m_columns)
        cells = std::max(cells, cellCount(*column));
    if (m_rowCount > cells) {
        // A record whose columns already failed has said so once; the empty table follows quietly.
        if (!columnsReported)
            Errors::handle("bad length", __LINE__, kSource);
        // Name, count and columns are reset together, so a refused record looks the same to
        // callers as one whose header failed.
        m_name = "Error";
        m_rowCount = 0;
        m_columns.clear();
    }
    // Counts read past the end are zeros (no rows, no columns), so a cut record would read as a
    // smaller whole one: it is said.
    if (record_readPast(*buffer, end))
        Errors::handle("record ends early", __LINE__, kSource);
}

// Tests a record's header before a table is built from it, using offsets counted from the cursor.
// With a name of 4 bytes the row count lies at start + 20, the column count at start + 28 and the
// first column at start + 32. These offsets must follow the field order of serialize.
bool Table::record_countsFit(Buffer& buffer)
{
    const uint64_t start = buffer.m_position;
    if (record_bytesLeftAt(buffer, start) < 8 || buffer.getInt32(start) != Magic
        || buffer.getInt32(start + 4) != Version)
        return false;
    int64_t nameLength = 0;
    if (record_stringField(buffer, start + 8, nameLength) != RecordField::Fits)
        return false;
    // A negative length is taken as 0, because the cast to unsigned would turn it into an enormous
    // offset.
    const uint64_t at = start + 16 + static_cast<uint64_t>(std::max<int64_t>(nameLength, 0));
    if (record_bytesLeftAt(buffer, at) < 12)
        return false;
    const int64_t rows = buffer.getInt64(at);
    const int32_t count = buffer.getInt32(at + 8);
    const uint64_t left = record_bytesLeftAt(buffer, at + 12);
    // Above 1048576 rows the record must have at least one byte left per row: 2000000 rows with
    // 1000000 bytes left are refused. A smaller count passes here whatever follows.
    if (rows < 0 || (static_cast<uint64_t>(rows) > kRowsWithoutCells && static_cast<uint64_t>(rows) > left))
        return false;
    // A column takes at least 28 bytes, so 100 bytes left allow no more than 3 columns. Dividing
    // the bytes keeps the test free of a product that could overflow.
    return count >= 0 && static_cast<uint64_t>(count) <= left / kMinColumnRecord;
}

// The column part of a record: false once something was reported, keeping the columns read
// before it.
bool Table::readColumns(const std::shared_ptr<Buffer>& buffer)
{
    const int32_t count = buffer->getInt32();
    // The count is checked against the bytes that remain before the loop starts, so a damaged
    // count cannot set off a long run of failing reads.
    if (!record_fits(*buffer, count, kMinColumnRecord)) {
        Errors::handle("bad length", __LINE__, kSource);
        return false;
    }
    for (int32_t i = 0; i < count; ++i) {
        const int32_t type = buffer->getInt32();
        std::shared_ptr<IColumn> column = readColumn(buffer, type);
        if (!column) {
            // No length tells how far to skip an unknown column, so the rest cannot be read.
            Errors::handle("Bad data type", __LINE__, kSource);
            return false;
        }
        // A column that could not read itself has reported and left the cursor somewhere in
        // its record; what follows cannot be trusted.
        if (!column->m_readOk)
            return false;
        // Only a column that was read whole gets this far. When a later one fails, the list is
        // shorter but each entry in it can be used.
        m_columns.push_back(column);
    }
    return true;
}

Table::~Table() = default;

std::shared_ptr<Table> Table::instance(const std::string& name, size_t rows)
{
    return std::make_shared<Table>(name, rows);
}

std::shared_ptr<Table> Table::instance(const std::shared_ptr<Buffer>& buffer)
{
    return std::make_shared<Table>(buffer);
}

int32_t Table::prep_convenience()
{
    // Columns that are missing are created here, so the call can change the table. The stored
    // positions hold only as long as no column in front of them is dropped, because column_drop
    // moves the later ones down.
    m_colID = static_cast<int32_t>(column_index(m_name + "ID", DataType::Int64));
    m_colLineNumber = static_cast<int32_t>(column_index(WG::LineNumber, DataType::Int64));
    m_colPointNumber = static_cast<int32_t>(column_index(WG::PointNumber, DataType::Int64));
    m_colPointIndex = static_cast<int32_t>(column_index(WG::PointIndex, DataType::Int64));
    m_colEasting = static_cast<int32_t>(column_index(WG::Easting, DataType::Float64));
    m_colNorthing = static_cast<int32_t>(column_index(WG::Northing, DataType::Float64));
    m_colElevation = static_cast<int32_t>(column_index(WG::Elevation, DataType::Float64));
    m_colDepth = static_cast<int32_t>(column_index(WG::Depth, DataType::Float64));
    m_colWaterDepth = static_cast<int32_t>(column_index(WG::WaterDepth, DataType::Float64));
    return m_colWaterDepth;
}

// ================================================================================================
// Column lookup
// ================================================================================================

int64_t Table::column_index(const std::string& name, int32_t type)
{
    // Looking up a name this way adds the column when it is missing, so code that must not change
    // the table uses column_indexIfValid. The type counts only for a new column; one that exists
    // keeps its own.
    return column_find_or_make(name, type, m_rowCount);
}

int64_t Table::column_find_or_make(const std::string& name, int32_t type, uint64_t zeroRows)
{
    // The search runs from the front and ignores case. When several columns match, the first is
    // the one found, here and in column_indexIfValid.
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (Tools_Strings::compareIgnoreCase(m_columns[c]->m_name, name))
            return static_cast<int64_t>(c);

    std::shared_ptr<IColumn> column = newColumn(name, type);
    if (!column) {
        // After the report a text column takes the place of the unknown type, so the returned
        // index refers to a real column in every case.
        Errors::handle("Bad data type", __LINE__, kSource);
        column = std::make_shared<Column_Text>(name);
    }
    m_columns.push_back(column);

    // A new numeric column reads 0 in every row of the table, not the missing-value marker.
    const int32_t made = column->dataType();
    // The four numeric codes are the ones listed at copyCell. column_index passes the table's row
    // count as zeroRows, while runPut passes 0 when its values will cover all rows anyway.
    if (made == 1 || made == 3 || made == 4 || made == 6)
        column->clearRun(zeroRows);
    return static_cast<int64_t>(m_columns.size() - 1);
}

int64_t Table::column_index_ignore_case(const std::string& name, int32_t type)
{
    // Case is already ignored by the common lookup, so both names lead to the same result.
    return column_index(name, type);
}

int32_t Table::column_indexIfValid(const std::string& name, int32_t fallback) const
{
    // Never adds a column. Callers in this document pass -1, NoIndex or a number beyond all
    // columns as the fallback, and test the answer or hand it to the _ifValid readers.
    for (size_t c = 0; c < m_columns.size(); ++c)
        if (Tools_Strings::compareIgnoreCase(m_columns[c]->m_name, name))
            return static_cast<int32_t>(c);
    return fallback;
}

bool Table::column_exists(const std::string& name) const
{
    return column_indexIfValid(name, -1) >= 0;
}

bool Table::column_exists_ignore_case(const std::string& name) const
{
    return column_exists(name);
}

int32_t Table::column_datatype(const std::string& name) const
{
    const int32_t c = column_indexIfValid(name, -1);
    // A missing column is described as a double. clone_columns and merge_column use this answer as
    // the type of the column they then create.
    return c < 0 ? DataType::Float64 : m_columns[c]->dataType();
}

int32_t Table::column_datatype(size_t index) const
{
    if (index >= m_columns.size()) {
        Errors::handle("bad col", __LINE__, kSource);
        return 1;
    }
    return m_columns[index]->dataType();
}

std::string Table::column_name(size_t index) const
{
    if (index >= m_columns.size()) {
        Errors::handle("bad col", __LINE__, kSource);
        return "Error";
    }
    return m_columns[index]->m_name;
}

std::shared_ptr<IColumn> Table::column_get(size_t index) const
{
    if (index >= m_columns.size()) {
        Errors::handle("bad col", __LINE__, kSource);
        return nullptr;
    }
    return m_columns[index];
}

std::vector<std::string> Table::column_names() const
{
    std::vector<std::string> names;
    names.reserve(m_columns.size());
    for (const auto& column : m_columns)
        names.push_back(column->m_name);
    // The names come sorted by spelling and not by position, so an index into this list is not a
    // column index.
    std::sort(names.begin(), names.end());
    return names;
}

// ================================================================================================
// Column management
// ================================================================================================

bool Table::column_rename(const std::string& from, const std::string& to)
{
    const int32_t c = column_indexIfValid(from, -1);
    if (c < 0)
        return false;
    // The column stays where it is, so positions taken earlier remain right and only lookups by
    // name change.
    m_columns[c]->m_name = to;
    // Arrays cached under either name no longer show that column.
    arrays_forget(from);
    arrays_forget(to);
    return true;
}

bool Table::column_drop(const std::string& name)
{
    const int32_t c = column_indexIfValid(name, -1);
    if (c < 0)
        return false;
    // Later columns move down by one: after dropping column 2 of 5, the old column 3 is found at
    // 2. Indices held by a caller, or stored by prep_convenience, have to be looked up again.
    m_columns.erase(m_columns.begin() + c);
    arrays_forget(name);
    return true;
}

void Table::column_insert(const std::shared_ptr<IColumn>& column)
{
    if (!column)
        return;
    // A column of the same name is replaced, and the new one goes to the end instead of into the
    // old position.
    column_drop(column->m_name);
    // column_drop returns early when there is no such column and then leaves the caches alone, so
    // the arrays of that name are dropped here in either case.
    arrays_forget(column->m_name);
    m_columns.push_back(column);
}

void Table::column_deleteWithPrefix(const std::string& prefix)
{
    // Walking from the back means an erase moves only columns that were already visited. The test
    // comes before the decrement, so three columns are visited as 2, 1, 0 and the unsigned counter
    // does not wrap inside the body.
    for (size_t c = m_columns.size(); c-- > 0;)
        if (Tools_Strings::startsWith(m_columns[c]->m_name, prefix)) {
            // The name belongs to the column, so the cached arrays are dropped while the column
            // still exists.
            arrays_forget(m_columns[c]->m_name);
            m_columns.erase(m_columns.begin() + static_cast<std::ptrdiff_t>(c));
        }
}

bool Table::column_drop_prefix(const std::string& prefix)
{
    // The loop runs over a copy of the names, so dropping columns does not disturb it. The result
    // is true even when no name had the prefix.
    for (const auto& name : column_names())
        if (Tools_Strings::startsWith(name, prefix))
            column_drop(name);
    return true;
}

void Table::column_convert_to_standard_name()
{
    for (const auto& column : m_columns)
        column->convert_to_standard_name();
}

bool Table::confirmGeometryColumns()
{
    bool created = false;
    if (!column_exists(WG::Polarity)) {
        column_clearint(WG::Polarity, 1);
        created = true;
    }
    if (!column_exists(WG::GeometryError_Distance)) {
        column_cleardouble(WG::GeometryError_Distance, 0.0);
        created = true;
    }
    if (!column_exists(WG::GeometryError_Azimuth)) {
        column_cleardouble(WG::GeometryError_Azimuth, 0.0);
        created = true;
    }
    // The initial position is copied once. Later calls find the column and leave it, so it keeps
    // the values of the first call even after Easting has changed. A missing source column is
    // created by the copy and gives zeros.
    if (!column_exists(WG::Easting_Initial)) {
        column_copydouble(WG::Easting, WG::Easting_Initial);
        created = true;
    }
    if (!column_exists(WG::Northing_Initial)) {
        column_copydouble(WG::Northing, WG::Northing_Initial);
        created = true;
    }
    if (!column_exists(WG::Elevation_Initial)) {
        column_copydouble(WG::Elevation, WG::Elevation_Initial);
        created = true;
    }
    return created;
}

bool Table::polarity_confirm_exists()
{
    if (column_exists(WG::Polarity))
        return false;
    // Every row starts at 1, the value that polarity_flip_id turns into -1. A true result tells
    // the caller that the column was added just now.
    column_clearint(WG::Polarity, 1);
    return true;
}

// ================================================================================================
// Cell access
// ================================================================================================

// The column test comes first, then the row test; each reports and makes the caller return
// its fallback.
#define QUANDOR_TABLE_CELL_CHECK(fallback)                                                         \
    if (col >= m_columns.size()) {                                                                 \
        Errors::handle("bad col", __LINE__, kSource);                                              \
        return fallback;                                                                           \
    }                                                                                              \
    if (row >= m_rowCount) {                                                                       \
        Errors::handle("bad row", __LINE__, kSource);                                              \
        return fallback;                                                                           \
    }

void Table::putString(size_t row, size_t col, const std::string& text)
{
    // With an empty argument the macro expands to a plain return, which suits the writers because
    // they have no value to give back.
    QUANDOR_TABLE_CELL_CHECK()
    m_columns[col]->putString(row, text);
}

std::string Table::getString(size_t row, size_t col)
{
    QUANDOR_TABLE_CELL_CHECK("Error")
    return m_columns[col]->getString(row);
}

void Table::putInt32(size_t row, size_t col, int32_t value)
{
    // The report alone names neither the index nor the number of columns, so both are printed
    // before the check returns.
    if (col >= m_columns.size())
        std::cout << "Table::putInt32 BAD COL " << col << " " << m_columns.size() << std::endl;
    QUANDOR_TABLE_CELL_CHECK()
    m_columns[col]->putInt32(row, value);
}

int32_t Table::getInt32(size_t row, size_t col)
{
    QUANDOR_TABLE_CELL_CHECK(kBadInt)
    return m_columns[col]->getInt32(row);
}

void Table::putInt64(size_t row, size_t col, int64_t value)
{
    QUANDOR_TABLE_CELL_CHECK()
    m_columns[col]->putInt64(row, value);
}

int64_t Table::getInt64(size_t row, size_t col)
{
    QUANDOR_TABLE_CELL_CHECK(kBadInt)
    return m_columns[col]->getInt64(row);
}

void Table::putFloat(size_t row, size_t col, float value)
{
    QUANDOR_TABLE_CELL_CHECK()
    m_columns[col]->putFloat(row, value);
}

float Table::getFloat(size_t row, size_t col)
{
    QUANDOR_TABLE_CELL_CHECK(kBadFloat)
    return m_columns[col]->getFloat(row);
}

void Table::putDouble(size_t row, size_t col, double value)
{
    QUANDOR_TABLE_CELL_CHECK()
    m_columns[col]->putDouble(row, value);
}

double Table::getDouble(size_t row, size_t col)
{
    QUANDOR_TABLE_CELL_CHECK(kBadDouble)
    return m_columns[col]->getDouble(row);
}

void Table::addFloat(size_t row, size_t col, float value)
{
    QUANDOR_TABLE_CELL_CHECK()
    IColumn& column = *m_columns[col];
    // The old value is read as a float and the sum is formed as a float, so about seven digits
    // survive even in a column of doubles. addDouble does the same in double precision.
    column.putFloat(row, column.getFloat(row) + value);
}

void Table::addDouble(size_t row, size_t col, double value)
{
    QUANDOR_TABLE_CELL_CHECK()
    IColumn& column = *m_columns[col];
    column.putDouble(row, column.getDouble(row) + value);
}

#undef QUANDOR_TABLE_CELL_CHECK

int32_t Table::getInt32_ifValid(size_t row, size_t col, int32_t fallback)
{
    // Out-of-range positions are answered without a report. A negative index becomes a huge number
    // when it is converted to size_t and so takes the fallback, which lets callers pass on the
    // result of a failed lookup.
    if (col >= m_columns.size() || row >= m_rowCount)
        return fallback;
    return m_columns[col]->getInt32(row);
}

double Table::getDouble_ifValid(size_t row, size_t col, double fallback)
{
    if (col >= m_columns.size() || row >= m_rowCount)
        return fallback;
    return m_columns[col]->getDouble(row);
}

// ================================================================================================
// Record
// ================================================================================================

uint64_t Table::recordLength() const
{
    // Magic, version, name, row count and column count, then a type code of 4 bytes and the
    // column's own record for each column. This has to match what serialize writes, since
    // serialize reserves its space from it.
    uint64_t length = 4 + 4 + Buffer::sizeof_string(m_name) + 8 + 4;
    for (const auto& column : m_columns)
        length += 4 + column->recordLength();
    return length;
}

void Table::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("bad buffer", __LINE__, kSource);
        return;
    }
    // Room for the whole record at once: growing step by step would copy and clear large
    // tables several times over and leave up to half the allocation unused.
    buffer->setMinimumLength(buffer->m_position + recordLength());

    // The order of these fields is the file format. The reading constructor, record_countsFit and
    // recordLength all follow it, so a change here has to be made in each of them.
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putStdString(m_name);
    buffer->putInt64(static_cast<int64_t>(m_rowCount));
    buffer->putInt32(static_cast<int32_t>(m_columns.size()));
    for (const auto& column : m_columns) {
        buffer->putInt32(column->dataType());
        column->serialize(buffer);
    }
}

// ================================================================================================
// Column-wide operations
// ================================================================================================

void Table::column_cleardouble(const std::string& name, double value)
{
    // The column is made when the name is new, so clearing also serves to add a column with a
    // starting value, as confirmGeometryColumns does. An existing column keeps its type and takes
    // the value through putDouble.
    const size_t c = static_cast<size_t>(column_index(name, DataType::Float64));
    for (uint64_t r = 0; r < m_rowCount; ++r)
        putDouble(r, c, value);
}

void Table::column_clearint(const std::string& name, int32_t value)
{
    const size_t c = static_cast<size_t>(column_index(name, DataType::Int32));
    for (uint64_t r = 0; r < m_rowCount; ++r)
        putInt32(r, c, value);
}

void Table::column_copydouble(const std::string& from, const std::string& to)
{
    // Both columns are made when missing. Copying from a name the table lacks therefore adds that
    // column too and fills the target with zeros.
    const size_t a = static_cast<size_t>(column_index(from, DataType::Float64));
    const size_t b = static_cast<size_t>(column_index(to, DataType::Float64));
    for (uint64_t r = 0; r < m_rowCount; ++r)
        putDouble(r, b, getDouble(r, a));
}

void Table::column_copydouble_row(const std::string& from, const std::string& to, size_t row)
{
    const size_t a = static_cast<size_t>(column_index(from, DataType::Float64));
    const size_t b = static_cast<size_t>(column_index(to, DataType::Float64));
    // The cell methods test the row. A row beyond the table is reported by the read and again by
    // the write, and no cell changes.
    putDouble(row, b, getDouble(row, a));
}

void Table::column_copyint32(const std::string& from, const std::string& to)
{
    const size_t a = static_cast<size_t>(column_index(from, DataType::Int32));
    const size_t b = static_cast<size_t>(column_index(to, DataType::Int32));
    for (uint64_t r = 0; r < m_rowCount; ++r)
        putInt32(r, b, getInt32(r, a));
}

void Table::column_copyint64(const std::string& from, const std::string& to)
{
    const size_t a = static_cast<size_t>(column_index(from, DataType::Int64));
    const size_t b = static_cast<size_t>(column_index(to, DataType::Int64));
    // Reading and writing as int64 keeps whole numbers beyond the int32 range, which
    // column_copyint32 cannot carry.
    for (uint64_t r = 0; r < m_rowCount; ++r)
        putInt64(r, b, getInt64(r, a));
}

void Table::column_shiftdouble(const std::string& name, double shift)
{
    const size_t c = static_cast<size_t>(column_index(name, DataType::Float64));
    for (uint64_t r = 0; r < m_rowCount; ++r)
        putDouble(r, c, getDouble(r, c) + shift);
}

void Table::column_shiftint(const std::string& name, int32_t shift)
{
    const size_t c = static_cast<size_t>(column_index(name, DataType::Int32));
    for (uint64_t r = 0; r < m_rowCount; ++r) {
        // Two's-complement wrap, done unsigned so that the overflow is defined.
        const uint32_t sum = static_cast<uint32_t>(getInt32(r, c)) + static_cast<uint32_t>(shift);
        // A cell of 2147483647 shifted by 1 becomes -2147483648.
        putInt32(r, c, static_cast<int32_t>(sum));
    }
}

void Table::column_clip(const std::string& name, double minimum, double maximum, double value)
{
    const int32_t c = column_indexIfValid(name, -1);
    if (c < 0)
        return;
    for (uint64_t r = 0; r < m_rowCount; ++r) {
        const double v = getDouble(r, c);
        // A value outside the limits is replaced by the given value and not by the nearer limit.
        // With limits 0 and 10 and the value -9999, a cell of 12 becomes -9999 while 10 stays. NaN
        // fails both comparisons and stays as well.
        if (v < minimum || v > maximum)
            putDouble(r, c, value);
    }
}

void Table::column_print(const std::string& name, int32_t count)
{
    const size_t c = static_cast<size_t>(column_index(name, DataType::Float64));
    bool beyond = false;
    // The loop runs to the count asked for, not to the end of the table, and prints -999999 for
    // rows beyond it. A count of 0 or less prints nothing.
    for (int32_t r = 0; r < count; ++r) {
        double v = kBadDouble;
        if (static_cast<uint64_t>(r) < m_rowCount)
            v = getDouble(r, c);
        else
            beyond = true;
        std::cout << "Table::column_print " << " name " << name << " r " << r << " v " << v << std::endl;
    }
    // One report for the whole run of missing rows, not one per row.
    if (beyond)
        Errors::handle("bad row", __LINE__, kSource);
}

// ================================================================================================
// ID and line-point-index lookups
// ================================================================================================

namespace {

// Of the rows whose ID an earlier row holds, the first one, with that earlier row: the pair a
// user looks for first in the file.
struct RepeatedID {
    int64_t id = 0;
    uint64_t first = 0;
    uint64_t again = 0;
};

// Sorting by ID and then row puts equal IDs side by side with their earliest rows first. For the
// IDs 7, 5, 7, 5 the sorted pairs are (5,1), (5,3), (7,0), (7,2). ID 5 repeats at row 3 and ID 7
// already at row 2, so the answer is ID 7 with rows 0 and 2.
RepeatedID firstRepeat(IColumn& column, uint64_t rows)
{
    std::vector<std::pair<int64_t, uint64_t>> pairs(rows);
    for (uint64_t r = 0; r < rows; ++r)
        pairs[r] = {column.getInt64(r), r};
    std::sort(pairs.begin(), pairs.end());
    // The number of rows is larger than any row index, so the first repeat found is always taken
    // and later ones must beat it.
    RepeatedID found{0, 0, rows};
    for (size_t i = 1; i < pairs.size(); ++i) {
        // Sorted by (ID, row): the first pair of a run holds the ID's first row.
        if (pairs[i].first != pairs[i - 1].first || (i >= 2 && pairs[i - 2].first == pairs[i].first))
            continue;
        if (pairs[i].second < found.again)
            found = {pairs[i].first, pairs[i - 1].second, pairs[i].second};
    }
    return found;
}

} // namespace

Table::MapIDOutcome Table::mapID_build()
{
    // The old map goes first, so each way out other than Mapped leaves the table without an ID
    // lookup instead of with an outdated one.
    m_mapID.clear();
    const std::string idName = m_name + "ID";
    const int32_t c = column_indexIfValid(idName, -1);
    if (c < 0) {
        std::cout << "Table::prepMapID() ERROR " << m_name << "  " << idName << std::endl;
        // Forgetting the last refusal means that a repeat found after this is reported again, even
        // if it reads the same.
        m_mapIDRefusal.clear();
        return MapIDOutcome::NoColumn;
    }
    IColumn& column = *m_columns[c];
    // The (ID, row) pairs sorted are the map.
    std::vector<std::pair<int64_t, uint64_t>> pairs(m_rowCount);
    for (uint64_t r = 0; r < m_rowCount; ++r)
        pairs[r] = {column.getInt64(r), r};
    m_mapID.assign_stored(std::move(pairs));
    // Equal IDs share one entry, so a map smaller than the table shows that some ID repeats. A
    // table with an ID column and no rows counts as mapped, since both sizes are 0.
    if (m_mapID.size() == m_rowCount) {
        m_mapIDRefusal.clear();
        return MapIDOutcome::Mapped;
    }

    // A repeated ID: no row can be told for it, so there is no lookup at all, and the caller that
    // opened the table refuses it.
    std::cout << "Table::prepMapID() ERROR " << " m_mapID.size() " << m_mapID.size() << " row_count() " << m_rowCount
              << " colName " << idName << std::endl;
    for (uint64_t r = 0; r < 10 && r < m_rowCount; ++r)
        std::cout << "Table::prepMapID() " << " r " << r << " id " << column.getInt64(r) << std::endl;
    m_mapID.clear();
    const RepeatedID repeat = firstRepeat(column, m_rowCount);
    const std::string refusal = "table " + m_name + " repeats " + idName + " " + std::to_string(repeat.id)
                                + " (rows " + std::to_string(repeat.first) + " and " + std::to_string(repeat.again)
                                + ")";
    // Once per table and repeat: callers that rebuild the map per gather must not reach the
    // report limit on one bad table.
    if (refusal != m_mapIDRefusal)
        Errors::handle("mismatch: " + refusal, __LINE__, kSource);
    m_mapIDRefusal = refusal;
    return MapIDOutcome::Repeated;
}

bool Table::prepMapID()
{
    // False stands for a missing ID column as well as for a repeated ID. prepMapID_checked is the
    // one that tells them apart.
    return mapID_build() == MapIDOutcome::Mapped;
}

bool Table::prepMapID_checked(std::string& refusal)
{
    refusal.clear();
    // A table without an ID column passes, so true does not promise that there is a map. The
    // refusal text is set only together with a false result.
    if (mapID_build() != MapIDOutcome::Repeated)
        return true;
    refusal = m_mapIDRefusal;
    return false;
}

int64_t Table::getRow(int64_t id)
{
    // The map is used as it stands and never built here. Without an earlier prepMapID every ID is
    // reported as bad.
    auto it = m_mapID.find(id);
    if (it != m_mapID.end())
        return static_cast<int64_t>(it->second);
    Errors::handle("Bad ID", __LINE__, kSource);
    std::cout << "Table::getRow BAD ID " << id << std::endl;
    // Row 0 is a real row: callers that ignore the report read it.
    return 0;
}

void Table::putDouble(int64_t id, const std::string& column, double value)
{
    // An unknown ID causes one rebuild of the map, which picks up rows added since the last one.
    // The rebuild walks the whole table, so many writes to IDs that do not exist are slow.
    if (m_mapID.find(id) == m_mapID.end()) {
        prepMapID();
        if (m_mapID.empty())
            return;
    }
    // The ID is looked up again after the rebuild, because getRow answers 0 for an unknown ID and
    // the value would end up in the first row.
    if (m_mapID.find(id) == m_mapID.end())
        return;
    // Without this test column_index would add the unknown column, filled with zeros, for the sake
    // of a single cell.
    if (!column_exists(column))
        return;
    putDouble(static_cast<size_t>(getRow(id)), static_cast<size_t>(column_index(column, DataType::Float64)), value);
}

void Table::lpi_prep()
{
    // An empty map is set before anything can fail. The lookups below build only when the pointer
    // is null, so missing columns or a repeated triple are worked out once and not on every call.
    // Rows added or changed later are not seen until this is called again.
    m_mapLPI = std::make_shared<Map_Cascade_3>();
    const int32_t cl = column_indexIfValid(WG::LineNumber, NoIndex);
    const int32_t cp = column_indexIfValid(WG::PointNumber, NoIndex);
    const int32_t ci = column_indexIfValid(WG::PointIndex, NoIndex);
    if (cl < 0 || cp < 0 || ci < 0)
        return;
    for (uint64_t r = 0; r < m_rowCount; ++r) {
        const int64_t line = getInt64(r, cl);
        const int64_t point = getInt64(r, cp);
        const int64_t index = getInt64(r, ci);
        if (m_mapLPI->contains(line, point, index)) {
            // A repeated triple would make the lookup ambiguous: there is none at all.
            m_mapLPI = std::make_shared<Map_Cascade_3>();
            return;
        }
        m_mapLPI->put(line, point, index, static_cast<int64_t>(r));
    }
}

bool Table::lpi_valid()
{
    if (!m_mapLPI)
        lpi_prep();
    // False covers three cases: missing columns, a repeated triple and a table without rows.
    return m_mapLPI->count() > 0;
}

bool Table::lpi_exists(int64_t line, int64_t point, int64_t index)
{
    if (!m_mapLPI)
        lpi_prep();
    return m_mapLPI->contains(line, point, index);
}

int64_t Table::lpi_get(int64_t line, int64_t point, int64_t index)
{
    if (!m_mapLPI)
        lpi_prep();
    // The answer for a triple that is not in the map is whatever Map_Cascade_3 gives, so callers
    // that need certainty ask lpi_exists first.
    return m_mapLPI->get(line, point, index);
}

// ================================================================================================
// Whole-column transfers
// ================================================================================================

void Table::column_fill_vector_int32(const std::string& name, std::vector<int>& values)
{
    fillVector(*this, name, DataType::Int32, values, &Table::getInt32);
}

void Table::column_fill_vector_int64(const std::string& name, std::vector<long>& values)
{
    fillVector(*this, name, DataType::Int64, values, &Table::getInt64);
}

void Table::column_fill_vector_float(const std::string& name, std::vector<float>& values)
{
    fillVector(*this, name, DataType::FloatIEEE, values, &Table::getFloat);
}

void Table::column_fill_vector_double(const std::string& name, std::vector<double>& values)
{
    fillVector(*this, name, DataType::Float64, values, &Table::getDouble);
}

// The fill step: an array of exactly row-count values (the class's minimum array of zeros for a
// table without rows), so that a get followed by a put of the same array never grows the table.
std::shared_ptr<Array_I32_1D> Table::array_int32_fill(const std::string& name)
{
    // The lookup comes before the test for an empty table, so the column is created even when
    // there are no rows to read.
    IColumn& column = *m_columns[static_cast<size_t>(column_index(name, DataType::Int32))];
    const uint64_t n = m_rowCount;
    auto array = Array_I32_1D::instance(n);
    if (n == 0)
        return array;
    if (array->length() == n) {
        column.getRun(array->data(), n);
        return array;
    }
    // Fewer rows than the array's minimum length: the array is cut to exactly n.
    std::vector<int32_t> values(n);
    column.getRun(values.data(), n);
    array->insertArray(n, values.data());
    return array;
}

std::shared_ptr<Array_I64_1D> Table::array_int64_fill(const std::string& name)
{
    IColumn& column = *m_columns[static_cast<size_t>(column_index(name, DataType::Int64))];
    const uint64_t n = m_rowCount;
    auto array = std::make_shared<Array_I64_1D>(n);
    if (n == 0)
        return array;
    if (array->length() == n) {
        column.getRun(array->data(), n);
        return array;
    }
    std::vector<int64_t> values(n);
    column.getRun(values.data(), n);
    array->insertArray(n, values.data());
    return array;
}

std::shared_ptr<Array_Float_1D> Table::array_float32_fill(const std::string& name)
{
    IColumn& column = *m_columns[static_cast<size_t>(column_index(name, DataType::FloatIEEE))];
    const uint64_t n = m_rowCount;
    auto array = Array_Float_1D::instance(n);
    if (n == 0) {
        array->clear(0.0f);
        return array;
    }
    // Every cell is written next, so an array already of length n needs no clearing.
    if (array->length() != n)
        array->confirm_length(n);
    column.getRun(array->data(), n);
    // The values were written through the raw pointer, past the array's own methods, so its stored
    // range is marked as out of date.
    array->m_rangeStale = true;
    return array;
}

std::shared_ptr<Array_Double_1D> Table::array_float64_fill(const std::string& name)
{
    IColumn& column = *m_columns[static_cast<size_t>(column_index(name, DataType::Float64))];
    const uint64_t n = m_rowCount;
    auto array = Array_Double_1D::instance(n);
    if (n == 0)
        return array;
    if (array->length() != n)
        array->confirm_length(n);
    column.getRun(array->data(), n);
    array->m_rangeStale = true;
    return array;
}

std::shared_ptr<Array_I32_1D> Table::array_int32_get(const std::string& name)
{
    // The caller receives the cached object itself. Two calls with the same name share one array,
    // and changes made to it reach the column only when the array is put back.
    return cachedArray(*this, m_arrays_int32, name, &Table::array_int32_fill);
}

std::shared_ptr<Array_I64_1D> Table::array_int64_get(const std::string& name)
{
    return cachedArray(*this, m_arrays_int64, name, &Table::array_int64_fill);
}

std::shared_ptr<Array_Float_1D> Table::array_float32_get(const std::string& name)
{
    return cachedArray(*this, m_arrays_float32, name, &Table::array_float32_fill);
}

std::shared_ptr<Array_Double_1D> Table::array_float64_get(const std::string& name)
{
    return cachedArray(*this, m_arrays_float64, name, &Table::array_float64_fill);
}

// A put makes every cached array of that column stale; dropping them lets the next get read
// what was put. Names are matched as the column lookup matches them.
void Table::arrays_forget(const std::string& name)
{
    // One column can be cached in several number types, so all four maps are searched. Erasing
    // gives the next iterator, which keeps the loop valid. An array a caller still holds lives on,
    // and only the cache lets go of it.
    auto forget = [&name](auto& cache) {
        for (auto it = cache.begin(); it != cache.end();) {
            if (Tools_Strings::compareIgnoreCase(it->first, name))
                it = cache.erase(it);
            else
                ++it;
        }
    };
    forget(m_arrays_int32);
    forget(m_arrays_int64);
    forget(m_arrays_float32);
    forget(m_arrays_float64);
}

template <typename Array>
void Table::arrayPut(const std::string& name, int32_t type, const std::shared_ptr<Array>& array)
{
    if (!array)
        return;
    runPut(name, type, array->m_data, array->length());
}

template <typename T>
void Table::runPut(const std::string& name, int32_t type, const T* values, uint64_t count)
{
    if (!values)
        return;
    // A new column needs its zeros only in rows beyond the run: the run's rows are written next.
    const uint64_t zeroRows = m_rowCount > count ? m_rowCount : 0;
    IColumn& column = *m_columns[static_cast<size_t>(column_find_or_make(name, type, zeroRows))];
    // The row count only grows. Putting 100 values into a table of 40 rows makes it 100 rows,
    // while putting 10 values leaves it at 40. Rows 10 to 39 then keep their old values, or read 0
    // if the column is new.
    m_rowCount = std::max(m_rowCount, count);
    column.putRun(values, count);
    // Only the cached arrays are dropped. The ID map and the line-point-index map stay as they
    // were built, so after putting IDs or line and point numbers they have to be prepared again.
    arrays_forget(name);
}

void Table::column_put_run(const std::string& name, const int32_t* values, uint64_t count)
{
    runPut(name, DataType::Int32, values, count);
}

void Table::column_put_run(const std::string& name, const int64_t* values, uint64_t count)
{
    runPut(name, DataType::Int64, values, count);
}

void Table::column_put_run(const std::string& name, const float* values, uint64_t count)
{
    runPut(name, DataType::FloatIEEE, values, count);
}

void Table::column_put_run(const std::string& name, const double* values, uint64_t count)
{
    runPut(name, DataType::Float64, values, count);
}

void Table::array_int32_put(const std::string& name, const std::shared_ptr<Array_I32_1D>& array)
{
    arrayPut(name, DataType::Int32, array);
}

void Table::array_int64_put(const std::string& name, const std::shared_ptr<Array_I64_1D>& array)
{
    arrayPut(name, DataType::Int64, array);
}

void Table::array_float32_put(const std::string& name, const std::shared_ptr<Array_Float_1D>& array)
{
    arrayPut(name, DataType::FloatIEEE, array);
}

void Table::array_float64_put(const std::string& name, const std::shared_ptr<Array_Double_1D>& array)
{
    arrayPut(name, DataType::Float64, array);
}

void Table::setColumn_Int32(const std::string& name, int32_t value)
{
    const size_t c = static_cast<size_t>(column_index(name, DataType::Int32));
    for (uint64_t r = 0; r < m_rowCount; ++r)
        putInt32(r, c, value);
}

void Table::setColumn_Int64(const std::string& name, int64_t value)
{
    const size_t c = static_cast<size_t>(column_index(name, DataType::Int64));
    for (uint64_t r = 0; r < m_rowCount; ++r)
        putInt64(r, c, value);
}

void Table::setColumn_Float(const std::string& name, float value)
{
    const size_t c = static_cast<size_t>(column_index(name, DataType::FloatIEEE));
    for (uint64_t r = 0; r < m_rowCount; ++r)
        putFloat(r, c, value);
}

void Table::setColumn_Double(const std::string& name, double value)
{
    const size_t c = static_cast<size_t>(column_index(name, DataType::Float64));
    for (uint64_t r = 0; r < m_rowCount; ++r)
        putDouble(r, c, value);
}

void Table::column_add_float_array(const std::string& name, const float* values)
{
    // The pointer carries no length, so the caller must supply at least one float for each row of
    // the table. An unknown column is left alone and not created.
    if (!values || !column_exists(name))
        return;
    const size_t c = static_cast<size_t>(column_index(name, DataType::Float64));
    for (uint64_t r = 0; r < m_rowCount; ++r)
        addDouble(r, c, static_cast<double>(values[r]));
}

void Table::column_addcolumn(const std::string& name, const std::shared_ptr<Table>& other)
{
    // Rows are matched by position here, so row 5 takes the other table's row 5 whatever their IDs
    // are. column_id_add is the method that matches by ID. The column must exist in both tables.
    if (!other || !column_exists(name) || !other->column_exists(name))
        return;
    const size_t c = static_cast<size_t>(column_index(name, DataType::Float64));
    const size_t oc = static_cast<size_t>(other->column_index(name, DataType::Float64));
    bool missing = false;
    for (uint64_t r = 0; r < m_rowCount; ++r) {
        if (r < other->m_rowCount)
            addDouble(r, c, other->getDouble(r, oc));
        else
            missing = true;
    }
    // Rows the other table lacks are left as they are, with one report for the call.
    if (missing)
        Errors::handle("bad row", __LINE__, kSource);
}

// ================================================================================================
// Derived tables
// ================================================================================================

std::shared_ptr<Table> Table::clone()
{
    // The connections a merge opens side by side each clone the merge's tables: the lock is held
    // only to copy the bytes, into a buffer whose pages were touched before (page faults queue
    // on the process's memory map), and the copy is built from them after.
    uint64_t length = 0;
    {
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        length = recordLength();
    }
    auto buffer = Buffer::instance(std::max<uint64_t>(length, 100000));
    buffer->clear();
    {
        // A table grown meanwhile grows the buffer as serialize always did.
        std::lock_guard<std::recursive_mutex> lock(m_mutex);
        serialize(buffer);
    }
    // Serializing leaves the cursor behind the last byte, and the reading constructor starts at
    // the cursor.
    buffer->m_position = 0;
    // A record holds the name, the row count and the columns. The ID maps, the cached arrays and
    // the selection do not come along, so the clone needs its own prepMapID before lookups.
    return std::make_shared<Table>(buffer);
}

std::shared_ptr<Table> Table::clone_justColumns()
{
    // The cloning methods call one another while they hold this lock, for example clone_rows calls
    // this one. That works because the mutex is recursive.
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto table = std::make_shared<Table>(m_name, 0);
    // Appended directly, so that columns whose names differ only in case all come across.
    for (const auto& column : m_columns)
        table->m_columns.push_back(newColumn(column->m_name, column->dataType()));
    return table;
}

std::shared_ptr<Table> Table::clone_columns(const std::vector<std::string>& names)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto table = std::make_shared<Table>(m_name, m_rowCount);
    std::vector<std::pair<size_t, size_t>> pairs;
    for (const auto& name : names) {
        // A name the table lacks is typed as double and then created by column_index in this table
        // as well, so the clone shows zeros for it. clone_polygon_columns skips such names when it
        // has a polygon to apply.
        const int32_t type = column_datatype(name);
        const size_t from = static_cast<size_t>(column_index(name, type));
        const size_t to = static_cast<size_t>(table->column_index(name, type));
        pairs.emplace_back(from, to);
    }
    std::vector<uint64_t> rows(m_rowCount);
    std::iota(rows.begin(), rows.end(), uint64_t{0});
    copyRows(*this, *table, pairs, rows, CopyRule::IntegerFirst);
    return table;
}

std::shared_ptr<Table> Table::clone_justGeometry()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const std::string geometry[] = {WG::ShotID,    WG::StationID,  WG::Killed,      WG::Easting,
                                    WG::Northing,  WG::Elevation,  WG::Depth,       WG::Uphole,
                                    WG::LineNumber, WG::PointNumber, WG::PointIndex};
    std::vector<std::string> names;
    // Only names the table has are collected, so clone_columns does not add any. The comparison
    // here is exact, unlike the column lookup, and the clone keeps the order of this table.
    for (const auto& column : m_columns)
        if (std::find(std::begin(geometry), std::end(geometry), column->m_name) != std::end(geometry))
            names.push_back(column->m_name);
    return clone_columns(names);
}

std::shared_ptr<Table> Table::clone_justID()
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto table = std::make_shared<Table>(m_name, m_rowCount);
    const std::string idName = m_name + "ID";
    const int32_t from = column_indexIfValid(idName, -1);
    // The table returned after this report has the full row count but no column, so its first cell
    // read would be reported too.
    if (from < 0) {
        Errors::handle("no ID col", __LINE__, kSource);
        return table;
    }
    const size_t to = static_cast<size_t>(table->column_index(idName, DataType::Int64));
    for (uint64_t r = 0; r < m_rowCount; ++r)
        table->putInt64(r, to, getInt64(r, from));
    return table;
}

std::shared_ptr<Table> Table::clone_rows(size_t first, size_t count)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto table = clone_justColumns();
    std::vector<uint64_t> rows;
    // The guard keeps the subtraction from wrapping, and a start beyond the end gives a table
    // without rows. From 100 rows, a start of 90 and a count of 50 give the 10 rows 90 to 99.
    if (first < m_rowCount) {
        const uint64_t n = std::min<uint64_t>(count, m_rowCount - first);
        rows.resize(n);
        std::iota(rows.begin(), rows.end(), static_cast<uint64_t>(first));
    }
    // copyRows writes to the columns directly and does not set the count, so the cells would be
    // out of reach for the checked readers without this line.
    table->m_rowCount = rows.size();
    copyRows(*this, *table, samePositions(*this), rows, CopyRule::FloatingFirst);
    return table;
}

std::shared_ptr<Table> Table::filter(const std::string& column, double minimum, double maximum)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto table = clone_justColumns();
    const int32_t c = column_indexIfValid(column, -1);
    // Without the column no row can match, and the result has all the columns and no rows.
    if (c < 0)
        return table;
    std::vector<uint64_t> rows;
    IColumn& key = *m_columns[c];
    for (uint64_t r = 0; r < m_rowCount; ++r) {
        const double v = key.getDouble(r);
        // Both limits belong to the range, so a minimum and a maximum of 5 select exactly the rows
        // holding 5.
        if (v >= minimum && v <= maximum) // NaN fails both tests
            rows.push_back(r);
    }
    table->m_rowCount = rows.size();
    copyRows(*this, *table, samePositions(*this), rows, CopyRule::OwnType);
    return table;
}

std::shared_ptr<Table> Table::clone_polygon(const std::shared_ptr<Polygon>& polygon, bool inside,
                                            bool outside)
{
    // Fewer than three points enclose no area. The whole table is returned then, whatever inside
    // and outside say.
    if (!polygon || polygon->size() < 3)
        return clone();
    // The rows come before the empty copy is made, because polygonRows may add position columns to
    // this table. The copy and the pairs from samePositions then include them.
    const auto rows = polygonRows(*this, *polygon, inside, outside);
    auto table = clone_justColumns();
    table->m_rowCount = rows.size();
    copyRows(*this, *table, samePositions(*this), rows, CopyRule::FloatingFirst);
    return table;
}

std::shared_ptr<Table> Table::clone_polygon_columns(const std::shared_ptr<Polygon>& polygon, bool inside,
                                                    bool outside, const std::vector<std::string>& names)
{
    if (!polygon || polygon->size() < 3)
        return clone_columns(names);
    const auto rows = polygonRows(*this, *polygon, inside, outside);
    auto table = std::make_shared<Table>(m_name, 0);
    std::vector<std::pair<size_t, size_t>> pairs;
    for (const auto& name : names) {
        // Names without a column are skipped, so the result can have fewer columns than were asked
        // for and its positions need not follow the list.
        const int32_t from = column_indexIfValid(name, -1);
        if (from < 0)
            continue;
        const size_t to = static_cast<size_t>(table->column_index(name, m_columns[from]->dataType()));
        pairs.emplace_back(static_cast<size_t>(from), to);
    }
    table->m_rowCount = rows.size();
    copyRows(*this, *table, pairs, rows, CopyRule::FloatingFirst);
    return table;
}

std::shared_ptr<Table> Table::clone_sorted(const std::string& column1, const std::string& column2,
                                           bool /*ascending: always ascending*/,
                                           const std::vector<std::string>& names)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    const int32_t c1 = column_indexIfValid(column1, -1);
    const int32_t c2 = column_indexIfValid(column2, -1);
    // After the report the caller gets a full copy in the old row order, with all columns even if
    // only some were named.
    if (c1 < 0 || c2 < 0) {
        Errors::handle("sort columns not present", __LINE__, kSource);
        return clone();
    }

    // Sorted by (column1, column2, source row) directly: a scaled single key misorders rows
    // whose column2 straddles zero or lies outside the range of the rows not killed.
    const uint64_t n = m_rowCount;
    // One row's sort values, read once from the columns so that the comparisons do not go back to
    // them. The flags set NaN apart, since comparing NaN directly would break the ordering
    // std::sort relies on.
    struct Key {
        bool majorNaN;
        bool minorNaN;
        double major;
        double minor;
        uint64_t row;
    };
    std::vector<Key> keys(n);
    for (uint64_t r = 0; r < n; ++r) {
        const double a = m_columns[c1]->getDouble(r);
        const double b = m_columns[c2]->getDouble(r);
        keys[r] = {std::isnan(a), std::isnan(b), a, b, r};
    }
    // NaN after every number; two NaN keys are equal.
    std::sort(keys.begin(), keys.end(), [](const Key& a, const Key& b) {
        // When just one of the two is NaN, the answer is true if it is b, which puts a in front.
        // Rows (2,5), (1,9), (2,-3) and (NaN,0) come out in the order 1, 2, 0, 3.
        if (a.majorNaN != b.majorNaN)
            return b.majorNaN;
        if (!a.majorNaN && a.major != b.major)
            return a.major < b.major;
        if (a.minorNaN != b.minorNaN)
            return b.minorNaN;
        if (!a.minorNaN && a.minor != b.minor)
            return a.minor < b.minor;
        // std::sort may reorder equal elements, so the source row settles ties and equal keys keep
        // the order of the table.
        return a.row < b.row;
    });
    std::vector<uint64_t> order(n);
    for (uint64_t i = 0; i < n; ++i)
        order[i] = keys[i].row;
    // Swapping with an empty vector frees the memory before the columns are copied. A plain clear
    // would keep the allocation.
    std::vector<Key>().swap(keys);

    auto table = std::make_shared<Table>(m_name, n);
    std::vector<std::pair<size_t, size_t>> pairs;
    if (names.empty()) {
        for (size_t c = 0; c < m_columns.size(); ++c) {
            table->m_columns.push_back(newColumn(m_columns[c]->m_name, m_columns[c]->dataType()));
            pairs.emplace_back(c, c);
        }
    } else {
        for (const auto& name : names) {
            // A named column that is missing is made in this table as doubles reading 0. The copy
            // then takes the type of the column found, so existing ones keep theirs.
            const size_t from = static_cast<size_t>(column_index(name, DataType::Float64));
            const size_t to = static_cast<size_t>(table->column_index(name, m_columns[from]->dataType()));
            pairs.emplace_back(from, to);
        }
    }
    copyRows(*this, *table, pairs, order, CopyRule::IntegerFirst);
    // The new table has its own row order, so it needs its own ID map. The result is not tested:
    // with no ID column, or with repeated IDs, the sorted table is returned without a lookup.
    table->prepMapID();
    return table;
}

// ================================================================================================
// Column-name sets
// ================================================================================================

std::vector<std::string> Table::columns_union(const std::shared_ptr<Table>& a, const std::shared_ptr<Table>& b)
{
    if (!a || !b)
        return {};
    // The set keeps each name once and in sorted order. Names are compared exactly, so two
    // spellings that differ in case are both listed, although a column lookup would treat them as
    // one.
    std::set<std::string> names;
    for (const auto& column : a->m_columns)
        names.insert(column->m_name);
    for (const auto& column : b->m_columns)
        names.insert(column->m_name);
    return {names.begin(), names.end()};
}

std::vector<std::string> Table::columns_union(const std::string& prefix, const std::shared_ptr<Table>& a,
                                              const std::shared_ptr<Table>& b)
{
    if (!a || !b)
        return {};
    // A name has to begin with the prefix to be listed, whichever of the two tables it comes from.
    // A missing table gives an empty list, as in the other name sets.
    std::set<std::string> names;
    for (const auto& table : {a, b})
        for (const auto& column : table->m_columns)
            if (Tools_Strings::startsWith(column->m_name, prefix))
                names.insert(column->m_name);
    return {names.begin(), names.end()};
}

std::vector<std::string> Table::columns_intersection(const std::shared_ptr<Table>& a,
                                                     const std::shared_ptr<Table>& b)
{
    if (!a || !b)
        return {};
    // The names of one table are put in a set so that each name of the other is checked by a quick
    // lookup. Spelling has to agree in case as well.
    std::set<std::string> inA;
    for (const auto& column : a->m_columns)
        inA.insert(column->m_name);
    std::set<std::string> names;
    for (const auto& column : b->m_columns)
        if (inA.count(column->m_name))
            names.insert(column->m_name);
    return {names.begin(), names.end()};
}

std::vector<std::string> Table::columns_union_editable(const std::shared_ptr<Table>& a,
                                                       const std::shared_ptr<Table>& b)
{
    std::vector<std::string> names = columns_union(a, b);
    const std::string fixed[] = {WG::ShotID, WG::StationID, WG::LineNumber, WG::PointNumber, WG::PointIndex};
    // remove_if moves the names to keep to the front and returns where they end, and erase cuts
    // off the rest. The remaining names stay sorted.
    names.erase(std::remove_if(names.begin(), names.end(),
                               [&fixed](const std::string& name) {
                                   return std::find(std::begin(fixed), std::end(fixed), name) != std::end(fixed);
                               }),
                names.end());
    return names;
}

// ================================================================================================
// Values through IDs
// ================================================================================================

int64_t Table::merge_column(const std::shared_ptr<Table>& other, const std::string& column)
{
    if (!other)
        return 0;
    // The map is rebuilt only when its size differs from the row count. Row numbers and IDs
    // changed without a change in the count are not noticed, so callers that edit IDs prepare the
    // map themselves.
    if (m_mapID.size() != m_rowCount)
        prepMapID();
    if (other->m_mapID.size() != other->m_rowCount)
        other->prepMapID();
    // Equal sizes mean that each row has an ID of its own. With a repeated or missing ID column
    // one side stays empty, and nothing is merged.
    if (m_mapID.size() != m_rowCount || other->m_mapID.size() != other->m_rowCount) {
        Errors::handle("cannot prep id", __LINE__, kSource);
        return 0;
    }

    const size_t idc = static_cast<size_t>(column_index(m_name + "ID", DataType::Int64));
    // The other table's type decides how a new column is made here and which pair of accessors the
    // loop uses. A column that already exists here keeps its own type.
    const int32_t type = other->column_datatype(column);
    const size_t own = static_cast<size_t>(column_index(column, type));
    const size_t oth = static_cast<size_t>(other->column_index(column, type));

    int64_t changed = 0;
    for (uint64_t r = 0; r < m_rowCount; ++r) {
        const int64_t id = getInt64(r, idc);
        uint64_t orow = 0;
        // Rows whose ID the other table lacks keep the value they have. column_copy differs here,
        // as it writes -9999 in such rows.
        if (!lookupID(*other, id, orow))
            continue;
        if (type == DataType::Int32 || type == DataType::Int64) {
            const int64_t v = other->getInt64(orow, oth);
            if (v != getInt64(r, own))
                ++changed;
            putInt64(r, own, v);
        } else {
            const double v = other->getDouble(orow, oth);
            const double dv = v - getDouble(r, own);
            // The value is written in every case, but only a difference above 0.01 is counted and
            // printed. Going from 100 to 100.005 is stored quietly, and going to 100.5 adds one to
            // the result.
            if (dv > 0.01 || dv < -0.01) {
                std::cout << "Table::merge_column " << " id " << id << " colName " << column << " v " << v
                          << " dv " << dv << std::endl;
                ++changed;
            }
            putDouble(r, own, v);
        }
    }
    return changed;
}

void Table::merge_geometry(const std::shared_ptr<Table>& other)
{
    // The first merge_column call prepares the ID maps and the following ones reuse them. When the
    // maps cannot be made, each of the eight calls reports it.
    for (const std::string& name : {WG::Easting, WG::Northing, WG::Elevation, WG::Depth, WG::Uphole,
                                    WG::LineNumber, WG::PointIndex, WG::PointNumber})
        merge_column(other, name);
}

void Table::column_copy(const std::string& column, const std::shared_ptr<Table>& other)
{
    if (!other || !other->column_exists(column))
        return;
    // The map is rebuilt on every call, so changes to the other table's IDs are picked up. Without
    // a usable map this table stays as it was.
    if (!other->prepMapID()) {
        Errors::handle("Unable to prep map", __LINE__, kSource);
        return;
    }
    const int32_t idc = column_indexIfValid(m_name + "ID", -1);
    if (idc < 0) {
        Errors::handle("No ID column", __LINE__, kSource);
        return;
    }
    // A new column is made as doubles even when the other table holds integers. The loop chooses
    // its accessors by the other table's type, so an int64 value is handed over as int64 and
    // converted by the column.
    const size_t own = static_cast<size_t>(column_index(column, DataType::Float64));
    const size_t oth = static_cast<size_t>(other->column_indexIfValid(column, -1));
    const int32_t type = other->column_datatype(oth);
    for (uint64_t r = 0; r < m_rowCount; ++r) {
        uint64_t orow = 0;
        // An ID the other table does not hold gives -9999, which replaces any value the row had
        // before.
        if (!lookupID(*other, getInt64(r, idc), orow))
            putDouble(r, own, -9999.0);
        else if (type == DataType::Int32 || type == DataType::Int64)
            putInt64(r, own, other->getInt64(orow, oth));
        else
            putDouble(r, own, other->getDouble(orow, oth));
    }
}

namespace {

enum class Combine { Add, Min, Max };

// For each row of the table, finds the other table's row with the same ID and combines the two
// values. Where the row holds 5 and the other 3, Add stores 8, Min stores 3 and Max leaves 5. Rows
// without a partner are not changed, and a NaN from the other side fails both comparisons, so it
// changes something only under Add.
void combineThroughIDs(Table& table, const std::string& idColumn, const std::string& valueColumn,
                       const std::shared_ptr<Table>& other, Combine how)
{
    if (!other || !table.column_exists(idColumn) || !table.column_exists(valueColumn) ||
        !other->column_exists(idColumn) || !other->column_exists(valueColumn))
        return;
    // This map is built on the other table's own ID column, its name followed by ID. idColumn
    // therefore has to be that column: a table named Shot is matched through ShotID.
    other->prepMapID();
    const size_t idc = static_cast<size_t>(table.column_indexIfValid(idColumn, -1));
    const size_t vc = static_cast<size_t>(table.column_indexIfValid(valueColumn, -1));
    const size_t ovc = static_cast<size_t>(other->column_indexIfValid(valueColumn, -1));
    for (uint64_t r = 0; r < table.m_rowCount; ++r) {
        uint64_t orow = 0;
        if (!lookupID(*other, table.getInt64(r, idc), orow))
            continue;
        const double theirs = other->getDouble(orow, ovc);
        const double mine = table.getDouble(r, vc);
        if (how == Combine::Add)
            table.putDouble(r, vc, mine + theirs);
        else if (how == Combine::Min && theirs < mine)
            table.putDouble(r, vc, theirs);
        else if (how == Combine::Max && theirs > mine)
            table.putDouble(r, vc, theirs);
    }
}

} // namespace

void Table::column_id_add(const std::string& idColumn, const std::string& valueColumn,
                          const std::shared_ptr<Table>& other)
{
    combineThroughIDs(*this, idColumn, valueColumn, other, Combine::Add);
}

void Table::column_id_min(const std::string& idColumn, const std::string& valueColumn,
                          const std::shared_ptr<Table>& other)
{
    combineThroughIDs(*this, idColumn, valueColumn, other, Combine::Min);
}

void Table::column_id_max(const std::string& idColumn, const std::string& valueColumn,
                          const std::shared_ptr<Table>& other)
{
    combineThroughIDs(*this, idColumn, valueColumn, other, Combine::Max);
}

void Table::generateDifferenceColumn(const std::shared_ptr<Table>& other, const std::string& result,
                                     const std::string& otherColumn, const std::string& ownColumn)
{
    // The result is set to 0 before anything is checked, so 0 can mean equal values, a row without
    // a partner or an early return. Since an existing column is overwritten too, result must not
    // be the same column as ownColumn.
    const size_t rc = static_cast<size_t>(column_index(result, DataType::Float64));
    for (uint64_t r = 0; r < m_rowCount; ++r)
        putDouble(r, rc, 0.0);
    // Only tables of the same name are compared, because the ID column is derived from the name
    // and must mean the same on both sides.
    if (!other || !column_exists(ownColumn) || !other->column_exists(otherColumn) || other->m_name != m_name)
        return;
    const int32_t idc = column_indexIfValid(m_name + "ID", -1);
    if (idc < 0) {
        // Without IDs no row can be matched; one report rather than one per row.
        Errors::handle("No ID column", __LINE__, kSource);
        return;
    }
    other->prepMapID();
    const size_t own = static_cast<size_t>(column_indexIfValid(ownColumn, -1));
    const size_t oth = static_cast<size_t>(other->column_indexIfValid(otherColumn, -1));
    for (uint64_t r = 0; r < m_rowCount; ++r) {
        uint64_t orow = 0;
        // The sign is own minus other: 12 here and 10 there give 2.
        if (lookupID(*other, getInt64(r, idc), orow))
            putDouble(r, rc, getDouble(r, own) - other->getDouble(orow, oth));
    }
}

void Table::compareTableCoords(const std::string& label, const std::shared_ptr<Table>& other)
{
    if (!other)
        return;
    prepMapID();
    other->prepMapID();
    const uint64_t rows = std::min(m_rowCount, other->m_rowCount);
    // The ID column is looked up in the other table under this table's name. If it is missing,
    // every compared row counts as a bad ID.
    const int32_t oid = other->column_indexIfValid(m_name + "ID", -1);
    const int32_t ex = column_indexIfValid(WG::Easting, NoIndex);
    const int32_t ny = column_indexIfValid(WG::Northing, NoIndex);
    const int32_t oex = other->column_indexIfValid(WG::Easting, NoIndex);
    const int32_t ony = other->column_indexIfValid(WG::Northing, NoIndex);
    int64_t bad = 0, close = 0, far = 0;
    for (uint64_t r = 0; r < rows; ++r) {
        uint64_t row = 0;
        const int32_t id = oid < 0 ? 0 : static_cast<int32_t>(other->getInt64(r, oid));
        if (oid < 0 || !lookupID(*this, id, row)) {
            ++bad;
            continue;
        }
        // Row r belongs to the other table, and row is the one here with the same ID, so the two
        // tables may be in different orders. A coordinate column missing on one side reads as 0.
        const double dx = getDouble_ifValid(row, ex, 0.0) - other->getDouble_ifValid(r, oex, 0.0);
        const double dy = getDouble_ifValid(row, ny, 0.0) - other->getDouble_ifValid(r, ony, 0.0);
        const double distance = std::sqrt(dx * dx + dy * dy);
        // Differences of 30 and 40 give a distance of 50, which counts as neither close nor far.
        // The printed numbers therefore need not add up to the rows compared.
        if (distance < 20.0)
            ++close;
        if (distance > 200.0)
            ++far;
    }
    std::cout << "Table::compareTableCoords " << label << " maxRows " << rows << " name " << m_name
              << " numbadid " << bad << " numClose " << close << " numFar " << far << std::endl;
}

void Table::merge(const std::shared_ptr<Table>& other)
{
    if (!other)
        return;
    // Both counts are fixed before rows are added, so the loop bound does not move even when other
    // is this table. With 100 rows here and 20 there, the other's row 0 lands in row 100 and its
    // last in row 119.
    const uint64_t start = m_rowCount;
    const uint64_t added = other->m_rowCount;
    for (uint64_t i = 0; i < added; ++i) {
        const uint64_t row = static_cast<uint64_t>(row_add());
        // The new rows first get -999999 in all the columns this table has. Those that the other
        // table also has are overwritten below, and the rest keep the marker.
        for (size_t c = 0; c < m_columns.size(); ++c)
            putDouble(row, c, kBadDouble);
    }
    for (size_t j = 0; j < other->m_columns.size(); ++j) {
        IColumn& from = *other->m_columns[j];
        const int32_t type = from.dataType();
        // A column found only in the other table is created after the rows were added, so for a
        // numeric one the earlier rows read 0 and not the marker.
        IColumn& to = *m_columns[static_cast<size_t>(column_index(from.m_name, type))];
        for (uint64_t i = 0; i < added; ++i)
            copyCell(from, i, to, start + i, type, CopyRule::Exact);
    }
}

// ================================================================================================
// Selection and ranges
// ================================================================================================

namespace {

void nearest(Table& table, double x, double y, const Array_Bool_1D* mask)
{
    // The old selection is cleared first. If columns are missing or no row qualifies, m_selected
    // stays false, and the selected coordinates must not be used because they are not reset here.
    table.m_selected = false;
    table.m_selectedID = 0;
    table.m_selectedRow = 0;
    const int32_t ce = table.column_indexIfValid(WG::Easting, -1);
    const int32_t cn = table.column_indexIfValid(WG::Northing, -1);
    if (ce < 0 || cn < 0 || table.m_rowCount == 0)
        return;
    const std::string idName = table.m_name + "ID";
    // The ID column is optional. Without it a row can still be selected by position, and the
    // selected ID stays 0.
    const int64_t cid = table.column_exists(idName) ? table.column_index(idName, DataType::Int32) : -1;
    double best = 1e50;
    for (uint64_t r = 0; r < table.m_rowCount; ++r) {
        if (mask && !mask->m_data[r])
            continue;
        const double e = table.getDouble(r, ce);
        const double n = table.getDouble(r, cn);
        // The squared distance gives the same order as the distance and saves the square root:
        // offsets of 3 and 4 give 25.
        const double d = (x - e) * (x - e) + (y - n) * (y - n);
        if (d < best) { // strict: ties keep the earlier row, NaN never wins
            best = d;
            table.m_selected = true;
            table.m_selectedRow = static_cast<int64_t>(r);
            table.m_selectedEasting = e;
            table.m_selectedNorthing = n;
            if (cid >= 0)
                table.m_selectedID = table.getInt32(r, static_cast<size_t>(cid));
        }
    }
}

} // namespace

void Table::selectNearest(double x, double y)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    nearest(*this, x, y, nullptr);
}

void Table::selectNearest(double x, double y, const std::shared_ptr<Array_Bool_1D>& mask)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    // The search reads one mask entry per row, so a mask shorter than the table is ignored and all
    // rows compete. The other overload takes the same lock again, which the recursive mutex
    // allows.
    if (!mask || mask->length() < m_rowCount) {
        selectNearest(x, y);
        return;
    }
    nearest(*this, x, y, mask.get());
}

void Table::ranges(const std::shared_ptr<Table>& table, const std::shared_ptr<Bounds>& x,
                   const std::shared_ptr<Bounds>& y)
{
    if (!table || !x || !y)
        return;
    // Without coordinates there is nothing to add; the view would otherwise fail on every row.
    if (!table->column_exists(WG::Easting) || !table->column_exists(WG::Northing))
        return;
    auto view = GeometryTable::instance(table);
    for (int32_t r = 0; r < view->m_rows; ++r) {
        // Killed rows do not widen the range here, while range_column counts them. Both only
        // expand the bounds they are given, so calls for several tables add up to one common
        // range.
        if (view->getKilled(r))
            continue;
        x->expand(view->getEasting(r));
        y->expand(view->getNorthing(r));
    }
}

void Table::range_column(const std::shared_ptr<Table>& table, const std::shared_ptr<Bounds>& bounds,
                         const std::string& column)
{
    if (!table || !bounds)
        return;
    const int32_t c = table->column_indexIfValid(column, -1);
    if (c < 0)
        return;
    for (uint64_t r = 0; r < table->m_rowCount; ++r)
        bounds->expand(table->getDouble(r, c));
}

// ---------------------------------------------------------------------------------------------
// Text import and export, pick-file block, printers, statistics and searches


namespace {
namespace TableText {

const char* const kSourcePath = "Shared/table";

// Integer columns of a text import; every other name becomes a Double column.
bool isIntegerName(const std::string& lowerName)
{
    // The names are stored in lower case and compared exactly, so the caller has to convert the
    // header field first.
    static const char* const names[] = {"linenumber", "pointnumber", "pointindex",
                                        "shotid",     "stationid",   "receiverid"};
    for (const char* name : names)
        if (lowerName == name)
            return true;
    return false;
}

// Field parsing of the import. Most fields are plain numbers; from_chars reads those exactly as
// strtod/strtol would, many times faster. Anything it does not consume whole (blanks, a sign
// '+', hexadecimal, "true", out-of-range numbers, text) goes to the general parser, so every
// result and message stays that of Tools_Strings.
double fieldToDouble(const std::string& text)
{
    double value = 0.0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    // "12.5" is consumed whole and takes the fast way. In "12.5 " the reading stops before the
    // blank, so the text goes to the general parser with -9999 as its fallback.
    if (text.empty() || error != std::errc() || stop != end)
        return Tools_Strings::toDouble(text, -9999, -1e20, 1e20);
    if (std::isnan(value))
        return value;
    return std::clamp(value, -1e20, 1e20);
}

int64_t fieldToInt(const std::string& text)
{
    long long value = 0;
    const char* end = text.data() + text.size();
    const auto [stop, error] = std::from_chars(text.data(), end, value);
    if (text.empty() || error != std::errc() || stop != end)
        return Tools_Strings::toInt(text, -9999, -2000000000, 2000000000);
    // Whole numbers are held within 2000000000 either way, so a field of 3000000000 is stored as
    // 2000000000.
    return std::clamp<long long>(value, -2000000000, 2000000000);
}

// Writes one CSV file of the given columns: the header, then every row that keep() accepts.
template <typename Keep>
bool writeCSV(Table& table, const std::vector<std::string>& names, const std::vector<size_t>& cols,
              const std::string& path, Keep keep)
{
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        // The reason is saved at once, since reporting may itself change errno, and is put back
        // for the caller afterwards.
        const int error = errno;
        Errors::handle("could not open " + path, __LINE__, kSourcePath);
        errno = error;
        return false;
    }
    // Lines are gathered in a block of about a megabyte and written in one call each.
    std::string block;
    block.reserve(1 << 20);
    bool written = true;
    // The first failure's reason, which the caller finds in errno (a full disk, a file too large).
    int error = 0;
    auto flush = [&]() {
        // A short count from fwrite means that the write failed. The block is emptied in any case,
        // so it does not grow further, and the row loop ends when it sees the flag.
        if (!block.empty() && std::fwrite(block.data(), 1, block.size(), file) != block.size()) {
            written = false;
            error = error != 0 ? error : errno;
        }
        block.clear();
    };
    for (size_t i = 0; i < names.size(); ++i) {
        if (i)
            block += ',';
        Tools_Strings::appendCSVField(block, names[i]);
    }
    block += '\n';
    const uint64_t rows = table.row_count();
    for (uint64_t r = 0; r < rows && written; ++r) {
        if (!keep(r))
            continue;
        for (size_t i = 0; i < cols.size(); ++i) {
            if (i)
                block += ',';
            Tools_Strings::appendCSVField(block, table.getString(r, cols[i]));
        }
        block += '\n';
        // Flushing starts 4096 bytes before the reserved megabyte, at 1044480. A following line of
        // up to 4096 bytes then fits without a new allocation.
        if (block.size() >= (1 << 20) - 4096)
            flush();
    }
    flush();
    // The C library may hold back the last bytes until the file is closed, so a full disk can show
    // up only here. The file is closed after an earlier failure as well.
    if (std::fclose(file) != 0) {
        written = false;
        error = error != 0 ? error : errno;
    }
    if (!written) {
        // The report comes before errno is set, so the reason of the first failure is what the
        // caller sees.
        Errors::handle("could not write " + path, __LINE__, kSourcePath);
        errno = error;
    }
    return written;
}

} // namespace TableText
} // namespace

// ================================================================================================
// Text import
// ================================================================================================

Table::Table(const std::string& name, const std::vector<std::string>& lines, bool spaceSeparated,
             bool allText)
    : Table(name, 0)
{
    // No header line: a table of that name without columns.
    if (lines.empty())
        return;

    std::vector<std::string> fields;
    if (spaceSeparated)
        Tools_Strings::splitSpace(lines[0], fields);
    else
        Tools_Strings::splitCSV(lines[0], fields);

    std::vector<int32_t> types;
    types.reserve(fields.size());
    // allText takes precedence. Otherwise the known line, point and ID names become int64 columns
    // and all other names become doubles. A type is kept for every field, even for one that shares
    // a column with an earlier name.
    for (const auto& field : fields) {
        int32_t type = DataType::Float64;
        if (allText)
            type = DataType::Text;
        else if (TableText::isIntegerName(Tools_Strings::to_lower(field)))
            type = DataType::Int64;
        column_index(field, type);
        types.push_back(type);
    }
    // Names equal without regard to case share one column; field j still goes to column j.
    Errors::ok(types.size() == m_columns.size(), "bad col count", __LINE__, TableText::kSourcePath);

    // An empty field is replaced by this text and goes through the same parser as the others. It
    // is stored as -9999 in number columns and as the characters themselves in text columns.
    const std::string missing = "-9999";
    for (size_t i = 1; i < lines.size(); ++i) {
        fields.clear();
        // Empty fields in a data line have to keep their place: "7,,3" must give three fields, or
        // the 3 would slip into the second column.
        if (spaceSeparated)
            Tools_Strings::splitSpace(lines[i], fields);
        else
            Tools_Strings::splitCSV_KeepEmpty(lines[i], fields);
        // Fields beyond the last column are ignored. In a shorter line the remaining columns are
        // not written for that row.
        const size_t k = std::min(fields.size(), m_columns.size());
        // A line whose usable fields are all empty, such as ",,,", adds no row. This has to be
        // known before row_add is called.
        bool any = false;
        for (size_t j = 0; j < k && !any; ++j)
            any = !fields[j].empty();
        if (!any)
            continue;
        const size_t row = static_cast<size_t>(row_add());
        for (size_t j = 0; j < k; ++j) {
            const std::string& text = fields[j].empty() ? missing : fields[j];
            // There are at least as many types as columns, since each header field added one type
            // and at most one column. The index j, which stays below the column count, is
            // therefore valid.
            switch (types[j]) {
            case DataType::Text:
                putString(row, j, text);
                break;
            case DataType::Int64:
                putInt64(row, j, TableText::fieldToInt(text));
                break;
            default:
                putDouble(row, j, TableText::fieldToDouble(text));
                break;
            }
        }
    }
}

// ================================================================================================
// CSV export
// ================================================================================================

bool Table::exportCSV(const std::shared_ptr<Table>& table, const std::string& path)
{
    if (!table) {
        Errors::handle("bad table", __LINE__, TableText::kSourcePath);
        return false;
    }
    std::vector<std::string> names;
    std::vector<size_t> cols;
    for (size_t c = 0; c < table->m_columns.size(); ++c) {
        names.push_back(table->m_columns[c]->m_name);
        cols.push_back(c);
    }
    // A table with a column of this name exports only the rows marked in it, and a table without
    // it exports all of them. The overload that takes a column list does not look at this column.
    const int32_t inside = table->column_indexIfValid("InsideGrid", -1);
    if (inside < 0)
        return TableText::writeCSV(*table, names, cols, path, [](uint64_t) { return true; });
    Table& t = *table;
    // The mark is tested against 0.5, so 1 passes while 0, negative markers and NaN do not.
    return TableText::writeCSV(*table, names, cols, path,
                               [&t, inside](uint64_t r) { return t.getDouble(r, inside) > 0.5; });
}

bool Table::exportCSV(const std::shared_ptr<Table>& table, const std::vector<std::string>& columns,
                      const std::string& path)
{
    if (!table) {
        Errors::handle("bad table", __LINE__, TableText::kSourcePath);
        return false;
    }
    std::vector<std::string> names;
    std::vector<size_t> cols;
    for (const auto& name : columns) {
        // Names the table lacks are left out quietly. The header shows the caller's spelling,
        // which may differ in case from the column's own.
        const int32_t c = table->column_indexIfValid(name, -1);
        if (c < 0)
            continue;
        names.push_back(name);
        cols.push_back(static_cast<size_t>(c));
    }
    // When none of the names exists, the result is false without a report, and no file is created
    // or overwritten.
    if (names.empty())
        return false;
    return TableText::writeCSV(*table, names, cols, path, [](uint64_t) { return true; });
}

// ================================================================================================
// Pick-file block
// ================================================================================================

std::shared_ptr<Buffer> Table::buffer_pickFileFormat()
{
    auto buffer = Buffer::instance(10000);
    // A missing column gets an index no table reaches, which the _ifValid readers answer with
    // the field's default.
    const int32_t absent = 100000;
    const int32_t colID = column_indexIfValid(m_name + "ID", absent);
    const int32_t colLine = column_indexIfValid(WG::LineNumber, absent);
    const int32_t colPoint = column_indexIfValid(WG::PointNumber, absent);
    const int32_t colIndex = column_indexIfValid(WG::PointIndex, absent);
    const int32_t colKilled = column_indexIfValid(WG::Killed, absent);
    const int32_t colEasting = column_indexIfValid(WG::Easting, absent);
    const int32_t colNorthing = column_indexIfValid(WG::Northing, absent);
    const int32_t colElevation = column_indexIfValid(WG::Elevation, absent);
    const int32_t colDepth = column_indexIfValid(WG::Depth, absent);
    const int32_t colUphole = column_indexIfValid(WG::Uphole, absent);
    const int32_t colWaterDepth = column_indexIfValid(WG::WaterDepth, absent);

    // A row takes six int32 and six doubles, 24 + 48 = 72 bytes, so 1000 rows need 72000. Adding a
    // field below changes this number.
    buffer->setMinimumLength(m_rowCount * 72);
    for (uint64_t r = 0; r < m_rowCount; ++r) {
        // Each row opens with this same integer and then has its fields in a fixed order. Killed
        // rows are written too, with their mark as one of the fields.
        buffer->putInt32(90909);
        buffer->putInt32(getInt32_ifValid(r, colID, -9999));
        buffer->putInt32(getInt32_ifValid(r, colLine, -9999));
        buffer->putInt32(getInt32_ifValid(r, colPoint, -9999));
        buffer->putInt32(getInt32_ifValid(r, colIndex, -9999));
        buffer->putInt32(getInt32_ifValid(r, colKilled, -9999));
        buffer->putDouble(getDouble_ifValid(r, colEasting, -9999));
        buffer->putDouble(getDouble_ifValid(r, colNorthing, -9999));
        buffer->putDouble(getDouble_ifValid(r, colElevation, -9999));
        // The last three fields fall back to 0 when their column is missing, while the IDs and
        // coordinates above fall back to -9999.
        buffer->putDouble(getDouble_ifValid(r, colDepth, 0));
        buffer->putDouble(getDouble_ifValid(r, colUphole, 0));
        buffer->putDouble(getDouble_ifValid(r, colWaterDepth, 0));
    }
    return buffer;
}

// ================================================================================================
// Console printers
// ================================================================================================

void Table::printXY(const std::string& label, int32_t count)
{
    const int32_t colID = column_indexIfValid(m_name + "ID", NoIndex);
    const int32_t colX = column_indexIfValid(WG::Easting, NoIndex);
    const int32_t colY = column_indexIfValid(WG::Northing, NoIndex);
    // A count below 1 is caught first, because a negative number cast to unsigned would be huge
    // and min would then choose the whole table.
    const uint64_t rows = count < 1 ? 0 : std::min<uint64_t>(uint64_t(count), m_rowCount);
    // A missing column prints -999999 on every line but is reported once, not once per row.
    if (rows > 0 && (colID < 0 || colX < 0 || colY < 0))
        Errors::handle("bad col", __LINE__, TableText::kSourcePath);
    auto readInt = [&](uint64_t r, int32_t c) -> int64_t { return c < 0 ? -999999 : getInt64(r, c); };
    auto readDouble = [&](uint64_t r, int32_t c) { return c < 0 ? -999999.0 : getDouble(r, c); };
    for (uint64_t r = 0; r < rows; ++r)
        std::cout << "Table::printXY " << label << " ID " << readInt(r, colID) << " X "
                  << readDouble(r, colX) << " Y " << readDouble(r, colY) << std::endl;
}

void Table::range_print(const std::shared_ptr<Table>& a, const std::shared_ptr<Table>& b,
                        const std::string& column, const std::string& label)
{
    // Both tables widen the same bounds, so the line shows their common range. A missing table or
    // column adds nothing.
    auto bounds = Bounds::instance();
    range_column(a, bounds, column);
    range_column(b, bounds, column);
    std::cout << "Table::range_print " << " " << label << " column " << column << " min "
              << bounds->m_min << " max " << bounds->m_max << std::endl;
}

// ================================================================================================
// Column statistics
// ================================================================================================

double Table::column_average(const std::string& column, bool skipKilled)
{
    if (!column_exists(column)) {
        std::cout << "Table::column_range ERROR no column " << column << std::endl;
        return 0.0;
    }
    const size_t col = static_cast<size_t>(column_index(column, DataType::Float64));
    // The value -1 turns the killed test off, both when it was not asked for and when the table
    // has no such column. All rows count then.
    const int32_t killed = skipKilled ? column_indexIfValid(WG::Killed, -1) : -1;
    double sum = 0.0;
    double count = 1e-20; // keeps the mean of no rows defined (0)
    for (uint64_t r = 0; r < m_rowCount; ++r) {
        if (killed >= 0 && getInt32(r, killed) != 0)
            continue;
        sum += getDouble(r, col);
        // The tiny start value vanishes with the first row, since 1e-20 + 1 is exactly 1 in double
        // precision. Values 2 and 4 therefore average to exactly 3.
        count += 1.0;
    }
    return sum / count;
}

std::shared_ptr<Bounds> Table::column_range(const std::string& column, bool skipKilled)
{
    auto bounds = Bounds::instance();
    const int32_t col = column_indexIfValid(column, -1);
    if (col < 0) {
        std::cout << "Table::column_range ERROR no column " << column << std::endl;
        // The bounds come back as they were created, because no row has expanded them. The caller
        // has to be ready for a range without values.
        return bounds;
    }
    const int32_t killed = skipKilled ? column_indexIfValid(WG::Killed, -1) : -1;
    for (uint64_t r = 0; r < m_rowCount; ++r) {
        if (killed >= 0 && getInt32(r, killed) != 0)
            continue;
        bounds->expand(getDouble(r, col));
    }
    return bounds;
}

void Table::column_printrange(const std::string& column)
{
    const int32_t col = column_indexIfValid(column, -1);
    if (col < 0) {
        std::cout << "Table::column_printrange ERROR no column " << column << std::endl;
        return;
    }
    // The limits start the wrong way round, so the first number replaces both. A column without
    // rows prints 1e+40 and -1e+40, and NaN never takes either place.
    double minimum = 1e40;
    double maximum = -1e40;
    for (uint64_t r = 0; r < m_rowCount; ++r) {
        const double v = getDouble(r, col);
        if (v < minimum)
            minimum = v;
        if (v > maximum)
            maximum = v;
    }
    std::cout << "Table::column_printrange   " << m_name << "  " << column << "    " << minimum
              << "    " << maximum << std::endl;
}

void Table::column_printranges()
{
    for (size_t c = 0; c < m_columns.size(); ++c)
        column_printrange(m_columns[c]->m_name);
}

std::vector<int64_t> Table::uniqueValuesList(const std::string& column)
{
    const int32_t col = column_indexIfValid(column, -1);
    if (col < 0) {
        Errors::handle("No column", __LINE__, TableText::kSourcePath);
        return {};
    }
    // The set drops repeats and keeps ascending order. Cells are read as int64, so a column of
    // doubles is listed by its whole-number readings.
    std::set<int64_t> values;
    for (uint64_t r = 0; r < m_rowCount; ++r)
        values.insert(getInt64(r, col));
    return std::vector<int64_t>(values.begin(), values.end());
}

// ================================================================================================
// Searches and column arithmetic
// ================================================================================================

void Table::searchLinePoint(int32_t line, int32_t point, std::vector<int>& ids,
                            std::vector<std::string>& texts)
{
    ids.clear();
    texts.clear();
    const std::string idName = m_name + "ID";
    if (!column_exists(idName) || !column_exists(WG::LineNumber) || !column_exists(WG::PointNumber))
        return;
    const size_t colID = static_cast<size_t>(column_index(idName, DataType::Int32));
    const size_t colLine = static_cast<size_t>(column_index(WG::LineNumber, DataType::Int32));
    const size_t colPoint = static_cast<size_t>(column_index(WG::PointNumber, DataType::Int32));
    // The point index is not among the columns tested above. It is created here when missing and
    // then shows as 0 in the texts.
    const size_t colIndex = static_cast<size_t>(column_index(WG::PointIndex, DataType::Int32));

    char text[128];
    // Both lists grow together, so ids[i] belongs to texts[i]. A text reads like "17 (exact) 5 120
    // 1", with the ID, the kind, the line, the point and the index.
    auto add = [&](uint64_t r, const char* kind) {
        const int32_t id = getInt32(r, colID);
        std::snprintf(text, sizeof text, "%d (%s) %d %d %d", id, kind, getInt32(r, colLine),
                      getInt32(r, colPoint), getInt32(r, colIndex));
        ids.push_back(id);
        texts.emplace_back(text);
    };
    // Two passes put all exact matches in front of the close ones, each group in row order.
    for (uint64_t r = 0; r < m_rowCount; ++r)
        if (getInt32(r, colLine) == line && getInt32(r, colPoint) == point)
            add(r, "exact");
    for (uint64_t r = 0; r < m_rowCount; ++r) {
        // Differences in 64 bits: cells at the ends of the int32 range must not wrap.
        const int64_t dl = int64_t(getInt32(r, colLine)) - line;
        const int64_t dp = int64_t(getInt32(r, colPoint)) - point;
        if (dl == 0 && dp == 0)
            continue;
        if (dl >= -9 && dl <= 9 && dp >= -9 && dp <= 9)
            add(r, "close");
    }
}

void Table::column_simpleadd(const std::string& a, const std::string& b, double factor,
                             const std::string& result)
{
    // Both inputs are read before the result is written, so result may name one of them. A factor
    // of -1 gives the difference a - b, and an input that does not exist is created and counts as
    // 0.
    const size_t ca = static_cast<size_t>(column_index(a, DataType::Float64));
    const size_t cb = static_cast<size_t>(column_index(b, DataType::Float64));
    const size_t cr = static_cast<size_t>(column_index(result, DataType::Float64));
    for (uint64_t r = 0; r < m_rowCount; ++r)
        putDouble(r, cr, getDouble(r, ca) + getDouble(r, cb) * factor);
}

int32_t Table::polarity_flip_id(int64_t id)
{
    polarity_confirm_exists();
    // The polarity column was confirmed just before, and the map is rebuilt only if its size does
    // not match the row count. With no usable ID column the map stays empty and the flip is
    // refused below.
    if (m_mapID.size() != m_rowCount)
        prepMapID();
    // An unknown ID changes no row and answers 1. Since a flip back to 1 gives the same answer,
    // the result does not tell the two apart.
    const auto found = m_mapID.find(id);
    if (found == m_mapID.end())
        return 1;
    const size_t col = static_cast<size_t>(column_index(WG::Polarity, DataType::Int32));
    // Anything other than 1 turns into 1, so -1 becomes 1 and so does an unexpected 0. Only a cell
    // of exactly 1 becomes -1.
    const int32_t flipped = getInt32(found->second, col) == 1 ? -1 : 1;
    putInt32(found->second, col, flipped);
    return flipped;
}

} // namespace Velmora
