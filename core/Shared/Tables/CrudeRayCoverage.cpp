#include "Shared/Tables/CrudeRayCoverage.h"

#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Tables/IColumn.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

namespace Velmora {

namespace {

const char* const kSource = "Shared/grids";

// Bin indexes beyond this are not made: a stray coordinate must not wrap an int64.
constexpr double kIndexLimit = 4e18;

// The row cache holds at most this many bins (16 MB).
constexpr int64_t kCacheCells = int64_t(1) << 22;

// Where sample k of a ray of m whole bins falls along one coordinate, in bins (+0.5): the one
// arithmetic every way of adding a ray places its samples by.
inline double samplePosition(double c1, double dc, int64_t k, int64_t m, double size)
{
    const double t = static_cast<double>(k) / static_cast<double>(m + 10);
    const double c = c1 + dc * t;
    return c / size + 0.5;
}

// The last k of lo … hi−1 for which `holds` is true, where it holds at lo, not at hi, and
// changes once: searched outward from a guess, then halved.
template <class Holds>
int64_t lastHolding(int64_t lo, int64_t hi, int64_t guess, const Holds& holds)
{
    guess = std::clamp(guess, lo, hi - 1);
    if (holds(guess)) {
        lo = guess;
        for (int64_t step = 1; lo + step < hi; step *= 2) {
            if (!holds(lo + step)) {
                hi = lo + step;
                break;
            }
            lo += step;
        }
    } else {
        hi = guess;
        for (int64_t step = 1; hi - step > lo; step *= 2) {
            if (holds(hi - step)) {
                lo = hi - step;
                break;
            }
            hi -= step;
        }
    }
    while (hi - lo > 1) {
        const int64_t mid = lo + (hi - lo) / 2;
        if (holds(mid))
            lo = mid;
        else
            hi = mid;
    }
    return lo;
}

} // namespace

// ---- BinMap -------------------------------------------------------------------------------------

void CrudeRayCoverage::BinMap::clear()
{
    m_slots.clear();
    m_count = 0;
    m_shift = 64;
    m_pending.reset();
}

void CrudeRayCoverage::BinMap::reserve(size_t count)
{
    settle();
    size_t slots = 16;
    while (slots < 2 * count)
        slots *= 2;
    if (slots > m_slots.size())
        grow(slots);
}

void CrudeRayCoverage::BinMap::defer(std::shared_ptr<Table> table, int64_t colX, int64_t colY, uint64_t rows)
{
    clear();
    if (!table || rows == 0)
        return;
    m_pending = std::move(table);
    m_pendingX = colX;
    m_pendingY = colY;
    m_pendingRows = rows;
}

void CrudeRayCoverage::BinMap::build() const
{
    const std::shared_ptr<Table> table = std::move(m_pending);
    m_pending.reset();
    size_t slots = 16;
    while (slots < 2 * m_pendingRows)
        slots *= 2;
    grow(slots);
    const auto colX = static_cast<size_t>(m_pendingX);
    const auto colY = static_cast<size_t>(m_pendingY);
    bool made = false;
    for (uint64_t r = 0; r < m_pendingRows; ++r)
        place(table->getInt64(r, colX), table->getInt64(r, colY), made) = static_cast<int64_t>(r);
}

size_t CrudeRayCoverage::BinMap::slotOf(int64_t p, int64_t q) const
{
    // The high bits of the spread word pick the slot; a slot holds another bin or none.
    const size_t mask = m_slots.size() - 1;
    size_t k = static_cast<size_t>((static_cast<uint64_t>(BinHash()({p, q})) * 0x9E3779B97F4A7C15ull) >> m_shift);
    while (m_slots[k].used && !(m_slots[k].p == p && m_slots[k].q == q))
        k = (k + 1) & mask;
    return k;
}

void CrudeRayCoverage::BinMap::grow(size_t slots) const
{
    std::vector<Slot> old = std::move(m_slots);
    m_slots.assign(slots, Slot{});
    m_shift = 64;
    for (size_t s = slots; s > 1; s >>= 1)
        --m_shift;
    for (const Slot& s : old)
        if (s.used)
            m_slots[slotOf(s.p, s.q)] = s;
}

const int64_t* CrudeRayCoverage::BinMap::find(int64_t p, int64_t q) const
{
    settle();
    if (m_count == 0)
        return nullptr;
    const Slot& s = m_slots[slotOf(p, q)];
    return s.used ? &s.value : nullptr;
}

int64_t& CrudeRayCoverage::BinMap::place(int64_t p, int64_t q, bool& made) const
{
    if (2 * (m_count + 1) > m_slots.size())
        grow(std::max<size_t>(16, 2 * m_slots.size()));
    Slot& s = m_slots[slotOf(p, q)];
    made = !s.used;
    if (made) {
        s = Slot{p, q, 0, 1};
        ++m_count;
    }
    return s.value;
}

int64_t& CrudeRayCoverage::BinMap::emplace(int64_t p, int64_t q, bool& made)
{
    settle();
    return place(p, q, made);
}

const int64_t& CrudeRayCoverage::BinMap::at(const Key& b) const
{
    const int64_t* value = find(b.first, b.second);
    if (!value)
        throw std::out_of_range("CrudeRayCoverage::BinMap::at");
    return *value;
}

// ---- CrudeRayCoverage ---------------------------------------------------------------------------

CrudeRayCoverage::CrudeRayCoverage(double binSize) : m_binSize(binSize)
{
    makeEmpty();
    if (!binSizeUsable())
        Errors::handle("Bad bin size", __LINE__, kSource);
}

CrudeRayCoverage::CrudeRayCoverage(const std::shared_ptr<Buffer>& buffer)
{
    makeEmpty();
    if (!buffer)
        return;
    if (record_bytesLeft(*buffer) < 8 || buffer->getInt32() != Magic) {
        Errors::handle("Bad magic", __LINE__, kSource);
        return;
    }
    if (buffer->getInt32() != Version)
        return;
    // A record cut short in its bin size or ranges would be read on past its end, each piece
    // reporting on its own: it is one bad record.
    constexpr uint64_t boundsBytes = 26;
    const uint64_t at = buffer->m_position + 8;
    if (record_bytesLeft(*buffer) < 8 + 2 * boundsBytes || buffer->getInt32(at) != Bounds::Magic
        || buffer->getInt32(at + boundsBytes) != Bounds::Magic) {
        Errors::handle("Bad record", __LINE__, kSource);
        return;
    }
    const double binSize = buffer->getDouble();
    auto xBounds = Bounds::instance(buffer);
    auto yBounds = Bounds::instance(buffer);
    auto table = Table::instance(buffer);
    if (!(binSize > 0) || !std::isfinite(binSize)) {
        Errors::handle("Bad bin size", __LINE__, kSource);
        return;
    }
    m_binSize = binSize;
    m_xBounds = xBounds;
    m_yBounds = yBounds;
    m_table = table;
    prepColumns();
    // Of two rows of one bin the later one is the bin's.
    m_map.defer(m_table, m_colIndexX, m_colIndexY, m_table->row_count());
    // Bins of a record, whose centres the ranges read with them need not hold.
    m_binsMadeHere = false;
}

CrudeRayCoverage::~CrudeRayCoverage() = default;

void CrudeRayCoverage::makeEmpty()
{
    m_xBounds = Bounds::instance();
    m_yBounds = Bounds::instance();
    m_table = Table::instance("Crude");
    m_map.clear();
    m_cache = RowCache{};
    m_binsMadeHere = true;
    m_iterRow = -1;
    prepColumns();
}

bool CrudeRayCoverage::binSizeUsable() const
{
    return m_binSize > 0 && std::isfinite(m_binSize);
}

void CrudeRayCoverage::prepColumns()
{
    m_colEasting = m_table->column_index("Easting", DataType::Float64);
    m_colNorthing = m_table->column_index("Northing", DataType::Float64);
    m_colMinOffset = m_table->column_index("MinOffset", DataType::Float64);
    m_colMaxOffset = m_table->column_index("MaxOffset", DataType::Float64);
    m_colIndexX = m_table->column_index("IndexX", DataType::Int64);
    m_colIndexY = m_table->column_index("IndexY", DataType::Int64);
    m_colCount = m_table->column_index("Count", DataType::Int64);
}

bool CrudeRayCoverage::valid() const
{
    return m_xBounds->m_valid && m_yBounds->m_valid && !m_map.empty();
}

bool CrudeRayCoverage::iter_next()
{
    ++m_iterRow;
    if (m_iterRow < 0 || static_cast<uint64_t>(m_iterRow) >= m_table->row_count()) {
        m_iterRow = static_cast<int64_t>(m_table->row_count());
        return false;
    }
    m_count = m_table->getInt64(m_iterRow, m_colCount);
    m_easting = m_table->getDouble(m_iterRow, m_colEasting);
    m_northing = m_table->getDouble(m_iterRow, m_colNorthing);
    m_minOffset = m_table->getDouble(m_iterRow, m_colMinOffset);
    m_maxOffset = m_table->getDouble(m_iterRow, m_colMaxOffset);
    return true;
}

void CrudeRayCoverage::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putDouble(m_binSize);
    m_xBounds->serialize(buffer);
    m_yBounds->serialize(buffer);
    m_table->serialize(buffer);
}

