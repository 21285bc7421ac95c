/*
 * Overwrites a gather with modelled data: pick times are computed from the layer options first,
 * then each trace gets a wavelet centred on its pick plus scaled noise from a table of random
 * values. The wavelet relies on the pick header, so the order of these two stages matters. The
 * gather itself is changed and returned, and its former samples are replaced.
 */
#include "Stream/Stream_Synthetic.h"

#include "DelayTime/DelayTimeMath.h"
#include "Gather/Gather.h"
#include "Gather/Gather_Iterator.h"
#include "Gather/GatherDictionary.h"
#include "Stream/StreamRandomTable.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_Strings.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace Velmora {

namespace {

const char* const kSource = "Gather/stream_synthetic";

} // namespace

Stream_Synthetic::Stream_Synthetic(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_Synthetic", StreamItemCategory::Synthetics,
                 "Synthetic data/picks"),
      m_table(StreamRandomTable::draw())
{
}

std::shared_ptr<StreamItem> Stream_Synthetic::clone()
{
    // The table is not passed on: the clone's constructor draws one of its own.
    return std::make_shared<Stream_Synthetic>(m_shared, m_options);
}

std::shared_ptr<Gather> Stream_Synthetic::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    options_confirm(__LINE__, kSource);
    DataStore& o = *m_options;
    const double V0 = o.value_getDouble_Range("m_leV0", 3000, 500, 10000);
    const double V1 = o.value_getDouble_Range("m_leV1", 5000, 500, 15000);
    const double V2 = o.value_getDouble_Range("m_leV2", 8000, 500, 22000);
    const double V3 = o.value_getDouble_Range("m_leV3", 11000, 500, 25000);
    const double Z1 = o.value_getDouble_Range("m_leZ1", 4800, -10000, 20000);
    const double Z2 = o.value_getDouble_Range("m_leZ2", 4000, -10000, 20000);
    const double Z3 = o.value_getDouble_Range("m_leZ3", 3000, -10000, 20000);
    const int32_t NS = o.value_getInt32_Range("m_leNS", 400, 100, 2000);
    const double digi = o.value_getDouble_Range("m_leDigi", 4, 1, 8);
    const double freq = o.value_getDouble_Range("m_leFreq", 35, 10, 75);
    const double noiseMin = o.value_getDouble_Range("m_leNoiseAtMinOff", 100, 0, 2000);
    const double noiseMax = o.value_getDouble_Range("m_leNoiseAtMaxOff", 500, 0, 3000);
    const double noiseOffset = o.value_getDouble_Range("m_leNoiseMaxOff", 10000, 100, 30000);

    DelayTimeMath math;
    math.computePickTimes(gather, "Pick_User", V0, Z1, V1, Z2, V2, Z3, V3);

    std::vector<float> buffer(static_cast<size_t>(NS));
    const double* table = m_table->m_data;
    const uint64_t size = m_table->m_length;
    // The position runs on from trace to trace, so neighbouring traces get different noise, but it
    // restarts with each call, so the same item repeats its sequence for the next gather. With 400
    // samples per trace, 1,000,000 values last for 2500 traces before they repeat.
    uint64_t k = 0;
    // 3.1415 squared, as the wavelet has always been drawn.
    const double A = 9.86902225 * freq * freq;
    // Looked up after computePickTimes, which writes this column.
    const int32_t pickSlot = gather->m_dictionary->index_if_exists("Trace", "Pick_User");
    Gather_Iterator it(gather);
    while (it.next()) {
        auto trace = it.m_trace;
        // Without the column, -9999 puts the wavelet about ten seconds away, where the exponential
        // is 0, so the trace holds noise alone.
        const double P = pickSlot >= 0 ? trace->getHeader_Double(pickSlot) : -9999.0;
        // Linear in offset and not capped at the far end: with the defaults, offset 5000 gives
        // 300, and 20000 gives 900. If the far level is below the near one, the line would fall
        // under zero at large offsets, hence the floor of 0.
        const double level = std::max(0.0, (noiseMax - noiseMin) * it.m_offset / noiseOffset + noiseMin);
        for (int32_t j = 0; j < NS; ++j) {
            // Milliseconds become seconds to fit a frequency in hertz. At the pick x is 0 and the
            // wavelet peaks at 1000; at 35 Hz it crosses zero about 6.4 ms to either side, where x
            // is 0.5.
            const double t = (P - j * digi) * 0.001;
            const double x = A * t * t;
            buffer[static_cast<size_t>(j)] = static_cast<float>(1000 * (1 - 2 * x) * std::exp(-x) + level * table[k]);
            if (++k >= size)
                k = 0;
        }
        // Sample j was computed for time j * digi, so the trace's axis must start at 0 without
        // shift and step by digi, or the wavelet would not sit at its pick.
        trace->m_initialTime0 = 0;
        trace->m_timeShift = 0;
        trace->m_sampleInterval = static_cast<float>(digi);
        trace->insertArray(buffer.size(), buffer.data(), true);
    }
    return gather;
}

void Stream_Synthetic::appendDescription(std::vector<std::string>& lines)
{
    options_confirm(__LINE__, kSource);
    // Kept as the stream editor has always shown them: neither key is used by the item.
    lines.push_back("Name: " + m_options->value_get("Pick_Name", "Pick_User"));
    lines.push_back("Value: " + Tools_Strings::toStr(m_options->value_getDouble_Range("Value", -9999, -9999, 9999), 6));
}

} // namespace Velmora
