// Every processing item of the amplitude, filter, deconvolution, noise, pattern-recognition,
// correlation, mixing, stacking, SQL and synthetic families on one reference gather of 1000
// traces x 1000 samples at 2 ms, through StreamItemSequence::processGather as jobs run them:
// milliseconds per gather. Peers in the same run (bench/stream_items_peer.py: numpy, scipy and
// sqlite3) give ratios for the band-pass, the Hilbert envelope, spiking deconvolution and the SQL
// item; the Brenlow reader's row reads over 10^6 rows are timed against numpy.fromfile of the same
// big-endian rows. The load average is printed beside the figures.
//
// Bounds to report beside the figures (T traces, n or N samples):
//   Stream_ComputeCorrelations O(T·n·2K·(2S/dt + 1)·W/dt), the slowest item at its defaults;
//   Stream_TraceMixer O(loops·T·half-width·lags·N); Stream_BruteStack O(T·(2K + 1)·N);
//   pattern recognition O(T·N·S·(2c + 3)) (slope stacks) and O(T·(N/B)·(2c + 3)·(2D + 3)·(2L + 1))
//   (correlation stacks), measured at the defaults and at the upper option bounds;
//   the 2-D filter O(P1·P2·log(P1·P2)) per line group; 10^6 random values per constructed noise or
//   synthetic item (BM_RandomTable).

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Shared/Base/DataTypeTools.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamRandomTable.h"
#include "Stream/StreamSharedData.h"
#include "Stream/Stream_AGC.h"
#include "Stream/Stream_AmpSquared.h"
#include "Stream/Stream_AmplitudeRange.h"
#include "Stream/Stream_BruteStack.h"
#include "Stream/Stream_ComputeCorrelations.h"
#include "Stream/Stream_EdgeDetector.h"
#include "Stream/Stream_Filter_BandpPass.h"
#include "Stream/Stream_Filter_FFT_2D.h"
#include "Stream/Stream_Filter_FrequencyDespike.h"
#include "Stream/Stream_FlipPolarity.h"
#include "Stream/Stream_KillNoisyTraces.h"
#include "Stream/Stream_NLAMP.h"
#include "Stream/Stream_PatternRecognition_v1.h"
#include "Stream/Stream_PredictiveDecon.h"
#include "Stream/Stream_RMS.h"
#include "Stream/Stream_SimpleEnvelope.h"
#include "Stream/Stream_SpikingDecon.h"
#include "Stream/Stream_Synthetic.h"
#include "Stream/Stream_TraceMixer.h"
#include "Stream/Stream_TraceSQL.h"
#include "Stream/Stream_WhiteNoise.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Brenlow_Project.h"
#include "Shared/Base/DataStore.h"

#include "BenchFiles.h"
#include "BenchItems.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <memory>
#include <string>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kTraces = 1000;
constexpr int kSamples = 1000;
constexpr float kInterval = 2.0f;
constexpr int64_t kRows = 1000000;

