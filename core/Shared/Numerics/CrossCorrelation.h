#pragma once

#include <memory>

namespace Velmora {

class Array_Float_1D;
class ArrayInterpolator1D;

// Correlates two traces over a range of whole-sample shifts (means removed, sums over the
// overlap) and refines the best shift by a parabola; the static forms correlate two
// interpolated traces inside a time window. One object serves one thread at a time.
class CrossCorrelation {
public:
    CrossCorrelation();

    // Results in the fields; a positive best shift means a feature at sample j of a lies at
    // j + shift of b. Shifts run over ±max(maxShift, 5).
    void computeCrossCorrelation(const std::shared_ptr<Array_Float_1D>& a, const std::shared_ptr<Array_Float_1D>& b,
                                 int maxShift);
    // a(t) against b(t + shift) for t = t0, t0 + dt, ... ≤ t1; 0 for t1 < t0 or dt ≤ 0.
    static float computeCrossCorrelation(const std::shared_ptr<ArrayInterpolator1D>& a,
                                         const std::shared_ptr<ArrayInterpolator1D>& b, float t0, float t1, float dt,
                                         float shift);
    // The largest of those over shifts -maxShift ... maxShift in steps of dt; never below 0.
    static float computeMaxCrossCorrelation(const std::shared_ptr<ArrayInterpolator1D>& a,
                                            const std::shared_ptr<ArrayInterpolator1D>& b, float t0, float t1,
                                            float dt, float maxShift);

    int m_maxShift = 10;
    bool m_found = false;
    std::shared_ptr<Array_Float_1D> m_correlations;
    int m_bestShift = 0;
    float m_shift = 0;
    float m_maxCorrelation = 0;
    bool m_verbose = false;
};

} // namespace Velmora
