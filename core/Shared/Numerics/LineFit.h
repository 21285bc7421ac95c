#pragma once

namespace Velmora {

// Least-squares line y = a·x + b from running sums. Fewer than two points, or points that do
// not spread in x, give a = b = 0.
class LineFit {
public:
    LineFit();

    void clear();
    void add(double x, double y);
    double a() const; // slope
    double b() const; // intercept
    // Prints the fits of three noisy random data sets.
    void test();

    double m_n = 0;
    double m_sumX = 0;
    double m_sumXX = 0;
    double m_sumXY = 0;
    double m_sumY = 0;
};

} // namespace Velmora
