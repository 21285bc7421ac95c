#pragma once

#include <cstdint>
#include <functional>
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
    // The same sums for several grids at once, row by row, for a caller that uses each row of
    // sums once. fill(r, rows) writes input row r of every grid (n2 cells each), for r = 0, 1, …
    // in order, and use(i, sums) receives output row i of every grid, in order; input row r is
    // asked for before output row r is handed over, so the caller may write output row i over
    // its input row i. Grid g has the weights *weights[g], every grid the half-size s. The work
    // memory is a ring of 2·s + 1 summed rows per grid (work, resized here; every cell written
    // before it is read), not a whole grid, and each sum is windowSums' bit for bit: the same
    // operations in the same order on every cell.
    using RowFill = std::function<void(int32_t row, double* const* rows)>;
    using RowUse = std::function<void(int32_t row, const double* const* sums)>;
    static void windowSumsByRow(int32_t n1, int32_t n2, const std::vector<const std::vector<double>*>& weights,
                                int32_t s, const RowFill& fill, const RowUse& use, std::vector<double>& work);

    // Sum of the weights of the clipped window along one axis, for every position on it.
    static std::vector<double> axisWeightSums(int32_t n, const std::vector<double>& w, int32_t s);
};

} // namespace Velmora
