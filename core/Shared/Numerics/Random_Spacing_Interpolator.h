#pragma once

#include <utility>
#include <vector>

namespace Velmora {

// The ordering of the pairs: ascending x.
bool sort_function_rsi(const std::pair<double, double>& a, const std::pair<double, double>& b);

// Linear interpolation between irregularly spaced (x, y) pairs, extrapolating beyond both ends.
// The caller appends to m_pairs directly and clears m_sorted when it does.
class Random_Spacing_Interpolator {
public:
    void sort();
    // -9999 without pairs; the y of a single pair; across an interval of zero width the y of
    // its first pair.
    double interpolate(double x);
    double distance_to_nearest_x(double x) const;

    std::vector<std::pair<double, double>> m_pairs;
    double m_xMin = 0;
    double m_xMax = 0;
    bool m_sorted = false;

private:
    static double line(const std::pair<double, double>& a, const std::pair<double, double>& b, double x);
};

} // namespace Velmora
