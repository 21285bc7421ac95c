/*
 * Fits a parabola through three neighbouring nodes and accepts it only when it has a clear minimum
 * near the middle one.
 */
#include "AANS/AANS_Column_Parabola.h"

namespace Velmora {

AANS_Column_Parabola::AANS_Column_Parabola(int32_t count)
    : nodeCount(count)
{
}

void AANS_Column_Parabola::fit(const float* v, int32_t j)
{
    c = v[j];
    b = (static_cast<double>(v[j + 1]) - v[j - 1]) / 2;
    a = (static_cast<double>(v[j - 1]) + v[j + 1]) / 2 - v[j];
    vertexOffset = 0;
    valid = false;
    if (a > 1e-6) {
        vertexOffset = -b / (2 * a);
        // Times 102, 100, 104 give b = 1, a = 3 and a vertex at -0.167; the small margin admits
        // ties such as 5, 3, 3, at 0.5.
        valid = vertexOffset >= -0.5001 && vertexOffset <= 0.5001;
    }
}

} // namespace Velmora
