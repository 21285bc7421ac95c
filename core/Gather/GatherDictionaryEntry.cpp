/*
 * Holds one dictionary entry and moves it to and from a buffer as a record of magic, slot, type
 * code, table name and column name; the reading constructor and the writer must keep that same
 * field order.
 */
#include "Gather/GatherDictionaryEntry.h"

#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"

namespace Velmora {

namespace {
const char* const kSource = "Gather/gather";
} // namespace

GatherDictionaryEntry::GatherDictionaryEntry(const std::string& tableName, const std::string& columnName,
                                             int32_t index, int32_t dataType)
    : m_tableName(tableName), m_columnName(columnName), m_index(index), m_dataType(dataType)
{
}

GatherDictionaryEntry::GatherDictionaryEntry(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("0", __LINE__, kSource);
        return;
    }
    const uint64_t end = buffer->m_arrayLength;
    if (buffer->getInt32() != Magic) {
        Errors::handle("magic != 74092", __LINE__, kSource);
        // The slot and the type code stay at -9999 here, and the cursor has moved past the magic
        // only.
        return;
    }
    m_index = buffer->getInt32();
    m_dataType = buffer->getInt32();
    m_tableName = buffer->getStdString();
    m_columnName = buffer->getStdString();
    if (record_readPast(*buffer, end))
        Errors::handle("record ends early", __LINE__, kSource);
}

void GatherDictionaryEntry::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer) {
        Errors::handle("null", __LINE__, kSource);
        return;
    }
    buffer->putInt32(Magic);
    buffer->putInt32(m_index);
    buffer->putInt32(m_dataType);
    buffer->putStdString(m_tableName);
    buffer->putStdString(m_columnName);
}

int64_t GatherDictionaryEntry::buffer_size() const
{
    // The 12 is the magic, slot and type code at four bytes each; the 28-byte minimum record thus
    // leaves 8 bytes for each empty string.
    return static_cast<int64_t>(12 + Buffer::sizeof_string(m_tableName) + Buffer::sizeof_string(m_columnName));
}

} // namespace Velmora
