// A reader never reads a pick column while an import writes it: the picker's gather read started
// at each step of a live import's write phase (the import in a child process, held at the step
// through its step seam) waits for the write to end, and gives the picks of before the import or
// those of after it, never some of each. The reader's wait is seen in the kernel's list of locks,
// never guessed from a time.

#include "Gather/Gather.h"
#include "Job/BinaryPickFormatExport_Job.h"
#include "Job/ExportSegy.h"
#include "Job/Gli3DExport_Job.h"
#include "Job/PickImportReader.h"
#include "Job/PickImport_XYP_Job.h"
#include "ProgramLogic/MergeBuilder_SeismicDataset.h"
#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "FileContents.h"
#include "JobMergeFixture.h"
#include "JobRunHere.h"
#include "LockWaiters.h"
#include "PickWriteHolder.h"
#include "StoppedPickImport.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <string>
#include <thread>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A line for every trace of a JobMerge of `shots` shots of `traces` traces (see JobMergeFixture.h),
// its pick base + 10 s + i.
std::string everyTrace(int shots, int traces, double base)
{
    std::string text;
    char l[128];
    for (int s = 0; s < shots; ++s)
        for (int i = 0; i < traces; ++i) {
            std::snprintf(l, sizeof l, "%.1f,200,%.1f,10,%.4f\n", 100.0 + 200.0 * s, 30.0 * (1 + s + i),
                          base + 10.0 * s + i + 0.25);
            text += l;
        }
    return text;
}

// Every pick of every shot gather, read as the picker reads them, one gather a line.
std::string gatherPicks(Program_Merge& merge)
{
    std::string text;
    auto shots = merge.geometry_Shot();
    const auto id = size_t(shots->column_index("ShotID", DataType::Int64));
    for (size_t r = 0; r < shots->row_count(); ++r) {
        auto g = Gather::instance();
        merge.gather(g, long(shots->getInt64(r, id)), true, "Shot");
        char pick[32];
        for (int t = 0; t < g->traceCount(); ++t) {
            std::snprintf(pick, sizeof pick, "%.2f ", g->headerDouble(t, "Trace", "Pick_User"));
            text += pick;
        }
        text += "\n";
    }
    return text;
}

struct Moment {
    const char* step;
    int64_t rows; // for "written": the rows of the table done; -1 for any
};

} // namespace

