// The VNS window's work on its model, included by WindowStalls.cpp (whose meter, script, dialog
// answers and merge it uses): "Import: ASCII file" of 10^4 points scattered over the model (v =
// 3000 everywhere, so that every node's slowness after it is known) and the derived attribute
// "Gravity: Compute density using Gardner relation", each written into the window's own model
// of 100 x 100 nodes and 40 levels, and of 10 and 100 times its nodes (316 x 316, 1,000 x 1,000).
// The window is opened through the project window's VNS menu, shows a layer of the volume, and
// the action is chosen from the "Modifications" menu, its dialog filled as a user fills it (the
// new-model box unchecked), then the map is reloaded. The file is read and the model filled on
// workers into a draft saved as one set; the window then reads the model again on a worker: the
// step lasts until both are in. The stall is what the interface thread is held meanwhile and
// when the end is shown (the answerer presses "OK").

namespace {

// The VNS model of these rows: 100 x 100 nodes every 25, 40 levels (the quick run: fewer).
int vnsWorkNodes(int scale) { return scaledNodes(quick() ? 20 : 100, scale); }
int64_t vnsWorkPoints() { return quick() ? 1000 : 10000; }

std::string vnsWorkRoot(int scale)
{
    return rootWith([scale](const std::shared_ptr<Program_Merge>& merge) {
        createVnsModel(merge, scaledName("VW", scale), vnsWorkNodes(scale), vnsLevels());
        return true;
    });
}

// Points "x,y,z,3000" over the model of that scale at depths down to 1,000 below its top (fixed
// seed); written once per scale.
std::string vnsWorkPointFile(int scale)
{
    const std::string path = folder().file("vns-points-" + std::to_string(scale) + ".csv");
    if (std::filesystem::exists(path))
        return path;
    const double extent = 25.0 * (vnsWorkNodes(scale) - 1);
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> xy(0, extent), z(-1000.0, 0.0);
    std::ofstream out(path);
    for (int64_t n = 0; n < vnsWorkPoints(); ++n)
        out << xy(rng) << ',' << xy(rng) << ',' << z(rng) << ",3000\n";
    return out ? path : std::string();
}

// One action of the "Modifications" menu on the VNS window of the model of that scale: `entry`,
// its dialog `title` filled with `fields`; `landed` tells from the model whether it was made.
void runVnsWork(benchmark::State& state, int scale, const QString& entry, const QString& title,
                const std::vector<std::pair<QString, QString>>& fields, const std::string& stepName,
                const std::function<bool(TomoVNS&)>& landed)
{
    const std::string root = vnsWorkRoot(scale);
    if (root.empty()) {
        state.SkipWithError("merge or model not built");
        return;
    }
    const QString name = QString::fromStdString(scaledName("VW", scale));
    QuietStdout quiet;
    for (auto _ : state) {
        ProjectRun run(state, "M", root, "VNS work");
        Script& script = run.script;
        auto* const window =
            run.openModel<VNSMapWidget>(run.project->m_menuVNS, name, "no VNS map opened on the model");
        if (!window)
            return;
        VNSAnalysisWidget* bar = window->m_analysisWidget;
        QAction* action = run.menuEntry(bar ? bar->m_modificationsButton : nullptr, entry,
                                        "no such entry in the Modifications menu");
        if (!action)
            return;
        script.step("layer from the 3-D volume", [&] { window->m_rad3D->click(); });
        ImportFiller filler(title, fields);
        script.step(stepName, [&] { action->trigger(); },
                    [bar, window] { return !bar->working() && !window->reading(); });
        script.step("reload plot", [&] {
            if (auto* reload = childWithText<QPushButton>(window, "Reload plot"))
                reload->click();
        });
        state.counters["dialog_filled"] = filler.filled();
        state.counters["nodes"] = double(vnsWorkNodes(scale)) * vnsWorkNodes(scale) * vnsLevels();
        const bool made = window->model() && landed(*window->model());
        if (!run.report())
            return;
        if (!made)
            state.SkipWithError("the work did not reach the model");
    }
}

// "Import: ASCII file": the argument the model's scale.
void BM_WindowStalls_vns_import(benchmark::State& state)
{
    windowHome();
    const RootListKept rootList;
    const int scale = static_cast<int>(state.range(0));
    const std::string file = vnsWorkRoot(scale).empty() ? std::string() : vnsWorkPointFile(scale);
    if (file.empty()) {
        state.SkipWithError("input file not written");
        return;
    }
    state.counters["points"] = static_cast<double>(vnsWorkPoints());
    const int middle = vnsWorkNodes(scale) / 2;
    runVnsWork(state, scale, "Import: ASCII file", "Import from ASCII file",
               {{"Select ASCII file", QString::fromStdString(file)}},
               "import " + std::to_string(vnsWorkPoints()) + " points", [middle](TomoVNS& model) {
                   return std::fabs(model.threeD_Get("Slowness")->get(middle, middle, vnsLevels() / 2) - 1000.0f / 3000) <
                          1e-4f;
               });
}

// "Gravity: Compute density using Gardner relation", the dialog's defaults: the argument the
// model's scale.
void BM_WindowStalls_vns_density(benchmark::State& state)
{
    windowHome();
    const RootListKept rootList;
    const int scale = static_cast<int>(state.range(0));
    const int middle = vnsWorkNodes(scale) / 2;
    runVnsWork(state, scale, "Gravity: Compute density using Gardner relation", "Compute density using Gardner relation",
               {}, "compute density", [middle](TomoVNS& model) {
                   const auto found = model.m_threeD.find("Density");
                   return found != model.m_threeD.end() && found->second &&
                          found->second->get(middle, middle, vnsLevels() / 2) > 0;
               });
}

} // namespace

// The VNS window's import and a derived attribute at the rows' model size, 10 and 100 times its nodes.
BENCHMARK(BM_WindowStalls_vns_import)->Name("BM_WindowStalls/vns_import")->ArgName("scale")->Arg(1)->Arg(10)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowStalls_vns_density)->Name("BM_WindowStalls/vns_density")->ArgName("scale")->Arg(1)->Arg(10)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