void CrudeRayCoverage::print(const std::string& label)
{
    for (const char* column : {"Count", "MinOffset", "MaxOffset"}) {
        auto range = Bounds::instance();
        Table::range_column(m_table, range, column);
        range->print("CrudeRayCoverage::print " + label + " " + column);
    }
}

int64_t CrudeRayCoverage::binIndex(double c) const
{
    // Truncation toward zero, as stored coverages were binned.
    return static_cast<int64_t>(c / m_binSize + 0.5);
}

int64_t CrudeRayCoverage::bin(int64_t p, int64_t q)
{
    const double cx = p * m_binSize;
    const double cy = q * m_binSize;
    if (m_binsMadeHere) {
        // Every bin held was made below, after its centre went into the ranges, which have only
        // grown since: for a known bin, taking its centre in again changes nothing.
        if (const int64_t* known = m_map.find(p, q))
            return *known;
    }
    m_xBounds->expand(cx);
    m_yBounds->expand(cy);
    bool made = false;
    int64_t& value = m_map.emplace(p, q, made);
    if (!made)
        return value;
    const int64_t row = m_table->row_add();
    value = row;
    m_table->putDouble(row, m_colEasting, cx);
    m_table->putDouble(row, m_colNorthing, cy);
    m_table->putInt64(row, m_colIndexX, p);
    m_table->putInt64(row, m_colIndexY, q);
    m_table->putInt64(row, m_colCount, 0);
    m_table->putDouble(row, m_colMinOffset, 1e10);
    m_table->putDouble(row, m_colMaxOffset, 0);
    return row;
}

