/*
 * Keeps a refractor's velocity, and optionally its delay time, as named arrays on a square-celled
 * map grid, and estimates them from picked times. First estimates come from crude_clear, many
 * crude_add calls and crude_finish, which fits a line per cell. Refinement runs in rounds: clear,
 * then prepPath followed by addError for each observation, then finish, which scales velocities by
 * predicted over observed time. The results go back to the shot and station tables by position.
 * Work arrays live in the same map as the results, so they are serialized too, and path state is
 * shared between calls, so one object cannot trace two paths at once.
 */
#include "DelayTime/VelocityGrid_DT.h"

#include "Shared/Base/DT_Strings.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <cmath>
#include <iostream>

namespace Velmora {

namespace {
const char* const kFile = "DelayTime/delaytime_oldgrid";
// Grids beyond this many cells per side come from damaged input, not from a survey.
constexpr double kMaxCellsPerSide = 1e6;

// Converting a double outside the int32 range is undefined in C++, so such values are pinned to
// limits far outside a grid. NaN fails the first comparison and also ends up at the negative
// limit.
int32_t truncateIndex(double value)
{
    if (!(value > -2e9))
        return -2000000000;
    if (value > 2e9)
        return 2000000000;
    return static_cast<int32_t>(value);
}

// Writes into the existing array instead of swapping the pointer, so code that already holds the
// array sees the new values. Only the overlap of the two sizes is copied; the stale flag is needed
// because the elements are written directly.
void copyInto(const std::shared_ptr<Array_Double_2D>& target, const std::shared_ptr<Array_Float_2D>& source)
{
    for (int32_t i = 0; i < target->m_length1 && i < source->m_length1; ++i)
        for (int32_t j = 0; j < target->m_length2 && j < source->m_length2; ++j)
            target->m_data[i][j] = source->m_data[i][j];
    target->m_rangeStale = true;
}
} // namespace

// Sizes the grid to cover both tables with a margin, then fills the velocity from the column of
// the given branch. Either table may be null. If the extent is unusable the size is set to 0 by 0
// and no arrays are made here.
VelocityGrid_DT::VelocityGrid_DT(const std::shared_ptr<Table>& shots, const std::shared_ptr<Table>& stations,
                                 double cellSize, int32_t branch, int32_t halfWidth)
    : m_cellSize(cellSize), m_branch(branch)
{
    double minX = 0, maxX = 0, minY = 0, maxY = 0;
    bool any = false;
    for (const auto& table : {shots, stations}) {
        if (!table)
            continue;
        const auto ce = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
        const auto cn = static_cast<size_t>(table->column_index("Northing", DataType::Float64));
        for (size_t row = 0; row < table->row_count(); ++row) {
            const double x = table->getDouble(row, ce);
            const double y = table->getDouble(row, cn);
            if (!any) {
                minX = maxX = x;
                minY = maxY = y;
                any = true;
            }
            minX = std::min(minX, x);
            maxX = std::max(maxX, x);
            minY = std::min(minY, y);
            maxY = std::max(maxY, y);
        }
    }
    const double spanX = (maxX - minX) / cellSize;
    const double spanY = (maxY - minY) / cellSize;
    // The negated comparisons also catch NaN and infinity, which a cell size of 0 produces in the
    // spans above, before anything is converted to an integer size.
    if (!any || !(cellSize > 0) || !(spanX < kMaxCellsPerSide) || !(spanY < kMaxCellsPerSide)) {
        Errors::handle(any ? "bad cell size" : "no rows", __LINE__, kFile);
        m_nx = m_ny = 0;
        return;
    }
    // Leaves about three spare cells on each side. For eastings 1000 to 1950 and cells of 100, the
    // span 9.5 gives 17 cells and the origin is 700, so the points fall in cells 3 to 13. The
    // origin is a multiple of the cell size, so grids with equal cells share the same node
    // positions.
    m_nx = static_cast<int32_t>(spanX) + 8;
    m_x0 = (static_cast<int32_t>(minX / cellSize) - 3) * cellSize;
    m_ny = static_cast<int32_t>(spanY) + 8;
    m_y0 = (static_cast<int32_t>(minY / cellSize) - 3) * cellSize;
    m_dataMask = Array_Bool_2D::instance(m_nx, m_ny);
    makeReady();

    Interpolator_EmptyGrid interpolator(m_nx, m_ny);
    const std::string column = DT_Strings::singleton().name(DT_Key::Velocity, m_branch);
    for (const auto& table : {shots, stations}) {
        if (!table)
            continue;
        const auto ce = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
        const auto cn = static_cast<size_t>(table->column_index("Northing", DataType::Float64));
        const bool has = table->column_exists(column);
        const auto cv = has ? static_cast<size_t>(table->column_index(column, DataType::Float64)) : 0;
        for (size_t row = 0; row < table->row_count(); ++row) {
            int32_t i = 0, j = 0;
            // Without a velocity column each located row contributes the constant 3000, so the
            // grid still starts with a usable field.
            if (cell(table->getDouble(row, ce), table->getDouble(row, cn), i, j))
                interpolator.add(i, j, has ? static_cast<float>(table->getDouble(row, cv)) : 3000.0f, 1.0f);
        }
    }
    auto result = interpolator.finish(16, false);
    if (halfWidth > 0)
        result->smooth(halfWidth);
    m_dataMask = interpolator.m_dataMask;
    copyInto(get("Velocity"), result);
}

// Reads in exactly the order serialize writes. Everything goes into locals and the members are
// assigned after the last check, so a refused record does not leave a half-filled grid. A
// different version is skipped without a report, unlike the other refusals.
VelocityGrid_DT::VelocityGrid_DT(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    if (record_bytesLeft(*buffer) < 8 || buffer->getInt32() != Magic) {
        Errors::handle("Bad magic", __LINE__, kFile);
        return;
    }
    if (buffer->getInt32() != Version)
        return;
    // Three int32 and three doubles follow, 12 + 24 bytes; the check comes before the reads so
    // that they stay inside the record.
    if (record_bytesLeft(*buffer) < 12 + 24) {
        Errors::handle("record ends early", __LINE__, kFile);
        return;
    }
    const int32_t branch = buffer->getInt32();
    const int32_t nx = buffer->getInt32();
    const int32_t ny = buffer->getInt32();
    const double x0 = buffer->getDouble();
    const double y0 = buffer->getDouble();
    const double cellSize = buffer->getDouble();
    // Every named array holds nx × ny doubles, the mask nx × ny int16 flags.
    if (nx <= 0 || ny <= 0 || !record_fits(*buffer, static_cast<int64_t>(nx) * ny, 2) || !(cellSize > 0)) {
        Errors::handle("bad grid size", __LINE__, kFile);
        return;
    }
    auto mask = std::make_shared<Array_Bool_2D>(buffer);
    const int32_t count = buffer->getInt32();
    // Each array needs at least nx × ny × 8 bytes, so a count the remaining bytes cannot hold is
    // refused before the loop allocates anything. For 100 by 50 cells that is 40000 bytes per
    // array.
    if (!record_fits(*buffer, count, static_cast<uint64_t>(nx) * static_cast<uint64_t>(ny) * 8)) {
        Errors::handle("bad array count", __LINE__, kFile);
        return;
    }
    std::map<std::string, std::shared_ptr<Array_Double_2D>> arrays;
    for (int32_t k = 0; k < count; ++k) {
        const std::string name = buffer->getStdString();
        auto array = std::make_shared<Array_Double_2D>(buffer);
        // Other methods index the arrays directly with m_nx and m_ny, so an array of another size
        // would be read out of bounds.
        if (array->m_length1 != nx || array->m_length2 != ny) {
            Errors::handle("bad array size", __LINE__, kFile);
            return;
        }
        arrays[name] = array;
    }
    m_branch = branch;
    m_nx = nx;
    m_ny = ny;
    m_x0 = x0;
    m_y0 = y0;
    m_cellSize = cellSize;
    m_dataMask = mask;
    m_arrays = std::move(arrays);
    // Adds whichever standard arrays the record did not hold, as zeros. The row pointers for the
    // crude sums must be taken after m_arrays has been replaced, or they would refer to the wrong
    // arrays.
    makeReady();
    crude_alloc();
}

std::shared_ptr<VelocityGrid_DT> VelocityGrid_DT::instance(const std::shared_ptr<Table>& shots,
                                                           const std::shared_ptr<Table>& stations, double cellSize,
                                                           int32_t branch, int32_t halfWidth)
{
    return std::make_shared<VelocityGrid_DT>(shots, stations, cellSize, branch, halfWidth);
}

void VelocityGrid_DT::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putInt32(m_branch);
    buffer->putInt32(m_nx);
    buffer->putInt32(m_ny);
    buffer->putDouble(m_x0);
    buffer->putDouble(m_y0);
    buffer->putDouble(m_cellSize);
    // The reader expects a mask in every record, so one is made if none exists; the minimum of 1
    // keeps its dimensions valid for a grid without cells.
    if (!m_dataMask)
        m_dataMask = Array_Bool_2D::instance(std::max(m_nx, 1), std::max(m_ny, 1));
    m_dataMask->serialize(buffer);
    buffer->putInt32(static_cast<int32_t>(m_arrays.size()));
    for (const auto& [name, array] : m_arrays) {
        buffer->putStdString(name);
        array->serialize(buffer);
    }
}

