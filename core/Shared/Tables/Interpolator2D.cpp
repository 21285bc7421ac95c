/*
 * Keeps scattered points in square bins, in a map ordered by (ix, iy), and estimates values at
 * other places from them. Both add methods fill the map and widen the occupied index range, which
 * every search uses to clip its square. nearest answers from a flat packed copy of the points when
 * that copy is current and from the map otherwise; inverse_square reads only the map. Queries
 * without an answer give -9999.
 */
#include "Shared/Tables/Interpolator2D.h"

#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Velmora {

namespace {
const char* const kSource = "Shared/interpolators";
}

Interpolator2D::Interpolator2D(double binSize, double second)
    : m_binSize(binSize)
    , m_second(second)
{
    // The negated test catches NaN as well. Both binIndex methods repeat it, so no point is ever
    // binned with such a size.
    if (!(binSize > 0))
        Errors::handle("Interpolator2D bin size must be positive", __LINE__, kSource);
}

// With bin size 10, c = 26 gives 3.1 and so index 3. False means that the size is unusable or the
// index does not fit int32_t; NaN fails the range test too, which keeps it from the cast.
bool Interpolator2D::binIndex(double c, int32_t& index) const
{
    if (!(m_binSize > 0))
        return false;
    const double v = std::trunc(c / m_binSize + 0.5);
    if (!(v >= -2147483648.0 && v <= 2147483647.0))
        return false;
    index = static_cast<int32_t>(v);
    return true;
}

// Saturating variant: results beyond two billion either way are pinned there, inside int32_t. NaN
// fails the first comparison and takes the lower bound.
int32_t Interpolator2D::binIndex(double c) const
{
    if (!(m_binSize > 0))
        return 0;
    const double v = std::trunc(c / m_binSize + 0.5);
    if (!(v > -2.0e9))
        return -2000000000;
    if (v > 2.0e9)
        return 2000000000;
    return static_cast<int32_t>(v);
}

void Interpolator2D::add(double x, double y, double value, double weight)
{
    int32_t ix = 0, iy = 0;
    if (!binIndex(x, ix) || !binIndex(y, iy))
        return;
    // The range must cover every stored bin, since searches never look outside it. The rejected
    // points above leave it untouched.
    m_ixMin = std::min(m_ixMin, ix);
    m_ixMax = std::max(m_ixMax, ix);
    m_iyMin = std::min(m_iyMin, iy);
    m_iyMax = std::max(m_iyMax, iy);
    auto& bin = m_bins[{ix, iy}];
    if (!bin)
        bin = std::make_shared<Interp2D_Location>(ix * m_binSize, iy * m_binSize, ix, iy);
    bin->m_points.push_back(std::make_shared<Interp2D_Point>(x, y, value, weight));
    ++m_count;
}

void Interpolator2D::add(const std::shared_ptr<Table>& table, const std::string& column)
{
    if (!table || !table->column_exists(column))
        return;
    const int64_t e = table->column_index("Easting", DataType::Float64);
    const int64_t n = table->column_index("Northing", DataType::Float64);
    const int64_t v = table->column_index(column, DataType::Float64);
    const bool hasKilled = table->column_exists("Killed");
    const int64_t k = hasKilled ? table->column_index("Killed", DataType::Int32) : -1;
    if (e < 0 || n < 0 || v < 0)
        return;
    // The rows go into the map in bin order, each bin's points in row order: the same map as
    // adding them one by one, without a search from the root for every row.
    struct Row {
        int32_t ix, iy;
        double x, y, value;
    };
    std::vector<Row> rows;
    rows.reserve(table->row_count());
    for (uint64_t row = 0; row < table->row_count(); ++row) {
        // Rows with a nonzero Killed cell contribute no point; without that column every row
        // counts.
        if (hasKilled && k >= 0 && table->getDouble(row, static_cast<size_t>(k)) != 0)
            continue;
        Row r{0, 0, table->getDouble(row, static_cast<size_t>(e)), table->getDouble(row, static_cast<size_t>(n)),
              table->getDouble(row, static_cast<size_t>(v))};
        if (binIndex(r.x, r.ix) && binIndex(r.y, r.iy))
            rows.push_back(r);
    }
    // The sort must be stable: nearest gives ties to the point it meets first, so row order within
    // a bin can decide an answer.
    std::stable_sort(rows.begin(), rows.end(),
                     [](const Row& a, const Row& b) { return std::pair{a.ix, a.iy} < std::pair{b.ix, b.iy}; });
    auto next = m_bins.end();
    std::shared_ptr<Interp2D_Location>* bin = nullptr;
    for (size_t i = 0; i < rows.size(); ++i) {
        const Row& r = rows[i];
        m_ixMin = std::min(m_ixMin, r.ix);
        m_ixMax = std::max(m_ixMax, r.ix);
        m_iyMin = std::min(m_iyMin, r.iy);
        m_iyMax = std::max(m_iyMax, r.iy);
        // Equal keys are now adjacent, so the map is consulted once per run: keys (1,1), (1,1),
        // (1,2) take two insert calls. The pointer kept in bin stays valid because std::map does
        // not move its nodes on insertion.
        if (i == 0 || r.ix != rows[i - 1].ix || r.iy != rows[i - 1].iy) {
            // Right before the next key: the place of an ascending insert, else a plain search.
            const auto it = m_bins.try_emplace(next, std::pair{r.ix, r.iy});
            next = std::next(it);
            bin = &it->second;
            if (!*bin)
                *bin = std::make_shared<Interp2D_Location>(r.ix * m_binSize, r.iy * m_binSize, r.ix, r.iy);
        }
        (*bin)->m_points.push_back(std::make_shared<Interp2D_Point>(r.x, r.y, r.value, 1));
        ++m_count;
    }
}

