/*
 * Reads, writes and copies one observation as a fixed record of 32 bytes. The reader checks
 * length, magic, version and azimuth in turn and takes the values over only when all have passed,
 * which m_readOk tells the caller. Copying runs through the same record, so it obeys the same
 * checks.
 */
#include "Refraction/MoveoutTrend_Azimuth_Entry.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

#include <cmath>

namespace Velmora {

namespace {
const char* const kFile = "Refraction/moveouttrend_azimuth";
}

MoveoutTrend_Azimuth_Entry::MoveoutTrend_Azimuth_Entry() = default;

MoveoutTrend_Azimuth_Entry::MoveoutTrend_Azimuth_Entry(const std::shared_ptr<Buffer>& buffer)
{
    // Set to true only at the very end, so each early return leaves it false.
    m_readOk = false;
    // Two 4-byte integers and three 8-byte numbers make 32.
    if (!buffer || record_bytesLeft(*buffer) < 32) {
        Errors::handle("Magic", __LINE__, kFile);
        return;
    }
    const int32_t magic = buffer->getInt32();
    const int32_t version = buffer->getInt32();
    if (magic != Magic) {
        Errors::handle("Magic", __LINE__, kFile);
        return;
    }
    if (version != Version) {
        Errors::handle("Bad version", __LINE__, kFile);
        return;
    }
    // Held in locals first, so that a refused azimuth leaves the fields at zero.
    const double offset = buffer->getDouble();
    const double time = buffer->getDouble();
    const double azimuth = buffer->getDouble();
    // An azimuth that is no number has no direction; the plots could not place it.
    if (!std::isfinite(azimuth)) {
        Errors::handle("bad azimuth", __LINE__, kFile);
        return;
    }
    m_offset = offset;
    m_time = time;
    m_azimuth = azimuth;
    m_readOk = true;
}

void MoveoutTrend_Azimuth_Entry::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putDouble(m_offset);
    buffer->putDouble(m_time);
    buffer->putDouble(m_azimuth);
}

// The plot position is not copied and starts out unset again. An entry whose azimuth is not finite
// comes back all zero with m_readOk false.
std::shared_ptr<MoveoutTrend_Azimuth_Entry> MoveoutTrend_Azimuth_Entry::clone()
{
    auto buffer = Buffer::instance(100);
    serialize(buffer);
    buffer->m_position = 0;
    return std::make_shared<MoveoutTrend_Azimuth_Entry>(buffer);
}

} // namespace Velmora