void VelocityGrid_DT::makeReady()
{
    for (const char* name : {"SumIncrease", "SumWeight", "Fold", "Velocity"})
        get(name);
}

// Creates a zero-filled array the first time a name is asked for, and returns the shared array
// itself, not a copy. A misspelled name therefore yields a new array of zeros that is also
// serialized. An existing array is not replaced, which keeps the cached crude row pointers valid.
std::shared_ptr<Array_Double_2D> VelocityGrid_DT::get(const std::string& name)
{
    auto& slot = m_arrays[name];
    if (!slot) {
        slot = Array_Double_2D::instance(std::max(m_nx, 1), std::max(m_ny, 1));
        slot->clear(0.0);
    }
    return slot;
}

// Adding 0.5 before truncation picks the nearest node: with origin 700 and cells of 100, 1040
// gives 3 and 1050 gives 4. The indices are set even when the result is false, and prepPath relies
// on that.
inline bool VelocityGrid_DT::cell(double x, double y, int32_t& i, int32_t& j) const
{
    i = truncateIndex((x - m_x0) / m_cellSize + 0.5);
    j = truncateIndex((y - m_y0) / m_cellSize + 0.5);
    return i >= 0 && j >= 0 && i < m_nx && j < m_ny;
}

// Starts a new refinement round. Velocity is kept because the next paths are traced through it,
// and finish does not clear these sums itself.
void VelocityGrid_DT::clear()
{
    if (!hasCells())
        return;
    for (const char* name : {"SumIncrease", "SumWeight", "Fold"})
        get(name)->clear(0.0);
}

