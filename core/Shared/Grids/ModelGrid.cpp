/*
 * Converts between world coordinates and the nodes of a rotated grid with square cells, and keeps
 * named arrays with values per node. Geometry arrives through set(), a fit to points, a
 * three-corner text file or a binary record, and prepareCoordinateConversion() must then refresh
 * the cached sine and cosine terms that the conversions use. setWorldCoords() leaves its answer in
 * members, so a grid has one current point at a time; path_create() copies that answer out for
 * each step of a line. The ray-path methods build up coverage, fold and offset ranges in arrays
 * found by name, and the coverage mask is also cached in m_coverage, which must be dropped when
 * its map entry is replaced.
 */
#include "Shared/Grids/ModelGrid.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/CrudeRayCoverage.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/GridRecord.h"
#include "Shared/Grids/Iterator_GeometryTable.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Grids/ModelGrid_Path.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Base/RecordStream.h"
#include "Shared/Tables/Table.h"
#include "Shared/Base/Tools_Strings.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <fstream>
#include <iostream>
#include <locale>
#include <sstream>

namespace Velmora {

namespace {

const char* const kSource = "Shared/grids";

// Fixed part of a record after magic and version: four doubles and two int32.
constexpr uint64_t kGeometryBytes = 4 * 8 + 2 * 4;

// last − first + 1 without int32 overflow, kept within the int32 range.
int32_t countBetween(int32_t first, int32_t last)
{
    const int64_t n = static_cast<int64_t>(last) - first + 1;
    return static_cast<int32_t>(std::clamp<int64_t>(n, INT_MIN, INT_MAX));
}

// A named node array; a missing one is made with the default value in every node.
template <typename Array, typename Value>
std::shared_ptr<Array> namedArray(std::map<std::string, std::shared_ptr<Array>>& arrays, const std::string& name,
                                  Value defaultValue, int32_t nodeCountX, int32_t nodeCountY)
{
    auto it = arrays.find(name);
    // A null entry counts as missing. The default value is used only for a new array; an existing
    // one comes back with the values and dimensions it already has.
    if (it != arrays.end() && it->second)
        return it->second;
    auto array = Array::instance(nodeCountX, nodeCountY);
    array->clear(defaultValue);
    arrays[name] = array;
    return array;
}

} // namespace

// ---------------------------------------------------------------------------------------------
// Construction and geometry

ModelGrid::ModelGrid()
{
    prepareCoordinateConversion();
}

ModelGrid::ModelGrid(const std::shared_ptr<Buffer>& buffer)
{
    m_inlineAtOrigin = 0;
    m_crosslineAtOrigin = 0;
    // Done before reading so that the conversion terms are set even when the buffer is null or its
    // record is rejected.
    prepareCoordinateConversion();
    deserialize(buffer);
}

ModelGrid::~ModelGrid() = default;

// Cuts toward zero with the result held to the int32 range, because casting a double outside that
// range is undefined. 2.9 gives 2, and -0.7 gives 0, so the sign of a small negative value is
// lost; setWorldCoords() therefore tests the double before it truncates. NaN becomes INT_MIN and
// so fails a test for a non-negative index.
int32_t ModelGrid::truncate(double value)
{
    if (std::isnan(value))
        return INT_MIN;
    if (value <= static_cast<double>(INT_MIN))
        return INT_MIN;
    if (value >= static_cast<double>(INT_MAX))
        return INT_MAX;
    return static_cast<int32_t>(value);
}

// Replaces the geometry only. Named arrays already held keep their old dimensions and values, and
// a spacing below 0.5 is raised by the preparation step.
void ModelGrid::set(double originX, double originY, double spacing, double angle, int32_t nx, int32_t ny)
{
    m_originX = originX;
    m_originY = originY;
    m_nodeSpacingH = spacing;
    m_angle = angle;
    m_nodeCountX = nx;
    m_nodeCountY = ny;
    prepareCoordinateConversion();
}

// Has to run after any change to m_nodeSpacingH or m_angle, or nodeX() and nodeY() go on using the
// former spacing and rotation. It may change the spacing itself, so the clamp comes before the
// derived terms.
void ModelGrid::prepareCoordinateConversion()
{
    // The negated test also takes a NaN spacing to the smallest one.
    if (!(m_nodeSpacingH >= 0.5))
        m_nodeSpacingH = 0.5;
    m_cos = std::cos(m_angle);
    m_sin = std::sin(m_angle);
    m_spacingCos = m_nodeSpacingH * m_cos;
    m_spacingSin = m_nodeSpacingH * m_sin;
    m_cosOverSpacing = m_cos / m_nodeSpacingH;
    m_sinOverSpacing = m_sin / m_nodeSpacingH;
}

// The i axis points along m_angle and the j axis lies 90 degrees counterclockwise from it. With
// origin (1000, 2000), spacing 25 and a quarter turn, node (2, 0) is at (1000, 2050) and node (0,
// 2) at (950, 2000). Fractional indices are allowed.
double ModelGrid::nodeX(double i, double j) const
{
    return m_originX + i * m_spacingCos - j * m_spacingSin;
}

double ModelGrid::nodeY(double i, double j) const
{
    return m_originY + i * m_spacingSin + j * m_spacingCos;
}

// Inverse of nodeX() and nodeY(): shifts to the origin, turns back by m_angle and divides by the
// spacing. In the grid of the example above, the point (950, 2050) gives u 2 and v 2. The result
// is not limited to the grid, and no member is changed, so the current point survives.
void ModelGrid::fractional(double x, double y, double& u, double& v) const
{
    const double dx = x - m_originX;
    const double dy = y - m_originY;
    u = (dx * m_cos + dy * m_sin) / m_nodeSpacingH;
    v = (dy * m_cos - dx * m_sin) / m_nodeSpacingH;
}

bool ModelGrid::setNearestIndices(double x, double y)
{
    m_worldX = x;
    m_worldY = y;
    fractional(x, y, m_floatIndexX, m_floatIndexY);
    // Adding a half before truncating rounds to the nearest node, so 3.6 becomes 4. The indices
    // are not clipped, and they may be used for array access only when m_inside is true.
    m_nearestIndexX = truncate(m_floatIndexX + 0.5);
    m_nearestIndexY = truncate(0.5 + m_floatIndexY);
    m_inside = m_floatIndexX > 0 && m_nearestIndexX < m_nodeCountX && m_floatIndexY > 0 &&
               m_nearestIndexY < m_nodeCountY;
    return m_inside;
}

bool ModelGrid::setLowerIndices(double x, double y)
{
    m_worldX = x;
    m_worldY = y;
    fractional(x, y, m_floatIndexX, m_floatIndexY);
    m_lowerIndexX = truncate(m_floatIndexX);
    m_lowerIndexY = truncate(m_floatIndexY);
    // Decided before the indices are moved to the edge, so the return value tells whether the
    // point itself was inside even though the indices may have been moved.
    m_inside = m_floatIndexX > 0 && m_lowerIndexX < m_nodeCountX && m_floatIndexY > 0 && m_lowerIndexY < m_nodeCountY;
    if (!m_inside) {
        std::cout << "ModelGrid::setLowerIndices FloatIndexX " << m_floatIndexX << "\n"
                  << "ModelGrid::setLowerIndices FloatIndexY " << m_floatIndexY << "\n"
                  << "ModelGrid::setLowerIndices LowerIndexX " << m_lowerIndexX << "\n"
                  << "ModelGrid::setLowerIndices LowerIndexY " << m_lowerIndexY << std::endl;
    }
    // An index outside the grid moves to the nearest edge node, its float index with it.
    const auto toEdge = [](int32_t& index, double& floatIndex, int32_t count) {
        if (index < 0) {
            index = 0;
            floatIndex = 0;
        }
        // With 100 nodes, a float index of 120.7 ends as index 99 and float index 99.
        if (index >= count) {
            index = count - 1;
            floatIndex = count - 1;
        }
    };
    toEdge(m_lowerIndexX, m_floatIndexX, m_nodeCountX);
    toEdge(m_lowerIndexY, m_floatIndexY, m_nodeCountY);
    return m_inside;
}

namespace {

// A world coordinate is linear in i and j, so over the rotated rectangle its extremes fall on
// corners, and four nodes are enough at any angle. Corner 0 seeds the result, which is why the
// loop starts at 1.
template <typename Pick>
double cornerExtreme(const ModelGrid& g, bool xAxis, Pick pick)
{
    const double i1 = g.m_nodeCountX - 1;
    const double j1 = g.m_nodeCountY - 1;
    const double is[4] = {0, i1, 0, i1};
    const double js[4] = {0, 0, j1, j1};
    double best = xAxis ? g.nodeX(0, 0) : g.nodeY(0, 0);
    for (int k = 1; k < 4; ++k)
        best = pick(best, xAxis ? g.nodeX(is[k], js[k]) : g.nodeY(is[k], js[k]));
    return best;
}

double lesser(double a, double b) { return std::min(a, b); }
double greater(double a, double b) { return std::max(a, b); }

} // namespace

double ModelGrid::minimumX() const { return cornerExtreme(*this, true, lesser); }
double ModelGrid::maximumX() const { return cornerExtreme(*this, true, greater); }
double ModelGrid::minimumY() const { return cornerExtreme(*this, false, lesser); }
double ModelGrid::maximumY() const { return cornerExtreme(*this, false, greater); }

int64_t ModelGrid::memory() const
{
    // Widened before multiplying, since the product of two int32 counts can overflow. The estimate
    // assumes arrays of grid size: 200 by 100 nodes with one bool and two float arrays gives 20000
    // + 20000 + 160000 + 1000 = 201000.
    const int64_t nodes = static_cast<int64_t>(m_nodeCountX) * m_nodeCountY;
    return nodes + nodes * static_cast<int64_t>(m_arraysBool.size()) +
           4 * nodes * static_cast<int64_t>(m_arraysFloat.size()) + 1000;
}

void ModelGrid::print(const std::string&) {}

// ---------------------------------------------------------------------------------------------
// Fitting to geometry tables

void ModelGrid::autofit(std::vector<std::shared_ptr<Table>>& tables)
{
    // Searches for the rotation whose bounding rectangle around the live points has the smallest
    // area, then derives origin and node counts from that rectangle. The spacing is an input and
    // is not fitted.
    const double s = m_nodeSpacingH;
    double bestArea = 1e40;
    // In degrees the first pass is centred on 45 with steps of 15, so it tries 0 to 90. That is
    // enough, as a bounding rectangle repeats with every quarter turn. The later passes centre on
    // the best angle so far with steps of 6, 2.4 and 0.96 degrees.
    double centre = 0.78539815;
    double step = 0.26179938333333336;
    double bestAngle = centre;
    auto bestU = Bounds::instance();
    auto bestV = Bounds::instance();
    bool found = false;
    for (int pass = 0; pass < 4; ++pass) {
        for (int k = -3; k <= 3; ++k) {
            const double a = centre + k * step;
            const double ca = std::cos(a);
            const double sa = std::sin(a);
            Bounds U;
            Bounds V;
            for (const auto& table : tables) {
                if (!table)
                    continue;
                const int64_t cx = table->column_index(WG::Easting, DataType::Float64);
                const int64_t cy = table->column_index(WG::Northing, DataType::Float64);
                const int64_t ck = table->column_index(WG::Killed, DataType::Int32);
                const uint64_t rows = table->row_count();
                for (uint64_t r = 0; r < rows; ++r) {
                    // Killed rows have no say in the fit and may end up outside the grid.
                    if (table->getInt32(r, ck) != 0)
                        continue;
                    const double x = table->getDouble(r, cx);
                    const double y = table->getDouble(r, cy);
                    const double u = x * ca + y * sa;
                    const double v = y * ca - x * sa;
                    // Two cells of margin go on each side. In exact arithmetic a lone point gets a
                    // range of four cells, thus five nodes per axis, and sits on the middle one.
                    U.expand(u - 2 * s);
                    U.expand(u + 2 * s);
                    V.expand(v - 2 * s);
                    V.expand(v + 2 * s);
                }
            }
            // Without a live point the ranges hold nothing to measure, so the angle is not a
            // candidate.
            if (!U.m_valid || !V.m_valid)
                continue;
            // The constant factor scales each candidate alike and does not affect which one wins.
            // On a tie the strict comparison keeps the angle found first.
            const double area = (U.m_max - U.m_min) * 1e-6 * (V.m_max - V.m_min);
            if (area < bestArea) {
                bestArea = area;
                bestAngle = a;
                *bestU = U;
                *bestV = V;
                found = true;
            }
        }
        centre = bestAngle;
        step *= 0.4;
    }
    if (!found) {
        // Without a live row the ranges are empty and would give no origin or counts.
        Errors::handle("No points", __LINE__, kSource);
        return;
    }
    const double a = bestAngle;
    m_angle = a;
    // Turns the minimum corner of the rotated ranges back into world coordinates; it becomes node
    // (0, 0).
    m_originX = std::cos(a) * bestU->m_min - std::sin(a) * bestV->m_min;
    m_originY = std::cos(a) * bestV->m_min + std::sin(a) * bestU->m_min;
    // A range of 1010 at spacing 25 gives 40 + 1 = 41 nodes. The last node then lies 10 short of
    // the range's end, less than one cell, which the two-cell margin takes up.
    m_nodeCountX = truncate((bestU->m_max - bestU->m_min) / s) + 1;
    m_nodeCountY = truncate((bestV->m_max - bestV->m_min) / s) + 1;
    prepareCoordinateConversion();
}

void ModelGrid::checkGeometryTable(const std::shared_ptr<Table>& table)
{
    if (!table)
        return;
    // Only counts and reports. Going through fractional() with local variables leaves the grid's
    // current point as it was, which setNearestIndices() would not.
    Iterator_GeometryTable it(table, nullptr);
    int64_t numBad = 0;
    while (it.next()) {
        double u = 0;
        double v = 0;
        fractional(it.m_x, it.m_y, u, v);
        const int32_t i = truncate(u + 0.5);
        const int32_t j = truncate(v + 0.5);
        if (i < 0 || i >= m_nodeCountX || j < 0 || j >= m_nodeCountY)
            ++numBad;
    }
    if (numBad > 0)
        std::cout << "ModelGrid::checkGeometryTable numBad " << numBad << std::endl;
}

// ---------------------------------------------------------------------------------------------
// Corner files

bool ModelGrid::exportCSV(const std::string& path)
{
    std::ostringstream out;
    // The classic locale writes a point for decimals and does not group digits, so the only commas
    // in a line are the separators between its four values.
    out.imbue(std::locale::classic());
    const int32_t i1 = m_nodeCountX - 1;
    const int32_t j1 = m_nodeCountY - 1;
    const int32_t corners[4][2] = {{0, 0}, {0, j1}, {i1, 0}, {i1, j1}};
    for (const auto& c : corners) {
        out << (m_inlineAtOrigin + c[0]) << "," << (m_crosslineAtOrigin + c[1]) << "," << nodeX(c[0], c[1]) << ","
            << nodeY(c[0], c[1]) << "\n";
    }
    const std::string text = out.str();
    // The corners as they stand are not written again: an opening that only reads the merge
    // writes nothing, and a disk it may only read stays as it is.
    auto& qfs = QuandorFileSystem::singleton();
    std::string stored;
    if (qfs.ascii_read_text(path, stored) && stored == text)
        return true;
    if (!qfs.record_save_streamed(path, [&](RecordStream& stream) { stream.putBytes(text.data(), text.size()); })) {
        Errors::handle("Cannot write file " + path, __LINE__, kSource);
        return false;
    }
    return true;
}

bool ModelGrid::importThreeCornerCSV(const std::string& path)
{
    std::vector<std::string> lines;
    QuandorFileSystem::singleton().ascii_read(path, lines, false);
    if (lines.size() < 3)
        return false;
    // The notes start as a copy of the input and are saved beside it only when an error is found.
    std::vector<std::string> comments = lines;
    comments.push_back(" ");
    comments.push_back("Three corner import notes....");

    auto fields = [](const std::string& line) {
        std::vector<std::string> list;
        Tools_Strings::splitCSV(line, list);
        return list;
    };
    auto toInt = [](const std::string& t) { return Tools_Strings::toInt(t, 0, INT_MIN, INT_MAX); };
    auto toDouble = [](const std::string& t) { return Tools_Strings::toDouble(t, 0, -1e300, 1e300); };

    std::string error;
    // One corner line: inline, crossline, and the x and y texts, read only where they are used.
    struct Corner {
        int32_t inl = 0;
        int32_t crossline = 0;
        std::string x;
        std::string y;
    };
    auto readCorner = [&](size_t index, const char* ordinal, Corner& corner) {
        const auto f = fields(lines[index]);
        if (f.size() != 4) {
            error = std::string(ordinal) + " line does not have four comma separated values";
            return false;
        }
        corner = {toInt(f[0]), toInt(f[1]), f[2], f[3]};
        return true;
    };
    // Runs once; the loop form lets a failed check break out to the common ending, where the error
    // text decides the result.
    do {
        Corner c1, c2, c3;
        if (!readCorner(0, "First", c1))
            break;
        m_inlineAtOrigin = c1.inl;
        m_crosslineAtOrigin = c1.crossline;
        m_originX = toDouble(c1.x);
        m_originY = toDouble(c1.y);
        std::cout << "ModelGrid::importThreeCornerCSV m_inlineAtOrigin " << m_inlineAtOrigin << "\n"
                  << "ModelGrid::importThreeCornerCSV m_crosslineAtOrigin " << m_crosslineAtOrigin << "\n"
                  << "ModelGrid::importThreeCornerCSV m_originX " << m_originX << "\n"
                  << "ModelGrid::importThreeCornerCSV m_originY " << m_originY << std::endl;

        if (!readCorner(1, "Second", c2))
            break;
        const int32_t inline2 = c2.inl;
        const int32_t crossline2 = c2.crossline;
        m_nodeCountX = countBetween(m_inlineAtOrigin, inline2);
        std::cout << "ModelGrid::importThreeCornerCSV m_nodeCountX " << m_nodeCountX << std::endl;
        if (crossline2 != m_crosslineAtOrigin || inline2 <= m_inlineAtOrigin) {
            error = "First and second lines must have same crossline and increasing inline";
            break;
        }
        const double dx = toDouble(c2.x) - m_originX;
        const double dy = toDouble(c2.y) - m_originY;
        const double L = std::sqrt(dx * dx + dy * dy);
        // Inlines 100 and 300 lying 5000 apart give 201 nodes and a spacing of 25. The check above
        // guarantees a positive divisor, and the subtraction is done in double so that far-apart
        // numbers cannot overflow.
        m_nodeSpacingH = L / (static_cast<double>(inline2) - m_inlineAtOrigin);
        m_angle = std::atan2(dy, dx);
        std::cout << "ModelGrid::importThreeCornerCSV m_nodeSpacingH " << m_nodeSpacingH << "\n"
                  << "ModelGrid::importThreeCornerCSV m_angle " << m_angle << std::endl;
        // The negated comparison also rejects NaN. Passing it means L is above zero, which the
        // divisions by L further down need.
        if (!(m_nodeSpacingH >= 0.1)) {
            error = "Bin size too small";
            break;
        }

        if (!readCorner(2, "Third", c3))
            break;
        const int32_t inline3 = c3.inl;
        const int32_t crossline3 = c3.crossline;
        m_nodeCountY = countBetween(m_crosslineAtOrigin, crossline3);
        std::cout << "ModelGrid::importThreeCornerCSV m_nodeCountY " << m_nodeCountY << std::endl;
        if (inline3 != m_inlineAtOrigin || crossline3 <= m_crosslineAtOrigin) {
            error = "First and third lines must have same inline and increasing crossline";
            break;
        }
        const double ex = toDouble(c3.x) - m_originX;
        const double ey = toDouble(c3.y) - m_originY;
        const double M = std::sqrt(ex * ex + ey * ey);
        // The two spacings may differ by up to 0.1: 25.05 against 25 passes and 25.2 does not. If
        // M were zero, the divisions below would give NaN, which their negated tests reject as
        // well.
        if (!(std::fabs(M / (static_cast<double>(crossline3) - m_crosslineAtOrigin) - m_nodeSpacingH) <= 0.1)) {
            error = "Iline/crossline bin sizes must be the same";
            break;
        }
        // Skew to either side counts.
        if (!(std::fabs((dx / L) * (ex / M) + (dy / L) * (ey / M)) <= 1e-4)) {
            error = "Axes not orthogonal";
            break;
        }
        // Cross product of the two unit axes. Since they are already known to be perpendicular, it
        // is close to 1 when the crossline axis is counterclockwise from the inline axis, as
        // nodeX() and nodeY() assume, and close to -1 when it is clockwise.
        if (!((ey / M) * (dx / L) - (dy / L) * (ex / M) >= 0.999)) {
            error = "Must have right-hand axes";
            break;
        }
    } while (false);

    // Needed on failure too, because spacing and angle may have been assigned before the check
    // that failed.
    prepareCoordinateConversion();
    if (error.empty())
        return true;
    comments.push_back(error);
    QuandorFileSystem::singleton().ascii_save(path + "_comments", comments);
    return false;
}

// ---------------------------------------------------------------------------------------------
// Record and files

void ModelGrid::writeGeometry(const std::shared_ptr<Buffer>& buffer, int32_t version)
{
    // The order and widths here have to match what deserialize() reads, and the fields after the
    // version have to add up to kGeometryBytes.
    buffer->putInt32(Magic);
    buffer->putInt32(version);
    buffer->putDouble(m_originX);
    buffer->putDouble(m_originY);
    buffer->putDouble(m_nodeSpacingH);
    buffer->putDouble(m_angle);
    buffer->putInt32(m_nodeCountX);
    buffer->putInt32(m_nodeCountY);
}

void ModelGrid::serialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    print("serialize");
    writeGeometry(buffer, VersionArrays);
    // The two numbers come before the maps, and the bool map before the float map; deserialize()
    // reads them back in that order.
    buffer->putInt32(m_inlineAtOrigin);
    buffer->putInt32(m_crosslineAtOrigin);
    Buffer::putMap_B_2(m_arraysBool, buffer);
    Buffer::putMap_F_2(m_arraysFloat, buffer);
}

