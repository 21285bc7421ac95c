#pragma once

#include "Shared/Base/DataTypeTools.h"

#include <cstdint>
#include <memory>
#include <string>

namespace Velmora {

class Buffer;

// One column of a disk table: where its cell sits in a row and how it is stored. The type code
// is normalised on creation (2 Int16, 1 Int32, 3 Int64, 4 Float, 6 Double), so only those five
// codes reach a file; a record read from a damaged file may still carry another.
class DiskTable_Column {
public:
    DiskTable_Column(const std::string& name, int32_t index, int32_t typeCode, int64_t offset);
    // Reads one column record at the cursor; m_recordOk is false when the record was refused
    // (bad magic, version or length) and the fields then stay empty and zero.
    explicit DiskTable_Column(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer) const;

    // Width in bytes of a stored code; 0 for a code that is not stored.
    static int64_t widthOfCode(int32_t code);

    static constexpr int32_t Magic = 600112;
    static constexpr int32_t Version = 1000;
    static constexpr int32_t NoSource = -9999;

    std::string Name;
    int32_t Index = 0;
    int32_t Type = DataType::FloatIEEE;
    int64_t Offset = 0;
    int64_t Width = 4;
    int32_t SourceColumn = NoSource; // column of an in-memory table during a transfer; never stored
    bool m_recordOk = true;
};

} // namespace Velmora