// ---- first estimates ----------------------------------------------------------------------------

void VelocityGrid_DT::crude_alloc()
{
    // Caches the row pointers so that adding a pick needs no map lookup by name. It does not zero
    // existing sums, so it can be called between picks.
    if (!hasCells())
        return;
    m_crudeSum = get("CrudeSum")->m_data;
    m_crudeSumX = get("CrudeSumX")->m_data;
    m_crudeSumT = get("CrudeSumT")->m_data;
    m_crudeSumXT = get("CrudeSumXT")->m_data;
    m_crudeSumXX = get("CrudeSumXX")->m_data;
}

void VelocityGrid_DT::crude_clear()
{
    if (!hasCells())
        return;
    crude_alloc();
    for (const char* name : {"CrudeSum", "CrudeSumX", "CrudeSumT", "CrudeSumXT", "CrudeSumXX"})
        get(name)->clear(0.0);
    m_crudeBadIndex = 0;
}

// Gathers the five sums a straight-line fit of time against offset needs, so the picks themselves
// need not be stored. The row pointers must be set, which crudeTakes does before it accepts a
// pick. Positions off the grid are counted for the message in crude_finish.
inline void VelocityGrid_DT::crudeCell(double x, double y, double offset, double time)
{
    int32_t i = 0, j = 0;
    if (!cell(x, y, i, j)) {
        ++m_crudeBadIndex;
        return;
    }
    m_crudeSum[i][j] += 1;
    m_crudeSumX[i][j] += offset;
    m_crudeSumT[i][j] += time;
    m_crudeSumXT[i][j] += offset * time;
    m_crudeSumXX[i][j] += offset * offset;
}

