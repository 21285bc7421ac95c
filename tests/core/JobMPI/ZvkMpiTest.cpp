// The distributed worker under OpenMPI on loopback: two ranks make the same VNS and AANS models
// as the job runner and write the same picks for the picking window's flow, rank 0 alone writes
// and speaks, a run without a served job ends at once, and a rank that fails ends the whole run
// "Failed" with its reason.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/MergeBuilder_SeismicDataset.h"
#include "ProgramLogic/Program_Merge.h"
#include "ProgramLogic/SeismicDatasetBuilder.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/FolderLock.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamSharedData.h"
#include "Stream/Stream_PickerTAP.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "AANS/AANS_Model.h"
#include "VNS/TomoVNS.h"

#include "JobTestSupport.h"
#include "../Job/RunnerOutcome.h"
#include "../Job/VnsJobFixture.h"
#include "Capture.h"
#include "FileContents.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

#if defined(QUANDOR_ZVK_MPI) && defined(QUANDOR_RUNNER)
namespace {

// mpirun of the worker on a data root, bounded in time (a bound on a hang, not a timing). Each
// context is one program line of mpirun ("-np 1 ZVK_MPI : -np 1 ..."), so that ranks can be
// given data roots of their own.
RunnerResult mpiRunContexts(const std::string& root, const std::vector<std::vector<std::string>>& contexts,
                            EventReader& reader, int bound = 600)
{
    std::vector<std::string> argv = {"/usr/bin/timeout", std::to_string(bound), QUANDOR_MPIEXEC, "--oversubscribe",
                                     "--mca", "btl", "self,tcp", "--mca", "btl_tcp_if_include", "lo", "--mca",
                                     "oob_tcp_if_include", "lo"};
    if (::geteuid() == 0)
        argv.push_back("--allow-run-as-root");
    for (size_t c = 0; c < contexts.size(); ++c) {
        if (c > 0)
            argv.push_back(":");
        argv.insert(argv.end(), contexts[c].begin(), contexts[c].end());
    }
    const HomeAt home(root);
    RunnerResult r;
    r.out = runProgram(argv, &r.status);
    r.events = decodeEvents(reader.drain());
    return r;
}

RunnerResult mpiRun(const std::string& root, int ranks, EventReader& reader)
{
    return mpiRunContexts(root, {{"-np", std::to_string(ranks), QUANDOR_ZVK_MPI}}, reader);
}

RunnerResult mpiRun(const VnsJobFixture& f, int ranks, EventReader& reader)
{
    return mpiRun(f.merge->root, ranks, reader);
}

void saveJob(const VnsJobFixture& f, const std::shared_ptr<DataStore>& options)
{
    QuandorFileSystem::singleton().dataStore_save(f.merge->root + "/zvk_mpi.data", options);
}

std::shared_ptr<Partial3D_Float> slownessOf(VnsJobFixture& f, const std::string& name)
{
    std::shared_ptr<TomoVNS> m;
    capture([&] { m = f.merge->merge->vns_get(name, true); });
    return m ? m->threeD_Get("Slowness")->clone() : nullptr;
}

size_t count(const std::vector<std::string>& lines, const std::string& prefix)
{
    size_t n = 0;
    for (const auto& l : lines)
        n += l.rfind(prefix, 0) == 0;
    return n;
}

// The job data of every job update that reports "Finished", in the order they came.
std::vector<std::shared_ptr<DataStore>> finishedUpdates(const RunnerResult& run)
{
    std::vector<std::shared_ptr<DataStore>> found;
    for (const auto& e : eventsOfType(run.events, "Event_JobUpdate"))
        if (e->tree_get("JobData")->value_get("Status", "") == "Finished")
            found.push_back(e->tree_get("JobData"));
    return found;
}

// The process ids the events came from.
std::set<std::string> senders(const RunnerResult& run)
{
    std::set<std::string> pids;
    for (const auto& e : run.events)
        if (e && e->value_exists("PID"))
            pids.insert(e->value_get("PID", ""));
    return pids;
}

// ---- the picking window's flow -------------------------------------------------------------------

constexpr int kFlowShots = 25;
constexpr int kFlowTraces = 6;
constexpr int kFlowSamples = 80;
constexpr float kFlowInterval = 2.0f;

// The one peak of trace i of shot s: a sample that no two neighbouring traces share.
int flowPeak(int shot, int trace)
{
    return 10 + (7 * shot + 3 * trace) % 50;
}

// Shot s at (100 + 200 s, 200) as line 1 point 10 + s, its trace i recorded by station 1 + s + i
// of line 2 at (30 p, 10); every trace is zero but for a symmetric peak at flowPeak(s, i).
std::shared_ptr<Gather> flowShotGather(int s)
{
    auto g = Gather::instance(nullptr, nullptr, 0.0f, kFlowInterval, kFlowSamples);
    auto& d = *g->m_dictionary;
    const int32_t sl = d.index("Shot", "LineNumber", DataType::Float64), sp = d.index("Shot", "PointNumber", DataType::Float64);
    const int32_t sx = d.index("Shot", "Easting", DataType::Float64), sy = d.index("Shot", "Northing", DataType::Float64);
    const int32_t rl = d.index("Station", "LineNumber", DataType::Float64), rp = d.index("Station", "PointNumber", DataType::Float64);
    const int32_t rx = d.index("Station", "Easting", DataType::Float64), ry = d.index("Station", "Northing", DataType::Float64);
    for (int i = 0; i < kFlowTraces; ++i) {
        const int p = 1 + s + i;
        auto t = g->appendTrace();
        t->putHeader_Double(sl, 1);
        t->putHeader_Double(sp, 10 + s);
        t->putHeader_Double(sx, 100.0 + 200.0 * s);
        t->putHeader_Double(sy, 200);
        t->putHeader_Double(rl, 2);
        t->putHeader_Double(rp, p);
        t->putHeader_Double(rx, 30.0 * p);
        t->putHeader_Double(ry, 10);
        std::vector<float> values(kFlowSamples, 0.0f);
        const int peak = flowPeak(s, i);
        values[static_cast<size_t>(peak - 1)] = 0.5f;
        values[static_cast<size_t>(peak)] = 1.0f;
        values[static_cast<size_t>(peak + 1)] = 0.5f;
        t->insertArray(static_cast<unsigned long>(kFlowSamples), values.data(), true);
    }
    return g;
}

// A merge "M" of one dataset of kFlowShots shot gathers, built as users build one.
struct FlowMerge {
    TempDir dir;
    std::string root = dir.str();
    bool built = false;

