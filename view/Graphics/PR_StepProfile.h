#pragma once

// What the two travel-time profile renderables share: a 1-D velocity model as cells of one
// height, each usable or not, drawn as a staircase of velocity (1000 / slowness) against
// elevation: one vertical segment per usable cell, joined by horizontal steps at the boundary of
// two usable neighbours. An unusable cell breaks the staircase.

#include "Graphics/PR_Pixels.h"
#include "Shared/Base/Bounds.h"

#include <QPainter>

#include <memory>
#include <vector>

namespace Velmora::PR_StepProfile {

struct Cell {
    double centre = 0;
    double slowness = 0;
    bool usable = false;
};

// The cells, each dz high; empty without a solver.
struct Profile {
    std::vector<Cell> cells;
    double dz = 1;
};

// A cell without a positive slowness has no velocity and is not drawn.
inline bool drawable(const Cell& c)
{
    return c.usable && c.slowness > 0;
}

inline void bounds(const Profile& p, const std::shared_ptr<Bounds>& x, const std::shared_ptr<Bounds>& y,
                   bool useRange, double vMin, double vMax)
{
    if (!x || !y || p.cells.empty())
        return;
    const double dz = p.dz;
    for (const Cell& c : p.cells) {
        if (!drawable(c))
            continue;
        y->expand(c.centre - dz / 2);
        y->expand(c.centre + dz / 2);
        x->expand(1000 / c.slowness);
    }
    if (useRange) {
        x->expand(vMin);
        x->expand(vMax);
    }
}

inline void draw(QPainter& painter, const std::shared_ptr<Viewport2D>& viewport, const Profile& p,
                 const QColor& colour, double width)
{
    if (!viewport || p.cells.empty())
        return;
    const Viewport2D& v = *viewport;
    const auto& cells = p.cells;
    const double dz = p.dz;
    painter.setPen(PR_Pixels::pen(colour, width));
    const auto line = [&](double x1, double y1, double x2, double y2) {
        painter.drawLine(PR_Pixels::x(v, x1), PR_Pixels::y(v, y1), PR_Pixels::x(v, x2), PR_Pixels::y(v, y2));
    };
    for (size_t i = 0; i + 1 < cells.size(); ++i)
        if (drawable(cells[i]) && drawable(cells[i + 1])) {
            const double edge = (cells[i].centre + cells[i + 1].centre) / 2;
            line(1000 / cells[i].slowness, edge, 1000 / cells[i + 1].slowness, edge);
        }
    for (const Cell& c : cells)
        if (drawable(c))
            line(1000 / c.slowness, c.centre - dz / 2, 1000 / c.slowness, c.centre + dz / 2);
}

} // namespace Velmora::PR_StepProfile
