// Stream execution over the gathers of a merge: the thread plan, the workers' walk over their
// rows (every gather once, grouping, picks handed to the merge), the run's records and its
// refusals, in the process and through the job runner.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Shared/Base/DataTypeTools.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamSharedData.h"
#include "Stream/Stream_EnergyOnset.h"
#include "Stream/Stream_PickerCopy.h"
#include "Stream/Stream_PickerSetValue.h"
#include "Stream/Stream_Sorvane_Block.h"
#include "Stream/Stream_TraceSelector_Header.h"
#include "Gather/Trace.h"
#include "Job/ExecuteFlow_Shot.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Tables/Table.h"

#include "../Stream/StreamTestItems.h"
#include "Capture.h"
#include "FailingLockCall.h"
#include "FileContents.h"
#include "JobMergeFixture.h"
#include "JobTestSupport.h"
#include "SorvaneFixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <mutex>
#include <regex>
#include <thread>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Where every worker's sink item reports the gathers it was given: shot point number → calls.
struct Seen {
    // Guards both counters below, since the workers' threads call process at the same time.
    std::mutex mutex;
    // Key -1 collects gathers that have no traces or no "Shot"/"PointNumber" header, so a lost
    // header shows up as an extra key rather than as a missing call.
    std::map<int64_t, int> calls;
    int total = 0;
};

// Passes each gather on unchanged after counting it. It holds a reference to the test's Seen, so
// that object must outlive the workers; the tests declare it before they call runWorkers, which
// joins and destroys them before it returns.
class SinkItem : public StreamItem {
public:
    SinkItem(std::shared_ptr<StreamSharedData> shared, Seen& seen)
        : StreamItem(std::move(shared), DataStore::instance(), "Test_Sink", "Amplitude", "Sink"), m_seen(seen)
    {
    }
    // A clone reports to the same Seen, so the totals hold however many copies of the item a run
    // makes.
    std::shared_ptr<StreamItem> clone() override { return std::make_shared<SinkItem>(m_shared, m_seen); }
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override
    {
        const int32_t slot = gather->m_dictionary->index_if_exists("Shot", "PointNumber");
        const int64_t point = slot >= 0 && gather->traceCount() > 0
                                  ? static_cast<int64_t>(gather->getTrace(0, false)->getHeader_Double(slot))
                                  : -1;
        // The lock is taken only once the header has been read, so the workers contend for the
        // counting and not for the gather access.
        std::lock_guard<std::mutex> lock(m_seen.mutex);
        ++m_seen.calls[point];
        ++m_seen.total;
        return gather;
    }
    void appendDescription(std::vector<std::string>&) override {}
    Seen& m_seen;
};

// Keeps the bytes of every gather it is given (Gather::serialize), by shot point number.
struct Kept {
    std::mutex mutex;
    // One entry per call, so a gather that was delivered twice shows as a list of two instead of
    // overwriting the first.
    std::map<int64_t, std::vector<Bytes>> bytes;
};

// Like the sink item, but it keeps the content of the gathers, so that two runs can be compared
// byte for byte. The Kept object must outlive the workers.
class KeepingItem : public StreamItem {
public:
    KeepingItem(std::shared_ptr<StreamSharedData> shared, Kept& kept)
        : StreamItem(std::move(shared), DataStore::instance(), "Test_Keep", "Amplitude", "Keep"), m_kept(kept)
    {
    }
    std::shared_ptr<StreamItem> clone() override { return std::make_shared<KeepingItem>(m_shared, m_kept); }
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override
    {
        const int32_t slot = gather->m_dictionary->index_if_exists("Shot", "PointNumber");
        const int64_t point = slot >= 0 && gather->traceCount() > 0
                                  ? static_cast<int64_t>(gather->getTrace(0, false)->getHeader_Double(slot))
                                  : -1;
        // The buffer belongs to this call, so serializing needs no lock; only the insertion into
        // the shared map does.
        auto b = Buffer::instance(1000);
        gather->serialize(b);
        std::lock_guard<std::mutex> lock(m_kept.mutex);
        // Only the bytes up to m_position were written by serialize, so the copy stops there and
        // leaves out any unused rest of the buffer, which would spoil the comparison.
        m_kept.bytes[point].emplace_back(b->m_array, b->m_array + b->m_position);
        return gather;
    }
    void appendDescription(std::vector<std::string>&) override {}
    Kept& m_kept;
};