CrudeRayCoverage::RunCells CrudeRayCoverage::runCells() const
{
    RunCells cells;
    const auto column = [&](int64_t index) {
        return index >= 0 && static_cast<size_t>(index) < m_table->column_count()
                   ? m_table->column_get(static_cast<size_t>(index)).get()
                   : nullptr;
    };
    cells.minOffset = dynamic_cast<Column_Double*>(column(m_colMinOffset));
    cells.maxOffset = dynamic_cast<Column_Double*>(column(m_colMaxOffset));
    cells.count = dynamic_cast<Column_Int64*>(column(m_colCount));
    if (!cells.minOffset || !cells.maxOffset || !cells.count)
        cells = RunCells{};
    return cells;
}

void CrudeRayCoverage::addSamples(int64_t row, double L, int64_t count, const RunCells& cells)
{
    // The shortest and longest ray change once for the run as for each sample (L is the same
    // finite length); the count grows by the run's samples.
    const auto r = static_cast<uint64_t>(row);
    if (cells.minOffset && r < m_table->row_count() && r < cells.minOffset->m_rowCount
        && r < cells.maxOffset->m_rowCount && r < cells.count->m_rowCount) {
        // A row every column holds: the cells the table's getters and setters would reach.
        double& shortest = cells.minOffset->m_data[r];
        shortest = std::min(shortest, L);
        double& longest = cells.maxOffset->m_data[r];
        longest = std::max(longest, L);
        cells.count->m_data[r] += count;
        return;
    }
    m_table->putDouble(row, m_colMinOffset, std::min(m_table->getDouble(row, m_colMinOffset), L));
    m_table->putDouble(row, m_colMaxOffset, std::max(m_table->getDouble(row, m_colMaxOffset), L));
    m_table->putInt64(row, m_colCount, m_table->getInt64(row, m_colCount) + count);
}

