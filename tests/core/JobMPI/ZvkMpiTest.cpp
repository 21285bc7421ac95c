// The distributed VNS tomography under OpenMPI on loopback: two ranks make the same model as the
// job runner, rank 0 alone writes and speaks, and a run without a served job ends at once.

#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "VNS/TomoVNS.h"

#include "../Job/JobTestSupport.h"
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
    const char* home = std::getenv("QUANDOR_HOME");
    const std::string previous = home ? home : "";
    setenv("QUANDOR_HOME", f.merge->root.c_str(), 1);
    RunnerResult r;
    r.out = runProgram(argv, &r.status);
    r.events = decodeEvents(reader.drain());
    if (home)
        setenv("QUANDOR_HOME", previous.c_str(), 1);
    else
        unsetenv("QUANDOR_HOME");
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
