#pragma once

// Divides one index axis of an image volume into overlapping blobs, each with an analysis range:
// the part of the blob whose results the job keeps. The analysis ranges tile 0 … N − 1 once;
// each blob carries b indices of context beyond its range on every inner edge.

#include <cstdint>
#include <vector>

namespace Velmora {

class Image_Blob_Index {
public:
    // N indices, overlap half-width b, nominal blob length c. Fewer than two indices give no
    // blob; with c ≤ 2b the start could not advance, so one blob covers the whole axis.
    Image_Blob_Index(int32_t N, int32_t b, int32_t c);

    int32_t Num = 0;
    int32_t m_blobCount = 0;
    int32_t m_blobLength = 0;
    int32_t m_overlap = 0;
    std::vector<int32_t> blob_min;
    std::vector<int32_t> blob_max;
    std::vector<int32_t> min_analysis_index;
    std::vector<int32_t> max_analysis_index;

private:
    void add(int32_t first, int32_t last, int32_t analysisFirst, int32_t analysisLast);
};

} // namespace Velmora
