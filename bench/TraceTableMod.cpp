// The trace-table modification job on 2.5 × 10⁶ trace rows (a pick dataset of 2,500 shots × 1,000
// picks made by the binary import) killing "Pick_User" inside a 100-vertex polygon around the
// shots: rows/s, and the peak resident memory, bounded by one window per worker. Cost
// O(rows × vertices).

#include "Job/Import/BinaryImportJob.h"
#include "Job/TraceTableModJob.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Geometry/Polygon.h"

#include "BenchFiles.h"
#include "JobBench.h"
#include "BenchSupport.h"
#include "BinaryImportBench.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kShots = 2500;
constexpr int kStations = 3000;
constexpr int kPerShot = 1000;

const std::string& root()
{
    static const std::string made = [] {
        setenv("QUANDOR_EVENT_DESTINATION", "127.0.0.1:9", 1);
        const std::string r = folder().file("tracetable");
        std::filesystem::create_directories(r);
        writeBinaryFolder(r + "/binary", kShots, kStations, kPerShot);
        auto options = DataStore::instance();
        options->value_put("fsbin", r + "/binary");
        options->value_put("leMergeName", "M");
        options->value_put("cmbQuandorData", r);
        QuietStdout quiet;
        BinaryImportJob job(true);
        job.execute(options);
        return r;
    }();
    return made;
}

void BM_TraceTableMod_Polygon100(benchmark::State& state)
{
    const std::string r = root();
    // A 100-vertex circle around the first half of the shot line (x 0 .. 31,250, y 0).
    auto polygon = std::make_shared<Polygon>();
    for (int k = 0; k < 100; ++k) {
        const double a = 2 * M_PI * k / 100;
        polygon->add(15625 + 16000 * std::cos(a), 16000 * std::sin(a));
    }
    auto buffer = Buffer::instance(0);
    polygon->serialize(buffer);
    double seconds = 0;
    resetResidentPeak();
    for (auto _ : state) {
        auto options = DataStore::instance();
        options->value_put("Merge_Name", "M");
        options->value_put("QuandorPath", r);
        auto kill = DataStore::instance();
        kill->value_put("Pick", "Pick_User");
        options->tree_put("PickKill", kill);
        options->buffer_put("Polygon", buffer);
        options->value_putInt32("Polygon_ShotMethod", 1);
        const double s = timeJob<TraceTableModJob>(options);
        seconds += s;
        state.SetIterationTime(s);
    }
    const double rows = double(kShots) * kPerShot * static_cast<double>(state.iterations());
    state.counters["rows/s"] = seconds > 0 ? rows / seconds : 0;
    state.counters["peak_MB"] = peakResidentMB();
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(BM_TraceTableMod_Polygon100)->Unit(benchmark::kSecond)->UseManualTime()->Iterations(3);
