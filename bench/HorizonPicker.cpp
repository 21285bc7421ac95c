// The stack horizon picker on a 300 × 300 × 400 plane-wave stack with constant dips and dip
// correlation, patch radius 1 and 2. Cost O(NI·NC·NZ) plus O(picks·(2p + 1)²), one blob's four
// parts in memory at a time (no packaged peer). Reported: seconds, picks per second and the
// resident peak of the run.

#include "Imaging/Image_Stack_Manager.h"
#include "Job/Image/ImageHorizonPicker.h"

#include "ImagingBench.h"

#include <benchmark/benchmark.h>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int NI = 300, NC = 300, NZ = 400;

std::shared_ptr<Partial3D_Float> constant(float value)
{
    auto v = Partial3D_Float::instance(NI, NC, NZ);
    std::vector<float> column(NZ, value);
    for (int i = 0; i < NI; ++i)
        for (int k = 0; k < NC; ++k)
            v->insert(i, k, column.data());
    return v;
}

struct Input {
    Input()
    {
        root = folder().file("root");
        QuietStdout quiet;
        auto project = imageProject(root, NI, NC);
        writeStackFolder(project, "S", planeWaveVolume(NI, NC, NZ, 0.3, -0.2));
        auto stack = project->stack("S");
        stack->data_disk_add("A_DipCorr", constant(0.9f));
        stack->data_disk_add("A_DipI_SS", constant(0.3f));
        stack->data_disk_add("A_DipC_SS", constant(-0.2f));
    }
    std::string root;
};

void BM_HorizonPicker(benchmark::State& state)
{
    static Input in;
    for (auto _ : state) {
        auto o = DataStore::instance();
        o->value_put("QuandorPath", in.root);
        o->value_put("Image_Name", "P");
        o->value_put("Stack_Name", "S");
        o->value_put("cmbPrefix", "A");
        o->value_put("lePatch", std::to_string(state.range(0)));
        resetResidentPeak();
        ImageHorizonPicker job(true);
        double seconds = 0;
        {
            QuietStdout quiet;
            job.prep_thread(o);
            seconds = secondsOf([&] { job.run(); });
        }
        state.SetIterationTime(seconds);
        state.counters["picks"] = double(job.m_totalPicks);
        state.counters["picks_per_s"] = double(job.m_totalPicks) / seconds;
        state.counters["peak_MB"] = statusMegabytes("VmHWM");
        state.counters["load1"] = load1();
    }
}

} // namespace

BENCHMARK(BM_HorizonPicker)->Arg(1)->Arg(2)->UseManualTime()->Iterations(3)->Unit(benchmark::kMillisecond);
