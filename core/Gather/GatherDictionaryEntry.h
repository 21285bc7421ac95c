#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Buffer;

// One header slot of a gather: the (table, column) pair that names it, the slot index into every
// trace's header array and the slot's type code (1 Int32, 3 Int64, 6 Double).
class GatherDictionaryEntry {
public:
    GatherDictionaryEntry(const std::string& tableName, const std::string& columnName, int32_t index, int32_t dataType);
    // Reads one entry record at the cursor; a bad magic is reported and leaves empty names.
    explicit GatherDictionaryEntry(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer);
    // Bytes of the entry record.
    int64_t buffer_size() const;

    static constexpr int32_t Magic = 74092;
    // Smallest entry record: three int32 and two empty strings.
    static constexpr uint64_t MinimumRecordBytes = 28;

    std::string m_tableName;
    std::string m_columnName;
    int32_t m_index = -9999;
    int32_t m_dataType = -9999;
};

} // namespace Velmora
