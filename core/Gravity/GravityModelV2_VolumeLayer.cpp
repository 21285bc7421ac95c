/*
 * Holds one layer record, made up of three doubles, a count and three equally sized arrays, and
 * moves it to and from a buffer. The reading constructor fills the members directly and in record
 * order, so a failure part way keeps what came before it.
 */
#include "Gravity/GravityModelV2_VolumeLayer.h"

#include "Gravity/gravity_folder.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

#include <algorithm>

namespace Velmora {

namespace {

const char* const kSource = "Gravity/gravitymodelv2";

} // namespace

// Sizes below 1 are raised to 1: nx = 0 and ny = 5 give three 1 × 5 arrays.
GravityModelV2_VolumeLayer::GravityModelV2_VolumeLayer(int nx, int ny, double a, double b, double c, int n)
    : m_value1(c), m_value2(a), m_value3(b), m_count(n),
      m_array1(Array_Double_2D::instance(std::max(nx, 1), std::max(ny, 1))),
      m_array2(Array_Double_2D::instance(std::max(nx, 1), std::max(ny, 1))),
      m_array3(Array_Double_2D::instance(std::max(nx, 1), std::max(ny, 1)))
{
}

GravityModelV2_VolumeLayer::GravityModelV2_VolumeLayer(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    Buffer& b = *buffer;
    if (!gravity_readHead(b, Magic, Version, kSource))
        return;
    // Three 8-byte doubles and a 4-byte count make 28 bytes, checked once for the four reads that
    // follow.
    if (record_bytesLeft(b) < 28) {
        Errors::handle("bad layer header", __LINE__, kSource);
        return;
    }
    m_value1 = b.getDouble();
    m_value2 = b.getDouble();
    m_value3 = b.getDouble();
    m_count = b.getInt32();
    // If the second array is missing, m_array1 is already set while m_array2 and m_array3 stay
    // null.
    for (auto* array : {&m_array1, &m_array2, &m_array3}) {
        if (!gravity_nextIs(b, Array_Double_2D::Magic)) {
            Errors::handle("bad layer array", __LINE__, kSource);
            return;
        }
        *array = Array_Double_2D::instance(buffer);
    }
}

// All three arrays must be set, as they are dereferenced without a check.
void GravityModelV2_VolumeLayer::serialize(const std::shared_ptr<Buffer>& buffer) const
{
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putDouble(m_value1);
    buffer->putDouble(m_value2);
    buffer->putDouble(m_value3);
    buffer->putInt32(m_count);
    m_array1->serialize(buffer);
    m_array2->serialize(buffer);
    m_array3->serialize(buffer);
}

} // namespace Velmora
