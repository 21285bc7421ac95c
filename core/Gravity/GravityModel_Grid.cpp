/*
 * Holds a value array with a mask of data nodes, and builds, stores, measures and compares such
 * grids. The comparisons run through one shared frame: each supplies a callback that gives a
 * node's result or declines the node, and the frame collects the results, fills the gaps and
 * computes the statistics. Averages are taken over masked nodes only, so gap-filled values do not
 * count. The stored averages are a snapshot and must be recomputed before use once values or mask
 * have changed.
 */
#include "Gravity/GravityModel_Grid.h"

#include "Gravity/gravity_folder.h"
#include "Gravity/gravity_grids.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Numerics/LineFit.h"
#include "Shared/Tables/Table.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>

namespace Velmora {

namespace {

const char* const kSource = "Gravity/gravitymodel";

using GridPtr = std::shared_ptr<GravityModel_Grid>;

// Node value of a grid known to hold the node.
double at(const GravityModel_Grid& g, int i, int j)
{
    // No bounds check here: callers loop within the value array or test the node with holds first.
    return g.m_values->m_data[i][j];
}

bool holds(const GravityModel_Grid& g, int i, int j)
{
    return g.m_values && i >= 0 && j >= 0 && i < g.m_values->m_length1 && j < g.m_values->m_length2;
}

// Valid in both grids (and inside both value arrays).
bool common(const GravityModel_Grid& a, const GravityModel_Grid& b, int i, int j)
{
    // valid looks only at the mask, so holds is needed as well before at may index the values.
    // This lets two grids of different sizes be compared, with nodes outside either one left out.
    return a.valid(i, j) && b.valid(i, j) && holds(a, i, j) && holds(b, i, j);
}

GravityGridView view(const GravityModel_Grid& g)
{
    return {g.m_values.get(), g.m_valid.get()};
}

// The frame every comparison shares: the node results collected over a's nodes, the nodes without
// one filled from those with one, the mask telling them apart, then the statistics.
GridPtr compare(const GridPtr& a, const GridPtr& b, const std::string& name,
                const std::function<bool(int, int, double&)>& nodeResult, bool readsOnly = false)
{
    // The node callbacks dereference both grids unchecked, so this test has to come before the
    // first one runs. The caller gets a small unnamed grid rather than null.
    if (!a || !b || !a->readOk() || !b->readOk())
        return GravityModel_Grid::instance(10, 1, "");
    const int nx = a->m_values->m_length1;
    const int ny = a->m_values->m_length2;
    auto result = GravityModel_Grid::instance(nx, ny, name);
    // readsOnly is the caller's promise that nodeResult changes no shared state, which is what
    // allows nodes to be evaluated at the same time.
    if (readsOnly)
        gravity_collectSideBySide(nx, ny, nodeResult, result->m_values, result->m_valid);
    else
        gravity_collect(nx, ny, nodeResult, result->m_values, result->m_valid);
    result->computeStatistics();
    return result;
}

} // namespace

// Sizes below 1 become 1, so a grid built here has both arrays even for an empty model.
GravityModel_Grid::GravityModel_Grid(int nx, int ny, const std::string& name)
    : m_name(name), m_values(Array_Double_2D::instance(std::max(nx, 1), std::max(ny, 1))),
      m_valid(Array_Bool_2D::instance(std::max(nx, 1), std::max(ny, 1)))
{
}

std::shared_ptr<GravityModel_Grid> GravityModel_Grid::instance(int nx, int ny, const std::string& name)
{
    return std::make_shared<GravityModel_Grid>(nx, ny, name);
}

GravityModel_Grid::GravityModel_Grid(double originX, double originY, double size, int numX, int numY,
                                     const std::shared_ptr<Table>& table, const std::string& name)
    : m_name(name)
{
    // Written as a negation so that a NaN spacing is reported too; size <= 0 would be false for
    // NaN.
    if (table && !(size > 0))
        Errors::handle("bad node spacing", __LINE__, kSource);
    gravity_gridTable(originX, originY, size, numX, numY, table, m_values, m_valid);
}

GravityModel_Grid::GravityModel_Grid(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    Buffer& b = *buffer;
    std::string name;
    if (!gravity_readHead(b, Magic, Version, kSource) || !gravity_readString(b, name, "bad name", kSource))
        return;
    // Read into locals and handed to the members only when everything has succeeded, so a failure
    // in either array leaves the name empty and readOk false.
    std::shared_ptr<Array_Double_2D> values;
    std::shared_ptr<Array_Bool_2D> mask;
    if (!gravity_readGridArrays(buffer, values, mask, kSource))
        return;
    m_name = name;
    m_values = values;
    m_valid = mask;
}

void GravityModel_Grid::serialize(const std::shared_ptr<Buffer>& buffer) const
{
    buffer->putInt32(Magic);
    buffer->putInt32(Version);
    buffer->putStdString(m_name);
    m_values->serialize(buffer);
    m_valid->serialize(buffer);
}

std::shared_ptr<GravityModel_Grid> GravityModel_Grid::clone() const
{
    // serialize dereferences both arrays, so a grid without them cannot take the path below.
    if (!readOk())
        return instance(10, 1, m_name);
    // The copy goes through the record format, with the position set back to 0 to read what was
    // just written. The record has no statistics, so the clone starts with zeros there until
    // computeStatistics is called.
    auto buffer = Buffer::instance(2000000);
    serialize(buffer);
    buffer->m_position = 0;
    return std::make_shared<GravityModel_Grid>(buffer);
}

bool GravityModel_Grid::valid(int ix, int iy) const
{
    return m_valid && m_valid->get(ix, iy);
}

void GravityModel_Grid::print(const std::string& label) const
{
    // The tiny starting count avoids a division by zero: with no data nodes both averages print as
    // 0. The sums are local, so printing leaves the stored statistics alone.
    double count = 1e-10, sum = 0, sumAbs = 0;
    if (readOk())
        for (int i = 0; i < m_values->m_length1; ++i)
            for (int j = 0; j < m_values->m_length2; ++j)
                if (valid(i, j)) {
                    count += 1;
                    sum += at(*this, i, j);
                    sumAbs += std::fabs(at(*this, i, j));
                }
    std::cout << "GravityModel_Grid::print " << "  " << label << "  validCount " << count << "  average "
              << sum / count << "  averageAbs " << sumAbs / count << std::endl;
}

void GravityModel_Grid::computeStatistics()
{
    int64_t n = 0;
    double sum = 0, sumAbs = 0;
    if (readOk())
        for (int i = 0; i < m_values->m_length1; ++i)
            for (int j = 0; j < m_values->m_length2; ++j)
                if (valid(i, j)) {
                    ++n;
                    sum += at(*this, i, j);
                    sumAbs += std::fabs(at(*this, i, j));
                }
    m_validCount = n;
    // A grid without data nodes gets averages of 0 rather than NaN.
    m_average = n > 0 ? sum / static_cast<double>(n) : 0.0;
    m_averageAbs = n > 0 ? sumAbs / static_cast<double>(n) : 0.0;
}

void GravityModel_Grid::set_average(double value)
{
    computeStatistics();
    if (!readOk())
        return;
    // The shift uses the average just computed: with an average of 3 and a target of 5, each data
    // node rises by 2. Nodes outside the mask keep their values.
    const double shift = value - m_average;
    for (int i = 0; i < m_values->m_length1; ++i)
        for (int j = 0; j < m_values->m_length2; ++j)
            if (valid(i, j))
                m_values->m_data[i][j] += shift;
    // The loop writes m_data directly, so the array's range has to be marked stale by hand.
    m_values->m_rangeStale = true;
}

double GravityModel_Grid::average_absolute_difference(const std::shared_ptr<GravityModel_Grid>& other) const
{
    if (!other || !other->readOk() || !readOk())
        return 0;
    double sum = 0;
    int64_t n = 0;
    for (int i = 0; i < other->m_values->m_length1; ++i)
        for (int j = 0; j < other->m_values->m_length2; ++j)
            if (common(*this, *other, i, j)) {
                sum += std::fabs(at(*other, i, j) - at(*this, i, j));
                ++n;
            }
    // The small term in the divisor gives 0 when the grids have no node in common. It lowers other
    // results slightly: one common node differing by 2 gives about 1.99998.
    return sum / (1e-5 + static_cast<double>(n));
}

std::shared_ptr<GravityModel_Grid> GravityModel_Grid::difference(const std::shared_ptr<GravityModel_Grid>& a,
                                                                 const std::shared_ptr<GravityModel_Grid>& b)
{
    // The sign is a minus b. Returning false marks the node as having no result, and compare then
    // fills it from the others.
    return compare(a, b, "WD", [&](int i, int j, double& r) {
        if (!common(*a, *b, i, j))
            return false;
        r = at(*a, i, j) - at(*b, i, j);
        return true;
    });
}

std::shared_ptr<GravityModel_Grid> GravityModel_Grid::weightedDifference(const std::shared_ptr<GravityModel_Grid>& a,
                                                                         const std::shared_ptr<GravityModel_Grid>& b)
{
    if (a && b) {
        // The callback reads m_average of both grids, so both are refreshed before compare starts.
        // This overwrites the stored statistics of the two inputs.
        a->computeStatistics();
        b->computeStatistics();
    }
    return compare(a, b, "WD", [&](int i, int j, double& r) {
        return gravity_weightedDifferenceAt(view(*a), view(*b), a->m_average, b->m_average, i, j, r);
    });
}

std::shared_ptr<GravityModel_Grid> GravityModel_Grid::crossCorr(const std::shared_ptr<GravityModel_Grid>& a,
                                                                const std::shared_ptr<GravityModel_Grid>& b, int window)
{
    // Each node's window only reads the two grids: the nodes are shared among threads.
    return compare(
        a, b, "XCORR",
        [&](int i, int j, double& r) {
            return gravity_crossCorrAt(view(*a), view(*b), a->m_values->m_length1, a->m_values->m_length2, i, j,
                                       window, r);
        },
        true);
}

std::shared_ptr<GravityModel_Grid> GravityModel_Grid::linear(const std::shared_ptr<GravityModel_Grid>& a,
                                                             const std::shared_ptr<GravityModel_Grid>& b, int window)
{
    // One LineFit is reused by reference for every node, so the nodes must be worked one after
    // another and readsOnly stays false.
    LineFit fit;
    return compare(a, b, "XCORR", [&](int i, int j, double& r) {
        return gravity_linearAt(view(*a), view(*b), a->m_values->m_length1, a->m_values->m_length2, i, j, window, 0,
                                fit, r);
    });
}

} // namespace Velmora