bool CrudeRayCoverage::cacheCovers(int64_t p0, int64_t p1, int64_t q0, int64_t q1)
{
    RowCache& c = m_cache;
    if (c.width > 0 && p0 >= c.p0 && p1 < c.p0 + c.width && q0 >= c.q0 && q1 < c.q0 + c.height)
        return true;
    const auto fits = [](int64_t w, int64_t h) { return w <= kCacheCells && h <= kCacheCells && w * h <= kCacheCells; };
    int64_t np0 = p0, np1 = p1, nq0 = q0, nq1 = q1;
    bool keep = false;
    if (c.width > 0) {
        const int64_t u0 = std::min(p0, c.p0), u1 = std::max(p1, c.p0 + c.width - 1);
        const int64_t v0 = std::min(q0, c.q0), v1 = std::max(q1, c.q0 + c.height - 1);
        // A box that would be too large with the old one starts afresh: the map still has every row.
        if (fits(u1 - u0 + 1, v1 - v0 + 1)) {
            np0 = u0, np1 = u1, nq0 = v0, nq1 = v1;
            keep = true;
        }
    }
    int64_t w = np1 - np0 + 1, h = nq1 - nq0 + 1;
    if (!fits(w, h))
        return false;
    // Room for rays a little further out, so that the box is not made again for each of them.
    const int64_t mw = w / 4 + 1, mh = h / 4 + 1;
    if (fits(w + 2 * mw, h + 2 * mh)) {
        np0 -= mw;
        w += 2 * mw;
        nq0 -= mh;
        h += 2 * mh;
    }
    std::vector<int32_t> rows(static_cast<size_t>(w * h), -1);
    if (keep) {
        for (int64_t j = 0; j < c.height; ++j)
            std::copy_n(c.rows.begin() + j * c.width, c.width, rows.begin() + (c.q0 + j - nq0) * w + (c.p0 - np0));
    }
    c.p0 = np0;
    c.q0 = nq0;
    c.width = w;
    c.height = h;
    c.rows = std::move(rows);
    return true;
}