// The workers of a run as the job makes them (step by step the same fields), each with a sequence
// built from the given items instead of a stored record; run on their threads and joined.
void runWorkers(JobMerge& f, int32_t threadCount, std::shared_ptr<DataStore> options,
                const std::function<void(StreamItemSequence&, std::shared_ptr<StreamSharedData>)>& items)
{
    // A failed ASSERT leaves this helper but not the test that called it. The caller then goes on
    // and fails on its own counts.
    auto job = f.open();
    ASSERT_TRUE(job);
    const auto order = job->geometry_OrderTable();
    // Asking for 7 threads over 120 rows gives 12 workers on 6 merges with 11 rows each. That
    // spans 132 rows, more than the table has: worker 10 starts at row 110 and finds ten rows,
    // worker 11 starts at row 121 and finds none. Workers must therefore cope with a range that
    // runs past the end.
    const auto p = ExecuteFlow_Shot::plan(threadCount, static_cast<int64_t>(order->row_count()));
    // The merge opened above serves as the first of the plan's merges, so the loop opens one fewer
    // than p.merges.
    std::vector<std::shared_ptr<Program_Merge>> merges{job};
    for (int m = 1; m < p.merges; ++m)
        merges.push_back(f.open());
    std::vector<std::unique_ptr<ExecuteFlow_Shot>> workers;
    for (int t = 0; t < p.workers; ++t) {
        auto w = std::make_unique<ExecuteFlow_Shot>(false);
        // Workers share merges in turn: with twelve workers on six merges, workers 0 and 6 both
        // use merge 0, so two threads read through one merge at the same time.
        w->m_merge = merges[static_cast<size_t>(t % p.merges)];
        w->m_threadIndex = t;
        // Each worker gets its own copy of the options and, below, its own shared data, sequence
        // and geometry. The merge is what workers may have in common.
        w->m_flowOptions = options->clone();
        w->m_sharedData = std::make_shared<StreamSharedData>();
        // Set before the items are built, because they receive this shared data in the callback
        // below.
        w->m_sharedData->m_merge = w->m_merge;
        w->m_sequence = std::make_shared<StreamItemSequence>();
        items(*w->m_sequence, w->m_sharedData);
        w->m_sequence->m_batchMode = true;
        w->m_geometry = job->geometry_Shot()->clone_justGeometry();
        w->m_orderTableName = order->name();
        // Ranges follow each other without gaps: worker t covers the rows from t * rowsPerWorker
        // up to, but not including, (t + 1) * rowsPerWorker.
        w->m_firstRow = t * p.rowsPerWorker;
        w->m_rowCount = p.rowsPerWorker;
        w->m_totalRows = static_cast<int64_t>(w->m_geometry->row_count());
        workers.push_back(std::move(w));
    }
    std::vector<std::thread> threads;
    // Starting, joining and destroying the workers all happen inside the capture, so whatever they
    // report at any of these stages counts in c.reports.
    const auto c = capture([&] {
        for (auto& w : workers)
            threads.emplace_back([&w] { w->run_thread(); });
        for (auto& t : threads)
            t.join();
        // Must come after the joins, since each thread's lambda refers to its element of this
        // vector. Once this is done the workers no longer hold the merges, before a test opens a
        // fresh one to read the results.
        workers.clear();
    });
    EXPECT_EQ(c.reports, 0) << c.out;
}

// A stored sequence with a single trace selector, which keeps offsets from 0 to 1e9. It serves the
// tests that need a valid stream but no picks.
std::shared_ptr<Buffer> storedSelector()
{
    StreamItemSequence sequence;
    auto options = DataStore::instance();
    options->value_put("Table", "Trace");
    options->value_put("Column", "Offset");
    options->value_putDouble("Minimum", 0);
    options->value_putDouble("Maximum", 1e9);
    sequence.add(std::make_shared<Stream_TraceSelector_Header>(std::make_shared<StreamSharedData>(), options));
    auto buffer = std::make_shared<Buffer>(uint64_t{1024});
    sequence.serialize(buffer);
    // Serializing leaves the position behind the last byte written, so it is set back for the
    // reader to start at the beginning.
    buffer->m_position = 0;
    return buffer;
}

// With a null stream the "Stream" entry is left out altogether, which is how the refusal tests ask
// for a run without a sequence.
std::shared_ptr<DataStore> flowOptions(const std::string& root, int32_t threads, std::shared_ptr<Buffer> stream)
{
    auto options = DataStore::instance();
    options->value_put("Merge_Name", "M");
    options->value_put("QuandorPath", root);
    options->value_putInt32("ThreadCount", threads);
    if (stream)
        options->buffer_put("Stream", stream);
    return options;
}

// A folder that does not exist gives an empty list, because the directory iterator would throw on
// it. The tests can thus ask for "Flows" before any run has created it. The order of the entries
// is not defined.
std::vector<fs::path> filesIn(const fs::path& folder)
{
    std::vector<fs::path> files;
    if (fs::exists(folder))
        for (const auto& e : fs::directory_iterator(folder))
            files.push_back(e.path());
    return files;
}

// A fresh merge reads every shot's gather back from the dataset: the traces whose "Pick_User"
// holds value (every gather of the fixture has four traces).
int tracesPicked(JobMerge& f, double value)
{
    auto fresh = f.open();
    auto ids = fresh ? fresh->geometry_Shot()->array_int32_get("ShotID") : nullptr;
    if (!ids) {
        // This helper returns a value, and the ASSERT macros work only in functions returning
        // void, so the failure is recorded by hand.
        ADD_FAILURE() << "no merge or no shot IDs";
        return 0;
    }
    int picked = 0;
    for (uint64_t i = 0; i < ids->length(); ++i) {
        auto g = Gather::instance();
        capture([&] { fresh->gather(g, ids->m_data[i], true, "Shot"); });
        EXPECT_EQ(g->traceCount(), 4) << i;
        // The comparison is exact. The values the tests write, such as 12.5, 11 and 17, have exact
        // binary forms even in single precision, so storing them cannot shift them.
        for (int t = 0; t < g->traceCount(); ++t)
            picked += g->headerDouble(t, "Trace", "Pick_User") == value ? 1 : 0;
    }
    return picked;
}

} // namespace

