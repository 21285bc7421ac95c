// The wave-equation window's long work. BM_SwiElasticWindow_StepAll: "Propagate waves, all" on
// the window's default model (1200 × 300 m plus its 90 m taper, node spacing 2 m, 2.5 s at
// 4 ms) on pools of 1, 2, 4 and 8 threads: node updates per second, and E(N) = T(1) / (N·T(N))
// with E_cpu beside it. Target: 4 threads at least 2.5 times 1 thread. The bound is
// O(nodes × steps) per run; no public 2-D elastic modeller is packaged for Debian 12 to run
// beside it. BM_SwiElasticWindow_SingleIteration: one "single iteration update" on the coarse
// test model (node spacing 4 m, 0.5 s; about 57 full runs, each a propagation and a dispersion
// image): seconds and runs.

#include "../tests/common/SwiFixtures.h"
#include "BenchFiles.h"
#include "BenchQtMain.h"
#include "BenchSupport.h"

#include "Elastic/Elastic2D.h"
#include "Elastic/Elastic2D_Node.h"
#include "Elastic/Elastic2D_NodeDefinition.h"
#include "Graphics/ColorScaleManager.h"
#include "SWI/SWI_Elastic2DWidget.h"
#include "SWI/SWI_Inversion_Results_Collection.h"
#include "SWI/SWI_Math.h"
#include "SWI/SWI_Model.h"
#include "SWI/SWI_PickList.h"
#include "SWI/SWI_Shot_Gather.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/ComboStringList.h"
#include "Shared/Tables/Table.h"

#include <QLineEdit>

#include <memory>

using namespace Velmora;
using namespace QuandorBench;

namespace {

OneThreadReference g_oneThread;

void BM_SwiElasticWindow_StepAll(benchmark::State& state)
{
    const int pool = static_cast<int>(state.range(0));
    std::shared_ptr<Elastic2D> m;
    {
        QuietStdout quiet;
        // 10 m of Vs 200 over Vs 400, Vp from Poisson's ratio 0.3: vmax 1.2 × 748.
        m = std::make_shared<Elastic2D>(1200, 300, 90, 2, 10, 9, 1.2 * 748.3, 2.5, 0.004, 0.3, 1.0);
        auto d = Elastic2D_NodeDefinition::instance(12);
        QuandorTest::swiModel(1, [](int) { return 10.0; }, [](int i) { return 200.0 * (i + 1); }, 1.8708, 2000)
            ->populate_e2d_node_definition(d);
        m->update_velocity_using_node_definition(d, 1.0);
    }
    m->m_test_pool_size = pool;
    const double steps = (m->m_propagation_time + m->m_time0) / m->m_dt;
    CallTimes times;
    for (auto _ : state) {
        QuietStdout quiet;
        times = timedCall([&] { m->step_all(); });
        state.SetIterationTime(times.wall);
    }
    state.counters["nodes"] = double(m->m_nx) * m->m_nz;
    state.counters["node_updates_per_second"] = double(m->m_nx) * m->m_nz * steps / times.wall;
    scalingFigures(state, g_oneThread, pool, times.wall, times.cpu);
    state.counters["load1"] = load1();
}

// A metre project with one shot of 24 receivers 5 m apart and a result of 10 m of Vs 200 over
// Vs 400 at its midpoint; the window on it with the coarse model built, propagated, its image
// picked and compared with picks 5 % faster.
std::unique_ptr<SWI_Elastic2DWidget> coarseWindow()
{
    QuietStdout quiet;
    const std::string path = folder().file("swi_elastic_window");
    auto& fs = QuandorFileSystem::singleton();
    fs.path_create(path);
    auto description = DataStore::instance();
    description->value_put("Units", "Meters");
    fs.dataStore_save(path + "/Description.file", description);
    auto project = std::make_shared<SWI_Model>("E", path);
    auto samples = Array_Float_1D::instance(10);
    auto g = std::make_shared<SWI_Shot_Gather>(1000, true, 10, 1.0);
    for (int k = 1; k <= 24; ++k)
        g->add_trace(0, 0, 0, 5.0 * k, 0, 0, 5.0 * k, 90, samples);
    project->Gathers[g->m_shotId] = g;
    auto model = QuandorTest::swiModel(1, [](int) { return 10.0; }, [](int i) { return 200.0 * (i + 1); }, 1.8708, 2000);
    model->ShotID = g->m_shotId;
    model->X = g->m_midpointEasting;
    model->Y = g->m_midpointNorthing;
    auto buffer = Buffer::instance(1000);
    buffer->putInt32(SWI_Inversion_Results_Collection::Magic);
    buffer->putInt32(SWI_Inversion_Results_Collection::Version);
    auto options = DataStore::instance();
    options->value_putInt32("N", 1);
    options->serialize(buffer);
    buffer->putInt32(1);
    model->serialize(buffer);
    fs.path_create(path + "/inversions");
    fs.buffer_save_replace(path + "/inversions/run", buffer, true);
    project->ActiveGather = g;
    project->ActivePickList = std::make_shared<SWI_PickList>(g->m_shotId);
    auto main = std::make_shared<SWI_Math>();
    main->m_ready = true;
    auto w = std::make_unique<SWI_Elastic2DWidget>(nullptr, project, main);
    w->m_nodeSpacing->setText("4");
    w->m_recordingTime->setText("0.5");
    w->m_minOffset->setText("0");
    w->create_model();
    w->m_dcGather->setCurrentIndex(w->m_dcGather->findText("e2d_vz"));
    w->step_all();
    w->compute_dispersion_curve();
    if (w->m_workspace && w->m_workspace->m_ready)
        for (int i = 2; i < w->m_workspace->m_frequencyCount; ++i) {
            const double f = i * w->m_workspace->m_frequencyStep;
            const double v = w->m_workspace->make_pick_fv(f, 250);
            if (v == SWI_Math::Missing)
                continue;
            w->m_synthetic->add(0, f, v);
            project->ActivePickList->add(0, f, 1.05 * v);
        }
    w->update_inversion_data();
    w->m_iterations->setText("1");
    return w;
}

void BM_SwiElasticWindow_SingleIteration(benchmark::State& state)
{
    auto w = coarseWindow();
    double seconds = 0;
    for (auto _ : state) {
        QuietStdout quiet;
        seconds = secondsOf([&] { w->single_iteration(); });
        state.SetIterationTime(seconds);
    }
    state.counters["seconds"] = seconds;
    state.counters["rows"] = double(w->m_stats->row_count());
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(BM_SwiElasticWindow_StepAll)->Arg(1)->Arg(2)->Arg(4)->Arg(8)->Iterations(1)->UseManualTime()
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_SwiElasticWindow_SingleIteration)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv);
}