void ModelGrid::serialize_no_arrays(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    // This version carries neither the inline and crossline numbers nor the maps, so reading it
    // leaves those members of the receiving grid as they were.
    writeGeometry(buffer, VersionGeometry);
}

void ModelGrid::deserialize(const std::shared_ptr<Buffer>& buffer)
{
    if (!buffer)
        return;
    // Header and geometry are read into local variables and checked before a member is assigned,
    // so a record turned away up to the count check leaves the grid unchanged.
    const uint64_t end = buffer->m_arrayLength;
    if (record_bytesLeft(*buffer) < 8) {
        Errors::handle("Bad magic", __LINE__, kSource);
        return;
    }
    if (buffer->getInt32() != Magic) {
        Errors::handle("Bad magic", __LINE__, kSource);
        return;
    }
    const int32_t version = buffer->getInt32();
    if (version != VersionGeometry && version != VersionOld && version != VersionArrays) {
        Errors::handle("bad version", __LINE__, kSource);
        return;
    }
    // After magic and version a record needs 40 bytes, or 48 when the inline and crossline numbers
    // follow the geometry.
    const uint64_t needed = kGeometryBytes + (version == VersionArrays ? 8 : 0);
    if (record_bytesLeft(*buffer) < needed) {
        Errors::handle("bad length", __LINE__, kSource);
        return;
    }
    const double originX = buffer->getDouble();
    const double originY = buffer->getDouble();
    const double spacing = buffer->getDouble();
    const double angle = buffer->getDouble();
    const int32_t nx = buffer->getInt32();
    const int32_t ny = buffer->getInt32();
    if (nx < 1 || ny < 1) {
        Errors::handle("bad count", __LINE__, kSource);
        return;
    }
    m_originX = originX;
    m_originY = originY;
    m_nodeSpacingH = spacing;
    m_angle = angle;
    m_nodeCountX = nx;
    m_nodeCountY = ny;
    // Only the newest layout holds these two numbers. VersionOld goes straight from the geometry
    // to the maps, so reading them there would take bytes from the first map.
    if (version == VersionArrays) {
        m_inlineAtOrigin = buffer->getInt32();
        m_crosslineAtOrigin = buffer->getInt32();
    }
    print(version == VersionGeometry ? "deserialize 8888"
                                     : (version == VersionOld ? "deserialize 1000" : "deserialize 1001"));
    if (version != VersionGeometry) {
        // A damaged map is reported once; it and the maps after it stay as they were.
        if (!gridRecord_readMap(m_arraysBool, buffer, GridRecord_MapBool2D, &Buffer::getMap_B_2) ||
            !gridRecord_readMap(m_arraysFloat, buffer, GridRecord_MapFloat2D, &Buffer::getMap_F_2))
            Errors::handle("Bad magic", __LINE__, kSource);
        // The cached mask may have been replaced by the record's.
        m_coverage.reset();
    }
    if (record_readPast(*buffer, end))
        Errors::handle("record ends early", __LINE__, kSource);
    // The spacing comes from the record unchecked; this raises a small or NaN value to 0.5 and
    // refreshes the terms for the new angle.
    prepareCoordinateConversion();
}

