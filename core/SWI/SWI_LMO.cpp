/*
 * Shears an image row by row about its middle row, building the result in m_work and copying it
 * back over the input.
 */
#include "SWI/SWI_LMO.h"

#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"

#include <cmath>
#include <vector>

namespace Velmora {

void SWI_LMO::apply_lmo_center(double angle, const std::shared_ptr<Array_Float_2D>& image,
                               const std::shared_ptr<Array_Float_1D>& rowShifts)
{
    if (!image || !rowShifts || rowShifts->m_length != static_cast<uint64_t>(image->m_length1))
        return;
    const int32_t rows = image->m_length1;
    const int32_t cols = image->m_length2;
    // Kept between calls and replaced only when the image size changes.
    if (!m_work || m_work->m_length1 != rows || m_work->m_length2 != cols)
        m_work = image->clone();
    const int32_t centre = rows / 2;
    const double slope = std::tan(angle);
    std::vector<float> scratch(static_cast<size_t>(cols));
    for (int32_t r = 0; r < rows; ++r) {
        std::copy(image->m_data[r], image->m_data[r] + cols, scratch.begin());
        // Output column i reads from i + s: three rows past the centre at a slope of 0.5, s is 1.5
        // and column 2 takes the mean of columns 3 and 4.
        const double s = (r - centre) * slope;
        rowShifts->m_data[r] = static_cast<float>(s);
        float* out = m_work->m_data[r];
        for (int32_t i = 0; i < cols; ++i) {
            const double position = i + s;
            if (position < 0 || position > cols - 1) {
                out[i] = 0.0f;
                continue;
            }
            const auto k = static_cast<int32_t>(position);
            const double fraction = position - k;
            // Exactly at the last column there is no right neighbour to blend with, so its value
            // is taken alone.
            out[i] = k + 1 < cols ? static_cast<float>(scratch[k] + (scratch[k + 1] - scratch[k]) * fraction) : scratch[k];
        }
    }
    for (int32_t r = 0; r < rows; ++r)
        std::copy(m_work->m_data[r], m_work->m_data[r] + cols, image->m_data[r]);
    image->m_rangeStale = true;
}

} // namespace Velmora
