#pragma once

#include <bit>
#include <cstdint>

namespace Velmora {

// The weights of a one-sided second-order difference of the first derivative at 0 on the points
// 0, d1 and d2 (Fornberg's recursion): the derivative is a * T(0) + w1 * T(d1) + w2 * T(d2).
// They depend on the abscissae alone. The fast-marching time fields rest on the exact order of
// operations here.
[[gnu::always_inline]] inline void stencilCoefficients(double d1, double d2, double& a, double& w1, double& w2)
{
    const double x[3] = {0.0, d1, d2};
    double c[3][2] = {{1.0, 0.0}, {0.0, 0.0}, {0.0, 0.0}};
    double c1 = 1.0;
    double c4 = static_cast<float>(x[0]);
    for (int i = 1; i < 3; ++i) {
        double c2 = 1.0;
        const double c5 = c4;
        c4 = static_cast<float>(x[i]);
        for (int j = 0; j < i; ++j) {
            const double c3 = static_cast<float>(x[i] - x[j]);
            c2 *= c3;
            if (j == i - 1) {
                c[i][1] = c1 * (c[i - 1][0] - c5 * c[i - 1][1]) / c2;
                c[i][0] = -c1 * c5 * c[i - 1][0] / c2;
            }
            c[j][1] = (c4 * c[j][1] - c[j][0]) / c3;
            c[j][0] = c4 * c[j][0] / c3;
        }
        c1 = c2;
    }
    a = c[0][1];
    w1 = c[1][1];
    w2 = c[2][1];
}

// The same derivative with the times t1 and t2 at d1 and d2 given: a the weight of T(0), b the
// weighted sum of t1 and t2. Inlined into the fast-marching updates.
[[gnu::always_inline]] inline void stencilWeights(double d1, double d2, double t1, double t2, double& a, double& b)
{
    double w1 = 0.0, w2 = 0.0;
    stencilCoefficients(d1, d2, a, w1, w2);
    b = w1 * t1 + w2 * t2;
}

// The coefficients of the last interval pair asked for, computed again only when a pair differs
// in a bit: on a regular grid nearly every update repeats the pair before it, and the
// coefficients are a function of the pair's bits, so a kept set is the set a fresh recursion
// would give. A pair is two intervals h and g, standing for the abscissae -h and -(h + g);
// `equalWeights` asks for -h and -2h.
class StencilWeightCache {
public:
    StencilWeightCache() { compute(0.0, 0.0, false); }

    // The derivative at 0 from times t1 at -h and t2 at -(h + g).
    [[gnu::always_inline]] void weights(double h, double g, double t1, double t2, double& a, double& b)
    {
        lookup(h, g, false);
        a = m_a;
        b = m_w1 * t1 + m_w2 * t2;
    }
    // The derivative at 0 from times t1 at -h and t2 at -2h.
    [[gnu::always_inline]] void equalWeights(double h, double t1, double t2, double& a, double& b)
    {
        lookup(h, 0.0, true);
        a = m_a;
        b = m_w1 * t1 + m_w2 * t2;
    }

private:
    uint64_t m_h = 0;
    uint64_t m_g = 0;
    bool m_equal = false;
    double m_a = 0.0;
    double m_w1 = 0.0;
    double m_w2 = 0.0;

    [[gnu::always_inline]] void lookup(double h, double g, bool equal)
    {
        if (std::bit_cast<uint64_t>(h) != m_h || std::bit_cast<uint64_t>(g) != m_g || equal != m_equal)
            compute(h, g, equal);
    }
    void compute(double h, double g, bool equal)
    {
        m_h = std::bit_cast<uint64_t>(h);
        m_g = std::bit_cast<uint64_t>(g);
        m_equal = equal;
        stencilCoefficients(-h, equal ? -2.0 * h : -(h + g), m_a, m_w1, m_w2);
    }
};

} // namespace Velmora
