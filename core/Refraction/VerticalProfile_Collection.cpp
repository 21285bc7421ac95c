/*
 * Holds a named list of vertical profiles that share one sample count and interval, and keeps it
 * in a file. Opening by path reads the whole file into memory, and changes reach the disk only
 * through save. The reader and save must agree on the order of the fields, and each profile reads
 * and writes its own part of the same buffer. Lookups go through the list one by one.
 */
#include "Refraction/VerticalProfile_Collection.h"

#include "Refraction/VerticalProfile_Location.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {

const char* const kFile = "Refraction/verticalprofile";

// The smallest profile record: header, position, sample and array counts.
constexpr uint64_t kMinProfileBytes = 8 + 24 + 8;

} // namespace

// Reads no file; the path is only remembered for save. A negative sample count is taken as 0.
VerticalProfile_Collection::VerticalProfile_Collection(const std::string& name, const std::string& path,
                                                       int sampleCount, double sampleInterval)
    : m_name(name), m_path(path), m_sampleCount(std::max(sampleCount, 0)), m_sampleInterval(sampleInterval)
{
}

// The head is read into locals and taken over only once the count has passed, so a refused file
// leaves a collection without profiles that knows only its path.
VerticalProfile_Collection::VerticalProfile_Collection(const std::string& path) : m_path(path)
{
    auto buffer = QuandorFileSystem::singleton().buffer_read_file(path);
    if (!buffer) {
        Errors::handle("Null", __LINE__, kFile);
        return;
    }
    buffer->m_position = 0;
    // Eight bytes cover magic and version, so the version can be read below without another check.
    if (record_bytesLeft(*buffer) < 8 || buffer->getInt32() != Magic) {
        Errors::handle("magic != 1004487", __LINE__, kFile);
        return;
    }
    if (buffer->getInt32() != Version) {
        Errors::handle("version", __LINE__, kFile);
        return;
    }
    int64_t length = 0;
    // The name has a variable length, so its extent is checked before the string is read.
    if (record_stringField(*buffer, buffer->m_position, length) != RecordField::Fits) {
        Errors::handle("bad name", __LINE__, kFile);
        return;
    }
    const std::string name = buffer->getStdString();
    // Sample count 4, interval 8 and profile count 4.
    if (record_bytesLeft(*buffer) < 16) {
        Errors::handle("record ends early", __LINE__, kFile);
        return;
    }
    const int32_t sampleCount = buffer->getInt32();
    const double interval = buffer->getDouble();
    const int32_t count = buffer->getInt32();
    // A profile takes at least 40 bytes, so a count of 3 needs 120 bytes left.
    if (!record_fits(*buffer, count, kMinProfileBytes)) {
        Errors::handle("bad count", __LINE__, kFile);
        return;
    }
    m_name = name;
    m_sampleCount = std::max(sampleCount, 0);
    m_sampleInterval = interval;
    // Profiles read before a bad one are kept and stay usable.
    for (int32_t i = 0; i < count; ++i) {
        auto location = std::make_shared<VerticalProfile_Location>(buffer);
        if (!location->m_readOk)
            break; // reported; what follows cannot be found
        m_locations.push_back(location);
    }
}

VerticalProfile_Collection::~VerticalProfile_Collection() = default;

// Does not look for an existing profile: two calls with the same position give two profiles.
std::shared_ptr<VerticalProfile_Location> VerticalProfile_Collection::add(double x, double y, double z)
{
    auto location = std::make_shared<VerticalProfile_Location>(x, y, z, m_sampleCount);
    m_locations.push_back(location);
    return location;
}

// Compares horizontal distance only, height plays no part. The result is null for an empty
// collection, and on a tie the earlier profile wins.
std::shared_ptr<VerticalProfile_Location> VerticalProfile_Collection::nearest(double x, double y)
{
    std::shared_ptr<VerticalProfile_Location> best;
    // A squared bound, so profiles 1e15 or more away are not found.
    double bound = 1e30;
    for (const auto& location : m_locations) {
        const double dx = location->m_x - x;
        const double dy = location->m_y - y;
        const double d2 = dx * dx + dy * dy;
        if (d2 < bound) {
            bound = d2;
            best = location;
            // Written to each profile that was the best so far, not just the one returned. With
            // distances 50, 30 and 40 the first keeps 50, the second gets 30 and the third is left
            // as it was.
            best->m_distance = std::sqrt(d2);
        }
    }
    return best;
}

// Writes the fields in the order the path constructor reads them, the count just before the
// profiles it announces.
void VerticalProfile_Collection::save()
{
    auto buffer = Buffer::instance(1000);
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putStdString(m_name);
    buffer->putInt32(m_sampleCount);
    buffer->putDouble(m_sampleInterval);
    buffer->putInt32(static_cast<int32_t>(m_locations.size()));
    for (const auto& location : m_locations)
        location->serialize(buffer);
    QuandorFileSystem::singleton().buffer_save(m_path, buffer, false);
}

} // namespace Velmora
