#pragma once

#include <cstdint>

namespace Velmora {

// Running sums of the least-squares plane a = Q + R·b + S·c and its solution.
class MathTools {
public:
    MathTools();
    ~MathTools();

    void init_QRS();
    void add_QRS(double a, double b, double c);
    // False with fewer than three triples (Q, R, S unchanged) or when the normal equations
    // are singular (reported by the solver; Q, R, S zero).
    bool compute_QRS();

    double m_Q = 0;
    double m_R = 0;
    double m_S = 0;

private:
    double m_n = 0;
    double m_sumA = 0;
    double m_sumB = 0;
    double m_sumC = 0;
    double m_sumAB = 0;
    double m_sumAC = 0;
    double m_sumBC = 0;
    double m_sumBB = 0;
    double m_sumCC = 0;
};

} // namespace Velmora
