// The distributed VNS tomography under OpenMPI on loopback: two ranks make the same model as the
// job runner, rank 0 alone writes and speaks, and a run without a served job ends at once.

#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "AANS/AANS_Model.h"
#include "VNS/TomoVNS.h"

#include "JobTestSupport.h"
#include "../Job/VnsJobFixture.h"
#include "Capture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

#if defined(QUANDOR_ZVK_MPI) && defined(QUANDOR_RUNNER)
namespace {

// mpirun of the worker on the fixture's data root, bounded in time.
RunnerResult mpiRun(const VnsJobFixture& f, int ranks, EventReader& reader)
{
    std::vector<std::string> argv = {"/usr/bin/timeout", "600", QUANDOR_MPIEXEC, "--oversubscribe", "--mca", "btl",
                                     "self,tcp", "--mca", "btl_tcp_if_include", "lo", "--mca", "oob_tcp_if_include",
                                     "lo"};
    if (::geteuid() == 0)
        argv.push_back("--allow-run-as-root");
    for (const std::string& a : {std::string("-np"), std::to_string(ranks), std::string(QUANDOR_ZVK_MPI)})
        argv.push_back(a);
    const HomeAt home(f.merge->root);
    RunnerResult r;
    r.out = runProgram(argv, &r.status);
    r.events = decodeEvents(reader.drain());
    return r;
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

    auto options = f.options(6);
    options->value_put("ProcessMPI", "ProcessMPI_Flow");
    saveJob(f, options);
    r = mpiRun(f, 2, reader);
    EXPECT_NE(r.status, 0) << r.out;
    EXPECT_NE(r.out.find("ProcessMPI not served: \"ProcessMPI_Flow\""), std::string::npos) << r.out;
    EXPECT_FALSE(fs::exists(f.modelPath("new_name")));
}
#endif
