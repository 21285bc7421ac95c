// The inversion-result windows' loading and profile over a 20 km square at 50-unit spacing
// (about 160,000 map nodes), N = 3 layers, 2000 results: load_ms is what both result windows'
// load_inversion spends (reading the file, the map extent, interpolating every layer's grids),
// line_interp_ms the 200-sample profile along the square's diagonal, and redraw_ms one map
// renderable made from the loaded grids, which a change of plot type or layer costs: the grids
// are built once per load, never per redraw.

#include "../tests/common/SwiFixtures.h"
#include "BenchFiles.h"
#include "BenchQtMain.h"
#include "BenchSupport.h"

#include "SWI/SWI_InversionCollection_PR.h"
#include "SWI/SWI_WindowTools.h"
#include "SWI/SWI_Inversion_Results_Collection.h"
#include "SWI/SWI_Model.h"
#include "SWI/SWI_Shot_Gather.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Geometry/Line.h"

#include <memory>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int Results = 2000;
constexpr int Layers = 3;

// A metre project of 2000 shots over the square (and its corners), with a results file "maps"
// of one 3-layer model at each shot.
std::shared_ptr<SWI_Model> resultProject()
{
    QuietStdout quiet;
    const std::string path = folder().file("swi_result_maps");
    auto& fs = QuandorFileSystem::singleton();
    fs.path_create(path);
    auto description = DataStore::instance();
    description->value_put("Units", "Meters");
    fs.dataStore_save(path + "/Description.file", description);
    auto project = std::make_shared<SWI_Model>("R", path);
    const auto jitter = randomValues(2 * Results, 5);
    auto samples = Array_Float_1D::instance(10);
    auto buffer = Buffer::instance(1000000);
    buffer->putInt32(SWI_Inversion_Results_Collection::Magic);
    buffer->putInt32(SWI_Inversion_Results_Collection::Version);
    auto options = DataStore::instance();
    options->value_putInt32("N", Layers);
    options->serialize(buffer);
    buffer->putInt32(Results);
    for (int64_t s = 0; s < Results; ++s) {
        const double x = 400.0 * double(s % 50) + 200 * jitter[size_t(2 * s)];
        const double y = 500.0 * double(s / 50) + 250 * jitter[size_t(2 * s + 1)];
        auto g = std::make_shared<SWI_Shot_Gather>(1000 + s, true, 10, 1.0);
        g->add_trace(x, y, 0, x + 10, y, 0, 10, 90, samples);
        project->Gathers[g->m_shotId] = g;
        auto m = QuandorTest::swiModel(
            Layers, [&](int i) { return 5.0 + i + jitter[size_t(s)]; }, [&](int i) { return 200.0 + 100 * i + 0.01 * double(s); },
            1.8, 2000);
        m->ShotID = g->m_shotId;
        m->X = g->m_midpointEasting;
        m->Y = g->m_midpointNorthing;
        m->serialize(buffer);
    }
    for (const auto& [id, x, y] : {std::tuple{int64_t(5000), 0.0, 0.0}, std::tuple{int64_t(5001), 20000.0, 20000.0}}) {
        auto g = std::make_shared<SWI_Shot_Gather>(id, true, 10, 1.0);
        g->add_trace(x, y, 0, x, y, 0, 0, 0, samples);
        project->Gathers[id] = g;
    }
    fs.path_create(path + "/inversions");
    fs.buffer_save_replace(path + "/inversions/maps", buffer, true);
    return project;
}

void BM_SwiResultMaps(benchmark::State& state)
{
    const auto project = resultProject();
    std::shared_ptr<SWI_Inversion_Results_Collection> collection;
    double load = 1e300;
    for (auto _ : state)
        load = bestOfThree(state, [&] {
            QuietStdout quiet;
            return secondsOf([&] { collection = SWI_WindowTools::loadResults(*project, "maps", "bench"); });
        });
    const auto line = std::make_shared<Line>(0, 0, 20000, 20000);
    double profile = 1e300, redraw = 1e300;
    for (int r = 0; r < 3; ++r) {
        profile = std::min(profile, secondsOf([&] { collection->line_interp(line, 200); }));
        redraw = std::min(redraw, secondsOf([&] { SWI_InversionCollection_PR map(project, collection, 0, 1, 0); }));
    }
    state.counters["load_ms"] = 1000 * load;
    state.counters["line_interp_ms"] = 1000 * profile;
    state.counters["redraw_ms"] = 1000 * redraw;
    state.counters["nodes"] = double(collection->NX) * collection->NY;
    state.counters["results"] = double(collection->ShotMap.size());
    state.counters["load1"] = load1();
}

} // namespace

BENCHMARK(BM_SwiResultMaps)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

int main(int argc, char** argv)
{
    return QuandorBench::runWithQApplication(argc, argv);
}
