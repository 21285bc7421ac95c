#pragma once

#include "Gather/Gather.h"
#include "Gather/Trace.h"

namespace Velmora {

// The trace walk of the items that change samples one trace at a time: every trace of the gather
// in order whose sample array exists, handed to step.
template <class Step> void forEachTraceWithSamples(Gather& gather, Step&& step)
{
    const int n = gather.traceCount();
    for (int i = 0; i < n; ++i) {
        auto trace = gather.getTrace(i, false);
        if (trace->m_samples)
            step(*trace);
    }
}

} // namespace Velmora
