#pragma once

// The least-squares solver's operator for its own tests: its products with the linearised pick
// equations, u ← A v − α u and v = Aᵀ u, are private, and a test of the operator needs them and
// the vector u they share. Reached through explicit instantiation, which the language lets name
// private members, so the class keeps its interface as it is.

#include "Job/DelayTime/DelayTimeJob_LeastSquares.h"

#include <cstdint>
#include <vector>

namespace QuandorTest {

template <class Tag, typename Tag::type Member>
struct LeastSquaresSeamFor {
    friend typename Tag::type seam(Tag) { return Member; }
};

struct LeastSquaresMultiply {
    using type = double (Velmora::DelayTimeJob_LeastSquares::*)(const std::vector<double>&, double);
    friend type seam(LeastSquaresMultiply);
};
struct LeastSquaresMultiplyTransposed {
    using type = void (Velmora::DelayTimeJob_LeastSquares::*)(std::vector<double>&);
    friend type seam(LeastSquaresMultiplyTransposed);
};
struct LeastSquaresU {
    using type = std::vector<std::vector<float>> Velmora::DelayTimeJob_LeastSquares::*;
    friend type seam(LeastSquaresU);
};
struct LeastSquaresUnknowns {
    using type = int64_t Velmora::DelayTimeJob_LeastSquares::*;
    friend type seam(LeastSquaresUnknowns);
};

template struct LeastSquaresSeamFor<LeastSquaresMultiply, &Velmora::DelayTimeJob_LeastSquares::multiply>;
template struct LeastSquaresSeamFor<LeastSquaresMultiplyTransposed, &Velmora::DelayTimeJob_LeastSquares::multiplyTransposed>;
template struct LeastSquaresSeamFor<LeastSquaresU, &Velmora::DelayTimeJob_LeastSquares::m_u>;
template struct LeastSquaresSeamFor<LeastSquaresUnknowns, &Velmora::DelayTimeJob_LeastSquares::m_unknowns>;

// u ← A v (scaled columns), the vector u per slice.
inline void leastSquaresMultiply(Velmora::DelayTimeJob_LeastSquares& solver, const std::vector<double>& v)
{
    (solver.*seam(LeastSquaresMultiply()))(v, 0.0);
}
// Aᵀ u (scaled columns).
inline std::vector<double> leastSquaresMultiplyTransposed(Velmora::DelayTimeJob_LeastSquares& solver)
{
    std::vector<double> v;
    (solver.*seam(LeastSquaresMultiplyTransposed()))(v);
    return v;
}
inline std::vector<std::vector<float>>& leastSquaresU(Velmora::DelayTimeJob_LeastSquares& solver)
{
    return solver.*seam(LeastSquaresU());
}
inline int64_t leastSquaresUnknowns(Velmora::DelayTimeJob_LeastSquares& solver)
{
    return solver.*seam(LeastSquaresUnknowns());
}

} // namespace QuandorTest
