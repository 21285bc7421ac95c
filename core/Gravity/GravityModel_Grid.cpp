#include "Gravity/GravityModel_Grid.h"

#include "Gravity/gravity_mask.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/Interpolator_EmptyGrid_Double.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Numerics/LineFit.h"
#include "Shared/Base/RecordCheck.h"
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
    return g.m_values->m_data[i][j];
}

bool holds(const GravityModel_Grid& g, int i, int j)
{
    return g.m_values && i >= 0 && j >= 0 && i < g.m_values->m_length1 && j < g.m_values->m_length2;
}

// Valid in both grids (and inside both value arrays).
bool common(const GravityModel_Grid& a, const GravityModel_Grid& b, int i, int j)
{
    return a.valid(i, j) && b.valid(i, j) && holds(a, i, j) && holds(b, i, j);
}

// The frame every comparison shares: the node results collected over a's nodes, the nodes without
// one filled from those with one, the mask telling them apart, then the statistics.
GridPtr compare(const GridPtr& a, const GridPtr& b, const std::string& name,
                const std::function<bool(int, int, double&)>& nodeResult)
{
    if (!a || !b || !a->readOk() || !b->readOk())
        return GravityModel_Grid::instance(10, 1, "");
    const int nx = a->m_values->m_length1;
    const int ny = a->m_values->m_length2;
    auto result = GravityModel_Grid::instance(nx, ny, name);
    Interpolator_EmptyGrid_Double collect(nx, ny);
    for (int i = 0; i < nx; ++i)
        for (int j = 0; j < ny; ++j) {
            double r = 0;
            if (nodeResult(i, j, r))
                collect.add(i, j, r, 1.0);
        }
    result->m_values = collect.finish(6, false);
    result->m_valid = gravity_dataMask(collect);
    result->computeStatistics();
    return result;
}

// The clipped window of half-width w around (i, j) on n1 × n2 nodes.
struct Window {
    int i0, i1, j0, j1;
    Window(int i, int j, int w, int n1, int n2)
        : i0(std::max(0, i - w)), i1(std::min(n1 - 1, i + w)), j0(std::max(0, j - w)), j1(std::min(n2 - 1, j + w))
    {
    }
};

} // namespace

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
    Interpolator_EmptyGrid_Double collect(numX, numY);
    if (table && size > 0) {
        const auto cE = static_cast<size_t>(table->column_index(WG::Easting, 6));
        const auto cN = static_cast<size_t>(table->column_index(WG::Northing, 6));
        const auto cV = static_cast<size_t>(table->column_index("Value", 6));
        for (uint64_t r = 0; r < table->row_count(); ++r) {
            const double dx = table->getDouble(r, cE) - originX;
            const double dy = table->getDouble(r, cN) - originY;
            const double v = table->getDouble(r, cV);
            if (!(dx >= 0 && dy >= 0) || dx / size >= numX || dy / size >= numY)
                continue;
            const auto ix = static_cast<int>(dx / size);
            const auto iy = static_cast<int>(dy / size);
            const double fx = std::clamp(dx / size - ix, 0.025, 0.975);
            const double fy = std::clamp(dy / size - iy, 0.025, 0.975);
            collect.add(ix, iy, v, (1 - fx) * (1 - fy));
            if (ix + 1 < numX)
                collect.add(ix + 1, iy, v, fx * (1 - fy));
            if (iy + 1 < numY) {
                collect.add(ix, iy + 1, v, (1 - fx) * fy);
                if (ix + 1 < numX)
                    collect.add(ix + 1, iy + 1, v, fx * fy);
            }
        }
    } else if (table) {
        Errors::handle("bad node spacing", __LINE__, kSource);
    }
    m_values = collect.finish(20, true);
    m_valid = gravity_dataMask(collect);
}

