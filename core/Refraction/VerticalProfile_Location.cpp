/*
 * Holds one profile's position and named sample arrays, and moves them to and from a binary
 * record. Reading checks the bytes left, the array count and each name before using them, and sets
 * m_readOk only at the very end, so an early return leaves it false. The two range methods share
 * one helper that widens the caller's bounds by the stored samples. They look a name up without
 * adding it, whereas array_get adds a missing one.
 */
#include "Refraction/VerticalProfile_Location.h"

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

#include <algorithm>

namespace Velmora {

namespace {

const char* const kFile = "Refraction/verticalprofile";

// The smallest array entry: a name of no bytes and an empty array record.
constexpr uint64_t kMinEntryBytes = 8 + 8;

// The profile's samples only: an array is never shorter than its minimum length, which can
// exceed a short profile.
void widen(const std::shared_ptr<Bounds>& range, const std::shared_ptr<Array_Float_1D>& array, double top,
           bool asDepth, int32_t samples)
{
    if (!array) {
        Errors::handle("null array", __LINE__, "Shared/array");
        return;
    }
    // An array of length 16 in a profile of 10 samples gives n = 10, so slots 10 to 15 do not
    // touch the range.
    const uint64_t n = std::min(array->length(), static_cast<uint64_t>(samples));
    for (uint64_t i = 0; i < n; ++i) {
        const double e = array->get(i);
        // With top 250 and an elevation of 240 the range gets the depth 10.
        range->expand(asDepth ? top - e : e);
    }
}

} // namespace

VerticalProfile_Location::VerticalProfile_Location(double x, double y, double z, int sampleCount)
    : m_x(x), m_y(y), m_z(z), m_sampleCount(std::max(sampleCount, 0)), m_readOk(true)
{
}

VerticalProfile_Location::VerticalProfile_Location(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null", __LINE__, kFile);
        return;
    }
    // The fixed head takes 40 bytes: magic and version 8, three coordinates 24, sample count and
    // array count 8.
    if (record_bytesLeft(*buffer) < 8 + 3 * 8 + 8) {
        Errors::handle("record ends early", __LINE__, kFile);
        return;
    }
    const int32_t magic = buffer->getInt32();
    const int32_t version = buffer->getInt32();
    // Records carry no length: after a bad one nothing further can be found, so the collection
    // reader stops here instead of ending the process.
    if (magic != Magic) {
        Errors::handle("magic != 100987", __LINE__, kFile);
        Errors::printLine("VerticalProfile_Location  magic " + std::to_string(magic));
        return;
    }
    if (version != Version) {
        Errors::handle("version", __LINE__, kFile);
        Errors::printLine("VerticalProfile_Location ERROR  magic 100987 version " + std::to_string(version));
        return;
    }
    m_x = buffer->getDouble();
    m_y = buffer->getDouble();
    m_z = buffer->getDouble();
    // A negative stored count becomes 0, since array_get casts it to an unsigned length, where -1
    // would turn huge.
    m_sampleCount = std::max(buffer->getInt32(), 0);
    const int32_t count = buffer->getInt32();
    if (!record_fits(*buffer, count, kMinEntryBytes)) {
        Errors::handle("bad count", __LINE__, kFile);
        return;
    }
    for (int32_t i = 0; i < count; ++i) {
        int64_t length = 0;
        // The length is checked at the cursor before getStdString uses it. After a bad name the
        // arrays already read stay in the map.
        if (record_stringField(*buffer, buffer->m_position, length) != RecordField::Fits) {
            Errors::handle("bad name", __LINE__, kFile);
            return;
        }
        const std::string name = buffer->getStdString();
        // A name that occurs twice keeps the later array.
        m_arrays[name] = Array_Float_1D::instance(buffer);
    }
    m_readOk = true;
}

// The order of fields must match the reading constructor. The map is walked in name order, so
// equal content is written in the same order whatever the order of insertion.
void VerticalProfile_Location::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null", __LINE__, kFile);
        return;
    }
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putDouble(m_x);
    buffer->putDouble(m_y);
    buffer->putDouble(m_z);
    buffer->putInt32(m_sampleCount);
    buffer->putInt32(static_cast<int32_t>(m_arrays.size()));
    for (const auto& [name, array] : m_arrays) {
        buffer->putStdString(name);
        array->serialize(buffer);
    }
}

std::shared_ptr<Array_Float_1D> VerticalProfile_Location::array_get(const std::string& name)
{
    // The lookup inserts a null entry for a new name, which is filled through the reference.
    auto& entry = m_arrays[name];
    if (!entry)
        entry = Array_Float_1D::instance(static_cast<uint64_t>(m_sampleCount));
    return entry;
}

void VerticalProfile_Location::range_vert(const std::shared_ptr<Bounds>& range, bool asDepth)
{
    const auto found = m_arrays.find("Elevation");
    if (!range || found == m_arrays.end())
        return;
    widen(range, found->second, m_z, asDepth, m_sampleCount);
}

void VerticalProfile_Location::range_horz(const std::shared_ptr<Bounds>& range, const std::string& name)
{
    const auto found = m_arrays.find(name);
    if (!range || found == m_arrays.end())
        return;
    widen(range, found->second, 0, false, m_sampleCount);
}

} // namespace Velmora
