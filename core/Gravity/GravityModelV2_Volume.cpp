/*
 * Reads and writes a named stack of 2-D arrays as one record, with the arrays in layer order from
 * index 0. The reading constructor checks the head, the name, the layer count and the magic ahead
 * of each array, and stops at the first mismatch. serialize must put the fields in the order in
 * which that constructor takes them.
 */
#include "Gravity/GravityModelV2_Volume.h"

#include "Gravity/gravity_folder.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

namespace Velmora {

namespace {

const char* const kSource = "Gravity/gravitymodelv2";

} // namespace

GravityModelV2_Volume::GravityModelV2_Volume(const std::string& name) : m_name(name) {}

GravityModelV2_Volume::GravityModelV2_Volume(const std::shared_ptr<Buffer>& buffer)
{
    // Cleared first, so that each early return below leaves it false.
    m_readOk = false;
    if (!buffer)
        return;
    Buffer& b = *buffer;
    if (!gravity_readHead(b, Magic, Version, kSource) || !gravity_readString(b, m_name, "bad name", kSource))
        return;
    // Every layer record holds at least its magic and two sizes.
    const int32_t count = record_bytesLeft(b) < 4 ? -1 : b.getInt32();
    // A count of -1 stands for too few bytes to hold one, so a truncated record and a negative
    // count share one error.
    if (count < 0 || !record_fits(b, count, 12)) {
        Errors::handle("bad count", __LINE__, kSource);
        return;
    }
    for (int32_t k = 0; k < count; ++k) {
        if (!gravity_nextIs(b, Array_Double_2D::Magic)) {
            Errors::handle("bad layer", __LINE__, kSource);
            return;
        }
        m_layers.push_back(Array_Double_2D::instance(buffer));
    }
    m_readOk = true;
}

void GravityModelV2_Volume::serialize(const std::shared_ptr<Buffer>& buffer) const
{
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putStdString(m_name);
    buffer->putInt32(static_cast<int32_t>(m_layers.size()));
    for (const auto& layer : m_layers)
        layer->serialize(buffer);
}

} // namespace Velmora