inline bool VelocityGrid_DT::crudeTakes(double offset, double time)
{
    if (!hasCells())
        return false;
    if (!m_crudeSum)
        crude_alloc();
    if (!(time >= 5) || !(offset >= 5))
        return false;
    // Offset over time in ms, scaled to a velocity per second. Offset 1000 at 500 ms gives 2000
    // and is taken; offset 300 at 500 ms gives 600 and is refused. The limits of 5 above also
    // exclude a division by 0.
    const double apparent = 1000.0 * offset / time;
    return !(apparent < 800 || apparent > 100000);
}

void VelocityGrid_DT::crude_add(double x, double y, double offset, double time)
{
    if (crudeTakes(offset, time))
        crudeCell(x, y, offset, time);
}

// Tests the pick once and then adds it to the cells of both ends, so it counts in full at each. If
// both ends share a cell, that cell counts it twice.
void VelocityGrid_DT::crude_addPair(double x1, double y1, double x2, double y2, double offset, double time)
{
    if (!crudeTakes(offset, time))
        return;
    crudeCell(x1, y1, offset, time);
    crudeCell(x2, y2, offset, time);
}

// Merges sums gathered separately, which gives the same fit as adding all picks to one grid. Cells
// are matched by index alone, so both grids must have the same origin and cell size. The other
// grid's count of off-grid positions is not carried over.
void VelocityGrid_DT::crude_add(const std::shared_ptr<VelocityGrid_DT>& other)
{
    if (!hasCells() || !other || !other->hasCells())
        return;
    for (const char* name : {"CrudeSum", "CrudeSumX", "CrudeSumT", "CrudeSumXT", "CrudeSumXX"}) {
        auto mine = get(name);
        auto theirs = other->get(name);
        for (int32_t i = 0; i < m_nx && i < theirs->m_length1; ++i)
            for (int32_t j = 0; j < m_ny && j < theirs->m_length2; ++j)
                mine->m_data[i][j] += theirs->m_data[i][j];
        mine->m_rangeStale = true;
    }
}

// Solves the least-squares line time = intercept + slope × offset in each cell with more than 10
// picks, and hands the results to the interpolators with the pick count as weight. The sums are
// left as they are, so crude_clear must come before an unrelated set of picks.
void VelocityGrid_DT::crude_finish()
{
    if (!hasCells())
        return;
    if (m_crudeBadIndex > 0)
        std::cout << "VelocityGrid_DT::crude_finish " << " m_crudeBadIndex " << m_crudeBadIndex << std::endl;
    crude_alloc();
    Interpolator_EmptyGrid velocities(m_nx, m_ny);
    Interpolator_EmptyGrid delays(m_nx, m_ny);
    for (int32_t i = 0; i < m_nx; ++i) {
        for (int32_t j = 0; j < m_ny; ++j) {
            const double n = m_crudeSum[i][j];
            if (!(n > 10))
                continue;
            const double x = m_crudeSumX[i][j];
            const double t = m_crudeSumT[i][j];
            const double xt = m_crudeSumXT[i][j];
            const double xx = m_crudeSumXX[i][j];
            // The determinant is 0 when all offsets in the cell are equal, and then no slope can
            // be found.
            const double det = n * xx - x * x;
            if (det == 0)
                continue;
            const double slope = (n * xt - x * t) / det;
            const double intercept = std::max((xx * t - x * xt) / det, 1.0);
            if (!(slope > 1e-10))
                continue;
            // The slope is in ms per unit of offset, so 0.5 gives a velocity of 2000, while 0.02
            // would give 50000 and is held at 26000.
            const double velocity = std::clamp(1000.0 / slope, 200.0, 26000.0);
            velocities.add(i, j, static_cast<float>(velocity), static_cast<float>(n));
            // The intercept contains the delay of both ends of the ray, so half belongs to each:
            // 40 ms gives 20. The floor of 1 on the intercept makes the smallest delay 0.5.
            delays.add(i, j, static_cast<float>(intercept / 2), static_cast<float>(n));
        }
    }
    auto v = velocities.finish(18, true);
    auto d = delays.finish(18, true);
    // Both interpolators received the same cells, so one mask describes velocity and delay alike.
    m_dataMask = velocities.m_dataMask;
    copyInto(get("Velocity"), v);
    copyInto(get("DelayTime"), d);
}

// ---- path update --------------------------------------------------------------------------------