bool CrudeRayCoverage::addAlongAxis(double x1, double y1, double dx, double dy, double L, int64_t m,
                                    const RunCells& cells)
{
    // Rows of a read record may repeat a bin and need not hold their centres in the ranges: those
    // take the sample loop, as do short rays, which it adds as fast.
    if (!m_binsMadeHere || !cells.minOffset || m < 16)
        return false;
    const double size = m_binSize;
    // "Major": the axis the ray runs closer to; "minor": the other.
    const bool alongX = std::fabs(dx) >= std::fabs(dy);
    const double a1 = alongX ? x1 : y1, da = alongX ? dx : dy;
    const double b1 = alongX ? y1 : x1, db = alongX ? dy : dx;
    const int64_t kFirst = -2, kLast = m + 12;
    const auto major = [&](int64_t k) { return samplePosition(a1, da, k, m, size); };
    const auto minor = [&](int64_t k) { return samplePosition(b1, db, k, m, size); };
    const double aFirst = major(kFirst), aLast = major(kLast);
    const double bFirst = minor(kFirst), bLast = minor(kLast);
    // Positions grow or shrink with k (every step of their arithmetic keeps the order), so the
    // ends bound every sample. Major positions of 1 and more: there each bin is one unit wide
    // (bin 0 holds (−1, 1)).
    constexpr double kSpan = 0x1p40;
    if (!(std::min(aFirst, aLast) >= 1) || !(std::max(aFirst, aLast) <= kSpan) || !(std::fabs(bFirst) <= kSpan)
        || !(std::fabs(bLast) <= kSpan))
        return false;
    const double D = static_cast<double>(m + 10);
    // The major position moves by `step` a sample, `gap` less than a bin: a bin holds one or two
    // samples of the ray, and the two-sample bins come where the position's fraction wraps.
    const double step = da / (size * D);
    const double gap = 1.0 - std::fabs(step);
    // How far the sample arithmetic, or the straight line standing for it, may be off a
    // position: thousands of times the rounding it can have.
    const double slack = 0x1p-39 * ((std::fabs(a1) + 2 * std::fabs(da)) / size + 2) + 0x1p-45 * D;
    if (!(std::fabs(step) > 0.5) || !(gap > 16 * slack))
        return false;
    const auto majorBin = [&](int64_t k) { return static_cast<int64_t>(major(k)); };
    const auto minorBin = [&](int64_t k) { return static_cast<int64_t>(minor(k)); };
    const int64_t majLo = std::min(majorBin(kFirst), majorBin(kLast)), majHi = std::max(majorBin(kFirst), majorBin(kLast));
    const int64_t minLo = std::min(minorBin(kFirst), minorBin(kLast)), minHi = std::max(minorBin(kFirst), minorBin(kLast));
    if (!(alongX ? cacheCovers(majLo, majHi, minLo, minHi) : cacheCovers(minLo, minHi, majLo, majHi)))
        return false;

    // The columns' cells, found again whenever a row is made (which may move them).
    double* shortest = nullptr;
    double* longest = nullptr;
    int64_t* counts = nullptr;
    uint64_t held = 0;
    const auto reach = [&] {
        shortest = cells.minOffset->m_data;
        longest = cells.maxOffset->m_data;
        counts = cells.count->m_data;
        held = std::min({m_table->row_count(), cells.minOffset->m_rowCount, cells.maxOffset->m_rowCount,
                         cells.count->m_rowCount});
    };
    reach();
    const int64_t stride = alongX ? 1 : m_cache.width;
    const auto slotOf = [&](int64_t maj, int64_t mnr) {
        const int64_t p = alongX ? maj : mnr, q = alongX ? mnr : maj;
        return (q - m_cache.q0) * m_cache.width + (p - m_cache.p0);
    };
    // The row of the bin of that cache slot, made when it is new.
    const auto rowAt = [&](int64_t slot, int64_t maj, int64_t mnr) {
        int32_t& cached = m_cache.rows[static_cast<size_t>(slot)];
        if (cached >= 0)
            return static_cast<int64_t>(cached);
        const int64_t row = alongX ? bin(maj, mnr) : bin(mnr, maj);
        if (row <= INT32_MAX)
            cached = static_cast<int32_t>(row);
        reach();
        return row;
    };
    // Takes `count` samples into the bin of that cache slot.
    const auto take = [&](int64_t slot, int64_t maj, int64_t mnr, int64_t count) {
        const int64_t row = rowAt(slot, maj, mnr);
        const auto r = static_cast<uint64_t>(row);
        if (r < held) {
            shortest[r] = std::min(shortest[r], L);
            longest[r] = std::max(longest[r], L);
            counts[r] += count;
        } else {
            addSamples(row, L, count, cells);
        }
    };

    const int64_t dir = step > 0 ? 1 : -1;
    const double minorStep = db / (size * D);
    for (int64_t k0 = kFirst; k0 <= kLast;) {
        // The run of samples in one minor bin: k0 … k1.
        const int64_t mnr = minorBin(k0);
        int64_t k1 = kLast;
        if (minorBin(kLast) != mnr) {
            // Where the straight line meets the run's far edge, then the samples themselves.
            const double edge = minorStep > 0 ? (mnr >= 0 ? mnr + 1.0 : double(mnr)) : (mnr > 0 ? double(mnr) : mnr - 1.0);
            const double at = std::clamp(kFirst + (edge - bFirst) / minorStep, double(k0), double(kLast));
            k1 = lastHolding(k0, kLast, static_cast<int64_t>(at), [&](int64_t k) { return minorBin(k) == mnr; });
        }
        // Every major bin from the run's first to its last sample holds one sample or more.
        const int64_t pa = majorBin(k0), pb = majorBin(k1);
        // In locals, which the cells written cannot alias; taken again after a row is made.
        const int32_t* const rows = m_cache.rows.data();
        double* low = shortest;
        double* high = longest;
        int64_t* number = counts;
        uint64_t rowsHeld = held;
        int64_t slot = slotOf(pa, mnr);
        for (int64_t p = pa;; p += dir, slot += dir * stride) {
            const int32_t row = rows[slot];
            if (row >= 0 && static_cast<uint64_t>(row) < rowsHeld) {
                low[row] = std::min(low[row], L);
                high[row] = std::max(high[row], L);
                number[row] += 1;
            } else {
                take(slot, p, mnr, 1);
                low = shortest;
                high = longest;
                number = counts;
                rowsHeld = held;
            }
            if (p == pb)
                break;
        }
        // The second samples: sample k is one where it shares sample k−1's bin. Off the straight
        // line's wraps the bins are certain; near each, the samples are placed as they fall.
        if (k1 > k0) {
            const auto wrapped = [&](int64_t k) { return aFirst + (step - dir) * static_cast<double>(k - kFirst); };
            const double z0 = wrapped(k0), z1 = wrapped(k1);
            const double n0 = dir > 0 ? std::ceil(z0) : std::floor(z0);
            const double n1 = dir > 0 ? std::floor(z1) : std::ceil(z1);
            int64_t next = k0 + 1; // the first k not looked at yet
            int64_t lastK = k0 - 1;
            int64_t lastBin = 0;
            for (double n = n0; dir > 0 ? n >= n1 : n <= n1; n -= dir) {
                const double passes = static_cast<double>(dir) * (z0 - n) / gap;
                // The sample that passes n, where both it and the one before lie clear of n.
                const int64_t kd = k0 + static_cast<int64_t>(std::floor(passes)) + 1;
                if (dir * (wrapped(kd - 1) - n) > slack && dir * (n - wrapped(kd)) > slack) {
                    if (kd >= next && kd > k0 && kd <= k1) {
                        const int64_t here = majorBin(kd);
                        take(slotOf(here, mnr), here, mnr, 1);
                        next = kd + 1;
                    }
                    continue;
                }
                const int64_t kc = k0 + static_cast<int64_t>(std::nearbyint(passes));
                for (int64_t k = std::max(next, kc - 2); k <= std::min(k1, kc + 2); ++k) {
                    const int64_t before = lastK == k - 1 ? lastBin : majorBin(k - 1);
                    const int64_t here = majorBin(k);
                    if (here == before)
                        take(slotOf(here, mnr), here, mnr, 1);
                    lastK = k;
                    lastBin = here;
                    next = k + 1;
                }
            }
        }
        k0 = k1 + 1;
    }
    return true;
}

