#pragma once

// The outline of the valid area of a node grid, cell edge by cell edge, shared by the gravity
// grid renderables: for every valid node (columns outer, rows inner) the lower, upper, left and
// right edge, each only where the neighbour on that side is missing or invalid. Pixels are
// world × scale + offset, truncated toward zero.

#include <QLine>

#include <functional>
#include <vector>

namespace Velmora {

class Viewport2D;

// nx × ny nodes; valid(i, j) tells a node carries data; centre(i, j, x, y) gives its world
// position; h is half the node spacing in world units.
std::vector<QLine> gravityOutlineSegments(int nx, int ny, const std::function<bool(int, int)>& valid,
                                          const std::function<void(int, int, double&, double&)>& centre, double h,
                                          const Viewport2D& viewport);

} // namespace Velmora
