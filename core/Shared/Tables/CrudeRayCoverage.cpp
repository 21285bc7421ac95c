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
    for (int64_t k = -2; k <= m + 12; ++k) {
        const double t = static_cast<double>(k) / static_cast<double>(m + 10);
        const double x = x1 + dx * t;
        const double y = y1 + dy * t;
        const double px = x / m_binSize + 0.5;
        const double py = y / m_binSize + 0.5;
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
