/*
 * Lays columns along the line between two end points, sweeps travel times from the shot column
 * outward, then walks back from the receiver over cell edges to collect the ray. A pick runs in
 * the order setEndPoints, slowness fill, setShot_fast, setReceiver_Z, with m_laid and m_fired
 * gating the last two. During the walk CurrentX, CurrentZ and CurrentSlowness describe the point
 * being left, while checkRow and checkColumn put sample points on nearby edges through offer,
 * which keeps the cheapest in CurrentNode. Node index 0 is the top, at MaximumZ, and Z falls as
 * the index grows.
 */
#include "AANS/AANS_Profile.h"

#include "AANS/AANS_Column.h"
#include "AANS/AANS_PathNode.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Numerics/Tools_Math.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Velmora {

namespace {

const char* const kSource = "AANS/aans_profile";

// Errors::ok on the per-pick path: the texts become strings only when a check fails, so a
// passing check allocates nothing.
} // namespace

// At least two nodes are kept because a cell needs an upper and a lower one; later code reads
// NodeCountZ - 2 without checking.
AANS_Profile::AANS_Profile(int32_t nodeCountZ, float maximumZ, float size, bool fastSweep)
    : NodeCountZ(std::max(nodeCountZ, 2))
    , MaximumZ(maximumZ)
    , Size(size)
    , FastSweep(fastSweep)
{
    // Z of the last node: 60 nodes spaced 50 from 2000 give 2000 - 59 * 50 = -950.
    MinimumZ = MaximumZ - (NodeCountZ - 1) * Size;
    UseParabola = true;
    ColumnList.reserve(300);
    while (ColumnList.size() < 300)
        addColumn();
    setPathTrackOptions(10);
}

AANS_Profile::~AANS_Profile() = default;

std::shared_ptr<AANS_Profile> AANS_Profile::instance(int32_t nodeCountZ, float maximumZ, float size, bool fastSweep)
{
    return std::make_shared<AANS_Profile>(nodeCountZ, maximumZ, size, fastSweep);
}

void AANS_Profile::addColumn()
{
    // The size before the push is passed on, so a column's first argument equals its place in the
    // list.
    ColumnList.push_back(
        std::make_shared<AANS_Column>(static_cast<int32_t>(ColumnList.size()), NodeCountZ, MaximumZ, Size, FastSweep));
}

void AANS_Profile::resetPick()
{
    // Forgets the result of the last pick but leaves the columns and pooled nodes in place for
    // reuse.
    ReceiverTime = -9999;
    PathNodeCount = 0;
    MaximumPathIndex = 0;
    m_fired = false;
}

void AANS_Profile::fill_begin()
{
    // Both flags drop before any column changes, so a fill that stops halfway leaves a profile
    // that setShot_fast refuses.
    Valid = false;
    m_laid = false;
    resetPick();
}

void AANS_Profile::fill_end()
{
    Valid = true;
    m_laid = true;
}

// Lays out the columns for a new pick. Their slowness is not touched here, so it has to be filled
// before firing. On refusal no columns count as used and the profile cannot be fired.
void AANS_Profile::setEndPoints(double x0, double y0, double x1, double y1)
{
    resetPick();
    const double dx = x1 - x0;
    const double dy = y1 - y0;
    Offset = std::sqrt(dx * dx + dy * dy);
    Angle = std::atan2(dy, dx);
    ColumnPosition = static_cast<float>(Offset / Size);
    // A position past the limit (or not a number) would ask for a huge list of columns.
    if (!(ColumnPosition < static_cast<float>(ColumnLimit))) {
        Errors::handle("Bad num col", __LINE__, kSource);
        Valid = false;
        m_laid = false;
        NumColumnsUsed = 0;
        return;
    }
    LowerColumnIndex = static_cast<int32_t>(ColumnPosition);
    // The receiver lies between the lower and upper column, and both are used. An offset of 4025
    // with Size 50 gives position 80.5, lower 80, upper 81 and 82 columns used.
    NumColumnsUsed = LowerColumnIndex + 2;
    UpperColumnIndex = LowerColumnIndex + 1;
    // Catches the last positions under the limit: 99998.5 passes the first test, but its 100000
    // used columns are refused here.
    if (NumColumnsUsed >= ColumnLimit) {
        Errors::handle("Bad num col", __LINE__, kSource);
        Valid = false;
        m_laid = false;
        NumColumnsUsed = 0;
        return;
    }
    // Ends with at least ten columns more than are used, which meets the size tests in
    // setShot_fast and checkElevations and lets checkRow read column ix + 1.
    while (static_cast<size_t>(NumColumnsUsed) + 9 >= ColumnList.size())
        addColumn();
    const double c = std::cos(Angle);
    const double s = std::sin(Angle);
    for (int32_t k = 0; k < NumColumnsUsed; ++k) {
        auto& col = *ColumnList[k];
        std::fill(col.Time->m_data, col.Time->m_data + NodeCountZ, 1000000.0f);
        col.UseParabola = UseParabola;
        const float d = static_cast<float>(k) * Size;
        // Places column k at distance k * Size along the line, so the last one lies at or past the
        // receiver. If both end points coincide, atan2 gives 0 and the columns run along x.
        col.X = x0 + c * d;
        col.Y = y0 + s * d;
    }
    m_laid = true;
}

