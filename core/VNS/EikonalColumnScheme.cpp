/*
 * Carries first-arrival times from one grid column to the next by finite differences. setGeometry
 * and then pointColumns must run before updateColumn, as they only store pointers into the
 * caller's arrays. updateColumn times nodes straight across from local minima of the previous
 * column, then spreads those times along the current column through cell corners. Current times
 * are only ever lowered, so untimed nodes must start out large.
 */
#include "VNS/EikonalColumnScheme.h"

#include <algorithm>
#include <cmath>

namespace Velmora {

namespace {

// Neighbours above this have no time yet.
constexpr double kNoTimeYet = 90000;

} // namespace

EikonalColumnScheme::EikonalColumnScheme(double tieSeparation, bool strictMinima, int cornerRounds)
    : m_tieSeparation(tieSeparation), m_strictMinima(strictMinima), m_cornerRounds(cornerRounds)
{
}

void EikonalColumnScheme::setGeometry(bool* vertical, int32_t nodeCountZ, double spacing, double diagonal)
{
    m_rows.vertical = vertical;
    m_rows.nodeCountZ = nodeCountZ;
    m_rows.spacing = spacing;
    m_rows.diagonal = diagonal;
}

// Needs column >= 1, because the column before it is read and also changed by updateColumn.
void EikonalColumnScheme::pointColumns(double** slowness, double** time, int column)
{
    m_column = column;
    m_rows.prevSlowness = slowness[column - 1];
    m_rows.curSlowness = slowness[column];
    m_rows.prevTime = time[column - 1];
    m_rows.curTime = time[column];
}

void EikonalColumnScheme::updateColumn()
{
    const Rows& rows = m_rows;
    const int32_t n = rows.nodeCountZ;
    double* Tp = rows.prevTime;
    bool* vertical = rows.vertical;
    // Separates near-equal times in place, top to bottom, so a plateau gets a slope: with a
    // separation of 0.001, 5, 5, 5 becomes 5, 5.001, 5.002.
    for (int32_t j = 1; j < n; ++j)
        if (std::fabs(Tp[j - 1] - Tp[j]) < m_tieSeparation)
            Tp[j] = Tp[j - 1] + m_tieSeparation;
    std::fill(vertical, vertical + n, false);
    for (int32_t j = 1; j + 1 < n; ++j) {
        // The looser test accepts a tie on one side but not on both.
        const bool minimum = m_strictMinima
                                 ? (Tp[j] < Tp[j - 1] && Tp[j] < Tp[j + 1])
                                 : (Tp[j] <= Tp[j - 1] && Tp[j] <= Tp[j + 1] && (Tp[j] < Tp[j - 1] || Tp[j] < Tp[j + 1]));
        vertical[j] = minimum;
        if (minimum)
            updateVert(j);
    }
    if (Tp[1] >= Tp[0]) {
        vertical[0] = true;
        updateVert(0);
    }
    if (Tp[n - 2] >= Tp[n - 1]) {
        vertical[n - 1] = true;
        updateVert(n - 1);
    }
    // Each sweep reads the neighbour it has just updated, so one pass carries a time the whole way
    // down or up. Flagged nodes keep their straight-across time.
    for (int round = 0; round < m_cornerRounds; ++round) {
        for (int32_t j = 1; j < n; ++j)
            if (!vertical[j])
                updateCorner(j, -1);
        for (int32_t j = n - 2; j >= 0; --j)
            if (!vertical[j])
                updateCorner(j, +1);
    }
}

void EikonalColumnScheme::updateVert(int j)
{
    const Rows& rows = m_rows;
    const int32_t n = rows.nodeCountZ;
    const double* Sp = rows.prevSlowness;
    const double* Sc = rows.curSlowness;
    const double* Tp = rows.prevTime;
    double t = 0;
    if (j > 0 && j < n - 1) {
        const double s = (Sp[j + 1] + Sp[j] + Sp[j - 1] + Sc[j]) * 0.25;
        const double a = s * rows.spacing;
        const double d = std::fabs(Tp[j + 1] - Tp[j - 1]);
        // d spans two spacings, hence the quarter: a = 10 and d = 6 add sqrt(100 - 9), about 9.54.
        // The 0.99 test keeps the root real.
        t = 0.99 * a > d ? Tp[j] + std::sqrt(a * a - 0.25 * d * d) : Tp[j] + a;
    } else {
        // An end node has one neighbour; the factor is the literal 0.333333 of the scheme.
        const int32_t k = j == 0 ? 1 : n - 2;
        const double s = (Sc[j] + Sp[k] + Sp[j]) * 0.333333;
        const double a = s * rows.spacing;
        const double d = std::fabs(Tp[k] - Tp[j]);
        t = 0.99 * a > d ? Tp[j] + std::sqrt(a * a - d * d) : Tp[j] + a;
    }
    rows.curTime[j] = std::min(rows.curTime[j], t);
}

void EikonalColumnScheme::updateCorner(int j, int step)
{
    const Rows& rows = m_rows;
    const int k = j + step;
    if (k < 0 || k >= rows.nodeCountZ)
        return;
    const double* Sp = rows.prevSlowness;
    const double* Sc = rows.curSlowness;
    const double* Tp = rows.prevTime;
    double* Tc = rows.curTime;
    // Skips the corner until the other three nodes of the cell have times.
    if (Tp[k] > kNoTimeYet || Tp[j] >= kNoTimeYet || Tc[k] > kNoTimeYet)
        return;
    const double s = (Sp[k] + Sp[j] + Sc[k] + Sc[j]) * 0.25;
    const double a = rows.diagonal * s;
    const double d = std::fabs(Tp[j] - Tc[k]);
    double t = 0;
    // Too steep a difference leaves no plane-wave solution, so the quickest path along an edge or
    // the diagonal is taken.
    if (0.99 * a > d)
        t = Tp[k] + std::sqrt(a * a - d * d);
    else
        t = std::min({Tc[k] + s * rows.spacing, Tp[j] + s * rows.spacing, Tp[k] + a});
    Tc[j] = std::min(Tc[j], t);
}

} // namespace Velmora
