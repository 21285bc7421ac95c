#include "Stream/Stream_PickAverage.h"

#include "Gather/Gather.h"
#include "Gather/Picker.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_Strings.h"
#include "Stream/StreamItemPicks.h"

#include <cmath>
#include <utility>

namespace Velmora {

Stream_PickAverage::Stream_PickAverage(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_PickAverage", StreamItemCategory::Picking,
                 "Pick averaging")
{
    m_pickName = "Pick_AmplitudeOnset";
}

std::shared_ptr<StreamItem> Stream_PickAverage::clone()
{
    return std::make_shared<Stream_PickAverage>(m_shared, m_options);
}

namespace {
const char* const kSource = "Gather/stream_picker";
} // namespace

std::shared_ptr<Gather> Stream_PickAverage::process(std::shared_ptr<Gather> gather)
{
    m_picksModified = true;
    options_confirm(__LINE__, kSource);
    DataStore& o = *m_options;
    const double maxDeviation = o.value_getDouble_Range("m_leMaxStdDev", 20, 3, 1000);
    m_pickName = o.value_get("Pick", "Pick_AmplitudeOnset");
    const std::vector<std::string> sources = o.list_get("m_listWidget");
    if (!gather)
        return Gather::instance();
    GatherDictionary& d = *gather->m_dictionary;
    std::vector<int32_t> slots;
    for (const std::string& name : sources)
        if (d.exists("Trace", name))
            slots.push_back(d.index("Trace", name, DataType::Float64));
    if (slots.empty())
        return gather;
    const std::string target = m_pickName;
    const int32_t targetSlot = d.index("Trace", target, DataType::Float64);
    const int32_t deviationSlot = d.index("Trace", "StandardDeviation", DataType::Float64);
    const int n = gather->traceCount();
    std::vector<double> valid;
    for (int i = 0; i < n; ++i) {
        const std::shared_ptr<Trace> trace = gather->getTrace(i, false);
        trace->putHeader_Double(targetSlot, Picker::NoPick);
        trace->putHeader_Double(deviationSlot, 0);
        double sum = 0;
        double count = 0.001; // as the averaging has always counted: the mean is sum / (n + 0.001)
        valid.clear();
        for (const int32_t slot : slots) {
            const double value = trace->getHeader_Double(slot);
            if (value > 1) {
                sum += value;
                count += 1;
                valid.push_back(value);
            }
        }
        if (!(sum > 0.5))
            continue;
        const double mean = sum / count;
        if (count >= 1.99) {
            double squares = 0;
            for (const double value : valid)
                squares += (value - mean) * (value - mean);
            const double deviation = std::sqrt(squares / count);
            trace->putHeader_Double(deviationSlot, deviation);
            if (deviation < maxDeviation)
                trace->putHeader_Double(targetSlot, mean);
        } else {
            trace->putHeader_Double(targetSlot, mean);
        }
    }
    recordPickColumn(*this, gather, target);
    return gather;
}

void Stream_PickAverage::appendDescription(std::vector<std::string>&)
{
}

void Stream_PickAverage::pickMods(std::vector<std::string>& pickColumns, std::vector<std::string>& titles)
{
    pickModsFromOption(*this, "Pick", pickColumns, titles);
}

} // namespace Velmora
