#pragma once

#include <cstdint>
#include <vector>

namespace Velmora {

// One extremum of one trace of the pattern recognition and its links to extrema of earlier
// traces: three parallel lists of linked trace index, linked sample position and correlation.
class Stream_PatternRecognition_Connections {
public:
    int32_t m_position = 0;
    int32_t m_linkCount = 0;
    bool m_isPeak = false;
    bool m_isTrough = false;
    std::vector<int32_t> m_linkedTrace;
    std::vector<int32_t> m_linkedPosition;
    std::vector<float> m_correlation;
};

} // namespace Velmora
