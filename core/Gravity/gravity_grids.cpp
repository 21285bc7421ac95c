/*
 * Grids scattered points, compares two grids node by node, and reads a grid's values and mask from
 * a record. Gridding and collecting share one route: weighted samples go into an interpolator,
 * finish turns them into gap-filled values, and gravity_dataMask gives the mask, so a filled node
 * has a value but is not valid. The comparisons return false and leave r untouched where a node
 * has no result, which is the form of nodeResult that the collect functions call.
 */
#include "Gravity/gravity_grids.h"

#include "Gravity/gravity_folder.h"
#include "Gravity/gravity_mask.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/BoundedRunner.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Grids/Interpolator_EmptyGrid_Double.h"
#include "Shared/Numerics/LineFit.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace Velmora {

namespace {

// The clipped window of half-width w around (i, j) on n1 × n2 nodes.
struct Window {
    int i0, i1, j0, j1;
    // Both ends are inclusive. With i = 1, w = 3 and n1 = 10 the rows run from 0 to 4.
    Window(int i, int j, int w, int n1, int n2)
        : i0(std::max(0, i - w)), i1(std::min(n1 - 1, i + w)), j0(std::max(0, j - w)), j1(std::min(n2 - 1, j + w))
    {
    }
};

// Whether the view's values and mask both hold every node of the window.
bool coversWindow(const GravityGridView& v, const Window& win)
{
    // The window is clipped to the caller's node counts, not to these arrays, whose sizes may
    // differ from them and from each other.
    return v.values && v.valid && win.i0 >= 0 && win.j0 >= 0 && win.i1 < v.values->m_length1 &&
           win.j1 < v.values->m_length2 && win.i1 < v.valid->m_length1 && win.j1 < v.valid->m_length2;
}

} // namespace

bool GravityGridView::holds(int i, int j) const
{
    return values && i >= 0 && j >= 0 && i < values->m_length1 && j < values->m_length2;
}

bool GravityGridView::isValid(int i, int j) const
{
    // A true result includes holds, so the node may then be read with the unchecked at().
    return valid && holds(i, j) && valid->get(i, j);
}

bool gravity_joint(const GravityGridView& a, const GravityGridView& b, int i, int j)
{
    return a.isValid(i, j) && b.isValid(i, j);
}

void gravity_gridTable(double originX, double originY, double size, int nx, int ny, const std::shared_ptr<Table>& table,
                       std::shared_ptr<Array_Double_2D>& values, std::shared_ptr<Array_Bool_2D>& valid)
{
    Interpolator_EmptyGrid_Double collect(nx, ny);
    // Without a table or with a spacing that is not positive no sample is added, and the grids are
    // still made from the empty collector.
    if (table && size > 0) {
        const auto cE = static_cast<size_t>(table->column_index(WG::Easting, DataType::Float64));
        const auto cN = static_cast<size_t>(table->column_index(WG::Northing, DataType::Float64));
        const auto cV = static_cast<size_t>(table->column_index("Value", DataType::Float64));
        for (uint64_t r = 0; r < table->row_count(); ++r) {
            const double dx = table->getDouble(r, cE) - originX;
            const double dy = table->getDouble(r, cN) - originY;
            const double v = table->getDouble(r, cV);
            // Written as a negated test so that a NaN coordinate is skipped too. The upper bounds
            // are compared as doubles, before the casts below could overflow.
            if (!(dx >= 0 && dy >= 0) || dx / size >= nx || dy / size >= ny)
                continue;
            const auto ix = static_cast<int>(dx / size);
            const auto iy = static_cast<int>(dy / size);
            // The clamp gives all four corners a positive weight. A point exactly on node 2 (dx =
            // 200, size = 100) has fraction 0, taken as 0.025, so along x node 2 gets 0.975 and
            // node 3 gets 0.025.
            const double fx = std::clamp(dx / size - ix, 0.025, 0.975);
            const double fy = std::clamp(dy / size - iy, 0.025, 0.975);
            collect.add(ix, iy, v, (1 - fx) * (1 - fy));
            // Points up to one spacing past the last node are accepted, and the share of a
            // neighbour off the grid is dropped: with nx = 5, size = 100 and dx = 450, node 4
            // alone gets weight along x.
            if (ix + 1 < nx)
                collect.add(ix + 1, iy, v, fx * (1 - fy));
            if (iy + 1 < ny) {
                collect.add(ix, iy + 1, v, (1 - fx) * fy);
                if (ix + 1 < nx)
                    collect.add(ix + 1, iy + 1, v, fx * fy);
            }
        }
    }
    values = collect.finish(20, true);
    valid = gravity_dataMask(collect);
}

void gravity_collect(int nx, int ny, const std::function<bool(int, int, double&)>& nodeResult,
                     std::shared_ptr<Array_Double_2D>& values, std::shared_ptr<Array_Bool_2D>& valid)
{
    Interpolator_EmptyGrid_Double collect(nx, ny);
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            double r = 0;
            if (nodeResult(i, j, r))
                collect.add(i, j, r, 1.0);
        }
    values = collect.finish(6, false);
    valid = gravity_dataMask(collect);
}

