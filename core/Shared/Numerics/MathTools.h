#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Array_Float_1D;

// Running sums of the least-squares plane a = Q + R·b + S·c and its solution, and the gain
// control and energy window of one trace. The trace helpers use work arrays of the object, so
// one MathTools serves one thread at a time.
class MathTools {
public:
    MathTools();
    ~MathTools();

    void init_QRS();
    void add_QRS(double a, double b, double c);
    // False with fewer than three triples (Q, R, S unchanged) or when the normal equations
    // are singular (reported by the solver; Q, R, S zero).
    bool compute_QRS();

    // The line a = Q + R·b (S = 0): false with fewer than two pairs or a singular system.
    void init_QR();
    void add_QR(double a, double b) { add_QRS(a, b, 0); }
    bool compute_QR();

    // Divides every sample by the mean magnitude of its window (10 ... 1000 samples, clipped at
    // the ends) and scales by the largest window sum per sample. Silent or short traces stay.
    void applyAGC(const std::shared_ptr<Array_Float_1D>& trace, int32_t window);
    // Keeps the window of largest energy, zeroes the rest and applies the three-point filter.
    void center_of_energy(const std::shared_ptr<Array_Float_1D>& trace, int32_t window);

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

    static int32_t limitWindow(int32_t window);
    void growWorkArrays(uint64_t length);

    std::shared_ptr<Array_Float_1D> m_work1;
    std::shared_ptr<Array_Float_1D> m_work2;
    std::shared_ptr<Array_Float_1D> m_work3;
};

} // namespace Velmora