std::shared_ptr<ModelGrid> ModelGrid::clone_no_arrays()
{
    auto buffer = Buffer::instance(100);
    serialize_no_arrays(buffer);
    // Reading goes on from m_position, so it is set back to the start of what was just written.
    buffer->m_position = 0;
    return std::make_shared<ModelGrid>(buffer);
}

void ModelGrid::read(const std::string& path)
{
    deserialize(QuandorFileSystem::singleton().buffer_read_file(path));
    print("read");
    prepareCoordinateConversion();
}

bool ModelGrid::save(const std::string& path)
{
    auto buffer = Buffer::instance(100);
    serialize(buffer);
    // Replaced whole: a reader, or the next opening after a kill, meets the old grid or the new one.
    return QuandorFileSystem::singleton().buffer_save_replace(path, buffer, false);
}

// ---------------------------------------------------------------------------------------------
// Named node arrays

std::shared_ptr<Array_Bool_2D> ModelGrid::arrayBool2D_get(const std::string& name, bool defaultValue)
{
    // The pointer returned is the map's own entry, so writing through it changes the grid. After a
    // later put under the same name, holders of the old pointer no longer see the grid's array.
    return namedArray(m_arraysBool, name, defaultValue, m_nodeCountX, m_nodeCountY);
}

std::shared_ptr<Array_Float_2D> ModelGrid::arrayFloat2D_get(const std::string& name, float defaultValue)
{
    return namedArray(m_arraysFloat, name, defaultValue, m_nodeCountX, m_nodeCountY);
}