void gravity_collectSideBySide(int nx, int ny, const std::function<bool(int, int, double&)>& nodeResult,
                               std::shared_ptr<Array_Double_2D>& values, std::shared_ptr<Array_Bool_2D>& valid)
{
    const size_t rows = static_cast<size_t>(std::max(nx, 0));
    const size_t cols = static_cast<size_t>(std::max(ny, 0));
    std::vector<double> results(rows * cols, 0.0);
    // One char per node, not vector<bool>, whose packed bits would make threads on neighbouring
    // rows write the same byte.
    std::vector<char> has(rows * cols, 0);
    BoundedRunner::run(static_cast<int32_t>(rows), BoundedRunner::capFor(static_cast<int64_t>(rows * cols), 4096),
                       [&](int32_t i) {
                           for (size_t j = 0; j < cols; ++j) {
                               const size_t at = static_cast<size_t>(i) * cols + j;
                               double r = 0;
                               has[at] = nodeResult(i, static_cast<int>(j), r) ? 1 : 0;
                               results[at] = r;
                           }
                       });
    // The collector is filled on the calling thread after the run, so it needs no locking.
    Interpolator_EmptyGrid_Double collect(nx, ny);
    for (size_t i = 0; i < rows; ++i)
        for (size_t j = 0; j < cols; ++j)
            if (has[i * cols + j])
                collect.add(static_cast<int>(i), static_cast<int>(j), results[i * cols + j], 1.0);
    values = collect.finish(6, false);
    valid = gravity_dataMask(collect);
}

bool gravity_weightedDifferenceAt(const GravityGridView& a, const GravityGridView& b, double averageA,
                                  double averageB, int i, int j, double& r)
{
    if (!gravity_joint(a, b, i, j))
        return false;
    // Values 12 and 7 with averages 10 and 4 give 2 - 3 = -1.
    r = (a.at(i, j) - averageA) - (b.at(i, j) - averageB);
    return true;
}

bool gravity_crossCorrAt(const GravityGridView& a, const GravityGridView& b, int nx, int ny, int i, int j, int w,
                         double& r)
{
    if (!gravity_joint(a, b, i, j))
        return false;
    const Window win(i, j, w, nx, ny);
    // Where both grids hold the whole window, their masks are read directly: the same nodes as
    // gravity_joint gives, without its checks at every node of every window.
    const bool direct = coversWindow(a, win) && coversWindow(b, win);
    const auto joint = [&](int p, int q) {
        // Either branch being true also means both values exist at (p, q), which the unchecked
        // at() calls below rely on.
        return direct ? a.valid->m_data[p][q] && b.valid->m_data[p][q] : gravity_joint(a, b, p, q);
    };
    double k = 0, sa = 0, sb = 0;
    for (int p = win.i0; p <= win.i1; ++p)
        for (int q = win.j0; q <= win.j1; ++q)
            if (joint(p, q)) {
                k += 1;
                sa += a.at(p, q);
                sb += b.at(p, q);
            }
    // The centre counts as one of the nodes. At a grid corner with w = 1 the clipped window has 4
    // nodes, so all of them must be joint.
    if (k <= 3)
        return false;
    const double ma = sa / (1e-20 + k);
    const double mb = sb / (1e-20 + k);
    // The small starts keep the root above zero: a window where a grid is constant gives a
    // coefficient near 0 instead of 0/0.
    double saa = 1e-12, sbb = 1e-12, sab = 0;
    // A second pass over the same nodes, since the deviations need the finished means.
    for (int p = win.i0; p <= win.i1; ++p)
        for (int q = win.j0; q <= win.j1; ++q)
            if (joint(p, q)) {
                const double da = a.at(p, q) - ma;
                const double db = b.at(p, q) - mb;
                saa += da * da;
                sbb += db * db;
                sab += da * db;
            }
    r = sab / std::sqrt(saa * sbb);
    return true;
}

bool gravity_linearAt(const GravityGridView& a, const GravityGridView& b, int nx, int ny, int i, int j, int w,
                      int minJoint, LineFit& fit, double& r)
{
    if (!gravity_joint(a, b, i, j))
        return false;
    const Window win(i, j, w, nx, ny);
    // The caller's fit is reused from node to node, so it is emptied first. Calls running at the
    // same time must not share one.
    fit.clear();
    for (int p = win.i0; p <= win.i1; ++p)
        for (int q = win.j0; q <= win.j1; ++q)
            if (gravity_joint(a, b, p, q))
                fit.add(a.at(p, q), b.at(p, q));
    // With minJoint = 5, five joint nodes are enough and four are not.
    if (fit.m_n + 1e-20 < minJoint)
        return false;
    r = fit.a();
    return true;
}

bool gravity_readGridArrays(const std::shared_ptr<Buffer>& buffer, std::shared_ptr<Array_Double_2D>& values,
                            std::shared_ptr<Array_Bool_2D>& valid, const char* source)
{
    if (!gravity_nextIs(*buffer, Array_Double_2D::Magic)) {
        Errors::handle("bad values", __LINE__, source);
        return false;
    }
    // Held in a local until the mask is found too, so a failure leaves both outputs unchanged.
    // Reading the array moves the cursor on to the mask, so the order of the two reads is fixed.
    auto v = std::make_shared<Array_Double_2D>(buffer);
    if (!gravity_nextIs(*buffer, Array_Bool_2D::Magic)) {
        Errors::handle("bad mask", __LINE__, source);
        return false;
    }
    valid = std::make_shared<Array_Bool_2D>(buffer);
    values = v;
    return true;
}

} // namespace Velmora