// The rules that the table pins down: a request below 1 counts as 1; up to 6 workers each get a
// merge of their own; above that the workers are rounded up to a multiple of 6 on six merges, with
// 36 as the limit. Each worker takes rows / workers + 1 rows.
TEST(ExecuteFlow_Shot, ThreadPlan)
{
    struct Case {
        int32_t requested;
        int64_t rows;
        int32_t workers, merges;
        int64_t perWorker;
    };
    // For 13 threads and 120 rows: 13 is rounded up to 18 workers, and 120 / 18 + 1 = 7 rows each.
    // The extra row covers the remainder of the division: 10 rows on 4 workers give 3 each, 12
    // places in all, where 2 each would leave two rows out. Even with no rows the share is 1.
    for (const Case& c : std::vector<Case>{{0, 120, 1, 1, 121}, {-5, 10, 1, 1, 11}, {1, 120, 1, 1, 121},
                                           {6, 120, 6, 6, 21}, {7, 120, 12, 6, 11}, {13, 120, 18, 6, 7},
                                           {32, 120, 36, 6, 4}, {99, 120, 36, 6, 4}, {4, 10, 4, 4, 3},
                                           {12, 2, 12, 6, 1}, {2, 0, 2, 2, 1}}) {
        const auto p = ExecuteFlow_Shot::plan(c.requested, c.rows);
        EXPECT_EQ(p.workers, c.workers) << c.requested;
        EXPECT_EQ(p.merges, c.merges) << c.requested;
        EXPECT_EQ(p.rowsPerWorker, c.perWorker) << c.requested << " " << c.rows;
    }
}

// The ranks of a distributed run split the rows as the workers do: rows / ranks + 1 each, in
// rank order, together every row once, a rank past the end with none.
TEST(ExecuteFlow_Shot, RankSharesCoverEveryRowOnce)
{
    for (int64_t rows : {0, 1, 2, 5, 25, 120, 121}) {
        for (int32_t ranks : {1, 2, 3, 7, 64}) {
            // Counts how many ranks claim each row; every entry must end at 1.
            std::vector<int> owners(static_cast<size_t>(rows), 0);
            // The first row not handed out yet, where the next share that is not empty has to
            // begin.
            int64_t next = 0;
            for (int32_t rank = 0; rank < ranks; ++rank) {
                int64_t first = -1, count = -1;
                ExecuteFlow_Shot::rankShare(rows, ranks, rank, first, count);
                ASSERT_GE(count, 0) << rows << " " << ranks << " " << rank;
                EXPECT_LE(count, rows / ranks + 1) << rows << " " << ranks << " " << rank;
                // The start of an empty share is not compared here, but it still feeds next below.
                // With 2 rows on 7 ranks the shares are 1 each, ranks 2 to 6 get none, and the
                // last of them must still report first as 2 for the final check on next to hold.
                if (count > 0) {
                    EXPECT_EQ(first, next) << rows << " " << ranks << " " << rank;
                    EXPECT_EQ(first, rank * (rows / ranks + 1)) << rows << " " << ranks << " " << rank;
                }
                // For 5 rows on 3 ranks the share is 5 / 3 + 1 = 2, so the ranks claim rows 0 and
                // 1, rows 2 and 3, and row 4.
                for (int64_t r = first; r < first + count; ++r)
                    ++owners[static_cast<size_t>(r)];
                next = first + count;
            }
            EXPECT_EQ(next, rows) << rows << " " << ranks;
            // As many ones as rows means that no row was left out and none was claimed twice.
            EXPECT_EQ(std::count(owners.begin(), owners.end(), 1), rows) << rows << " " << ranks;
        }
    }
    // A single rank takes every row: the job runner's split is unchanged.
    int64_t first = -1, count = -1;
    ExecuteFlow_Shot::rankShare(120, 1, 0, first, count);
    EXPECT_EQ(first, 0);
    EXPECT_EQ(count, 120);
}

