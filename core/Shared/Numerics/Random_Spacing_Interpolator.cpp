/*
 * Answers queries on a table of pairs by picking an interval and evaluating the straight line
 * through its ends. The table is sorted on the first query after m_sorted was cleared, since the
 * interval search relies on ascending x.
 */
#include "Shared/Numerics/Random_Spacing_Interpolator.h"

#include "Shared/Base/Errors.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

bool sort_function_rsi(const std::pair<double, double>& a, const std::pair<double, double>& b)
{
    // The y values are not compared, so the order of pairs with equal x is unspecified after
    // std::sort.
    return a.first < b.first;
}

void Random_Spacing_Interpolator::sort()
{
    m_sorted = false;
    if (m_pairs.size() < 2)
        return;
    std::sort(m_pairs.begin(), m_pairs.end(), sort_function_rsi);
    m_sorted = true;
}

double Random_Spacing_Interpolator::line(const std::pair<double, double>& a, const std::pair<double, double>& b,
                                         double x)
{
    const double width = b.first - a.first;
    // Pairs of equal x give no slope: the interval answers with its first y.
    if (width == 0)
        return a.second;
    // Between (0, 10) and (4, 20), x = 1 gives 12.5; x = -2 lies outside and extends the line to
    // 5.
    return a.second + (b.second - a.second) * (x - a.first) / width;
}

double Random_Spacing_Interpolator::interpolate(double x)
{
    if (!m_sorted)
        sort();
    const size_t n = m_pairs.size();
    if (n == 0)
        return -9999;
    if (n == 1)
        return m_pairs[0].second;
    // The first and last intervals also take everything beyond their ends, which is how
    // extrapolation happens.
    if (x <= m_pairs[1].first)
        return line(m_pairs[0], m_pairs[1], x);
    if (x >= m_pairs[n - 2].first)
        return line(m_pairs[n - 2], m_pairs[n - 1], x);
    for (size_t i = 0; i + 1 < n; ++i)
        if (x >= m_pairs[i].first && x <= m_pairs[i + 1].first)
            return line(m_pairs[i], m_pairs[i + 1], x);
    // A NaN x fails every comparison above and ends here.
    Errors::handle("bad x?", __LINE__, "Shared/tools_math");
    return m_pairs[0].second;
}

// Scans all pairs, so it works on an unsorted table too.
double Random_Spacing_Interpolator::distance_to_nearest_x(double x) const
{
    if (m_pairs.size() < 2)
        return -9999;
    double best = 1e30;
    for (const auto& p : m_pairs)
        best = std::min(best, std::fabs(x - p.first));
    return best;
}

} // namespace Velmora
