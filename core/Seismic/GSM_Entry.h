#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class Buffer;

// Where one stored gather lies in a gather storage data file: its seismic record and one header
// record per registered header column, in the order of the lookup file's columns.
class GSM_Entry {
public:
    explicit GSM_Entry(int64_t id);
    // Reads a record at the cursor; a rejected record leaves an empty entry and m_ok false.
    explicit GSM_Entry(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer);

    static constexpr int32_t Magic = 12289022;
    static constexpr int32_t Version = 1000;

    int64_t m_id = 0;
    int64_t m_traceCount = 0;
    int64_t m_position = -9999;
    int64_t m_size = 0;
    int32_t m_bytesPerSample = 0;
    float m_reserved = 0;
    std::vector<int64_t> m_headerPositions;
    std::vector<int32_t> m_headerTypes;
    std::vector<int32_t> m_headerSizes;
    bool m_ok = true;
};

} // namespace Velmora
