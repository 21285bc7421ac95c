#include "Job/DelayTime/DelayTimeJob_BigData_Records.h"

#include "Job/DelayTime/DT_TableWrapper_Dataset.h"
#include "Job/DelayTime/DT_TableWrapper_Merge.h"
#include "Job/DelayTime/DelayTimeJob_FixedPoint.h"
#include "Shared/Base/DT_Strings.h"
#include "Shared/Base/Errors.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <new>
#include <string>

#include <sys/mman.h>

namespace Velmora {

namespace {

const char* const kSource = "Job/DelayTime/delaytimejob_bigdata_records";

// The arrays a record's four values come from.
struct RecordSources {
    const float *delay, *velocity, *uphole, *water;
};

// Records of Stride floats, each its row's four values and its sums at zero, written whole with
// stores of a fixed size: a fill of a length known only at run time costs a library call per
// record.
template <size_t Stride>
void writeRecords(float* record, size_t rows, const RecordSources& from)
{
    for (size_t r = 0; r < rows; ++r, record += Stride) {
        float whole[Stride] = {};
        whole[0] = from.delay[r];
        whole[1] = from.velocity[r];
        whole[2] = from.uphole[r];
        whole[3] = from.water[r];
        std::memcpy(record, whole, sizeof whole);
    }
}

// The integer sums of each part's rows first … end − 1 (within the part's sums) of one branch,
// for N sums known when compiled, into out (the sums of row `first` first).
template <int32_t N>
void addParts(const std::vector<const DelayTimeJob_BigData_Records*>& parts, int32_t branch, int64_t first, int64_t end,
              int64_t* out)
{
    for (const DelayTimeJob_BigData_Records* part : parts) {
        const int64_t from = std::max(first, part->sumsLo()), to = std::min(end, part->sumsHi());
        if (from >= to)
            continue;
        const int64_t* in = part->steps(branch, from);
        int64_t* sums = out + (from - first) * N;
        for (int64_t r = from; r < to; ++r, in += N, sums += N)
            for (int32_t k = 0; k < N; ++k)
                sums[k] += in[k];
    }
}

// A slice's sums of rows, N a record known when compiled, into the integer sums (N a row), or
// (Start) as them: each in steps, unless it is beyond its limit in size (noted in `beyond`, per
// pick, and taken at the limit) or not a number (0).
template <int32_t N, bool Start>
void addSliceSums(const float* record, int64_t stride, int64_t rows, const DelayTimeJob_BigData_Records::Layout& layout,
                  const bool* skip, const double* limit, double picks, int64_t* out, double* beyond)
{
    for (int64_t r = 0; r < rows; ++r, record += stride, out += N)
        for (int32_t k = 0; k < N; ++k) {
            int64_t steps = 0;
            const double sum = record[layout.from[k]];
            if (skip[k]) {
            } else if (std::fabs(sum) <= limit[k]) [[likely]] {
                steps = DelayTimeJob_FixedPoint::rounded(sum * layout.scale[k]);
            } else if (std::isfinite(sum)) {
                beyond[k] = std::max(beyond[k], std::fabs(sum) / picks);
                steps = DelayTimeJob_FixedPoint::rounded(std::copysign(limit[k], sum) * layout.scale[k]);
            }
            if constexpr (Start)
                out[k] = steps;
            else
                out[k] += steps;
        }
}

// The adders above for 1 … MostSums sums, by their count.
using SliceAdder = void (*)(const float*, int64_t, int64_t, const DelayTimeJob_BigData_Records::Layout&, const bool*,
                            const double*, double, int64_t*, double*);
template <bool Start>
constexpr SliceAdder sliceAdders[] = {nullptr,
                                      addSliceSums<1, Start>,
                                      addSliceSums<2, Start>,
                                      addSliceSums<3, Start>,
                                      addSliceSums<4, Start>,
                                      addSliceSums<5, Start>,
                                      addSliceSums<6, Start>};
using PartAdder = void (*)(const std::vector<const DelayTimeJob_BigData_Records*>&, int32_t, int64_t, int64_t, int64_t*);
constexpr PartAdder partAdders[] = {nullptr, addParts<1>, addParts<2>, addParts<3>, addParts<4>, addParts<5>, addParts<6>};
static_assert(std::size(partAdders) == DelayTimeJob_BigData_Records::MostSums + 1);

} // namespace

bool DelayTimeJob_BigData_Records::Layout::same(const Layout& other) const
{
    if (sums != other.sums || targets.size() != other.targets.size())
        return false;
    for (int32_t k = 0; k < sums; ++k)
        if (from[k] != other.from[k] || branchOne[k] != other.branchOne[k] || scale[k] != other.scale[k])
            return false;
    for (size_t t = 0; t < targets.size(); ++t) {
        const Target &a = targets[t], &b = other.targets[t];
        if (a.sum != b.sum || a.slot != b.slot || a.branchOne != b.branchOne || a.acrossBranches != b.acrossBranches)
            return false;
    }
    return true;
}

uint64_t DelayTimeJob_BigData_Records::newGeneration()
{
    static std::atomic<uint64_t> last{0};
    return last.fetch_add(1) + 1;
}

DelayTimeJob_BigData_Records::~DelayTimeJob_BigData_Records()
{
    if (m_pages)
        ::munmap(m_pages, m_bytes);
    if (m_stepPages)
        ::munmap(m_stepPages, m_stepBytes);
}

void* DelayTimeJob_BigData_Records::pages(void*& at, size_t& have, size_t bytes)
{
    if (bytes <= have)
        return at;
    if (at)
        ::munmap(at, have);
    at = nullptr;
    have = 0;
    void* made = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (made == MAP_FAILED)
        throw std::bad_alloc();
    at = made;
    have = bytes;
    return at;
}

float* DelayTimeJob_BigData_Records::fill(const DT_TableWrapper_Dataset& view, int32_t branches, int32_t stride,
                                          int64_t lo, int64_t hi)
{
    const int32_t rowCount = std::max<int32_t>(0, view.m_rowCount);
    if (rowCount != m_rows || std::clamp(branches, 0, std::max(0, view.m_branchCount)) != m_branches)
        m_generation = 0; // integer sums of other rows are of no sweep to come
    m_rows = rowCount;
    m_branches = std::clamp(branches, 0, std::max(0, view.m_branchCount));
    m_stride = std::max(4, stride);
    m_lo = std::clamp<int64_t>(lo, 0, m_rows);
    m_hi = std::clamp<int64_t>(hi, m_lo, m_rows);
    const auto rows = static_cast<size_t>(m_rows);
    const auto width = static_cast<size_t>(m_stride);
    // Every record is written whole below, its sums and padding at zero: the storage is not
    // cleared on every pass. Made for the widest record, it does not grow from pass to pass.
    m_cells = static_cast<float*>(
        pages(m_pages, m_bytes, static_cast<size_t>(m_branches) * rows * std::max<size_t>(width, MostStride) * sizeof(float)));
    // Pages are aligned far beyond the 64 bytes a record's line needs.
    const auto lo0 = static_cast<size_t>(m_lo);
    const size_t n = static_cast<size_t>(m_hi - m_lo);
    for (int32_t b = 1; b <= m_branches; ++b) {
        const float* delay = view.m_values[DT_Key::DelayTime][b] + lo0;
        const float* velocity = view.m_values[DT_Key::Velocity][b] + lo0;
        float* record = m_cells + (static_cast<size_t>(b - 1) * rows + lo0) * width;
        const RecordSources from{delay, velocity, view.m_upholeCorr + lo0, view.m_waterBottomCorr + lo0};
        switch (width) {
        case 4:
            writeRecords<4>(record, n, from);
            break;
        case 8:
            writeRecords<8>(record, n, from);
            break;
        case 12:
            writeRecords<12>(record, n, from);
            break;
        default:
            for (size_t r = 0; r < n; ++r, record += width) {
                record[0] = delay[r];
                record[1] = velocity[r];
                record[2] = from.uphole[r];
                record[3] = from.water[r];
                std::fill(record + 4, record + width, 0.0f);
            }
        }
    }
    // The words of the rows filled, whole.
    m_killed.resize((rows + 63) / 64);
    const size_t firstWord = lo0 >> 6, endWord = (static_cast<size_t>(m_hi) + 63) >> 6;
    std::fill(m_killed.begin() + static_cast<std::ptrdiff_t>(firstWord), m_killed.begin() + static_cast<std::ptrdiff_t>(endWord),
              uint64_t(0));
    for (size_t r = firstWord << 6; r < std::min(rows, endWord << 6); ++r)
        if (view.m_killed[r] != 0)
            m_killed[r >> 6] |= uint64_t(1) << (r & 63);
    return m_cells;
}

bool DelayTimeJob_BigData_Records::addSlice(const Layout& layout, uint64_t generation, int64_t picks)
{
    const int32_t n = std::clamp(layout.sums, 0, MostSums);
    const bool first = generation == 0 || generation != m_generation;
    if (!first && !m_layout.same(layout))
        return false;
    if (first) {
        m_generation = generation;
        m_layout = layout;
        m_layout.sums = n;
        std::fill(std::begin(m_beyond), std::end(m_beyond), 0.0);
        m_steps = static_cast<int64_t*>(pages(m_stepPages, m_stepBytes,
                                              static_cast<size_t>(m_branches) * static_cast<size_t>(m_rows) * MostSums * sizeof(int64_t)));
        m_stepStride = std::max(1, n);
        m_sumsLo = m_lo;
        m_sumsHi = m_lo;
    }
    // The sums' rows made one stretch with the slice's: rows they reach anew start at zero, and
    // the first slice's start as its own.
    const int64_t w = m_stepStride;
    const bool start = !(m_sumsLo < m_sumsHi);
    const int64_t lo = start ? m_lo : std::min(m_sumsLo, m_lo);
    const int64_t hi = start ? m_hi : std::max(m_sumsHi, m_hi);
    for (int32_t b = 1; b <= m_branches && !start; ++b) {
        int64_t* cells = m_steps + static_cast<int64_t>(b - 1) * m_rows * w;
        std::fill(cells + lo * w, cells + m_sumsLo * w, int64_t(0));
        std::fill(cells + m_sumsHi * w, cells + hi * w, int64_t(0));
    }
    m_sumsLo = lo;
    m_sumsHi = hi;
    // A slice's sum of a row takes at most its picks' terms: below picks × bound in size.
    const auto most = static_cast<double>(std::max<int64_t>(picks, 1));
    double limit[MostSums] = {};
    for (int32_t k = 0; k < n; ++k)
        limit[k] = m_layout.bound[k] > 0 ? most * m_layout.bound[k] : most;
    for (int32_t b = 1; b <= m_branches; ++b) {
        bool skip[MostSums] = {};
        for (int32_t k = 0; k < n; ++k)
            skip[k] = m_layout.branchOne[k] && b != 1;
        const float* record = m_cells + (static_cast<int64_t>(b - 1) * m_rows + m_lo) * m_stride;
        int64_t* out = m_steps + (static_cast<int64_t>(b - 1) * m_rows + m_lo) * w;
        const int64_t rows = m_hi - m_lo;
        if (n > 0)
            (start ? sliceAdders<true> : sliceAdders<false>)[n](record, m_stride, rows, m_layout, skip, limit, most, out,
                                                                m_beyond);
    }
    return true;
}

void DelayTimeJob_BigData_Records::addInto(DT_TableWrapper_Merge& wrapper,
                                           const std::vector<const DelayTimeJob_BigData_Records*>& parts, int64_t first,
                                           int64_t end)
{
    if (parts.empty())
        return;
    const Layout& layout = parts.front()->m_layout;
    const int32_t n = layout.sums;
    std::vector<const DelayTimeJob_BigData_Records*> kept;
    int32_t branches = wrapper.m_branchCount;
    for (const DelayTimeJob_BigData_Records* part : parts) {
        if (!part->m_layout.same(layout)) {
            Errors::handle("records of another pass left out of the sums", __LINE__, kSource);
            continue;
        }
        branches = std::min(branches, part->m_branches);
        kept.push_back(part);
    }
    const int64_t stop = std::min<int64_t>(end, wrapper.m_rowCount);
    first = std::max<int64_t>(first, 0);
    if (n < 1 || first >= stop || branches < 1)
        return;
    for (const Target& t : layout.targets)
        if (t.slot < 0 || t.slot >= DT_TableWrapper_Merge::SumCount || t.sum < 0 || t.sum >= n) {
            Errors::handle("bad sum slot " + std::to_string(t.slot), __LINE__, kSource);
            return;
        }
    const bool anyAcross = std::any_of(layout.targets.begin(), layout.targets.end(),
                                       [](const Target& t) { return t.acrossBranches; });
    // Every part's sums of a stretch of a branch's rows as integers, then once into the
    // doubles; the sum across the branches, for a target that asks for it, as integers too.
    constexpr int64_t Stretch = 256;
    int64_t sums[Stretch * MostSums], across[Stretch * MostSums];
    for (int64_t from = first; from < stop; from += Stretch) {
        const int64_t to = std::min(stop, from + Stretch);
        const auto rows = static_cast<size_t>(to - from);
        const size_t cells = rows * static_cast<size_t>(n);
        std::fill_n(across, cells, 0);
        for (int32_t b = 1; b <= branches; ++b) {
            std::fill_n(sums, cells, 0);
            partAdders[n](kept, b, from, to, sums);
            if (anyAcross)
                for (size_t i = 0; i < cells; ++i)
                    across[i] += sums[i];
            for (const Target& t : layout.targets) {
                if (t.acrossBranches || (t.branchOne && b != 1))
                    continue;
                // Scales are powers of two: the step is exact.
                const double step = 1 / layout.scale[t.sum];
                double* out = wrapper.m_sumData[t.slot][b] + from;
                const int64_t* in = sums + t.sum;
                for (size_t r = 0; r < rows; ++r, in += n)
                    out[r] += static_cast<double>(*in) * step;
            }
        }
        for (const Target& t : layout.targets) {
            if (!t.acrossBranches)
                continue;
            const double step = 1 / layout.scale[t.sum];
            double* out = wrapper.m_sumData[t.slot][1] + from;
            const int64_t* in = across + t.sum;
            for (size_t r = 0; r < rows; ++r, in += n)
                out[r] += static_cast<double>(*in) * step;
        }
    }
}

} // namespace Velmora
