#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace Velmora {

class DT_TableWrapper_Dataset;
class DT_TableWrapper_Merge;

// What one thread of a large-merge sweep keeps of one geometry table (shots or stations) while a
// worker's pass runs on it: per branch and row (branch 1 first) a record of the row's delay time,
// velocity and both corrections, then the pass's sums in single precision, `stride` floats each on
// storage aligned to 64 bytes, so that a pick end touches one record; the killed rows as bits.
// The pass adds into the sums; the sweep adds them into the wrapper once the slice is done, before
// the thread's next slice fills the records again. Used by one thread at a time. The storage is
// made once for the widest record a pass writes (MostStride floats) and kept from pass to pass:
// pages of its own, which go back to the system with the records, where memory that a pass's
// thread took from the allocator would stay with that thread's heap.
class DelayTimeJob_BigData_Records {
public:
    // Four values and at most eight sums a record.
    static constexpr int32_t MostStride = 12;

    DelayTimeJob_BigData_Records() = default;
    ~DelayTimeJob_BigData_Records();
    DelayTimeJob_BigData_Records(const DelayTimeJob_BigData_Records&) = delete;
    DelayTimeJob_BigData_Records& operator=(const DelayTimeJob_BigData_Records&) = delete;

    // The records of the view's rows for `branches` branches (at most the view's): each record's
    // four values from the view, its sums and padding at zero. The first record.
    float* fill(const DT_TableWrapper_Dataset& view, int32_t branches, int32_t stride);

    // Bit r of word r / 64: row r is killed.
    const uint64_t* killedBits() const { return m_killed.data(); }
    // The record of a branch (1 …) and row, as fill() laid them out.
    const float* record(int32_t branch, int64_t row) const
    {
        return m_cells + (static_cast<int64_t>(branch - 1) * m_rows + row) * m_stride;
    }
    int32_t rows() const { return m_rows; }
    int32_t branches() const { return m_branches; }

    // For branches 1 … min(lastBranch, these records', the wrapper's) and rows first … end − 1
    // (within both row counts): the wrapper's double sum of slot sumSlots[k] += float `at` + k of the
    // row's record, for k < count. Threads that add disjoint row ranges, each taking the slices'
    // records in one order, give the sums that one thread adding them in that order gives.
    void addInto(DT_TableWrapper_Merge& wrapper, const int32_t* sumSlots, int32_t count, int32_t at, int32_t lastBranch,
                 int64_t first, int64_t end) const;

private:
    // The storage, `m_bytes` of pages (none while m_bytes is 0).
    void* m_pages = nullptr;
    size_t m_bytes = 0;
    float* m_cells = nullptr;
    std::vector<uint64_t> m_killed;
    int32_t m_rows = 0;
    int32_t m_branches = 0;
    int32_t m_stride = 0;
};

} // namespace Velmora
