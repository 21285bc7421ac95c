// The picking, pick-editing, time-window, linear-moveout and statics items on one gather of 2000
// traces x 1500 samples at 2 ms, through StreamItemSequence::processGather as jobs and windows
// run them: milliseconds per gather. The picking items are O(traces x samples) (their Picker
// operations have benchmarks of their own); the editing, moveout and statics items add
// O(traces). The items that work on a merge's trend or model (trend and model moveout,
// Stream_ApplyStatics) spend their time in the model's prediction or table read, measured by the
// DelayTime, VnsPicks and AansPicks benchmarks. The load average is printed beside the figures.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamSharedData.h"
#include "Stream/Stream_AmpOnset.h"
#include "Stream/Stream_ElevationStatics.h"
#include "Stream/Stream_EnergyOnset.h"
#include "Stream/Stream_LMO.h"
#include "Stream/Stream_OutlierFix.h"
#include "Stream/Stream_PickAverage.h"
#include "Stream/Stream_PickShift.h"
#include "Stream/Stream_PickerCopy.h"
#include "Stream/Stream_PickerQC.h"
#include "Stream/Stream_PickerSetValue.h"
#include "Stream/Stream_PickerTAP.h"
#include "Stream/Stream_PickerTimeZero.h"
#include "Stream/Stream_SnapToEvent.h"
#include "Stream/Stream_TimeWindow.h"

#include "BenchItems.h"
#include "BenchSupport.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <functional>
#include <map>
#include <string>

using namespace Velmora;
using namespace QuandorBench;

namespace {

constexpr int kTraces = 2000;
constexpr int kSamples = 1500;
constexpr float kInterval = 2.0f;

// One shot, stations at 10 m, an arrival along the offset in noise, picks near it.
std::shared_ptr<Gather> referenceGather()
{
    static const std::shared_ptr<Gather> reference = [] {
        auto g = Gather::instance();
        auto& d = *g->m_dictionary;
        const int32_t slots[] = {d.index("Shot", "Easting", DataType::Float64),     d.index("Shot", "Northing", DataType::Float64),
                                 d.index("Shot", "Elevation", DataType::Float64),   d.index("Station", "Easting", DataType::Float64),
                                 d.index("Station", "Northing", DataType::Float64), d.index("Station", "Elevation", DataType::Float64),
                                 d.index("Trace", "Offset", DataType::Float64),     d.index("Trace", "Pick_User", DataType::Float64),
                                 d.index("Trace", "Pick_Back1", DataType::Float64), d.index("Trace", "Trend_Velocity", DataType::Float64),
                                 d.index("Trace", "Trend_Time", DataType::Float64)};
        const auto noise = randomValues(size_t(kTraces) * kSamples, 13);
        for (int i = 0; i < kTraces; ++i) {
            auto t = g->appendTrace();
            const double offset = 10.0 * i;
            const double pick = 50 + offset / 3;
            const double values[] = {0, 0, 100, offset, 0, 90.0 + i % 7, offset, pick, pick + 2, 3000, pick};
            for (size_t k = 0; k < std::size(values); ++k)
                t->putHeader_Double(slots[k], values[k]);
            std::vector<float> s(noise.begin() + ptrdiff_t(i) * kSamples, noise.begin() + ptrdiff_t(i + 1) * kSamples);
            const double arrival = pick / kInterval;
            for (int k = 0; k < kSamples; ++k) {
                const double x = std::pow((k - arrival) / 6.0, 2);
                s[size_t(k)] = float(0.2 * s[size_t(k)] + (1 - 2 * x) * std::exp(-x));
            }
            t->insertArray(s.size(), s.data(), true);
            t->m_sampleInterval = kInterval;
        }
        return g;
    }();
    return reference;
}

// The pick columns the averaging item reads.
void listSources(DataStore& options)
{
    options.list_put("m_listWidget", {"Pick_User", "Pick_Back1"});
}

} // namespace

#define QUANDOR_ITEM(T, ...)                                                                                           \
    static void BM_##T(benchmark::State& state)                                                                        \
    {                                                                                                                  \
        runItem(state, makeItem<T>(), {__VA_ARGS__}, referenceGather, listSources);                                    \
    }                                                                                                                  \
    BENCHMARK(BM_##T)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

QUANDOR_ITEM(Stream_EnergyOnset)
QUANDOR_ITEM(Stream_AmpOnset)
QUANDOR_ITEM(Stream_SnapToEvent)
QUANDOR_ITEM(Stream_PickerTimeZero)
QUANDOR_ITEM(Stream_PickerTAP, {"m_chkKillOutliers", "1"}, {"m_chkOutliers", "1"}, {"m_chkVelFan", "1"},
             {"m_chkSTALTA", "1"})
QUANDOR_ITEM(Stream_PickerQC)
QUANDOR_ITEM(Stream_OutlierFix)
QUANDOR_ITEM(Stream_PickAverage)
QUANDOR_ITEM(Stream_PickerCopy, {"Pick_From", "Pick_Back1"})
QUANDOR_ITEM(Stream_PickerSetValue, {"Value", "42"})
QUANDOR_ITEM(Stream_TimeWindow)
QUANDOR_ITEM(Stream_LMO)
QUANDOR_ITEM(Stream_PickShift, {"Table", "Trace"}, {"Column", "Pick_User"})
QUANDOR_ITEM(Stream_ElevationStatics)
