#pragma once

#include <cstdint>

namespace Velmora {

// The column scheme that the grid solver Eikonal_2D and the profile solver Eikonal_Profile share:
// each column's times from the previous column's, by a vertical stencil at the previous column's
// local minima and diagonal corner stencils elsewhere. The stencils live here once; what differs
// between the two solvers (tie separation, which nodes take the vertical stencil, corner rounds)
// is each solver's setting. The scheme holds the row views of the two columns it works on; the
// solver sets the geometry once per shot and points the views at each new column.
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

    // The geometry of the solver's grid: its per-node flags, node count, spacing and diagonal.
    void setGeometry(bool* vertical, int32_t nodeCountZ, double spacing, double diagonal);
    // Points the views at columns column − 1 and column of the [column][node] tables.
    void pointColumns(double** slowness, double** time, int column);
    // Separates ties of the previous column, marks its minima, runs the vertical stencil there and
    // the corner sweeps over the rest.
    void updateColumn();
    // The stencil along the line from the same node of the previous column.
    void updateVert(int node);
    // The diagonal stencil from node + step (step −1 from the node above, +1 from the one below).
    void updateCorner(int node, int step);

    Rows m_rows;
    int32_t m_column = 0;

    double m_tieSeparation;
    // True: the vertical stencil at strict minima only; false: at nodes not above either
    // neighbour and below at least one.
    bool m_strictMinima;
    int m_cornerRounds;
};

} // namespace Velmora