TEST(ExecuteFlow_Shot, WorkersSeeEveryGatherOnceAndGroupByHeader)
{
    JobMerge f(120, 3, 10);
    for (int32_t threads : {1, 7}) {
        Seen seen;
        runWorkers(f, threads, flowOptions(f.root, threads, nullptr),
                   [&](StreamItemSequence& s, std::shared_ptr<StreamSharedData> shared) {
                       s.add(std::make_shared<SinkItem>(shared, seen));
                   });
        // Together with the bounds below this proves full coverage: 120 different keys that all
        // lie from 10 to 129 must be every shot point, and the key -1 would fall outside.
        ASSERT_EQ(seen.calls.size(), 120u) << threads;
        for (const auto& [point, calls] : seen.calls) {
            EXPECT_GE(point, 10);
            EXPECT_LT(point, 130);
            EXPECT_EQ(calls, 1) << threads << " point " << point;
        }
    }

    // Grouping by a header with three values (the three stations of each shot) runs the sequence
    // three times per row; a header the gathers lack, or another method, runs it once.
    struct Case {
        int32_t method;
        std::string column;
        int perGather;
    };
    // The expected totals are 360, 120 and 120 calls. The last case names a header that does
    // exist, so there it is the method alone that prevents the split.
    for (const Case& c : std::vector<Case>{{1, "PointNumber", 3}, {1, "NoSuchHeader", 1}, {0, "PointNumber", 1}}) {
        Seen seen;
        auto options = flowOptions(f.root, 2, nullptr);
        options->value_putInt32("GatherGrouping_Method", c.method);
        options->value_put("GatherGrouping_Table", "Station");
        options->value_put("GatherGrouping_Column", c.column);
        runWorkers(f, 2, options, [&](StreamItemSequence& s, std::shared_ptr<StreamSharedData> shared) {
            s.add(std::make_shared<SinkItem>(shared, seen));
        });
        // The total is compared rather than the calls per shot point, because the groups split
        // from one gather all come from the same shot.
        EXPECT_EQ(seen.total, 120 * c.perGather) << c.method << " " << c.column;
    }
}

TEST(ExecuteFlow_Shot, TwelveWorkersOnSixMergesGetTheGathersOneWorkerReads)
{
    // Two datasets, so that a gather's parts come through two connections; the gathers as twelve
    // workers over six merges read them, side by side, byte for byte those of a single worker.
    // Then trace tables of more rows than one disk-table window (10,000), so that the workers'
    // rows lie in different windows of one table.
    const auto check = [](JobMerge& f) {
        // Filled by the pass with one thread and compared in the pass with seven, so the single
        // worker has to run first.
        std::map<int64_t, std::vector<Bytes>> alone;
        for (int32_t threads : {1, 7}) {
            Kept kept;
            runWorkers(f, threads, flowOptions(f.root, threads, nullptr),
                       [&](StreamItemSequence& s, std::shared_ptr<StreamSharedData> shared) {
                           s.add(std::make_shared<KeepingItem>(shared, kept));
                       });
            ASSERT_EQ(kept.bytes.size(), 120u) << threads;
            // With exactly one gather per point, the order in which the threads delivered them
            // cannot affect the comparison below.
            for (const auto& [point, gathers] : kept.bytes)
                ASSERT_EQ(gathers.size(), 1u) << threads << " point " << point;
            if (threads == 1)
                alone = kept.bytes;
            else
                EXPECT_TRUE(kept.bytes == alone);
        }
    };
    {
        JobMerge f(60, 5, 300, nullptr, 2);
        check(f);
    }
    // 60 shots of 180 traces make 10,800 rows in a trace table, just over the window of 10,000.
    JobMerge f(60, 180, 16, nullptr, 2);
    check(f);
}

TEST(ExecuteFlow_Shot, BatchPicksReachTheDatasetTraceTable)
{
    JobMerge f(120, 4, 10);
    runWorkers(f, 7, flowOptions(f.root, 7, nullptr),
               [&](StreamItemSequence& s, std::shared_ptr<StreamSharedData> shared) {
                   auto item = std::make_shared<PickingItem>(shared, DataStore::instance(), "Pick_User");
                   item->value = 12.5;
                   s.add(item);
               });
    // 120 gathers of four traces each: all 480 must hold the value, read back after the workers
    // are gone.
    EXPECT_EQ(tracesPicked(f, 12.5), 480);
}

