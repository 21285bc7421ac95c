// "Print details" of the AANS profile window: the table of 200 sections from the line's start at
// offsets 5000 to 5398 along its direction, each a profile fill, a shot and a ray trace, on a
// 300 x 300 x 60 model (node spacing 25, levels 30 apart, 6000 along the line). Reports milliseconds per table;
// O(200 x columns x nodes). Its own main: the window lives in the interface library.

#include "BenchMerge.h"
#include "BenchQtMain.h"
#include "BenchWindowHome.h"

#include "AANS/AANS_Model.h"
#include "AANS/AANS_Profile.h"
#include "AANS/AANS_ProfileWidget.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <benchmark/benchmark.h>

#include <QCheckBox>

#include <algorithm>
#include <cstdio>
#include <memory>

#include <fcntl.h>
#include <unistd.h>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kNodes = 300;
constexpr int kLevels = 60;
constexpr double kSpacing = 25;
// 30 between levels: the axis reaches below 0, where a new model's surface starts.
constexpr double kSpacingZ = 30;

struct Setting {
    std::shared_ptr<Program_Merge> merge;
    std::unique_ptr<AANS_ProfileWidget> window;
};

Setting& setting()
{
    static Setting s;
    static bool made = false;
    if (made)
        return s;
    made = true;
    windowHome();
    const std::string root = folder().file("profile-details");
    if (root.empty() || !buildMerge(root, 4, 4, 4))
        return s;
    s.merge = std::make_shared<Program_Merge>("M", root);
    const std::string path = s.merge->path_sub("AANS") + "/Bench";
    std::filesystem::create_directories(path);
    {
        // v = 1500 + 0.8 x depth below a flat surface at 1475 (the top node is 1500).
        auto grid = std::make_shared<ModelGrid>();
        grid->set(0, 0, kSpacing, 0, kNodes, kNodes);
        grid->arrayBool2D_get("RayPath_Coverage", false)->clear(true);
        auto m = std::make_shared<AANS_Model>(path, "Bench", s.merge->geometry_Shot(), s.merge->geometry_Station(),
                                              grid, kLevels, 1500.0, kSpacingZ);
        m->grid_get("Elevation")->clear(1475.0f);
        auto slowness = m->threeD_Get("Slowness");
        for (int i = 0; i < kNodes; ++i)
            for (int j = 0; j < kNodes; ++j)
                if (float* c = slowness->m_pData[i][j])
                    for (int k = 0; k < kLevels; ++k)
                        c[k] = static_cast<float>(1000.0 / (1500.0 + 0.8 * std::max(0.0, 1475.0 - (1500.0 - k * kSpacingZ))));
        m->grid_save();
        m->threeD_save();
        m->save_base();
    }
    s.window = std::make_unique<AANS_ProfileWidget>(s.merge, "Bench");
    // A 6000 line across the model; the table's offsets reach 5398 along it.
    s.window->ipc_line(500, 3750, 6500, 3750);
    return s;
}

void BM_PrintDetails(benchmark::State& state)
{
    Setting& s = setting();
    if (!s.window || !s.window->m_model) {
        state.SkipWithError("no model");
        return;
    }
    // The table goes to standard output: written to /dev/null while timed, so that the report
    // stays readable (the writing is part of the action and stays in the figure).
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    dup2(null, STDOUT_FILENO);
    for (auto _ : state)
        s.window->printDetails();
    std::fflush(stdout);
    dup2(saved, STDOUT_FILENO);
    close(null);
    close(saved);
    state.counters["rows"] = AANS_ProfileWidget::DetailRows;
    state.counters["columns"] = s.window->m_detailProfile->NumColumnsUsed;
}
BENCHMARK(BM_PrintDetails)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace

int main(int argc, char** argv)
{
    const int status = runWithQApplication(argc, argv);
    // The window and merge go while their folder is still there.
    Setting& s = setting();
    s.window.reset();
    s.merge.reset();
    return status;
}
