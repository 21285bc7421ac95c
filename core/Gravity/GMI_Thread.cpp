/*
 * Finds, for each listed node and layer, the density change that brings the computed gravity
 * tensor closer to the measured one. run_xc_cg adds the point-mass response of a trial change to
 * the computed planes within the node's window, costs the six components with linear, puts the
 * planes back and passes three such costs to misfitChange. The answer is stored but not applied,
 * so every cell is judged against the same field and the order of nodes and layers does not
 * matter.
 */
#include "Gravity/GMI_Thread.h"

#include "Gravity/GravityModel_Grid.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Double_3D.h"
#include "Shared/Arrays/Array_Float_3D.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Velmora {

namespace {

// G in SI times the Eötvös scale.
constexpr double kGEotvos = 0.06674;

} // namespace

// The bounds are inclusive and cut at the grid edge, not shifted: w = 2, row = 1 and m_numX = 10
// give rows 0 to 3.
GMI_Thread::Window GMI_Thread::window(int w, int row, int column) const
{
    return {std::max(row - w, 0), std::min(row + w, m_numX - 1), std::max(column - w, 0),
            std::min(column + w, m_numY - 1)};
}

// Fits a t² + b t + fZero through t = -1, 0, +1 and returns its lowest point times step. Misfits
// 4, 1, 2 with step 0.01 give a = 2, b = -1, t = 0.25 and a change of 0.0025. An interior minimum
// moves the cell by at most half a step; without one it moves a whole step.
double GMI_Thread::misfitChange(double fMinus, double fZero, double fPlus, double step, bool& parabola)
{
    // Strict on both sides, which keeps a above zero for the division below.
    parabola = fZero < fMinus && fZero < fPlus;
    if (!parabola)
        return fPlus >= fMinus ? -step : step;
    const double a = (fMinus + fPlus - 2 * fZero) * 0.5;
    const double b = (fPlus - fMinus) * 0.5;
    return step * (-b / (2 * a));
}

void GMI_Thread::means(double** p, double** q, const Window& win, double& n, double& mp, double& mq) const
{
    double sp = 0, sq = 0;
    n = 0;
    for (int i = win.i0; i <= win.i1; ++i)
        for (int j = win.j0; j <= win.j1; ++j)
            if (m_mask->get(i, j)) {
                n += 1;
                sp += p[i][j];
                sq += q[i][j];
            }
    // The tiny term matters only when the window has no node of the mask: the means are then 0
    // instead of 0/0.
    mp = sp / (n + 1e-20);
    mq = sq / (n + 1e-20);
}

// Takes out the mean offset first, so only a difference in shape costs. For q - p of 10, 10, 13
// the shift is 11, the residuals are 1, 1, -2 and the result is about 6 / 3 = 2.
double GMI_Thread::linear(double** p, double** q, int w, int row, int column) const
{
    const Window win = window(w, row, column);
    double n = 0, shift = 0;
    for (int i = win.i0; i <= win.i1; ++i)
        for (int j = win.j0; j <= win.j1; ++j)
            if (m_mask->get(i, j)) {
                n += 1;
                shift += q[i][j] - p[i][j];
            }
    shift /= n + 1e-10;
    double sum = 0;
    for (int i = win.i0; i <= win.i1; ++i)
        for (int j = win.j0; j <= win.j1; ++j)
            if (m_mask->get(i, j)) {
                const double e = p[i][j] + shift - q[i][j];
                sum += e * e;
            }
    return sum / (n + 1e-10);
}

double GMI_Thread::difference(double** p, double** q, int w, int row, int column) const
{
    const Window win = window(w, row, column);
    double n = 0, mp = 0, mq = 0;
    means(p, q, win, n, mp, mq);
    double sum = 0;
    for (int i = win.i0; i <= win.i1; ++i)
        for (int j = win.j0; j <= win.j1; ++j)
            if (m_mask->get(i, j))
                sum += std::fabs((p[i][j] - mp) - (q[i][j] - mq));
    return sum * 1000000 / (n + 1e-12);
}

double GMI_Thread::correlation(double** p, double** q, int w, int row, int column) const
{
    const Window win = window(w, row, column);
    double n = 0, mp = 0, mq = 0;
    means(p, q, win, n, mp, mq);
    double spq = 0, spp = 0, sqq = 0;
    for (int i = win.i0; i <= win.i1; ++i)
        for (int j = win.j0; j <= win.j1; ++j)
            if (m_mask->get(i, j)) {
                spq += (p[i][j] - mp) * (q[i][j] - mq);
                spp += (p[i][j] - mp) * (p[i][j] - mp);
                sqq += (q[i][j] - mq) * (q[i][j] - mq);
            }
    // The small terms keep the root above zero when a plane is flat or the window has no node of
    // the mask.
    return spq / std::sqrt((sqq + 1e-20) * (spp + 1e-20));
}

