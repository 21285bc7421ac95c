// The model actions of the gravity model window and of the AANS window, each driven through its
// button or menu with its dialog filled as a user fills it, measured by WindowStalls' meter (the
// interface thread's longest gap between ticks, in wall and in processor time). Included by
// WindowStalls.cpp after its fixtures: it uses them and its Script, answerer and fillers.
//
// - gravity_open/scale:s: the gravity model window opened from the project's list ("Open") on a
//   model of 10^5 x s nodes (below), read on a worker, until its maps are drawn;
// - gravity_import/scale:s: "Import ASCII file" of 10,000 x s points ("x y 0 z v", density
//   2 + z / 10000) into the density of a model of 10^5 x s nodes (100 sqrt(s) each way, 10
//   layers), read and interpolated on workers;
// - gravity_forward/scale:s: the forward "Compute" (radius 20) on that model, on the worker's
//   helper threads, with the interface thread waiting for none of them;
// - aans_smooth_h/scale:s: "Horizontal smoothing - any attribute" of every level of "Velocity",
//   radius 5 at top and bottom, on the AANS models of WindowStalls' import (60 x 60 x 30 nodes, 10
//   and 100 times them);
// - aans_edit/<entry>/scale:100: "Set layer velocities", "Set layer values - any attribute" and
//   "Vertical smoothing - any attribute" of every level, and "Blending function: Set to constant",
//   on the AANS model of 100 times the nodes.
// Each AANS edit writes the window's model ("Create new model" unchecked, as a user who edits in
// place does). Each run ends once the work has ended and its result is in the window.

#include "AANS/AANS_AnalysisWidget.h"
#include "Gravity/GravityModel.h"
#include "Gravity/GravityModelWidget.h"
#include "Gravity/GravityModel_Grid.h"
#include "Gravity/GravityProject.h"
#include "Gravity/GravityProjectWidget.h"
#include "Gravity/GravityProjectWindow.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/ModelWork.h"

#include <QComboBox>
#include <QListWidget>
#include <QProgressBar>

