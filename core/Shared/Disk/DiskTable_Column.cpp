/*
 * Turns a column description into a binary record and back. The first constructor maps the
 * requested type code to one that can be stored and derives the cell width from it; the second
 * checks and reads a record that serialize wrote. Both sides must keep the same field order:
 * magic, version, name, type, offset, index, width.
 */
#include "Shared/Disk/DiskTable_Column.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

namespace Velmora {

namespace {
const char* const kSource = "Shared/disktable";
}

DiskTable_Column::DiskTable_Column(const std::string& name, int32_t index, int32_t typeCode, int64_t offset)
    : Name(name), Index(index), Offset(offset)
{
    switch (typeCode) {
    case DataType::Bool:
    case DataType::Int16:
        Type = DataType::Int16;
        break;
    case DataType::Int32:
    case DataType::Int64:
    case DataType::Float64:
        Type = typeCode;
        break;
    default:
        Type = DataType::FloatIEEE;
        break;
    }
    Width = widthOfCode(Type);
}

DiskTable_Column::DiskTable_Column(const std::shared_ptr<Buffer>& buffer)
{
    // What a refused record keeps: each early return below leaves these values, and m_recordOk
    // turns true only after the last field is read.
    Type = DataType::Bool;
    Width = 0;
    m_recordOk = false;
    if (!buffer)
        return;
    Buffer& b = *buffer;
    if (record_bytesLeft(b) < 16) {
        Errors::handle("magic", __LINE__, kSource);
        return;
    }
    if (b.getInt32() != Magic) {
        Errors::handle("magic", __LINE__, kSource);
        return;
    }
    if (b.getInt32() != Version) {
        Errors::handle("version", __LINE__, kSource);
        return;
    }
    const int32_t marker = b.getInt32();
    // The length is compared as 64 bits, so adding 24 (type 4, offset 8, index 4, width 8) cannot
    // overflow. A name of 7 bytes needs 31 bytes left.
    const int32_t length = b.getInt32();
    // The name and the four fields behind it must lie inside the record.
    if (marker != Buffer::StringMagic || length < 0
        || static_cast<uint64_t>(length) + 24 > record_bytesLeft(b)) {
        Errors::handle("bad length", __LINE__, kSource);
        return;
    }
    Name.assign(reinterpret_cast<const char*>(b.m_array + b.m_position), static_cast<size_t>(length));
    b.m_position += static_cast<uint64_t>(length);
    Type = b.getInt32();
    Offset = b.getInt64();
    Index = b.getInt32();
    Width = b.getInt64();
    m_recordOk = true;
}

void DiskTable_Column::serialize(const std::shared_ptr<Buffer>& buffer) const
{
    if (!buffer)
        return;
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putStdString(Name);
    buffer->putInt32(Type);
    buffer->putInt64(Offset);
    buffer->putInt32(Index);
    buffer->putInt64(Width);
}

int64_t DiskTable_Column::widthOfCode(int32_t code)
{
    switch (code) {
    case DataType::Int16:
        return 2;
    case DataType::Int32:
    case DataType::FloatIEEE:
        return 4;
    case DataType::Int64:
    case DataType::Float64:
        return 8;
    default:
        // Bool also lands here; the first constructor has already turned it into Int16 before it
        // asks for a width.
        return 0;
    }
}

} // namespace Velmora
