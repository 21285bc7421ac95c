/*
 * Replaces the time spent in the water below a source or receiver by a negative correction,
 * computed per trace from water depth, its own depth and the water velocity. The plain rule takes
 * the vertical water time; the ray-path rule shortens it for a slanted ray into the first
 * refractor. The header is zeroed before the columns, method and velocity are tested, so a refused
 * call leaves zeros.
 */
#include "DelayTime/Tools_WaterBottomCorrection.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {
const char* const kFile = "DelayTime/tools_waterbottomcorrection";
}

void Tools_WaterBottomCorrection::compute(const std::shared_ptr<Gather>& gather, int32_t method,
                                          const std::string& table, double vw)
{
    if (!gather)
        return;
    Tools_Gather::setHeader_Double(gather, table, "Correction_WaterBottom", 0);
    auto& d = *gather->m_dictionary;
    const int32_t depth = d.index_if_exists(table, "Depth");
    const int32_t waterDepth = d.index_if_exists(table, "WaterDepth");
    if (depth < 0 || method == WaterBottomCorrection_None || waterDepth < 0)
        return;
    if (!(vw > 0)) {
        Errors::handle("water velocity " + std::to_string(vw) + " not above 0", __LINE__, kFile);
        return;
    }
    const int32_t velocity = d.index_if_exists(table, "Velocity_1");
    // The ray path needs a refractor velocity, so without that column the vertical travel time is
    // used instead.
    if (method != WaterBottomCorrection_TravelTime)
        method = velocity >= 0 ? WaterBottomCorrection_Raypath : WaterBottomCorrection_TravelTime;
    const int32_t out = d.index(table, "Correction_WaterBottom", DataType::Float64);
    const int count = gather->traceCount();
    for (int i = 0; i < count; ++i) {
        auto trace = gather->getTrace(i, false);
        const double wd = trace->getHeader_Double(waterDepth);
        const double z = std::max(0.0, trace->getHeader_Double(depth));
        double correction = 0;
        if (wd >= 1 && wd > z) {
            const double delta = 1000 * (wd - z);
            if (method == WaterBottomCorrection_TravelTime) {
                correction = -delta / vw;
            } else {
                // At least 1.1 times vw keeps the root real and above 0 when the refractor
                // velocity is missing or too low. With vw 1500, v 3000 and 20 of water below the
                // point, the result is about -11.5 ms, against -13.3 ms for the vertical rule.
                const double v = std::max(1.1 * vw, trace->getHeader_Double(velocity));
                correction = -delta * std::sqrt(v * v - vw * vw) / (v * vw);
            }
        }
        trace->putHeader_Double(out, correction);
    }
}

} // namespace Velmora
