/*
 * Emits the border as separate, unordered line pieces, not closed polygons, so islands and holes
 * need no special handling; nothing is kept between calls.
 */
#include "Gravity/GravityOutline.h"

#include "Graphics/PR_Pixels.h"

namespace Velmora {

std::vector<QLine> gravityOutlineSegments(int nx, int ny, const std::function<bool(int, int)>& valid,
                                          const std::function<void(int, int, double&, double&)>& centre, double h,
                                          const Viewport2D& viewport)
{
    std::vector<QLine> out;
    for (int i = 0; i < nx; ++i) {
        for (int j = 0; j < ny; ++j) {
            if (!valid(i, j))
                continue;
            double x = 0, y = 0;
            centre(i, j, x, y);
            // With x = 10 and h = 5 the cell spans 5 to 15; a neighbour centred at 20 starts at
            // the same 15, so adjoining pieces meet on one pixel.
            const int left = PR_Pixels::x(viewport, x - h);
            const int right = PR_Pixels::x(viewport, x + h);
            const int low = PR_Pixels::y(viewport, y - h);
            const int high = PR_Pixels::y(viewport, y + h);
            // The index test comes first, so valid is never asked about a node outside the grid.
            if (j == 0 || !valid(i, j - 1))
                out.emplace_back(left, low, right, low);
            if (j == ny - 1 || !valid(i, j + 1))
                out.emplace_back(left, high, right, high);
            if (i == 0 || !valid(i - 1, j))
                out.emplace_back(left, low, left, high);
            if (i == nx - 1 || !valid(i + 1, j))
                out.emplace_back(right, low, right, high);
        }
    }
    return out;
}

} // namespace Velmora