TEST(ExecuteFlow_Shot, RunWritesFlowRecordHistoryAndSendsProgress)
{
    JobMerge f(120, 4, 10);
    // The reader has to be listening before the job starts, or the first progress updates would be
    // missed.
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    std::string result;
    const auto c = capture([&] {
        ExecuteFlow_Shot job(true);
        job.execute(flowOptions(f.root, 2, storedSelector()));
        result = job.status_Get("Result");
    });
    EXPECT_EQ(c.reports, 0) << c.out;
    EXPECT_EQ(result, "");
    // Two workers over 120 rows get 120 / 2 + 1 = 61 rows each.
    EXPECT_NE(c.out.find("ExecuteFlow_Shot::run()  num_merges 2 num_threads 2 num_order 120 num_gathers_per_thread 61 "
                         "OrderTableName Shot"),
              std::string::npos)
        << c.out;

    const auto flows = filesIn(f.path() + "/Flows");
    ASSERT_EQ(flows.size(), 1u);
    EXPECT_TRUE(std::regex_match(flows[0].filename().string(),
                                 std::regex("[A-Z][a-z]+_\\d\\d_\\d{4}_\\d\\d_\\d\\d_\\d\\d\\.txt")))
        << flows[0];
    const auto record = fileLines(flows[0]);
    ASSERT_FALSE(record.empty());
    EXPECT_EQ(record[0], "Flow options - DataStore::printContents BEGIN");
    EXPECT_NE(std::find(record.begin(), record.end(), "Process description: Select traces using trace headers"), record.end());
    EXPECT_NE(std::find(record.begin(), record.end(), "     Class name: Stream_TraceSelector_Header"), record.end());

    const auto history = fileLines(f.path() + "/History.txt");
    const auto begin = std::find(history.begin(), history.end(), "--------------------Begin flow--------------------");
    ASSERT_NE(begin, history.end());
    ASSERT_GE(begin - history.begin(), 2);
    EXPECT_EQ(*(begin - 2), " ");
    // The history repeats the whole flow record, line for line, straight after its begin line.
    EXPECT_EQ(std::vector<std::string>(begin + 1, begin + 1 + static_cast<long>(record.size())), record);
    ASSERT_GE(history.size(), 2u);
    EXPECT_EQ(history.back(), "--------------------End flow--------------------");
    EXPECT_NE(history[history.size() - 2], " ");

    // Three start updates, progress at rows 0 and 50 of the first worker's 61, one last update
    // per worker and the job's.
    std::vector<std::string> percents;
    int finished = 0;
    for (const auto& e : decodeEvents(reader.drain())) {
        ASSERT_TRUE(e);
        auto data = e->tree_get("JobData");
        ASSERT_TRUE(data);
        // Closing updates are counted apart, so that percents holds just the start and progress
        // values in the order they were sent.
        if (data->value_get("Status", "") == "Finished") {
            ++finished;
            continue;
        }
        percents.push_back(data->value_get("Percent", ""));
    }
    // Progress is measured against the worker's own share: row 50 of 61 is 81.967213 percent. A
    // next update at row 100 would lie beyond that share.
    EXPECT_EQ(percents, (std::vector<std::string>{"0", "0", "0", "0.000000", "81.967213"}));
    EXPECT_EQ(finished, 3);
}

// The job itself, from its stored sequence, with one worker and with twelve (seven threads asked
// for): every row's gather is processed, so every trace of the merge reads the pick back.
TEST(ExecuteFlow_Shot, TheJobWritesPicksForEveryRowWithOneAndSevenThreads)
{
    for (int32_t threads : {1, 7}) {
        SCOPED_TRACE(threads);
        // A new merge for each pass, so the picks of the first run cannot make the second look
        // successful. The values differ as well, 11 and then 17.
        JobMerge f(120, 4, 10);
        StreamItemSequence sequence;
        auto set = DataStore::instance();
        set->value_put("Pick_Name", "Pick_User");
        set->value_putDouble("Value", 10 + threads);
        sequence.add(std::make_shared<Stream_PickerSetValue>(std::make_shared<StreamSharedData>(), set));
        auto stream = std::make_shared<Buffer>(uint64_t{1024});
        sequence.serialize(stream);
        stream->m_position = 0;
        std::string result;
        const auto c = capture([&] {
            ExecuteFlow_Shot job(true);
            job.execute(flowOptions(f.root, threads, stream));
            result = job.status_Get("Result");
        });
        EXPECT_EQ(c.reports, 0) << c.out;
        EXPECT_EQ(result, "");

        EXPECT_EQ(tracesPicked(f, 10 + threads), 480);
    }
}

// On a disk that offers no locks the batch picks are not written, and the run fails with the
// reason rather than end as a success; the trace table stays as it was.
TEST(ExecuteFlow_Shot, ARunWhosePicksADiskWithoutLocksRefusesFailsWithTheReason)
{
    JobMerge f(120, 4, 10);
    StreamItemSequence sequence;
    auto set = DataStore::instance();
    set->value_put("Pick_Name", "Pick_User");
    set->value_putDouble("Value", 17);
    sequence.add(std::make_shared<Stream_PickerSetValue>(std::make_shared<StreamSharedData>(), set));
    auto stream = std::make_shared<Buffer>(uint64_t{1024});
    sequence.serialize(stream);
    stream->m_position = 0;
    // The raw bytes of the table before the run, so that even a change which does not show as a
    // pick would be noticed.
    const std::string data = readFile(f.root + "/Datasets/A/TraceTable/data");
    std::string result, failure;
    {
        // Lives for this block only, so the merge opened by tracesPicked further down is not
        // subject to the failing lock calls.
        const FailingLockCall failing(ENOLCK);
        capture([&] {
            ExecuteFlow_Shot job(true);
            job.execute(flowOptions(f.root, 3, stream));
            result = job.status_Get("Result");
            // The comments are collected while the job object still exists, as it is destroyed at
            // the end of the capture.
            for (const std::string& c : job.status_CommentsNoWait())
                failure += c + "\n";
        });
    }
    EXPECT_EQ(result, "Failed") << failure;
    EXPECT_NE(failure.find("The batch picks of Pick_User not written: could not lock the folder "), std::string::npos)
        << failure;
    EXPECT_NE(failure.find("its disk offers no locks"), std::string::npos) << failure;
    EXPECT_EQ(readFile(f.root + "/Datasets/A/TraceTable/data"), data);
    EXPECT_EQ(tracesPicked(f, 17), 0);
}