// Visits the occupied bins at most h indices away on both axes, in map order. The 64-bit arguments
// keep ix ± h from overflowing, and clipping to the occupied range makes the bounds fit int32_t
// again for the lookups.
template <typename Visit>
void Interpolator2D::forSquare(int64_t ix, int64_t iy, int64_t h, Visit&& visit) const
{
    const int64_t iLo = std::max<int64_t>(ix - h, m_ixMin);
    const int64_t iHi = std::min<int64_t>(ix + h, m_ixMax);
    const int64_t jLo = std::max<int64_t>(iy - h, m_iyMin);
    const int64_t jHi = std::min<int64_t>(iy + h, m_iyMax);
    if (iLo > iHi || jLo > jHi)
        return;
    auto it = m_bins.lower_bound({static_cast<int32_t>(iLo), static_cast<int32_t>(jLo)});
    while (it != m_bins.end() && it->first.first <= iHi) {
        const int32_t i = it->first.first;
        // Each jump skips the bins of a column outside the square. For rows 4 to 6, key (2,1)
        // leads to the first key from (2,4) on, and key (2,9) to the first from (3,4) on.
        if (it->first.second < jLo) {
            it = m_bins.lower_bound({i, static_cast<int32_t>(jLo)});
            continue;
        }
        if (it->first.second > jHi) {
            // Rest of this column is outside the square: jump to the next column's start.
            if (i == INT32_MAX)
                break;
            it = m_bins.lower_bound({i + 1, static_cast<int32_t>(jLo)});
            continue;
        }
        visit(*it->second);
        ++it;
    }
}

void Interpolator2D::prepareCells()
{
    m_cells = NearestCells{};
    // Recorded before the early returns, so that nearest does not retry at once when packing is
    // declined; an empty start table then sends it to the map. The starts are 32-bit, hence the
    // limit on the count.
    m_cells.count = m_count;
    if (m_bins.empty() || m_count >= int64_t{UINT32_MAX})
        return;
    const int64_t nx = int64_t{m_ixMax} - m_ixMin + 1;
    const int64_t ny = int64_t{m_iyMax} - m_iyMin + 1;
    // A table of bin starts a few times the point count at most: sparse data keeps the map.
    if (nx > (4 * m_count + 4096) / ny)
        return;
    m_cells.ny = ny;
    m_cells.start.resize(static_cast<size_t>(nx * ny + 1));
    m_cells.x.reserve(static_cast<size_t>(m_count));
    m_cells.y.reserve(static_cast<size_t>(m_count));
    m_cells.value.reserve(static_cast<size_t>(m_count));
    // The map runs in the table's order, so each bin's start is the count of points before it.
    size_t next = 0;
    for (const auto& [key, bin] : m_bins) {
        const auto cell = static_cast<size_t>((int64_t{key.first} - m_ixMin) * ny + (int64_t{key.second} - m_iyMin));
        // Empty cells passed on the way get the same start as the next occupied one. Cells with 2,
        // 0 and 3 points give starts 0, 2, 2, 5; the extra last entry closes the final cell.
        while (next <= cell)
            m_cells.start[next++] = static_cast<uint32_t>(m_cells.x.size());
        for (const auto& p : bin->m_points) {
            m_cells.x.push_back(p->m_x);
            m_cells.y.push_back(p->m_y);
            m_cells.value.push_back(p->m_value);
        }
    }
    while (next < m_cells.start.size())
        m_cells.start[next++] = static_cast<uint32_t>(m_cells.x.size());
}