GravityModel_Grid::GravityModel_Grid(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    Buffer& b = *buffer;
    if (record_bytesLeft(b) < 8 || b.getInt32() != Magic) {
        Errors::handle("bad magic", __LINE__, kSource);
        return;
    }
    if (b.getInt32() != Version) {
        Errors::handle("bad version", __LINE__, kSource);
        return;
    }
    int64_t length = 0;
    if (record_stringField(b, b.m_position, length) != RecordField::Fits) {
        Errors::handle("bad name", __LINE__, kSource);
        return;
    }
    const std::string name = b.getStdString();
    // The array readers end the process on some damaged records: their markers are checked here.
    if (record_bytesLeft(b) < 12 || b.getInt32(b.m_position) != Array_Double_2D::Magic) {
        Errors::handle("bad values", __LINE__, kSource);
        return;
    }
    auto values = std::make_shared<Array_Double_2D>(buffer);
    if (record_bytesLeft(b) < 12 || b.getInt32(b.m_position) != Array_Bool_2D::Magic) {
        Errors::handle("bad mask", __LINE__, kSource);
        return;
    }
    auto mask = std::make_shared<Array_Bool_2D>(buffer);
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
    if (!readOk())
        return instance(10, 1, m_name);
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
    m_average = n > 0 ? sum / static_cast<double>(n) : 0.0;
    m_averageAbs = n > 0 ? sumAbs / static_cast<double>(n) : 0.0;
}

void GravityModel_Grid::set_average(double value)
{
    computeStatistics();
    if (!readOk())
        return;
    const double shift = value - m_average;
    for (int i = 0; i < m_values->m_length1; ++i)
        for (int j = 0; j < m_values->m_length2; ++j)
            if (valid(i, j))
                m_values->m_data[i][j] += shift;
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
    return sum / (1e-5 + static_cast<double>(n));
}

std::shared_ptr<GravityModel_Grid> GravityModel_Grid::difference(const std::shared_ptr<GravityModel_Grid>& a,
                                                                 const std::shared_ptr<GravityModel_Grid>& b)
{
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
        a->computeStatistics();
        b->computeStatistics();
    }
    return compare(a, b, "WD", [&](int i, int j, double& r) {
        if (!common(*a, *b, i, j))
            return false;
        r = (at(*a, i, j) - a->m_average) - (at(*b, i, j) - b->m_average);
        return true;
    });
}

std::shared_ptr<GravityModel_Grid> GravityModel_Grid::crossCorr(const std::shared_ptr<GravityModel_Grid>& a,
                                                                const std::shared_ptr<GravityModel_Grid>& b, int window)
{
    return compare(a, b, "XCORR", [&](int i, int j, double& r) {
        if (!common(*a, *b, i, j))
            return false;
        const Window w(i, j, window, a->m_values->m_length1, a->m_values->m_length2);
        double k = 0, sa = 0, sb = 0;
        for (int p = w.i0; p <= w.i1; ++p)
            for (int q = w.j0; q <= w.j1; ++q)
                if (common(*a, *b, p, q)) {
                    k += 1;
                    sa += at(*a, p, q);
                    sb += at(*b, p, q);
                }
        if (k <= 3)
            return false;
        const double ma = sa / (1e-20 + k);
        const double mb = sb / (1e-20 + k);
        double saa = 1e-12, sbb = 1e-12, sab = 0;
        for (int p = w.i0; p <= w.i1; ++p)
            for (int q = w.j0; q <= w.j1; ++q)
                if (common(*a, *b, p, q)) {
                    const double da = at(*a, p, q) - ma;
                    const double db = at(*b, p, q) - mb;
                    saa += da * da;
                    sbb += db * db;
                    sab += da * db;
                }
        r = sab / std::sqrt(saa * sbb);
        return true;
    });
}

std::shared_ptr<GravityModel_Grid> GravityModel_Grid::linear(const std::shared_ptr<GravityModel_Grid>& a,
                                                             const std::shared_ptr<GravityModel_Grid>& b, int window)
{
    LineFit fit;
    return compare(a, b, "XCORR", [&](int i, int j, double& r) {
        if (!common(*a, *b, i, j))
            return false;
        const Window w(i, j, window, a->m_values->m_length1, a->m_values->m_length2);
        fit.clear();
        for (int p = w.i0; p <= w.i1; ++p)
            for (int q = w.j0; q <= w.j1; ++q)
                if (common(*a, *b, p, q))
                    fit.add(at(*a, p, q), at(*b, p, q));
        r = fit.a();
        return true;
    });
}

} // namespace Velmora
