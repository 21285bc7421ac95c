#pragma once

#include <cstdint>
#include <memory>

namespace Velmora {

class Matrix;

// Least-squares plane z = a·x + b·y + c from running sums. finishAdd() solves with more than
// two points; otherwise m_solved stays false and the previous coefficients stay.
class PlanarFit {
public:
    PlanarFit();

    void clear();
    void add(double x, double y, double z);
    // Four points with the same z at (x ± size/2, y ± size/2): (-,-), (-,+), (+,-), (+,+).
    void addWithFuzz(double x, double y, double z, double size);
    void finishAdd();

    bool m_solved = false;
    double m_a = 0;
    double m_b = 0;
    double m_c = 0;

    double m_sumX = 0;
    double m_sumY = 0;
    double m_sumZ = 0;
    double m_sumXY = 0;
    double m_sumXX = 0;
    double m_sumYY = 0;
    double m_sumYZ = 0;
    double m_sumXZ = 0;
    int32_t m_count = 0;

private:
    std::shared_ptr<Matrix> m_matrix;
    std::shared_ptr<Matrix> m_rightHandSide;
};

} // namespace Velmora
