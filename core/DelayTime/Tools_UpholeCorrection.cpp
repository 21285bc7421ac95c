/*
 * Turns the depth of a buried source or receiver into a time, trace by trace, within one pass over
 * the gather. The ray-path rule runs when depth, first delay time and first velocity are all
 * present and the uphole-time method was not asked for; otherwise the recorded uphole time is
 * used, if there is one. The header is zeroed first, so every early return leaves a defined value.
 */
#include "DelayTime/Tools_UpholeCorrection.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

void Tools_UpholeCorrection::compute(const std::shared_ptr<Gather>& gather, int32_t method, const std::string& table)
{
    if (!gather)
        return;
    Tools_Gather::setHeader_Double(gather, table, "Correction_Uphole", 0);
    if (method == UpholeCorrection_None)
        return;
    auto& d = *gather->m_dictionary;
    const int32_t out = d.index(table, "Correction_Uphole", DataType::Float64);
    const int32_t depth = d.index_if_exists(table, "Depth");
    const int32_t delay = d.index_if_exists(table, "DelayTime_1");
    const int32_t velocity = d.index_if_exists(table, "Velocity_1");
    const int32_t uphole = d.index_if_exists(table, "Uphole");
    const int count = gather->traceCount();
    if (depth >= 0 && delay >= 0 && method != UpholeCorrection_UpholeTime && velocity >= 0) {
        for (int i = 0; i < count; ++i) {
            auto trace = gather->getTrace(i, false);
            const double z = trace->getHeader_Double(depth);
            const double vr = trace->getHeader_Double(velocity);
            double correction = 0;
            if (!(vr > 0)) {
                // Without a refractor velocity the ray path is unknown: the uphole-time rule holds.
                correction = uphole >= 0 ? std::max(0.0, trace->getHeader_Double(uphole)) : 0.0;
            } else if (z >= 1) {
                // The layer above the refractor is taken to have half its velocity, which keeps
                // the root below real. With vr 2000 and a delay of 20 ms, vw is 1000 and the layer
                // thickness h is about 23.1.
                const double vw = 0.5 * vr;
                const double ts = std::max(trace->getHeader_Double(delay), 2.0);
                const double h = vr * vw * (ts / 1000) / std::sqrt(vr * vr - vw * vw);
                if (z >= h) {
                    correction = ts;
                } else {
                    const double theta = std::asin(vw / vr);
                    // Slant time up through the layer less the time saved along the refractor.
                    // With vr 2000 and z 10 this gives about 8.7 ms, and at z = h it equals ts, so
                    // the two branches meet without a step.
                    correction = std::max(0.0, 1000 * (z / (vw * std::cos(theta)) - z * std::tan(theta) / vr));
                }
            }
            trace->putHeader_Double(out, correction);
        }
        return;
    }
    if (uphole < 0)
        return;
    for (int i = 0; i < count; ++i) {
        auto trace = gather->getTrace(i, false);
        trace->putHeader_Double(out, std::max(0.0, trace->getHeader_Double(uphole)));
    }
}

} // namespace Velmora