namespace {

// ---- gravity fixtures --------------------------------------------------------------------------

int gravityNodes(int scale) { return scaledNodes(quick() ? 30 : 100, scale); }
constexpr int kGravityLayers = 10;
int64_t gravityPoints(int scale) { return (quick() ? 1000 : 10000) * int64_t(scale); }

// The data root of the gravity project "P" with the model "G" of that scale ("G10", "G100"):
// nodes every 100 ft from (0, 0), a flat surface at 1000, the acquisition at 1100, every node
// measured ("Tzz" and "Txx" valid), density 2 with a denser block. Made once.
std::string gravityRoot(int scale)
{
    const std::string root = folder().file("gravity");
    const std::string name = scaledName("G", scale);
    QuietStdout quiet;
    std::filesystem::create_directories(root);
    GravityProject project(root, "P");
    const std::string path = project.model_path(name);
    if (std::filesystem::exists(path + "/options.data"))
        return root;
    const int n = gravityNodes(scale);
    auto surface = Table::instance("s", 0);
    const auto e = size_t(surface->column_index("Easting", DataType::Float64));
    const auto no = size_t(surface->column_index("Northing", DataType::Float64));
    const auto v = size_t(surface->column_index("Value", DataType::Float64));
    const auto r = size_t(surface->row_add());
    surface->putDouble(r, e, 50);
    surface->putDouble(r, no, 50);
    surface->putDouble(r, v, 1000);
    GravityModel model(name, path, 0, 0, 100, n, n, 40, 0, 3, kGravityLayers, surface, 1, true);
    for (const char* measured : {"Tzz", "Txx"}) {
        auto grid = model.grid_get(measured);
        grid->m_valid->clear(true);
    }
    model.grid_get("AcquisitionElevation")->m_values->clear(1100.0);
    auto density = model.volume_get("Density");
    for (int i = n / 3; i < n / 2; ++i)
        for (int j = n / 3; j < n / 2; ++j)
            for (int k = 2; k < 5; ++k)
                density->put(i, j, k, 2.6f);
    model.volume_save("Density");
    model.grid_save();
    return root;
}

// "x y 0 z v" lines of that scale's points scattered over its model (fixed seed), z between the
// surface and the model's base, v = 2 + z / 10000; written once per scale.
std::string gravityPointFile(int scale)
{
    const std::string path = folder().file("gravity-points-" + std::to_string(scale) + ".txt");
    if (std::filesystem::exists(path))
        return path;
    const double extent = 100.0 * (gravityNodes(scale) - 1);
    std::mt19937 rng(23);
    std::uniform_real_distribution<double> xy(0, extent), z(10, 990);
    std::ofstream out(path);
    for (int64_t k = 0; k < gravityPoints(scale); ++k) {
        const double depth = z(rng);
        out << xy(rng) << ' ' << xy(rng) << " 0 " << depth << ' ' << 2 + depth / 10000 << '\n';
    }
    return out ? path : std::string();
}

// The gravity window of the model, opened as its user opens it: the project in the gravity
// window, the model chosen in the project's list, "Open". Null when none opened.
GravityModelWidget* openGravityModel(GravityProjectWindow& window, const std::string& root, const std::string& name)
{
    if (!window.addProject(root, "P", "Open gravity project"))
        return nullptr;
    auto* project = qobject_cast<GravityProjectWidget*>(window.m_tabs->widget(window.m_tabs->count() - 1));
    if (!project)
        return nullptr;
    project->model_reload();
    const auto items = project->m_listModels->findItems(QString::fromStdString(name), Qt::MatchExactly);
    if (items.isEmpty())
        return nullptr;
    project->m_listModels->setCurrentItem(items.front());
    // The "Open" of the models' group (the layered models' group has one too).
    for (QPushButton* open : project->findChildren<QPushButton*>())
        if (open->text() == "Open" && open->parentWidget() &&
            open->parentWidget()->parentWidget() == project->m_listModels->parentWidget()) {
            open->click();
            break;
        }
    auto* model = qobject_cast<GravityModelWidget*>(project->m_tabs->widget(project->m_tabs->count() - 1));
    // The user looks at the tab of the model just opened.
    if (model)
        project->m_tabs->setCurrentWidget(model);
    return model;
}

// A gravity window's action, the argument the model's scale: `act` presses its button once the
// window is open (its model read on its worker) and its Analysis tab shown; the step lasts until
// the work has ended, whose line then begins with `ended` (nothing is looked for without one).
void runGravity(benchmark::State& state, const std::string& label,
                const std::function<void(Script&, GravityModelWidget*)>& act, const QString& ended)
{
    windowHome();
    const int scale = static_cast<int>(state.range(0));
    const std::string root = gravityRoot(scale);
    const std::string name = scaledName("G", scale);
    QuietStdout quiet;
    for (auto _ : state) {
        GravityProjectWindow window;
        window.resize(1400, 900);
        window.show();
        settle(kSettleMs);
        Script script;
        GravityModelWidget* model = nullptr;
        const double paint = script.open<GravityModelWidget>(
            "open the model", [&] { model = openGravityModel(window, root, name); },
            [&] { return !model || !model->opening(); });
        if (!model || !model->m_model) {
            script.report(state, label, paint);
            state.SkipWithError("no gravity window opened on the model");
            return;
        }
        act(script, model);
        state.counters["nodes"] = double(gravityNodes(scale)) * gravityNodes(scale) * kGravityLayers;
        state.counters["work_line_shown"] = model->m_workLine->isVisible() ? 1 : 0;
        if (!script.report(state, label, paint))
            return;
        if (!ended.isEmpty() && !model->m_workLine->format().startsWith(ended)) {
            const std::string line = model->m_workLine->format().toStdString();
            std::cerr << "WindowStalls " << label << ": the work ended with \"" << line << "\"" << std::endl;
            state.SkipWithError("the work did not end as it should");
        }
    }
}

void BM_WindowStalls_gravity_open(benchmark::State& state)
{
    runGravity(state, "gravity open", [](Script& script, GravityModelWidget* window) {
        script.step("show the density's top layer", [&] {
            window->m_volumeLayer->setChecked(true);
            window->m_comboVolume->setCurrentText("Density");
            window->reloadPlot();
        });
    }, QString());
}

void BM_WindowStalls_gravity_import(benchmark::State& state)
{
    const int scale = static_cast<int>(state.range(0));
    const std::string file = gravityPointFile(scale);
    state.counters["points"] = static_cast<double>(gravityPoints(scale));
    runGravity(state, "gravity import", [&](Script& script, GravityModelWidget* window) {
        ImportFiller filler("Import from ASCII file", {{"Select ASCII file", QString::fromStdString(file)}});
        script.step(
            "import " + std::to_string(gravityPoints(scale)) + " points",
            [&] {
                if (auto* import = childWithText<QPushButton>(window, "Import ASCII file"))
                    import->click();
            },
            [window] { return !window->working(); });
        state.counters["dialog_filled"] = filler.filled();
        script.step("reload all combo boxes", [&] {
            if (auto* reload = childWithText<QPushButton>(window, "Reload all combo boxes"))
                reload->click();
        });
    }, "Imported ");
}

void BM_WindowStalls_gravity_forward(benchmark::State& state)
{
    runGravity(state, "gravity forward", [&](Script& script, GravityModelWidget* window) {
        script.step(
            "forward computation, radius 20",
            [&] {
                window->m_editSuffix->setText("Bench");
                window->m_editRadius->setText("20");
                if (auto* compute = childWithText<QPushButton>(window, "Compute"))
                    compute->click();
            },
            [window] { return !window->working(); });
        script.step("show grid Tzz_Bench", [&] { window->m_comboGrid1->setCurrentText("Tzz_Bench"); });
    }, "Computed ");
}

// ---- AANS edits ----------------------------------------------------------------------------------

// Sets the combo beside each label of a dialog of that title to its last entry as it is shown (the
// bottom layer of a layer edit: every level is edited).
class LastEntryFiller : public QObject {
public:
    LastEntryFiller(QString title, std::vector<QString> labels) : m_title(std::move(title)), m_labels(std::move(labels))
    {
        qApp->installEventFilter(this);
    }
    ~LastEntryFiller() override { qApp->removeEventFilter(this); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        auto* dialog = qobject_cast<QDialog*>(watched);
        if (event->type() != QEvent::Show || !dialog || dialog->windowTitle() != m_title)
            return false;
        for (auto* label : dialog->findChildren<QLabel*>()) {
            if (std::find(m_labels.begin(), m_labels.end(), label->text()) == m_labels.end())
                continue;
            auto* grid = qobject_cast<QGridLayout*>(label->parentWidget()->layout());
            int row = 0, column = 0, rows = 0, columns = 0;
            if (!grid)
                continue;
            grid->getItemPosition(grid->indexOf(label), &row, &column, &rows, &columns);
            if (auto* combo = grid->itemAtPosition(row, 1) ? qobject_cast<QComboBox*>(grid->itemAtPosition(row, 1)->widget())
                                                           : nullptr)
                combo->setCurrentIndex(combo->count() - 1);
        }
        return false;
    }

private:
    QString m_title;
    std::vector<QString> m_labels;
};

// One entry of the AANS window's menus on the model of that scale, its dialog filled; the step
// lasts until the work on the model has ended. The slowness of the middle node before and after
// goes to the counters.
void runAansEdit(benchmark::State& state, int scale, const QString& menu, const QString& entry, const QString& title,
                 const std::vector<std::pair<QString, QString>>& fields)
{
    windowHome();
    const RootListKept rootList;
    const std::string root = aansRoot(scale);
    if (root.empty()) {
        state.SkipWithError("merge or model not built");
        return;
    }
    const QString name = QString::fromStdString(scaledName("A", scale));
    const int nodes = aansNodes(scale);
    QuietStdout quiet;
    for (auto _ : state) {
        ProjectRun run(state, "M", root, "AANS edit");
        Script& script = run.script;
        auto* const window =
            run.openModel<AANS_ModelWidget>(run.project->m_menuAANS, name, "no AANS window opened on the model");
        if (!window)
            return;
        QAction* action =
            run.menuEntry(childWithText<QPushButton>(window->m_analysisWidget, menu), entry, "no menu entry");
        if (!action)
            return;
        const std::string folder = window->model()->m_path;
        const float before = window->model()->threeD_Get("Slowness")->get(nodes / 2, nodes / 2, aansLevels() / 2);
        ImportFiller filler(title, fields);
        LastEntryFiller last(title, {"Bottom layer"});
        script.step(entry.toStdString(), [&] { action->trigger(); },
                    [folder] { return !ModelWork::working(folder); });
        script.step("reload plot", [&] {
            if (auto* reload = childWithText<QPushButton>(window, "Reload plot"))
                reload->click();
        });
        state.counters["dialog_filled"] = filler.filled();
        state.counters["nodes"] = double(nodes) * nodes * aansLevels();
        state.counters["slowness_before"] = before;
        state.counters["slowness_after"] =
            window->model()->threeD_Get("Slowness")->get(nodes / 2, nodes / 2, aansLevels() / 2);
        run.report();
    }
}

void BM_WindowStalls_aans_smooth_h(benchmark::State& state)
{
    runAansEdit(state, static_cast<int>(state.range(0)), "Modifications", "Horizontal smoothing - any attribute",
                "Smooth selected layers",
                {{"Smooth radius at top (nodes)", "5"}, {"Smooth radius at bottom (nodes)", "5"}});
}

void BM_WindowStalls_aans_set_layer_velocities(benchmark::State& state)
{
    runAansEdit(state, static_cast<int>(state.range(0)), "Modifications", "Set layer velocities",
                "Modify velocity of selected layers", {{"Velocity at top", "1500"}, {"Velocity at bottom", "4000"}});
}

void BM_WindowStalls_aans_set_layer_values(benchmark::State& state)
{
    runAansEdit(state, static_cast<int>(state.range(0)), "Modifications", "Set layer values - any attribute",
                "Modify attribute of selected layers", {{"Value at top", "1500"}, {"Value at bottom", "4000"}});
}

void BM_WindowStalls_aans_smooth_v(benchmark::State& state)
{
    runAansEdit(state, static_cast<int>(state.range(0)), "Modifications", "Vertical smoothing - any attribute",
                "Smooth selected layers", {{"Smooth radius (nodes)", "2"}});
}

void BM_WindowStalls_aans_blend_constant(benchmark::State& state)
{
    runAansEdit(state, static_cast<int>(state.range(0)), "Constraint", "Blending function: Set to constant",
                "Set blending function to a constant", {{"Blending percent", "40"}});
}

} // namespace

BENCHMARK(BM_WindowStalls_gravity_open)->Name("BM_WindowStalls/gravity_open")->ArgName("scale")->Arg(1)->Arg(10)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowStalls_gravity_import)->Name("BM_WindowStalls/gravity_import")->ArgName("scale")->Arg(1)->Arg(10)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowStalls_gravity_forward)->Name("BM_WindowStalls/gravity_forward")->ArgName("scale")->Arg(1)->Arg(10)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowStalls_aans_smooth_h)->Name("BM_WindowStalls/aans_smooth_h")->ArgName("scale")->Arg(1)->Arg(10)->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowStalls_aans_set_layer_velocities)->Name("BM_WindowStalls/aans_set_layer_velocities")->ArgName("scale")->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowStalls_aans_set_layer_values)->Name("BM_WindowStalls/aans_set_layer_values")->ArgName("scale")->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowStalls_aans_smooth_v)->Name("BM_WindowStalls/aans_smooth_v")->ArgName("scale")->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_WindowStalls_aans_blend_constant)->Name("BM_WindowStalls/aans_blend_constant")->ArgName("scale")->Arg(100)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();