// Fires the shot at height z and fills the times of the used columns. m_fired is dropped first and
// raised at the very end, so an early return leaves nothing for setReceiver_Z to trace.
void AANS_Profile::setShot_fast(float z)
{
    m_fired = false;
    if (!m_laid || NumColumnsUsed < 2)
        return;
    ShotZ = z;
    const bool fits = static_cast<size_t>(NumColumnsUsed) < ColumnList.size();
    Errors::ok(fits, "bad numcol", __LINE__, kSource);
    if (!fits)
        return;
    for (int32_t c = 0; c < NumColumnsUsed; ++c) {
        auto& col = *ColumnList[c];
        // Cleared again here because one layout can be fired more than once, and times of the
        // previous shot must not mix with the new ones.
        std::fill(col.Time->m_data, col.Time->m_data + NodeCountZ, 1000000.0f);
        col.UseParabola = UseParabola;
        // The bottom node takes the slowness of the node above it, overwriting what the fill
        // stored there.
        col.Slowness->m_data[NodeCountZ - 1] = col.Slowness->m_data[NodeCountZ - 2];
    }
    // The order matters: the second column is computed from the first, the third from the first
    // two, and the later ones from their left neighbour, so that neighbour must be finished.
    ColumnList[0]->setShot(z);
    ColumnList[1]->secondColumn_fast(ColumnList[0]);
    if (NumColumnsUsed > 2)
        ColumnList[2]->thirdColumn_fast(ColumnList[0], ColumnList[1]);
    for (int32_t c = 3; c < NumColumnsUsed; ++c)
        ColumnList[c]->updateColumn_fast(ColumnList[c - 1]);
    m_fired = true;
}

void AANS_Profile::setPathTrackOptions(int32_t steps)
{
    // Sets how finely an edge is sampled. Ten steps with Size 50 give a step length of 5 and a
    // fraction of 0.1; a request for 2 is raised to 4.
    PathTrackSteps = std::clamp(steps, 4, 20);
    PathTrackStepLength = Size / static_cast<float>(PathTrackSteps);
    PathTrackStepFraction = 1.0 / PathTrackSteps;
}

// Hands out the next pooled node, cleared. The pool keeps sharing it, so a caller that holds on to
// the pointer will see it overwritten by a later trace.
std::shared_ptr<AANS_PathNode> AANS_Profile::getNextNode()
{
    // Grows the pool until at least eleven nodes lie at or beyond the count, so the index below is
    // in range.
    if (static_cast<size_t>(PathNodeCount) + 10 >= PathNodeList.size())
        while (PathNodeList.size() <= static_cast<size_t>(PathNodeCount) + 10)
            PathNodeList.push_back(std::make_shared<AANS_PathNode>());
    auto node = PathNodeList[PathNodeCount++];
    // A node no crossing is offered to must not keep an earlier ray's place.
    *node = AANS_PathNode();
    return node;
}

void AANS_Profile::offer(int32_t ix, int32_t iz, bool vertical, double fraction, double x, double z, double t, double s)
{
    const double distance = std::sqrt((CurrentX - x) * (CurrentX - x) + (CurrentZ - z) * (CurrentZ - z));
    // Mean slowness of the two ends times the distance, plus the time already needed to reach the
    // candidate. With slownesses 0.1 and 0.3, distance 50 and time 4 the total is 0.2 * 50 + 4 =
    // 14.
    const double total = (CurrentSlowness + s) * 0.5 * distance + t;
    AANS_PathNode& node = *CurrentNode;
    // Written as a negation so that a total that is not a number is turned away too. On a tie the
    // earlier candidate stays.
    if (!(total < node.TotalTime))
        return;
    node.IndexX = ix;
    node.IndexZ = iz;
    node.IsVertical = vertical;
    node.Fraction = fraction;
    node.X = x;
    node.Z = z;
    node.Time = t;
    node.TotalTime = total;
    node.Slowness = s;
    node.Distance = distance;
}

