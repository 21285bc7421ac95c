/*
 * Accumulates points into five sums and solves the normal equations in closed form whenever the
 * slope or the intercept is read. No point is stored, so adding may go on between reads and the
 * next read includes the new points.
 */
#include "Shared/Numerics/LineFit.h"

#include "Shared/Base/Errors.h"

#include <cmath>
#include <random>
#include <sstream>

namespace Velmora {

LineFit::LineFit()
{
    clear();
}

void LineFit::clear()
{
    m_n = m_sumX = m_sumXX = m_sumXY = m_sumY = 0;
}

void LineFit::add(double x, double y)
{
    m_n += 1;
    m_sumX += x;
    m_sumXX += x * x;
    m_sumXY += x * y;
    m_sumY += y;
}

double LineFit::a() const
{
    const double d = m_sumX * m_sumX - m_n * m_sumXX;
    // The negated test also rejects a NaN d. Points (0, 1) and (1, 3) give d = 1 - 2 * 1 = -1,
    // slope (1 * 4 - 2 * 3) / -1 = 2 and, in b(), intercept (1 * 3 - 1 * 4) / -1 = 1.
    if (m_n < 1.5 || !(std::fabs(d) >= 1e-20))
        return 0;
    return (m_sumX * m_sumY - m_n * m_sumXY) / d;
}

double LineFit::b() const
{
    const double d = m_sumX * m_sumX - m_n * m_sumXX;
    if (m_n < 1.5 || !(std::fabs(d) >= 1e-20))
        return 0;
    return (m_sumX * m_sumXY - m_sumXX * m_sumY) / d;
}

// Works on the object's own sums: points added before are lost and the last data set stays in
// them.
void LineFit::test()
{
    std::random_device device;
    std::mt19937 generator(device());
    std::uniform_real_distribution<double> xs(-50, 50);
    std::uniform_real_distribution<double> errors(-5, 5);
    const double sets[3][2] = {{0.5, 0}, {1, 10}, {5, 10}};
    for (const auto& set : sets) {
        clear();
        for (int i = 0; i < 10001; ++i) {
            const double x = xs(generator);
            add(x, set[0] * x + set[1] + errors(generator));
        }
        std::ostringstream line;
        line << "LineFit::test() a = " << a() << "    b = " << b();
        Errors::printLine(line.str());
    }
}

} // namespace Velmora
