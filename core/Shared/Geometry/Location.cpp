#include "Shared/Geometry/Location.h"

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"

#include <algorithm>

namespace Velmora {

namespace {

const char* const kSource = "Shared/location";

// Smallest records, for checking counts against the bytes left before reading on.
constexpr uint64_t kMinLocationBytes = 4 + 4 + 3 * 8 + 8 + 4 + 4;
constexpr uint64_t kMinAttributeBytes = 8 + 4;
constexpr uint64_t kMinArrayBytes = 8 + 4 + 4;

// The location's message for a field that failed its check; "" when it fits.
std::string fieldError(RecordField check, const char* badMarker)
{
    switch (check) {
    case RecordField::Fits:
        return {};
    case RecordField::BadMarker:
        return badMarker;
    case RecordField::Short:
    case RecordField::BadLength:
        break;
    }
    return "bad length";
}

// Reads a string record only when its marker and length are sound, so that a damaged
// location is reported once by its reader rather than by every string read.
bool readString(Buffer& buffer, std::string& text, std::string& error)
{
    int64_t n = 0;
    error = fieldError(record_stringField(buffer, buffer.m_position, n), "bad string");
    if (!error.empty())
        return false;
    text = buffer.getStdString();
    return true;
}

// Whether an Array_Float_1D record at the cursor can be read whole.
bool arrayRecordFits(Buffer& buffer, std::string& error)
{
    int64_t n = 0;
    error = fieldError(record_countedField(buffer, buffer.m_position, Array_Float_1D::Magic, sizeof(float), n),
                       "bad array");
    return error.empty();
}

} // namespace

Location::Location() = default;

Location::Location(const std::shared_ptr<Buffer>& buffer)
{
    const std::string error = readRecord(buffer);
    if (!error.empty())
        Errors::handle(error, __LINE__, kSource);
}

void Location::makeEmpty()
{
    m_x = m_y = m_z = 0;
    m_name.clear();
    m_attributesLoaded = false;
    m_arrays.clear();
    m_attributes.clear();
}

std::string Location::readRecord(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return "buffer = 0";
    Buffer& b = *buffer;
    const int32_t magic = b.getInt32();
    const int32_t version = b.getInt32();
    if (magic != Magic)
        return "magic";
    if (version != Version)
        return "version";

    std::string error;
    m_x = b.getDouble();
    m_y = b.getDouble();
    m_z = b.getDouble();
    if (!readString(b, m_name, error)) {
        makeEmpty();
        return error;
    }

    const int32_t attributeCount = b.getInt32();
    if (!record_fits(b, std::max(attributeCount, 0), kMinAttributeBytes)) {
        makeEmpty();
        return "bad length";
    }
    for (int32_t k = 0; k < attributeCount; ++k) {
        std::string name;
        if (!readString(b, name, error)) {
            makeEmpty();
            return error;
        }
        m_attributes[name] = b.getFloatIEEE();
    }

    const int32_t arrayCount = b.getInt32();
    if (!record_fits(b, std::max(arrayCount, 0), kMinArrayBytes)) {
        makeEmpty();
        return "bad length";
    }
    for (int32_t k = 0; k < arrayCount; ++k) {
        std::string name;
        if (!readString(b, name, error) || !arrayRecordFits(b, error)) {
            makeEmpty();
            return error;
        }
        m_arrays[name] = Array_Float_1D::instance(buffer);
    }
    return std::string();
}

void Location::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("buffer = 0", __LINE__, kSource);
        return;
    }
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putDouble(m_x);
    buffer->putDouble(m_y);
    buffer->putDouble(m_z);
    buffer->putStdString(m_name);

    buffer->putInt32(static_cast<int32_t>(m_attributes.size()));
    for (const auto& [name, value] : m_attributes) {
        buffer->putStdString(name);
        buffer->putFloatIEEE(value);
    }

    // An entry without an array has nothing to store: it is left out of the record.
    int32_t arrayCount = 0;
    for (const auto& entry : m_arrays)
        if (entry.second)
            ++arrayCount;
    buffer->putInt32(arrayCount);
    for (const auto& [name, array] : m_arrays) {
        if (!array)
            continue;
        buffer->putStdString(name);
        array->serialize(buffer);
    }
}

std::shared_ptr<Location> Location::clone()
{
    auto buffer = Buffer::instance(1000);
    serialize(buffer);
    buffer->m_position = 0;
    return std::make_shared<Location>(buffer);
}

std::shared_ptr<Buffer> Location::list_toBuffer(const std::vector<std::shared_ptr<Location>>& list)
{
    auto buffer = Buffer::instance(1000);
    int32_t count = 0;
    for (const auto& location : list)
        if (location)
            ++count;
    buffer->putInt32(ListMagic);
    buffer->putInt32(ListVersion);
    buffer->putInt32(count);
    for (const auto& location : list) {
        if (!location) {
            Errors::handle("nullptr", __LINE__, kSource);
            continue;
        }
        location->serialize(buffer);
    }
    return buffer;
}

void Location::list_fromBuffer(const std::shared_ptr<Buffer>& buffer, std::vector<std::shared_ptr<Location>>& list)
{
    list.clear();
    if (!buffer) {
        Errors::handle("buffer = 0", __LINE__, kSource);
        return;
    }
    // Not a list record at all: an empty list, as for a missing file.
    if (buffer->getInt32() != ListMagic)
        return;
    if (buffer->getInt32() != ListVersion) {
        Errors::handle("Version", __LINE__, kSource);
        return;
    }
    const int32_t count = buffer->getInt32();
    if (count <= 0)
        return;
    if (!record_fits(*buffer, count, kMinLocationBytes)) {
        Errors::handle("bad length", __LINE__, kSource);
        return;
    }
    // A damaged record gives an empty location in its place; the list is reported once.
    std::string firstError;
    list.reserve(static_cast<size_t>(count));
    for (int32_t k = 0; k < count; ++k) {
        auto location = std::make_shared<Location>();
        const std::string error = location->readRecord(buffer);
        if (!error.empty() && firstError.empty())
            firstError = error;
        list.push_back(location);
    }
    if (!firstError.empty())
        Errors::handle(firstError, __LINE__, kSource);
}

void Location::save(const std::string& path, const std::vector<std::shared_ptr<Location>>& list)
{
    // Replaced whole, as the other record files are: a job reading the merge's list while a
    // window saves it sees the old list or the new one.
    QuandorFileSystem::singleton().buffer_save_replace(path, list_toBuffer(list), false);
}

void Location::read(const std::string& path, std::vector<std::shared_ptr<Location>>& list)
{
    list.clear();
    QuandorFileSystem& fs = QuandorFileSystem::singleton();
    if (!fs.file_exists(path))
        return;
    auto buffer = fs.buffer_read_file(path);
    if (!buffer)
        return;
    buffer->m_position = 0;
    list_fromBuffer(buffer, list);
}

} // namespace Velmora
