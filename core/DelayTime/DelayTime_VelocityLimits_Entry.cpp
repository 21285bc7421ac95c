/*
 * Reads and writes one entry as a 16-bit flag and two doubles, 2 + 8 + 8 = 18 bytes, a size and
 * order that must stay in step with RecordBytes.
 */
#include "DelayTime/DelayTime_VelocityLimits_Entry.h"

#include "Shared/Base/Buffer.h"

namespace Velmora {

DelayTime_VelocityLimits_Entry::DelayTime_VelocityLimits_Entry(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    Apply = buffer->getInt16() != 0;
    Minimum = buffer->getDouble();
    Maximum = buffer->getDouble();
}

void DelayTime_VelocityLimits_Entry::serialize(const std::shared_ptr<Buffer>& buffer) const
{
    if (!buffer)
        return;
    buffer->putInt16(Apply ? 1 : 0);
    buffer->putDouble(Minimum);
    buffer->putDouble(Maximum);
}

} // namespace Velmora