// Searches growing squares of bins and returns the value with the smallest |dx| + |dy| in the
// first square that holds a point. m_lastDistance keeps that distance, or 1e40 when the search
// finds none; an empty map returns before resetting it. Since the call writes this member and may
// repack, it changes the object.
double Interpolator2D::nearest(double x, double y)
{
    if (m_bins.empty())
        return -9999;
    m_lastDistance = 1e40;
    int32_t ix = 0, iy = 0;
    if (!binIndex(x, ix) || !binIndex(y, iy))
        return -9999;
    // Packing again for every few points would make alternating adds and queries quadratic:
    // after the first packing it waits until the points grew by a sixteenth, the map answering
    // meanwhile.
    if (m_cells.count < 0 || (m_count - m_cells.count) * 16 >= m_count)
        prepareCells();
    // A copy that lags behind the map by even one point is not used, since it would miss the new
    // points.
    const bool packed = m_cells.count == m_count && !m_cells.start.empty();
    // Squares smaller than the distance to the occupied index range hold no point: start at
    // the first one that can (the same answer and ties as scanning from r = 1).
    const int64_t gap = std::max({int64_t{1}, int64_t{m_ixMin} - ix, int64_t{ix} - m_ixMax, int64_t{m_iyMin} - iy,
                                  int64_t{iy} - m_iyMax});
    double answer = -9999;
    bool found = false;
    const auto consider = [&](double px, double py, double value) {
        found = true;
        const double d = std::fabs(x - px) + std::fabs(y - py);
        // The strict comparison leaves a tie with the point met first; both branches below visit
        // points in the same order.
        if (d < m_lastDistance) {
            m_lastDistance = d;
            answer = value;
        }
    };
    // Only odd half-widths are tried, so a gap of 4 starts at 5.
    for (int64_t r = gap % 2 ? gap : gap + 1; r <= 99999; r += 2) {
        if (packed) {
            // One run of points per column of the square: its bins lie side by side.
            const int64_t iLo = std::max<int64_t>(ix - r, m_ixMin);
            const int64_t iHi = std::min<int64_t>(ix + r, m_ixMax);
            const int64_t jLo = std::max<int64_t>(iy - r, m_iyMin) - m_iyMin;
            const int64_t jHi = std::min<int64_t>(iy + r, m_iyMax) - m_iyMin;
            for (int64_t i = iLo; i <= iHi && jLo <= jHi; ++i) {
                const int64_t column = (i - m_ixMin) * m_cells.ny;
                // The entry after the last bin marks the end of the run, even at the top of a
                // column, where it is the next column's start.
                const uint32_t end = m_cells.start[static_cast<size_t>(column + jHi + 1)];
                for (uint32_t p = m_cells.start[static_cast<size_t>(column + jLo)]; p < end; ++p)
                    consider(m_cells.x[p], m_cells.y[p], m_cells.value[p]);
            }
        } else {
            forSquare(ix, iy, r, [&](const Interp2D_Location& bin) {
                for (const auto& p : bin.m_points)
                    consider(p->m_x, p->m_y, p->m_value);
            });
        }
        if (found)
            return answer;
    }
    return -9999;
}

// Weighted mean of the points around (x, y). The square widens until it holds as many points as
// there are bins, at most 20; each bin has at least one point, so a square over all the data
// suffices.
double Interpolator2D::inverse_square(double x, double y, double radius) const
{
    if (m_bins.empty())
        return -9999;
    const int64_t need = std::min<int64_t>(static_cast<int64_t>(m_bins.size()), 20);
    int32_t ix = 0, iy = 0;
    if (!binIndex(x, ix) || !binIndex(y, iy))
        return -9999;
    const int64_t d = std::max({int64_t{2}, int64_t{m_ixMin} - ix, int64_t{ix} - m_ixMax, int64_t{m_iyMin} - iy,
                                int64_t{iy} - m_iyMax});
    const double r2 = radius * radius;
    // The first square is always searched: it already reaches the data's index range.
    for (int64_t h = d + 2;; h += 2) {
        if (h > d + 2 && h > 900)
            return -9999;
        // The sums restart for each square because a larger one visits the inner bins again. The
        // tiny initial w keeps the division defined when the weights add up to zero.
        double s = 0;
        double w = 1e-20;
        int64_t n = 0;
        forSquare(ix, iy, h, [&](const Interp2D_Location& bin) {
            for (const auto& p : bin.m_points) {
                const double dx = x - p->m_x;
                const double dy = y - p->m_y;
                // q is 1 at the point itself and 0.5 at distance radius, so a point there counts a
                // quarter as much as one at the centre.
                const double q = r2 / (dx * dx + dy * dy + r2);
                const double weight = q * q * p->m_weight;
                s += p->m_value * weight;
                w += weight;
                ++n;
            }
        });
        if (n >= need)
            return s / w;
    }
}

// Fills the column with nearest at every row's position, including rows marked Killed, which add
// leaves out as sources. The stored points are copies, so overwriting the column they came from
// does not affect later rows.
void Interpolator2D::extract(const std::shared_ptr<Table>& table, const std::string& column)
{
    if (!table)
        return;
    const int64_t e = table->column_index("Easting", DataType::Float64);
    const int64_t n = table->column_index("Northing", DataType::Float64);
    const int64_t v = table->column_index(column, DataType::Float64);
    if (e < 0 || n < 0 || v < 0)
        return;
    for (uint64_t row = 0; row < table->row_count(); ++row) {
        const double value = nearest(table->getDouble(row, static_cast<size_t>(e)), table->getDouble(row, static_cast<size_t>(n)));
        table->putDouble(row, static_cast<size_t>(v), value);
    }
}

} // namespace Velmora