void CrudeRayCoverage::add(double x1, double y1, double x2, double y2)
{
    if (!binSizeUsable())
        return;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double L = std::sqrt(dx * dx + dy * dy);
    const double steps = L / m_binSize;
    // A non-finite end or length adds nothing; a ray of more than 1e8 bins is no ray.
    if (!std::isfinite(x1) || !std::isfinite(y1) || !std::isfinite(L) || !(steps <= 1e8))
        return;
    const int64_t m = static_cast<int64_t>(steps);
    // Neighbouring samples often share a bin: its row is then known without a lookup (the
    // ranges already hold its centre).
    int64_t lastP = 0;
    int64_t lastQ = 0;
    int64_t row = -1;
    int64_t run = 0;
    // Read through the columns at each run: a row added may move their cells.
    RunCells cells = runCells();
    if (addAlongAxis(x1, y1, dx, dy, L, m, cells))
        return;
    for (int64_t k = -2; k <= m + 12; ++k) {
        const double px = samplePosition(x1, dx, k, m, m_binSize);
        const double py = samplePosition(y1, dy, k, m, m_binSize);
        if (std::fabs(px) > kIndexLimit || std::fabs(py) > kIndexLimit)
            continue;
        const int64_t p = static_cast<int64_t>(px);
        const int64_t q = static_cast<int64_t>(py);
        if (row < 0 || p != lastP || q != lastQ) {
            if (run > 0)
                addSamples(row, L, run, cells);
            row = bin(p, q);
            lastP = p;
            lastQ = q;
            run = 0;
        }
        ++run;
    }
    if (run > 0)
        addSamples(row, L, run, cells);
}