void ModelGrid::arrayBool2D_put(const std::string& name, const std::shared_ptr<Array_Bool_2D>& array)
{
    if (name.empty() || !array)
        return;
    m_arraysBool[name] = array;
    // Without this, coverage() would keep handing out the replaced mask while the map held the new
    // one.
    if (name == "RayPath_Coverage")
        m_coverage.reset();
}

void ModelGrid::arrayFloat2D_put(const std::string& name, const std::shared_ptr<Array_Float_2D>& array)
{
    if (name.empty() || !array)
        return;
    // The dimensions are not compared with the grid, which is why the ray-path methods test with
    // holds() before they index into an array.
    m_arraysFloat[name] = array;
}

void ModelGrid::arrayFloat2D_PrintRange(const std::string& name)
{
    auto it = m_arraysFloat.find(name);
    if (it == m_arraysFloat.end() || !it->second) {
        std::cout << "ModelGrid::arrayFloat2D_PrintRange No array " << name << std::endl;
        return;
    }
    it->second->m_rangeStale = true;
    std::cout << "ModelGrid::arrayFloat2D_PrintRange name " << name << " min " << it->second->min() << " max "
              << it->second->max() << std::endl;
}

// ---------------------------------------------------------------------------------------------
// World point to cell, paths and ray-path coverage