void GMI_Thread::run_xc_cg()
{
    // Read once: the stores into the arrays below could otherwise be taken to change it.
    const double unit = m_toMetres;
    const double d = unit * m_size;
    const double area = d * d;
    if (!m_trial[0])
        for (auto& trial : m_trial)
            trial = Array_Double_2D::instance(std::max(m_numX, 1), std::max(m_numY, 1));
    int64_t parabolas = 0;
    const size_t shown = m_nodes.size() / 2;
    std::vector<double> saved;
    for (size_t n = 0; n < m_nodes.size(); ++n) {
        const auto [row, column] = m_nodes[n];
        const bool verbose = m_verbose && n == shown;
        const Window win = window(m_window, row, column);
        for (int k = m_firstLayer; k <= m_lastLayer; ++k) {
            const double zc = m_prismCenterZ->m_data[row][column][k];
            const double h = m_prismHeight->m_data[row][column][k];
            double f[3] = {0, 0, 0};
            for (int t = -1; t <= 1; ++t) {
                // The trial's extra mass: a step of 0.01 on a cell 10 m high and 100 m wide is 10
                // kg/m³ * 10 * 10,000 = 1,000,000 kg. At t = 0 it is zero, so the unchanged field
                // is costed by the same path.
                const double dm = t * static_cast<double>(m_step) * 1000 * h * unit * area;
                saved.clear();
                for (int i = win.i0; i <= win.i1; ++i)
                    for (int j = win.j0; j <= win.j1; ++j) {
                        if (!m_mask->get(i, j))
                            continue;
                        // x, y and z all have the opposite sign to the differences in
                        // GravityComputation::pointMassSum; each tensor term is a product of two
                        // of them, so the signs cancel.
                        const double x = (row - i) * d;
                        const double y = (column - j) * d;
                        const double z = (m_acquisition->m_values->m_data[i][j] - zc) * unit;
                        const double r2 = x * x + y * y + z * z;
                        // A window node on the cell centre has no defined response: it gets none.
                        const double g5 = r2 == 0 ? 0.0 : kGEotvos * dm / (r2 * std::sqrt(r2) * r2);
                        // The order is xx, xy, xz, yy, yz, zz. m_computed and m_measured must
                        // follow it, since the planes are matched by index alone.
                        const double response[6] = {(2 * x * x - y * y - z * z) * g5, 3 * x * y * g5,
                                                    3 * x * z * g5, (2 * y * y - x * x - z * z) * g5,
                                                    3 * y * z * g5, (2 * z * z - x * x - y * y) * g5};
                        for (int c = 0; c < 6; ++c) {
                            m_trial[c]->m_data[i][j] = response[c];
                            saved.push_back(m_computed[c]->m_data[i][j]);
                            m_computed[c]->m_data[i][j] += response[c];
                        }
                    }
                for (int c = 0; c < 6; ++c)
                    f[t + 1] += linear(m_measured[c]->m_values->m_data, m_computed[c]->m_data, m_window, row, column);
                // The computed copies get their own values back exactly, so that a node's result
                // does not depend on the nodes its share visited before it.
                size_t at = 0;
                // saved holds bare values without positions, so this walk must repeat the one that
                // filled it: i, j, the mask test, then the component.
                for (int i = win.i0; i <= win.i1; ++i)
                    for (int j = win.j0; j <= win.j1; ++j)
                        if (m_mask->get(i, j))
                            for (int c = 0; c < 6; ++c)
                                m_computed[c]->m_data[i][j] = saved[at++];
                if (verbose)
                    std::cout << "GMI_Thread::run_xc_cg()  " << k << "  " << t << "  " << f[t + 1] << std::endl;
            }
            if (verbose) {
                const double mean = (f[0] + f[1] + f[2]) / 3;
                for (int t = 0; t < 3; ++t)
                    std::cout << "GMI_Thread::run_xc_cg() error " << f[t] - mean << std::endl;
            }
            bool parabola = false;
            const double change = misfitChange(f[0], f[1], f[2], m_step, parabola);
            if (parabola) {
                ++parabolas;
                if (verbose) {
                    const double a = (f[0] + f[2] - 2 * f[1]) * 0.5;
                    const double b = (f[2] - f[0]) * 0.5;
                    std::cout << "GMI_Thread::run_xc_cg() a " << a << " b " << b << " s  " << -b / (2 * a) << "  "
                              << change << std::endl;
                }
            }
            // Directly into the cell: the checked put would also mark the shared volume's range,
            // a write every share would make at once.
            m_update->m_data[row][column][k] = change;
        }
    }
    if (m_verbose)
        std::cout << "GMI_Thread::run_xc_cg()" << parabolas << "  " << m_nodes.size() << std::endl;
}

} // namespace Velmora
