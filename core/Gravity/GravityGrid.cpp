/*
 * Keeps a regular grid of double values beside a validity mask of the same size, fills it from
 * table points, and answers queries or derives new values on it. A world position becomes an index
 * by subtracting the origin and dividing by the bin size; the queries and edits then go through
 * valueOK(), so invalid nodes take no part. The DataStore tree is the stored form: getFromTree()
 * loads members from it and save() puts them back, writing a file when there is a path. The
 * methods that combine other grids clear this one first and work index by index, so their inputs
 * must be other objects lying on the same nodes.
 */
#include "Gravity/GravityGrid.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"
#include "Shared/Arrays/Tools_Array.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <iostream>

namespace Velmora {

namespace {

const char* const kSource = "Gravity/gravitygrid";

// Node indices further than this from the origin are beyond any grid this class can hold.
constexpr double kIndexLimit = 2.0e9;

} // namespace

// ---- construction -------------------------------------------------------------------------------

GravityGrid::GravityGrid() : m_tree(DataStore::instance()) {}

GravityGrid::GravityGrid(const std::string& path) : m_path(path)
{
    m_tree = QuandorFileSystem::singleton().dataStore_read(path);
    // An unreadable path does not fail construction: a new store takes its place, and
    // getFromTree() falls back to its defaults, such as origin (0, 0) and bin size 10.
    if (!m_tree)
        m_tree = DataStore::instance();
    getFromTree();
}

// Makes a grid in memory only. No path is set, so a later save() updates the tree without writing
// a file.
GravityGrid::GravityGrid(double originX, double originY, double binSize, int32_t nx, int32_t ny,
                         const std::string& name)
    : m_tree(DataStore::instance()), m_name(name), m_originX(originX), m_originY(originY), m_binSize(binSize)
{
    makeArrays(nx, ny);
}

// The caller fixes the node counts here, so binRows() drops the share of a point that falls on
// nodes beyond nx or ny. A null table leaves the fresh arrays as they are, and the grid is still
// saved.
GravityGrid::GravityGrid(double originX, double originY, double binSize, int32_t nx, int32_t ny,
                         const std::shared_ptr<Table>& table, const std::string& path, const std::string& name)
    : m_tree(DataStore::instance()), m_name(name), m_originX(originX), m_originY(originY), m_binSize(binSize),
      m_path(path)
{
    std::cout << "GravityGrid::GravityGrid " << nx << " " << ny << std::endl;
    makeArrays(nx, ny);
    if (table) {
        const int64_t cE = table->column_index(WG::Easting, DataType::Float64);
        const int64_t cN = table->column_index(WG::Northing, DataType::Float64);
        const int64_t cV = table->column_index("Value", DataType::Float64);
        binRows(table, cE, cN, cV, 0.025, 0.0f);
    }
    save();
}

GravityGrid::GravityGrid(double originX, double originY, double binSize, const std::shared_ptr<Table>& table,
                         const std::string& path, const std::string& name)
    : m_tree(DataStore::instance()), m_name(name), m_originX(originX), m_originY(originY), m_binSize(binSize),
      m_path(path)
{
    int64_t cE = -1, cN = -1, cV = -1;
    int64_t lowX = 100000000, highX = -100000000, lowY = 100000000, highY = -100000000;
    if (table && binSize > 0) {
        cE = table->column_index(WG::Easting, DataType::Float64);
        cN = table->column_index(WG::Northing, DataType::Float64);
        cV = table->column_index("Value", DataType::Float64);
        for (uint64_t r = 0; r < table->row_count(); ++r) {
            const double dx = table->getDouble(r, static_cast<size_t>(cE)) - originX;
            const double dy = table->getDouble(r, static_cast<size_t>(cN)) - originY;
            // Written as a negated test so that a NaN coordinate is skipped too. The limit is
            // tested before the casts below, which need a value that fits the integer type.
            if (!(dx >= 0 && dy >= 0) || dx / binSize > kIndexLimit || dy / binSize > kIndexLimit)
                continue;
            const auto ix = static_cast<int64_t>(dx / binSize);
            const auto iy = static_cast<int64_t>(dy / binSize);
            lowX = std::min(lowX, ix);
            highX = std::max(highX, ix + 1);
            lowY = std::min(lowY, iy);
            highY = std::max(highY, iy + 1);
        }
    }
    // No point at or past the origin: a single empty node.
    const int64_t nx = highX < lowX ? 1 : highX + 1 - lowX;
    const int64_t ny = highY < lowY ? 1 : highY + 1 - lowY;
    makeArrays(static_cast<int32_t>(std::min<int64_t>(nx, INT32_MAX)),
               static_cast<int32_t>(std::min<int64_t>(ny, INT32_MAX)));
    // cE is still -1 when the table is null or the bin size is not positive, so this also guards
    // the use of the table. The tiny starting weight is far below the 0.01 threshold in binRows(),
    // so a node that no point reaches still ends up invalid.
    if (cE >= 0)
        binRows(table, cE, cN, cV, 0.05, 0.0000000001f);
    save();
}

// Counts below 1 are raised to 1, so a constructed grid has at least one node and nx() / 2 is a
// valid index.
void GravityGrid::makeArrays(int32_t nx, int32_t ny)
{
    nx = std::max(nx, 1);
    ny = std::max(ny, 1);
    m_array = Array_Double_2D::instance(nx, ny);
    m_valid = Array_Bool_2D::instance(nx, ny);
    // These arrays were made here rather than read from the tree, so save() may put them over
    // whatever the tree holds.
    m_arraysKept = false;
}

// Spreads each row over the four nodes around it with bilinear weights and sets each node to the
// weighted mean of what reached it. The table must not be null and the column indices must be
// valid, as neither is checked here. The whole grid is rewritten, mask included.
void GravityGrid::binRows(const std::shared_ptr<Table>& table, int64_t cE, int64_t cN, int64_t cV, double low,
                          float initialWeight)
{
    const int32_t n1 = nx();
    const int32_t n2 = ny();
    if (m_binSize <= 0) {
        Errors::handle("bad bin size", __LINE__, kSource);
        return;
    }
    auto sums = Array_Float_2D::instance(n1, n2);
    auto weights = Array_Float_2D::instance(n1, n2);
    weights->clear(initialWeight);
    const double high = 1.0 - low;
    const double s = m_binSize;
    for (uint64_t r = 0; r < table->row_count(); ++r) {
        const double dx = table->getDouble(r, static_cast<size_t>(cE)) - m_originX;
        const double dy = table->getDouble(r, static_cast<size_t>(cN)) - m_originY;
        if (!(dx >= 0 && dy >= 0) || dx / s > kIndexLimit || dy / s > kIndexLimit)
            continue;
        const double fx = dx / s;
        const double fy = dy / s;
        const auto ix = static_cast<int64_t>(fx);
        const auto iy = static_cast<int64_t>(fy);
        // Keeping the fraction within [low, 1 - low] lets a point lying exactly on a node reach
        // its neighbours too. With low = 0.025 the four weights are 0.950625, 0.024375, 0.024375
        // and 0.000625: the node and its two direct neighbours pass the 0.01 threshold below, the
        // diagonal one does not.
        const double ax = std::clamp(fx - static_cast<double>(ix), low, high);
        const double ay = std::clamp(fy - static_cast<double>(iy), low, high);
        const double v = table->getDouble(r, static_cast<size_t>(cV));
        const int64_t nodeI[4] = {ix, ix, ix + 1, ix + 1};
        const int64_t nodeJ[4] = {iy, iy + 1, iy, iy + 1};
        const double w[4] = {(1 - ax) * (1 - ay), (1 - ax) * ay, ax * (1 - ay), ax * ay};
        for (int k = 0; k < 4; ++k) {
            // Only the upper ends need a test: dx and dy are not negative, so the indices start at
            // 0.
            if (nodeI[k] >= n1 || nodeJ[k] >= n2)
                continue;
            const auto i = static_cast<int32_t>(nodeI[k]);
            const auto j = static_cast<int32_t>(nodeJ[k]);
            sums->m_data[i][j] += static_cast<float>(w[k] * v);
            weights->m_data[i][j] += static_cast<float>(w[k]);
        }
    }
    for (int32_t i = 0; i < n1; ++i)
        for (int32_t j = 0; j < n2; ++j) {
            const float wt = weights->m_data[i][j];
            // The threshold keeps a node from being set by a trace of weight, and keeps the
            // division away from zero.
            if (wt > 0.01f) {
                m_array->m_data[i][j] = static_cast<double>(sums->m_data[i][j] / wt);
                m_valid->m_data[i][j] = true;
            } else {
                m_array->m_data[i][j] = 0;
                m_valid->m_data[i][j] = false;
            }
        }
    // The cells were written through m_data, which bypasses the range mark that put() would set,
    // so the mark is set by hand.
    m_array->m_rangeStale = true;
}

// ---- storage ------------------------------------------------------------------------------------

void GravityGrid::save()
{
    m_tree->value_put(WG::Name, m_name);
    m_tree->value_putDouble("OriginX", m_originX);
    m_tree->value_putDouble("OriginY", m_originY);
    m_tree->value_putDouble("BinSize", m_binSize);
    if (!m_arraysKept) {
        m_tree->buffer_DARR2_put("Array", m_array);
        m_tree->buffer_BARR2_put("Valid", m_valid);
    }
    if (!m_path.empty())
        QuandorFileSystem::singleton().dataStore_save(m_path, m_tree);
}

void GravityGrid::getFromTree()
{
    m_originX = m_tree->value_getDouble("OriginX", 0);
    m_originY = m_tree->value_getDouble("OriginY", 0);
    m_binSize = m_tree->value_getDouble("BinSize", 10);
    bool arrayOk = true, validOk = true;
    m_array = m_tree->buffer_DARR2_get("Array", arrayOk);
    m_valid = m_tree->buffer_BARR2_get("Valid", validOk);
    // One failed read is enough to hold back both arrays, since values and mask only make sense as
    // a pair.
    m_arraysKept = !arrayOk || !validOk;
}

// The copy is built from the tree, not from the members, so it carries what was last put there:
// call save() first if the members have changed. Its path stays empty, so its own save() writes no
// file.
std::shared_ptr<GravityGrid> GravityGrid::clone()
{
    auto copy = std::make_shared<GravityGrid>();
    copy->m_tree = m_tree->clone();
    copy->getFromTree();
    return copy;
}

// ---- queries ------------------------------------------------------------------------------------

int32_t GravityGrid::nx() const
{
    // A missing array counts as zero nodes, which makes indexOK() false and the loops over the
    // grid empty without further null tests.
    return m_array ? m_array->m_length1 : 0;
}

int32_t GravityGrid::ny() const
{
    return m_array ? m_array->m_length2 : 0;
}

bool GravityGrid::indexOK(int32_t i, int32_t j) const
{
    return i >= 0 && j >= 0 && i < nx() && j < ny();
}

bool GravityGrid::valueOK(int32_t i, int32_t j) const
{
    // The order matters: the index is checked before the mask is read, so callers may pass
    // neighbours that lie outside the grid. Without a mask no node is valid.
    return indexOK(i, j) && m_valid && m_valid->get(i, j);
}

// Validity is not checked: an invalid node gives whatever number its cell holds. Use valueOK()
// first where that matters.
double GravityGrid::value(int32_t i, int32_t j) const
{
    return m_array ? m_array->get(i, j) : -999999;
}

bool GravityGrid::worldValid(double x, double y) const
{
    if (m_binSize <= 0)
        return false;
    // Adding 0.5 before the cast picks the nearest node. With origin 0 and bin size 10, x = 14
    // gives 1.9 and node 1, while x = 15 gives 2.0 and node 2.
    const double fi = (x - m_originX) / m_binSize + 0.5;
    const double fj = (y - m_originY) / m_binSize + 0.5;
    if (!(std::fabs(fi) < kIndexLimit && std::fabs(fj) < kIndexLimit))
        return false;
    return valueOK(static_cast<int32_t>(fi), static_cast<int32_t>(fj));
}

int32_t GravityGrid::numValid(int32_t i, int32_t j, int32_t ri, int32_t rj) const
{
    int32_t n = 0;
    // The window is clipped to the grid, so near an edge it covers fewer than (2 ri + 1) × (2 rj +
    // 1) nodes.
    for (int32_t a = std::max(i - ri, 0); a <= std::min(i + ri, nx() - 1); ++a)
        for (int32_t b = std::max(j - rj, 0); b <= std::min(j + rj, ny() - 1); ++b)
            n += valueOK(a, b) ? 1 : 0;
    return n;
}

double GravityGrid::average(int32_t i, int32_t j, int32_t ri, int32_t rj) const
{
    int32_t n = 0;
    double sum = 0;
    for (int32_t a = std::max(i - ri, 0); a <= std::min(i + ri, nx() - 1); ++a)
        for (int32_t b = std::max(j - rj, 0); b <= std::min(j + rj, ny() - 1); ++b)
            if (valueOK(a, b)) {
                sum += m_array->m_data[a][b];
                ++n;
            }
    // A window without valid nodes gives 0, which looks the same as a true mean of 0; ker()
    // therefore asks numValid() first.
    return n > 0 ? sum / n : 0.0;
}

int64_t GravityGrid::totalNodesOK() const
{
    int64_t n = 0;
    for (int32_t i = 0; i < nx(); ++i)
        for (int32_t j = 0; j < ny(); ++j)
            n += valueOK(i, j) ? 1 : 0;
    return n;
}

int64_t GravityGrid::totalNodesInvalid() const
{
    // The cast comes before the product, so the node count of a large grid does not overflow 32
    // bits.
    return static_cast<int64_t>(nx()) * ny() - totalNodesOK();
}

// The bounds are only expanded, never reset, so one pair can be passed through several grids to
// collect their joint extent. On false they are unchanged.
bool GravityGrid::worldValidRange(const std::shared_ptr<Bounds>& x, const std::shared_ptr<Bounds>& y) const
{
    if (!x || !y)
        return false;
    bool any = false;
    for (int32_t i = 0; i < nx(); ++i)
        for (int32_t j = 0; j < ny(); ++j)
            if (valueOK(i, j)) {
                x->expand(coordX(i));
                y->expand(coordY(j));
                any = true;
            }
    return any;
}

// Compares origins to within 1 length unit and bin sizes to within 0.001, but not node counts. Two
// grids that pass may differ in size, so callers still test valueOK() on each of them.
bool GravityGrid::sameCoord(const std::shared_ptr<GravityGrid>& other) const
{
    if (!other)
        return false;
    return std::fabs(other->m_originX - m_originX) <= 1 && std::fabs(other->m_originY - m_originY) <= 1 &&
           std::fabs(other->m_binSize - m_binSize) <= 0.001;
}

std::shared_ptr<Bounds> GravityGrid::arrayRange() const
{
    auto range = Bounds::instance();
    for (int32_t i = 0; i < nx(); ++i)
        for (int32_t j = 0; j < ny(); ++j)
            if (valueOK(i, j))
                range->expand(m_array->m_data[i][j]);
    return range;
}

double GravityGrid::average() const
{
    double sum = 0;
    int64_t n = 0;
    for (int32_t i = 0; i < nx(); ++i)
        for (int32_t j = 0; j < ny(); ++j)
            if (valueOK(i, j)) {
                sum += m_array->m_data[i][j];
                ++n;
            }
    // The small term turns 0 / 0 into 0 when no node is valid, and is negligible otherwise.
    return sum / (0.0000000001 + static_cast<double>(n));
}

double GravityGrid::error_L1(const std::shared_ptr<GravityGrid>& other) const
{
    return meanOverCommon(other, [](double d) { return std::fabs(d); });
}

// This is the mean of the squares with no root taken: differences of 3 and 4 give 12.5, where
// error_L1() gives 3.5.
double GravityGrid::error_L2(const std::shared_ptr<GravityGrid>& other) const
{
    return meanOverCommon(other, [](double d) { return d * d; });
}

// Pairs nodes by index without calling sameCoord(), so the result has meaning only for grids on
// the same origin and bin size. A null grid, or one with no valid node in common, gives 0, the
// same as a perfect match.
double GravityGrid::meanOverCommon(const std::shared_ptr<GravityGrid>& other,
                                   const std::function<double(double)>& measure) const
{
    if (!other)
        return 0;
    double sum = 0;
    int64_t n = 0;
    for (int32_t i = 0; i < nx(); ++i)
        for (int32_t j = 0; j < ny(); ++j)
            if (valueOK(i, j) && other->valueOK(i, j)) {
                sum += measure(m_array->m_data[i][j] - other->m_array->m_data[i][j]);
                ++n;
            }
    return sum / (0.0000000001 + static_cast<double>(n));
}

// Averages the valid nodes up to four steps either side of the nearest node, weighted by distance.
// Test found rather than the result, since 0 is also returned when nothing was in reach.
double GravityGrid::computeValue(double x, double y, bool& found) const
{
    found = false;
    if (m_binSize <= 0)
        return 0;
    const double fx = (x - m_originX) / m_binSize;
    const double fy = (y - m_originY) / m_binSize;
    if (!(std::fabs(fx) < kIndexLimit && std::fabs(fy) < kIndexLimit))
        return 0;
    const auto ci = static_cast<int32_t>(fx + 0.5);
    const auto cj = static_cast<int32_t>(fy + 0.5);
    double sum = 0;
    double total = 0.00000000000000000001;
    for (int32_t i = std::max(0, ci - 4); i <= std::min(ci + 4, nx() - 1); ++i)
        for (int32_t j = std::max(0, cj - 4); j <= std::min(cj + 4, ny() - 1); ++j)
            if (valueOK(i, j)) {
                found = true;
                // The distance is in bins, and the + 1 keeps the weight finite on a node. There
                // the node itself weighs 1, a direct neighbour 1/2 and a diagonal one 1/3, so the
                // result is smoothed and does not reproduce the node's value.
                const double w = 1.0 / ((fx - i) * (fx - i) + (fy - j) * (fy - j) + 1);
                sum += w * m_array->m_data[i][j];
                total += w;
            }
    return found ? sum / total : 0.0;
}

// ---- edits --------------------------------------------------------------------------------------

void GravityGrid::clearNodes()
{
    if (m_array)
        m_array->clear(0.0);
    if (m_valid)
        m_valid->clear(false);
}

void GravityGrid::setConstant(double c)
{
    for (int32_t i = 0; i < nx(); ++i)
        for (int32_t j = 0; j < ny(); ++j)
            if (valueOK(i, j))
                m_array->m_data[i][j] = c;
    if (m_array)
        m_array->m_rangeStale = true;
}

void GravityGrid::resetAverage(double target)
{
    // Taken once before the loop, because the loop changes the mean. A mean of 3 with target 10
    // adds 7 to every valid node, leaving the differences between them as they were.
    const double shift = target - average();
    for (int32_t i = 0; i < nx(); ++i)
        for (int32_t j = 0; j < ny(); ++j)
            if (valueOK(i, j))
                m_array->m_data[i][j] += shift;
    if (m_array)
        m_array->m_rangeStale = true;
}

bool GravityGrid::addTwoGrids(const std::shared_ptr<GravityGrid>& a, const std::shared_ptr<GravityGrid>& b,
                              double wa, double wb)
{
    // The nodes are cleared before a and b are read, so neither may be this grid. When an input is
    // null or lies elsewhere, the grid stays cleared and false is returned.
    clearNodes();
    if (!sameCoord(a) || !sameCoord(b))
        return false;
    for (int32_t i = 0; i < nx(); ++i)
        for (int32_t j = 0; j < ny(); ++j)
            if (a->valueOK(i, j) && b->valueOK(i, j)) {
                m_array->m_data[i][j] = wa * a->m_array->m_data[i][j] + wb * b->m_array->m_data[i][j];
                m_valid->m_data[i][j] = true;
            }
    return true;
}

// Replaces the grid by its forward difference towards node (i + di, j + dj), times scale over bin
// size. Both steps must be zero or positive, as only the upper ends are checked. With scale 1, bin
// size 10 and neighbouring values 5 and 8, the result is 0.3.
void GravityGrid::derive(double scale, int32_t di, int32_t dj)
{
    if (!m_array || !m_valid)
        return;
    if (m_binSize <= 0) {
        Errors::handle("bad bin size", __LINE__, kSource);
        return;
    }
    const double f = scale / m_binSize;
    // The mask is cleared before the loop, which still needs to know which nodes were valid. Nodes
    // without a valid partner, such as the last row for di = 1, stay invalid.
    const auto v0 = m_valid->clone();
    const auto a0 = m_array->clone();
    m_valid->clear(false);
    for (int32_t i = 0; i + di < nx(); ++i)
        for (int32_t j = 0; j + dj < ny(); ++j)
            if (v0->get(i, j) && v0->get(i + di, j + dj)) {
                m_array->m_data[i][j] = f * (a0->m_data[i + di][j + dj] - a0->m_data[i][j]);
                m_valid->m_data[i][j] = true;
            }
    m_array->m_rangeStale = true;
}

void GravityGrid::computeDX(double scale)
{
    derive(scale, 1, 0);
}

void GravityGrid::computeDY(double scale)
{
    derive(scale, 0, 1);
}

// Sets each node to the correlation coefficient of a and b over the square window around it, using
// nodes valid in both. As in addTwoGrids(), a and b must be other grids, because this one is
// cleared first.
bool GravityGrid::crossCorr(const std::shared_ptr<GravityGrid>& a, const std::shared_ptr<GravityGrid>& b,
                            int32_t window)
{
    clearNodes();
    if (!sameCoord(a) || !sameCoord(b))
        return false;
    const int32_t n1 = nx();
    const int32_t n2 = ny();
    // Copies on this grid's nodes; a node outside a or b, or invalid there, takes no part.
    auto copyOf = [&](const std::shared_ptr<GravityGrid>& g, std::vector<double>& values, std::vector<char>& ok) {
        values.assign(static_cast<size_t>(n1) * n2, 0.0);
        ok.assign(static_cast<size_t>(n1) * n2, 0);
        for (int32_t i = 0; i < n1; ++i)
            for (int32_t j = 0; j < n2; ++j)
                if (g->valueOK(i, j)) {
                    // Flat storage with j running fastest: node (i, j) is at i × n2 + j, and the
                    // window loops below use the same formula.
                    values[static_cast<size_t>(i) * n2 + j] = g->m_array->m_data[i][j];
                    ok[static_cast<size_t>(i) * n2 + j] = 1;
                }
    };
    std::vector<double> av, bv;
    std::vector<char> aok, bok;
    copyOf(a, av, aok);
    copyOf(b, bv, bok);
    for (int32_t n = 0; n < n1; ++n)
        for (int32_t m = 0; m < n2; ++m) {
            int64_t k = 0;
            double sa = 0, sb = 0;
            const int32_t i0 = std::max(0, n - window), i1 = std::min(n + window, n1 - 1);
            const int32_t j0 = std::max(0, m - window), j1 = std::min(m + window, n2 - 1);
            for (int32_t i = i0; i <= i1; ++i)
                for (int32_t j = j0; j <= j1; ++j) {
                    const size_t at = static_cast<size_t>(i) * n2 + j;
                    if (aok[at] && bok[at]) {
                        ++k;
                        sa += av[at];
                        sb += bv[at];
                    }
                }
            // Two points with differing values correlate at exactly 1 or -1 whatever they are, so
            // at least three are required. The node otherwise stays invalid.
            if (k <= 2)
                continue;
            const double ma = sa / static_cast<double>(k);
            const double mb = sb / static_cast<double>(k);
            double saa = 0, sbb = 0, sab = 0;
            for (int32_t i = i0; i <= i1; ++i)
                for (int32_t j = j0; j <= j1; ++j) {
                    const size_t at = static_cast<size_t>(i) * n2 + j;
                    if (aok[at] && bok[at]) {
                        const double da = av[at] - ma;
                        const double db = bv[at] - mb;
                        saa += da * da;
                        sbb += db * db;
                        sab += da * db;
                    }
                }
            // A window where either grid is constant has no correlation and would divide by zero,
            // so its node stays invalid. For deviations -1, 0, 1 and -2, 0, 2 the sums are saa =
            // 2, sbb = 8 and sab = 4, giving 4 / √16 = 1.
            if (std::fabs(saa) > 0.000000000001 && sbb != 0) {
                m_array->m_data[n][m] = sab / std::sqrt(saa * sbb);
                m_valid->m_data[n][m] = true;
            }
        }
    m_array->m_rangeStale = true;
    return true;
}

void GravityGrid::snapToNode(double x, double y, int32_t& i, int32_t& j) const
{
    const double fi = m_binSize > 0 ? (x - m_originX) / m_binSize + 0.5 : 0.0;
    const double fj = m_binSize > 0 ? (y - m_originY) / m_binSize + 0.5 : 0.0;
    // Limited before the cast so that a far position still fits 32 bits, then moved onto the grid
    // below. On three nodes of bin size 10 from origin 0, x = 37 gives 4 and ends on node 2.
    i = static_cast<int32_t>(std::clamp(fi, -kIndexLimit, kIndexLimit));
    j = static_cast<int32_t>(std::clamp(fj, -kIndexLimit, kIndexLimit));
    i = std::min(std::max(i, 0), std::max(nx() - 1, 0));
    j = std::min(std::max(j, 0), std::max(ny() - 1, 0));
}

double GravityGrid::setMouseMove(double x, double y)
{
    m_mouseMoveSet = true;
    snapToNode(x, y, m_mouseMoveI, m_mouseMoveJ);
    m_mouseMoveX = coordX(m_mouseMoveI);
    m_mouseMoveY = coordY(m_mouseMoveJ);
    m_mouseMoveValue = value(m_mouseMoveI, m_mouseMoveJ);
    return m_mouseMoveValue;
}

double GravityGrid::setMouseClick(double x, double y)
{
    m_mouseClickSet = true;
    snapToNode(x, y, m_mouseClickI, m_mouseClickJ);
    // The click keeps the position as given, whereas setMouseMove() stores the coordinates of the
    // node it snapped to.
    m_mouseClickX = x;
    m_mouseClickY = y;
    m_mouseClickValue = value(m_mouseClickI, m_mouseClickJ);
    return m_mouseClickValue;
}

// ---- gap filling --------------------------------------------------------------------------------

void GravityGrid::interpolateInvalid()
{
    // Gaps are filled from their rims inward, one pass per loop, each pass using what earlier ones
    // filled. With no valid node there is nothing to start from.
    if (totalNodesOK() == 0)
        return;
    const int32_t n1 = nx();
    const int32_t n2 = ny();
    // w is read at offsets 0 to r, so r, n and w must change together by r = 2n - 2: n = 4 gives
    // 6, and the first widening gives n = 14 and r = 26.
    int32_t r = 6;
    int32_t n = 4;
    auto w = Tools_Array::decay_exp(4, 4, 0.01f);
    bool reported = false;
    while (totalNodesInvalid() > 0) {
        // New values go into copies while the sums read the current arrays, so a node filled in
        // this pass does not influence another and the scan order has no effect.
        auto values = m_array->clone();
        auto valid = m_valid->clone();
        int64_t fixed = 0;
        for (int32_t i = 0; i < n1; ++i)
            for (int32_t k = 0; k < n2; ++k) {
                if (valueOK(i, k))
                    continue;
                // Only a node with a valid direct neighbour is tried, so values are not invented
                // deep inside a gap. Neighbours off the grid count as invalid.
                if (!valueOK(i - 1, k) && !valueOK(i + 1, k) && !valueOK(i, k - 1) && !valueOK(i, k + 1))
                    continue;
                double sum = 0;
                double total = 0.00000000000000000001;
                for (int32_t a = std::max(0, i - r); a <= std::min(i + r, n1 - 1); ++a) {
                    const double wa = w->m_data[std::abs(a - i)];
                    for (int32_t b = std::max(0, k - r); b <= std::min(k + r, n2 - 1); ++b)
                        if (m_valid->m_data[a][b]) {
                            const double q = wa * w->m_data[std::abs(b - k)];
                            sum += q * m_array->m_data[a][b];
                            total += q;
                        }
                }
                // A node whose weights sum to 5 or less waits for a later pass, when newly filled
                // neighbours or a wider window may lift it over the limit.
                if (total > 5) {
                    values->m_data[i][k] = sum / total;
                    valid->m_data[i][k] = true;
                    ++fixed;
                }
            }
        std::cout << "GravityGrid::interpolateInvalid()  numFixed " << fixed << std::endl;
        if (fixed > 0) {
            m_array = values;
            m_valid = valid;
            // The window is kept as long as a pass fixes something, and widened only when one
            // fixes nothing.
            continue;
        }
        // One report per call: the fruitless passes of a large grid would otherwise reach the
        // report limit by themselves.
        if (!reported)
            Errors::handle("Failed to interpolate a single bad value", __LINE__, kSource);
        reported = true;
        // A window that already covers the grid sees every valid node: widening cannot help.
        if (r >= std::max(n1, n2) - 1)
            break;
        n += 10;
        r = 2 * n - 2;
        w = Tools_Array::decay_exp(static_cast<uint64_t>(n), static_cast<uint64_t>(n), 0.01f);
    }
}

// ---- integration from the axis derivatives ------------------------------------------------------

double GravityGrid::ker(int32_t radius, bool apply, bool& ok, bool fillInvalid, int32_t i, int32_t j,
                        const std::shared_ptr<GravityGrid>& gx, const std::shared_ptr<GravityGrid>& gy)
{
    // Estimates node (i, j) from its valid neighbours: each one's value is carried to the node
    // along the mean slopes of gx and gy in the window, and the results are averaged. Failure
    // shows in ok; -9999 is only a filler.
    ok = false;
    if (!indexOK(i, j))
        return -9999;
    // fillInvalid = true handles only nodes still invalid, false only those already valid, so
    // filling never overwrites a node and smoothing never adds one.
    if (valueOK(i, j) == fillInvalid)
        return -9999;
    if (!gx || !gy || gx->numValid(i, j, radius, radius) <= 2 || gy->numValid(i, j, radius, radius) <= 2)
        return -9999;
    const double dx = gx->average(i, j, radius, radius);
    const double dy = gy->average(i, j, radius, radius);
    double sumX = 0, sumY = 0;
    int64_t nX = 0, nY = 0;
    for (int32_t di = -radius; di <= radius; ++di)
        for (int32_t dj = -radius; dj <= radius; ++dj) {
            const int32_t a = i + di;
            const int32_t b = j + dj;
            // While one side of a ring is being filled, nodes on the ring's four lines do not
            // vote. The estimates then rest on the rings inside and do not depend on the order
            // along the side.
            if (!m_useRingLines &&
                (a == m_ringRowLow || a == m_ringRowHigh || b == m_ringColLow || b == m_ringColHigh))
                continue;
            if (!valueOK(a, b))
                continue;
            // dx and dy are used as the change per node step, with no bin size applied, so gx and
            // gy must be scaled that way. A neighbour at di = 1 holding 12 with dx = 2 votes 12 -
            // 2 = 10.
            const double e = m_array->m_data[a][b] - dj * dy - di * dx;
            // A neighbour off both axes enters both sums and so counts twice, while the node
            // itself enters neither. With radius 1 and all neighbours valid that makes 6 + 6 = 12
            // votes.
            if (a != i) {
                sumX += e;
                ++nX;
            }
            if (b != j) {
                sumY += e;
                ++nY;
            }
        }
    if (nX == 0 && nY == 0)
        return -9999;
    ok = true;
    const double v = (sumX + sumY) / static_cast<double>(nX + nY);
    if (m_printVotes)
        std::cout << "numVotesX " << nX << " numVotesY " << nY << " sumVotesX " << sumX << " sumVotesY " << sumY
                  << " v " << v << std::endl;
    if (apply) {
        m_valid->put(i, j, true);
        m_array->m_data[i][j] = v;
    }
    return v;
}

// Rebuilds a surface from its two slope grids: the centre node is set to 0, square rings are
// filled outward from it, then all nodes are smoothed together. The level is therefore arbitrary,
// and resetAverage() can set it. gx and gy must be other grids, and radius at least 1, since ker()
// needs more than two valid slope nodes in the window.
bool GravityGrid::computeTzMethod1(const std::shared_ptr<GravityGrid>& gx, const std::shared_ptr<GravityGrid>& gy,
                                   int32_t radius, int32_t iterations)
{
    clearNodes();
    if (!sameCoord(gx) || !sameCoord(gy) || !m_array || !m_valid)
        return false;
    const int32_t ci = nx() / 2;
    const int32_t cj = ny() / 2;
    m_valid->put(ci, cj, true);
    m_array->m_data[ci][cj] = 0;
    bool ok = false;
    // Rings run until the longer side is covered. On a grid that is not square, or has an even
    // count, some ring nodes fall outside, and ker() turns those away by index.
    for (int32_t c = 1; c <= std::max(ci, cj); ++c) {
        m_useRingLines = false;
        m_printVotes = c == 2;
        m_ringRowLow = ci - c;
        m_ringRowHigh = ci + c;
        m_ringColLow = cj - c;
        m_ringColHigh = cj + c;
        // The sides leave out their end nodes, because the corners are filled last with the ring's
        // own lines allowed to vote.
        for (int32_t j = cj - c + 1; j <= cj + c - 1; ++j) {
            ker(radius, true, ok, true, ci - c, j, gx, gy);
            ker(radius, true, ok, true, ci + c, j, gx, gy);
        }
        for (int32_t i = ci - c + 1; i <= ci + c - 1; ++i) {
            ker(radius, true, ok, true, i, cj - c, gx, gy);
            ker(radius, true, ok, true, i, cj + c, gx, gy);
        }
        // The corners see every valid node of their window, the ring's own sides included.
        m_useRingLines = true;
        ker(radius, true, ok, true, ci - c, cj - c, gx, gy);
        ker(radius, true, ok, true, ci - c, cj + c, gx, gy);
        ker(radius, true, ok, true, ci + c, cj - c, gx, gy);
        ker(radius, true, ok, true, ci + c, cj + c, gx, gy);
    }
    // The last ring leaves m_useRingLines true, so every valid neighbour in the window votes in
    // these sweeps.
    for (int32_t t = 0; t < iterations; ++t) {
        // Each sweep reads m_array and writes only next, so all nodes are estimated from the same
        // state; the swap must wait until the sweep is done.
        auto next = m_array->clone();
        double change = 0;
        double count = 0.0000000001;
        for (int32_t i = 0; i < nx(); ++i)
            for (int32_t j = 0; j < ny(); ++j) {
                const double e = ker(radius, false, ok, false, i, j, gx, gy);
                if (!ok)
                    continue;
                const double old = m_array->m_data[i][j];
                // Moves nine tenths of the way to the estimate, which damps the sweeps: 10 with an
                // estimate of 20 becomes 19. The change reported below is the full difference,
                // here 10.
                next->m_data[i][j] = old + 0.9 * (e - old);
                count += 1;
                change += std::fabs(e - old);
            }
        m_array = next;
        std::cout << "GravityProject_Grid::computeTzMethod1 iter = " << t << " change = " << change / count
                  << std::endl;
    }
    m_array->m_rangeStale = true;
    return true;
}

} // namespace Velmora