const std::shared_ptr<Array_Bool_2D>& ModelGrid::coverage()
{
    // Fetched on first use and again after a reset. A grid without a mask gets one that is false
    // everywhere, so setWorldCoords() returns false at every point until coverage is added. The
    // reference returned is to m_coverage itself and turns null if the cache is reset.
    if (!m_coverage)
        m_coverage = arrayBool2D_get("RayPath_Coverage", false);
    return m_coverage;
}

// Finds the cell around a world point, its four corner nodes and their interpolation weights, and
// returns true only if the four are inside the grid and covered. For a point before the origin
// only the world position, float indices and flags are updated; integer indices, weights and
// corner arrays still belong to an earlier point, so check the result before using them.
bool ModelGrid::setWorldCoords(double x, double y)
{
    m_inside = false;
    m_covered = false;
    m_worldX = x;
    m_worldY = y;
    fractional(x, y, m_floatIndexX, m_floatIndexY);
    // The negated test keeps NaN before the origin as well.
    if (!(m_floatIndexX >= 0) || !(m_floatIndexY >= 0)) {
        m_beforeOrigin = true;
        m_failed = true;
        return false;
    }
    m_beforeOrigin = false;
    // Both values are known to be zero or more here, so cutting toward zero gives the lower node.
    const int32_t i0 = truncate(m_floatIndexX);
    const int32_t j0 = truncate(m_floatIndexY);
    m_lowerIndexX = i0;
    m_lowerIndexY = j0;
    // At INT_MAX the index stays put, since adding one would overflow.
    m_upperIndexX = i0 < INT_MAX ? i0 + 1 : i0;
    m_upperIndexY = j0 < INT_MAX ? j0 + 1 : j0;
    // Float indices 3.25 and 7.5 give x weights 0.75 and 0.25 and y weights 0.5 and 0.5. The
    // corners (3,7), (3,8), (4,7) and (4,8) then have weight products 0.375, 0.375, 0.125 and
    // 0.125, which add up to 1.
    m_fractionX = static_cast<float>(m_floatIndexX - i0);
    m_fractionY = static_cast<float>(m_floatIndexY - j0);
    m_weightLowX = 1.0f - m_fractionX;
    m_weightLowY = 1.0f - m_fractionY;
    const int32_t ci[4] = {i0, i0, m_upperIndexX, m_upperIndexX};
    const int32_t cj[4] = {j0, m_upperIndexY, j0, m_upperIndexY};
    const float wx[4] = {m_weightLowX, m_weightLowX, m_fractionX, m_fractionX};
    const float wy[4] = {m_weightLowY, m_fractionY, m_weightLowY, m_fractionY};
    m_inside = true;
    m_covered = true;
    const auto& mask = coverage();
    for (int k = 0; k < 4; ++k) {
        m_cornerIndexX[k] = ci[k];
        m_cornerIndexY[k] = cj[k];
        m_cornerWeightX[k] = wx[k];
        m_cornerWeightY[k] = wy[k];
        // The upper node must exist too. With 10 nodes, a point exactly on index 9 needs node 10
        // and is outside, even though that node's weight would be zero.
        m_cornerInside[k] = ci[k] >= 0 && ci[k] < m_nodeCountX && cj[k] >= 0 && cj[k] < m_nodeCountY;
        if (!m_cornerInside[k])
            m_inside = false;
        m_cornerDX[k] = x - nodeX(ci[k], cj[k]);
        m_cornerDY[k] = y - nodeY(ci[k], cj[k]);
        m_cornerDistance[k] = std::sqrt(m_cornerDX[k] * m_cornerDX[k] + m_cornerDY[k] * m_cornerDY[k]);
        // Array_Bool_2D::get answers false outside its own dimensions.
        m_cornerCovered[k] = mask->get(ci[k], cj[k]);
        if (!m_cornerCovered[k])
            m_covered = false;
    }
    m_failed = !(m_inside && m_covered);
    return m_inside && m_covered;
}