// Offers points on the horizontal edge at level iz between columns ix and ix + 1. Indices outside
// the grid offer nothing, so the tracer can ask for neighbours without testing the borders itself.
void AANS_Profile::checkRow(int32_t ix, int32_t iz)
{
    if (iz < 0 || iz >= NodeCountZ || ix < 0 || static_cast<size_t>(ix) + 1 >= ColumnList.size())
        return;
    const auto& left = *ColumnList[ix];
    const auto& right = *ColumnList[ix + 1];
    const double a = left.Time->m_data[iz];
    const double b = left.Slowness->m_data[iz];
    const double c = right.Time->m_data[iz];
    const double d = right.Slowness->m_data[iz];
    const double z = MaximumZ - iz * static_cast<double>(Size);
    for (int32_t i = 0; i < PathTrackSteps; ++i) {
        // Samples sit in the middle of their steps, at 0.05, 0.15 up to 0.95 for ten steps, so a
        // crossing never lands exactly on a node.
        const double g = (i + 0.5) * PathTrackStepFraction;
        const double x = ix * static_cast<double>(Size) + (i + 0.5) * PathTrackStepLength;
        offer(ix, iz, false, g, x, z, a + (c - a) * g, b + (d - b) * g);
    }
}

// Offers points on the vertical edge of column ix between nodes iz and iz + 1. The last node
// starts no such edge, hence the tighter upper bound than in checkRow.
void AANS_Profile::checkColumn(int32_t ix, int32_t iz)
{
    if (iz < 0 || iz >= NodeCountZ - 1 || ix < 0 || static_cast<size_t>(ix) >= ColumnList.size())
        return;
    auto& col = *ColumnList[ix];
    // Must come before the loop: fast_interpolate is given the fraction alone, so the cell has to
    // be chosen here.
    col.fast_prepCoeff(iz);
    const double x = ix * static_cast<double>(Size);
    const double s0 = col.Slowness->m_data[iz];
    const double s1 = col.Slowness->m_data[iz + 1];
    for (int32_t i = 0; i < PathTrackSteps; ++i) {
        const double g = (i + 0.5) * PathTrackStepFraction;
        const double z = MaximumZ - (g + iz) * Size;
        offer(ix, iz, true, g, x, z, col.fast_interpolate(static_cast<float>(g)), s0 + (s1 - s0) * g);
    }
}

void AANS_Profile::boundsUpdate(const AANS_PathNode& node)
{
    PathMaximumZ = std::max(PathMaximumZ, static_cast<float>(node.Z));
    PathMinimumZ = std::min(PathMinimumZ, static_cast<float>(node.Z));
    // A crossing on a column lies between IndexZ and IndexZ + 1, so the deeper of the two nodes is
    // the one counted.
    MaximumPathIndex = std::max(MaximumPathIndex, node.IsVertical ? node.IndexZ + 1 : node.IndexZ);
}