    FlowMerge()
    {
        fs::create_directories(root + "/Datasets");
        const std::string dataset = root + "/Datasets/A";
        capture([&] {
            SeismicDatasetBuilder b(dataset, "Shot", "Meters", true);
            for (int s = 0; s < kFlowShots; ++s)
                b.add_gather(flowShotGather(s));
            b.finish();
        });
        MergeBuilder_SeismicDataset builder;
        builder.datasets.push_back(dataset);
        const auto c = capture([&] { built = builder.build("M", root); });
        EXPECT_TRUE(built) << c.out;
    }

    // The job as the picking window stores it: the threshold picker into "Pick_User".
    std::shared_ptr<DataStore> options(const std::string& threads) const
    {
        auto picker = DataStore::instance();
        picker->value_put("Pick", "Pick_User");
        picker->value_putDouble("Threshhold", 40);
        picker->value_put("PickEvent", "Peak");
        StreamItemSequence sequence;
        sequence.add(std::make_shared<Stream_PickerTAP>(std::make_shared<StreamSharedData>(), picker));
        auto stream = std::make_shared<Buffer>(uint64_t{1024});
        sequence.serialize(stream);
        stream->m_position = 0;
        auto o = DataStore::instance();
        o->buffer_put("Stream", stream);
        o->value_put("ThreadCount", threads);
        o->value_put("leDec", "1");
        o->value_put("Merge_Name", "M");
        o->value_put("QuandorPath", root);
        o->value_putInt32("GatherGrouping_Count", 100);
        o->value_putInt32("GatherGrouping_Method", 0);
        o->value_put("GatherGrouping_Table", "");
        o->value_put("GatherGrouping_Column", "");
        return o;
    }

