/*
 * Times edge nodes cell by cell, then follows the stored back-pointers to recover one ray. A run
 * goes setWorldEndPoints, then the slowness values and, where a surface matters, ColumnSurfaceZ
 * and prepEdgeZ, then fireShot, then setReceiver. That order is needed because setWorldEndPoints
 * can rebuild the arrays and resets the surface. prepCell points CurrentEdges at one cell's
 * stretch of the line arrays, and the step methods read and write through those views. A cell's
 * right edge is the same memory as its neighbour's left edge, so columns hand on their times
 * without copying.
 */
#include "VNS/TomoCellProfile.h"

#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Arrays/Array_I32_2D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/ModelGrid_Path.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>

namespace Velmora {

namespace {

const char* const kSource = "VNS/tomocellprofile";
// Marks a node that no path has reached. Adding a cell's time to it gives nothing smaller than the
// mark, so the updates need no separate test for unreached edges.
constexpr double kNoTime = 1e10;

// int(v) of the text for an index, without the undefined conversion of a huge or NaN value.
int32_t indexOf(double v)
{
    // Written as a negated range check so that NaN, which fails both comparisons, lands here too
    // and gives the negative limit. Both limits leave room in int32_t for the small offsets
    // callers add.
    if (!(v > -1e9 && v < 1e9))
        return v > 0 ? 1000000000 : -1000000000;
    // The cast drops the fraction toward zero, so callers add 0.5 to round to the nearest index:
    // 25.3 becomes 25.8 and gives 25, 25.6 becomes 26.1 and gives 26.
    return static_cast<int32_t>(v);
}

template <typename A>
void fillAll(A& array, decltype(array.m_data[0][0]) value)
{
    for (int32_t i = 0; i < array.m_length1; ++i)
        std::fill(array.m_data[i], array.m_data[i] + array.m_length2, value);
}

} // namespace

TomoCellProfile::TomoCellProfile(int cellCountX, int cellCountZ, double topZ, double cellSize, int nodesPerEdge)
{
    // A grid needs one cell each way and a positive cell size; smaller values act as these.
    CellCountX = std::max(1, cellCountX);
    CellCountZ = std::max(1, cellCountZ);
    CellSize = cellSize > 0 ? cellSize : 1;
    TopZ = topZ;
    // TopZ and BottomZ are the centres of the outer rows, so they lie one cell less than the row
    // count apart: 51 rows of 100 under a TopZ of 5000 put BottomZ at 0. The grid itself reaches
    // half a cell further, down to -50.
    BottomZ = TopZ - (CellCountZ - 1) * CellSize;
    SurfacePath = std::make_shared<ModelGrid_Path>();
    // Comes last because it sizes the arrays from the counts and CellSize set above.
    setNodesPerEdge(nodesPerEdge);
}

// ---- arrays and geometry -------------------------------------------------------------------------

void TomoCellProfile::setNodesPerEdge(int nodesPerEdge)
{
    const int32_t n = std::max(1, nodesPerEdge);
    NodesPerEdge = n;
    NodeCountZ = n * CellCountZ;
    NodeCountX = n * CellCountX;
    NodeSpacing = CellSize / n;
    // Slowness values written earlier are lost here. A pointer obtained from data_2d_get before
    // this call refers to an array the profile no longer reads, so callers must fetch it again.
    Data2D.clear();
    data_clear("Slowness", 0.1);

    const int32_t linesV = CellCountX + 1;
    const int32_t linesH = CellCountZ + 1;
    TimeV = Array_Double_2D::instance(linesV, NodeCountZ);
    TimeH = Array_Double_2D::instance(linesH, NodeCountX);
    SegmentV = Array_Double_2D::instance(linesV, NodeCountZ);
    SegmentH = Array_Double_2D::instance(linesH, NodeCountX);
    FromCellXV = Array_I32_2D::instance(linesV, NodeCountZ);
    FromCellZV = Array_I32_2D::instance(linesV, NodeCountZ);
    FromTypeV = Array_I32_2D::instance(linesV, NodeCountZ);
    FromNodeV = Array_I32_2D::instance(linesV, NodeCountZ);
    FromLineV = Array_I32_2D::instance(linesV, NodeCountZ);
    FromCellXH = Array_I32_2D::instance(linesH, NodeCountX);
    FromCellZH = Array_I32_2D::instance(linesH, NodeCountX);
    FromTypeH = Array_I32_2D::instance(linesH, NodeCountX);
    FromNodeH = Array_I32_2D::instance(linesH, NodeCountX);
    FromLineH = Array_I32_2D::instance(linesH, NodeCountX);
    // Only the times are marked. Segment lengths and back-pointers have a meaning just for nodes
    // whose time has dropped below kNoTime.
    TimeV->clear(kNoTime);
    TimeH->clear(kNoTime);
    LineSurfaceZ = Array_Double_1D::instance(static_cast<uint64_t>(linesV));
    ColumnSurfaceZ = Array_Double_1D::instance(static_cast<uint64_t>(CellCountX));
    LineSurfaceNode = Array_I32_1D::instance(static_cast<uint64_t>(linesV));

    const double h = CellSize;
    const double s = NodeSpacing;
    // Coordinates are relative to the cell's lower left corner, and the edge named first supplies
    // the table's first index. One set of tables serves the whole grid because the cells are equal
    // squares.
    Lookup_LeftRight = lookup(0, 0, 0, s, h, 0, 0, s);
    Lookup_LeftTop = lookup(0, 0, 0, s, 0, h, s, 0);
    Lookup_LeftBottom = lookup(0, 0, 0, s, 0, 0, s, 0);
    Lookup_TopRight = lookup(0, h, s, 0, h, 0, 0, s);
    Lookup_BottomRight = lookup(0, 0, s, 0, h, 0, 0, s);
    Lookup_TopBottom = lookup(0, h, s, 0, 0, 0, s, 0);
}

std::shared_ptr<Array_Double_2D> TomoCellProfile::lookup(double xA, double zA, double dxA, double dzA, double xB,
                                                         double zB, double dxB, double dzB)
{
    const int32_t n = NodesPerEdge;
    auto table = Array_Double_2D::instance(n, n);
    for (int32_t i = 0; i < n; ++i)
        for (int32_t j = 0; j < n; ++j) {
            // Nodes sit at the middle of their intervals, hence the 0.5. With CellSize 100 and 4
            // nodes, left node 0 to right node 3 has dx = 100 and dz = 87.5 - 12.5 = 75, so the
            // entry is 125.
            const double dx = (xB + (j + 0.5) * dxB) - (xA + (i + 0.5) * dxA);
            const double dz = (zB + (j + 0.5) * dzB) - (zA + (i + 0.5) * dzA);
            table->m_data[i][j] = std::sqrt(dx * dx + dz * dz);
        }
    return table;
}

std::shared_ptr<Array_Double_2D> TomoCellProfile::data_2d_get(const std::string& name)
{
    // Writing to this array does not change Slowness, which is what the network reads. A slowness
    // of 0.1 shows up as 10000.
    if (name == "Velocity") {
        const auto slowness = data_2d_get("Slowness");
        auto velocity = Array_Double_2D::instance(slowness->m_length1, slowness->m_length2);
        for (int32_t i = 0; i < slowness->m_length1; ++i)
            for (int32_t k = 0; k < slowness->m_length2; ++k)
                velocity->m_data[i][k] = 1000.0 / slowness->m_data[i][k];
        return velocity;
    }
    // The reference is the map's own slot, so an array made below is stored and later calls with
    // the same name share it.
    auto& array = Data2D[name];
    if (!array)
        array = Array_Double_2D::instance(CellCountX, CellCountZ);
    return array;
}

void TomoCellProfile::data_clear(const std::string& name, double value)
{
    const auto array = data_2d_get(name);
    Errors::ok(array->m_length1 == CellCountX && array->m_length2 == CellCountZ, "err", __LINE__, kSource);
    array->clear(value);
}

std::shared_ptr<Array_Float_2D> TomoCellProfile::interpolatedNodeZ(int nodeCountZ)
{
    const int32_t last = SurfacePath->m_count;
    // Spare rows keep a slowly growing path from reallocating each time: made at a count of 20 the
    // array has 50 rows and lasts until the count reaches 40. A new array does not take over the
    // old contents.
    if (!PathNodeZ || last + 10 >= PathNodeZ->m_length1 || PathNodeZ->m_length2 != nodeCountZ)
        PathNodeZ = Array_Float_2D::instance(last + 30, std::max(1, nodeCountZ));
    return PathNodeZ;
}

void TomoCellProfile::setWorldEndPoints(double shotX, double shotY, double receiverX, double receiverY)
{
    const double dx = receiverX - shotX;
    const double dy = receiverY - shotY;
    ProfileAzimuth = std::atan2(dy, dx);
    Offset = std::sqrt(dx * dx + dy * dy);
    const double c = Offset / CellSize;
    // Keeps spare columns beyond the receiver. With 200 columns of 100, an Offset of 19600 gives
    // 196 + 5 >= 200 and the grid grows to 221 columns. The rebuild resets Slowness to 0.1, so
    // slowness must be filled in after this call. The grid is not shrunk for shorter offsets.
    if (indexOf(c) + 5 >= CellCountX) {
        CellCountX = indexOf(c) + 25;
        setNodesPerEdge(NodesPerEdge);
    }
    ReceiverCellIndexX = indexOf(c + 0.5);
    LineSurfaceZ->clear(TopZ);
    ColumnSurfaceZ->clear(TopZ);
    // A surface node at NodeCountZ leaves modifyEdgeTimes nothing to delay, so the surface has no
    // effect until prepEdgeZ has run.
    LineSurfaceNode->clear(NodeCountZ);
}

void TomoCellProfile::prepEdgeZ()
{
    const int32_t R = std::min(ReceiverCellIndexX, CellCountX - 1);
    double* line = LineSurfaceZ->m_data;
    const double* column = ColumnSurfaceZ->m_data;
    // The outermost lines have a column on one side only and take its height. Lines between two
    // columns take the mean of both.
    line[0] = column[0];
    line[R + 1] = column[R];
    for (int32_t i = 1; i <= R; ++i)
        line[i] = (column[i - 1] + column[i]) / 2;
    // Height of node 0 on a vertical line. With BottomZ 0, CellSize 100 and 4 nodes it is -37.5,
    // so a surface at 200 gives 237.5 / 25 = 9.5 and node 9, at 187.5, the last one below the
    // surface.
    const double lowest = BottomZ - 0.5 * CellSize + 0.5 * NodeSpacing;
    for (int32_t i = 0; i <= R + 1; ++i)
        LineSurfaceNode->m_data[i] = std::max(0, indexOf((line[i] - lowest) / NodeSpacing));
}

// ---- the network's steps -------------------------------------------------------------------------

void TomoCellProfile::prepCell(int column, int row)
{
    const int32_t n = NodesPerEdge;
    CellIndexX = column;
    CellIndexZ = row;
    // The indices are not checked here, so the caller must keep column and row inside the grid.
    CellSlowness = data_2d_get("Slowness")->m_data[column][row];
    CornerX = (column - 0.5) * CellSize;
    CornerZ = BottomZ + (row - 0.5) * CellSize;
    // An edge on horizontal line `line` (its nodes along x from CornerX at height x0z) or on
    // vertical line `line` (along z from CornerZ at x0z).
    const auto bind = [&](CellEdge& e, bool vertical, int32_t line, double x0z) {
        // Each cell owns n consecutive nodes of a line. With n = 4, row 25 starts at node 100 of
        // its vertical lines.
        const int32_t start = (vertical ? row : column) * n;
        e.time = (vertical ? TimeV : TimeH)->m_data[line] + start;
        e.segment = (vertical ? SegmentV : SegmentH)->m_data[line] + start;
        e.cellX = (vertical ? FromCellXV : FromCellXH)->m_data[line] + start;
        e.cellZ = (vertical ? FromCellZV : FromCellZH)->m_data[line] + start;
        e.fromType = (vertical ? FromTypeV : FromTypeH)->m_data[line] + start;
        e.fromNode = (vertical ? FromNodeV : FromNodeH)->m_data[line] + start;
        e.fromLine = (vertical ? FromLineV : FromLineH)->m_data[line] + start;
        e.type = vertical ? 1 : 0;
        e.line = line;
        e.start = start;
        e.x0 = vertical ? x0z : CornerX;
        e.z0 = vertical ? CornerZ : x0z;
        e.dx = vertical ? 0 : NodeSpacing;
        e.dz = vertical ? NodeSpacing : 0;
    };
    bind(CurrentEdges[Top], false, row + 1, CornerZ + CellSize);
    bind(CurrentEdges[Bottom], false, row, CornerZ);
    bind(CurrentEdges[Left], true, column, CornerX);
    bind(CurrentEdges[Right], true, column + 1, CornerX + CellSize);
}

void TomoCellProfile::updateEdge(int fromEdge, int toEdge, const std::shared_ptr<Array_Double_2D>& table)
{
    const CellEdge& from = CurrentEdges[fromEdge];
    CellEdge& to = CurrentEdges[toEdge];
    // Bottom to top reads the top-to-bottom table with its indices exchanged.
    const bool exchanged = fromEdge == Bottom && toEdge == Top;
    const int32_t n = NodesPerEdge;
    double** d = table->m_data;
    // The kind is that of the line the ray comes from, and it tells the walk in setReceiver which
    // set of arrays to read next.
    const int32_t kind = (fromEdge == Left || fromEdge == Right) ? 1 : 0;
    for (int32_t i = 0; i < n; ++i) {
        const double start = from.time[i];
        for (int32_t j = 0; j < n; ++j) {
            const double length = exchanged ? d[j][i] : d[i][j];
            const double t = CellSlowness * length + start;
            // A strict comparison, so on a tie the earlier back-pointer stays. Time and
            // back-pointers change together; otherwise the traced ray would not match the time.
            if (to.time[j] > t) {
                to.time[j] = t;
                to.segment[j] = length;
                to.cellX[j] = CellIndexX;
                to.cellZ[j] = CellIndexZ;
                to.fromType[j] = kind;
                to.fromNode[j] = i + from.start;
                to.fromLine[j] = from.line;
            }
        }
    }
}

void TomoCellProfile::update()
{
    // No step writes to the left edge, so times never run back toward the shot. The order of the
    // steps costs nothing within a cell: at constant slowness, left to top to right is never
    // faster than left straight to right.
    updateEdge(Top, Right, Lookup_TopRight);
    updateEdge(Bottom, Right, Lookup_BottomRight);
    updateEdge(Left, Right, Lookup_LeftRight);
    updateEdge(Top, Bottom, Lookup_TopBottom);
    updateEdge(Left, Bottom, Lookup_LeftBottom);
    updateEdge(Bottom, Top, Lookup_TopBottom);
    updateEdge(Left, Top, Lookup_LeftTop);
}

void TomoCellProfile::direct_fromshot(int edge)
{
    CellEdge& e = CurrentEdges[edge];
    for (int32_t i = 0; i < NodesPerEdge; ++i) {
        // The shot is at x = 0, so dx is simply the node's x. For a shot at 2500 in a cell of 100
        // with 4 nodes, left node 0 has dx = -50 and dz = -37.5, a distance of 62.5.
        const double dx = e.x0 + (i + 0.5) * e.dx;
        const double dz = e.z0 + (i + 0.5) * e.dz - ShotZ;
        const double distance = std::sqrt(dx * dx + dz * dz);
        e.time[i] = CellSlowness * distance;
        e.segment[i] = distance;
        // The back-pointer names the shot's own cell, which is how the walk in setReceiver
        // recognises its end.
        e.cellX[i] = 0;
        e.cellZ[i] = ShotCellIndexZ;
        e.fromType[i] = 2;
        e.fromNode[i] = 0;
        e.fromLine[i] = 0;
    }
}

void TomoCellProfile::direct_toreceiver(int edge)
{
    const CellEdge& e = CurrentEdges[edge];
    TomoCellPathEntry& first = *PathEntries[0];
    for (int32_t i = 0; i < NodesPerEdge; ++i) {
        const double dx = e.x0 + (i + 0.5) * e.dx - Offset;
        const double dz = e.z0 + (i + 0.5) * e.dz - ReceiverZ;
        const double distance = std::sqrt(dx * dx + dz * dz);
        const double t = e.time[i] + CellSlowness * distance;
        // PredictedTime is the running minimum across the four calls, so setReceiver must reset it
        // before the first one. On a tie the edge tried first wins.
        if (t < PredictedTime) {
            PredictedTime = t;
            first.TotalTime = t;
            first.EdgeTime = e.time[i];
            first.SegmentLength = distance;
            first.EntryType = e.type;
            first.EntryNode = e.start + i;
            first.EntryLine = e.line;
        }
    }
}

void TomoCellProfile::modifyEdgeTimes(int line)
{
    if (line < 0 || line >= TimeV->m_length1)
        return;
    double* time = TimeV->m_data[line];
    // Nodes above the surface get 100 time units extra, which makes paths through them
    // unattractive without forbidding them. Repeating the call on a line would add the delay
    // again.
    for (int32_t i = std::max(0, LineSurfaceNode->m_data[line] + 1); i < NodeCountZ; ++i)
        time[i] += 100;
}

// ---- travel times and ray path -------------------------------------------------------------------

void TomoCellProfile::fireShot(double shotZ)
{
    ShotZ = shotZ;
    ShotCellIndexZ = indexOf((shotZ - BottomZ) / CellSize + 0.5);
    TimeH->clear(kNoTime);
    TimeV->clear(kNoTime);
    // setReceiver relies on this flag as well as on the times, which all stay at kNoTime when the
    // shot is refused.
    m_shotValid = ShotCellIndexZ >= 0 && ShotCellIndexZ < CellCountZ;
    if (!m_shotValid) {
        // Met once per shot of a predicted-pick pass: a plain line, and no node is timed.
        std::cout << "Bad shot index" << std::endl;
        return;
    }
    // The shot's cell is timed directly, and its top and bottom edges then feed the rows above and
    // below.
    prepCell(0, ShotCellIndexZ);
    for (int edge = Top; edge <= Bottom; ++edge)
        direct_fromshot(edge);
    // Moving away from the shot, each row finds its near horizontal edge already timed by the row
    // before.
    for (int32_t row = ShotCellIndexZ + 1; row < CellCountZ; ++row) {
        prepCell(0, row);
        update();
    }
    for (int32_t row = ShotCellIndexZ - 1; row >= 0; --row) {
        prepCell(0, row);
        update();
    }
    const int32_t last = std::min(ReceiverCellIndexX, CellCountX - 1);
    for (int32_t j = 1; j <= last; ++j) {
        // Line j is finished once column j - 1 is done and is about to be read as the left edge of
        // column j, so this is the one point where the delay counts exactly once.
        modifyEdgeTimes(j);
        // The upward pass lets a time climb through all rows of the column, and the downward pass
        // does the same for times heading down. A single pass would carry one direction by just
        // one cell.
        for (int32_t row = 0; row < CellCountZ; ++row) {
            prepCell(j, row);
            update();
        }
        for (int32_t row = CellCountZ - 1; row >= 0; --row) {
            prepCell(j, row);
            update();
        }
    }
}

void TomoCellProfile::setReceiver(double receiverZ, double pickTime, bool verbose)
{
    PickTime = pickTime;
    PredictedTime = kNoTime;
    ReceiverZ = receiverZ;
    PathLast = 0;
    PathMinZ = std::min(receiverZ, ShotZ);
    PathMaxZ = std::max(receiverZ, ShotZ);
    // The entries are a pool that grows and is reused from call to call. Only those from 0 to
    // PathLast belong to the current path.
    const size_t needed = 4 * static_cast<size_t>(CellCountX) + 100;
    while (PathEntries.size() < needed)
        PathEntries.push_back(std::make_shared<TomoCellPathEntry>());

    ReceiverCellIndexZ = indexOf((receiverZ - BottomZ) / CellSize + 0.5);
    if (ReceiverCellIndexZ < 0 || ReceiverCellIndexZ >= CellCountZ) {
        std::cout << "Bad rec index" << std::endl;
        return;
    }
    PathMinCellZ = ReceiverCellIndexZ;
    const int32_t R = std::min(ReceiverCellIndexX, CellCountX - 1);
    prepCell(R, ReceiverCellIndexZ);
    TomoCellPathEntry& first = *PathEntries[0];
    first = TomoCellPathEntry();
    first.CellX = R;
    first.CellZ = ReceiverCellIndexZ;
    first.AtReceiver = true;
    // Needs the views bound by prepCell above and the edge times left by fireShot.
    direct_toreceiver(Left);
    direct_toreceiver(Right);
    direct_toreceiver(Top);
    direct_toreceiver(Bottom);
    if (verbose)
        std::cout << "TomoCellProfile::setReceiver  " << " Offset " << Offset << " ReceiverZ " << ReceiverZ
                  << " CornerX " << CornerX << " CornerZ " << CornerZ << " PickTime " << PickTime
                  << " ReceiverCellIndexZ " << ReceiverCellIndexZ << " ReceiverCellIndexX " << ReceiverCellIndexX
                  << " ReceiverCellIndexX " << ReceiverCellIndexX << std::endl;
    first.AtShot = first.CellX == 0 && first.CellZ == ShotCellIndexZ;
    // No path from a refused shot or to a receiver that no node reached.
    if (!m_shotValid || !(PredictedTime < kNoTime))
        return;

    // The walk ends at the shot's cell; it also ends when the entries run out or a back-pointer
    // leaves the grid, so a broken chain cannot run away.
    const double lowest = BottomZ - 0.5 * CellSize;
    while (!PathEntries[PathLast]->AtShot) {
        const TomoCellPathEntry& current = *PathEntries[PathLast];
        const bool vertical = current.EntryType == 1;
        // Kind 2 is the shot, which has no line to follow any further.
        if (current.EntryType != 0 && !vertical)
            break;
        const int32_t line = current.EntryLine;
        const int32_t node = current.EntryNode;
        const int32_t lines = vertical ? TimeV->m_length1 : TimeH->m_length1;
        const int32_t nodes = vertical ? NodeCountZ : NodeCountX;
        if (line < 0 || line >= lines || node < 0 || node >= nodes)
            break;
        if (PathLast + 1 >= static_cast<int32_t>(PathEntries.size()))
            break;
        // Only crossings of vertical lines widen the z range, so PathMinZ and PathMaxZ can miss an
        // extreme reached between two of them.
        if (vertical) {
            const double z = lowest + (node + 0.5) * NodeSpacing;
            PathMaxZ = std::max(PathMaxZ, z);
            PathMinZ = std::min(PathMinZ, z);
        }
        TomoCellPathEntry& next = *PathEntries[PathLast + 1];
        next = TomoCellPathEntry();
        // The walk runs against the ray, so the point where the ray entered this cell is where it
        // left the next one recorded.
        next.ExitType = current.EntryType;
        next.ExitNode = node;
        next.ExitLine = line;
        next.CellX = (vertical ? FromCellXV : FromCellXH)->m_data[line][node];
        next.CellZ = (vertical ? FromCellZV : FromCellZH)->m_data[line][node];
        next.SegmentLength = (vertical ? SegmentV : SegmentH)->m_data[line][node];
        next.EntryType = (vertical ? FromTypeV : FromTypeH)->m_data[line][node];
        next.EntryNode = (vertical ? FromNodeV : FromNodeH)->m_data[line][node];
        next.EntryLine = (vertical ? FromLineV : FromLineH)->m_data[line][node];
        next.AtShot = next.CellX == 0 && next.CellZ == ShotCellIndexZ;
        ++PathLast;
        PathMinCellZ = std::min(PathMinCellZ, next.CellZ);
        // The entry has already been counted in PathLast, so readers of the path must check its
        // cell indices themselves.
        if (next.CellX < 0 || next.CellX >= CellCountX || next.CellZ < 0 || next.CellZ >= CellCountZ)
            break;
    }
}

// ---- diagnostics ---------------------------------------------------------------------------------

void TomoCellProfile::checkStraightLine(double slowness)
{
    const double lowest = BottomZ - 0.5 * CellSize;
    for (int32_t j = 1; j <= ReceiverCellIndexX; j += 10) {
        // Vertical line j is the left side of column j, half a cell before its centre. The
        // comparison holds only for a grid filled with this one slowness and no surface delay.
        const double x = (j - 0.5) * CellSize;
        double largest = 0;
        int32_t at = 0;
        for (int32_t i = 0; i < NodeCountZ; ++i) {
            const double dz = lowest + (i + 0.5) * NodeSpacing - ShotZ;
            const double error = std::fabs(slowness * std::sqrt(x * x + dz * dz) - TimeV->get(j, i));
            if (error > largest) {
                largest = error;
                at = i;
            }
        }
        std::cout << "TomoCellProfile::checkStraightLine " << " x " << j << " maxz " << at << " max " << largest
                  << std::endl;
    }
}

void TomoCellProfile::printcell(int column, int row)
{
    std::cout << "================TomoCellProfile::printcell================= " << column << "  " << row << std::endl;
    if (column < 0 || column >= CellCountX || row < 0 || row >= CellCountZ) {
        std::cout << "TomoCellProfile::printcell no such cell" << std::endl;
        return;
    }
    // This rebinds CurrentEdges, so a call between prepCell and update would move the update to
    // the printed cell.
    prepCell(column, row);
    char text[256];
    for (int32_t i = 0; i < NodesPerEdge; ++i) {
        std::snprintf(text, sizeof(text), "TomoCellProfile::printcell %d: Top = %f  Bottom = %f Left = %f  Right = %f",
                      i, CurrentEdges[Top].time[i], CurrentEdges[Bottom].time[i], CurrentEdges[Left].time[i],
                      CurrentEdges[Right].time[i]);
        std::cout << text << "\n";
    }
    std::cout << std::flush;
}

void TomoCellProfile::test()
{
    TomoCellProfile profile(200, 51, 5000, 100, 4);
    profile.data_clear("Slowness", 0.1);
    profile.setWorldEndPoints(0, 0, 10000, 0);
    profile.fireShot(2500);
    profile.checkStraightLine(0.1);
    profile.printcell(0, profile.ShotCellIndexZ);
}

} // namespace Velmora