// Traces the ray from a receiver at height z back to the shot. True means the shot's surroundings
// were reached; false means nothing was fired, the ray got stuck or the step limit ran out.
// ReceiverTime is set from the first crossing, so it can hold a time even when the trace returns
// false.
bool AANS_Profile::setReceiver_Z(float z)
{
    if (!m_fired || NumColumnsUsed < 2)
        return false;
    const auto& shot = *ColumnList[0];
    // Keeps the receiver just inside the top and bottom, so it falls within a cell.
    ReceiverZ = std::clamp(z, MinimumZ + 0.001f, MaximumZ - 0.001f);
    ReceiverIndex = (MaximumZ - ReceiverZ) / Size;
    // With MaximumZ 2000, Size 50 and a receiver at 1930 the index is 1.4: upper node 1, lower
    // node 2, weights 0.6 and 0.4.
    ReceiverUpperIndex = std::clamp(static_cast<int32_t>(ReceiverIndex), 0, NodeCountZ - 2);
    ReceiverLowerIndex = ReceiverUpperIndex + 1;
    const float f = ReceiverIndex - ReceiverUpperIndex;
    ReceiverUpperWeight = 1 - f;
    ReceiverLowerWeight = f;
    MaximumPathIndex = std::max(shot.ShotLowerIndex, ReceiverLowerIndex);
    ReceiverSlowness = ColumnList[LowerColumnIndex]->Slowness->m_data[ReceiverLowerIndex];

    // Starting the count over allows several receivers to be traced after one shot; the previous
    // path's nodes are reused.
    PathNodeCount = 0;
    PathMinimumZ = std::min(ReceiverZ, shot.ShotZ);
    PathMaximumZ = std::max(ReceiverZ, shot.ShotZ);

    CurrentNode = getNextNode();
    CurrentX = Offset;
    CurrentZ = ReceiverZ;
    CurrentSlowness = ReceiverSlowness;
    // The receiver's cell can be left through its left, top or bottom edge. The cheapest sample on
    // these three gives the receiver time.
    checkColumn(LowerColumnIndex, ReceiverUpperIndex);
    checkRow(LowerColumnIndex, ReceiverUpperIndex);
    checkRow(LowerColumnIndex, ReceiverLowerIndex);
    ReceiverTime = static_cast<float>(CurrentNode->TotalTime);
    boundsUpdate(*CurrentNode);
    // Decides when a crossing is close enough to end the walk: on the shot column itself, on
    // column 1 beside the shot's cell, or on the top or bottom edge of that cell.
    const auto reachesShot = [&shot](const AANS_PathNode& node) {
        const int32_t h = node.IndexX;
        const int32_t j = node.IndexZ;
        return (node.IsVertical && h == 0) || (node.IsVertical && h == 1 && j == shot.ShotUpperIndex) ||
               (!node.IsVertical && h == 0 && (j == shot.ShotUpperIndex || j == shot.ShotLowerIndex));
    };
    // A receiver within the shot's first cell is reached by its first crossing.
    if (reachesShot(*CurrentNode))
        return true;

    // Bounds the walk so that a ray moving up and down without progress still ends; 82 used
    // columns allow 411 steps.
    const int64_t limit = 5 * static_cast<int64_t>(NumColumnsUsed);
    for (int64_t step = 0; step <= limit; ++step) {
        const AANS_PathNode n = *CurrentNode;
        // The point being left has to be set before the checks below, since offer measures
        // distance and mean slowness from it.
        CurrentX = n.X;
        CurrentZ = n.Z;
        CurrentSlowness = n.Slowness;
        CurrentNode = getNextNode();
        const int32_t d = n.IndexX;
        const int32_t e = n.IndexZ;
        if (n.IsVertical) {
            // From a column edge the ray enters the cell to the left, whose other sides are column
            // d - 1 and the levels e and e + 1.
            checkColumn(d - 1, e);
            checkRow(d - 1, e);
            checkRow(d - 1, e + 1);
        } else {
            // From a level edge the ray may go on into the cell above or below, through its left
            // side or its far level. The right side is not tried, so the column index never grows
            // during the walk.
            checkColumn(d, e - 1);
            checkColumn(d, e);
            checkRow(d, e - 1);
            checkRow(d, e + 1);
        }
        const AANS_PathNode& found = *CurrentNode;
        // No crossing was offered: the ray cannot go on, and the empty node is not part of it.
        if (!(found.TotalTime < 10000000)) {
            // Takes the node off the path but leaves it in the pool, where the next trace clears
            // and reuses it.
            --PathNodeCount;
            return false;
        }
        boundsUpdate(found);
        if (reachesShot(found))
            return true;
    }
    return false;
}

// Tests the used columns and records the outcome in Valid. A failing column does not stop the
// loop, so the printed count covers them all.
bool AANS_Profile::checkElevations(const char* text)
{
    if (static_cast<size_t>(NumColumnsUsed) >= ColumnList.size()) {
        std::cout << "AANS_Profile::checkElevations ERROR " << "  " << text << " NumColumnsUsed " << NumColumnsUsed
                  << " ColumnList.size() " << ColumnList.size() << std::endl;
        Valid = false;
        return false;
    }
    int32_t bad = 0;
    for (int32_t c = 0; c < NumColumnsUsed; ++c) {
        if (!ColumnList[c]) {
            std::cout << "AANS_Profile::checkElevations " << "  " << text << " INVALID COLUMN " << c << " OF "
                      << NumColumnsUsed << std::endl;
            Valid = false;
            return false;
        }
        if (!ColumnList[c]->elevation_check())
            ++bad;
    }
    Valid = bad == 0;
    if (bad > 0) {
        std::cout << "AANS_Profile::checkElevations() bad profile " << "   " << text << " num bad columns " << bad
                  << " of out  " << NumColumnsUsed << std::endl;
        return false;
    }
    return true;
}

