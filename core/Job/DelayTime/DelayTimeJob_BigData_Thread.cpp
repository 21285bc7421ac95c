#include "Job/DelayTime/DelayTimeJob_BigData_Thread.h"

#include "DelayTime/VelocityGrid_DT.h"
#include "Job/DelayTime/DT_TableWrapper_Dataset.h"
#include "Job/DelayTime/DT_TableWrapper_Merge.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"
#include "Job/DelayTime/DelayTimeJob_FixedPoint.h"
#include "Shared/Base/DT_Strings.h"
#include "Shared/Disk/DiskTable.h"
#include "Shared/Base/QuandorFileSystem.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <iostream>
#include <sstream>
#include <utility>

namespace Velmora {

static_assert(DelayTimeJob_BigData_Thread::SumSlots == DT_TableWrapper_Merge::SumCount);

namespace {

// Picks decoded at a time, and how many picks ahead the crude pass hints a pick's positions.
constexpr int32_t ChunkPicks = 512;
constexpr int32_t PrefetchAhead = 12;
// Rows of a narrow kept slice widened beyond a chunk, for those hints: at least PrefetchAhead,
// and making the whole a multiple of 16, which the compiler widens many at a time.
constexpr int32_t WidenAhead = 16;

} // namespace

// One pick row with the values of its shot and station for its branch.
struct DelayTimeJob_BigData_Thread::PickRow {
    int32_t s = 0, r = 0, b = 0;
    float x = 0, t = 0;
    // The azimuth, read only by the last delay-time iteration.
    const float* az = nullptr;
    bool killed = false;
    float ds = 0, dr = 0, vs = 0, vr = 0;
    float time = 0;  // corrected pick time T
    float meanV = 0; // 0.5 (V_s + V_r)
};

// The pick columns of up to ChunkPicks rows, as the window gives them (the branch as
// branchCode gives it); or the rows of a narrow kept slice widened, with the next picks'.
struct DelayTimeJob_BigData_Thread::Chunk {
    int32_t s[ChunkPicks + WidenAhead], r[ChunkPicks + WidenAhead];
    int8_t b[ChunkPicks];
    float x[ChunkPicks], az[ChunkPicks], t[ChunkPicks];
};

namespace {

// A branch number in one byte: every number a pass tells apart (0 … 127, and below 0) as it is,
// any other as −1, which every pass leaves out as it leaves out a branch beyond its own.
inline int8_t branchCode(int32_t b)
{
    return b >= -1 && b <= 127 ? static_cast<int8_t>(b) : static_cast<int8_t>(-1);
}

// The rows as 16-bit offsets from their least value; false, leaving `narrow` empty, when they
// span more than that holds.
bool narrowRows(const std::vector<int32_t>& rows, std::vector<uint16_t>& narrow, int32_t& base)
{
    narrow.clear();
    if (rows.empty())
        return false;
    const auto [low, high] = std::minmax_element(rows.begin(), rows.end());
    if (static_cast<int64_t>(*high) - *low > 65535)
        return false;
    base = *low;
    narrow.resize(rows.size());
    for (size_t i = 0; i < rows.size(); ++i)
        narrow[i] = static_cast<uint16_t>(rows[i] - base);
    return true;
}

// The first Count (or count) narrow rows widened: base plus each offset.
template <int64_t Count>
inline void widenRows(const uint16_t* narrow, int32_t base, int32_t* wide)
{
    for (int64_t j = 0; j < Count; ++j)
        wide[j] = base + static_cast<int32_t>(narrow[j]);
}

inline void widenRows(const uint16_t* narrow, int32_t base, int32_t* wide, int64_t count)
{
    for (int64_t j = 0; j < count; ++j)
        wide[j] = base + static_cast<int32_t>(narrow[j]);
}

// A pick's offset error d (m), the refractor time's distance less the offset, along the
// pick's azimuth: added to its station's geometry sums and taken from its shot's (GeomX, GeomY,
// GeomN, in that order from the given floats).
inline void addGeometryError(float* shot, float* station, float az, double d)
{
    const float sn = std::sin(az), cs = std::cos(az);
    station[0] += static_cast<float>(cs * d);
    station[1] += static_cast<float>(sn * d);
    station[2] += 1.0f;
    shot[0] -= static_cast<float>(cs * d);
    shot[1] -= static_cast<float>(sn * d);
    shot[2] += 1.0f;
}

} // namespace

DelayTimeJob_BigData_Thread::DelayTimeJob_BigData_Thread() = default;

DelayTimeJob_BigData_Thread::~DelayTimeJob_BigData_Thread()
{
    m_window.reset();
    m_picks.reset();
    if (!m_scratchPath.empty())
        QuandorFileSystem::singleton().path_removeAll(m_scratchPath);
}

void DelayTimeJob_BigData_Thread::prepColumns()
{
    if (!m_picks)
        return;
    m_shotRowColumn = m_picks->column_index("ShotRow");
    m_stationRowColumn = m_picks->column_index("StationRow");
    m_branchColumn = m_picks->column_index("Branch");
    m_offsetColumn = m_picks->column_index("Offset");
    m_azimuthColumn = m_picks->column_index("Azimuth");
    m_pickColumn = m_picks->column_index("Pick");
    m_rowCount = m_picks->m_totalRows;
    // The slice may have changed: the next pass reads it again.
    m_shotLo = m_stationLo = 0;
    m_shotHi = m_stationHi = INT64_MAX;
    m_pickCacheTried = false;
    m_pickCached = false;
    m_pickCache = PickCache();
}

float DelayTimeJob_BigData_Thread::recordSum(const DelayTimeJob_BigData_Records* records, int32_t slot, int32_t branch,
                                             int64_t row) const
{
    if (!m_passKept || !records || branch < 1 || branch > records->branches() || row < records->filledLo()
        || row >= records->filledHi())
        return 0;
    int32_t at = -1;
    for (size_t k = 0; k < m_passSlots.size(); ++k)
        if (m_passSlots[k] == slot)
            at = 4 + static_cast<int32_t>(k);
    for (int32_t k = 0; k < 3 && at < 0; ++k)
        if (m_passGeometry && branch == 1 && GeometrySlots[k] == slot)
            at = 4 + m_width + k;
    return at < 0 ? 0.0f : records->record(branch, row)[at];
}

float DelayTimeJob_BigData_Thread::shotSum(int32_t slot, int32_t branch, int64_t row) const
{
    return recordSum(m_shotFilled, slot, branch, row);
}

float DelayTimeJob_BigData_Thread::stationSum(int32_t slot, int32_t branch, int64_t row) const
{
    return recordSum(m_stationFilled, slot, branch, row);
}

void DelayTimeJob_BigData_Thread::prepRows()
{
    const auto pick = [&](const DelayTimeJob_BigData_Rows* shared, DelayTimeJob_BigData_Rows& own,
                          const DT_TableWrapper_Dataset& view) -> const DelayTimeJob_BigData_Rows* {
        if (shared && shared->filledFrom(view))
            return shared;
        own.fill(view);
        return &own;
    };
    m_shotRows = pick(m_sharedShotRows, m_ownShotRows, *m_shotData);
    m_stationRows = pick(m_sharedStationRows, m_ownStationRows, *m_stationData);
}

void DelayTimeJob_BigData_Thread::decodeRows(int64_t first, int64_t count, int32_t* s, int32_t* r, int8_t* b,
                                             float* x, float* az, float* t)
{
    DiskTable::ReadWindow& picks = *m_window;
    for (int64_t j = 0; j < count; ++j) {
        const int64_t row = first + j;
        s[j] = picks.getInt32(row, m_shotRowColumn);
        r[j] = picks.getInt32(row, m_stationRowColumn);
        b[j] = branchCode(picks.getInt32(row, m_branchColumn));
        x[j] = picks.getFloat(row, m_offsetColumn);
        az[j] = picks.getFloat(row, m_azimuthColumn);
        t[j] = picks.getFloat(row, m_pickColumn);
    }
}

void DelayTimeJob_BigData_Thread::prepPicks()
{
    delayTimeJob_freshWindow(m_window, *m_picks, WindowRows);
    if (m_pickCacheTried)
        return;
    m_pickCacheTried = true;
    if (m_rowCount < 1 || m_rowCount * PickBytes > m_pickCacheBytes)
        return;
    PickCache& c = m_pickCache;
    const auto n = static_cast<size_t>(m_rowCount);
    c.s.resize(n);
    c.r.resize(n);
    c.b.resize(n);
    c.x.resize(n);
    c.az.resize(n);
    c.t.resize(n);
    decodeRows(0, m_rowCount, c.s.data(), c.r.data(), c.b.data(), c.x.data(), c.az.data(), c.t.data());
    // The rows the picks reach: a pass fills and sums the records of those alone.
    const auto [shotLo, shotHi] = std::minmax_element(c.s.begin(), c.s.end());
    const auto [stationLo, stationHi] = std::minmax_element(c.r.begin(), c.r.end());
    m_shotLo = *shotLo;
    m_shotHi = static_cast<int64_t>(*shotHi) + 1;
    m_stationLo = *stationLo;
    m_stationHi = static_cast<int64_t>(*stationHi) + 1;
    c.narrow = narrowRows(c.s, c.s16, c.sBase) && narrowRows(c.r, c.r16, c.rBase);
    if (c.narrow) {
        std::vector<int32_t>().swap(c.s);
        std::vector<int32_t>().swap(c.r);
    } else {
        std::vector<uint16_t>().swap(c.s16);
        std::vector<uint16_t>().swap(c.r16);
    }
    m_pickCached = true;
}

DelayTimeJob_BigData_Thread::Picks DelayTimeJob_BigData_Thread::readPicks(int64_t first)
{
    const int64_t rest = m_rowCount - first;
    if (m_pickCached && !m_pickCache.narrow) {
        const PickCache& c = m_pickCache;
        return {c.s.data() + first, c.r.data() + first, c.b.data() + first, c.x.data() + first,
                c.az.data() + first, c.t.data() + first, rest, rest};
    }
    if (!m_chunk)
        m_chunk = std::make_unique<Chunk>();
    Chunk& k = *m_chunk;
    if (m_pickCached) {
        // The rows widened a chunk at a time, the other columns read where they are kept.
        const PickCache& c = m_pickCache;
        const uint16_t* s = c.s16.data() + first;
        const uint16_t* r = c.r16.data() + first;
        constexpr int64_t Whole = ChunkPicks + WidenAhead;
        int64_t ahead = Whole;
        if (rest >= Whole) {
            widenRows<Whole>(s, c.sBase, k.s);
            widenRows<Whole>(r, c.rBase, k.r);
        } else {
            ahead = rest;
            widenRows(s, c.sBase, k.s, rest);
            widenRows(r, c.rBase, k.r, rest);
        }
        return {k.s, k.r, c.b.data() + first, c.x.data() + first, c.az.data() + first, c.t.data() + first,
                std::min<int64_t>(ChunkPicks, rest), ahead};
    }
    const int64_t n = std::min<int64_t>(ChunkPicks, rest);
    decodeRows(first, n, k.s, k.r, k.b, k.x, k.az, k.t);
    return {k.s, k.r, k.b, k.x, k.az, k.t, n, n};
}

// The pick and its ends; false for a pick no solver pass uses (bad rows or branch, killed
// ends), with p.killed telling the killed case.
inline bool DelayTimeJob_BigData_Thread::readPick(const Picks& c, int64_t j, PickRow& p)
{
    p.s = c.s[j];
    p.r = c.r[j];
    p.b = c.b[j];
    p.x = c.x[j];
    p.az = c.az + j;
    p.t = c.t[j];
    if (p.s < 0 || p.s >= m_shotData->m_rowCount || p.r < 0 || p.r >= m_stationData->m_rowCount || p.b > m_branchCount)
        return false;
    p.killed = ((m_shotKilled[static_cast<size_t>(p.s) >> 6] >> (p.s & 63)) & 1) != 0
        || ((m_stationKilled[static_cast<size_t>(p.r) >> 6] >> (p.r & 63)) & 1) != 0;
    // A branch beyond the views' has no values to read.
    if (p.killed || p.b <= 0 || p.b > m_branches)
        return false;
    const float* shot = shotCell(p.b, p.s);
    const float* station = stationCell(p.b, p.r);
    p.ds = shot[0];
    p.dr = station[0];
    p.vs = shot[1];
    p.vr = station[1];
    const float uphole = shot[2] + station[2];
    const float water = shot[3] + station[3];
    p.time = static_cast<float>(static_cast<double>(p.t) + static_cast<double>(uphole) + static_cast<double>(water));
    p.meanV = 0.5f * (p.vs + p.vr);
    return true;
}

inline float* DelayTimeJob_BigData_Thread::shotCell(int32_t b, int32_t s) const
{
    return m_shotCells + (static_cast<int64_t>(b - 1) * m_shotData->m_rowCount + s) * m_stride;
}

inline float* DelayTimeJob_BigData_Thread::stationCell(int32_t b, int32_t r) const
{
    return m_stationCells + (static_cast<int64_t>(b - 1) * m_stationData->m_rowCount + r) * m_stride;
}

inline float* DelayTimeJob_BigData_Thread::shotGeometry(int32_t s) const
{
    return shotCell(1, s) + 4 + m_width;
}

inline float* DelayTimeJob_BigData_Thread::stationGeometry(int32_t r) const
{
    return stationCell(1, r) + 4 + m_width;
}

void DelayTimeJob_BigData_Thread::startCells(int32_t width)
{
    // Values and sums rounded up to whole 16-byte parts: 32-byte records for four sums.
    const int32_t sums = width + (m_passGeometry ? 3 : 0);
    m_stride = 4 + (sums + 3) / 4 * 4;
    DelayTimeJob_BigData_Records& shots = m_shotRecords ? *m_shotRecords : m_ownShotRecords;
    DelayTimeJob_BigData_Records& stations = m_stationRecords ? *m_stationRecords : m_ownStationRecords;
    m_shotCells = shots.fill(*m_shotData, m_branches, m_stride, m_shotLo, m_shotHi);
    m_stationCells = stations.fill(*m_stationData, m_branches, m_stride, m_stationLo, m_stationHi);
    m_shotKilled = shots.killedBits();
    m_stationKilled = stations.killedBits();
    m_shotFilled = &shots;
    m_stationFilled = &stations;
}

template <class Body>
void DelayTimeJob_BigData_Thread::solvePicks(Body&& body)
{
    // No hints ahead: those this walk once had were calls without effect, which the compiler
    // dropped, and the passes run as fast as they do without them.
    PickRow p;
    for (int64_t first = 0; first < m_rowCount;) {
        const Picks c = readPicks(first);
        for (int64_t j = 0; j < c.n; ++j) {
            if (!readPick(c, j, p))
                continue;
            body(p, shotCell(p.b, p.s) + 4, stationCell(p.b, p.r) + 4);
        }
        first += c.n;
    }
}

void DelayTimeJob_BigData_Thread::makeLayout(const std::vector<double>& bounds)
{
    using Records = DelayTimeJob_BigData_Records;
    // Each row's sum takes at most one term of each pick of the sweep: none of them overflows.
    const int64_t picks = m_share ? m_share->picks : std::max<int64_t>(m_rowCount, 0);
    m_layout = Records::Layout();
    Records::Layout& layout = m_layout;
    const auto keep = [&](int32_t slot, int32_t from, double bound, bool branchOne) {
        const int32_t k = layout.sums++;
        const double least = m_share && slot >= 0 && slot < SumSlots ? m_share->leastBound[slot] : 0;
        layout.from[k] = from;
        layout.branchOne[k] = branchOne;
        layout.bound[k] = bound > 0 ? std::max(bound, least) : 0;
        // A count's terms are 1: whole steps.
        layout.scale[k] = bound > 0 ? DelayTimeJob_FixedPoint::scaleFor(picks, layout.bound[k]) : 1;
        layout.targets.push_back({k, slot, branchOne, false});
        return k;
    };
    int32_t count = -1;
    for (size_t k = 0; k < m_passSlots.size() && k < bounds.size(); ++k)
        if (bounds[k] >= 0 && layout.sums < Records::MostSums) {
            const int32_t at = keep(m_passSlots[k], 4 + static_cast<int32_t>(k), bounds[k], false);
            if (m_passSlots[k] == DT_Sum::Count)
                count = at;
        }
    for (size_t k = 0; k < m_passSlots.size() && k < bounds.size(); ++k)
        if (bounds[k] == SameAsCount && count >= 0)
            layout.targets.push_back({count, m_passSlots[k], false, false});
    if (m_passGeometry && count >= 0 && layout.sums + 2 <= Records::MostSums) {
        keep(DT_Sum::GeomX, 4 + m_width, DistanceBound, true);
        keep(DT_Sum::GeomY, 4 + m_width + 1, DistanceBound, true);
        // Every pick counted adds to its ends' geometry sums once: their count is the row's
        // count over its branches.
        layout.targets.push_back({count, DT_Sum::GeomN, true, true});
    }
}

bool DelayTimeJob_BigData_Thread::addPassSums()
{
    if (!m_passKept || !m_shotFilled || !m_stationFilled)
        return true;
    const uint64_t generation = m_share ? m_share->generation : 0;
    return m_shotFilled->addSlice(m_layout, generation, m_rowCount)
        && m_stationFilled->addSlice(m_layout, generation, m_rowCount);
}

bool DelayTimeJob_BigData_Thread::startPass(double pickCount, std::initializer_list<int32_t> slots,
                                            std::initializer_list<double> bounds, int32_t width, bool geometry)
{
    m_sumError = 0;
    m_sumWeight = 0;
    m_pickCount = pickCount;
    m_noVelocity = 0;
    m_passKept = false;
    if (!m_picks || !m_shotData || !m_stationData)
        return false;
    m_passSlots.assign(slots.begin(), slots.end());
    m_passGeometry = geometry;
    prepPicks();
    m_width = width;
    makeLayout(std::vector<double>(bounds));
    m_branches = std::min(m_shotData->m_branchCount, m_stationData->m_branchCount);
    startCells(width);
    m_passKept = !m_passSlots.empty() || m_passGeometry;
    return true;
}

// Count, weight, the weighted estimate and the error, for both ends of a pick, in compact sums
// laid out as the pass's slots {Count, SumW, estimate, SumErr}.
inline void DelayTimeJob_BigData_Thread::addPickSums(float* shot, float* station, double w, double shotEstimate,
                                              double stationEstimate, double e)
{
    shot[0] += 1.0f;
    shot[1] += static_cast<float>(w);
    shot[2] += static_cast<float>(w * shotEstimate);
    shot[3] += static_cast<float>(e);
    station[0] += 1.0f;
    station[1] += static_cast<float>(w);
    station[2] += static_cast<float>(w * stationEstimate);
    station[3] += static_cast<float>(e);
}

inline bool DelayTimeJob_BigData_Thread::velocityResidue(const PickRow& p, double minimum, double& residue)
{
    residue = static_cast<double>(p.time) - p.ds - p.dr;
    if (!(residue > minimum))
        return false;
    if (!(p.meanV > 0)) {
        ++m_noVelocity;
        return false;
    }
    return true;
}

void DelayTimeJob_BigData_Thread::computeDT()
{
    // A weight is at most 1, a weighted estimate at most 2000 ms.
    if (!startPass(0, {DT_Sum::Count, DT_Sum::SumW, DT_Sum::SumDT, DT_Sum::SumErr}, {Count, 1, 2000, MisfitBound}, 4,
                   m_lastIteration))
        return;
    const double scale = m_weightScale;
    solvePicks([&](const PickRow& p, float* shot, float* station) {
        // Without a velocity the refractor time means nothing: the pick is left out.
        if (!(p.meanV > 0)) {
            ++m_noVelocity;
            return;
        }
        const double f = 1000.0 * p.x / p.meanV;
        const double e = std::fabs(static_cast<double>(p.ds) + p.dr + f - p.time);
        const double w = std::pow(scale / (scale + e), 2);
        const double gs = std::clamp(p.time - p.dr - f, 1.0, 2000.0);
        const double gr = std::clamp(p.time - p.ds - f, 1.0, 2000.0);
        addPickSums(shot, station, w, gs, gr, e);
        m_sumError += e;
        m_sumWeight += w;
        m_pickCount += 1;
        if (m_lastIteration) {
            const double residue = static_cast<double>(p.time) - p.ds - p.dr;
            addGeometryError(shotGeometry(p.s), stationGeometry(p.r), *p.az, 0.001 * p.meanV * residue - p.x);
        }
    });
}

void DelayTimeJob_BigData_Thread::computeV_UseShtStation()
{
    // A weight is at most 1, a weighted estimate at most 26000.
    if (!startPass(1e-10, {DT_Sum::Count, DT_Sum::SumW, DT_Sum::SumV, DT_Sum::SumErr}, {Count, 1, 26000, MisfitBound}, 4))
        return;
    const double scale = m_weightScale;
    solvePicks([&](const PickRow& p, float* shot, float* station) {
        double residue = 0;
        if (!velocityResidue(p, 5, residue))
            return;
        const double f = 1000.0 * p.x / p.meanV;
        const double e = std::fabs(f + (static_cast<double>(p.ds) + p.dr) - p.time);
        const double w = std::pow(scale / (scale + e), 2);
        // Twice the velocity that explains the residue: the pair's mean then explains it.
        const double paired = 2000.0 * p.x / residue;
        addPickSums(shot, station, w, std::clamp(paired - p.vr, 700.0, 26000.0),
                    std::clamp(paired - p.vs, 700.0, 26000.0), e);
        m_pickCount += w;
        m_sumError += e * w;
    });
}

namespace {

// One regression sample of v against abscissa x with weight w and error e, added as
// DT_TableWrapper_Dataset::addGrad adds it, into a record indexed by sum slot.
inline void addGradSample(float* s, double v, double e, double w, double x)
{
    const float fv = static_cast<float>(v), fe = static_cast<float>(e), fw = static_cast<float>(w),
                fx = static_cast<float>(x);
    const float wx = fw * fx;
    s[DT_Sum::SumV] += fw * fv;
    s[DT_Sum::SumXV] += fv * wx;
    s[DT_Sum::SumXX] += fx * wx;
    s[DT_Sum::SumX] += wx;
    s[DT_Sum::SumW] += fw;
    s[DT_Sum::SumErr] += fe;
    s[DT_Sum::Count] += 1.0f;
}

} // namespace

void DelayTimeJob_BigData_Thread::computeV_Gradient()
{
    // Records of the slots Count … SumX, in slot order (SumDT stays at zero, every weight is 1);
    // a misfit below 0.05 s and its error below 50 ms.
    if (!startPass(0,
                   {DT_Sum::Count, DT_Sum::SumW, DT_Sum::SumDT, DT_Sum::SumV, DT_Sum::SumErr, DT_Sum::SumXV,
                    DT_Sum::SumXX, DT_Sum::SumX},
                   {Count, SameAsCount, Zero, 0.05, 50, 0.05 * DistanceBound, DistanceBound * DistanceBound, DistanceBound}, 8))
        return;
    solvePicks([&](const PickRow& p, float* shot, float* station) {
        double residue = 0;
        if (!velocityResidue(p, 20, residue))
            return;
        const double f = 1000.0 * p.x / p.meanV;
        // The misfit in seconds, positive where the velocities predict more time than observed.
        const double g = (f - residue) * 0.001;
        const double a = 1000.0 * std::fabs(g);
        if (!(a < 50))
            return;
        addGradSample(shot, g, a, 1, p.x);
        addGradSample(station, g, a, 1, p.x);
        m_sumError += a;
        m_pickCount += 1;
    });
}

void DelayTimeJob_BigData_Thread::computeQuality()
{
    if (!startPass(0, {DT_Sum::Count, DT_Sum::SumErr}, {Count, MisfitBound}, 2, true))
        return;
    solvePicks([&](const PickRow& p, float* shot, float* station) {
        // The picks the least-squares passes take, and of those the ones their misfit counts.
        if (!(p.x > 0) || !(p.t > 0))
            return;
        if (!delayTimeJob_holdsValue(p.ds) || !delayTimeJob_holdsValue(p.dr) || !(p.vs > 0) || !(p.vr > 0))
            return;
        const double v = static_cast<double>(p.vs) + p.vr;
        const double residue = static_cast<double>(p.time) - p.ds - p.dr;
        const double e = std::fabs(residue - 2000.0 * p.x / v);
        shot[0] += 1.0f;
        shot[1] += static_cast<float>(e);
        station[0] += 1.0f;
        station[1] += static_cast<float>(e);
        m_sumError += e;
        m_pickCount += 1;
        // Every branch's picks, as the last delay-time iteration and the other jobs count them.
        addGeometryError(shotGeometry(p.s), stationGeometry(p.r), *p.az, 0.0005 * v * residue - p.x);
    });
}

void DelayTimeJob_BigData_Thread::collectSolvePicks()
{
    m_solvePicks = DelayTimeJob_LeastSquares::Slice();
    if (!startPass(0, {}, {}, 0))
        return;
    DelayTimeJob_LeastSquares::Slice& out = m_solvePicks;
    // No pick more than the worker's rows: reserved once, the vectors never grow to twice that.
    const auto most = static_cast<size_t>(std::max<int64_t>(0, m_rowCount));
    out.s.reserve(most);
    out.r.reserve(most);
    out.b.reserve(most);
    out.x.reserve(most);
    out.t.reserve(most);
    solvePicks([&](const PickRow& p, float*, float*) {
        if (!(p.x > 0) || !(p.t > 0))
            return;
        out.s.push_back(p.s);
        out.r.push_back(p.r);
        out.b.push_back(static_cast<int8_t>(p.b));
        out.x.push_back(p.x);
        out.t.push_back(p.time);
    });
}

void DelayTimeJob_BigData_Thread::computeCrudeVelocities()
{
    // Its sums are the coarse grids': no record of a pass before it is added again.
    m_passKept = false;
    for (auto& [b, grid] : m_crudeGrids)
        if (grid)
            grid->crude_clear();
    if (!m_picks || !m_shotData || !m_stationData)
        return;
    const int32_t shotRows = m_shotData->m_rowCount, stationRows = m_stationData->m_rowCount;
    prepPicks();
    prepRows();
    const DelayTimeJob_BigData_Rows::Position* shots = m_shotRows->positions();
    const DelayTimeJob_BigData_Rows::Position* stations = m_stationRows->positions();
    int32_t lastBranch = 1000; // no pick's branch code
    VelocityGrid_DT* grid = nullptr;
    for (int64_t first = 0; first < m_rowCount;) {
        const Picks c = readPicks(first);
        for (int64_t j = 0; j < c.n; ++j) {
            const int64_t i = first + j;
            if (j + PrefetchAhead < c.ahead) {
                const int32_t s = c.s[j + PrefetchAhead], r = c.r[j + PrefetchAhead];
                if (s >= 0 && s < shotRows && r >= 0 && r < stationRows) {
                    __builtin_prefetch(shots + s);
                    __builtin_prefetch(stations + r);
                }
            }
            const int32_t s = c.s[j];
            const int32_t r = c.r[j];
            const int32_t b = c.b[j];
            const float x = c.x[j];
            const float t = c.t[j];
            if (s < 0 || s >= shotRows || r < 0 || r >= stationRows)
                continue;
            const DelayTimeJob_BigData_Rows::Position& shot = shots[s];
            const DelayTimeJob_BigData_Rows::Position& station = stations[r];
            const double dx = station.easting - shot.easting;
            const double dy = station.northing - shot.northing;
            const double dist = std::sqrt(dx * dx + dy * dy);
            if (std::fabs(dist - x) > 100) {
                // A pick whose offset disagrees with its geometry: the run cannot go on. The job
                // ends it after the join, so the other workers finish their sweep first.
                std::ostringstream line;
                line << "computeCrudeVelocities ERROR " << " row " << i << " ThreadIndex " << m_threadIndex << " off "
                     << dist << " offset " << x;
                std::cout << line.str() << std::endl;
                m_failed = true;
                m_failure = line.str();
                return;
            }
            if (i < 3)
                std::cout << "computeCrudeVelocities " << " row " << i << " ThreadIndex " << m_threadIndex << " off "
                          << dist << " v " << 1000.0 * dist / t << std::endl;
            // The branch's grid, looked up again only when the branch changes.
            if (b != lastBranch) {
                const auto found = m_crudeGrids.find(b);
                grid = found == m_crudeGrids.end() ? nullptr : found->second.get();
                lastBranch = b;
            }
            if (!grid)
                continue;
            grid->crude_addPair(shot.easting, shot.northing, station.easting, station.northing, x, t);
        }
        first += c.n;
    }
}

double DelayTimeJob_BigData_Thread::offset_with_error(int32_t shotRow, int32_t stationRow)
{
    if (!m_shotData || !m_stationData || shotRow < 0 || shotRow >= m_shotData->m_rowCount || stationRow < 0
        || stationRow >= m_stationData->m_rowCount)
        return 0;
    const DT_TableWrapper_Dataset& sh = *m_shotData;
    const DT_TableWrapper_Dataset& st = *m_stationData;
    const double dx = (st.m_easting[stationRow] + st.m_eastingCorr[stationRow])
        - (sh.m_easting[shotRow] + sh.m_eastingCorr[shotRow]);
    const double dy = (st.m_northing[stationRow] + st.m_northingCorr[stationRow])
        - (sh.m_northing[shotRow] + sh.m_northingCorr[shotRow]);
    m_distance = std::sqrt(dx * dx + dy * dy);
    m_azimuth = std::atan2(dy, dx);
    return m_azimuth;
}

} // namespace Velmora
