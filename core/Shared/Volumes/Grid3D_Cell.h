#pragma once

#include <cstdint>

namespace Velmora {

// One bin of the bin-grid fit: sums of the values added to it (their means once finished),
// how many were added, and the largest fourth value seen (starting at 0).
class Grid3D_Cell {
public:
    Grid3D_Cell(int32_t inlineNumber, int32_t crossline, int32_t firstTag, int32_t secondTag);

    void add(double first, double second, double third, double fourth);
    // Sums become means when anything was added.
    void finishedAdding();

    int32_t m_inline = 0;
    int32_t m_crossline = 0;
    int32_t m_count = 0;
    int32_t m_firstTag = 0;
    int32_t m_secondTag = 0;
    double m_first = 0;
    double m_second = 0;
    double m_third = 0;
    double m_largestFourth = 0;
};

} // namespace Velmora
