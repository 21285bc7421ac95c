#include "Stream/Stream_PickerQC.h"

#include "Gather/Gather.h"
#include "Gather/Picker.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_Strings.h"
#include "Stream/StreamItemPicks.h"

#include <utility>

namespace Velmora {

Stream_PickerQC::Stream_PickerQC(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_PickerQC", StreamItemCategory::Picking,
                 "STA/LTA Thresholder")
{
}

std::shared_ptr<StreamItem> Stream_PickerQC::clone()
{
    return std::make_shared<Stream_PickerQC>(m_shared, m_options);
}

namespace {
const char* const kSource = "Gather/stream_picker";
} // namespace

std::shared_ptr<Gather> Stream_PickerQC::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    options_confirm(__LINE__, kSource);
    DataStore& o = *m_options;
    const std::string column = o.value_get("m_comboName", "Pick_User");
    const std::string header = o.value_get("m_leHeaderName", "STA_LTA");
    const double sta = o.value_getDouble_Range("m_leWindowSTA", 50, 10, 500);
    const double lta = o.value_getDouble_Range("m_leWindowLTA", 200, sta + 10, 5000);
    const double cutoff = o.value_getDouble_Range("m_sliderCutoff", 2, 0, 5);
    const bool kill = o.value_getBool("m_chkKill", false);
    const int32_t pickSlot = gather->m_dictionary->index("Trace", column, DataType::Float64);
    const int32_t ratioSlot = gather->m_dictionary->index("Trace", header, DataType::Float64);
    gather->flag_put("PickModified", false);
    const int n = gather->traceCount();
    for (int i = 0; i < n; ++i) {
        const std::shared_ptr<Trace> trace = gather->getTrace(i, false);
        trace->putHeader_Double(ratioSlot, 0);
        const double pick = trace->getHeader_Double(pickSlot);
        // A pick whose long window does not fit before it on the trace cannot be judged: it is
        // rejected only when rejecting is asked for, otherwise it stays as it is.
        if (!(pick - trace->m_initialTime0 > lta)) {
            if (kill) {
                trace->putHeader_Double(pickSlot, Picker::NoPick);
                trace->flag_put("PickModified", true);
            }
            continue;
        }
        const double dt = trace->m_sampleInterval;
        if (!(dt > 0) || !trace->m_samples)
            continue; // no sample axis to measure on
        const int32_t sample = int32_t((pick - trace->m_initialTime0) / dt);
        const int32_t staLength = int32_t(sta / dt + 0.5);
        const int32_t ltaLength = int32_t(lta / dt + 0.5);
        const float shortAverage = trace->m_samples->windowedAverage(sample, staLength);
        const float longAverage = trace->m_samples->windowedAverage(sample, ltaLength);
        if (longAverage > 1e-10f) {
            const float ratio = shortAverage / longAverage;
            trace->putHeader_Double(ratioSlot, ratio);
            if (kill && cutoff > ratio) {
                trace->putHeader_Double(pickSlot, Picker::NoPick);
                trace->flag_put("PickModified", true);
            }
        }
    }
    gather->tempPick_Add(column);
    if (m_tempPicksOn)
        addTempPicks(gather, column);
    return gather;
}

void Stream_PickerQC::appendDescription(std::vector<std::string>&)
{
}

} // namespace Velmora
