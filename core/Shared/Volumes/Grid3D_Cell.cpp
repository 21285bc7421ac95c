/*
 * Collects the values of one bin and then averages them; the same three fields hold sums before
 * finishedAdding and means after it, so adding must be over by then.
 */
#include "Shared/Volumes/Grid3D_Cell.h"

#include <algorithm>

namespace Velmora {

Grid3D_Cell::Grid3D_Cell(int32_t inlineNumber, int32_t crossline, int32_t firstTag, int32_t secondTag)
    : m_inline(inlineNumber), m_crossline(crossline), m_firstTag(firstTag), m_secondTag(secondTag)
{
}

void Grid3D_Cell::add(double first, double second, double third, double fourth)
{
    m_first += first;
    m_second += second;
    m_third += third;
    m_largestFourth = std::max(fourth, m_largestFourth);
    ++m_count;
}

void Grid3D_Cell::finishedAdding()
{
    // An empty cell keeps its zeros instead of dividing by zero.
    if (m_count <= 0)
        return;
    m_first /= m_count;
    m_second /= m_count;
    m_third /= m_count;
}

} // namespace Velmora