float AANS_Profile::elevation(int32_t c)
{
    // With no columns in use the first one answers; the constructor created it, so the list is not
    // empty.
    if (NumColumnsUsed < 1)
        return static_cast<float>(ColumnList[0]->Elevation);
    return static_cast<float>(ColumnList[std::clamp(c, 0, NumColumnsUsed - 1)]->Elevation);
}

float AANS_Profile::slowness(int32_t c, int32_t k)
{
    // Out-of-range indices are pulled to the nearest used column and node instead of failing: with
    // 82 columns used, column 90 reads column 81.
    const int32_t col = NumColumnsUsed < 1 ? 0 : std::clamp(c, 0, NumColumnsUsed - 1);
    return ColumnList[col]->Slowness->m_data[std::clamp(k, 0, NodeCountZ - 1)];
}

float AANS_Profile::velocity_minimum()
{
    // A profile that is not Valid answers with a fixed value and its columns are not read.
    // Otherwise the result cannot exceed the starting value of 1000000.
    if (!Valid)
        return 1000;
    float v = 1000000;
    for (int32_t c = 0; c < NumColumnsUsed; ++c)
        v = std::min(v, ColumnList[c]->velocity_minimum());
    return v;
}

float AANS_Profile::velocity_maximum()
{
    if (!Valid)
        return 10000;
    // The starting value is also the floor: slower columns still give 100.
    float v = 100;
    for (int32_t c = 0; c < NumColumnsUsed; ++c)
        v = std::max(v, ColumnList[c]->velocity_maximum());
    return v;
}

// Returns a pointer into an array the profile owns; a later call refills it and may replace it,
// which ends the old pointer's use.
float* AANS_Profile::array_Elevation()
{
    const uint64_t count = ColumnList.size();
    if (!ElevationArray || count >= ElevationArray->m_length)
        ElevationArray = Array_Float_1D::instance(count + 100);
    ElevationArray->clear(0);
    const int32_t used = std::max(NumColumnsUsed, 1);
    // Entries past the used columns repeat the last used one. With 82 used, index 81 and
    // everything after it hold the elevation of column 81.
    for (uint64_t c = 0; c < ElevationArray->m_length; ++c)
        ElevationArray->m_data[c] = static_cast<float>(ColumnList[std::min<uint64_t>(c, used - 1)]->Elevation);
    return ElevationArray->m_data;
}

float** AANS_Profile::array_Slowness()
{
    const int32_t count = static_cast<int32_t>(ColumnList.size());
    // A changed node count also forces a new array, because the copy below writes NodeCountZ
    // values per row.
    if (!SlownessArray || count >= SlownessArray->m_length1 || SlownessArray->m_length2 != NodeCountZ)
        SlownessArray = Array_Float_2D::instance(count + 100, NodeCountZ);
    SlownessArray->clear(0.3f);
    const int32_t used = std::max(NumColumnsUsed, 1);
    for (int32_t c = 0; c < SlownessArray->m_length1; ++c) {
        // As with the elevations, rows past the last used column repeat it, so the 0.3 set above
        // does not remain in the copied range.
        const float* s = ColumnList[std::min(c, used - 1)]->Slowness->m_data;
        std::copy(s, s + NodeCountZ, SlownessArray->m_data[c]);
    }
    return SlownessArray->m_data;
}

// ---- self-tests ---------------------------------------------------------------------------------

namespace {

// Fills the used columns, so it must run after setEndPoints and before setShot_fast. A positive
// constantSlowness wins over the velocity arguments, which are then ignored.
void prepareTestProfile(AANS_Profile& p, float velocityTop, float gradient, float constantSlowness)
{
    for (int32_t c = 0; c < p.NumColumnsUsed; ++c) {
        auto& col = *p.ColumnList[c];
        if (constantSlowness > 0)
            std::fill(col.Slowness->m_data, col.Slowness->m_data + p.NodeCountZ, constantSlowness);
        else
            col.vokz(velocityTop, gradient);
        // Set ahead of elevation_prep, just above the 1999.8 at which the tests put shots and
        // receivers near the top.
        col.Values["Elevation"] = 1999.9;
        col.elevation_prep();
    }
}

} // namespace