bool ModelGrid::path_create(const std::shared_ptr<ModelGrid_Path>& path, double x1, double y1, double x2, double y2)
{
    if (!path) {
        Errors::handle("null path", __LINE__, kSource);
        return false;
    }
    coverage();
    // Assumed valid until a check fails. An uncovered point makes the path invalid but the walk
    // goes on, while a point outside the grid ends it.
    path->m_valid = true;
    const double step = path->m_step;
    if (!(step > 0) || !std::isfinite(step)) {
        Errors::handle("Bad step", __LINE__, kSource);
        path->m_valid = false;
        return false;
    }
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    // The tiny term keeps the length above zero when both ends coincide; such a path still gets
    // one step and two points.
    path->m_length = std::sqrt(dx * dx + dy * dy + 1e-20);
    path->m_angle = std::atan2(dy, dx);
    const double steps = path->m_length / step;
    // The limit keeps the step count well inside int32 for the cast below and bounds the number of
    // points allocated.
    if (!std::isfinite(steps) || steps > 1e8) {
        Errors::handle("Bad path length", __LINE__, kSource);
        path->m_valid = false;
        return false;
    }
    // A length of 95 with step 10 gives 9 + 1 = 10 steps and a covered length of 100, so the last
    // point lies 5 beyond the far end. m_count is a number of steps: the points in use run from 0
    // to m_count inclusive.
    const int32_t n = static_cast<int32_t>(steps) + 1;
    path->m_count = n;
    path->m_coveredLength = n * step;
    // Points are kept between calls and the list only grows, so entries after m_count can hold
    // data of an earlier, longer path.
    while (path->m_points.size() < static_cast<size_t>(n) + 10)
        path->m_points.push_back(std::make_shared<ModelGrid_PathPoint>());
    const double c = std::cos(path->m_angle);
    const double s = std::sin(path->m_angle);
    for (int32_t k = 0; k <= n; ++k) {
        ModelGrid_PathPoint& p = *path->m_points[k];
        const double x = x1 + k * step * c;
        const double y = y1 + k * step * s;
        // Moves the grid's current point; afterwards it stands at the last point visited.
        setWorldCoords(x, y);
        p.m_x = x;
        p.m_y = y;
        p.m_weightLowX = m_weightLowX;
        p.m_weightHighX = m_fractionX;
        p.m_weightLowY = m_weightLowY;
        p.m_weightHighY = m_fractionY;
        p.m_lowerIndexX = m_lowerIndexX;
        p.m_upperIndexX = m_upperIndexX;
        p.m_lowerIndexY = m_lowerIndexY;
        p.m_upperIndexY = m_upperIndexY;
        // Points after this one are not filled. The weights and indices just copied may be from an
        // earlier lookup, so m_inside has to be read first.
        if (!m_inside) {
            p.m_inside = false;
            p.m_covered = false;
            path->m_valid = false;
            return false;
        }
        p.m_inside = true;
        p.m_covered = m_covered;
        if (!m_covered)
            path->m_valid = false;
    }
    return path->m_valid;
}

