/*
 * Turns accumulated sums into a smoothed model correction, one depth plane at a time. Each plane
 * is gridded from the columns valid in all six volumes, filled, smoothed and written back to the
 * same columns. R and S arrive as weighted sums and leave as ratios, so accumulation must be
 * finished first and a plane must not be run twice on the same sums.
 */
#include "Job/Image/ImageTestTomoUpdate_PlaneUpdate_Thread.h"

#include "Imaging/ImagingPrint.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"

#include <algorithm>
#include <vector>

namespace Velmora {

void ImageTestTomoUpdate_PlaneUpdate_Thread::run()
{
    if (!W || !R || !M || !D || !S || !T)
        return;
    const int32_t ni = W->size1();
    const int32_t nj = W->size2();
    const int32_t nz = W->size3();
    // Clips the range to the volume; a range wholly beyond it runs no plane.
    const int32_t last = std::min(nz, m_firstPlane + m_planeCount) - 1;
    // The columns present in all six volumes, as their column pointers.
    struct Column {
        int32_t i, j;
        float *w, *r, *m, *d, *s, *t;
    };
    std::vector<Column> masked;
    for (int32_t i = 0; i < ni; ++i)
        for (int32_t j = 0; j < nj; ++j)
            if (W->valid(i, j) && R->valid(i, j) && M->valid(i, j) && D->valid(i, j) && S->valid(i, j) &&
                T->valid(i, j))
                masked.push_back({i, j, W->get(i, j), R->get(i, j), M->get(i, j), D->get(i, j), S->get(i, j),
                                  T->get(i, j)});
    for (int32_t z = std::max(m_firstPlane, 0); z <= last; ++z) {
        Interpolator_EmptyGrid ratioGrid(ni, nj);
        Interpolator_EmptyGrid secondGrid(ni, nj);
        int32_t counted = 0;
        for (const Column& c : masked) {
            if (c.w[z] > 0.5f) {
                ++counted;
                // A sum of 2.6 with weight 2 gives 1.3, which is limited to 1.11.
                ratioGrid.add(c.i, c.j, std::clamp(c.r[z] / c.w[z], 0.9f, 1.11f), c.w[z]);
            }
            if (c.t[z] > 0.01f)
                secondGrid.add(c.i, c.j, c.s[z] / c.t[z], c.t[z]);
        }
        std::shared_ptr<Array_Float_2D> ratio, second;
        // With fewer than two weighted columns neither grid is finished: R becomes 0, while M, D
        // and S keep their values.
        if (counted >= 2) {
            ratio = ratioGrid.finish(20, true);
            ratio->smooth(6);
            second = secondGrid.finish(20, true);
            second->smooth(6);
        }
        for (const Column& c : masked) {
            if (!ratio) {
                c.r[z] = 0;
                continue;
            }
            const float q = ratio->get(c.i, c.j);
            const float m = c.m[z];
            // M is updated in place, so m holds the old value needed for the change in D.
            c.m[z] = q * m;
            c.r[z] = q;
            c.d[z] = q * m - m;
            c.s[z] = second->get(c.i, c.j);
        }
        imaging_print("ImageTestTomoUpdate::run() ", " z ", z, " numz ", nz, " num_ok ", counted);
    }
}

} // namespace Velmora
