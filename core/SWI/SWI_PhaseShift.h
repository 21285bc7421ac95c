#pragma once

#include <cstdint>
#include <vector>

namespace Velmora {

// The phase-shift sums of one frequency row of a dispersion image: the traces that add to the
// row (offset, spectrum value and weight, in trace order) and, for each wavenumber term w of the
// row's cells, the power |sum over traces of g·U·exp(-i·w·x)|^2 stored as float. Each cell sums
// its traces in the order they were added, in double, as the plain per-cell loop does; several
// cells are summed side by side in vector registers, with cosine and sine from the vectorised
// sin_cos below. One thread at a time.
class SWI_PhaseShift {
public:
    // Forgets the row's traces, keeping the arrays.
    void clear();
    // The next trace of the row: offset x, spectrum value (re, im) and weight g.
    void add(double x, double re, double im, double g);
    int32_t count() const { return static_cast<int32_t>(m_offset.size()); }

    // out[k] = the power of the cell with wavenumber term w[k], for k < cells.
    void powers(const double* w, int32_t cells, float* out) const;

    // sine and cosine of x[k] for k < n, within about one unit in the last place of the C
    // library's values (arguments of magnitude 1.5e6 and above, and non-finite ones, take the
    // C library's values). Odd in x: the sine of -x is exactly minus the sine of x.
    static void sin_cos(const double* x, int32_t n, double* s, double* c);

private:
    std::vector<double> m_offset;
    std::vector<double> m_real;
    std::vector<double> m_imag;
    std::vector<double> m_weight;
    // The largest offset magnitude of the row (NaN once an offset is not finite).
    double m_largestOffset = 0;
};

} // namespace Velmora
