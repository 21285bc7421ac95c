// The stack correlation and dip analysis on a 300 × 300 × 400 plane-wave stack (window 25, shift
// 3) with 2, 4 and 7 workers, and one worker driven alone over the same blobs for T(1). Cost
// O(NI·NC·NZ·8·(2m + 1)·(2h + 1)); target E(7) = T(1) / (7·T(7)) ≥ 0.7 (no packaged peer).
// Reported: seconds, the resident peak of the run and its share per blob.

#include "Imaging/Image_Stack_Manager.h"
#include "Job/Image/Image_Blob_Index.h"
#include "Job/Image/StackCorrAnalysis.h"
#include "Job/Image/StackCorrAnalysis_Thread.h"
#include "Shared/Base/Tools_System.h"
#include "Shared/Disk/Partial3D_Disk.h"

#include "ImagingBench.h"

#include <benchmark/benchmark.h>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int NI = 300, NC = 300, NZ = 400;

struct Input {
    Input()
    {
        root = folder().file("root");
        QuietStdout quiet;
        project = imageProject(root, NI, NC);
        writeStackFolder(project, "S", planeWaveVolume(NI, NC, NZ, 0.3, -0.2));
    }
    std::shared_ptr<DataStore> options() const
    {
        auto o = DataStore::instance();
        o->value_put("QuandorPath", root);
        o->value_put("Image_Name", "P");
        o->value_put("Stack_Name", "S");
        o->value_put("leAnalysisName", "B");
        o->value_put("leWindow", "22"); // + shift 3 gives the window of 25
        o->value_put("leMaxShift", "3");
        return o;
    }
    std::string root;
    std::shared_ptr<Project_Image> project;
};

Input& input()
{
    static Input one;
    return one;
}

// One worker over every blob in turn: the work of the job without its division.
double oneWorker(Input& in)
{
    QuietStdout quiet;
    auto disk = in.project->stack("S")->data_disk("Stack");
    const Image_Blob_Index b1(NI, 1, 200), b2(NC, 1, 200);
    StackCorrAnalysis_Thread w(false);
    w.prep_thread(DataStore::instance());
    w.m_maxShift = 3;
    w.m_halfWindow = 12;
    w.m_window = 25;
    w.m_ni = NI;
    w.m_nc = NC;
    w.m_nz = NZ;
    double seconds = 0;
    for (size_t u = 0; u < size_t(b1.m_blobCount); ++u)
        for (size_t v = 0; v < size_t(b2.m_blobCount); ++v) {
            w.m_input = disk->chunk(b1.blob_min[u], b1.blob_max[u], b2.blob_min[v], b2.blob_max[v]);
            w.m_analysisFirst1 = b1.min_analysis_index[u];
            w.m_analysisLast1 = b1.max_analysis_index[u];
            w.m_analysisFirst2 = b2.min_analysis_index[v];
            w.m_analysisLast2 = b2.max_analysis_index[v];
            w.MinThreadAnalysisIndex1 = w.m_analysisFirst1;
            w.MaxThreadAnalysisIndex1 = w.m_analysisLast1;
            seconds += secondsOf([&] { w.analysis(); });
        }
    return seconds;
}

void BM_StackCorr(benchmark::State& state)
{
    Input& in = input();
    const int workers = int(state.range(0));
    static double t1 = 0;
    for (auto _ : state) {
        resetResidentPeak();
        double seconds = 0;
        if (workers == 1) {
            seconds = oneWorker(in);
            t1 = seconds;
        } else {
            Tools_System::override_maxThreads(workers + 1);
            seconds = runJob<StackCorrAnalysis>(in.options());
            Tools_System::override_reset();
            if (seconds < 0) {
                state.SkipWithError("the job failed");
                return;
            }
        }
        state.SetIterationTime(seconds);
        const double blobs = 4; // 2 × 2 blobs of 200 indices with the remainder of 100
        state.counters["peak_MB"] = statusMegabytes("VmHWM");
        state.counters["peak_MB_per_blob"] = statusMegabytes("VmHWM") / blobs;
        state.counters["efficiency"] = (t1 > 0 && workers > 1) ? t1 / (workers * seconds) : 0;
        state.counters["load1"] = load1();
    }
}

} // namespace

// T(1) first, so that the efficiencies of the job runs can be given.
BENCHMARK(BM_StackCorr)->Arg(1)->Arg(2)->Arg(4)->Arg(7)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
