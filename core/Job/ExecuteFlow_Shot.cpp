/*
 * Splits the rows of a merge's order table over worker objects of the same class and pushes each
 * row's gather through a processing sequence. run() checks merge and sequence first, then gives
 * each worker its own options, sequence and geometry, while merge objects are shared between
 * workers. The threads execute run_thread(), which reads, groups and processes gathers and hands
 * the batched picks to the merge. After they are joined, run() combines the missing-pick counts,
 * checks for refused picks, waits at the rank barrier and closes the history. Anything that reads
 * a worker must come before the workers are cleared.
 */
#include "Job/ExecuteFlow_Shot.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Shared/Base/DataTypeTools.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamSharedData.h"
#include "Gather/Tools_Gather.h"
#include "Shared/Base/date_time_4.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/ElapsedTimer.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <chrono>
#include <iostream>
#include <thread>

namespace Velmora {

ExecuteFlow_Shot::ExecuteFlow_Shot(bool flag)
    : Job_Base(flag)
{
}

ExecuteFlow_Shot::~ExecuteFlow_Shot() = default;

std::string ExecuteFlow_Shot::processDescription()
{
    return "Execute flow";
}

// Turns a thread request into workers, merge objects and rows per worker. A request for 8 gives 6
// merges and (8 + 5) / 6 * 6 = 12 workers, so each merge serves two; a request for 32 gives 36
// workers.
ExecuteFlow_Shot::Plan ExecuteFlow_Shot::plan(int32_t requestedThreads, int64_t rows)
{
    Plan p;
    const int32_t requested = std::max(1, std::min(32, requestedThreads));
    p.workers = requested;
    p.merges = requested;
    if (requested > 6) {
        p.merges = 6;
        p.workers = (requested + 5) / 6 * 6;
    }
    // The added row makes the blocks cover the remainder of the division: 1000 rows over 12
    // workers give 84 each, and the last worker starts at row 924 with 76 real rows left. Zero or
    // negative rows still give 1, so the reader must stop at the end of the table.
    p.rowsPerWorker = std::max<int64_t>(rows, 0) / p.workers + 1;
    return p;
}

// With 10 rows and 3 ranks a block is 4 rows: the ranks start at 0, 4 and 8 and take 4, 4 and 2.
// With 4 rows and 4 ranks a block is 2, so ranks 2 and 3 both start at 4 with a count of 0.
void ExecuteFlow_Shot::rankShare(int64_t rows, int32_t ranks, int32_t rank, int64_t& first, int64_t& count)
{
    const int64_t all = std::max<int64_t>(rows, 0);
    const int64_t per = all / std::max(1, ranks) + 1;
    first = std::min(all, per * std::max(0, rank));
    count = std::min(per, all - first);
}

// Only records the failure; it does not leave run(), so the caller has to return after it.
void ExecuteFlow_Shot::refuse(const std::string& reason)
{
    std::cout << "ExecuteFlow_Shot::run() " << reason << std::endl;
    status_SetMap(Job_Strings::Result, Job_Strings::Failed);
    status_AddComment(reason);
}

void ExecuteFlow_Shot::run()
{
    status_SetJob("Process gathers");
    m_flowOptions = m_options;
    status_SetJob("Processing flow");
    status_Current("Loop over gathers");

    std::cout << "ExecuteFlow_Shot::run()  2 " << std::endl;
    m_merge = merge_fromOptions(m_flowOptions, [this](const std::string& reason) { refuse(reason); });
    if (!m_merge)
        return;

    std::vector<std::string> description;
    m_flowOptions->printContents("Flow options - ", true, description);

    // The merge always gives a table, an empty one when it has no geometry.
    const auto orderTable = m_merge->geometry_OrderTable();
    // The name is kept because run_thread() builds the ID column's name from it and asks the merge
    // for gathers in this order.
    m_orderTableName = orderTable->name();
    const int64_t rows = static_cast<int64_t>(orderTable->row_count());
    int64_t rankFirst = 0;
    int64_t rankRows = rows;
    // The rank's block is cut first and then planned, so rowsPerWorker divides this rank's rows
    // and not the whole table.
    rankShare(rows, m_rankCount, m_rank, rankFirst, rankRows);
    const Plan p = plan(m_flowOptions->value_getInt32(WG::ThreadCount, 2), rankRows);
    if (m_rankCount > 1)
        std::cout << "ExecuteFlow_Shot::run() rank " << m_rank << " of " << m_rankCount << " rows " << rankFirst
                  << " to " << rankFirst + rankRows - 1 << std::endl;
    std::cout << "ExecuteFlow_Shot::run() "
              << " num_merges " << p.merges << " num_threads " << p.workers << " num_order " << rows
              << " num_gathers_per_thread " << p.rowsPerWorker << " OrderTableName " << m_orderTableName << std::endl;

    // A sequence that does not read whole would run shortened and still write picks: refuse it
    // before anything of the run is recorded.
    if (!m_flowOptions->buffer_exists(WG::Stream)) {
        refuse("The options hold no processing sequence (\"Stream\")");
        return;
    }
    // This reading only tests the sequence and is dropped again. Each worker reads its own copy
    // below, bound to its own shared data.
    if (!m_flowOptions->buffer_StreamItemSequence_get(WG::Stream, std::make_shared<StreamSharedData>())->readOk()) {
        refuse("The processing sequence (\"Stream\") cannot be read whole");
        return;
    }

    // Entry 0 is the job's own merge; the others are further objects made from the same name and
    // project path. Worker t takes entry t % merges, so with 12 workers and 6 merges, workers 0
    // and 6 share the first.
    std::vector<std::shared_ptr<Program_Merge>> merges{m_merge};
    for (int32_t m = 1; m < p.merges; ++m)
        merges.push_back(std::make_shared<Program_Merge>(m_merge->name(), m_merge->projectPath()));
    std::cout << "ExecuteFlow_Shot::run() created merges " << " num_merges " << p.merges << std::endl;

    std::vector<std::unique_ptr<ExecuteFlow_Shot>> workers;
    for (int32_t t = 0; t < p.workers; ++t) {
        auto worker = std::make_unique<ExecuteFlow_Shot>(false);
        worker->m_merge = merges[static_cast<size_t>(t % p.merges)];
        worker->m_threadIndex = t;
        // Workers of a quiet job (another rank's) stay quiet too.
        worker->m_thread = m_thread.load();
        // Options, shared data, sequence and geometry are made anew for each worker, so the
        // threads do not work on one another's copy. The merge object is the part they may have in
        // common.
        worker->m_flowOptions = m_flowOptions->clone();
        worker->m_sharedData = std::make_shared<StreamSharedData>();
        worker->m_sharedData->m_merge = worker->m_merge;
        worker->m_sequence = m_flowOptions->buffer_StreamItemSequence_get(WG::Stream, worker->m_sharedData);
        worker->m_sequence->m_batchMode = true;
        worker->m_geometry = orderTable->clone_justGeometry();
        worker->m_orderTableName = m_orderTableName;
        // The start is an absolute row of the whole table, with the rank's offset included. It can
        // lie past the block when there are few rows; run_thread() then processes nothing.
        // m_endRow keeps the last worker of a rank from running into the next rank's rows.
        worker->m_firstRow = rankFirst + t * p.rowsPerWorker;
        worker->m_rowCount = p.rowsPerWorker;
        worker->m_totalRows = static_cast<int64_t>(worker->m_geometry->row_count());
        worker->m_endRow = rankFirst + rankRows;

        // Done once, with the first worker's sequence, and before a thread starts, so the history
        // entry precedes the picks. A rank that is not the writer skips all of it, and its workers
        // then report no percentage either.
        if (t == 0 && m_writer) {
            worker->m_sequence->description("", description);
            m_merge->history_add("--------------------Begin flow--------------------", true, true, false);
            for (const auto& line : description)
                m_merge->history_add(line, false, false, false);
            m_merge->history_save();
            const std::string flowFile = date_time_4() + ".txt";
            const std::string flows = m_merge->path_sub("Flows");
            if (flows.empty() || !QuandorFileSystem::singleton().ascii_save(flows + "/" + flowFile, description))
                status_AddComment("The flow record could not be written: " + flowFile);
            std::vector<std::string> columns, titles;
            worker->m_sequence->pickMods(columns, titles);
            // Stops at the shorter of the two lists, so a column without a title is not recorded.
            for (size_t i = 0; i < columns.size() && i < titles.size(); ++i)
                m_merge->pickModHistory_add(columns[i], titles[i], flowFile);
            worker->m_firstWorker = true;
            worker->m_parent = this;
        }
        workers.push_back(std::move(worker));
    }

    std::cout << "ExecuteFlow_Shot::run() start " << std::endl;
    // Every worker on a thread of its own; the starts are spread 200 ms apart.
    const auto count = static_cast<int32_t>(workers.size());
    BoundedRunner::run(count, count, [&](int32_t k) {
        // Worker k waits k * 200 ms on its own thread: worker 0 starts at once, worker 11 after
        // 2.2 s.
        std::this_thread::sleep_for(std::chrono::milliseconds(200) * k);
        workers[static_cast<size_t>(k)]->run_thread();
    });
    // Traces an item left without a pick are said once for the whole run, summed over workers.
    if (!workers.empty()) {
        // The first worker's sequence serves as the accumulator, so the loop starts at 1 to avoid
        // counting worker 0 twice.
        StreamItemSequence& total = *workers.front()->m_sequence;
        for (size_t w = 1; w < workers.size(); ++w)
            total.noPick_merge(*workers[w]->m_sequence);
        for (const std::string& line : total.noPickSummaries()) {
            std::cout << line << std::endl;
            status_AddComment(line);
        }
    }
    // The merges vector still holds the merge objects, so the refusals can be read after the
    // workers are gone.
    workers.clear();
    // A batch whose picks a table refused (its disk offers no locks) is no success.
    for (const auto& merge : merges)
        if (const std::string why = merge->appendBatchPicks_refusal(); !why.empty()) {
            status_Fail("The batch " + why);
            break;
        }
    std::cout << "ExecuteFlow_Shot::run() done " << std::endl;
    // Called on writer and non-writer ranks alike, ahead of the writer test, so that the closing
    // history entry is written only once the other ranks' rows are done.
    if (m_rankBarrier)
        m_rankBarrier();
    if (!m_writer)
        return;

    m_merge->history_add("--------------------End flow--------------------", true, false, false);
    m_merge->history_save();
}

// Walks m_rowCount rows from m_firstRow, cut at the table's end and at m_endRow. Each row passes
// through reading, grouping and processing, and the time of each stage is added to its own total.
void ExecuteFlow_Shot::run_thread()
{
    m_geometry->prepMapID();
    const std::string idName = m_orderTableName + "ID";
    // The column is first looked up without a type; only when that gives -1 is it asked for as
    // Int64.
    int32_t idColumn = m_geometry->column_indexIfValid(idName, -1);
    if (idColumn < 0)
        idColumn = static_cast<int32_t>(m_geometry->column_index(idName, DataType::Int64));

    const int32_t method = m_flowOptions->value_getInt32(WG::GatherGrouping_Method, 0);
    const std::string groupTable = m_flowOptions->value_get(WG::GatherGrouping_Table, "");
    const std::string groupColumn = m_flowOptions->value_get(WG::GatherGrouping_Column, "");
    int64_t groupCount = m_flowOptions->value_getInt32(WG::GatherGrouping_Count, 100);
    int64_t traceCount = 0;
    // "Decimation" N runs the stream on every N-th gather of the order table (rows 0, N, 2N, …,
    // counted over the whole table so that workers and ranks agree).
    const int64_t decimation = m_flowOptions->value_getInt32_Range("leDec", 1, 1, 1000000);

    const int64_t geometryRows = std::min(static_cast<int64_t>(m_geometry->row_count()), m_endRow);
    if (m_rowCount >= 1 && m_firstRow < geometryRows) {
        std::shared_ptr<Gather> gather;
        std::vector<std::shared_ptr<Gather>> groups;
        ElapsedTimer timer;
        for (int64_t i = 0; i < m_rowCount && m_firstRow + i < geometryRows; ++i) {
            const int64_t row = m_firstRow + i;
            gather.reset();
            groups.clear();

            timer.time_milli(true);
            gather = Gather::instance();
            // Tests the absolute row, not the worker's counter: with a decimation of 5, a worker
            // starting at row 84 reads row 85 first. A skipped row keeps its new gather without
            // traces, so the processing is passed over while the progress and batch steps still
            // run.
            if (row % decimation == 0) {
                const int64_t id = m_geometry->getInt64(static_cast<size_t>(row), static_cast<size_t>(idColumn));
                m_merge->gather(gather, static_cast<long>(id), true, m_orderTableName);
            }
            m_readTime += timer.time_milli(true);

            if (gather->traceCount() > 0) {
                // With method 1 and an existing column, the gather is split into one group per
                // distinct value by filtering on the range v to v: header values 7, 7, 9 give two
                // groups. In other cases the whole gather is the single group.
                if (method == 1 && gather->m_dictionary->exists(groupTable, groupColumn)) {
                    for (int64_t v : Tools_Gather::uniqueHeaderList(gather, groupTable, groupColumn))
                        groups.push_back(gather->clone_filter_int64(groupTable, groupColumn, v, v, false));
                } else {
                    groups.push_back(gather);
                }
                m_groupingTime += timer.time_milli(true);
                for (const auto& group : groups) {
                    ++groupCount;
                    traceCount += group->traceCount();
                    m_sequence->processGather(group);
                }
                m_processTime += timer.time_milli(true);
            }

            // Progress is measured on the first worker's share alone and stands for the whole job.
            // With 84 rows it reports at i = 0 and i = 50, the latter as 59.5 percent.
            if (m_firstWorker && m_parent && i % 50 == 0) {
                m_parent->status_Percent(static_cast<double>(i) * 100.0 / static_cast<double>(m_rowCount));
                std::cout << "ExecuteFlow_Shot::run_thread() "
                          << " row " << row << " GatherCount " << m_rowCount << " GatherGroup_Count " << groupCount
                          << " TotalTraceCount " << traceCount << " totalProcessTime " << m_processTime
                          << " totalGatherTime " << m_groupingTime << " totalReadTime " << m_readTime << std::endl;
            }
            // Hands over picks at i = 100, 200 and so on, which limits how many wait in the batch;
            // the first condition keeps i = 0 out.
            if (i > 10 && i % 100 == 0)
                m_sequence->appendBatchPicksToMerge();
        }
    }
    // Delivers the picks gathered since the last hundred; without it the tail of each worker's
    // rows would be lost.
    m_sequence->appendBatchPicksToMerge();
}

} // namespace Velmora
