/*
 * Counts traces per offset bin and stores the counts as a binary record. A raw offset goes through
 * key, which bins both components and leaves them in m_lastX and m_lastY; append then counts that
 * pair, and the staging manager reads the two fields to choose a column. Merging and deserializing
 * update the index range, while counting a single offset does not. serialize and deserialize must
 * keep the same field order and sizes, and save and read add the file access around them.
 */
#include "Seismic/DeltaX_DeltaY_Sort_Map.h"

#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"

#include <algorithm>
#include <climits>
#include <cmath>

namespace Velmora {

namespace {
const char* const kSource = "Seismic/deltax_deltay_sort";

// A double as int32, truncated toward zero; NaN gives 0 and values beyond the range clamp.
int32_t clampedInt32(double v)
{
    // NaN has to be tested first, because it fails both range comparisons and would reach the
    // cast, where converting it is undefined behaviour.
    if (std::isnan(v))
        return 0;
    if (v >= static_cast<double>(INT32_MAX))
        return INT32_MAX;
    if (v <= static_cast<double>(INT32_MIN))
        return INT32_MIN;
    return static_cast<int32_t>(v);
}
} // namespace

DeltaX_DeltaY_Sort_Map::DeltaX_DeltaY_Sort_Map(int32_t binSize) : m_binSize(binSize) {}

std::shared_ptr<DeltaX_DeltaY_Sort_Map> DeltaX_DeltaY_Sort_Map::instance(int32_t binSize)
{
    return std::make_shared<DeltaX_DeltaY_Sort_Map>(binSize);
}

// Negative offsets are mirrored, rounded and mirrored back, so bins lie symmetrically about zero.
// With a bin size of 100, 149 gives 1, 150 gives 2, -150 gives -2 and -49 gives 0. A NaN offset
// takes the second path and ends in bin 0.
int32_t DeltaX_DeltaY_Sort_Map::binIndex(double d, int32_t binSize)
{
    // A bin size below 1 would divide by zero or flip the plane.
    const double s = binSize < 1 ? 1.0 : static_cast<double>(binSize);
    if (d >= 0)
        return clampedInt32(std::trunc(d / s + 0.5));
    return clampedInt32(-std::trunc(-d / s + 0.5));
}

int64_t DeltaX_DeltaY_Sort_Map::key(int32_t ix, int32_t iy)
{
    // The casts through uint32_t stop a negative index from extending its sign into the other
    // half. For ix -1 and iy 2 the low half is 0xFFFFFFFF and the key is 0x2FFFFFFFF.
    const uint64_t high = static_cast<uint64_t>(static_cast<uint32_t>(iy)) << 32;
    const uint64_t low = static_cast<uint64_t>(static_cast<uint32_t>(ix));
    return static_cast<int64_t>(high | low);
}

int64_t DeltaX_DeltaY_Sort_Map::key(double dx, double dy)
{
    m_lastX = binIndex(dx, m_binSize);
    m_lastY = binIndex(dy, m_binSize);
    return key(m_lastX, m_lastY);
}

void DeltaX_DeltaY_Sort_Map::append(double dx, double dy)
{
    // Called for its side effect on m_lastX and m_lastY; the packed key is not needed, as the map
    // is indexed by the pair. A new bin starts at 0 before the increment.
    key(dx, dy);
    ++m_map[{m_lastX, m_lastY}];
}

void DeltaX_DeltaY_Sort_Map::append(const std::shared_ptr<DeltaX_DeltaY_Sort_Map>& other)
{
    // With different bin sizes the same index pair means different offsets, so such maps are not
    // merged. Merging a map with itself would double its counts.
    if (!other || other->m_binSize != m_binSize || other.get() == this)
        return;
    for (const auto& [bin, count] : other->m_map)
        m_map[bin] += count;
    // The range is rebuilt from all merged bins, since counting single offsets does not maintain
    // it. If both maps are empty, these starting values stay and the minimum is above the maximum.
    int32_t minX = 10000000, maxX = -10000000, minY = 10000000, maxY = -10000000;
    for (const auto& entry : m_map) {
        minX = std::min(minX, entry.first.first);
        maxX = std::max(maxX, entry.first.first);
        minY = std::min(minY, entry.first.second);
        maxY = std::max(maxY, entry.first.second);
    }
    m_minX = minX;
    m_maxX = maxX;
    m_minY = minY;
    m_maxY = maxY;
}

void DeltaX_DeltaY_Sort_Map::boundsX(const std::shared_ptr<Bounds>& bounds)
{
    if (!bounds)
        return;
    for (const auto& entry : m_map) {
        // The bounds reach one full bin to each side of the bin centre: ix 2 with size 100 expands
        // them to 300 and 100. The 64-bit index keeps ix + 1 from overflowing at a clamped
        // INT32_MAX. An empty map leaves the bounds unchanged.
        const int64_t ix = entry.first.first;
        bounds->expand(static_cast<double>((ix + 1) * m_binSize));
        bounds->expand(static_cast<double>((ix - 1) * m_binSize));
    }
}

void DeltaX_DeltaY_Sort_Map::boundsY(const std::shared_ptr<Bounds>& bounds)
{
    if (!bounds)
        return;
    for (const auto& entry : m_map) {
        const int64_t iy = entry.first.second;
        bounds->expand(static_cast<double>((iy + 1) * m_binSize));
        bounds->expand(static_cast<double>((iy - 1) * m_binSize));
    }
}

void DeltaX_DeltaY_Sort_Map::boundsC(const std::shared_ptr<Bounds>& bounds)
{
    if (!bounds)
        return;
    for (const auto& entry : m_map)
        bounds->expand(static_cast<double>(entry.second));
}

void DeltaX_DeltaY_Sort_Map::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("NULL", __LINE__, kSource);
        return;
    }
    // The header takes 4 + 4 + 8 + 4 = 20 bytes, with the bin size stored as a double, and each
    // bin adds 4 + 4 + 8 = 16. deserialize checks against these sizes.
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putDouble(static_cast<double>(m_binSize));
    buffer->putInt32(static_cast<int32_t>(m_map.size()));
    for (const auto& [bin, count] : m_map) {
        buffer->putInt32(bin.first);
        buffer->putInt32(bin.second);
        buffer->putInt64(count);
    }
}