void AANS_Profile::testRay()
{
    // Works on a profile of its own, so the object it is called on stays unchanged.
    auto p = instance(60, 2000, 50, true);
    p->setEndPoints(0, 0, 4025, 0);
    prepareTestProfile(*p, 3000, 1, 0);
    p->setShot_fast(1999.8f);
    p->setReceiver_Z(1999.8f);
    std::cout << "AANS_Profile::testRay() " << "  offset  " << 4025 << "  exact  "
              << Tools_Math::travelTime_V0_PlusKZ(4025, 3000, 1, false) << "  computed  " << p->ReceiverTime
              << std::endl;
}

void AANS_Profile::testLinear()
{
    auto p1 = instance(60, 2000, 50, true);
    auto p2 = instance(60, 2000, 50, true);
    // Set before setEndPoints and setShot_fast, which copy the flag into the columns. It is the
    // one setting in which the two profiles differ.
    p1->UseParabola = true;
    p2->UseParabola = false;
    for (int n = 0; n < 20; ++n) {
        // Offsets run from 225 to 9725, each half a cell past a column: 225 / 50 = 4.5.
        const double offset = 225 + 500.0 * n;
        const double exact = Tools_Math::travelTime_V0_PlusKZ(offset, 3000, 1, false);
        for (const auto& p : {p1, p2}) {
            p->setEndPoints(0, 0, offset, 0);
            prepareTestProfile(*p, 3000, 1, 0);
            p->setShot_fast(1999.8f);
            p->setReceiver_Z(1999.8f);
        }
        std::cout << "AANS_Profile::testLinear() " << "  offset  " << offset << "  exact  " << exact << "  error1  "
                  << p1->ReceiverTime - exact << "  error2  " << p2->ReceiverTime - exact << std::endl;
    }
}

void AANS_Profile::testConst()
{
    auto p1 = instance(40, 2000, 100, true);
    auto p2 = instance(40, 2000, 100, true);
    p1->UseParabola = true;
    p2->UseParabola = false;
    const float shot = -33.099976f;
    for (const auto& p : {p1, p2}) {
        p->setEndPoints(0, 0, 10050, 0);
        prepareTestProfile(*p, 0, 0, 0.1f);
        p->setShot_fast(shot);
        p->setReceiver_Z(1999.8f);
    }
    double maxError1 = 0;
    double maxError2 = 0;
    int32_t errorIndex = 0;
    // The offset 10050 with Size 100 uses 102 columns, so the indices up to 98 read here are among
    // those fired.
    for (int32_t ix = 0; ix <= 98; ++ix) {
        for (int32_t iz = 0; iz < 40; ++iz) {
            const double z = 2000.0 - 100.0 * iz;
            // Distance times the constant slowness, since 1000 / 10000 is the 0.1 used above: 500
            // away from the shot the exact time is 50.
            const double exact = std::sqrt((shot - z) * (shot - z) + (100.0 * ix) * (100.0 * ix)) * 1000 / 10000;
            const double eik1 = p1->ColumnList[ix]->Time->m_data[iz];
            const double eik2 = p2->ColumnList[ix]->Time->m_data[iz];
            const double error1 = eik1 - exact;
            const double error2 = eik2 - exact;
            if (ix == 10)
                std::cout << "        AANS_Profile::testConst() " << " ix " << ix << " iz " << iz << " eik1 " << eik1
                          << " eik2 " << eik2 << " error1 " << error1 << " error2 " << error2 << " exact " << exact
                          << std::endl;
            if (std::fabs(error1) > maxError1) {
                maxError1 = std::fabs(error1);
                // Both error maxima share this index, so it names the level where either of them
                // last grew.
                errorIndex = iz;
            }
            if (std::fabs(error2) > maxError2) {
                maxError2 = std::fabs(error2);
                errorIndex = iz;
            }
        }
        // The maxima run on from column 0 and are not reset, so a printed line covers the columns
        // up to ix.
        if (ix % 10 == 0)
            std::cout << "AANS_Profile::testConst() " << " ix " << ix << " maxError1 " << maxError1 << " maxError2 "
                      << maxError2 << " errorIndex " << errorIndex << std::endl;
    }
}

} // namespace Velmora
