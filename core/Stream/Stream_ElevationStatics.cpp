/*
 * Shifts the traces in time to make up for shot and station elevations relative to a flat datum.
 * process computes a static for the whole gather first and applies the shifts in a second loop,
 * since the mean to be removed is known only after the first. Only the start times are handed a
 * shift through shiftTime0; the code here does not touch the samples. The gather is changed in
 * place, and it is returned as it came when it is empty or there is no shared data.
 */
#include "Stream/Stream_ElevationStatics.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Stream/StreamSharedData.h"

#include <utility>

namespace Velmora {

Stream_ElevationStatics::Stream_ElevationStatics(std::shared_ptr<StreamSharedData> shared,
                                                 std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_ElevationStatics", StreamItemCategory::Time,
                 "Apply elevation statics")
{
}

std::shared_ptr<Stream_ElevationStatics> Stream_ElevationStatics::instance(std::shared_ptr<StreamSharedData> shared,
                                                                           std::shared_ptr<DataStore> options)
{
    return std::make_shared<Stream_ElevationStatics>(std::move(shared), std::move(options));
}

std::shared_ptr<StreamItem> Stream_ElevationStatics::clone()
{
    return std::make_shared<Stream_ElevationStatics>(m_shared, m_options);
}

std::shared_ptr<Gather> Stream_ElevationStatics::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    const int n = gather->traceCount();
    if (!m_shared || n <= 0)
        return gather;
    const bool zeroMean = m_options->value_getBool("m_chk_zero_mean", true);
    const bool useShot = m_options->value_getBool("m_chk_shot", true);
    const bool useStation = m_options->value_getBool("m_chk_station", true);
    const double datum = m_options->value_getDouble_Range("m_le_datum", 0, -100000, 100000);
    const double velocity = m_options->value_getDouble_Range("m_le_velocity", 3000, 100, 100000);
    const int32_t shotSlot = gather->m_dictionary->index_if_exists("Shot", "Elevation");
    const int32_t stationSlot = gather->m_dictionary->index_if_exists("Station", "Elevation");
    // A term that is switched off, or whose elevation column does not exist (negative slot),
    // counts as zero, so the other term still applies.
    const auto term = [&](Trace& trace, bool use, int32_t slot) {
        if (!use || slot < 0)
            return 0.0;
        const double elevation = trace.getHeader_Double(slot);
        // The factor 1000 turns seconds into milliseconds. Datum 0, elevation 300 and velocity
        // 3000 give 1000 * (0 - 300) / 3000 = -100 ms.
        return elevation == Gather::Missing ? 0.0 : 1000.0 * (datum - elevation) / velocity;
    };
    std::vector<double> statics(size_t(n), 0.0);
    double sum = 0;
    for (int i = 0; i < n; ++i) {
        Trace& trace = *gather->getTrace(i, false);
        statics[size_t(i)] = term(trace, useShot, shotSlot) + term(trace, useStation, stationSlot);
        sum += statics[size_t(i)];
    }
    // The mean runs over all n traces, including those whose static is 0 for want of an elevation,
    // and those are shifted too: statics of -100 and 0 have the mean -50 and become -50 and +50.
    const double mean = zeroMean ? sum / n : 0.0;
    for (int i = 0; i < n; ++i)
        gather->getTrace(i, false)->shiftTime0(float(statics[size_t(i)] - mean));
    return gather;
}

void Stream_ElevationStatics::appendDescription(std::vector<std::string>&)
{
}

} // namespace Velmora
