/*
 * Rewrites one column of a shot table and a station table by gridding chosen rows and reading the
 * grid back at the positions of the others. The constructor lays the grid over both tables and
 * allocates one flag per row present at that moment. An edit walks the rows to set flags,
 * accumulates the flagged values into cells, lets finish() turn them into m_values, and has
 * writeUnflagged() copy cell values into rows without a flag. Cells and flags are shared between
 * edits, so the edits that take a value range clear the cells before accumulating. An object that
 * is not valid leaves the tables' rows alone.
 */
#include "Shared/Grids/Interpolator_Geometry.h"

#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/Interpolator_Cells.h"
#include "Shared/Grids/Interpolator_SimpleGrid.h"
#include "Shared/Geometry/Polygon.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <cmath>
#include <iostream>
#include <limits>

namespace Velmora {

namespace {

// Row access by name: positions and the killed flag are looked up once per walk, so rows
// appended to a table after construction are read like the others and a table without
// positions yields NaN positions instead of a report per row.
struct Rows {
    explicit Rows(const std::shared_ptr<Table>& t)
        : table(t)
    {
        if (!table)
            return;
        count = table->row_count();
        easting = table->column_indexIfValid("Easting", -1);
        northing = table->column_indexIfValid("Northing", -1);
        killed = table->column_indexIfValid("Killed", -1);
    }
    double x(uint64_t r) const
    {
        return easting < 0 ? std::numeric_limits<double>::quiet_NaN() : table->getDouble(r, static_cast<size_t>(easting));
    }
    double y(uint64_t r) const
    {
        return northing < 0 ? std::numeric_limits<double>::quiet_NaN() : table->getDouble(r, static_cast<size_t>(northing));
    }
    // A table without the killed column has no killed rows.
    bool isKilled(uint64_t r) const { return killed >= 0 && table->getDouble(r, static_cast<size_t>(killed)) != 0; }
    double value(uint64_t r, int64_t column) const { return table->getDouble(r, static_cast<size_t>(column)); }

