#pragma once

// Runs a stored processing sequence over every shot or station gather of a merge, split over up
// to 36 worker threads that share at most 6 merge objects. The same class is the job and its
// workers: the job plans the run, writes the flow record and the merge history, and joins the
// workers; each worker walks its own rows of the order table. Under the distributed worker each
// rank runs the job on its block of the rows; only the writer (rank 0) records the flow.
// "leDec" N (1 when absent) processes only every N-th row of the order table. Traces the items
// left without a pick are said once at the end of the run, summed over its workers.

#include "Job/Job_Base.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace Velmora {

class DataStore;
class Program_Merge;
class StreamItemSequence;
class StreamSharedData;
class Table;

class ExecuteFlow_Shot : public Job_Base {
public:
    // The job (the runner passes true) or a worker (false); the flag changes nothing else.
    explicit ExecuteFlow_Shot(bool flag = false);
    ~ExecuteFlow_Shot() override;

    void run() override;
    void run_thread();
    std::string processDescription() override;

    // How a run splits: the requested thread count (clamped to 1..32) gives the workers and the
    // merge objects; with more than 6 workers the merges stay 6 and the workers round up to a
    // multiple of 6. Each worker takes rows / workers + 1 rows.
    struct Plan {
        int32_t workers = 1;
        int32_t merges = 1;
        int64_t rowsPerWorker = 1;
    };
    static Plan plan(int32_t requestedThreads, int64_t rows);
    // A rank's block of the rows, split as the workers split them: rows / ranks + 1 rows each,
    // the last block cut at the end (empty for a rank past it).
    static void rankShare(int64_t rows, int32_t ranks, int32_t rank, int64_t& first, int64_t& count);

    // ---- distributed run (set before execute or prep_thread) -----------------------------------
    int32_t m_rank = 0;
    int32_t m_rankCount = 1;
    // Writes the merge history, the flow record and the pick history.
    bool m_writer = true;
    // Returns once every rank's rows are done; called after this rank's workers are joined.
    std::function<void()> m_rankBarrier;

    ExecuteFlow_Shot* m_parent = nullptr;
    int64_t m_readTime = 0;
    int64_t m_processTime = 0;
    int64_t m_groupingTime = 0;
    std::shared_ptr<StreamSharedData> m_sharedData;
    std::shared_ptr<StreamItemSequence> m_sequence;
    std::shared_ptr<Program_Merge> m_merge;
    std::shared_ptr<DataStore> m_flowOptions;
    int32_t m_threadIndex = 0;
    int64_t m_firstRow = 0;
    int64_t m_rowCount = 0;
    int64_t m_totalRows = 0;
    // The first row past the rank's block: a worker stops there.
    int64_t m_endRow = INT64_MAX;
    std::shared_ptr<Table> m_geometry;
    std::string m_orderTableName;
    bool m_firstWorker = false;

private:
    // Ends the job as failed with the reason as a status comment; the run then stops.
    void refuse(const std::string& reason);
};

} // namespace Velmora
