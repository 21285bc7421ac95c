#pragma once

namespace Velmora {

// The weights of a one-sided second-order difference of the first derivative at 0 on the points
// 0, d1 and d2 (Fornberg's recursion): the derivative is a * T(0) + b, with t1 and t2 the times at
// d1 and d2. Inlined into the fast-marching updates; their time fields rest on its exact order of
// operations.
[[gnu::always_inline]] inline void stencilWeights(double d1, double d2, double t1, double t2, double& a, double& b)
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
    b = c[1][1] * t1 + c[2][1] * t2;
}

} // namespace Velmora