    // The "Pick_User" of every trace as a fresh merge reads it: (shot, trace) → pick.
    std::map<std::pair<int, int>, double> picks() const
    {
        std::map<std::pair<int, int>, double> all;
        std::shared_ptr<Program_Merge> merge;
        capture([&] { merge = Program_Merge::instance("M", root); });
        if (!merge)
            return all;
        auto shots = merge->geometry_Shot();
        const auto idColumn = static_cast<size_t>(shots->column_index("ShotID", DataType::Int64));
        for (size_t r = 0; r < shots->row_count(); ++r) {
            auto g = Gather::instance();
            capture([&] { merge->gather(g, static_cast<long>(shots->getInt64(r, idColumn)), true, "Shot"); });
            for (int t = 0; t < g->traceCount(); ++t) {
                const int shot = static_cast<int>(std::lround(g->headerDouble(t, "Shot", "PointNumber"))) - 10;
                const int station = static_cast<int>(std::lround(g->headerDouble(t, "Station", "PointNumber")));
                all[{shot, station - 1 - shot}] = g->headerDouble(t, "Trace", "Pick_User");
            }
        }
        return all;
    }
};

// Puts back the bytes of files a run changed.
void restore(const std::string& folder, const std::map<std::string, std::string>& files)
{
    for (const auto& [name, bytes] : files) {
        std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
        out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    }
}

} // namespace

TEST(ZvkMpi, TwoRanksMakeTheRunnersModel)
{
    VnsJobFixture f(1.1);
    ASSERT_TRUE(f.ok());
    auto options = f.options(6);
    options->value_put("ProcessMPI", "ProcessMPI_VNS");
    options->value_put("TomoType", "VNS");
    saveJob(f, options);
    EventReader reader;
    const RunnerResult mpi = mpiRun(f, 2, reader);
    ASSERT_EQ(mpi.status, 0) << mpi.out;

    std::vector<std::string> history;
    {
        std::shared_ptr<TomoVNS> m;
        capture([&] { m = f.merge->merge->vns_get("new_name", true); });
        ASSERT_TRUE(m);
        history = m->history_read();
    }
    EXPECT_EQ(count(history, "Begin tomo update"), 1u);
    EXPECT_EQ(count(history, "Iter "), 6u);
    EXPECT_EQ(count(history, "Number of threads per machine"), 1u);
    std::set<std::string> pids;
    for (const auto& e : mpi.events)
        if (e && e->value_exists("PID"))
            pids.insert(e->value_get("PID", ""));
    EXPECT_EQ(pids.size(), 1u);
    EXPECT_FALSE(mpi.events.empty());
    auto fromMpi = slownessOf(f, "new_name");
    ASSERT_TRUE(fromMpi);

    fs::rename(f.modelPath("new_name"), f.modelPath("new_name_mpi"));
    const RunnerResult single = f.run(f.options(6), reader);
    ASSERT_EQ(single.status, 0) << single.out;
    auto fromRunner = slownessOf(f, "new_name");
    ASSERT_TRUE(fromRunner);
    double worst = 0;
    for (int i = 0; i < fromRunner->size1(); ++i)
        for (int j = 0; j < fromRunner->size2(); ++j)
            for (int k = 0; k < fromRunner->size3(); ++k) {
                const double a = fromRunner->get(i, j, k);
                worst = std::max(worst, std::fabs(fromMpi->get(i, j, k) - a) / std::max(1e-9, std::fabs(a)));
            }
    EXPECT_LE(worst, 1e-4);
}

