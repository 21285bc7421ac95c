#pragma once

// What the two older-stack windows share: the nearest model-grid node of a map position, the
// set-up of the section wiggles and the map spiders, the section plots and the fold map of a
// stack, the stream run on a section, and the window capture into the merge's "ScreenCaps".

#include <QColor>
#include <QString>

#include <cstdint>
#include <memory>
#include <string>

class QWidget;

namespace Velmora {

class Gather;
class KeyClickUIH;
class ModelGrid;
class MouseClickUIH;
class MouseMoveUIH;
class PR_GatherSpider;
class PR_Wiggles;
class Painter_CompositeWidget;
class Program_Merge;
class ScreenCapper;
class Stack_Old;
class StreamEditorWidget;

namespace StackSections {

// The node indices of (x, y) on the grid: integer part of the rotated, scaled offsets plus 0.5.
void nearestNode(const ModelGrid& grid, double x, double y, int32_t& ix, int32_t& iy);
// The world position of node (ix, iy).
void nodePosition(const ModelGrid& grid, int32_t ix, int32_t iy, double& x, double& y);
// The centre node's position of the stack's grid; (0, 0) without a stack.
void centre(const std::shared_ptr<Stack_Old>& stack, double& x, double& y);

// Traces placed by a "Trace" header ("Crossline" on an inline section, "Inline" on a crossline
// one), overlap 1.8, each trace scaled on its own.
std::shared_ptr<PR_Wiggles> sectionWiggles(bool inlineSection);
// A map marker of every trace of a section at its ("Trace", "CdpX"/"CdpY") position.
std::shared_ptr<PR_GatherSpider> sectionSpider(const QColor& colour);

// The stream of the editor run on a copy of the section; null for a null section.
std::shared_ptr<Gather> processed(StreamEditorWidget* editor, const std::shared_ptr<Gather>& section);

// Both plots emptied (base renderables, overlays but the cross-hair, handlers), the crossline first.
void clearSections(Painter_CompositeWidget* inlinePlot, Painter_CompositeWidget* crosslinePlot);
// One section plot: its wiggles, independent scales with time down, dark green lines at the
// time ticks, fitted, then its handlers; the title along the horizontal axis.
void showSection(Painter_CompositeWidget* plot, const std::shared_ptr<PR_Wiggles>& wiggles, const QString& title,
                 const std::shared_ptr<MouseMoveUIH>& move, const std::shared_ptr<KeyClickUIH>& key);

// The fold map of the stack (when it has the grid "Fold") with the two spiders over it, equal
// scales, fitted, then the map's handlers; only unzoomed without a stack.
void showMap(Painter_CompositeWidget* map, const std::shared_ptr<Stack_Old>& stack,
             const std::shared_ptr<PR_GatherSpider>& inlineSpider, const std::shared_ptr<PR_GatherSpider>& crosslineSpider,
             const std::shared_ptr<MouseMoveUIH>& move, const std::shared_ptr<MouseClickUIH>& click);
// Marks the plot's cached image for redrawing and repaints it.
void repaint(Painter_CompositeWidget* plot);

// The capper of the window, made on first use, writing "<image>_<yy_mm_dd>_V<n>.png" into the
// merge's "ScreenCaps" and copying the picture to the clipboard.
void capture(std::shared_ptr<ScreenCapper>& capper, QWidget* window, const std::shared_ptr<Program_Merge>& merge,
             const std::string& imageName);

} // namespace StackSections

} // namespace Velmora
