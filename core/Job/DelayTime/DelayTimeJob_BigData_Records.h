#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Velmora {

class DT_TableWrapper_Dataset;
class DT_TableWrapper_Merge;

// What one thread of a large-merge sweep keeps of one geometry table (shots or stations) while
// the workers it takes run their pass on it. For the slice that runs: per branch and row (branch
// 1 first) a record of the row's delay time, velocity and both corrections, then the pass's sums
// in single precision, `stride` floats each on storage aligned to 64 bytes, so that a pick end
// touches one record, for the rows the slice's picks reach; the killed rows as bits. As a slice
// ends its sums go into the thread's sums of the sweep, 64-bit integers of a fixed step
// (DelayTimeJob_FixedPoint) that the thread's next slices add to: integer sums are the same
// whatever the order of their adds, so the sweep adds the threads' into the job's double sums
// once, at its end, to the same bits whichever thread took which slice. Used by one thread at a
// time. The storage is made once for the widest record and kept from pass to pass: pages of its
// own, touched only where slices reach, which go back to the system with the records, where
// memory that a pass's thread took from the allocator would stay with that thread's heap.
class DelayTimeJob_BigData_Records {
public:
    // Four values and at most eight sums a record.
    static constexpr int32_t MostStride = 12;
    // At most six integer sums a row and branch.
    static constexpr int32_t MostSums = 6;

    // How a pass's integer sums go into the job's: sum k into `slot`, for every branch, branch 1
    // only, or (acrossBranches) the sum over the row's branches into branch 1's slot.
    struct Target {
        int32_t sum = 0;
        int32_t slot = 0;
        bool branchOne = false;
        bool acrossBranches = false;
    };
    // A pass's integer sums: their count; for each the float of the record it takes (`from`),
    // whether it is kept for branch 1 only, the largest size of a term (0: a count, whose terms
    // are 1) and its scale (steps per unit); the job's slots they go into.
    struct Layout {
        int32_t sums = 0;
        int32_t from[MostSums] = {};
        bool branchOne[MostSums] = {};
        double bound[MostSums] = {};
        double scale[MostSums] = {};
        std::vector<Target> targets;
        bool same(const Layout& other) const;
    };

    DelayTimeJob_BigData_Records() = default;
    ~DelayTimeJob_BigData_Records();
    DelayTimeJob_BigData_Records(const DelayTimeJob_BigData_Records&) = delete;
    DelayTimeJob_BigData_Records& operator=(const DelayTimeJob_BigData_Records&) = delete;

    // The records of rows lo … hi − 1 (within the view's) for `branches` branches (at most the
    // view's): each record's four values from the view, its sums and padding at zero; the other
    // rows' records are not touched and hold nothing of this fill. The first record.
    float* fill(const DT_TableWrapper_Dataset& view, int32_t branches, int32_t stride, int64_t lo, int64_t hi);
    float* fill(const DT_TableWrapper_Dataset& view, int32_t branches, int32_t stride)
    {
        return fill(view, branches, stride, 0, INT64_MAX);
    }

    // Bit r of word r / 64: row r is killed (for the rows filled).
    const uint64_t* killedBits() const { return m_killed.data(); }
    // The record of a branch (1 …) and row, as fill() laid them out.
    const float* record(int32_t branch, int64_t row) const
    {
        return m_cells + (static_cast<int64_t>(branch - 1) * m_rows + row) * m_stride;
    }
    int32_t rows() const { return m_rows; }
    int32_t branches() const { return m_branches; }
    // The rows of the last fill.
    int64_t filledLo() const { return m_lo; }
    int64_t filledHi() const { return m_hi; }

    // ---- the thread's integer sums of a sweep ---------------------------------------------------
    // A generation no sweep had before, for the next.
    static uint64_t newGeneration();
    // The records' sums of the filled rows into the integer sums of sweep `generation` under the
    // layout, for a slice of `picks` picks: sum k of a row takes float `from[k]` of its record in
    // steps. The first slice of a generation starts the sums, its rows' at its own; a later one
    // adds to them (the layout must be the first one's), zero where it reaches rows the sums did
    // not hold yet. A slice's sum above picks × the bound in size makes it noted (beyond()) and
    // taken at that size; one that is not a number counts as 0. False, adding nothing, for a
    // layout other than the generation's.
    bool addSlice(const Layout& layout, uint64_t generation, int64_t picks);
    // The generation, layout and rows [lo, hi) of the integer sums.
    uint64_t generation() const { return m_generation; }
    const Layout& layout() const { return m_layout; }
    int64_t sumsLo() const { return m_sumsLo; }
    int64_t sumsHi() const { return m_sumsHi; }
    // The integer sums of a branch and row.
    const int64_t* steps(int32_t branch, int64_t row) const
    {
        return m_steps + (static_cast<int64_t>(branch - 1) * m_rows + row) * m_stepStride;
    }
    // The largest size per pick that a slice's sum k took beyond its bound (0: none): the sums
    // are then at the bound's scale, and only a sweep made again at a bound that holds them is
    // whole.
    double beyond(int32_t sum) const { return m_beyond[sum]; }

    // Rows first … end − 1 (within the wrapper's) of the wrapper's double sums: each target's
    // slot += the parts' integer sums of the row, added as integers, times the step, from branch
    // 1 to the least of the parts' and the wrapper's branches. The parts are of one layout (the
    // first part's); a part of another is left out and reported.
    static void addInto(DT_TableWrapper_Merge& wrapper, const std::vector<const DelayTimeJob_BigData_Records*>& parts,
                        int64_t first, int64_t end);

private:
    // Pages of `bytes`, kept when big enough, else made anew (the old ones given back).
    static void* pages(void*& at, size_t& have, size_t bytes);

    // The records' storage, `m_bytes` of pages (none while m_bytes is 0).
    void* m_pages = nullptr;
    size_t m_bytes = 0;
    float* m_cells = nullptr;
    std::vector<uint64_t> m_killed;
    int32_t m_rows = 0;
    int32_t m_branches = 0;
    int32_t m_stride = 0;
    int64_t m_lo = 0, m_hi = 0;
    // The integer sums' storage, room for MostSums a row and branch, m_stepStride used.
    void* m_stepPages = nullptr;
    size_t m_stepBytes = 0;
    int64_t* m_steps = nullptr;
    int64_t m_stepStride = 1;
    uint64_t m_generation = 0;
    Layout m_layout;
    int64_t m_sumsLo = 0, m_sumsHi = 0;
    double m_beyond[MostSums] = {};
};

} // namespace Velmora