TEST(ZvkMpi, TwoRanksMakeTheRunnersAansModel)
{
    VnsJobFixture f(1.0);
    ASSERT_TRUE(f.ok());
    f.createAansModel("a1", 41, 1.1);
    const auto aansOptions = [&f] {
        auto o = DataStore::instance();
        o->value_put("ClassName", "AANS_Job_CPU");
        o->value_put("Merge_Name", f.merge->mergeName);
        o->value_put("QuandorPath", f.merge->root);
        o->value_put("ModelName_AANS", "a1");
        o->value_put("leName", "new_name");
        o->value_put("leIterations", "6");
        o->value_put("leMaxThreads", "4");
        o->value_put("leMinVel", "1000");
        return o;
    };
    const auto slowness = [&f] {
        std::shared_ptr<AANS_Model> m;
        capture([&] { m = f.merge->merge->aans_get("new_name", true); });
        return m;
    };
    auto options = aansOptions();
    options->value_put("ProcessMPI", "ProcessMPI_AANS");
    saveJob(f, options);
    EventReader reader;
    const RunnerResult mpi = mpiRun(f, 2, reader);
    ASSERT_EQ(mpi.status, 0) << mpi.out;
    auto fromMpi = slowness();
    ASSERT_TRUE(fromMpi);
    const auto history = fromMpi->history_read();
    EXPECT_EQ(count(history, "Begin tomo update"), 1u);
    EXPECT_EQ(count(history, "Iter "), 7u);
    std::set<std::string> pids;
    for (const auto& e : mpi.events)
        if (e && e->value_exists("PID"))
            pids.insert(e->value_get("PID", ""));
    EXPECT_EQ(pids.size(), 1u);
    auto a = fromMpi->threeD_Get("Slowness")->clone();

    fs::rename(f.merge->merge->path_sub("AANS") + "/new_name", f.merge->merge->path_sub("AANS") + "/new_name_mpi");
    const RunnerResult single = f.run(aansOptions(), reader);
    ASSERT_EQ(single.status, 0) << single.out;
    auto fromRunner = slowness();
    ASSERT_TRUE(fromRunner);
    auto b = fromRunner->threeD_Get("Slowness");
    double worst = 0;
    for (int i = 0; i < b->size1(); ++i)
        for (int j = 0; j < b->size2(); ++j)
            if (b->valid(i, j))
                for (int k = 0; k < b->size3(); ++k) {
                    const double v = b->get(i, j, k);
                    worst = std::max(worst, std::fabs(a->get(i, j, k) - v) / std::max(1e-9, std::fabs(v)));
                }
    EXPECT_LE(worst, 1e-4);
}

TEST(ZvkMpi, NoServedJobEndsEveryRankWithOneMessage)
{
    VnsJobFixture f(1.0);
    ASSERT_TRUE(f.ok());
    EventReader reader;
    RunnerResult r = mpiRun(f, 2, reader);
    EXPECT_NE(r.status, 0) << r.out;
    size_t messages = 0;
    for (size_t at = r.out.find("ZVK_MPI: "); at != std::string::npos; at = r.out.find("ZVK_MPI: ", at + 1))
        ++messages;
    EXPECT_EQ(messages, 1u) << r.out;
    EXPECT_NE(r.out.find("no job file"), std::string::npos) << r.out;

    // A job that reads but is not served is announced as failed, so the job monitor hears of it.
    auto options = f.options(6);
    options->value_put("ProcessMPI", "ProcessMPI_DT");
    saveJob(f, options);
    r = mpiRun(f, 2, reader);
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("ProcessMPI not served: \"ProcessMPI_DT\""), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(f.modelPath("new_name")));
    EXPECT_EQ(finishedResult(r), "Failed");
    const auto last = finishedUpdates(r);
    ASSERT_EQ(last.size(), 1u) << r.out;
    EXPECT_EQ(last[0]->value_get("Result", ""), "Failed");
    EXPECT_EQ(last[0]->value_get("Current", ""), "ProcessMPI not served: \"ProcessMPI_DT\"");
}

