/*
 * Keeps a named grid of doubles with a validity mask, stores it as a buffer record, and derives
 * new grids by comparing two others node by node. The three comparisons share one frame, which
 * tests the inputs, runs a node function over the first grid's nodes and takes the statistics of
 * the result. The count and averages do not follow changes to the values: computeStatistics() must
 * run again before they are used.
 */
#include "Gravity/GravityModelV2_Grid.h"

#include "Gravity/gravity_folder.h"
#include "Gravity/gravity_grids.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Numerics/LineFit.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace Velmora {

namespace {

const char* const kSource = "Gravity/gravitymodelv2";

using GridPtr = std::shared_ptr<GravityModelV2_Grid>;

// The view holds raw pointers and owns nothing, so it must not outlive the grid's arrays or their
// replacement.
GravityGridView view(const GravityModelV2_Grid& g)
{
    return {g.m_values.get(), g.m_valid.get()};
}

// A 10 × 1 grid at spacing 100 with block factor 1. A refused comparison thus returns an object,
// and a null test on the result does not detect the refusal.
GridPtr fallback()
{
    return GravityModelV2_Grid::instance(0, 0, 100, 1, 10, 1, "");
}

// The frame of the three comparisons: the fallback for a missing grid, the three size checks
// (reported on the lines the comparison names), then the node results over a's nodes gathered,
// gap-filled and counted. Grids that failed a check give the fallback: b cannot be read at a's
// nodes.
GridPtr compare(const GridPtr& a, const GridPtr& b, const std::string& name, const int lines[3],
                const std::function<bool(int, int, double&)>& nodeResult, bool readsOnly = false)
{
    if (!a || !b || !a->readOk() || !b->readOk())
        return fallback();
    // All three checks are evaluated before leaving, so each mismatch gets its own report: 40 × 40
    // against 20 × 30 nodes with equal factors reports both lengths, then gives the fallback.
    const bool sameFactor = b->m_blockFactor == a->m_blockFactor;
    const bool sameX = b->m_values->m_length1 == a->m_values->m_length1;
    const bool sameY = b->m_values->m_length2 == a->m_values->m_length2;
    Errors::ok(sameFactor, "badness", lines[0], kSource);
    Errors::ok(sameX, "badness", lines[1], kSource);
    Errors::ok(sameY, "badness", lines[2], kSource);
    if (!sameFactor || !sameX || !sameY)
        return fallback();
    const int nx = a->m_values->m_length1;
    const int ny = a->m_values->m_length2;
    // The geometry comes from a alone. Nodes are paired by index, and b's origin and spacing are
    // not compared, so the caller must pass grids that lie on the same nodes.
    auto result = GravityModelV2_Grid::instance(a->m_originX, a->m_originY, a->m_size, a->m_blockFactor, nx, ny, name);
    // With readsOnly set, nodeResult is called from several threads at once, so it may write
    // nothing but its own result argument.
    if (readsOnly)
        gravity_collectSideBySide(nx, ny, nodeResult, result->m_values, result->m_valid);
    else
        gravity_collect(nx, ny, nodeResult, result->m_values, result->m_valid);
    result->computeStatistics();
    return result;
}

} // namespace

// Lengths below 1 are raised to 1, so the arrays always exist: nx = 0 and ny = 5 give 1 × 5 nodes.
GravityModelV2_Grid::GravityModelV2_Grid(double originX, double originY, double size, int blockFactor, int nx, int ny,
                                         const std::string& name)
    : m_name(name), m_originX(originX), m_originY(originY), m_blockFactor(blockFactor), m_size(size),
      m_values(Array_Double_2D::instance(std::max(nx, 1), std::max(ny, 1))),
      m_valid(Array_Bool_2D::instance(std::max(nx, 1), std::max(ny, 1)))
{
}

GravityModelV2_Grid::GravityModelV2_Grid(double originX, double originY, double size, int blockFactor, int nx, int ny,
                                         const std::shared_ptr<Table>& table, const std::string& name)
    : m_name(name), m_originX(originX), m_originY(originY), m_blockFactor(blockFactor), m_size(size)
{
    // Written as a negation so that a NaN spacing is reported too. The report does not end the
    // construction; the gridding call below still runs and supplies both arrays.
    if (table && !(size > 0))
        Errors::handle("bad node spacing", __LINE__, kSource);
    gravity_gridTable(originX, originY, size, nx, ny, table, m_values, m_valid);
}

std::shared_ptr<GravityModelV2_Grid> GravityModelV2_Grid::instance(double originX, double originY, double size,
                                                                   int blockFactor, int nx, int ny,
                                                                   const std::string& name)
{
    return std::make_shared<GravityModelV2_Grid>(originX, originY, size, blockFactor, nx, ny, name);
}

