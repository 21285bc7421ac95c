#include "SWI/SWI_Snap.h"

#include <cstdlib>

namespace Velmora {

int32_t SWI_Snap::nearestMaximum(const float* row, int32_t count, int32_t centre, int32_t limit)
{
    int32_t best = -1;
    int64_t bestDistance = 0;
    for (int32_t k = 1; k + 1 < count; ++k) {
        const float v = row[k];
        const float left = row[k - 1];
        const float right = row[k + 1];
        // A flat top counts at its rising edge and at its falling edge.
        const bool maximum = (v > left && v >= right) || (v == left && v > right);
        if (!maximum || !(v > -9999.0f))
            continue;
        const int64_t distance = std::llabs(static_cast<int64_t>(k) - centre);
        if (distance > limit)
            continue;
        if (best < 0 || distance < bestDistance) {
            best = k;
            bestDistance = distance;
        }
    }
    return best;
}

double SWI_Snap::parabolaOffset(const float* row, int32_t b)
{
    const float l = row[b - 1];
    const float c = row[b];
    const float r = row[b + 1];
    // Sums and differences of the neighbours in single precision, as the images are stored.
    const float difference = r - l;
    const float sum = r + l;
    return -(static_cast<double>(difference) * 0.5) / ((static_cast<double>(sum) * 0.5 - c) * 2.0 + 1e-10);
}

} // namespace Velmora