// Rank 1 sees a model that it cannot read (a damaged copy, as a node with a bad copy of the
// project would), rank 0 the whole one: the run does not wait for ever in the first reduction
// but ends with status 1 and announces the job once as "Failed" with rank 1's reason, under
// the process id that the job monitor lists for it.
TEST(ZvkMpi, ARankThatCannotReadItsModelEndsTheWholeRunFailed)
{
    VnsJobFixture f(1.1);
    ASSERT_TRUE(f.ok());
    fs::copy(f.modelPath("m1"), f.modelPath("damaged"), fs::copy_options::recursive);
    int cut = 0;
    for (const auto& e : fs::recursive_directory_iterator(f.modelPath("damaged")))
        if (e.is_regular_file()) {
            fs::resize_file(e.path(), e.file_size() / 3);
            ++cut;
        }
    ASSERT_GT(cut, 0);

    auto options = f.options(6);
    options->value_put("ProcessMPI", "ProcessMPI_VNS");
    options->value_put("TomoType", "VNS");
    saveJob(f, options);
    TempDir rankOneRoot;
    auto damaged = f.options(6);
    damaged->value_put("ProcessMPI", "ProcessMPI_VNS");
    damaged->value_put("TomoType", "VNS");
    damaged->value_put("ModelName_VNS", "damaged");
    QuandorFileSystem::singleton().dataStore_save(rankOneRoot.str() + "/zvk_mpi.data", damaged);

    EventReader reader;
    const RunnerResult single = f.run(damaged, reader);
    ASSERT_EQ(single.status, 1) << single.out;
    const auto comments = outcome(single).comments;
    ASSERT_FALSE(comments.empty()) << single.out;
    const std::string alone = comments.back();

    const RunnerResult r = mpiRunContexts(
        f.merge->root,
        {{"-np", "1", QUANDOR_ZVK_MPI},
         {"-np", "1", "/usr/bin/env", "QUANDOR_HOME=" + rankOneRoot.str(), QUANDOR_ZVK_MPI}},
        reader, 60);
    ASSERT_EQ(r.status, 1) << r.out; // 124 when the bound ended a hanging run
    EXPECT_NE(r.out.find("ZVK_MPI: rank 1 failed: "), std::string::npos) << r.out;

    const auto finished = eventsOfType(r.events, "Event_JobFinished");
    ASSERT_EQ(finished.size(), 1u) << r.out;
    EXPECT_EQ(finished[0]->tree_get("JobData")->value_get("Result", ""), "Failed");
    const auto last = finishedUpdates(r);
    ASSERT_EQ(last.size(), 1u) << r.out;
    EXPECT_EQ(last[0]->value_get("Result", ""), "Failed");
    // The reason is the one the job runner gives for that model, named with the rank.
    EXPECT_EQ(last[0]->value_get("Current", ""), "rank 1: " + alone);
    // The job as the monitor lists it: the process id of rank 0's updates.
    std::set<std::string> jobPids;
    for (const auto& e : eventsOfType(r.events, "Event_JobUpdate"))
        jobPids.insert(e->tree_get("JobData")->value_get("PID", ""));
    EXPECT_EQ(jobPids.size(), 1u) << r.out;
    EXPECT_EQ(last[0]->value_get("PID", ""), *jobPids.begin());

    // Every rank fails alike (the damaged model is the only one): still one announcement, with
    // the reason of whichever rank rank 0 heard first.
    saveJob(f, damaged);
    const RunnerResult both = mpiRun(f, 2, reader);
    ASSERT_EQ(both.status, 1) << both.out;
    EXPECT_EQ(eventsOfType(both.events, "Event_JobFinished").size(), 1u) << both.out;
    const auto ends = finishedUpdates(both);
    ASSERT_EQ(ends.size(), 1u) << both.out;
    const std::string current = ends[0]->value_get("Current", "");
    EXPECT_TRUE(current == alone || current == "rank 1: " + alone) << current;
}