void VelocityGrid_DT::allocPath(int32_t count)
{
    // Reuses the buffers while they are long enough and otherwise allocates with more spare room
    // than the test demands, so slowly growing paths do not reallocate each time. A request for 50
    // makes 250 entries, enough for counts up to 230. Old contents are dropped, and prepPath fills
    // the nodes it uses.
    const auto needed = static_cast<uint64_t>(std::max(count, 0)) + 20;
    if (m_pathIX && m_pathIX->length() >= needed && m_pathIY->length() >= needed && m_pathX->length() >= needed &&
        m_pathY->length() >= needed && m_pathV->length() >= needed)
        return;
    const auto size = static_cast<uint64_t>(std::max(count, 0)) + 200;
    m_pathIX = Array_I32_1D::instance(size);
    m_pathIY = Array_I32_1D::instance(size);
    m_pathX = Array_Double_1D::instance(size);
    m_pathY = Array_Double_1D::instance(size);
    m_pathV = Array_Double_1D::instance(size);
}

// Samples the straight line between two points and returns its travel time in ms through the
// current velocity. The nodes and the time stay in members for the addError call that follows, so
// another prepPath in between would replace them.
double VelocityGrid_DT::prepPath(double x1, double y1, double x2, double y2)
{
    m_pathTime = 0;
    m_pathNodeCount = 0;
    if (!hasCells())
        return 0;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    m_pathLength = std::sqrt(dx * dx + dy * dy);
    double e = std::floor(m_pathLength / m_cellSize);
    if (!(e >= 0 && e < 1e7))
        e = 0;
    // The two extra nodes give at least one segment, even for a path of length 0, and make
    // segments shorter than a cell. A length of 250 with cells of 100 gives 4 nodes and 3 segments
    // of 83.3; at velocity 2000 the time is 125 ms.
    m_pathNodeCount = static_cast<int32_t>(e) + 2;
    allocPath(m_pathNodeCount);
    const int32_t last = m_pathNodeCount - 1;
    m_pathSegmentLength = m_pathLength / last;
    auto velocity = get("Velocity");
    int32_t* ix = m_pathIX->data();
    int32_t* iy = m_pathIY->data();
    double* px = m_pathX->data();
    double* py = m_pathY->data();
    double* pv = m_pathV->data();
    bool outX = false, outY = false;
    for (int32_t k = 0; k < m_pathNodeCount; ++k) {
        px[k] = x1 + k * dx / last;
        py[k] = y1 + k * dy / last;
        // The indices are stored unclamped, so addError can leave out nodes off the grid although
        // their velocity is borrowed from the edge.
        cell(px[k], py[k], ix[k], iy[k]);
        outX = outX || ix[k] < 0 || ix[k] >= m_nx;
        outY = outY || iy[k] < 0 || iy[k] >= m_ny;
        // Outside the grid the nearest edge cell stands in for the velocity.
        pv[k] = velocity->m_data[std::clamp(ix[k], 0, m_nx - 1)][std::clamp(iy[k], 0, m_ny - 1)];
    }
    // One report per path, not per node, so that a long job cannot reach the report limit.
    Errors::ok(!outX, "X", __LINE__, kFile);
    Errors::ok(!outY, "Y", __LINE__, kFile);
    double sum = 0;
    for (int32_t k = 0; k < last; ++k) {
        const double v = (pv[k] + pv[k + 1]) / 2;
        // A segment without a usable velocity has no travel time.
        if (!(v > 0)) {
            m_pathTime = 0;
            return 0;
        }
        sum += m_pathSegmentLength / v;
    }
    m_pathTime = 1000 * sum;
    return m_pathTime;
}

// Spreads the ratio of predicted to observed time over the cells of the path last prepared. With
// 110 ms predicted and 100 observed the ratio is 1.1: the path was too slow, so its velocities
// should rise by a tenth. Nodes lie less than a cell apart, so a cell can receive several of them,
// each counting in weight and fold.
void VelocityGrid_DT::addError(double observedTime, double weight)
{
    if (!hasCells() || !(observedTime > 0))
        return;
    const double r = m_pathTime / observedTime * weight;
    auto sumIncrease = get("SumIncrease");
    auto sumWeight = get("SumWeight");
    auto fold = get("Fold");
    const int32_t* ix = m_pathIX ? m_pathIX->data() : nullptr;
    const int32_t* iy = m_pathIY ? m_pathIY->data() : nullptr;
    for (int32_t k = 0; k < m_pathNodeCount; ++k) {
        if (ix[k] < 0 || iy[k] < 0 || ix[k] >= m_nx || iy[k] >= m_ny)
            continue;
        sumIncrease->m_data[ix[k]][iy[k]] += r;
        sumWeight->m_data[ix[k]][iy[k]] += weight;
        fold->m_data[ix[k]][iy[k]] += 1;
    }
}

