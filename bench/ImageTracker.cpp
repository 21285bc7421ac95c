// The correlation tracker of the image gather viewer, as "Track mouse movement" pays it on every
// mouse move: one handle_seismic_event on a common-image gather of 300 and 3000 traces × 500
// samples (a Ricker event with a parabolic residual moveout, angles 0–45°, azimuths all round),
// without "Compute times", and 300 traces with it (the rays traced one after another through a
// velocity volume of the project). Target: 300 traces without ray tracing within 30 ms; the others
// are reported. 3000 traces with rays are left out: the ray set-up keeps two VTI profiles of
// samples × (samples + 20) cells per trace, about 6 MB a trace here, so 3000 traces would need some
// 19 GB.
// The shift and statistics costs alone are bench_ResidualMoveout's.
// Its own main: the viewer needs a QApplication (offscreen platform).

#include "BenchQtMain.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Imaging/Gather_VTI.h"
#include "Imaging/ImageGatherViewerWidget.h"
#include "Imaging/Image_Tomography_VTI.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"

#include "BenchWindowHome.h"
#include "ImagingBench.h"

#include <QCheckBox>

#include <benchmark/benchmark.h>

#include <cmath>
#include <memory>
#include <vector>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int Samples = 500;
constexpr double Interval = 4;
constexpr int EventSample = 250;

// Angles cycle 0..45 by 5, azimuths spread over the circle for the rest of the count.
std::shared_ptr<Gather> gather(int traces)
{
    auto g = Gather::instance();
    const int32_t sa = g->m_dictionary->index("Trace", "Angle", DataType::Float64);
    const int32_t sz = g->m_dictionary->index("Trace", "Azimuth", DataType::Float64);
    const int azimuths = std::max(1, traces / 10);
    for (int t = 0; t < traces; ++t) {
        const double angle = (t % 10) * 5.0;
        const double azimuth = (t / 10) * 360.0 / azimuths;
        const double at = EventSample + 0.002 * angle * angle;
        auto trace = g->appendTrace();
        trace->m_samples = Array_Float_1D::instance(Samples);
        for (int k = 0; k < Samples; ++k) {
            const double x = 3.14159265 * 0.06 * (k - at);
            trace->m_samples->m_data[k] = static_cast<float>((1 - 2 * x * x) * std::exp(-x * x));
        }
        trace->m_initialTime0 = 0;
        trace->m_sampleInterval = static_cast<float>(Interval);
        trace->putHeader_Double(sa, angle);
        trace->putHeader_Double(sz, azimuth);
    }
    g->setAxis(0, static_cast<float>(Interval));
    return g;
}

// Project "P" of 41 × 41 bins with velocity "V" (2000 m/s + 1 m/s a sample) stored in disk form.
std::shared_ptr<Project_Image> project()
{
    static std::shared_ptr<Project_Image> p = [] {
        windowHome();
        QuietStdout quiet;
        auto made = imageProject(folder().file("tracker"), 41, 41);
        auto volume = Partial3D_Float::instance(41, 41, Samples);
        std::vector<float> column(Samples);
        for (int k = 0; k < Samples; ++k)
            column[size_t(k)] = static_cast<float>(2000 + k);
        for (int i = 0; i < 41; ++i)
            for (int j = 0; j < 41; ++j)
                volume->insert(i, j, column.data());
        auto& files = QuandorFileSystem::singleton();
        const std::string velocity = made->velocity_path("V");
        files.path_create(velocity + "/Arrays");
        made->m_grid->save(velocity + "/grid.bin");
        auto store = DataStore::instance();
        store->value_put("Units", "Depth");
        store->value_putDouble("Sample0", 0);
        store->value_putDouble("SampleInterval", Interval);
        store->value_putInt32("IOM_StorageMethod", 1);
        store->value_putInt32("ArrayLengthI", 41);
        store->value_putInt32("ArrayLengthC", 41);
        store->value_putInt32("ArrayLengthZ", Samples);
        files.dataStore_save(velocity + "/store.bin", store);
        volume->export_to_disk(velocity + "/Arrays/Velocity", 50);
        return made;
    }();
    return p;
}

void BM_TrackerEvent(benchmark::State& state)
{
    const int traces = int(state.range(0));
    const bool rays = state.range(1) != 0;
    std::unique_ptr<ImageGatherViewerWidget> viewer;
    {
        QuietStdout quiet;
        viewer = std::make_unique<ImageGatherViewerWidget>(project());
        // The working gather as the stream leaves it for a location in the middle of the grid.
        viewer->m_working = gather(traces);
        viewer->m_workingIsReal = true;
        viewer->m_working->sort_double("Trace", "Angle", "Trace", "Azimuth", true);
        if (rays && viewer->m_rays && viewer->m_tomography) {
            viewer->m_rays->prep_gather(viewer->m_working);
            viewer->m_raysGather = viewer->m_working;
            viewer->m_tomography->profile_populate(21, 21, viewer->m_rays->m_profiles);
        }
        viewer->m_chkComputeTimes->setChecked(rays);
    }
    if (rays && !viewer->m_rays) {
        state.SkipWithError("no velocity volume");
        return;
    }
    QuietStdout quiet;
    for (auto _ : state)
        viewer->handle_seismic_event(false, 0, EventSample * Interval);
    state.SetItemsProcessed(state.iterations() * traces);
}
BENCHMARK(BM_TrackerEvent)
    ->ArgNames({"traces", "rays"})
    ->Args({300, 0})
    ->Args({3000, 0})
    ->Args({300, 1})
    ->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv);
}
