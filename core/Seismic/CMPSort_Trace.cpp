/*
 * Allocates a trace's record, taking a negative sample count as zero samples.
 */
#include "Seismic/CMPSort_Trace.h"

#include "Shared/Base/Buffer.h"

#include <algorithm>

namespace Velmora {

CMPSort_Trace::CMPSort_Trace(int32_t sampleCount)
    : m_buffer(Buffer::instance(HeaderBytes + 2 * static_cast<uint64_t>(std::max(sampleCount, 0))))
{
}

} // namespace Velmora
