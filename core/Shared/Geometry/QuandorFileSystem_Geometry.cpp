#include "Shared/Base/QuandorFileSystem.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Geometry/Line.h"
#include "Shared/Geometry/Polygon.h"

namespace Velmora {

namespace {

constexpr uint64_t kRecordStart = 1000; // record files start from a buffer of this size

// A record file holds one object's serialized bytes, replaced whole; without an object, those
// of the empty one.
template <class Record, class MakeEmpty>
void saveRecord(QuandorFileSystem& fs, const std::string& path, const std::shared_ptr<Record>& record,
                MakeEmpty makeEmpty)
{
    auto buffer = Buffer::instance(kRecordStart);
    if (record)
        record->serialize(buffer);
    else
        makeEmpty().serialize(buffer);
    fs.buffer_save_replace(path, buffer, false);
}

} // namespace

void QuandorFileSystem::polygon_save(const std::string& path, const std::shared_ptr<Polygon>& polygon)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    saveRecord(*this, path, polygon, [] { return Polygon(); });
}

std::shared_ptr<Polygon> QuandorFileSystem::polygon_read(const std::string& path)
{
    auto buffer = buffer_read_file(path);
    return std::make_shared<Polygon>(buffer);
}

void QuandorFileSystem::line_save(const std::string& path, const std::shared_ptr<Line>& line)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    saveRecord(*this, path, line, [] { return Line(0.0, 0.0, 1.0, 1.0); });
}

std::shared_ptr<Line> QuandorFileSystem::line_read(const std::string& path)
{
    std::lock_guard<std::recursive_mutex> lock(m_mutex);
    auto buffer = buffer_read_file(path);
    return std::make_shared<Line>(buffer);
}

} // namespace Velmora