// Each case must fail with exactly its own reason and leave the project as it was: no flow record,
// no new history lines and no folder for the merge that was asked for.
TEST(ExecuteFlow_Shot, RefusalsChangeNothing)
{
    JobMerge f(5, 4, 10);
    const auto historyBefore = fileLines(f.path() + "/History.txt");
    auto damaged = std::make_shared<Buffer>(uint64_t{1024});
    {
        StreamItemSequence sequence;
        sequence.serialize(damaged);
        // One item of a type no build knows.
        Bytes bytes = written(damaged);
        bytes[8] = 1;
        damaged = std::make_shared<Buffer>(bytes);
        // Writing continues behind the copied bytes, so the item's type name and its empty options
        // follow the start of the sequence instead of overwriting it.
        damaged->m_position = bytes.size();
        damaged->putStdString("Test_NoSuchItem");
        DataStore().serialize(damaged);
    }
    struct Case {
        std::string name;
        std::shared_ptr<DataStore> options;
        std::string reason;
    };
    auto noMerge = flowOptions(f.root, 1, storedSelector());
    noMerge->value_put("Merge_Name", "Nowhere");
    auto noRoot = flowOptions(f.root + "/missing", 1, storedSelector());
    auto noName = DataStore::instance();
    // These options hold no stream either, so the expected reason also fixes the order of the
    // checks: the merge and folder names are examined before the sequence.
    noName->value_put("QuandorPath", f.root);
    const std::vector<Case> cases = {
        {"damaged stream", flowOptions(f.root, 1, damaged), "The processing sequence (\"Stream\") cannot be read whole"},
        {"no stream", flowOptions(f.root, 1, nullptr), "The options hold no processing sequence (\"Stream\")"},
        {"missing merge", noMerge, "The merge cannot be opened: Nowhere"},
        {"missing root", noRoot, "The project folder does not exist: " + f.root + "/missing"},
        {"no merge name", noName, "The options name no merge or no project folder"}};
    for (const Case& c : cases) {
        // One reader per case, so the last event read below belongs to this case's run.
        EventReader reader;
        std::string result;
        std::vector<std::string> comments;
        capture([&] {
            ExecuteFlow_Shot job(true);
            job.execute(c.options);
            result = job.status_Get("Result");
        });
        EXPECT_EQ(result, "Failed") << c.name;
        const auto events = decodeEvents(reader.drain());
        ASSERT_FALSE(events.empty()) << c.name;
        ASSERT_TRUE(events.back());
        auto data = events.back()->tree_get("JobData");
        EXPECT_EQ(data->value_get("Result", ""), "Failed") << c.name;
        // The whole list is compared, so a refusal must give its one reason and no further
        // comments.
        EXPECT_EQ(data->list_get("Comments"), std::vector<std::string>{c.reason}) << c.name;
        EXPECT_TRUE(filesIn(f.path() + "/Flows").empty()) << c.name;
        EXPECT_EQ(fileLines(f.path() + "/History.txt"), historyBefore) << c.name;
        // Trying to open a merge that does not exist must not create its folder.
        EXPECT_FALSE(fs::exists(f.root + "/Merges/Nowhere")) << c.name;
    }
}

TEST(ExecuteFlow_Shot, MissingStreamIsRefusedAsMissing)
{
    JobMerge f(5, 4, 10);
    EventReader reader;
    // Kept in a variable because the same object is inspected after the run.
    auto options = flowOptions(f.root, 1, nullptr);
    capture([&] {
        ExecuteFlow_Shot job(true);
        job.execute(options);
    });
    const auto events = decodeEvents(reader.drain());
    ASSERT_FALSE(events.empty());
    ASSERT_TRUE(events.back());
    EXPECT_EQ(events.back()->tree_get("JobData")->list_get("Comments"),
              std::vector<std::string>{"The options hold no processing sequence (\"Stream\")"});
    // Asking did not leave an empty sequence behind in the options.
    EXPECT_FALSE(options->buffer_exists("Stream"));
}

#ifdef QUANDOR_RUNNER
TEST(ExecuteFlow_Shot, ThroughTheRunner)
{
    JobMerge f(5, 4, 10);
    EventReader reader;
    auto options = flowOptions(f.root, 1, storedSelector());
    // Names the job class for the runner; the tests that call execute directly do without it.
    options->value_put("ClassName", "ExecuteFlow_Shot");
    auto run = runRunner(options, reader);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(filesIn(f.path() + "/Flows").size(), 2u) << run.out; // the flow record and the runner's
    const auto types = eventTypes(run.events);
    ASSERT_GE(types.size(), 2u);
    // The runner's finished event comes next to last, and the job's own "Finished" update is the
    // last event.
    EXPECT_EQ(types[types.size() - 2], "Event_JobFinished");
    EXPECT_EQ(run.events.back()->tree_get("JobData")->value_get("Status", ""), "Finished");

    // The same options with a folder that does not exist: the refusal must reach the caller as
    // exit status 1 as well as in the last event.
    options->value_put("QuandorPath", f.root + "/missing");
    run = runRunner(options, reader);
    EXPECT_EQ(run.status, 1) << run.out;
    EXPECT_EQ(run.events.back()->tree_get("JobData")->value_get("Result", ""), "Failed");
}