TEST(PickImportReadHold, GatherReadsStartedAcrossAnImportsWriteGiveTheOldOrTheNewPicks)
{
    // 12,000 traces: more than one run of written rows, so that a write can stand half done.
    JobMerge f(120, 100, 1, nullptr, 1, true);
    const std::string table = f.root + "/Datasets/A/TraceTable";
    const std::string lockFile = table + "/" + FolderLock::FileName;
    const std::string files[2] = {f.root + "/first.txt", f.root + "/second.txt"};
    writeText(files[0], everyTrace(120, 100, 300));
    writeText(files[1], everyTrace(120, 100, 700));
    // The merge a window keeps open throughout.
    auto merge = f.open();
    ASSERT_TRUE(merge);
    std::string whole[2];
    for (int k : {0, 1}) {
        ASSERT_EQ(runHere<PickImport_XYP_Job>(pickImportOptions("M", f.root, files[k])).result, "Success");
        capture([&] { whole[k] = gatherPicks(*merge); });
    }
    ASSERT_NE(whole[0], whole[1]);
    ASSERT_GT(whole[0].size(), 12000u * 4);

    const Moment moments[] = {{"journal", -1}, {"written", PickImportReader::WriteRows}, {"written", 12000},
                              {"committed", -1}, {"dropped", -1}};
    int mixed = 0, waited = 0, readings = 0;
    int standing = 1; // the picks of files[1] stand now
    for (int round = 0; round < 4; ++round)
        for (const Moment& m : moments) {
            SCOPED_TRACE(std::string(m.step) + " " + std::to_string(m.rows) + ", round " + std::to_string(round));
            const int importing = 1 - standing;
            SteppedChild writer([&](const SteppedChild::Side& side) {
                bool met = false;
                PickImportReader::s_stepHook = [&](const std::string& step, int64_t rows) {
                    if (!met && step == m.step && (m.rows < 0 || rows == m.rows)) {
                        met = true;
                        side.say('s');
                        side.hear();
                    }
                };
                PickImport_XYP_Job job(true);
                job.execute(pickImportOptions("M", f.root, files[importing]));
                return job.status_Get("Result") == "Success" ? 0 : 1;
            });
            ASSERT_EQ(writer.next(), 's');
            // The reader starts while the writer stands at its step.
            std::atomic<bool> done{false};
            std::string read;
            std::thread reader([&] {
                capture([&] { read = gatherPicks(*merge); });
                done = true;
            });
            // It ends at once (it did not wait), or the kernel lists its request as waiting.
            bool waits = false;
            for (const auto end = std::chrono::steady_clock::now() + std::chrono::minutes(2);
                 !done && !waits && std::chrono::steady_clock::now() < end;) {
                for (const LockLine& l : locksOn(lockFile))
                    waits = waits || l.waiting;
                if (!waits)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            writer.tell();
            EXPECT_EQ(writer.wait(), 0);
            reader.join();
            ++readings;
            waited += waits ? 1 : 0;
            const bool asBefore = read == whole[standing], asAfter = read == whole[importing];
            mixed += asBefore || asAfter ? 0 : 1;
            EXPECT_TRUE(asBefore || asAfter) << "a gather read gave picks of before and of after the import";
            standing = importing;
        }
    std::printf("gather reads across a live import's write: %d of %d mixed, %d waited\n", mixed, readings, waited);
    EXPECT_EQ(mixed, 0);
    EXPECT_EQ(waited, readings) << "every step of the write phase holds the table";
}

// A reading of the whole merge over many calls (an export gather by gather, an analysis's
// extraction) holds every dataset's table from its start to its end: an import that comes
// meanwhile waits, in the kernel, for the last of them, and then writes all of its picks.
TEST(PickImportReadHold, AWholeMergeReadingKeepsAnImportOutOfEveryTableUntilItEnds)
{
    JobMerge f(20, 10, 1, nullptr, 2, true);
    const std::string tables[2] = {f.root + "/Datasets/A/TraceTable", f.root + "/Datasets/B/TraceTable"};
    const std::string file = f.root + "/picks.txt";
    writeText(file, everyTrace(40, 10, 300));
    auto merge = f.open();
    ASSERT_TRUE(merge);
    std::string before;
    capture([&] { before = gatherPicks(*merge); });
    std::string refusal;
    auto held = merge->traceTables_hold(&refusal);
    ASSERT_EQ(refusal, "");
    SteppedChild writer([&](const SteppedChild::Side& side) {
        PickImportReader::s_stepHook = [&](const std::string& step, int64_t) {
            if (step == "journal")
                side.say('j');
        };
        PickImport_XYP_Job job(true);
        job.execute(pickImportOptions("M", f.root, file));
        return job.status_Get("Result") == "Success" ? 0 : 1;
    });
    // The first table in the order of their folders is the one it waits for.
    ASSERT_TRUE(waitForLockWaiter(tables[0] + "/" + FolderLock::FileName, std::chrono::seconds(120)));
    std::string during;
    capture([&] { during = gatherPicks(*merge); });
    EXPECT_FALSE(writer.hasSaid()) << "the import wrote while the merge was read";
    EXPECT_EQ(during, before);
    held.reset();
    EXPECT_EQ(writer.next(), 'j');
    EXPECT_EQ(writer.wait(), 0);
    std::string after;
    capture([&] { after = gatherPicks(*merge); });
    EXPECT_NE(after, before);
}

// A gather of two datasets is read by a thread per dataset. On a thread that may not wait
// (the interface thread) those readers may not either: while another process writes one table the
// read gives up at once and names that table, and the writer never sees a reader wait (it ends
// with 3 when one does).
TEST(PickImportReadHold, AGatherOfTwoDatasetsOnAThreadThatMayNotWaitWaitsInNoneOfItsReaders)
{
    // Two datasets recording the same shot: its gather is read from both.
    TempDir dir;
    const std::string root = dir.str();
    MergeBuilder_SeismicDataset builder;
    for (const char* name : {"A", "B"}) {
        const std::string dataset = root + "/Datasets/" + name;
        std::filesystem::create_directories(dataset);
        capture([&] {
            SeismicDatasetBuilder b(dataset, "Shot", "Meters", true);
            b.add_gather(jobShotGather(0, 10, 1, true));
            b.finish();
        });
        builder.datasets.push_back(dataset);
    }
    bool built = false;
    capture([&] { built = builder.build("M", root); });
    ASSERT_TRUE(built);
    const std::string tables[2] = {root + "/Datasets/A/TraceTable", root + "/Datasets/B/TraceTable"};
    std::shared_ptr<Program_Merge> merge;
    capture([&] { merge = Program_Merge::instance("M", root); });
    ASSERT_TRUE(merge);
    long shot = -1;
    int64_t traces = 0;
    capture([&] {
        auto shots = merge->geometry_Shot();
        shot = long(shots->getInt64(0, size_t(shots->column_index("ShotID", DataType::Int64))));
        auto g = Gather::instance();
        merge->gather(g, shot, true, "Shot");
        std::set<int64_t> connections;
        for (int t = 0; t < g->traceCount(); ++t)
            connections.insert(g->headerInt64(t, "Trace", "ConnectionID"));
        traces = connections.size() == 2 ? g->traceCount() : 0;
    });
    ASSERT_EQ(traces, 20) << "the shot's gather is not read from both datasets";
    SteppedChild writer(pickWriteHolding(tables[1]));
    ASSERT_EQ(writer.next(), 'L');
    std::string met;
    capture([&] {
        FolderLock::NoWait scope;
        merge->gather(Gather::instance(), shot, true, "Shot");
        met = scope.folder();
    });
    EXPECT_EQ(met, tables[1]) << "the read did not say which table was being written";
    writer.tell();
    EXPECT_EQ(writer.wait(), 0) << "a reader of the gather waited for the writer";
    auto g = Gather::instance();
    capture([&] { merge->gather(g, shot, true, "Shot"); });
    EXPECT_EQ(g->traceCount(), traces);
}

// The binary, GLI3D and SEG-Y exports read the whole merge as one: held up by a writer of the
// second dataset's table, each still holds the first one's, so that a writer of that one waits,
// in the kernel, until the export has ended; the export's picks are all of one state.
TEST(PickImportReadHold, ThePickExportsHoldEveryTableUntilTheyEnd)
{
    JobMerge f(20, 10, 1, nullptr, 2, true);
    const std::string tables[2] = {f.root + "/Datasets/A/TraceTable", f.root + "/Datasets/B/TraceTable"};
    struct Export {
        const char* name;
        const char* key;
        std::string target;
    };
    const Export exports[] = {{"Gli3DExport_Job", "file", f.root + "/picks.gli"},
                              {"BinaryPickFormatExport_Job", "path", f.root + "/binary"},
                              {"ExportSegy", "fsout", f.root + "/picks.sgy"}};
    // The SEG-Y export carries the picks in its trace headers, at the bytes this map gives them.
    const std::string headerMap = f.root + "/prestack.csv";
    {
        auto map = SegyDictionary::instance();
        map->addPrestack();
        capture([&] { ASSERT_TRUE(map->saveCSV(headerMap)); });
    }
    for (const Export& e : exports) {
        SCOPED_TRACE(e.name);
        // The second table's writer holds it until told.
        SteppedChild second([&](const SteppedChild::Side& side) {
            FolderLock lock(tables[1]);
            side.say(lock.exclusive() ? 'h' : 'n');
            side.hear();
            return 0;
        });
        ASSERT_EQ(second.next(), 'h');
        auto o = DataStore::instance();
        o->value_put("ClassName", e.name);
        o->value_put("Merge_Name", "M");
        o->value_put("QuandorPath", f.root);
        o->value_put(e.key, e.target);
        o->value_put("fsdict", headerMap);
        std::atomic<bool> done{false};
        std::string result = "not run";
        std::thread job([&] {
            capture([&] {
                if (std::string(e.name) == "Gli3DExport_Job") {
                    Gli3DExport_Job j(true);
                    j.execute(o);
                    result = j.status_Get("Result");
                } else if (std::string(e.name) == "BinaryPickFormatExport_Job") {
                    BinaryPickFormatExport_Job j(true);
                    j.execute(o);
                    result = j.status_Get("Result");
                } else {
                    ExportSegy j(true);
                    j.execute(o);
                    result = j.status_Get("Result");
                }
            });
            done = true;
        });
        ASSERT_TRUE(waitForLockWaiter(tables[1] + "/" + FolderLock::FileName, std::chrono::seconds(120)));
        // Meanwhile a writer of the first table comes: it waits for the export, or writes at once.
        SteppedChild first(writerComing(tables[0]));
        const WriterComing seen = watchWriter(first, tables[0]);
        EXPECT_TRUE(seen.waits) << "the first table was free to write while the export read the merge";
        EXPECT_FALSE(seen.wrote);
        EXPECT_FALSE(done);
        second.tell();
        EXPECT_EQ(second.wait(), 0);
        EXPECT_EQ(first.next(), 'h');
        first.tell();
        EXPECT_EQ(first.wait(), 0);
        job.join();
        EXPECT_EQ(result, "");
    }
}