namespace {

// Tests against the array's own dimensions, which need not be those of the grid.
bool holds(const Array_Float_2D& a, int32_t i, int32_t j)
{
    return i >= 0 && j >= 0 && i < a.m_length1 && j < a.m_length2;
}

bool holds(const Array_Bool_2D& a, int32_t i, int32_t j)
{
    return i >= 0 && j >= 0 && i < a.m_length1 && j < a.m_length2;
}

} // namespace

void ModelGrid::rayPath_Add(double x1, double y1, double x2, double y2)
{
    const auto& mask = coverage();
    auto fold = arrayFloat2D_get("Fold", 0);
    // The start value is far above ordinary lengths, so the first ray through a node replaces it.
    // A node that no ray has reached shows 1e10.
    auto minOffset = arrayFloat2D_get("RayPath_MinOffset", 1e10f);
    auto maxOffset = arrayFloat2D_get("RayPath_MaxOffset", 0);
    double u = 0;
    double v = 0;
    // Fold counts the ray once, in the cell that holds its midpoint. The mask and offset ranges
    // are updated along the whole ray instead.
    fractional(0.5 * (x1 + x2), 0.5 * (y1 + y2), u, v);
    int32_t i = truncate(u);
    int32_t j = truncate(v);
    if (holds(*fold, i, j))
        fold->m_data[i][j] += 1;
    const double dx = x2 - x1;
    const double dy = y2 - y1;
    const double L = std::sqrt(dx * dx + dy * dy);
    const double steps = L / m_nodeSpacingH;
    if (!std::isfinite(steps) || steps > 1e8)
        return;
    const int32_t c = static_cast<int32_t>(steps);
    const float length = static_cast<float>(L);
    // At least nine more intervals than whole cells, so samples lie less than one spacing apart: a
    // ray of 250 at spacing 25 has c = 10 and 20 samples about 13.2 apart. The divisor is never
    // zero, even for a ray without length. Several samples can hit one node, which does no harm to
    // a flag, a minimum or a maximum.
    for (int32_t k = 0; k <= c + 9; ++k) {
        const double t = static_cast<double>(k) / (c + 9);
        fractional(x1 + t * dx, y1 + t * dy, u, v);
        i = truncate(u);
        j = truncate(v);
        if (i < 0)
            continue;
        if (holds(*mask, i, j))
            mask->m_data[i][j] = true;
        if (holds(*minOffset, i, j))
            minOffset->m_data[i][j] = std::min(minOffset->m_data[i][j], length);
        if (holds(*maxOffset, i, j))
            maxOffset->m_data[i][j] = std::max(maxOffset->m_data[i][j], length);
    }
    // The values were written straight into m_data, so the stored ranges are marked as out of date
    // by hand.
    minOffset->m_rangeStale = true;
    maxOffset->m_rangeStale = true;
    fold->m_rangeStale = true;
}

void ModelGrid::rayPath_Merge(const std::shared_ptr<ModelGrid>& other)
{
    if (!other) {
        Errors::handle("Bad grid", __LINE__, kSource);
        return;
    }
    // Only the node counts are compared. Origin, spacing and angle must agree as well for node (i,
    // j) to mean the same place in both grids, and that is up to the caller.
    if (other->m_nodeCountX != m_nodeCountX) {
        Errors::handle("Bad count", __LINE__, kSource);
        return;
    }
    if (other->m_nodeCountY != m_nodeCountY) {
        Errors::handle("Bad count", __LINE__, kSource);
        return;
    }
    const auto& mask = coverage();
    auto fold = arrayFloat2D_get("Fold", 0);
    auto minOffset = arrayFloat2D_get("RayPath_MinOffset", 1e10f);
    auto maxOffset = arrayFloat2D_get("RayPath_MaxOffset", 0);
    // These lookups add the arrays to the other grid if it does not have them, so it can change
    // too.
    const auto& otherMask = other->coverage();
    auto otherFold = other->arrayFloat2D_get("Fold", 0);
    auto otherMin = other->arrayFloat2D_get("RayPath_MinOffset", 1e10f);
    auto otherMax = other->arrayFloat2D_get("RayPath_MaxOffset", 0);
    for (int32_t i = 0; i < m_nodeCountX; ++i) {
        for (int32_t j = 0; j < m_nodeCountY; ++j) {
            // Offset ranges count only where the other grid is covered: minima of 400 and 250
            // merge to 250. Fold is added outside this test, so it does not depend on the mask.
            // Merging the same grid twice adds its fold twice.
            if (otherMask->get(i, j)) {
                mask->put(i, j, true);
                if (holds(*minOffset, i, j) && holds(*otherMin, i, j))
                    minOffset->m_data[i][j] = std::min(minOffset->m_data[i][j], otherMin->m_data[i][j]);
                if (holds(*maxOffset, i, j) && holds(*otherMax, i, j))
                    maxOffset->m_data[i][j] = std::max(maxOffset->m_data[i][j], otherMax->m_data[i][j]);
            }
            if (holds(*otherFold, i, j) && holds(*fold, i, j) && otherFold->m_data[i][j] > 0)
                fold->m_data[i][j] += otherFold->m_data[i][j];
        }
    }
    minOffset->m_rangeStale = true;
    maxOffset->m_rangeStale = true;
    fold->m_rangeStale = true;
}

