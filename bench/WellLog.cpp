// Well logs and uphole grids.
// - LasParse: WellLogParser::setFileName on a LAS file of N data rows × 6 curves written once;
//   O(lines). LinesOnly reads the same file with QuandorFileSystem::ascii_read alone: the parse
//   should take at most 3 times as long. QUANDOR_BENCH_LAS_ROWS sets N (default 1000000), e.g. a
//   small N for an instruction count under callgrind.
// - UpholeGridVelocity: UpholeSurvey::grid_velocity of about 1e5 nodes × 500 locations,
//   O(nodes × locations), for information.

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Grids/Interpolator_SimpleGrid.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Uphole/UpholeSurvey.h"
#include "WellLog/WellLogParser.h"

#include "BenchFiles.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>

using namespace Velmora;

namespace {

int lasRows()
{
    const char* text = std::getenv("QUANDOR_BENCH_LAS_ROWS");
    const long v = text ? std::atol(text) : 0;
    return v > 0 && v <= 100000000 ? static_cast<int>(v) : 1000000;
}

const std::string& lasFile(int rows)
{
    static std::string path;
    static int made = 0;
    if (made == rows)
        return path;
    path = QuandorBench::folder().file("bench.las");
    std::ofstream out(path);
    out << "~Version\nVERS. 2.0 : v\nWRAP. NO : w\n~Well\nSTRT.M 0 : s\nSTOP.M " << rows * 0.125
        << " : s\nSTEP.M 0.125 : s\nNULL. -999.25 : n\n~Curve\nDEPT.M : d\nDT.US/M : dt\nGR.GAPI : g\n"
           "RHOB.G/C3 : r\nNPHI.V/V : n\nCALI.IN : c\n~A\n";
    char line[160];
    for (int i = 0; i < rows; ++i) {
        std::snprintf(line, sizeof line, "%.3f %.4f %.4f %.4f %.4f %.4f\n", i * 0.125, 100 + (i % 97) * 0.5,
                      40.0 + (i % 31), 2.3 + (i % 13) * 0.01, 0.2 + (i % 7) * 0.01, 8.5 + (i % 5) * 0.1);
        out << line;
    }
    made = rows;
    return path;
}

void LasParse(benchmark::State& state)
{
    const std::string& path = lasFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        WellLogParser parser;
        parser.setFileName(path);
        benchmark::DoNotOptimize(parser.SampleCount);
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void LinesOnly(benchmark::State& state)
{
    const std::string& path = lasFile(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        std::vector<std::string> lines;
        QuandorFileSystem::singleton().ascii_read(path, lines, false);
        benchmark::DoNotOptimize(lines.size());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}

void UpholeGridVelocity(benchmark::State& state)
{
    // An empty survey record: a survey without a folder.
    auto record = Buffer::instance(100);
    record->putInt32(UpholeSurvey::Magic);
    record->putInt32(UpholeSurvey::Version);
    DataStore().serialize(record);
    record->putStdString("bench");
    record->putInt32(0);
    record->m_position = 0;
    UpholeSurvey survey(record);
    std::mt19937 gen(9);
    std::uniform_real_distribution<double> u(0, 31600);
    for (int i = 0; i < 500; ++i) {
        auto l = survey.add(u(gen), u(gen), 0, "U", Uphole_Strings::UpholeType_DepthTime);
        l->add_depth_time(10, 8, 8);
        l->add_depth_time(20, 12, 12);
        l->add_depth_time(40, 18, 18);
    }
    for (auto _ : state) {
        auto grid = survey.grid_velocity(100, 15, 10, 2000); // about 320 × 320 nodes
        benchmark::DoNotOptimize(grid->m_numX);
    }
}

} // namespace

BENCHMARK(LasParse)->Arg(lasRows())->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(LinesOnly)->Arg(lasRows())->Unit(benchmark::kMillisecond)->Iterations(2);
BENCHMARK(UpholeGridVelocity)->Unit(benchmark::kMillisecond)->Iterations(1);
