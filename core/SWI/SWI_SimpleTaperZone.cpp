/*
 * Reads and writes a taper zone as a fixed record, opened by a version that decides whether the
 * rest is read.
 */
#include "SWI/SWI_SimpleTaperZone.h"

#include "Shared/Base/Buffer.h"

namespace Velmora {

SWI_SimpleTaperZone::SWI_SimpleTaperZone(const std::shared_ptr<Buffer>& buffer)
{
    // A null buffer also makes the zone invalid. After a wrong version the cursor stands 4 bytes
    // on, not RecordBytes.
    if (!buffer || buffer->getInt32() != Version) {
        Valid = false;
        return;
    }
    ShotID = buffer->getInt64();
    FastVelocity = buffer->getDouble();
    FastTime = buffer->getDouble();
    SlowVelocity = buffer->getDouble();
    SlowTime = buffer->getDouble();
}

void SWI_SimpleTaperZone::serialize(const std::shared_ptr<Buffer>& buffer) const
{
    buffer->putInt32(Version);
    buffer->putInt64(ShotID);
    buffer->putDouble(FastVelocity);
    buffer->putDouble(FastTime);
    buffer->putDouble(SlowVelocity);
    buffer->putDouble(SlowTime);
}

} // namespace Velmora
