#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Float_1D;
class Array_I16_1D;
class Buffer;

// One trace of an offset-vector staging column: identifiers, its bin and its samples as 16-bit
// codes with one scale (sample = code / scale). Its record is 40 + 2n bytes.
class DeltaX_DeltaY_Sort_Trace {
public:
    DeltaX_DeltaY_Sort_Trace(int64_t id, int32_t shotID, int32_t stationID, int32_t ix, int32_t iy,
                             const std::shared_ptr<Array_Float_1D>& samples);
    // Reads one record at the cursor; a rejected record leaves an empty trace and m_ok false.
    explicit DeltaX_DeltaY_Sort_Trace(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer);
    uint64_t recordLength() const { return 40 + 2 * static_cast<uint64_t>(m_sampleCount); }
    int16_t code(int32_t i) const;

    static constexpr int32_t Magic = 2800221;
    static constexpr int32_t Version = 1000;

    int64_t m_id = 0;
    int32_t m_shotID = 0;
    int32_t m_stationID = 0;
    int32_t m_ix = 0;
    int32_t m_iy = 0;
    float m_scale = 0;
    // The array keeps at least its class minimum; the record's own count is m_sampleCount.
    std::shared_ptr<Array_I16_1D> m_samples;
    int32_t m_sampleCount = 0;
    bool m_ok = false;
};

// Orders trace records by iy, ascending; missing records go last.
bool sortTracesByID(const std::shared_ptr<DeltaX_DeltaY_Sort_Trace>& a,
                    const std::shared_ptr<DeltaX_DeltaY_Sort_Trace>& b);

} // namespace Velmora
