#include "Shared/Arrays/GridKernels.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

namespace Velmora {

namespace {

// Sums of w[|k|] * x[j + k] over |k| <= s with j + k inside 0..n-1, for every j. The line is
// copied into a zero-padded work line (padding contributes nothing, which is the clipping), and
// eight outputs at a time accumulate in vector registers over the offsets.
class LineKernel {
public:
    void run(const double* x, int32_t n, const std::vector<double>& w, int32_t s, double* out)
    {
        const int32_t reach = std::max(0, std::min(s, n - 1));
        const size_t blocks = (static_cast<size_t>(n) + kBlock - 1) / kBlock;
        m_padded.assign(blocks * kBlock + 2 * static_cast<size_t>(reach), 0.0);
        std::copy(x, x + n, m_padded.begin() + reach);
        m_out.resize(blocks * kBlock);
        const double* centre = m_padded.data() + reach;
        for (size_t b = 0; b < blocks; ++b) {
            const double* p = centre + b * kBlock;
            const double w0 = w[0];
            Vector a0 = load(p) * w0;
            Vector a1 = load(p + 2) * w0;
            Vector a2 = load(p + 4) * w0;
            Vector a3 = load(p + 6) * w0;
            for (int32_t k = 1; k <= reach; ++k) {
                const double wk = w[k];
                const double* before = p - k;
                const double* after = p + k;
                a0 += (load(before) + load(after)) * wk;
                a1 += (load(before + 2) + load(after + 2)) * wk;
                a2 += (load(before + 4) + load(after + 4)) * wk;
                a3 += (load(before + 6) + load(after + 6)) * wk;
            }
            double* o = &m_out[b * kBlock];
            std::memcpy(o, &a0, sizeof a0);
            std::memcpy(o + 2, &a1, sizeof a1);
            std::memcpy(o + 4, &a2, sizeof a2);
            std::memcpy(o + 6, &a3, sizeof a3);
        }
        std::copy(m_out.begin(), m_out.begin() + n, out);
    }

private:
    typedef double Vector __attribute__((vector_size(16)));
    static constexpr size_t kBlock = 8;

    static Vector load(const double* p)
    {
        Vector v;
        std::memcpy(&v, p, sizeof v);
        return v;
    }

