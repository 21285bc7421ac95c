#pragma once

// The pieces the image viewers build alike: the wiggle display as they open it, the bin-grid map
// (emptied with its key and click handlers put back, the grid's outline, the grey cursor and
// black selection markers) and the bin under a world point. Each viewer keeps its own members;
// these only rig and fill them.

#include <memory>
#include <utility>

class QColor;

namespace Velmora {

class GatherDisplayWidget;
class Grid3D;
class PR_Grid3D;
class Painter_CompositeWidget;
class UIH;

namespace ImageViewerParts {

// Wiggle overlap 2, minimum trace spacing 1, colour/wiggle transition 5000, each trace scaled on
// its own, and no horizontal axis choice: the sections' axes are fixed by the viewer.
void prepDisplay(GatherDisplayWidget* display);

// A marker of one bin on the map: only its selection square, drawn in this pen.
std::shared_ptr<PR_Grid3D> binMarker(const std::shared_ptr<Grid3D>& grid, const QColor& color, int width);

// The map without renderables, with its key and click handlers (in that order) again.
void clearMap(Painter_CompositeWidget* map, const std::shared_ptr<UIH>& keys, const std::shared_ptr<UIH>& clicker);
// The grid's lines without cells.
void addGridLines(Painter_CompositeWidget* map, const std::shared_ptr<Grid3D>& grid);
// The markers draw their squares in the overlay, so they sit in both lists.
void addMarkers(Painter_CompositeWidget* map, const std::shared_ptr<PR_Grid3D>& cursor,
                const std::shared_ptr<PR_Grid3D>& selection);

// The (inline, crossline) of a world point: truncation after adding 0.5, as the maps have always
// rounded.
std::pair<int, int> binAt(const Grid3D& grid, double x, double y);

} // namespace ImageViewerParts
} // namespace Velmora