// A stored sequence that sets one pick column and copies it into another, run as a window runs
// it: the pick history names both columns with the flow record, and the picks reach the datasets.
TEST(ExecuteFlow_Shot, PickHistoryThroughTheRunner)
{
    JobMerge f(5, 4, 10);
    EventReader reader;
    StreamItemSequence sequence;
    auto set = DataStore::instance();
    set->value_put("Pick_Name", "Pick_Back1");
    set->value_putDouble("Value", 42);
    auto copy = DataStore::instance();
    copy->value_put("Pick_From", "Pick_Back1");
    copy->value_put("Pick_To", "Pick_User");
    auto shared = std::make_shared<StreamSharedData>();
    sequence.add(std::make_shared<Stream_PickerSetValue>(shared, set));
    // The copy has to follow the item that sets its source column. The other way round,
    // "Pick_User" would take whatever "Pick_Back1" held before the run.
    sequence.add(std::make_shared<Stream_PickerCopy>(shared, copy));
    auto stream = std::make_shared<Buffer>(uint64_t{1024});
    sequence.serialize(stream);
    stream->m_position = 0;
    auto options = flowOptions(f.root, 1, stream);
    options->value_put("ClassName", "ExecuteFlow_Shot");
    const auto run = runRunner(options, reader);
    ASSERT_EQ(run.status, 0) << run.out;

    auto fresh = f.open();
    ASSERT_TRUE(fresh);
    auto history = fresh->pickModHistory();
    // One row per item that changes a pick column, in the order of the sequence: first the set,
    // then the copy.
    ASSERT_EQ(history->row_count(), 2u);
    const size_t name = size_t(history->column_index("Name", DataType::Text)), action = size_t(history->column_index("Action", DataType::Text)),
                 file = size_t(history->column_index("File", DataType::Text));
    EXPECT_EQ(history->getString(0, name), "Pick_Back1");
    EXPECT_EQ(history->getString(0, action), "Set pick value");
    EXPECT_EQ(history->getString(1, name), "Pick_User");
    EXPECT_EQ(history->getString(1, action), "Copy pick value");
    const std::string flowFile = history->getString(0, file);
    // Both changes come from one run, so they must name the same flow record, and that file must
    // exist.
    EXPECT_EQ(history->getString(1, file), flowFile);
    EXPECT_TRUE(fs::exists(f.path() + "/Flows/" + flowFile)) << flowFile;

    auto ids = fresh->geometry_Shot()->array_int32_get("ShotID");
    ASSERT_TRUE(ids);
    int checked = 0;
    for (uint64_t i = 0; i < ids->length(); ++i) {
        auto g = Gather::instance();
        capture([&] { fresh->gather(g, ids->m_data[i], true, "Shot"); });
        for (int t = 0; t < g->traceCount(); ++t, ++checked) {
            EXPECT_DOUBLE_EQ(g->headerDouble(t, "Trace", "Pick_Back1"), 42) << i << " " << t;
            EXPECT_DOUBLE_EQ(g->headerDouble(t, "Trace", "Pick_User"), 42) << i << " " << t;
        }
    }
    // Five gathers of four traces. Without this count, the loops above would pass even if they had
    // read nothing.
    EXPECT_EQ(checked, 20);
}
#endif

namespace {

// Per row of the shot table (in ShotID order): whether every trace of its gather reads value back
// in "Pick_User".
std::vector<bool> rowsPicked(JobMerge& f, double value)
{
    std::vector<bool> rows;
    auto fresh = f.open();
    auto ids = fresh ? fresh->geometry_Shot()->array_int32_get("ShotID") : nullptr;
    if (!ids) {
        ADD_FAILURE() << "no merge or no shot IDs";
        return rows;
    }
    for (uint64_t i = 0; i < ids->length(); ++i) {
        auto g = Gather::instance();
        capture([&] { fresh->gather(g, ids->m_data[i], true, "Shot"); });
        // A gather without traces counts as not picked; otherwise an empty read would pass for a
        // processed row.
        bool all = g->traceCount() > 0;
        for (int t = 0; t < g->traceCount(); ++t)
            all = all && g->headerDouble(t, "Trace", "Pick_User") == value;
        rows.push_back(all);
    }
    return rows;
}

// Turns the items into a stored sequence in the given order, rewound so that a job can read it
// from the start.
std::shared_ptr<Buffer> streamOf(const std::vector<std::shared_ptr<StreamItem>>& items)
{
    StreamItemSequence sequence;
    for (const auto& item : items)
        sequence.add(item);
    auto stream = std::make_shared<Buffer>(uint64_t{4096});
    sequence.serialize(stream);
    stream->m_position = 0;
    return stream;
}

// Counts matches that do not overlap, since the search goes on behind each match. The part must
// not be empty: the search would then find the same position again and never end.
int occurrences(const std::string& text, const std::string& part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size()))
        ++n;
    return n;
}

} // namespace