void ModelGrid::rayPath_AddBuffer(int32_t radius)
{
    if (radius < 0)
        return;
    const auto& mask = coverage();
    // The search reads this frozen copy. Searching the live mask would let newly marked nodes pass
    // coverage on, spreading it far past the radius. With radius 1, a single covered node away
    // from the edges grows to a 3 by 3 block.
    auto copy = mask->clone();
    for (int32_t i = 0; i < mask->m_length1; ++i) {
        for (int32_t j = 0; j < mask->m_length2; ++j) {
            if (mask->m_data[i][j])
                continue;
            bool done = false;
            // The neighbourhood is a square, and the donor is the first covered node in order of i
            // and then j, not the nearest. The bounds are int64 so that adding a large radius
            // cannot overflow.
            for (int64_t a = static_cast<int64_t>(i) - radius; a <= static_cast<int64_t>(i) + radius && !done; ++a) {
                for (int64_t b = static_cast<int64_t>(j) - radius; b <= static_cast<int64_t>(j) + radius; ++b) {
                    if (a < 0 || b < 0 || a >= copy->m_length1 || b >= copy->m_length2)
                        continue;
                    if (!copy->m_data[a][b])
                        continue;
                    mask->m_data[i][j] = true;
                    // Each named float array that reaches both nodes is filled, not just the
                    // ray-path ones. Donors were covered beforehand and are not overwritten in
                    // this pass, so the values copied are the original ones.
                    for (auto& [name, array] : m_arraysFloat) {
                        if (array && holds(*array, i, j) && holds(*array, static_cast<int32_t>(a), static_cast<int32_t>(b))) {
                            array->m_data[i][j] = array->m_data[a][b];
                            array->m_rangeStale = true;
                        }
                    }
                    done = true;
                    break;
                }
            }
        }
    }
}

void ModelGrid::crude_cover_append(const std::shared_ptr<CrudeRayCoverage>& crudeCover)
{
    if (!crudeCover || !crudeCover->valid())
        return;
    const auto& mask = coverage();
    auto fold = arrayFloat2D_get("Fold", 0);
    auto minOffset = arrayFloat2D_get("RayPath_MinOffset", 0);
    auto maxOffset = arrayFloat2D_get("RayPath_MaxOffset", 0);
    const double r0 = crudeCover->binSize() / m_nodeSpacingH;
    // The bin size in whole cells plus two: bins of 100 at spacing 25 give a radius of 6, so a bin
    // marks up to 13 by 13 nodes. The cap bounds the radius when bins are huge compared with the
    // spacing.
    const int32_t r = std::min<int32_t>(truncate(r0), 1000000) + 2;
    std::cout << "ModelGrid::crude_cover_append " << " numx " << m_nodeCountX << " numy " << m_nodeCountY << " radius "
              << r << " crudeCover->binSize() " << crudeCover->binSize() << " nodeSpacingH() " << m_nodeSpacingH
              << std::endl;
    crudeCover->iter_prep();
    while (crudeCover->iter_next()) {
        double u = 0;
        double v = 0;
        fractional(crudeCover->m_easting, crudeCover->m_northing, u, v);
        // Nearest node to the bin position, held in int64 so that adding or subtracting the radius
        // cannot overflow even when truncate() has returned a limit of int32.
        const int64_t ic = truncate(u + 0.5);
        const int64_t jc = truncate(v + 0.5);
        const int64_t iFirst = std::max<int64_t>(0, ic - r);
        // With ic = 3 and r = 6 the clipped range starts at 0 and runs to 9. For a bin far off the
        // grid the last index is below the first and the loops do nothing.
        const int64_t iLast = std::min<int64_t>(ic + r, m_nodeCountX - 1);
        const int64_t jFirst = std::max<int64_t>(0, jc - r);
        const int64_t jLast = std::min<int64_t>(jc + r, m_nodeCountY - 1);
        const float count = static_cast<float>(crudeCover->m_count);
        const float minOff = static_cast<float>(crudeCover->m_minOffset);
        const float maxOff = static_cast<float>(crudeCover->m_maxOffset);
        for (int64_t i64 = iFirst; i64 <= iLast; ++i64) {
            for (int64_t j64 = jFirst; j64 <= jLast; ++j64) {
                const int32_t i = static_cast<int32_t>(i64);
                const int32_t j = static_cast<int32_t>(j64);
                mask->put(i, j, true);
                // The bin's full count goes to each node of the block, and overlapping blocks add
                // up. Fold summed over nodes is therefore larger than the number of traces, unlike
                // in rayPath_Add(), where a ray counts in one cell at most.
                if (holds(*fold, i, j))
                    fold->m_data[i][j] += count;
                if (holds(*maxOffset, i, j))
                    maxOffset->m_data[i][j] = std::max(maxOffset->m_data[i][j], maxOff);
                if (holds(*minOffset, i, j))
                    minOffset->m_data[i][j] = std::min(minOffset->m_data[i][j], minOff);
            }
        }
    }
    minOffset->m_rangeStale = true;
    maxOffset->m_rangeStale = true;
    fold->m_rangeStale = true;
}

} // namespace Velmora
