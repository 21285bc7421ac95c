#pragma once

#include <cstdint>
#include <memory>
#include <vector>

namespace Velmora {

class Buffer;
class Image_Pick;

// The preliminary peaks of one stack trace, by inline and crossline index (from 0 at the grid's
// first lines). Record: magic 65439999, version, the two indexes, the pick count, then the pick
// records. A damaged record is reported once, keeps the picks read before the damage and leaves
// m_readOk false, so that a reader of a file of records can stop there.
class Image_Trace_Picks {
public:
    Image_Trace_Picks() = default;
    Image_Trace_Picks(int32_t inlineIndex, int32_t crosslineIndex);
    explicit Image_Trace_Picks(const std::shared_ptr<Buffer>& buffer);

    void serialize(const std::shared_ptr<Buffer>& buffer);

    static constexpr int32_t Magic = 65439999;
    static constexpr int32_t Version = 1000;
    static constexpr uint64_t HeaderBytes = 20;

    int32_t m_inlineIndex = 0;
    int32_t m_crosslineIndex = 0;
    std::vector<std::shared_ptr<Image_Pick>> m_picks;
    bool m_readOk = false;
};

} // namespace Velmora
