/*
 * Keeps a grid of axial directions with magnitudes and weights, fills its empty cells and smooths
 * it, using AnisotropySmoother for each cell's average. Cells enter through set_radians(),
 * interpolate() spreads them outwards until the whole grid is valid, and smooth() averages each
 * cell with its surroundings. Results replace the stored angle and magnitude in place.
 */
#include "Shared/Numerics/AnisotropySmoother_Grid.h"

#include "Shared/Numerics/AnisotropySmoother.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Errors.h"

#include <algorithm>
#include <sstream>

namespace Velmora {

AnisotropySmoother_Grid::AnisotropySmoother_Grid(int nx, int ny)
    : m_angle(Array_Float_2D::instance(std::max(nx, 1), std::max(ny, 1)))
    , m_magnitude(Array_Float_2D::instance(std::max(nx, 1), std::max(ny, 1)))
    , m_weight(Array_Float_2D::instance(std::max(nx, 1), std::max(ny, 1)))
    , m_valid(Array_Bool_2D::instance(std::max(nx, 1), std::max(ny, 1)))
    , m_nx(std::max(nx, 1))
    , m_ny(std::max(ny, 1))
{
    clear();
}

void AnisotropySmoother_Grid::clear()
{
    m_angle->clear(0);
    m_magnitude->clear(0);
    m_weight->clear(0);
    m_valid->clear(false);
}

void AnisotropySmoother_Grid::set_radians(int i, int j, double angle, double magnitude, double weight)
{
    // A bad index is reported and the grid stays unchanged.
    if (i < 0 || j < 0 || i >= m_nx || j >= m_ny) {
        Errors::handle("bad index", __LINE__, "Shared/tools_math");
        return;
    }
    m_angle->m_data[i][j] = static_cast<float>(angle);
    m_magnitude->m_data[i][j] = static_cast<float>(magnitude);
    m_weight->m_data[i][j] = static_cast<float>(weight);
    m_valid->m_data[i][j] = true;
    m_angle->m_rangeStale = m_magnitude->m_rangeStale = m_weight->m_rangeStale = true;
}

void AnisotropySmoother_Grid::smooth(int radius)
{
    // Averages are read from clones, so cells already smoothed don't affect those that follow.
    auto angle = m_angle->clone();
    auto magnitude = m_magnitude->clone();
    AnisotropySmoother s;
    for (int i = 0; i < m_nx; ++i) {
        for (int j = 0; j < m_ny; ++j) {
            s.clear();
            for (int i2 = std::max(0, i - radius); i2 <= std::min(m_nx - 1, i + radius); ++i2)
                for (int j2 = std::max(0, j - radius); j2 <= std::min(m_ny - 1, j + radius); ++j2) {
                    // The weight is 1 for the cell itself, 0.5 for a side neighbour and 0.33 for a
                    // diagonal one. Neither m_valid nor m_weight plays a part, so a cell that was
                    // never set joins in with angle 0 and magnitude 0 until interpolate() has
                    // filled it.
                    const double w = 1.0 / ((i2 - i) * (i2 - i) + (j2 - j) * (j2 - j) + 1);
                    s.add_radians(angle->m_data[i2][j2], magnitude->m_data[i2][j2], w);
                }
            s.compute();
            m_angle->m_data[i][j] = static_cast<float>(s.m_angle);
            m_magnitude->m_data[i][j] = static_cast<float>(s.m_magnitude);
        }
    }
    m_angle->m_rangeStale = m_magnitude->m_rangeStale = true;
}

void AnisotropySmoother_Grid::interpolate()
{
    int count = 0;
    int jMin = m_ny;
    int jMax = -1;
    for (int i = 0; i < m_nx; ++i)
        for (int j = 0; j < m_ny; ++j)
            if (m_valid->m_data[i][j]) {
                ++count;
                jMin = std::min(jMin, j);
                jMax = std::max(jMax, j);
            }
    // Without a single valid cell no sweep could fill anything and the loop below would never end.
    if (count == 0)
        return;
    std::ostringstream line;
    line << "AnisotropySmoother_Grid::interpolate " << "  " << jMin << "  " << jMax;
    Errors::printLine(line.str());

    auto next = m_valid->clone();
    AnisotropySmoother s;
    double factor = 1;
    for (int sweep = 1;; ++sweep) {
        // Magnitudes fade with distance from the data: the factor is 1, 0.95, 0.9025 and so on,
        // and it also applies to cells that earlier sweeps have already reduced.
        if (sweep > 1)
            factor *= 0.95;
        const int radius = std::min(sweep, 7);
        bool metInvalid = false;
        // Cells filled in this sweep are marked in next, so they serve as sources only from the
        // following sweep.
        next->copyFromOther(m_valid);
        for (int i = 0; i < m_nx; ++i) {
            for (int j = 0; j < m_ny; ++j) {
                if (m_valid->m_data[i][j])
                    continue;
                metInvalid = true;
                bool near = false;
                for (int i2 = std::max(0, i - 1); i2 <= std::min(m_nx - 1, i + 1) && !near; ++i2)
                    for (int j2 = std::max(0, j - 1); j2 <= std::min(m_ny - 1, j + 1); ++j2)
                        if (m_valid->m_data[i2][j2]) {
                            near = true;
                            break;
                        }
                // Only cells touching a valid one are filled, so each sweep adds one ring. One
                // valid corner of a 4 x 4 grid takes three sweeps, and a fourth finds nothing left
                // and ends the loop.
                if (!near)
                    continue;
                s.clear();
                for (int i2 = std::max(0, i - radius); i2 <= std::min(m_nx - 1, i + radius); ++i2)
                    for (int j2 = std::max(0, j - radius); j2 <= std::min(m_ny - 1, j + radius); ++j2) {
                        if (!m_valid->m_data[i2][j2])
                            continue;
                        // Filled cells get no weight of their own, so one whose stored weight is 0
                        // counts as 0.01. At equal distance, a set cell of weight 1 then counts a
                        // hundred times as much.
                        const double w = std::max(0.01, static_cast<double>(m_weight->m_data[i2][j2])) /
                                         ((i2 - i) * (i2 - i) + (j2 - j) * (j2 - j) + 1);
                        s.add_radians(m_angle->m_data[i2][j2], m_magnitude->m_data[i2][j2] * factor, w);
                    }
                s.compute();
                m_angle->m_data[i][j] = static_cast<float>(s.m_angle);
                m_magnitude->m_data[i][j] = static_cast<float>(s.m_magnitude);
                next->m_data[i][j] = true;
            }
        }
        // Done after the scan, when no cell of this sweep still needs the old mask.
        m_valid->copyFromOther(next);
        if (!metInvalid)
            break;
    }
    m_angle->m_rangeStale = m_magnitude->m_rangeStale = true;
}

} // namespace Velmora