// The reference gather: one shot, stations of line 2 at 10 m, an arrival along the offset plus
// noise; with the headers the SQL and synthetic items read.
std::shared_ptr<Gather> referenceGather()
{
    static const std::shared_ptr<Gather> reference = [] {
        auto g = Gather::instance();
        auto& d = *g->m_dictionary;
        const int32_t slots[] = {d.index("Shot", "ShotID", DataType::Int64),          d.index("Shot", "LineNumber", DataType::Int64),
                                 d.index("Shot", "PointNumber", DataType::Int64),     d.index("Shot", "PointIndex", DataType::Int64),
                                 d.index("Shot", "Easting", DataType::Float64),         d.index("Shot", "Northing", DataType::Float64),
                                 d.index("Shot", "Elevation", DataType::Float64),       d.index("Station", "StationID", DataType::Int64),
                                 d.index("Station", "LineNumber", DataType::Int64),   d.index("Station", "PointNumber", DataType::Int64),
                                 d.index("Station", "PointIndex", DataType::Int64),   d.index("Station", "Easting", DataType::Float64),
                                 d.index("Station", "Northing", DataType::Float64),     d.index("Station", "Elevation", DataType::Float64),
                                 d.index("Trace", "Offset", DataType::Float64),         d.index("Trace", "Pick_User", DataType::Float64),
                                 d.index("Trace", "Pick_Back1", DataType::Float64)};
        const auto noise = randomValues(static_cast<size_t>(kTraces) * kSamples, 11);
        for (int i = 0; i < kTraces; ++i) {
            auto t = g->appendTrace();
            const double offset = 10.0 * i;
            const double values[] = {1, 1, 1, 1, 0, 0, 100, static_cast<double>(1000 + i), 2, static_cast<double>(i), 1,
                                     offset, 0, 100, offset, 50 + offset / 3, -9999};
            for (size_t k = 0; k < std::size(values); ++k)
                t->putHeader_Double(slots[k], values[k]);
            std::vector<float> s(noise.begin() + static_cast<ptrdiff_t>(i) * kSamples,
                                 noise.begin() + static_cast<ptrdiff_t>(i + 1) * kSamples);
            const double arrival = (50 + offset / 3) / kInterval;
            for (int k = 0; k < kSamples; ++k) {
                const double x = std::pow((k - arrival) / 6.0, 2);
                s[static_cast<size_t>(k)] = static_cast<float>(0.2 * s[static_cast<size_t>(k)] + (1 - 2 * x) * std::exp(-x));
            }
            t->insertArray(s.size(), s.data(), true);
            t->m_sampleInterval = kInterval;
            t->m_initialTime0 = -200;
        }
        return g;
    }();
    return reference;
}

std::string rowsFile()
{
    static const std::string path = [] {
        const std::string p = folder().file("Trace.data");
        std::vector<unsigned char> bytes(static_cast<size_t>(kRows) * 16);
        for (int64_t r = 0; r < kRows; ++r) {
            const uint32_t values[] = {static_cast<uint32_t>(r / 1000), static_cast<uint32_t>(r % 1000)};
            float pick = static_cast<float>(r % 997);
            uint32_t pickBits;
            std::memcpy(&pickBits, &pick, 4);
            const uint32_t all[] = {values[0], values[1], pickBits, 0};
            for (int k = 0; k < 4; ++k) {
                const uint32_t v = __builtin_bswap32(all[k]);
                std::memcpy(bytes.data() + r * 16 + k * 4, &v, 4);
            }
        }
        posixWrite(p, bytes.data(), bytes.size());
        return p;
    }();
    return path;
}

// The peer's seconds by name, from one run of the script.
double peerSeconds(const std::string& name)
{
    static const std::map<std::string, double> seconds = [] {
        std::string out;
        runForOutput({"/usr/bin/python3", peerScript("stream_items_peer.py"), std::to_string(kTraces),
                      std::to_string(kSamples), std::to_string(kInterval), rowsFile(), std::to_string(kRows)},
                     "bench_StreamItems", out);
        return peerValues(out);
    }();
    const auto it = seconds.find(name);
    return it == seconds.end() ? 0 : it->second;
}

} // namespace