// The picking window's "Launch batch - run on cluster using MPI" job, as the window stores it
// ("ClassName" "ExecuteFlow", "ProcessMPI" "ProcessMPI_Flow", a thread count per worker node):
// two ranks write the picks the job runner writes, byte for byte in the trace tables, each
// trace's pick at its peak; rank 0 alone records the flow and speaks, with the runner's events.
TEST(ZvkMpi, TwoRanksRunThePickingWindowsFlowAsTheRunner)
{
    FlowMerge f;
    ASSERT_TRUE(f.built);
    const std::string datasets = f.root + "/Datasets";
    const auto before = folderFiles(datasets);
    ASSERT_FALSE(before.empty());
    auto& appData = QuandorAppData::singleton();
    const std::string current = appData.m_quandorPath;
    capture([&] { appData.path_SetQuandorData(f.root); });

    EventReader reader;
    auto single = f.options("3");
    single->value_put("ClassName", "ExecuteFlow_Shot");
    RunnerResult run;
    {
        const HomeAt home(f.root);
        run = runRunner(single, reader);
    }
    ASSERT_EQ(run.status, 0) << run.out;
    const auto byRunner = folderFiles(datasets);
    const auto picksByRunner = f.picks();
    ASSERT_EQ(picksByRunner.size(), static_cast<size_t>(kFlowShots * kFlowTraces));
    for (const auto& [trace, pick] : picksByRunner)
        EXPECT_NEAR(pick, kFlowInterval * flowPeak(trace.first, trace.second), 1e-3)
            << "shot " << trace.first << " trace " << trace.second;
    std::map<std::string, std::string> changed;
    for (const auto& [name, bytes] : before)
        if (byRunner.at(name) != bytes)
            changed[name] = bytes;
    ASSERT_FALSE(changed.empty());

    // The same data again, run by two ranks with the window's own job.
    restore(datasets, changed);
    ASSERT_EQ(folderFiles(datasets), before);
    auto mpi = f.options("3");
    mpi->value_put("ClassName", "ExecuteFlow");
    mpi->value_put("ProcessMPI", "ProcessMPI_Flow");
    QuandorFileSystem::singleton().dataStore_save(f.root + "/zvk_mpi.data", mpi);
    run = mpiRun(f.root, 2, reader);
    capture([&] { appData.path_SetQuandorData(current); });
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_NE(run.out.find("ExecuteFlow_Shot::run() rank 1 of 2 rows 13 to 24"), std::string::npos) << run.out;

    const auto byRanks = folderFiles(datasets);
    ASSERT_EQ(byRanks.size(), byRunner.size());
    // A table's lock file counts the writes made under it, for its readers: the ranks append
    // their picks in other batches than the runner, so only the data stands byte for byte.
    for (const auto& [name, bytes] : byRunner) {
        if (std::filesystem::path(name).filename() == FolderLock::FileName)
            continue;
        EXPECT_TRUE(byRanks.at(name) == bytes) << name;
    }
    EXPECT_EQ(f.picks(), picksByRunner);

    // Rank 0 alone: one flow in the history, one more flow record, one more pick history row.
    const auto history = fileLines(f.root + "/Merges/M/History.txt");
    EXPECT_EQ(std::count(history.begin(), history.end(), "--------------------Begin flow--------------------"), 2);
    EXPECT_EQ(std::count(history.begin(), history.end(), "--------------------End flow--------------------"), 2);
    EXPECT_EQ(history.back(), "--------------------End flow--------------------");
    std::shared_ptr<Program_Merge> merge;
    capture([&] { merge = Program_Merge::instance("M", f.root); });
    ASSERT_TRUE(merge);
    EXPECT_EQ(merge->pickModHistory()->row_count(), 2u);

    // The runner's events, from rank 0 only: the finished event, then the last status.
    EXPECT_EQ(senders(run).size(), 1u);
    const auto types = eventTypes(run.events);
    ASSERT_GE(types.size(), 2u);
    EXPECT_EQ(types[types.size() - 2], "Event_JobFinished");
    EXPECT_EQ(finishedResult(run), "(none)");
    const auto lastStatus = run.events.back()->tree_get("JobData");
    EXPECT_EQ(lastStatus->value_get("Status", ""), "Finished");
    EXPECT_EQ(lastStatus->value_get("Result", ""), "");
}
#endif
