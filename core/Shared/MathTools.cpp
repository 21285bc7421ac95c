/*
 * Fits a plane by least squares without keeping the points: each triple only adds to running sums,
 * from which the 3 x 3 normal equations are built and solved. Solving leaves the sums as they are,
 * so more triples can be added and the fit repeated, while init_QRS() starts a new one.
 */
#include "Shared/MathTools.h"

#include "Shared/Matrix.h"

namespace Velmora {

MathTools::MathTools()
{
    init_QRS();
}

MathTools::~MathTools() = default;

void MathTools::init_QRS()
{
    m_n = m_sumA = m_sumB = m_sumC = 0;
    m_sumAB = m_sumAC = m_sumBC = m_sumBB = m_sumCC = 0;
}

void MathTools::add_QRS(double a, double b, double c)
{
    m_n += 1;
    m_sumA += a;
    m_sumB += b;
    m_sumC += c;
    m_sumAB += a * b;
    m_sumAC += a * c;
    m_sumBC += b * c;
    m_sumBB += b * b;
    m_sumCC += c * c;
}

bool MathTools::compute_QRS()
{
    // m_n is a whole count held in a double, so 2.5 separates two triples from three.
    if (m_n < 2.5)
        return false;
    auto m = Matrix::instance(3, 3);
    const double rows[3][3] = {{m_n, m_sumB, m_sumC}, {m_sumB, m_sumBB, m_sumBC}, {m_sumC, m_sumBC, m_sumCC}};
    for (int32_t r = 0; r < 3; ++r)
        for (int32_t c = 0; c < 3; ++c)
            m->put(r, c, rows[r][c]);
    auto rhs = Matrix::instance(3, 1);
    rhs->put(0, 0, m_sumA);
    rhs->put(1, 0, m_sumAB);
    rhs->put(2, 0, m_sumAC);
    auto x = m->solve(rhs);
    m_Q = x->get(0, 0);
    m_R = x->get(1, 0);
    m_S = x->get(2, 0);
    // The solver reports a singular system and answers with a 1 x 1 zero matrix.
    return x->rowCount() == 3;
}

} // namespace Velmora
