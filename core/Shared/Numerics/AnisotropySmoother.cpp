/*
 * Finds the weighted mean direction of entries for which an angle and its opposite are the same,
 * then the mean magnitude along it. Entries collect until clear(), and compute() can be run again
 * after more are added.
 */
#include "Shared/Numerics/AnisotropySmoother.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

void AnisotropySmoother::add_radians(double angle, double magnitude, double weight)
{
    m_entries.push_back(std::make_shared<AnisotropySmoother_Entry>(angle, magnitude, weight));
}

void AnisotropySmoother::add_degrees(double degrees, double magnitude, double weight)
{
    add_radians(degrees * 3.1415926 / 180, magnitude, weight);
}

void AnisotropySmoother::clear()
{
    m_entries.clear();
    m_magnitude = m_angle = m_weight = m_misfit = 0;
}

void AnisotropySmoother::compute()
{
    m_magnitude = m_angle = m_weight = m_misfit = 0;
    if (m_entries.empty())
        return;
    if (m_entries.size() == 1) {
        m_magnitude = m_entries[0]->m_magnitude;
        m_angle = m_entries[0]->m_angle;
        m_weight = m_entries[0]->m_weight;
    }
    // Keeps the divisions below defined when all weights are zero.
    double weightSum = 1e-10;
    for (const auto& e : m_entries)
        weightSum += e->m_weight;
    m_misfit = 1e20;
    for (int k = 0; k <= 180; ++k) {
        const double theta = k * 0.017453292222222222;
        double misfit = 0;
        for (const auto& e : m_entries) {
            // The squared sine repeats every π, so 170 degrees is as close to 0 as 10 degrees is.
            // Equal entries at 0 and 20 degrees give 10, with a misfit of about 0.03.
            const double s = std::sin(theta - e->m_angle);
            misfit += e->m_weight * s * s;
        }
        misfit /= weightSum;
        if (misfit < m_misfit) {
            m_misfit = misfit;
            m_angle = theta;
        }
    }
    double sum = 0;
    // Agreement falls with twice the angle: in that example each entry adds cos(20°), about 0.94
    // of its magnitude. Negative contributions are cut to 0.
    for (const auto& e : m_entries)
        sum += e->m_weight * std::max(0.0, e->m_magnitude * std::cos(2 * (m_angle - e->m_angle)));
    m_magnitude = std::max(0.0, sum / weightSum);
}

void AnisotropySmoother::test()
{
    m_verbose = true;
    add_degrees(0, 1, 1);
    add_degrees(20, 1, 1);
    compute();
    clear();
    add_degrees(0, 1, 1);
    add_degrees(10, 1, 2);
    add_degrees(20, 1, 2);
    add_degrees(170, 1, 1);
    compute();
    clear();
}

} // namespace Velmora