// Moves each well-covered velocity part of the way toward its weighted mean ratio. Velocity 2000
// with ratio 1.1 and factor 0.5 becomes 2100; factor 1 applies the whole change and 0 none.
void VelocityGrid_DT::finish(double factor, double minimumFold)
{
    if (!hasCells())
        return;
    auto velocity = get("Velocity");
    auto sumIncrease = get("SumIncrease");
    auto sumWeight = get("SumWeight");
    auto fold = get("Fold");
    Interpolator_EmptyGrid interpolator(m_nx, m_ny);
    for (int32_t i = 0; i < m_nx; ++i)
        for (int32_t j = 0; j < m_ny; ++j) {
            const double w = sumWeight->m_data[i][j];
            // Cells below the fold limit are not added, and the interpolated result then
            // overwrites the whole velocity array, so they do not simply keep their old value. The
            // weight test prevents a division by 0.
            if (fold->m_data[i][j] >= minimumFold && w > 0) {
                const double v = velocity->m_data[i][j];
                interpolator.add(i, j, static_cast<float>(v + (sumIncrease->m_data[i][j] / w * v - v) * factor),
                                 static_cast<float>(w));
            }
        }
    auto result = interpolator.finish(10, true);
    m_dataMask = interpolator.m_dataMask;
    copyInto(velocity, result);
}

// Scales the deviations from the mean and leaves the mean itself unchanged. With mean 2000 and
// factor 0.5, 2600 becomes 2300; factor 0 flattens the array. Every cell counts equally in the
// mean, including the margin.
void VelocityGrid_DT::compress_linear(const std::string& name, double factor)
{
    if (!hasCells())
        return;
    auto array = get(name);
    double sum = 0;
    for (int32_t i = 0; i < array->m_length1; ++i)
        for (int32_t j = 0; j < array->m_length2; ++j)
            sum += array->m_data[i][j];
    const double mean = sum / (static_cast<double>(array->m_length1) * array->m_length2);
    for (int32_t i = 0; i < array->m_length1; ++i)
        for (int32_t j = 0; j < array->m_length2; ++j)
            array->m_data[i][j] = (array->m_data[i][j] - mean) * factor + mean;
    array->m_rangeStale = true;
}

// ---- tables -------------------------------------------------------------------------------------

void VelocityGrid_DT::copyToTable_Velocity(const std::shared_ptr<Table>& table)
{
    if (!hasCells() || !table)
        return;
    auto velocity = get("Velocity");
    const auto cv = static_cast<size_t>(
        table->column_index(DT_Strings::singleton().name(DT_Key::Velocity, m_branch), DataType::Float64));
    const auto ce = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
    const auto cn = static_cast<size_t>(table->column_index("Northing", DataType::Float64));
    for (size_t row = 0; row < table->row_count(); ++row) {
        int32_t i = 0, j = 0;
        // Takes the value of the nearest cell without interpolating between cells. A row outside
        // the grid keeps the velocity it had.
        if (cell(table->getDouble(row, ce), table->getDouble(row, cn), i, j))
            table->putDouble(row, cv, velocity->m_data[i][j]);
    }
}

void VelocityGrid_DT::copyToTable_DelayTime(const std::shared_ptr<Table>& table)
{
    if (!hasCells() || !table)
        return;
    auto delay = get("DelayTime");
    const auto cd = static_cast<size_t>(
        table->column_index(DT_Strings::singleton().name(DT_Key::DelayTime, m_branch), DataType::Float64));
    const auto ce = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
    const auto cn = static_cast<size_t>(table->column_index("Northing", DataType::Float64));
    for (size_t row = 0; row < table->row_count(); ++row) {
        int32_t i = 0, j = 0;
        const bool inside = cell(table->getDouble(row, ce), table->getDouble(row, cn), i, j);
        // Unlike the velocity copy, a row outside the grid is overwritten with 0, so no delay from
        // an earlier estimate remains there.
        table->putDouble(row, cd, inside ? delay->m_data[i][j] : 0.0);
    }
}

} // namespace Velmora
