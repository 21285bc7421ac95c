/*
 * Collects products of the coordinates and, on finishAdd(), writes them as normal equations into
 * two matrices that are reused from fit to fit. The sums survive the solution, so more points can
 * be added and finishAdd() called again; clear() starts a new plane.
 */
#include "Shared/Numerics/PlanarFit.h"

#include "Shared/Numerics/Matrix.h"

namespace Velmora {

PlanarFit::PlanarFit()
    : m_matrix(Matrix::instance(3, 3))
    , m_rightHandSide(Matrix::instance(3, 1))
{
    clear();
}

void PlanarFit::clear()
{
    m_solved = false;
    m_a = m_b = m_c = 0;
    m_sumX = m_sumY = m_sumZ = m_sumXY = m_sumXX = m_sumYY = m_sumYZ = m_sumXZ = 0;
    m_count = 0;
}

void PlanarFit::add(double x, double y, double z)
{
    ++m_count;
    m_sumX += x;
    m_sumY += y;
    m_sumZ += z;
    m_sumXY += x * y;
    m_sumXX += x * x;
    m_sumXZ += x * z;
    m_sumYY += y * y;
    m_sumYZ += y * z;
}

// Counts as four points, so a single call with a non-zero size can be solved: (0, 0, 5) with size
// 2 gives a = b = 0 and c = 5.
void PlanarFit::addWithFuzz(double x, double y, double z, double size)
{
    const double h = size / 2;
    add(x - h, y - h, z);
    add(x - h, y + h, z);
    add(x + h, y - h, z);
    add(x + h, y + h, z);
}

void PlanarFit::finishAdd()
{
    m_solved = false;
    if (m_count <= 2)
        return;
    const double n = m_count;
    const double rows[3][3] = {{m_sumXX, m_sumXY, m_sumX}, {m_sumXY, m_sumYY, m_sumY}, {m_sumX, m_sumY, n}};
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t k = 0; k < 3; ++k)
            m_matrix->put(r, k, rows[r][k]);
    m_rightHandSide->put(0, 0, m_sumXZ);
    m_rightHandSide->put(1, 0, m_sumYZ);
    m_rightHandSide->put(2, 0, m_sumZ);
    // Points on one line in x and y make the system singular; when solve() detects that, all three
    // coefficients read 0.
    auto x = m_matrix->solve(m_rightHandSide);
    m_a = x->get(0, 0);
    m_b = x->get(1, 0);
    m_c = x->get(2, 0);
    m_solved = true;
}

} // namespace Velmora
