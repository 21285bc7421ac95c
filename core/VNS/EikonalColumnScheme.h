#pragma once

#include <cstdint>

namespace Velmora {

// The column scheme that the grid solver Eikonal_2D and the profile solver Eikonal_Profile share:
// each column's times from the previous column's, by a vertical stencil at the previous column's
// local minima and diagonal corner stencils elsewhere. The stencils live here once; what differs
// between the two solvers (tie separation, which nodes take the vertical stencil, corner rounds)
// is each solver's setting. Works on row views that the solver points at two columns.
class EikonalColumnScheme {
public:
    EikonalColumnScheme(double tieSeparation, bool strictMinima, int cornerRounds);

    // The previous and current column's slowness and time rows, [node].
    struct Rows {
        const double* prevSlowness = nullptr;
        const double* curSlowness = nullptr;
        double* prevTime = nullptr;
        double* curTime = nullptr;
        bool* vertical = nullptr; // per node of the current column: took the vertical stencil
        int32_t nodeCountZ = 0;   // at least 2
        double spacing = 0;
        double diagonal = 0;
    };

    // Separates ties of the previous column, marks its minima, runs the vertical stencil there and
    // the corner sweeps over the rest.
    void updateColumn(const Rows& rows) const;
    // The stencil along the line from the same node of the previous column.
    static void updateVert(const Rows& rows, int node);
    // The diagonal stencil from node + step (step −1 from the node above, +1 from the one below).
    static void updateCorner(const Rows& rows, int node, int step);

    double m_tieSeparation;
    // True: the vertical stencil at strict minima only; false: at nodes not above either
    // neighbour and below at least one.
    bool m_strictMinima;
    int m_cornerRounds;
};

} // namespace Velmora