    std::shared_ptr<Table> table;
    uint64_t count = 0;
    int32_t easting = -1;
    int32_t northing = -1;
    int32_t killed = -1;
};

// A flag array with the row count of its table at construction: rows beyond it (appended
// later) carry no flag, however long the array itself is.
struct Flags {
    std::shared_ptr<Array_Bool_1D> array;
    uint64_t rows = 0;
    // A null array holds no row, so passing one makes every row count as unflagged.
    bool holds(uint64_t row) const { return array && row < rows && row < array->m_length; }
};

bool flagged(const Flags& flags, uint64_t row)
{
    return flags.holds(row) && flags.array->m_data[row];
}

// Writes to rows beyond the flags are dropped, so a caller that must know whether the flag stuck
// has to read it back or ask holds().
void setFlag(const Flags& flags, uint64_t row, bool value)
{
    if (flags.holds(row))
        flags.array->m_data[row] = value;
}

// Both ends are included. NaN fails both comparisons, so a row with a NaN value is never input and
// ends up among the rows to be rewritten.
bool within(double v, double lo, double hi)
{
    return v >= lo && v <= hi;
}

using Side = std::pair<std::shared_ptr<Table>, Flags>;

// Visits every row of both sides (a null table has none) with the column's index, the column
// made first where it is missing, and the side's flags.
template <typename Visit>
void walkRows(const Side (&sides)[2], const std::string& column, Visit visit)
{
    for (const auto& [table, flags] : sides) {
        if (!table)
            continue;
        // The column is made before Rows looks up its indices and count, so these describe the
        // table as it stands during the walk.
        const int64_t col = table->column_index(column, DataType::Float64);
        Rows rows(table);
        for (uint64_t r = 0; r < rows.count; ++r)
            visit(rows, r, col, flags);
    }
}

} // namespace

Interpolator_Geometry::Interpolator_Geometry(double binSize, std::shared_ptr<Table> shots,
                                             std::shared_ptr<Table> stations)
    : m_binSize(binSize)
    , m_shots(std::move(shots))
    , m_stations(std::move(stations))
{
    // Both tables are measured into the same pair of bounds, so that one grid serves shots and
    // stations alike.
    auto x = Bounds::instance();
    auto y = Bounds::instance();
    Table::ranges(m_shots, x, y);
    Table::ranges(m_stations, x, y);
    // The negated comparison also refuses a NaN bin size.
    if (!x->m_valid || !y->m_valid || !(binSize > 0)) {
        std::cout << "Interpolator_Geometry::Interpolator_Geometry NOT VALID" << std::endl;
        return;
    }
    // The margin of three bins keeps the measured positions off the grid's border. Eastings from
    // 1000 to 1100 with a bin of 10 give m_xMin 970, m_xMax 1130 and 16 cells; 1000 falls in cell
    // 3 and 1100 in cell 13.
    m_xMin = x->m_min - 3 * binSize;
    m_xMax = x->m_max + 3 * binSize;
    m_yMin = y->m_min - 3 * binSize;
    m_yMax = y->m_max + 3 * binSize;
    // The counts stay double until they have passed the cap, because a huge extent would not fit
    // an int32. An infinite bin size makes them NaN, which the negated tests below refuse as well.
    const double nx = std::trunc((m_xMax - m_xMin) / binSize);
    const double ny = std::trunc((m_yMax - m_yMin) / binSize);
    // The cell cap of the world-coordinate grids: a stray coordinate must not ask for gigabytes.
    if (!(nx >= 1) || !(ny >= 1) || !(nx * ny <= Interpolator_SimpleGrid::MaximumCells)) {
        Errors::handle("Interpolator_Geometry grid of " + std::to_string(nx * ny) + " cells exceeds " +
                           std::to_string(static_cast<int64_t>(Interpolator_SimpleGrid::MaximumCells)),
                       __LINE__, "Shared/interpolators");
        std::cout << "Interpolator_Geometry::Interpolator_Geometry NOT VALID" << std::endl;
        return;
    }
    // This must be set before clear() at the end, which skips the cells of an object that is not
    // valid.
    m_valid = true;
    m_numX = static_cast<int32_t>(nx);
    m_numY = static_cast<int32_t>(ny);
    interpolator_makeCells(*this);
    // The row counts are frozen here. If a table has 100 rows now and 120 later, rows 100 to 119
    // can never be flagged, and the edits treat them as rows to write.
    const uint64_t shotRows = m_shots ? m_shots->row_count() : 0;
    const uint64_t stationRows = m_stations ? m_stations->row_count() : 0;
    m_shotRows = shotRows;
    m_stationRows = stationRows;
    m_shotInput = Array_Bool_1D::instance(shotRows);
    m_stationInput = Array_Bool_1D::instance(stationRows);
    m_shotPolygon = Array_Bool_1D::instance(shotRows);
    m_stationPolygon = Array_Bool_1D::instance(stationRows);
    // The arrays hold at least their minimum length: the extra cells stay false.
    m_shotInput->clear(false);
    m_stationInput->clear(false);
    m_shotPolygon->clear(false);
    m_stationPolygon->clear(false);
    clear();
}

Interpolator_Geometry::~Interpolator_Geometry() = default;

std::shared_ptr<Interpolator_Geometry> Interpolator_Geometry::instance(double binSize, std::shared_ptr<Table> shots,
                                                                       std::shared_ptr<Table> stations)
{
    return std::make_shared<Interpolator_Geometry>(binSize, std::move(shots), std::move(stations));
}

void Interpolator_Geometry::notValid() const
{
    std::cout << "Interpolator_Geometry::interpolate NOT VALID" << std::endl;
}

void Interpolator_Geometry::clear()
{
    m_count = 0;
    if (!m_valid)
        return;
    interpolator_clearCells(*this);
}

// The range check is also what discards the far-off indices that cellX() and cellY() clamp to 1e9:
// with at most 1e8 cells in the grid, neither axis can reach that far.
void Interpolator_Geometry::add(int i, int j, float value, float weight)
{
    if (!m_valid || i < 0 || j < 0 || i >= m_numX || j >= m_numY)
        return;
    interpolator_addToCell(*this, i, j, value, weight, 0.01f);
}

// Leaves the finished field in m_values, which the edits read, and returns a copy that the caller
// may change freely. With nothing counted it returns a copy of the sums and does not touch
// m_values.
std::shared_ptr<Array_Float_2D> Interpolator_Geometry::finish(int radius, bool useWeights)
{
    if (!m_valid)
        return Array_Float_2D::instance(1, 1);
    if (m_count < 1)
        return m_sums->clone();
    Interpolator_SimpleGrid::fillGaps(*m_filled, *m_pass, *m_sums, *m_weights, *m_values, radius, useWeights);
    return m_values->clone();
}

// Adding 0.5 before truncating picks the nearest cell centre: with m_xMin 970 and a bin of 10,
// easting 1004 gives 3.9 and cell 3, while 1006 gives 4.1 and cell 4. The clamp comes before the
// cast because converting a double outside the int32 range is undefined.
int32_t Interpolator_Geometry::cellX(double easting) const
{
    const double v = std::trunc((easting - m_xMin) / m_binSize + 0.5);
    return v != v ? 0 : static_cast<int32_t>(std::clamp(v, -1e9, 1e9));
}

int32_t Interpolator_Geometry::cellY(double northing) const
{
    const double v = std::trunc((northing - m_yMin) / m_binSize + 0.5);
    return v != v ? 0 : static_cast<int32_t>(std::clamp(v, -1e9, 1e9));
}

// Grids the rows whose input flag is set, each with weight 1. The flags must have been set
// beforehand, and the values are added to whatever the cells already hold, so callers wanting a
// fresh field call clear() first.
void Interpolator_Geometry::createGrid(const std::string& column)
{
    if (!m_valid) {
        notValid();
        return;
    }
    const Side sides[2] = {{m_shots, {m_shotInput, m_shotRows}}, {m_stations, {m_stationInput, m_stationRows}}};
    walkRows(sides, column, [&](const Rows& rows, uint64_t r, int64_t col, const Flags& flags) {
        if (flagged(flags, r))
            add(cellX(rows.x(r)), cellY(rows.y(r)), static_cast<float>(rows.value(r, col)), 1);
    });
    // The returned copy is not needed here; the result is read from m_values.
    finish(25, true);
}

// Reads only m_values and never the column itself, so the order in which rows are written does not
// affect the result. Killed rows are written like the rest.
void Interpolator_Geometry::writeUnflagged(const std::shared_ptr<Table>& table,
                                           const std::shared_ptr<Array_Bool_1D>& array, const std::string& column)
{
    // The row count must belong to the same table as the flag array, since it decides which rows
    // the array can speak for.
    const Flags flags{array, table == m_shots ? m_shotRows : m_stationRows};
    if (!table)
        return;
    const int64_t col = table->column_index(column, DataType::Float64);
    Rows rows(table);
    for (uint64_t r = 0; r < rows.count; ++r) {
        if (flagged(flags, r))
            continue;
        table->putDouble(r, static_cast<size_t>(col), m_values->get(cellX(rows.x(r)), cellY(rows.y(r))));
    }
}

// Keeps the flagged rows and replaces the others. It relies on the input flags left by the last
// range-based interpolate() or plain smooth(), which share the same arrays.
void Interpolator_Geometry::interpolate(const std::string& column)
{
    createGrid(column);
    // createGrid() has already printed the notice, so nothing is reported twice.
    if (!m_valid)
        return;
    writeUnflagged(m_shots, m_shotInput, column);
    writeUnflagged(m_stations, m_stationInput, column);
}

// A row is input when its value, and its guide value if a guide is used, lie in range and it is
// not killed. With a range of 0 to 10, a live row holding 7 is kept, while a row holding 12 or a
// killed row holding 7 is replaced from the grid.
void Interpolator_Geometry::interpolate(const std::string& column, double minimum, double maximum,
                                        const std::string& guideColumn, double guideMinimum, double guideMaximum)
{
    ElapsedTimer::singleton().m_start = ElapsedTimer::now();
    m_guideColumn = guideColumn;
    m_guideMinimum = guideMinimum;
    m_guideMaximum = guideMaximum;
    // The guide applies only if both tables exist and have the column; otherwise rows are judged
    // by their own value alone.
    m_useGuide = m_shots && m_stations && m_shots->column_exists(guideColumn) && m_stations->column_exists(guideColumn);
    if (!m_valid) {
        notValid();
        return;
    }
    clear();
    int64_t good = 0;
    int64_t bad = 0;
    // The guide column is in both tables when it is used: looking it up makes nothing.
    const int64_t shotGuide = m_useGuide ? m_shots->column_index(guideColumn, DataType::Float64) : -1;
    const int64_t stationGuide = m_useGuide ? m_stations->column_index(guideColumn, DataType::Float64) : -1;
    const Side sides[2] = {{m_shots, {m_shotInput, m_shotRows}}, {m_stations, {m_stationInput, m_stationRows}}};
    walkRows(sides, column, [&](const Rows& rows, uint64_t r, int64_t col, const Flags& flags) {
        // The guide column may sit at a different index in each table, so the index is chosen by
        // the table being walked.
        const int64_t guide = rows.table == m_shots ? shotGuide : stationGuide;
        const double v = rows.value(r, col);
        const bool guideOk = !m_useGuide || within(rows.value(r, guide), guideMinimum, guideMaximum);
        const bool input = guideOk && within(v, minimum, maximum) && !rows.isKilled(r);
        setFlag(flags, r, input);
        // A row beyond the flag arrays can never be input: it is always among the rows written.
        if (input && flagged(flags, r))
            ++good;
        else
            ++bad;
    });
    // Without good rows there is nothing to grid from, and without bad rows nothing to replace; in
    // both cases the values stay as they were, though the flags have been renewed.
    if (good > 0 && bad > 0)
        interpolate(column);
}

// Grids the live rows in range, smooths the field and gives it to every row, so values that were
// good change too.
void Interpolator_Geometry::smooth(const std::string& column, double minimum, double maximum, int smoothRadius)
{
    ElapsedTimer::singleton().m_start = ElapsedTimer::now();
    if (!m_valid) {
        notValid();
        return;
    }
    clear();
    int64_t good = 0;
    const Side sides[2] = {{m_shots, {m_shotInput, m_shotRows}}, {m_stations, {m_stationInput, m_stationRows}}};
    walkRows(sides, column, [&](const Rows& rows, uint64_t r, int64_t col, const Flags& flags) {
        const bool input = within(rows.value(r, col), minimum, maximum) && !rows.isKilled(r);
        setFlag(flags, r, input);
        if (input && flagged(flags, r))
            ++good;
    });
    // Returning here keeps the rows from being overwritten by a field that has no input.
    if (good < 1)
        return;
    createGrid(column);
    // Smoothing works on m_values in place, so it has to come after the gridding and before the
    // rows are written.
    m_values->smooth(smoothRadius);
    // Every row takes the smoothed field, the input rows included: no flags to skip.
    writeUnflagged(m_shots, nullptr, column);
    writeUnflagged(m_stations, nullptr, column);
}

// Only the rows taken as source carry a flag. Killed or out-of-range rows on the source side are
// therefore rewritten along with those on the other side.
void Interpolator_Geometry::smooth(const std::string& column, std::shared_ptr<Polygon> polygon, int mode,
                                   double minimum, double maximum, int smoothRadius)
{
    ElapsedTimer::singleton().m_start = ElapsedTimer::now();
    if (!m_valid) {
        notValid();
        return;
    }
    if (mode == 0 || !polygon) {
        smooth(column, minimum, maximum, smoothRadius);
        return;
    }
    // Cells still hold the sums of an earlier edit, which would otherwise blend into this one.
    clear();
    int64_t selected = 0;
    const Side sides[2] = {{m_shots, {m_shotPolygon, m_shotRows}}, {m_stations, {m_stationPolygon, m_stationRows}}};
    walkRows(sides, column, [&](const Rows& rows, uint64_t r, int64_t col, const Flags& flags) {
        // The flag is dropped first so that a selection from an earlier call cannot protect a row
        // now.
        setFlag(flags, r, false);
        const double v = rows.value(r, col);
        const double x = rows.x(r);
        const double y = rows.y(r);
        const bool inside = polygon->contains(x, y);
        const bool take = !rows.isKilled(r) && within(v, minimum, maximum) &&
                          ((mode == 2 && inside) || (mode == 1 && !inside));
        // A row beyond the flag arrays could not be told apart afterwards: it is only written.
        if (!take || !flags.holds(r))
            return;
        setFlag(flags, r, true);
        ++selected;
        add(cellX(x), cellY(y), static_cast<float>(v), 1);
    });
    // Reached with nothing selected also for a mode other than 1 or 2, since no row passes the
    // test above.
    if (selected < 1)
        return;
    // The values were added during the walk, so the field is finished directly; createGrid() would
    // go by the input flags instead of the polygon flags.
    finish(20, true);
    m_values->smooth(smoothRadius);
    writeUnflagged(m_shots, m_shotPolygon, column);
    writeUnflagged(m_stations, m_stationPolygon, column);
}

} // namespace Velmora