// "leDec" N processes rows 0, N, 2N, … of the order table and no other, whatever the workers.
TEST(ExecuteFlow_Shot, DecimationProcessesEveryNthGather)
{
    struct Case {
        std::string decimation;
        int every;
    };
    // The empty entry leaves the option unset. Zero and text that is not a number also process
    // every gather.
    const std::vector<Case> cases = {{"", 1}, {"1", 1}, {"2", 2}, {"3", 3}, {"7", 7}, {"0", 1}, {"abc", 1}};
    for (int32_t threads : {1, 7}) {
        for (const Case& c : cases) {
            SCOPED_TRACE("threads " + std::to_string(threads) + " leDec \"" + c.decimation + "\"");
            // Each case needs an untouched merge, because picks left by an earlier case would show
            // up in rows that this one must skip.
            JobMerge f(30, 4, 10);
            auto set = DataStore::instance();
            set->value_put("Pick_Name", "Pick_User");
            set->value_putDouble("Value", 12.5);
            auto options = flowOptions(
                f.root, threads, streamOf({std::make_shared<Stream_PickerSetValue>(std::make_shared<StreamSharedData>(), set)}));
            if (!c.decimation.empty())
                options->value_put("leDec", c.decimation);
            const auto out = capture([&] {
                ExecuteFlow_Shot job(true);
                job.execute(options);
            });
            EXPECT_EQ(out.reports, 0) << out.out;
            const auto rows = rowsPicked(f, 12.5);
            ASSERT_EQ(rows.size(), 30u);
            // Rows are counted from the start of the table, not from each worker's first row.
            // Seven threads give 12 workers with 30 / 12 + 1 = 3 rows each, so worker 1 starts at
            // row 3. With "2" it must process row 4 and leave out rows 3 and 5.
            for (size_t r = 0; r < rows.size(); ++r)
                EXPECT_EQ(rows[r], r % size_t(c.every) == 0) << "row " << r;
        }
    }
}

// Traces an item left without a pick are said once for the run with their count and reason,
// summed over its workers, in the output and in the job's comments; not once per gather.
TEST(ExecuteFlow_Shot, TracesWithoutAPickAreSaidOncePerRun)
{
    SorvaneSettingsGuard guard;
    RunningStandIn service;
    JobMerge f(120, 4, 10);
    auto shared = std::make_shared<StreamSharedData>();
    // Service picks too early for the energy onset's input (it starts only from picks after 50 ms).
    auto set = DataStore::instance();
    set->value_put("Pick_Name", "Pick_NN");
    set->value_putDouble("Value", 30);
    auto onset = DataStore::instance();
    onset->value_put("Pick_From", "Pick_NN");
    onset->value_put("Pick_To", "Pick_User");
    auto sorvane = DataStore::instance();
    sorvane->value_put("m_leIP", service->brokerAddress());
    sorvane->value_put("Model_Name", "");
    sorvane->value_put("Pick", "Pick_Back3");
    auto options = flowOptions(f.root, 7,
                               streamOf({std::make_shared<Stream_PickerSetValue>(shared, set),
                                         std::make_shared<Stream_EnergyOnset>(shared, onset),
                                         std::make_shared<Stream_Sorvane_Block>(shared, sorvane)}));
    EventReader reader;
    const auto out = capture([&] {
        ExecuteFlow_Shot job(true);
        job.execute(options);
    });
    EXPECT_EQ(out.reports, 0) << out.out;
    // 480 is 120 gathers of four traces, summed over all twelve workers. A line per worker would
    // show 44 at most, from 11 rows of four traces.
    const std::string energyLine =
        "Energy onset: 480 of 480 traces got no pick (480: no input pick in \"Pick_NN\" later than 50 ms)";
    const std::string modelLine = "Sorvane: 480 of 480 traces got no pick (480: no model chosen: reload the models "
                                  "in the item's editor and choose one)";
    EXPECT_EQ(occurrences(out.out, energyLine), 1) << out.out.substr(0, 20000);
    // Searches for the reason by itself, so a message per gather in any other wording that
    // contains it would be caught too.
    EXPECT_EQ(occurrences(out.out, "no model chosen"), 1) << out.out.substr(0, 20000);
    EXPECT_EQ(occurrences(out.out, modelLine), 1) << out.out.substr(0, 20000);
    // The set item gave every trace its pick, so it has nothing to say.
    EXPECT_EQ(occurrences(out.out, "Set pick value:"), 0);

    std::vector<std::string> comments;
    // Each event with job data replaces the list, so what remains are the comments of the last
    // one.
    for (const auto& event : decodeEvents(reader.drain()))
        if (event && event->tree_exists("JobData"))
            comments = event->tree_get("JobData")->list_get("Comments");
    EXPECT_NE(std::find(comments.begin(), comments.end(), energyLine), comments.end());
    EXPECT_NE(std::find(comments.begin(), comments.end(), modelLine), comments.end());
}