#define QUANDOR_ITEM(T, ...)                                                                                           \
    static void BM_##T(benchmark::State& state) { runItem(state, makeItem<T>(), {__VA_ARGS__}, referenceGather); }     \
    BENCHMARK(BM_##T)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

QUANDOR_ITEM(Stream_AGC)
QUANDOR_ITEM(Stream_RMS)
QUANDOR_ITEM(Stream_NLAMP)
QUANDOR_ITEM(Stream_AmplitudeRange, {"m_slider_power", "2"})
QUANDOR_ITEM(Stream_AmpSquared)
QUANDOR_ITEM(Stream_FlipPolarity)
QUANDOR_ITEM(Stream_EdgeDetector)
QUANDOR_ITEM(Stream_Filter_FrequencyDespike)
QUANDOR_ITEM(Stream_Filter_FFT_2D)
QUANDOR_ITEM(Stream_PredictiveDecon)
QUANDOR_ITEM(Stream_WhiteNoise)
QUANDOR_ITEM(Stream_TraceMixer)
QUANDOR_ITEM(Stream_BruteStack)
QUANDOR_ITEM(Stream_KillNoisyTraces)
QUANDOR_ITEM(Stream_Synthetic)
QUANDOR_ITEM(Stream_ComputeCorrelations)

// Pattern recognition at its defaults, with slope stacks and correlation stacks, and with the
// stacks at the upper bounds of their options.
static void BM_PatternRecognition(benchmark::State& state)
{
    const int64_t mode = state.range(0);
    std::map<std::string, std::string> options;
    if (mode >= 1)
        options["m_cmbMethodPhase1"] = mode == 1 || mode == 3 ? "1" : "2";
    if (mode >= 3) {
        options["m_cmbNumTraces"] = "4";
        options["m_cmbNumSamples"] = "8";
        options["m_leNumTime"] = "810";
        options["m_leWC_MaxShift"] = "200";
        options["m_leWC_CorrWindow"] = "256";
        options["m_leWC_SampleSkip"] = "3";
    }
    runItem(state, makeItem<Stream_PatternRecognition_v1>(), options, referenceGather);
}
// 0 defaults, 1 slope stacks, 2 correlation stacks, 3 and 4 the same at the upper bounds.
BENCHMARK(BM_PatternRecognition)->DenseRange(0, 4)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(1);

#define QUANDOR_PEERED(T, PEER, ...)                                                                                   \
    static void BM_##T(benchmark::State& state)                                                                        \
    {                                                                                                                  \
        runItem(state, makeItem<T>(), {__VA_ARGS__}, referenceGather);                                                 \
        state.counters["peer_seconds"] = peerSeconds(PEER);                                                            \
    }                                                                                                                  \
    BENCHMARK(BM_##T)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

// Ratios: our time (the benchmark's) over "peer_seconds"; within 2x (SQL 1.5x) is the target.
QUANDOR_PEERED(Stream_Filter_BandpPass, "bandpass")
QUANDOR_PEERED(Stream_SimpleEnvelope, "hilbert", {"m_chkUseHilbert", "true"})
QUANDOR_PEERED(Stream_SpikingDecon, "decon")
QUANDOR_PEERED(Stream_TraceSQL, "sql", {"SQL", "update trace set Pick_Back1 = Pick_User + 10"})

// One constructed noise or synthetic item draws 10^6 random values.
static void BM_RandomTable(benchmark::State& state)
{
    for (auto _ : state)
        benchmark::DoNotOptimize(StreamRandomTable::draw());
}
BENCHMARK(BM_RandomTable)->Unit(benchmark::kMillisecond);

// The Brenlow reader's row reads over 10^6 rows (one file read per 10000 rows) against numpy.
static void BM_BrenlowRows(benchmark::State& state)
{
    BenchFolder home;
    const std::string project = home.file("RefractionProjects/P");
    std::filesystem::create_directories(project + "/Versions/V/CSV");
    std::filesystem::create_directories(project + "/TraceTable");
    std::filesystem::copy_file(rowsFile(), project + "/TraceTable/Trace.data");
    std::ofstream(project + "/TraceTable/Trace.csv")
        << "header,ShotID,int,0\nheader,ReceiverID,int,4\nheader,FBP_User,float,8\ninfo,Trace,16," << kRows << "\n";
    const QuietStdout quiet;
    Brenlow_Project reader(home.file(""), "P", "V");
    for (auto _ : state) {
        const double seconds = secondsOf([&] {
            reader.m_window_first = reader.m_window_last = Brenlow_Project::Unavailable;
            double sum = 0;
            for (long start = 0; start < kRows; start += 10000) {
                auto g = reader.gather(start, 10000, false);
                sum += g->traceCount();
            }
            benchmark::DoNotOptimize(sum);
        });
        state.SetIterationTime(seconds);
    }
    state.counters["peer_seconds"] = peerSeconds("rows");
    state.counters["load1"] = load1();
}
BENCHMARK(BM_BrenlowRows)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);
