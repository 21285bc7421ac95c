// The binary pick export over a merge of 10^7 traces (1,000 shots of 10,000 traces): the whole
// job, the gather assembly alone (every shot's merge gather), and the record writing alone (10^7
// twelve-byte records packed from arrays by the job's own writer) beside numpy writing the same
// structured array with tofile in the same run. Reports seconds of each part and the ratio of
// the record writing to numpy's (target: at most 2).

#include "Gather/Gather.h"
#include "Job/BinaryPickFormatExport_Job.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include "BenchFiles.h"
#include "BenchMerge.h"
#include "BenchSupport.h"

#include <cstdlib>
#include <filesystem>
#include <vector>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kShots = 1000;
constexpr int kTraces = 10000;

const char* const kPeer = R"PY(
import sys, time, numpy
n = int(sys.argv[2])
a = numpy.zeros(n, dtype=[('shot', '<i4'), ('station', '<i4'), ('pick', '<f4')])
a['shot'] = numpy.arange(n) // 10000 + 1000
a['station'] = numpy.arange(n) % 10000 + 1000
a['pick'] = 12.5
start = time.perf_counter()
a.tofile(sys.argv[1])
print('seconds', time.perf_counter() - start)
)PY";

const std::string& root()
{
    static const std::string made = [] {
        setenv("QUANDOR_EVENT_DESTINATION", "127.0.0.1:9", 1);
        const std::string r = folder().file("picks");
        QuietStdout quiet;
        buildMerge(r, kShots, kTraces, 1);
        return r;
    }();
    return made;
}

void BM_PickExport_Binary(benchmark::State& state)
{
    const std::string r = root();
    double jobSeconds = 0, gatherSeconds = 0, writeSeconds = 0, peerSeconds = 0;
    for (auto _ : state) {
        auto options = DataStore::instance();
        options->value_put("Merge_Name", "M");
        options->value_put("QuandorPath", r);
        options->value_put("path", r + "/export");
        {
            QuietStdout quiet;
            jobSeconds = secondsOf([&] {
                BinaryPickFormatExport_Job job(true);
                job.execute(options);
            });
            auto merge = Program_Merge::instance("M", r);
            auto shots = merge->geometry_Shot();
            const size_t c = size_t(shots->column_index("ShotID", DataType::Int32));
            auto gather = Gather::instance();
            gatherSeconds = secondsOf([&] {
                for (uint64_t row = 0; row < shots->row_count(); ++row) {
                    gather->clearTraces();
                    merge->gather(gather, shots->getInt64(row, c), false, "Shot");
                }
            });
        }
        // The same records as the peer's array, from arrays made before the clock starts, as
        // numpy's are.
        const size_t n = size_t(kShots) * kTraces;
        std::vector<int32_t> shotIDs(n), stationIDs(n);
        std::vector<float> picks(n, 12.5f);
        for (size_t i = 0; i < n; ++i) {
            shotIDs[i] = int32_t(1000 + i / kTraces);
            stationIDs[i] = int32_t(1000 + i % kTraces);
        }
        std::filesystem::remove(r + "/records.dat");
        writeSeconds = secondsOf([&] {
            BinaryPickFormatExport_Job::appendPickRecords(r + "/records.dat", shotIDs.data(), stationIDs.data(),
                                                          picks.data(), n);
        });
        state.SetIterationTime(jobSeconds);
        std::string out;
        if (!runForOutput({"/usr/bin/python3", "-c", kPeer, r + "/peer.dat", std::to_string(int64_t(kShots) * kTraces)},
                          "bench_PickExport", out)) {
            state.SkipWithError("numpy peer did not run");
            return;
        }
        const auto values = peerValues(out);
        peerSeconds = values.count("seconds") ? values.at("seconds") : 0;
    }
    state.counters["job_s"] = jobSeconds;
    state.counters["gather_assembly_s"] = gatherSeconds;
    state.counters["record_writing_s"] = writeSeconds;
    state.counters["numpy_tofile_s"] = peerSeconds;
    state.counters["ratio"] = peerSeconds > 0 ? writeSeconds / peerSeconds : 0;
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(BM_PickExport_Binary)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(1);
