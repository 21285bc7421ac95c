#pragma once

#include <cstdint>
#include <vector>

namespace Velmora {

// Numeric kernels that the 2-D and 3-D grids share: the axis weights of their linear reads and
// the separable window sums behind their smoothings.
class GridKernels {
public:
    // Cell indexes and weights of one axis of the bilinear read of the 2-D grids: at or below
    // the start the first cell, at or past the end the last one, each with weight 1 in w0.
    // NaN takes the start branch.
    static void bilinearAxis(double x, int32_t length, int32_t& i0, int32_t& i1, float& w0, float& w1);

    // Axis weights of the 3-D grids' vector read: at the ends both indexes name the end node and
    // the weight sits on the second one. NaN takes the start branch.
    static void trilinearAxis(double x, int32_t length, int32_t& index, int32_t& indexNext, float& weight,
                              float& weightNext);

    // Sums of w(|di|) * w(|dj|) * x over the square window of half-size s around every cell of
    // an n1 x n2 grid (row-major), clipped to the grid.
    static std::vector<double> windowSums(const std::vector<double>& x, int32_t n1, int32_t n2,
                                          const std::vector<double>& w, int32_t s);
    // The same into out (n1 * n2 cells), with the column pass's copy in transposed (resized to
    // the grid, every cell written before it is read), so that a caller smoothing many grids
    // keeps its buffers from one grid to the next. x is read whole before out is written, so
    // out may be x.
    static void windowSums(const double* x, int32_t n1, int32_t n2, const std::vector<double>& w, int32_t s,
                           double* out, std::vector<double>& transposed);

    // Sum of the weights of the clipped window along one axis, for every position on it.
    static std::vector<double> axisWeightSums(int32_t n, const std::vector<double>& w, int32_t s);
};

} // namespace Velmora
