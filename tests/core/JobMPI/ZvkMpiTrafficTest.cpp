// What each rank of the distributed worker says it sent: on two loopback ranks the bytes of the
// tomography jobs' sums are those of the arrays, figures and table columns the ranks add up,
// worked out here from the model's dimensions and the merge's geometry, once per pass; they do
// not change with the number of picks; and the worker's own agreement (the job's process id, the
// refusal check, the closing barrier) counts apart.

#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include "JobTestSupport.h"
#include "../Job/VnsJobFixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <map>
#include <regex>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

#if defined(QUANDOR_ZVK_MPI) && defined(QUANDOR_RUNNER)
namespace {

struct RankTraffic {
    int64_t bytes = -1;
    int64_t calls = -1;
    int64_t sumBytes = -1;
    int64_t sums = -1;
};

// The worker on two loopback ranks of this machine (bounded: a bound on a hang, not a timing),
// and each rank's traffic line by rank.
std::map<int, RankTraffic> runTwoRanks(const VnsJobFixture& f, const std::shared_ptr<DataStore>& options,
                                       std::string& out, int& status)
{
    QuandorFileSystem::singleton().dataStore_save(f.merge->root + "/zvk_mpi.data", options);
    std::vector<std::string> argv = {"/usr/bin/timeout", "600", QUANDOR_MPIEXEC, "--oversubscribe", "--mca", "btl",
                                     "self,tcp", "--mca", "btl_tcp_if_include", "lo", "--mca", "oob_tcp_if_include",
                                     "lo"};
    if (::geteuid() == 0)
        argv.push_back("--allow-run-as-root");
    for (const char* a : {"-np", "2", QUANDOR_ZVK_MPI})
        argv.push_back(a);
    {
        const HomeAt home(f.merge->root);
        out = runProgram(argv, &status);
    }
    std::map<int, RankTraffic> ranks;
    static const std::regex line("ZVK_MPI traffic: rank ([0-9]+) of 2 sent ([0-9]+) bytes in ([0-9]+) calls, the "
                                 "job's sums ([0-9]+) bytes in ([0-9]+) reductions");
    for (std::sregex_iterator m(out.begin(), out.end(), line), end; m != end; ++m)
        ranks[std::stoi((*m)[1])] = {std::stoll((*m)[2]), std::stoll((*m)[3]), std::stoll((*m)[4]),
                                     std::stoll((*m)[5])};
    return ranks;
}

// Every pass sums, over the ranks, one unfinished-worker count, then the four node sums over
// every covered node and the slope sums over their decimated nodes, the four figures of merit,
// and `columns` statistic columns of every shot and station row; each value a double.
int64_t bytesPerPass(int64_t coveredNodes, int64_t slopeNodes, int64_t columns, int64_t tableRows)
{
    return 8 * (1 + 4 * coveredNodes + slopeNodes + 4 + columns * tableRows);
}

// The job's sums and the worker's own bytes on both ranks: rank 0 broadcasts the job's process
// id (a long), both take part in the refusal check (an int) and the closing barrier (no bytes).
void expectTraffic(const std::map<int, RankTraffic>& ranks, int64_t sumBytes, int64_t passes, const std::string& out)
{
    ASSERT_EQ(ranks.size(), 2u) << out;
    for (const auto& [rank, t] : ranks) {
        EXPECT_EQ(t.sums, 2 * passes) << "rank " << rank;
        EXPECT_EQ(t.sumBytes, sumBytes) << "rank " << rank;
        EXPECT_EQ(t.bytes, sumBytes + (rank == 0 ? 8 : 0) + 4) << "rank " << rank;
        EXPECT_EQ(t.calls, 2 * passes + 3) << "rank " << rank;
    }
}

} // namespace

// The VNS job of the fixture (41 × 41 covered nodes, 24 levels, 6 iterations) with every pick
// and with the picks decimated: the same bytes, those of the model and the geometry.
TEST(ZvkMpiTraffic, VnsRanksSendTheModelsSumsOncePerIterationWhateverThePicks)
{
    VnsJobFixture f(1.1);
    ASSERT_TRUE(f.ok());
    const int64_t rows = static_cast<int64_t>(f.merge->merge->geometry_Shot()->row_count() +
                                              f.merge->merge->geometry_Station()->row_count());
    ASSERT_GT(rows, 0);
    const int64_t expected = 6 * bytesPerPass(41 * 41 * 24, 0, 4, rows);
    // Decimation keeps every short offset (below a quarter of the largest) and every third of the rest.
    for (const char* decimation : {"1", "3"}) {
        SCOPED_TRACE(std::string("decimation ") + decimation);
        auto options = f.options(6);
        options->value_put("ProcessMPI", "ProcessMPI_VNS");
        options->value_put("TomoType", "VNS");
        options->value_put("leMaxOff", "1600");
        options->value_put("leDecimation", decimation);
        options->value_put("leName", std::string("traffic_") + decimation);
        std::string out;
        int status = -1;
        const auto ranks = runTwoRanks(f, options, out, status);
        ASSERT_EQ(status, 0) << out;
        expectTraffic(ranks, expected, 6, out);
    }
}

// The AANS job of the fixture's AANS model (41 × 41 covered nodes, 25 levels; 6 iterations and
// the closing evaluation pass): its slope sums too (eight arrays over the 9 × 9 columns of the
// nodes taken five by five, as the job runs by default), and six statistic columns per row.
TEST(ZvkMpiTraffic, AansRanksSendTheModelsSumsOncePerPass)
{
    VnsJobFixture f(1.0);
    ASSERT_TRUE(f.ok());
    f.createAansModel("a1", 41, 1.1);
    const int64_t rows = static_cast<int64_t>(f.merge->merge->geometry_Shot()->row_count() +
                                              f.merge->merge->geometry_Station()->row_count());
    auto o = DataStore::instance();
    o->value_put("ClassName", "AANS_Job_CPU");
    o->value_put("ProcessMPI", "ProcessMPI_AANS");
    o->value_put("Merge_Name", f.merge->mergeName);
    o->value_put("QuandorPath", f.merge->root);
    o->value_put("ModelName_AANS", "a1");
    o->value_put("leName", "traffic");
    o->value_put("leIterations", "6");
    o->value_put("leMaxThreads", "4");
    o->value_put("leMinVel", "1000");
    std::string out;
    int status = -1;
    const auto ranks = runTwoRanks(f, o, out, status);
    ASSERT_EQ(status, 0) << out;
    expectTraffic(ranks, 7 * bytesPerPass(41 * 41 * 25, 8 * 9 * 9 * 25, 6, rows), 7, out);
}
#endif