bool CrudeRayCoverage::check(double x, double y, int32_t radius)
{
    m_found = false;
    m_largestCount = 0;
    m_smallestMinOffset = 1e20;
    m_largestMaxOffset = 0;
    if (radius < 0 || !binSizeUsable())
        return false;
    const double px = x / m_binSize + 0.5;
    const double py = y / m_binSize + 0.5;
    if (!(std::fabs(px) <= kIndexLimit) || !(std::fabs(py) <= kIndexLimit))
        return false;
    const int64_t p = static_cast<int64_t>(px);
    const int64_t q = static_cast<int64_t>(py);
    for (int64_t a = -radius; a <= radius; ++a) {
        for (int64_t b = -radius; b <= radius; ++b) {
            const int64_t* found = m_map.find(p + a, q + b);
            if (!found)
                continue;
            const int64_t row = *found;
            m_found = true;
            m_largestCount = std::max(m_largestCount, m_table->getInt64(row, m_colCount));
            m_smallestMinOffset = std::min(m_smallestMinOffset, m_table->getDouble(row, m_colMinOffset));
            m_largestMaxOffset = std::max(m_largestMaxOffset, m_table->getDouble(row, m_colMaxOffset));
        }
    }
    return m_found;
}

void CrudeRayCoverage::merge(const std::shared_ptr<CrudeRayCoverage>& other)
{
    if (!other || !other->valid() || !binSizeUsable())
        return;
    other->iter_prep();
    while (other->iter_next()) {
        const double px = other->m_easting / m_binSize + 0.5;
        const double py = other->m_northing / m_binSize + 0.5;
        if (!(std::fabs(px) <= kIndexLimit) || !(std::fabs(py) <= kIndexLimit))
            continue;
        const int64_t row = bin(static_cast<int64_t>(px), static_cast<int64_t>(py));
        m_table->putDouble(row, m_colMinOffset, std::min(m_table->getDouble(row, m_colMinOffset), other->m_minOffset));
        m_table->putDouble(row, m_colMaxOffset, std::max(m_table->getDouble(row, m_colMaxOffset), other->m_maxOffset));
        m_table->putInt64(row, m_colCount, m_table->getInt64(row, m_colCount) + 1);
    }
}

} // namespace Velmora
