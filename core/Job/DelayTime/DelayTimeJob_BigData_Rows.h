#pragma once

#include "Job/DelayTime/DelayTimeJob_BigData_Records.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class DT_TableWrapper_Dataset;

// One geometry table's rows (shots or stations) as the large-merge job's sweeps use them: the
// positions packed for the workers' crude pass, so that a pick end reads one 16-byte record
// instead of two arrays (a copy of the view's arrays as they stand when filled, made by the job
// thread before a sweep and only read while the workers run; the values are the same doubles the
// arrays hold), and for each of the sweep's threads the records its workers' passes write
// (DelayTimeJob_BigData_Records), kept from sweep to sweep: their memory follows the threads,
// not the workers.
class DelayTimeJob_BigData_Rows {
public:
    struct Position {
        double easting, northing;
    };

    void fill(const DT_TableWrapper_Dataset& view);
    // True when the last fill was from a view of the same arrays and row count.
    bool filledFrom(const DT_TableWrapper_Dataset& view) const;
    // Forgets the last fill: filledFrom is false until the next one.
    void forget() { m_source = nullptr; }

    const Position* positions() const { return m_positions.data(); }

    // ---- the threads' records ------------------------------------------------------------------
    // Records for threads 0 … threads − 1 (those already there are kept): made by the job thread
    // before a sweep, so that each thread only takes its own.
    void prepareThreads(int32_t threads);
    // Thread t's records (t below the count prepared).
    DelayTimeJob_BigData_Records& records(int32_t thread) { return *m_records[static_cast<size_t>(thread)]; }
    int32_t threadCount() const { return static_cast<int32_t>(m_records.size()); }
    // Every thread's records let go, for a stretch of the run that needs none.
    void releaseRecords() { m_records.clear(); }

private:
    const void* m_source = nullptr;
    int32_t m_rowCount = 0;
    std::vector<Position> m_positions;
    std::vector<std::unique_ptr<DelayTimeJob_BigData_Records>> m_records;
};

} // namespace Velmora
