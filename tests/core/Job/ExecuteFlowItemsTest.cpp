// Processing items as a window launches them: a stored sequence of gain control, band-pass and an
// SQL update run by the built job runner over every shot of a merge.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamSharedData.h"
#include "Stream/Stream_AGC.h"
#include "Stream/Stream_Filter_BandpPass.h"
#include "Stream/Stream_TraceSQL.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "JobMergeFixture.h"
#include "JobTestSupport.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

#ifdef QUANDOR_RUNNER

namespace {

// Stores a sequence of processing items in a job's options, has the runner apply it to a merge
// with two threads, and reads the picks back to see what changed. The picks are the measure: an
// SQL update that fails must leave them as they were, and one that works must set every one. They
// are read in shot and trace order, so two readings compare directly. Each reading opens the merge
// again, because the change is made by another process.
std::shared_ptr<Buffer> storedSequence(const std::string& sql)
{
    auto shared = std::make_shared<StreamSharedData>();
    StreamItemSequence sequence;
    sequence.add(Stream_AGC::instance(shared, DataStore::instance()));
    sequence.add(std::make_shared<Stream_Filter_BandpPass>(shared, DataStore::instance()));
    auto options = DataStore::instance();
    options->value_put("SQL", sql);
    sequence.add(std::make_shared<Stream_TraceSQL>(shared, options));
    auto buffer = std::make_shared<Buffer>(uint64_t{4096});
    sequence.serialize(buffer);
    // Writing left the position at the end; it goes back to the start so that a reader finds the
    // first item.
    buffer->m_position = 0;
    return buffer;
}

std::shared_ptr<DataStore> flowOptions(const std::string& root, int32_t threads, const std::string& sql)
{
    auto options = DataStore::instance();
    options->value_put("ClassName", "ExecuteFlow_Shot");
    options->value_put("Merge_Name", "M");
    options->value_put("QuandorPath", root);
    options->value_putInt32("ThreadCount", threads);
    options->buffer_put("Stream", storedSequence(sql));
    return options;
}

// "Pick_Back1" of every trace of a fresh merge, shot by shot.
std::vector<double> picks(JobMerge& f)
{
    std::vector<double> values;
    auto fresh = f.open();
    EXPECT_TRUE(fresh);
    if (!fresh)
        return values;
    auto ids = fresh->geometry_Shot()->array_int32_get("ShotID");
    for (uint64_t i = 0; i < ids->length(); ++i) {
        auto g = Gather::instance();
        capture([&] { fresh->gather(g, ids->m_data[i], true, "Shot"); });
        // Looked up for each gather, since every gather here is a new object with its own
        // dictionary.
        const int32_t slot = g->m_dictionary->index_if_exists("Trace", "Pick_Back1");
        for (int t = 0; t < g->traceCount(); ++t)
            values.push_back(slot >= 0 ? g->getTrace(t, false)->getHeader_Double(slot) : -12345.0);
    }
    return values;
}

// Counts occurrences, not lines: two on one line count as two.
int lineCount(const std::string& text, const std::string& needle)
{
    int n = 0;
    for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1))
        ++n;
    return n;
}

} // namespace

TEST(ExecuteFlow_Shot, ProcessingItemsThroughTheRunner)
{
    // Six shots of four traces give the 24 picks expected below; a merge that cannot be opened
    // gives none and stops the test there.
    JobMerge f(6, 4, 64);
    const std::vector<double> before = picks(f);
    ASSERT_EQ(before.size(), 24u);
    EventReader reader;

    // The column does not exist, so the query fails, yet the job is expected to end with status 0.
    auto run = runRunner(flowOptions(f.root, 2, "update trace set NoSuchColumn = 1"), reader);
    EXPECT_EQ(run.status, 0) << run.out;
    // One report per worker thread, not one per gather.
    EXPECT_EQ(lineCount(run.out, "Failed to execute query update trace set NoSuchColumn = 1"), 2) << run.out;
    EXPECT_EQ(picks(f), before);

    run = runRunner(flowOptions(f.root, 2, "update trace set Pick_Back1 = 25"), reader);
    EXPECT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(lineCount(run.out, "Failed to execute query"), 0) << run.out;
    EXPECT_EQ(picks(f), std::vector<double>(24, 25.0));
}

#endif