    std::vector<double> m_padded;
    std::vector<double> m_out;
};

} // namespace

void GridKernels::bilinearAxis(double x, int32_t length, int32_t& i0, int32_t& i1, float& w0, float& w1)
{
    if (!(x > 0)) {
        i0 = i1 = 0;
        w0 = 1;
        w1 = 0;
        return;
    }
    if (x >= static_cast<double>(length - 1)) {
        i0 = i1 = length - 1;
        w0 = 1;
        w1 = 0;
        return;
    }
    const int32_t k = static_cast<int32_t>(x);
    i0 = k;
    i1 = k + 1;
    w1 = static_cast<float>(x - k);
    w0 = 1 - w1;
}


void GridKernels::trilinearAxis(double x, int32_t length, int32_t& index, int32_t& indexNext, float& weight,
                                float& weightNext)
{
    if (!(x > 0.0)) {
        index = indexNext = 0;
        weight = 0.0f;
        weightNext = 1.0f;
    } else if (x < static_cast<double>(length - 1)) {
        index = static_cast<int32_t>(x);
        indexNext = index + 1;
        weightNext = static_cast<float>(x - index);
        weight = 1.0f - weightNext;
    } else {
        index = indexNext = length - 1;
        weight = 0.0f;
        weightNext = 1.0f;
    }
}

// The weights are separable, so a pass along the rows and one along the
// columns cost O(N * s) instead of O(N * s * s). The column pass runs on a transposed copy so
// that both passes walk contiguous memory.
std::vector<double> GridKernels::windowSums(const std::vector<double>& x, int32_t n1, int32_t n2,
                                            const std::vector<double>& w, int32_t s)
{
    const size_t cells = static_cast<size_t>(n1) * static_cast<size_t>(n2);
    std::vector<double> transposed(cells);
    std::vector<double> line(static_cast<size_t>(std::max(n1, n2)));
    LineKernel kernel;
    for (int32_t i = 0; i < n1; ++i) {
        kernel.run(&x[static_cast<size_t>(i) * n2], n2, w, s, line.data());
        for (int32_t j = 0; j < n2; ++j)
            transposed[static_cast<size_t>(j) * n1 + i] = line[j];
    }
    std::vector<double> out(cells);
    for (int32_t j = 0; j < n2; ++j) {
        kernel.run(&transposed[static_cast<size_t>(j) * n1], n1, w, s, line.data());
        for (int32_t i = 0; i < n1; ++i)
            out[static_cast<size_t>(i) * n2 + j] = line[i];
    }
    return out;
}

// The row pass is windowSums' own; the column pass does per cell what LineKernel does on a
// transposed column: the centre times w[0], then for k = 1 … reach the two rows k away added
// (a zero row outside the grid, as the kernel's zero padding) and times w[k] added on.
void GridKernels::windowSumsByRow(int32_t n1, int32_t n2, const std::vector<const std::vector<double>*>& weights,
                                  int32_t s, const RowFill& fill, const RowUse& use, std::vector<double>& work)
{
    const size_t grids = weights.size();
    if (n1 < 1 || n2 < 1 || grids == 0)
        return;
    const int32_t reach = std::max(0, std::min(s, n1 - 1));
    const size_t slots = 2 * static_cast<size_t>(reach) + 1;
    const size_t width = static_cast<size_t>(n2);
    // Ring rows of every grid, then one input row and one output row per grid, then a zero row.
    work.resize((grids * slots + 2 * grids + 1) * width);
    double* const ring = work.data();
    double* const inputs = ring + grids * slots * width;
    double* const outputs = inputs + grids * width;
    double* const zero = outputs + grids * width;
    std::fill(zero, zero + width, 0.0);
    std::vector<double*> in(grids);
    std::vector<const double*> out(grids);
    for (size_t g = 0; g < grids; ++g) {
        in[g] = inputs + g * width;
        out[g] = outputs + g * width;
    }
    const auto row = [&](size_t g, int32_t r) -> double* {
        return ring + (g * slots + static_cast<size_t>(r) % slots) * width;
    };
    LineKernel kernel;
    int32_t next = 0;
    for (int32_t i = 0; i < n1; ++i) {
        // Row next overwrites the ring slot of row next − slots, which row i no longer reads.
        for (const int32_t last = std::min(n1 - 1, i + reach); next <= last; ++next) {
            fill(next, in.data());
            for (size_t g = 0; g < grids; ++g)
                kernel.run(in[g], n2, *weights[g], s, row(g, next));
        }
        for (size_t g = 0; g < grids; ++g) {
            const std::vector<double>& w = *weights[g];
            double* o = outputs + g * width;
            const double* centre = row(g, i);
            const double w0 = w[0];
            for (size_t j = 0; j < width; ++j)
                o[j] = centre[j] * w0;
            for (int32_t k = 1; k <= reach; ++k) {
                const double wk = w[static_cast<size_t>(k)];
                const double* before = i - k >= 0 ? row(g, i - k) : zero;
                const double* after = i + k < n1 ? row(g, i + k) : zero;
                for (size_t j = 0; j < width; ++j)
                    o[j] += (before[j] + after[j]) * wk;
            }
        }
        use(i, out.data());
    }
}

std::vector<double> GridKernels::axisWeightSums(int32_t n, const std::vector<double>& w, int32_t s)
{
    std::vector<double> ones(static_cast<size_t>(n), 1.0);
    std::vector<double> sums(static_cast<size_t>(n));
    LineKernel().run(ones.data(), n, w, s, sums.data());
    return sums;
}

} // namespace Velmora
