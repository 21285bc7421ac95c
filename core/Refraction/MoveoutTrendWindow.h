#pragma once

#include <functional>
#include <memory>

namespace Velmora {

class Gather;
class Gather_Iterator;

// The window cutting that both moveout trends share: every trace of the gather becomes
// sampleCount samples at windowStart + i·sampleInterval around its trend time (given by
// trendTime for the iterator's trace), its "Trace" pick headers moved into the window frame.
void moveoutTrend_windowGather(const std::shared_ptr<Gather>& gather, double windowStart, double sampleInterval,
                               int sampleCount, const std::function<double(Gather_Iterator&)>& trendTime,
                               const char* source);

} // namespace Velmora