// Everything is read into locals and moved to the members only once the last array has been read.
// A record that breaks off midway therefore leaves the members at their defaults, not half filled;
// callers test readOk().
GravityModelV2_Grid::GravityModelV2_Grid(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    Buffer& b = *buffer;
    std::string name;
    if (!gravity_readHead(b, Magic, Version, kSource) || !gravity_readString(b, name, "bad name", kSource))
        return;
    // Three doubles and one 32-bit integer: 3 × 8 + 4 = 28 bytes, tested once before the four
    // reads below.
    if (record_bytesLeft(b) < 28) {
        Errors::handle("bad grid header", __LINE__, kSource);
        return;
    }
    const double size = b.getDouble();
    const double originX = b.getDouble();
    const double originY = b.getDouble();
    const int32_t factor = b.getInt32();
    std::shared_ptr<Array_Double_2D> values;
    std::shared_ptr<Array_Bool_2D> mask;
    if (!gravity_readGridArrays(buffer, values, mask, kSource))
        return;
    m_name = name;
    m_size = size;
    m_originX = originX;
    m_originY = originY;
    m_blockFactor = factor;
    m_values = values;
    m_valid = mask;
}

// The order of the fields is the record format and must stay in step with the reading constructor:
// spacing comes before the origin, and the values before the mask. Both arrays must exist.
void GravityModelV2_Grid::serialize(const std::shared_ptr<Buffer>& buffer) const
{
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putStdString(m_name);
    buffer->putDouble(m_size);
    buffer->putDouble(m_originX);
    buffer->putDouble(m_originY);
    buffer->putInt32(m_blockFactor);
    m_values->serialize(buffer);
    m_valid->serialize(buffer);
}

void GravityModelV2_Grid::computeStatistics()
{
    int64_t n = 0;
    double sum = 0, sumAbs = 0;
    const GravityGridView g = view(*this);
    // A grid without readable arrays skips the loops and ends with a count and averages of 0.
    if (readOk())
        for (int i = 0; i < m_values->m_length1; ++i)
            for (int j = 0; j < m_values->m_length2; ++j)
                if (g.isValid(i, j)) {
                    ++n;
                    sum += g.at(i, j);
                    sumAbs += std::fabs(g.at(i, j));
                }
    // Only valid nodes count. Values 3 and -1 with a third node masked out give a count of 2, an
    // average of 1 and an absolute average of 2. With no valid node the averages are 0, which
    // avoids a division by zero.
    m_validCount = n;
    m_average = n > 0 ? sum / static_cast<double>(n) : 0.0;
    m_averageAbs = n > 0 ? sumAbs / static_cast<double>(n) : 0.0;
}

std::shared_ptr<GravityModelV2_Grid> GravityModelV2_Grid::weightedDifference(const GridPtr& a, const GridPtr& b)
{
    static const int lines[3] = {146, 147, 148};
    // The node function reads both averages, so they are refreshed first; stale ones would distort
    // every node. This writes to the two input grids, so no other thread may be using them. Null
    // inputs are left to compare().
    if (a && b) {
        a->computeStatistics();
        b->computeStatistics();
    }
    return compare(a, b, "WD", lines, [&](int i, int j, double& r) {
        return gravity_weightedDifferenceAt(view(*a), view(*b), a->m_average, b->m_average, i, j, r);
    });
}

std::shared_ptr<GravityModelV2_Grid> GravityModelV2_Grid::crossCorr(const GridPtr& a, const GridPtr& b, int window)
{
    static const int lines[3] = {273, 274, 275};
    // Each node's window only reads the two grids: the nodes are shared among threads.
    return compare(
        a, b, "XCORR", lines,
        [&](int i, int j, double& r) {
            // Dereferencing a and b is sound here because compare() calls this only after testing
            // both for null and readOk().
            return gravity_crossCorrAt(view(*a), view(*b), a->m_values->m_length1, a->m_values->m_length2, i, j,
                                       window, r);
        },
        true);
}

std::shared_ptr<GravityModelV2_Grid> GravityModelV2_Grid::linear(const GridPtr& a, const GridPtr& b, int window)
{
    static const int lines[3] = {201, 202, 203};
    // A slope needs at least five joint nodes in the window.
    LineFit fit;
    // One fit object serves every node in turn, so this comparison keeps the default readsOnly =
    // false; side by side, the threads would share it.
    return compare(a, b, "XCORR", lines, [&](int i, int j, double& r) {
        return gravity_linearAt(view(*a), view(*b), a->m_values->m_length1, a->m_values->m_length2, i, j, window, 5,
                                fit, r);
    });
}

} // namespace Velmora