bool DeltaX_DeltaY_Sort_Map::deserialize(const std::shared_ptr<Buffer>& buffer)
{
    // Old contents go before any check, so a rejected record leaves an empty map. The bin size is
    // replaced only once the count has been accepted.
    m_map.clear();
    m_minX = m_maxX = m_minY = m_maxY = 0;
    if (!buffer) {
        Errors::handle("NULL", __LINE__, kSource);
        return false;
    }
    if (record_bytesLeft(*buffer) < 20) {
        Errors::handle("Bad magic", __LINE__, kSource);
        return false;
    }
    if (buffer->getInt32() != Magic) {
        Errors::handle("Bad magic", __LINE__, kSource);
        return false;
    }
    if (buffer->getInt32() != Version) {
        Errors::handle("Version?)", __LINE__, kSource);
        return false;
    }
    const double binSize = buffer->getDouble();
    const int32_t n = buffer->getInt32();
    // The count comes from the record, so it is checked against the bytes left before the loop
    // reads 16 bytes for each bin.
    if (!record_fits(*buffer, n, 16)) {
        Errors::handle("bad count", __LINE__, kSource);
        return false;
    }
    m_binSize = clampedInt32(binSize);
    for (int32_t i = 0; i < n; ++i) {
        const int32_t ix = buffer->getInt32();
        const int32_t iy = buffer->getInt32();
        m_map[{ix, iy}] = buffer->getInt64();
        m_minX = std::min(m_minX, ix);
        m_maxX = std::max(m_maxX, ix);
        m_minY = std::min(m_minY, iy);
        m_maxY = std::max(m_maxY, iy);
    }
    return true;
}

bool DeltaX_DeltaY_Sort_Map::save(const std::string& path)
{
    // This is the exact record size; three bins need 20 + 48 = 68 bytes.
    auto buffer = Buffer::instance(20 + 16 * m_map.size());
    serialize(buffer);
    return QuandorFileSystem::singleton().buffer_save_replace(path, buffer, true);
}

bool DeltaX_DeltaY_Sort_Map::read(const std::string& path)
{
    auto& fs = QuandorFileSystem::singleton();
    if (!fs.file_exists(path)) {
        // A missing file leaves the same empty state as a rejected record.
        m_map.clear();
        m_minX = m_maxX = m_minY = m_maxY = 0;
        Errors::handle("null", __LINE__, kSource);
        return false;
    }
    return deserialize(fs.buffer_read_file(path));
}

} // namespace Velmora
