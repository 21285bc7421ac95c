// Filling profiles from gathers as the profile jobs do: 200 profiles of 200 bins (rows of a
// 200 × 200 model grid at 25 m) filled from 1000 gathers of 240 traces of 500 samples at 4 ms,
// midpoints spread over the grid, resampled to 250 samples at 8 ms. By radius (12.5 m) every
// trace is tested against every bin of every profile, O(traces × bins) per gather as the job's radius search is;
// by grid cell each trace is looked up once per profile, O(traces · log bins). Reported: traces
// per second (gather traces offered to all 200 profiles). No packaged peer.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Stack/Profile.h"

#include "BenchFiles.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kProfiles = 200;
constexpr int kBins = 200;
constexpr int kGathers = 1000;
constexpr int kTraces = 240;
constexpr int kSamples = 500;

std::shared_ptr<ModelGrid> grid()
{
    auto g = std::make_shared<ModelGrid>();
    g->set(0, 0, 25, 0, kBins, kProfiles);
    return g;
}

std::vector<std::shared_ptr<Gather>> gathers()
{
    std::vector<std::shared_ptr<Gather>> list;
    std::mt19937 gen(7);
    std::uniform_real_distribution<double> u(0, 25.0 * kBins);
    std::vector<float> samples(kSamples);
    for (int k = 0; k < kSamples; ++k)
        samples[static_cast<size_t>(k)] = static_cast<float>(std::sin(0.05 * k));
    for (int g = 0; g < kGathers; ++g) {
        auto gather = Gather::instance(nullptr, nullptr, 0, 4, kSamples);
        auto& d = *gather->m_dictionary;
        const int32_t cx = d.index("Trace", "CdpX", DataType::Float64), cy = d.index("Trace", "CdpY", DataType::Float64);
        const int32_t shot = d.index("Shot", "ShotID", DataType::Int32), station = d.index("Station", "StationID", DataType::Int32);
        for (int t = 0; t < kTraces; ++t) {
            auto trace = gather->appendTrace();
            trace->putHeader_Double(cx, u(gen));
            trace->putHeader_Double(cy, u(gen));
            trace->putHeader_Double(shot, g);
            trace->putHeader_Double(station, t);
            trace->insertArray(kSamples, samples.data(), true);
            trace->m_sampleInterval = 4;
        }
        list.push_back(gather);
    }
    return list;
}

std::vector<std::shared_ptr<Profile>> profiles(const std::string& base)
{
    QuietStdout quiet;
    std::vector<std::shared_ptr<Profile>> list;
    auto g = grid();
    for (int p = 0; p < kProfiles; ++p) {
        const std::string path = base + "/Profile_" + std::to_string(p);
        std::filesystem::create_directories(path);
        auto profile = std::make_shared<Profile>("Profile_" + std::to_string(p), path, 250, 8.0f, 0.0f);
        profile->prepareBins_FixedY(g, p);
        profile->prepTempMap();
        list.push_back(profile);
    }
    return list;
}

void fill(benchmark::State& state, bool byCell)
{
    static const auto input = gathers();
    auto g = grid();
    int run = 0;
    for (auto _ : state) {
        state.PauseTiming();
        auto list = profiles(folder().file((byCell ? "cell" : "radius") + std::to_string(run++)));
        state.ResumeTiming();
        for (const auto& gather : input)
            for (const auto& profile : list) {
                if (byCell)
                    profile->appendGather(gather, g);
                else
                    profile->appendGather(gather, 12.5);
            }
    }
    state.SetItemsProcessed(state.iterations() * static_cast<int64_t>(kGathers) * kTraces);
    state.counters["load1"] = load1();
}

void BM_FillByRadius(benchmark::State& state)
{
    fill(state, false);
}

void BM_FillByCell(benchmark::State& state)
{
    fill(state, true);
}

} // namespace

BENCHMARK(BM_FillByRadius)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK(BM_FillByCell)->Iterations(1)->Unit(benchmark::kSecond);
