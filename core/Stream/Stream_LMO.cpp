/*
 * Shifts traces in time in proportion to a distance header, in two passes. The first turns
 * distances into times, stores them with the velocity in the trace headers and sums them; the
 * second moves the traces, because the mean that may be taken off is known only after the first. A
 * gather without traces or without the chosen distance header comes back unchanged, its moveout
 * flag included.
 */
#include "Stream/Stream_LMO.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/Tools_Strings.h"

#include <utility>

namespace Velmora {

Stream_LMO::Stream_LMO(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_LMO", StreamItemCategory::Moveout,
                 "LMO - linear moveout")
{
}

std::shared_ptr<StreamItem> Stream_LMO::clone()
{
    return std::make_shared<Stream_LMO>(m_shared, m_options);
}

namespace {

double velocityOption(DataStore& options)
{
    // Shared by process and appendDescription, so the described velocity has the same default and
    // range as the one applied.
    return options.value_getDouble_Range("Velocity", 4000, 100, 40000);
}

} // namespace

std::shared_ptr<Gather> Stream_LMO::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    const int n = gather->traceCount();
    if (n <= 0)
        return gather;
    const bool useDistance = m_options->value_getBool("m_chkUseDistance", false);
    const bool zeroMean = m_options->value_getBool("m_chkZeroMean", false);
    const double velocity = velocityOption(*m_options);
    GatherDictionary& d = *gather->m_dictionary;
    // "Distance" needs both the option and the header; if either is absent, "Offset" is used.
    const char* distance = useDistance && d.exists("Trace", "Distance") ? "Distance" : "Offset";
    if (!d.exists("Trace", distance))
        return gather;
    const int32_t distanceSlot = d.index("Trace", distance, DataType::Float64);
    const int32_t velocitySlot = d.index("Trace", "Velocity", DataType::Float64);
    const int32_t trendVelocitySlot = d.index("Trace", "Trend_Velocity", DataType::Float64);
    const int32_t trendTimeSlot = d.index("Trace", "Trend_Time", DataType::Float64);
    std::vector<double> times(size_t(n), Gather::Missing);
    double sum = 0;
    int counted = 0;
    for (int i = 0; i < n; ++i) {
        const std::shared_ptr<Trace> trace = gather->getTrace(i, false);
        const double value = trace->getHeader_Double(distanceSlot);
        trace->putHeader_Double(velocitySlot, velocity);
        trace->putHeader_Double(trendVelocitySlot, velocity);
        // A distance of -9999 is no distance: such a trace is neither timed nor moved.
        if (value == Gather::Missing) {
            trace->putHeader_Double(trendTimeSlot, Gather::Missing);
            continue;
        }
        // A distance of 2000 at velocity 4000 gives 500 ms.
        times[size_t(i)] = value * 1000.0 / velocity;
        // The header keeps the full time, also when the mean is later taken off the shift.
        trace->putHeader_Double(trendTimeSlot, times[size_t(i)]);
        sum += times[size_t(i)];
        ++counted;
    }
    // Divides by the traces that had a distance, not by n, so the others do not pull the mean
    // down.
    const double mean = zeroMean && counted > 0 ? sum / counted : 0.0;
    // With times 500 and 1000 and the mean of 750 taken off, the shifts are +250 and -250; without
    // it they are -500 and -1000.
    for (int i = 0; i < n; ++i)
        if (times[size_t(i)] != Gather::Missing)
            gather->getTrace(i, false)->shiftTime0(float(-(times[size_t(i)] - mean)));
    gather->m_moveoutFlags[0] = true;
    return gather;
}

void Stream_LMO::appendDescription(std::vector<std::string>& lines)
{
    lines.push_back("Velocity " + Tools_Strings::toStr(velocityOption(*m_options), 6));
}

} // namespace Velmora
