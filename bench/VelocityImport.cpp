// The velocity picker's ECHOS import through its slot, the file dialog answered: files of 10,000
// and 50,000 functions of four time-velocity pairs on a 250 m grid (one location each, radius
// 200). The locations are found through a cell index, so the import is O(pairs); target: 50,000
// functions within 2 s. Reported: seconds per import (best of three), functions per second and the
// load average.

#include "ProgramLogic/Program_Merge_Collection.h"
#include "Shared/Project/QuandorAppData.h"
#include "Velocity/PickCollection.h"
#include "Velocity/VelocityManager.h"
#include "Velocity/VelocityPickerWidget.h"

#include "BenchMerge.h"
#include "BenchQtMain.h"
#include "BenchSupport.h"
#include "ModalAnswers.h"

#include <QLineEdit>
#include <QPushButton>

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

using namespace Velmora;
using namespace QuandorBench;

namespace {

std::string echosFile(const std::string& folder, int functions)
{
    const std::string path = folder + "/echos_" + std::to_string(functions) + ".txt";
    std::ofstream out(path);
    const int side = int(std::ceil(std::sqrt(double(functions))));
    for (int f = 0; f < functions; ++f) {
        out << "XYVFUNC " << 250 * (f % side) << " " << 250 * (f / side) << "\n";
        out << "0 1500 400 1800\n800 2200 1600 2900\n";
    }
    return path;
}

// Types the path into the file dialog and presses its Open button.
ModalAnswers::Step answer(const std::string& path)
{
    return [path](QWidget* dialog) {
        if (auto* edit = dialog->findChild<QLineEdit*>("fileNameEdit"))
            edit->setText(QString::fromStdString(path));
        for (auto* button : dialog->findChildren<QPushButton*>())
            if (button->text().remove('&') == "Open") {
                button->click();
                return;
            }
    };
}

void BM_VelocityImport(benchmark::State& state)
{
    const int functions = int(state.range(0));
    const std::string root = std::filesystem::temp_directory_path() / "quandor-bench-velocity-import";
    std::filesystem::remove_all(root);
    std::filesystem::create_directories(root);
    QuandorAppData::singleton().path_SetQuandorData(root);
    {
        QuietStdout quiet;
        if (!buildMerge(root, 1, 24, 100)) {
            state.SkipWithError("merge not built");
            return;
        }
    }
    const std::string file = echosFile(root, functions);
    auto merge = Program_Merge_Collection::singleton().merge("M", root);
    VelocityPickerWidget window(merge, "bench", 2);
    size_t locations = 0;
    for (auto _ : state) {
        const double load = load1();
        const double seconds = bestOfThree(state, [&] {
            QuietStdout quiet;
            ModalAnswers answers({answer(file)});
            return secondsOf([&] { window.import_EchosASCII(); });
        });
        locations = window.m_analysis->m_picks->m_locations.size();
        state.counters["seconds"] = seconds;
        state.counters["functions_per_s"] = seconds > 0 ? functions / seconds : 0;
        state.counters["load1"] = load;
    }
    state.counters["locations"] = double(locations);
    if (locations != size_t(functions))
        state.SkipWithError("the import did not give one location per function");
}

} // namespace

BENCHMARK(BM_VelocityImport)->Arg(10000)->Arg(50000)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) { return QuandorBench::runWithQApplication(argc, argv); }
