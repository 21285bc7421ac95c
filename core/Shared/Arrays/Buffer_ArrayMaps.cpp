#include "Shared/Base/Buffer.h"

#include "Shared/Arrays/Array_Base.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_2D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

#include <algorithm>
#include <type_traits>

// The buffer's map records of named 2-D arrays: defined beside the arrays they name, so that the
// buffer itself needs nothing above it. Each key is followed by the array's own record, in
// ascending key order. A wrong magic means the caller is reading something else entirely (a
// damaged or foreign file): reported, and the read answers false with the map empty.

namespace Velmora {

namespace {

const char* const kSource = "Shared/buffer";

constexpr int32_t kMapVersion = 1000;
constexpr int32_t kMapFloat2D = 7373701;
constexpr int32_t kMapBool2D = 9344422;
constexpr int32_t kMapI32_2D = 209976;

// Smallest entry of an array map: the key's string header, the array's magic and dimensions.
constexpr uint64_t kMinArrayEntryBytes = 8 + 12;

// Whether the 2-D array record at the cursor is whole, so that its reader takes it without a
// report: the class's magic, sizes of at least 1 (a float grid's record may also hold sizes
// below 1 and then no cells), the cells, and a base block whose strings and labels all fit.
// Nothing is read past the end, so the check never grows the buffer.
template <typename Array> bool arrayRecordWhole(Buffer& b)
{
    uint64_t at = b.m_position;
    auto int32At = [&](int32_t& v) {
        if (record_bytesLeftAt(b, at) < 4)
            return false;
        v = b.getInt32(at);
        at += 4;
        return true;
    };
    auto stringAt = [&]() {
        int64_t n = 0;
        if (record_stringField(b, at, n) != RecordField::Fits)
            return false;
        at += 8 + static_cast<uint64_t>(std::max<int64_t>(n, 0));
        return true;
    };
    int32_t magic = 0;
    int32_t n1 = 0;
    int32_t n2 = 0;
    if (!int32At(magic) || !int32At(n1) || !int32At(n2))
        return false;
    uint64_t cellBytes = 4;
    bool cells = true;
    if constexpr (std::is_same_v<Array, Array_Float_2D>) {
        if (magic != Array::Magic && magic != Array::MagicCellByCell)
            return false;
        cells = n1 >= 1 && n2 >= 1;
    } else {
        if (magic != Array::Magic || n1 < 1 || n2 < 1)
            return false;
        if constexpr (std::is_same_v<Array, Array_Bool_2D>)
            cellBytes = 2;
    }
    if (cells) {
        const uint64_t rowBytes = static_cast<uint64_t>(n2) * cellBytes;
        const uint64_t left = record_bytesLeftAt(b, at);
        if (static_cast<uint64_t>(n1) > left / rowBytes)
            return false;
        at += static_cast<uint64_t>(n1) * rowBytes;
    }
    int32_t version = 0;
    int32_t tag = 0;
    int32_t labels = 0;
    if (!int32At(version) || version != Array_Base::BaseVersion || !stringAt() || !stringAt() || !int32At(tag)
        || !int32At(labels))
        return false;
    for (int32_t i = 0; i < labels; ++i)
        if (!stringAt())
            return false;
    return true;
}

// An entry without an array has no record to write: it is left out, and the count says so.
template <typename Array>
void putArrayMap(const std::map<std::string, std::shared_ptr<Array>>& map, const std::shared_ptr<Buffer>& buffer,
                 int32_t magic)
{
    if (!buffer) {
        Errors::handle("Bad buffer", __LINE__, kSource);
        return;
    }
    int32_t count = 0;
    for (const auto& entry : map)
        if (entry.second)
            ++count;
    buffer->putInt32(magic);
    buffer->putInt32(kMapVersion);
    buffer->putInt32(count);
    for (const auto& [key, array] : map) {
        if (!array)
            continue;
        buffer->putStdString(key);
        array->serialize(buffer);
    }
}

template <typename Array>
bool getArrayMap(std::map<std::string, std::shared_ptr<Array>>& map, const std::shared_ptr<Buffer>& buffer,
                 int32_t magic)
{
    if (!buffer) {
        Errors::handle("Bad buffer", __LINE__, kSource);
        return false;
    }
    if (buffer->getInt32() != magic) {
        Errors::handle("Bad magic", __LINE__, kSource);
        return false;
    }
    if (buffer->getInt32() != kMapVersion) {
        Errors::handle("Bad version", __LINE__, kSource);
        return false;
    }
    const int32_t count = buffer->getInt32();
    if (!record_fits(*buffer, std::max(count, 0), kMinArrayEntryBytes)) {
        Errors::handle("bad length", __LINE__, kSource);
        return false;
    }
    int64_t length = 0;
    for (int32_t k = 0; k < count; ++k) {
        // A damaged key or array record is reported by its reader; the cursor after it cannot be
        // trusted, so the entries read before it are kept and the rest is left.
        if (record_stringField(*buffer, buffer->m_position, length) != RecordField::Fits) {
            buffer->getStdString();
            return false;
        }
        const std::string key = buffer->getStdString();
        if (!arrayRecordWhole<Array>(*buffer)) {
            const Array reported(buffer);
            return false;
        }
        map[key] = std::make_shared<Array>(buffer);
    }
    return true;
}

} // namespace

void Buffer::putMap_F_2(const std::map<std::string, std::shared_ptr<Array_Float_2D>>& map,
                        const std::shared_ptr<Buffer>& buffer)
{
    putArrayMap(map, buffer, kMapFloat2D);
}

bool Buffer::getMap_F_2(std::map<std::string, std::shared_ptr<Array_Float_2D>>& map,
                        const std::shared_ptr<Buffer>& buffer)
{
    return getArrayMap(map, buffer, kMapFloat2D);
}

void Buffer::putMap_B_2(const std::map<std::string, std::shared_ptr<Array_Bool_2D>>& map,
                        const std::shared_ptr<Buffer>& buffer)
{
    putArrayMap(map, buffer, kMapBool2D);
}

bool Buffer::getMap_B_2(std::map<std::string, std::shared_ptr<Array_Bool_2D>>& map,
                        const std::shared_ptr<Buffer>& buffer)
{
    return getArrayMap(map, buffer, kMapBool2D);
}

void Buffer::putMap_I_2(const std::map<std::string, std::shared_ptr<Array_I32_2D>>& map,
                        const std::shared_ptr<Buffer>& buffer)
{
    putArrayMap(map, buffer, kMapI32_2D);
}

bool Buffer::getMap_I_2(std::map<std::string, std::shared_ptr<Array_I32_2D>>& map,
                        const std::shared_ptr<Buffer>& buffer)
{
    return getArrayMap(map, buffer, kMapI32_2D);
}

} // namespace Velmora
