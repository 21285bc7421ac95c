#pragma once

#include "Shared/Arrays/Array_Double_2D.h"

#include <cstdint>
#include <functional>
#include <memory>

namespace Velmora {

class Array_Bool_2D;
class Array_Double_2D;
class Buffer;
class LineFit;
class Table;

// What the model grids of both gravity model generations share: gridding a table of scattered
// points onto the node grid and the per-node arithmetic of the grid comparisons. Each grid class
// keeps its own record, fallback and checks around them.

// A grid's two arrays as the comparisons read them; a node outside either array is not valid.
struct GravityGridView {
    const Array_Double_2D* values = nullptr;
    const Array_Bool_2D* valid = nullptr;

    bool holds(int i, int j) const;
    bool isValid(int i, int j) const;
    // Unchecked: the callers check the node first. Inline, being read at every node of every window.
    double at(int i, int j) const { return values->m_data[i][j]; }
};

// A grid record's values and mask at the cursor; false (after "bad values" or "bad mask" with the
// source) when either is not there, and then values and valid are left as they were.
bool gravity_readGridArrays(const std::shared_ptr<Buffer>& buffer, std::shared_ptr<Array_Double_2D>& values,
                            std::shared_ptr<Array_Bool_2D>& valid, const char* source);

// Node (i, j) valid in both grids.
bool gravity_joint(const GravityGridView& a, const GravityGridView& b, int i, int j);

// The "Easting", "Northing" and "Value" rows of the table spread bilinearly over nx × ny nodes
// at the spacing from the origin (fractions clamped to [0.025, 0.975]); rows off the grid are
// skipped. The values are the gap-filled result (radius 20, weighted), the mask the nodes that
// received a weight. A missing column is added to the table filled with zeros.
void gravity_gridTable(double originX, double originY, double size, int nx, int ny, const std::shared_ptr<Table>& table,
                       std::shared_ptr<Array_Double_2D>& values, std::shared_ptr<Array_Bool_2D>& valid);

// The node results of a comparison over nx × ny nodes (i outer) gathered and gap-filled with
// radius 6, unweighted; the mask holds the nodes that have a result (all false when none has).
void gravity_collect(int nx, int ny, const std::function<bool(int, int, double&)>& nodeResult,
                     std::shared_ptr<Array_Double_2D>& values, std::shared_ptr<Array_Bool_2D>& valid);
// The same, for a nodeResult that only reads (it may run on several threads at once): the node
// results taken with rows of nodes shared among threads, then gathered in the same order, so the
// grids come out as gravity_collect's.
void gravity_collectSideBySide(int nx, int ny, const std::function<bool(int, int, double&)>& nodeResult,
                               std::shared_ptr<Array_Double_2D>& values, std::shared_ptr<Array_Bool_2D>& valid);

// De-meaned difference at a joint node.
bool gravity_weightedDifferenceAt(const GravityGridView& a, const GravityGridView& b, double averageA,
                                  double averageB, int i, int j, double& r);
// Correlation coefficient over the joint nodes of the window of half-width w (clipped to
// nx × ny) around a joint node; needs more than three joint nodes.
bool gravity_crossCorrAt(const GravityGridView& a, const GravityGridView& b, int nx, int ny, int i, int j, int w,
                         double& r);
// Least-squares slope of b against a over the same window at a joint node, given at least
// minJoint joint nodes.
bool gravity_linearAt(const GravityGridView& a, const GravityGridView& b, int nx, int ny, int i, int j, int w,
                      int minJoint, LineFit& fit, double& r);

} // namespace Velmora
