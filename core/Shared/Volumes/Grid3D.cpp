/*
 * Moves a bin grid between its forms: corner lines, trace positions, a binary record and world
 * coordinates. Each way of defining the grid fills the same members, two affine transforms that
 * run in opposite directions plus the inclusive inline and crossline ranges, and setCounts derives
 * the array dimensions from those ranges. The trace fit has an order: addToHasher gathers cells
 * and widens the ranges, then finishedAddingHasher turns the cells into transforms and the "Fold"
 * and "Valid" arrays. Copies, saving and the memory figure go through one record writer, so the
 * record layout decides what a copy carries. Failed imports, fits and record reads leave m_valid
 * false, and create returns early on bad arguments without touching a member.
 */
#include "Shared/Volumes/Grid3D.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I32_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Arrays/Array_Double_2D.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/Volumes/Grid3D_Cell.h"
#include "Shared/Grids/GridRecord.h"
#include "Shared/Numerics/MathTools.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/RecordCheck.h"
#include "Shared/Tables/Table.h"
#include "Shared/Base/Tools_Strings.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <iostream>

namespace Velmora {

namespace {

// Passed with the line number to each Errors::handle call here, as the place a report comes from.
const char* const kSource = "Shared/grids";

// Fields 3 to 20: fourteen doubles and four int32.
constexpr uint64_t kBaseBytes = 14 * 8 + 4 * 4;

// Takes printf-style arguments, so each one must match its conversion: %d needs an int and %f a
// double, and a mismatch is undefined behaviour.
std::string format(const char* fmt, ...)
{
    va_list args;
    va_start(args, fmt);
    std::string text = Tools_Strings::string_vsprintf(fmt, args);
    va_end(args);
    return text;
}

// Turns away words such as "nan" and "inf", which strtod would accept, and fields left with just a
// sign or a point.
bool hasDigit(const std::string& text)
{
    return text.find_first_of("0123456789") != std::string::npos;
}

// The leading integer of a cleaned field; false without a digit or beyond int32.
bool parseInt(const std::string& text, int32_t& value)
{
    if (!hasDigit(text))
        return false;
    // The C conversion sets errno on overflow but does not reset it on success, so an old ERANGE
    // would otherwise reject a good number.
    errno = 0;
    char* end = nullptr;
    const long long v = Tools_Strings::strtoll_C(text.c_str(), &end);
    // The long long result is compared with the int limits before it is narrowed: "3000000000"
    // converts without ERANGE but is refused here. Text after the integer is accepted, so "12.7"
    // gives 12.
    if (end == text.c_str() || errno == ERANGE || v < INT_MIN || v > INT_MAX)
        return false;
    value = static_cast<int32_t>(v);
    return true;
}

// The leading decimal of a cleaned field; false without a digit or when not finite.
bool parseDouble(const std::string& text, double& value)
{
    if (!hasDigit(text))
        return false;
    char* end = nullptr;
    const double v = Tools_Strings::strtod_C(text.c_str(), &end);
    // A number too large for a double comes back as infinity and fails the finite test, so errno
    // is not needed here.
    if (end == text.c_str() || !std::isfinite(v))
        return false;
    value = v;
    return true;
}

} // namespace

Grid3D::Grid3D() = default;

Grid3D::~Grid3D() = default;

// Zeroes the bin sizes and both transforms together, so that a failed fit leaves no half-updated
// mapping. Ranges, counts, arrays and m_valid are not touched; the callers have set m_valid to
// false before they come here.
void Grid3D::clearTransforms()
{
    m_binSizeInline = m_binSizeCrossline = 0;
    m_xPerInline = m_xPerCrossline = m_xOrigin = 0;
    m_yPerInline = m_yPerCrossline = m_yOrigin = 0;
    m_inlineOrigin = m_crosslineOrigin = 0;
    m_inlinePerX = m_inlinePerY = m_crosslinePerX = m_crosslinePerY = 0;
}

// Both ends of a range belong to the grid, hence the + 1: inlines 1000 to 1004 give 5. The
// subtraction is done in 64 bits because the untouched sentinels give -2000000000 - 2000000000 + 1
// = -3999999999, which does not fit int32 and must be seen as an empty range.
bool Grid3D::setCounts()
{
    const int64_t ni = static_cast<int64_t>(m_inlineMax) - m_inlineMin + 1;
    const int64_t nc = static_cast<int64_t>(m_crosslineMax) - m_crosslineMin + 1;
    if (ni < 1 || nc < 1 || ni > INT_MAX || nc > INT_MAX) {
        m_inlineCount = 0;
        m_crosslineCount = 0;
        return false;
    }
    m_inlineCount = static_cast<int32_t>(ni);
    m_crosslineCount = static_cast<int32_t>(nc);
    return true;
}

// Takes doubles, so positions between bins can be mapped too. m_xOrigin is the X at inline 0 and
// crossline 0, not at the first bin of the grid.
double Grid3D::worldX(double inlineNumber, double crossline) const
{
    return m_xOrigin + inlineNumber * m_xPerInline + crossline * m_xPerCrossline;
}

double Grid3D::worldY(double inlineNumber, double crossline) const
{
    return m_yOrigin + inlineNumber * m_yPerInline + crossline * m_yPerCrossline;
}

// The 0.5 added before truncation picks the nearest bin: 1002.6 becomes 1003.1 and gives 1003. The
// result is not limited to the grid's range, so a caller that indexes an array must test it first.
int32_t Grid3D::inlineAt(double x, double y) const
{
    return ModelGrid::truncate(m_inlinePerX * x + m_inlineOrigin + m_inlinePerY * y + 0.5);
}

int32_t Grid3D::crosslineAt(double x, double y) const
{
    return ModelGrid::truncate(m_crosslinePerX * x + m_crosslineOrigin + m_crosslinePerY * y + 0.5);
}

// ---------------------------------------------------------------------------------------------
// Definition

void Grid3D::create(double s, const std::shared_ptr<Bounds>& xBounds, const std::shared_ptr<Bounds>& yBounds)
{
    // Written as !(s > 0) so that NaN, which fails every comparison, is refused along with zero
    // and negative sizes.
    if (!(s > 0) || !std::isfinite(s)) {
        Errors::handle("Bad bin size", __LINE__, kSource);
        return;
    }
    if (!xBounds || !yBounds || !xBounds->m_valid || !yBounds->m_valid) {
        Errors::handle("Bad range", __LINE__, kSource);
        return;
    }
    // Inlines follow X and crosslines follow Y, so the cross terms are 0 and the inverse slopes
    // are plain reciprocals. These slopes and the origins below must be set before inlineAt and
    // crosslineAt are called for the maxima.
    m_binSizeInline = s;
    m_binSizeCrossline = s;
    m_xPerInline = s;
    m_xPerCrossline = 0;
    m_yPerInline = 0;
    m_yPerCrossline = s;
    m_inlinePerX = 1 / s;
    m_inlinePerY = 0;
    m_crosslinePerX = 0;
    m_crosslinePerY = 1 / s;
    m_inlineMin = 1000;
    m_crosslineMin = 1000;
    // Numbering starts at 1000 on the margin corner, two bins below the minimum. With a minimum X
    // of 500 and bins of 25, x0 is 450, m_xOrigin is 450 - 25000 = -24550 and m_inlineOrigin is
    // 1000 - 18 = 982, so inline 1000 maps to 450 and back.
    const double x0 = xBounds->m_min - 2 * s;
    const double y0 = yBounds->m_min - 2 * s;
    m_xOrigin = x0 - 1000 * s;
    m_yOrigin = y0 - 1000 * s;
    m_inlineOrigin = 1000 - x0 / s;
    m_crosslineOrigin = 1000 - y0 / s;
    // The far margin goes through the new inverse transform: a maximum X of 1000 in the same
    // example gives 1050 / 25 + 982 = 1024, which makes 25 inlines.
    m_inlineMax = inlineAt(xBounds->m_max + 2 * s, yBounds->m_max + 2 * s);
    m_crosslineMax = crosslineAt(xBounds->m_max + 2 * s, yBounds->m_max + 2 * s);
    // A tiny bin size over a wide extent can give a range too long to count; the transforms are
    // then set but the grid is not valid.
    m_valid = setCounts();
}

// Reads the corners, fits the two transforms independently of each other, records the misfit per
// corner, and accepts the result when the two bin axes are far enough from parallel. m_valid is
// cleared first, so every early return leaves the grid not valid.
bool Grid3D::importCSV(const std::string& path, bool commas)
{
    m_importLines.clear();
    m_valid = false;
    m_fitTable = Table::instance("Grid");
    const int64_t colInline = m_fitTable->column_index("Inline", DataType::Int32);
    const int64_t colCrossline = m_fitTable->column_index("Crossline", DataType::Int32);
    const int64_t colX = m_fitTable->column_index("CdpX", DataType::Float64);
    const int64_t colY = m_fitTable->column_index("CdpY", DataType::Float64);
    const int64_t colError = m_fitTable->column_index("Error", DataType::Float64);

    if (!QuandorFileSystem::singleton().ascii_read(path, m_importLines, false)) {
        Errors::handle("Failed to read file", __LINE__, kSource);
        return false;
    }
    // Each plane has three unknowns, so fewer than three corners cannot fix it.
    if (m_importLines.size() < 3) {
        Errors::handle("list.size() < 3", __LINE__, kSource);
        return false;
    }
    // Lines after the fourth are ignored, but each line up to there must parse or the whole import
    // fails.
    const size_t used = std::min<size_t>(m_importLines.size(), 4);
    // Opposite sentinels let the first corner set both ends; without the reset, the range of an
    // earlier definition would be merged into this one.
    m_inlineMin = m_crosslineMin = EmptyMinimum;
    m_inlineMax = m_crosslineMax = EmptyMaximum;

    // Signs stay: a corner at negative coordinates must come back where it was.
    const std::vector<char> keep = {',', '.', '-', '+'};
    std::vector<int32_t> inlines;
    std::vector<int32_t> crosslines;
    std::vector<double> xs;
    std::vector<double> ys;
    for (size_t n = 0; n < used; ++n) {
        const std::string& line = m_importLines[n];
        std::vector<std::string> list;
        if (commas)
            Tools_Strings::splitCSV(line, list);
        else
            Tools_Strings::splitSpace(line, list);
        if (list.size() != 4) {
            Errors::handle("list.size != 4", __LINE__, kSource);
            return false;
        }
        std::cout << "Grid3D::importCSV " << " n " << n << " ImportLines[n] " << line << std::endl;
        std::string cleaned[4];
        for (int k = 0; k < 4; ++k) {
            cleaned[k] = Tools_Strings::removeCrap(list[k], keep);
            std::cout << "Grid3D::importCSV " << " n " << n << " k " << k << " s1 " << list[k] << " s1.len "
                      << list[k].size() << " s2 " << cleaned[k] << " s2.len " << cleaned[k].size() << std::endl;
        }
        int32_t il = 0;
        int32_t xl = 0;
        double x = 0;
        double y = 0;
        if (!parseInt(cleaned[0], il) || !parseInt(cleaned[1], xl) || !parseDouble(cleaned[2], x) ||
            !parseDouble(cleaned[3], y)) {
            Errors::handle("Bad number in line " + std::to_string(n + 1), __LINE__, kSource);
            return false;
        }
        m_inlineMin = std::min(m_inlineMin, il);
        m_inlineMax = std::max(m_inlineMax, il);
        m_crosslineMin = std::min(m_crosslineMin, xl);
        m_crosslineMax = std::max(m_crosslineMax, xl);
        std::cout << "Grid3D::importCSV " << " inline_bin " << il << " crossline_bin " << xl << " x " << x << " y "
                  << y << "\n"
                  << std::endl;
        inlines.push_back(il);
        crosslines.push_back(xl);
        xs.push_back(x);
        ys.push_back(y);
    }

    // Four least-squares planes; three points fit exactly.
    double Q[4];
    double R[4];
    double S[4];
    // Each pass fits value = Q + R * a + S * b over the corners, with the value passed first to
    // add_QRS. Planes 0 and 1 give crossline and inline from X and Y; planes 2 and 3 give Y and X
    // from inline and crossline.
    for (int plane = 0; plane < 4; ++plane) {
        MathTools fit;
        fit.init_QRS();
        for (size_t n = 0; n < xs.size(); ++n) {
            switch (plane) {
            case 0:
                fit.add_QRS(crosslines[n], xs[n], ys[n]);
                break;
            case 1:
                fit.add_QRS(inlines[n], xs[n], ys[n]);
                break;
            case 2:
                fit.add_QRS(ys[n], inlines[n], crosslines[n]);
                break;
            default:
                fit.add_QRS(xs[n], inlines[n], crosslines[n]);
                break;
            }
        }
        // The solver has already reported a singular system.
        if (!fit.compute_QRS()) {
            clearTransforms();
            return false;
        }
        Q[plane] = fit.m_Q;
        R[plane] = fit.m_R;
        S[plane] = fit.m_S;
    }
    // The members are assigned once the four planes are solved, and the indexes must follow the
    // switch above. As each direction has its own fit, four corners that are not exactly affine
    // give transforms that are close to, but not exactly, inverses of each other.
    m_crosslineOrigin = Q[0];
    m_crosslinePerX = R[0];
    m_crosslinePerY = S[0];
    m_inlineOrigin = Q[1];
    m_inlinePerX = R[1];
    m_inlinePerY = S[1];
    m_yOrigin = Q[2];
    m_yPerInline = R[2];
    m_yPerCrossline = S[2];
    m_xOrigin = Q[3];
    m_xPerInline = R[3];
    m_xPerCrossline = S[3];

    // Puts each corner back through the fitted planes. The inline and crossline misfits go to the
    // console alone, while the table's "Error" column holds the larger of the X and Y misfits in
    // world units. The rows are added before the span test below, so an import refused there still
    // leaves them in m_fitTable.
    for (size_t n = 0; n < xs.size(); ++n) {
        const double il = inlines[n];
        const double xl = crosslines[n];
        const double erri = std::fabs(il - (m_inlinePerX * xs[n] + m_inlineOrigin + m_inlinePerY * ys[n]));
        const double errc = std::fabs(xl - (m_crosslinePerX * xs[n] + m_crosslineOrigin + m_crosslinePerY * ys[n]));
        const double errx = std::fabs(xs[n] - (m_xPerInline * il + m_xOrigin + m_xPerCrossline * xl));
        const double erry = std::fabs(ys[n] - (m_yPerInline * il + m_yOrigin + m_yPerCrossline * xl));
        std::cout << "Grid3D::importCSV " << " erri " << erri << " errc " << errc << " errx " << errx << " erry "
                  << erry << std::endl;
        const int64_t row = m_fitTable->row_add();
        m_fitTable->putInt32(row, colInline, inlines[n]);
        m_fitTable->putInt32(row, colCrossline, crosslines[n]);
        m_fitTable->putDouble(row, colX, xs[n]);
        m_fitTable->putDouble(row, colY, ys[n]);
        m_fitTable->putDouble(row, colError, std::max(errx, erry));
    }

    // The bin size is the length of the world step between neighbouring inlines: a step of 15 in X
    // and 20 in Y gives 25, whatever the rotation of the grid.
    m_binSizeInline = std::sqrt(m_xPerInline * m_xPerInline + m_yPerInline * m_yPerInline);
    m_binSizeCrossline = std::sqrt(m_xPerCrossline * m_xPerCrossline + m_yPerCrossline * m_yPerCrossline);
    std::cout << "Grid3D::importCSV m_binSizeInline " << m_binSizeInline << "\n"
              << "Grid3D::importCSV m_binSizeCrossline " << m_binSizeCrossline << std::endl;

    // Corners on one line fit planes that do not map the bins: no grid.
    const double area = std::fabs(m_xPerInline * m_yPerCrossline - m_xPerCrossline * m_yPerInline);
    const bool sizesOk = std::isfinite(m_binSizeInline) && std::isfinite(m_binSizeCrossline) && m_binSizeInline > 0 &&
                         m_binSizeCrossline > 0;
    // The area divided by the two bin sizes is the sine of the angle between the axes, so the
    // limit does not depend on units. Steps of (25, 0) and (0, 12.5) give an area of 312.5 against
    // a limit of 0.0003125. The negated comparison also refuses a NaN area.
    if (!sizesOk || !(area > 1e-6 * m_binSizeInline * m_binSizeCrossline)) {
        Errors::handle("Corners do not span a grid", __LINE__, kSource);
        clearTransforms();
        return false;
    }
    m_valid = setCounts();
    return m_valid;
}

// ---------------------------------------------------------------------------------------------
// Text forms

bool Grid3D::exportCSV(const std::string& path, bool)
{
    // Opening with "w" empties an existing file at once, so a later write failure does not bring
    // its old contents back.
    FILE* file = std::fopen(path.c_str(), "w");
    if (!file) {
        Errors::handle("Cannot open file " + path, __LINE__, kSource);
        return false;
    }
    // One line per corner in the column order importCSV expects, so the file can be read back with
    // commas set to true; X and Y are rounded to three decimals on the way.
    const int32_t corners[4][2] = {{m_inlineMin, m_crosslineMin},
                                   {m_inlineMin, m_crosslineMax},
                                   {m_inlineMax, m_crosslineMin},
                                   {m_inlineMax, m_crosslineMax}};
    std::string text;
    for (const auto& c : corners)
        text += format("%d,%d,%0.3f,%0.3f\n", c[0], c[1], worldX(c[0], c[1]), worldY(c[0], c[1]));
    // Buffered data may reach the file as late as fclose, so its result counts as part of the
    // write. It is called on its own line so that the file is closed after a short write as well.
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    const bool closed = std::fclose(file) == 0;
    if (!written || !closed) {
        Errors::handle("Cannot write file " + path, __LINE__, kSource);
        return false;
    }
    return true;
}

// Gives the corners in the same order as exportCSV, in fixed-width columns with one decimal,
// followed by the two bin sizes.
std::vector<std::string> Grid3D::description() const
{
    std::vector<std::string> lines;
    const int32_t corners[4][2] = {{m_inlineMin, m_crosslineMin},
                                   {m_inlineMin, m_crosslineMax},
                                   {m_inlineMax, m_crosslineMin},
                                   {m_inlineMax, m_crosslineMax}};
    for (const auto& c : corners)
        lines.push_back(format("%7d   %7d   %11.1f   %11.1f", c[0], c[1], worldX(c[0], c[1]), worldY(c[0], c[1])));
    lines.push_back(format("Inline bin size %0.3f", m_binSizeInline));
    lines.push_back(format("Crossline bin size %0.3f", m_binSizeCrossline));
    return lines;
}

// ---------------------------------------------------------------------------------------------
// Named bin arrays

namespace {

// A lookup that creates: when the name is missing or holds null, a new array filled with the
// default is stored and returned, so a get can change what is later serialized. An array already
// there comes back as it is, with neither its size nor its contents compared with the arguments.
// The caller shares the array with the map, so writes to it are seen by both.
template <typename Array, typename Value>
std::shared_ptr<Array> arrayGet(std::map<std::string, std::shared_ptr<Array>>& map, const std::string& name,
                                Value defaultValue, int32_t n1, int32_t n2)
{
    auto it = map.find(name);
    if (it != map.end() && it->second)
        return it->second;
    auto array = Array::instance(n1, n2);
    array->clear(defaultValue);
    map[name] = array;
    return array;
}

// An empty name or a null array is ignored without a report. The size is not checked against the
// grid, which is why finishedAddingHasher and coordsOK look at the lengths themselves.
template <typename Array>
void arrayPut(std::map<std::string, std::shared_ptr<Array>>& map, const std::string& name,
              const std::shared_ptr<Array>& array)
{
    if (name.empty() || !array)
        return;
    map[name] = array;
}

} // namespace

// New arrays take the counts of the moment, so the ranges must be settled before the first get.
// The same holds for the bool and float versions.
std::shared_ptr<Array_I32_2D> Grid3D::arrayInt2D_get(const std::string& name, int32_t defaultValue)
{
    return arrayGet(m_arraysInt, name, defaultValue, m_inlineCount, m_crosslineCount);
}

std::shared_ptr<Array_Bool_2D> Grid3D::arrayBool2D_get(const std::string& name, bool defaultValue)
{
    return arrayGet(m_arraysBool, name, defaultValue, m_inlineCount, m_crosslineCount);
}

std::shared_ptr<Array_Float_2D> Grid3D::arrayFloat2D_get(const std::string& name, float defaultValue)
{
    return arrayGet(m_arraysFloat, name, defaultValue, m_inlineCount, m_crosslineCount);
}

void Grid3D::arrayInt2D_put(const std::string& name, const std::shared_ptr<Array_I32_2D>& array)
{
    arrayPut(m_arraysInt, name, array);
}

void Grid3D::arrayBool2D_put(const std::string& name, const std::shared_ptr<Array_Bool_2D>& array)
{
    arrayPut(m_arraysBool, name, array);
}

void Grid3D::arrayFloat2D_put(const std::string& name, const std::shared_ptr<Array_Float_2D>& array)
{
    arrayPut(m_arraysFloat, name, array);
}

// The names come out in sorted order, since the map is ordered by key.
std::vector<std::string> Grid3D::arrayFloat2D_list() const
{
    std::vector<std::string> names;
    for (const auto& entry : m_arraysFloat)
        names.push_back(entry.first);
    return names;
}

// ---------------------------------------------------------------------------------------------
// Copies, record and file

std::shared_ptr<Grid3D> Grid3D::clone()
{
    // The copy is made by writing a record and reading it back, so it gets its own arrays and
    // whatever writeRecord stores. The position must return to 0 because writing leaves it at the
    // end, where deserialize would find nothing. m_valid is not in the record; the copy's value
    // comes from deserialize.
    auto buffer = Buffer::instance(0);
    serialize(buffer);
    buffer->m_position = 0;
    auto grid = std::make_shared<Grid3D>();
    grid->deserialize(buffer);
    return grid;
}

// The geometry version of the record holds no maps, so the copy starts with empty ones.
std::shared_ptr<Grid3D> Grid3D::clone_no_arrays()
{
    auto buffer = Buffer::instance(0);
    serialize_no_arrays(buffer);
    buffer->m_position = 0;
    auto grid = std::make_shared<Grid3D>();
    grid->deserialize(buffer);
    return grid;
}

void Grid3D::save(const std::string& path)
{
    auto buffer = Buffer::instance(0);
    serialize(buffer);
    QuandorFileSystem::singleton().buffer_save(path, buffer, false);
}

// The order of the fields is the format: deserialize_base reads the same fourteen doubles and four
// integers by position, so a change here needs the same change there and in kBaseBytes.
void Grid3D::writeRecord(const std::shared_ptr<Buffer>& buffer, bool arrays)
{
    if (!buffer) {
        Errors::handle("null", __LINE__, kSource);
        return;
    }
    buffer->putInt32(Magic);
    // The version tells the reader whether the three maps follow the geometry.
    buffer->putInt32(arrays ? VersionArrays : VersionGeometry);
    for (const double v : {m_binSizeInline, m_binSizeCrossline, m_inlinePerX, m_inlinePerY, m_inlineOrigin,
                           m_crosslinePerX, m_crosslinePerY, m_crosslineOrigin, m_xPerInline, m_xPerCrossline,
                           m_xOrigin, m_yPerInline, m_yPerCrossline, m_yOrigin})
        buffer->putDouble(v);
    buffer->putInt32(m_inlineMin);
    buffer->putInt32(m_inlineMax);
    buffer->putInt32(m_crosslineMin);
    buffer->putInt32(m_crosslineMax);
    // The maps carry no choice of order: integer, bool, float, as deserialize reads them.
    if (arrays) {
        Buffer::putMap_I_2(m_arraysInt, buffer);
        Buffer::putMap_B_2(m_arraysBool, buffer);
        Buffer::putMap_F_2(m_arraysFloat, buffer);
    }
}

void Grid3D::serialize(const std::shared_ptr<Buffer>& buffer)
{
    writeRecord(buffer, true);
}

void Grid3D::serialize_no_arrays(const std::shared_ptr<Buffer>& buffer)
{
    writeRecord(buffer, false);
}

bool Grid3D::deserialize_base(const std::shared_ptr<Buffer>& buffer)
{
    // The length is tested before the first read, so a short record leaves the present fields as
    // they were.
    if (!buffer || record_bytesLeft(*buffer) < kBaseBytes) {
        Errors::handle("bad length", __LINE__, kSource);
        return false;
    }
    double* const fields[14] = {&m_binSizeInline, &m_binSizeCrossline, &m_inlinePerX,    &m_inlinePerY,
                                &m_inlineOrigin,  &m_crosslinePerX,    &m_crosslinePerY, &m_crosslineOrigin,
                                &m_xPerInline,    &m_xPerCrossline,    &m_xOrigin,       &m_yPerInline,
                                &m_yPerCrossline, &m_yOrigin};
    for (double* field : fields)
        *field = buffer->getDouble();
    m_inlineMin = buffer->getInt32();
    m_inlineMax = buffer->getInt32();
    m_crosslineMin = buffer->getInt32();
    m_crosslineMax = buffer->getInt32();
    // The counts are not stored but derived again from the ranges. An empty or oversized range
    // returns false here without a report.
    return setCounts();
}

// Reads the header, the geometry and, depending on the version, the maps. m_valid stays false
// until the last test has passed, so fields filled by a record that fails half-way must not be
// used.
void Grid3D::deserialize(const std::shared_ptr<Buffer>& buffer)
{
    m_valid = false;
    if (!buffer) {
        Errors::handle("null", __LINE__, kSource);
        return;
    }
    const uint64_t end = buffer->m_arrayLength;
    // The eight bytes cover the magic number and the version read next; the length test has to
    // come first so that getInt32 is not called on a shorter buffer.
    if (record_bytesLeft(*buffer) < 8 || buffer->getInt32() != Magic) {
        Errors::handle("bad magic", __LINE__, kSource);
        return;
    }
    const int32_t version = buffer->getInt32();
    if (version != VersionArrays && version != VersionGeometry) {
        Errors::handle("Bad version", __LINE__, kSource);
        return;
    }
    if (!deserialize_base(buffer))
        return;
    // A geometry record skips this block and leaves any arrays already in this object in place.
    if (version == VersionArrays) {
        // A damaged map is reported once; it and the maps after it stay empty.
        if (!gridRecord_readMap(m_arraysInt, buffer, GridRecord_MapI32_2D, &Buffer::getMap_I_2) ||
            !gridRecord_readMap(m_arraysBool, buffer, GridRecord_MapBool2D, &Buffer::getMap_B_2) ||
            !gridRecord_readMap(m_arraysFloat, buffer, GridRecord_MapFloat2D, &Buffer::getMap_F_2)) {
            Errors::handle("bad magic", __LINE__, kSource);
            return;
        }
    }
    if (record_readPast(*buffer, end)) {
        Errors::handle("record ends early", __LINE__, kSource);
        return;
    }
    m_valid = true;
}

// ---------------------------------------------------------------------------------------------
// Bin-grid fit from trace coordinates

void Grid3D::addToHasher(int32_t inlineNumber, int32_t crossline, double value, double peak, double x, double y,
                         int32_t tagA, int32_t tagB)
{
    // The index operator inserts a null pointer for a new bin, which is filled right away. tagA
    // and tagB are therefore taken from the first trace of a bin, and those of later traces in it
    // are not used.
    auto& cell = m_cells[{inlineNumber, crossline}];
    if (!cell)
        cell = std::make_shared<Grid3D_Cell>(inlineNumber, crossline, tagA, tagB);
    cell->add(x, y, value, peak);
    m_inlineMin = std::min(m_inlineMin, inlineNumber);
    m_inlineMax = std::max(m_inlineMax, inlineNumber);
    m_crosslineMin = std::min(m_crosslineMin, crossline);
    m_crosslineMax = std::max(m_crosslineMax, crossline);
}

// Fits the forward transform from the position of each populated bin: first the mean step per
// inline and per crossline, then the origin, then the inverse by algebra. The transform members
// are written after the last check; a failure zeroes them instead.
void Grid3D::finishedAddingHasher()
{
    m_valid = false;
    if (m_cells.empty() || !setCounts()) {
        clearTransforms();
        Errors::handle("Grid3D::finishedAddingHasher no traces", __LINE__, kSource);
        return;
    }
    const int32_t ni = m_inlineCount;
    const int32_t nc = m_crosslineCount;
    // Arrays of an earlier fit with other sizes would be read outside their cells: replace them.
    auto fold = arrayInt2D_get("Fold", 0);
    // The lengths are compared because arrayGet returns an existing array whatever its size, and
    // the loop below writes at offsets up to the new counts.
    if (!fold || fold->m_length1 != ni || fold->m_length2 != nc) {
        fold = Array_I32_2D::instance(ni, nc);
        arrayInt2D_put("Fold", fold);
    }
    auto valid = arrayBool2D_get("Valid", false);
    if (!valid || valid->m_length1 != ni || valid->m_length2 != nc) {
        valid = Array_Bool_2D::instance(ni, nc);
        arrayBool2D_put("Valid", valid);
    }
    // Dense copies of the cells give the slope loops direct access by offset. Their size follows
    // the ranges, not the number of traces: 2000 inlines by 3000 crosslines make 6000000 elements
    // each, so one stray bin number can make them very large. The cast to size_t keeps the product
    // from overflowing int32.
    std::vector<double> mx(static_cast<size_t>(ni) * nc, 0.0);
    std::vector<double> my(mx.size(), 0.0);
    std::vector<int32_t> count(mx.size(), 0);
    const auto at = [nc](int32_t a, int32_t b) { return static_cast<size_t>(a) * nc + b; };

    for (const auto& entry : m_cells) {
        Grid3D_Cell& cell = *entry.second;
        // Called before the cell's count and its two position values are read below.
        cell.finishedAdding();
        const int32_t a = cell.m_inline - m_inlineMin;
        const int32_t b = cell.m_crossline - m_crosslineMin;
        fold->put(a, b, cell.m_count);
        valid->put(a, b, true);
        mx[at(a, b)] = cell.m_first;
        my[at(a, b)] = cell.m_second;
        count[at(a, b)] = cell.m_count;
    }

    // Slopes: plain means of finite differences between populated bins of one column (row), each
    // bin paired with every fifth populated bin after it (the next, the sixth, ...), so a gap of
    // empty bins still gives a pair with its own divisor.
    // The populated bins of one line are gathered into contiguous lists first, so that the pair
    // loop reads memory in order whichever direction the line runs.
    std::vector<int32_t> populated;
    std::vector<double> lineX, lineY;
    // Returns the number of pairs so that the caller can tell a true slope of 0 from no data. With
    // alongInline it walks the inline numbers at a fixed crossline, otherwise the reverse.
    const auto slopes = [&](bool alongInline, double& meanX, double& meanY) {
        const int32_t lines = alongInline ? nc : ni;
        const int32_t length = alongInline ? ni : nc;
        double sumX = 0, sumY = 0;
        int64_t pairs = 0;
        for (int32_t line = 0; line < lines; ++line) {
            populated.clear();
            lineX.clear();
            lineY.clear();
            for (int32_t k = 0; k < length; ++k) {
                const size_t cell = alongInline ? at(k, line) : at(line, k);
                if (count[cell] < 1)
                    continue;
                populated.push_back(k);
                lineX.push_back(mx[cell]);
                lineY.push_back(my[cell]);
            }
            const size_t m = populated.size();
            for (size_t i = 0; i < m; ++i)
                for (size_t j = i + 1; j < m; j += 5) {
                    // The offsets were gathered in ascending order, so the gap is at least 1 and
                    // the division is defined. Populated bins 0, 1 and 4 at X 100, 125 and 200
                    // give 25 / 1 and 75 / 3, a mean step of 25 despite the hole.
                    const double gap = populated[j] - populated[i];
                    sumX += (lineX[j] - lineX[i]) / gap;
                    sumY += (lineY[j] - lineY[i]) / gap;
                    ++pairs;
                }
        }
        meanX = pairs > 0 ? sumX / static_cast<double>(pairs) : 0.0;
        meanY = pairs > 0 ? sumY / static_cast<double>(pairs) : 0.0;
        return pairs;
    };
    double xPerInline = 0, yPerInline = 0, xPerCrossline = 0, yPerCrossline = 0;
    const int64_t inlinePairs = slopes(true, xPerInline, yPerInline);
    const int64_t crosslinePairs = slopes(false, xPerCrossline, yPerCrossline);
    // Data along a single inline or a single crossline has no pair in the other direction, so that
    // step cannot be known.
    if (inlinePairs == 0 || crosslinePairs == 0) {
        clearTransforms();
        Errors::handle("Grid3D::finishedAddingHasher needs two populated inlines and crosslines", __LINE__, kSource);
        return;
    }

    // With the slopes fixed, each populated bin gives its own estimate of the origin, and the mean
    // is used. The full inline and crossline numbers are used rather than offsets, so that the
    // origin fits worldX and worldY. Pairs were found above, so bins is at least 2 at the
    // division.
    double sumX0 = 0, sumY0 = 0;
    int64_t bins = 0;
    for (int32_t a = 0; a < ni; ++a)
        for (int32_t b = 0; b < nc; ++b) {
            if (count[at(a, b)] < 1)
                continue;
            const double il = static_cast<double>(m_inlineMin) + a;
            const double xl = static_cast<double>(m_crosslineMin) + b;
            sumX0 += mx[at(a, b)] - xPerInline * il - xPerCrossline * xl;
            sumY0 += my[at(a, b)] - yPerInline * il - yPerCrossline * xl;
            ++bins;
        }
    const double x0 = sumX0 / static_cast<double>(bins);
    const double y0 = sumY0 / static_cast<double>(bins);

    // This is the determinant of the forward transform with its sign reversed, which is where the
    // minus signs in the inverse slopes come from. For steps of (25, 0) and (0, 12.5) d is -312.5,
    // so m_inlinePerX is -12.5 / -312.5 = 0.04, or 1 / 25, and m_crosslinePerY is 0.08, or 1 /
    // 12.5.
    const double d = yPerInline * xPerCrossline - xPerInline * yPerCrossline;
    if (d == 0 || !std::isfinite(d) || !std::isfinite(x0) || !std::isfinite(y0)) {
        clearTransforms();
        Errors::handle("Grid3D::finishedAddingHasher singular transform", __LINE__, kSource);
        return;
    }
    m_xPerInline = xPerInline;
    m_yPerInline = yPerInline;
    m_xPerCrossline = xPerCrossline;
    m_yPerCrossline = yPerCrossline;
    m_xOrigin = x0;
    m_yOrigin = y0;
    m_inlinePerX = -yPerCrossline / d;
    m_inlinePerY = xPerCrossline / d;
    m_inlineOrigin = (x0 * yPerCrossline - y0 * xPerCrossline) / d;
    m_crosslinePerX = yPerInline / d;
    m_crosslinePerY = -xPerInline / d;
    m_crosslineOrigin = (y0 * xPerInline - x0 * yPerInline) / d;
    m_binSizeInline = std::sqrt(xPerInline * xPerInline + yPerInline * yPerInline);
    m_binSizeCrossline = std::sqrt(xPerCrossline * xPerCrossline + yPerCrossline * yPerCrossline);
    m_valid = true;
}

// Turns the point into bin offsets and asks whether the square of bins around it meets the grid.
// m_valid is not consulted; a grid with counts of 0 gives an empty window and false.
bool Grid3D::coordsOK(double x, double y, int radius, bool useFold)
{
    // The difference is taken in 64 bits because the minimum may be the large sentinel or a
    // negative number.
    const int64_t a = static_cast<int64_t>(ModelGrid::truncate(m_inlinePerX * x + m_inlineOrigin + m_inlinePerY * y + 0.5)) -
                      m_inlineMin;
    const int64_t b =
        static_cast<int64_t>(ModelGrid::truncate(m_crosslinePerX * x + m_crosslineOrigin + m_crosslinePerY * y + 0.5)) -
        m_crosslineMin;
    if (radius < 0)
        return false;
    std::shared_ptr<Array_I32_2D> fold;
    // When there is no "Fold" array this get stores one filled with 0, and the answer is then
    // false for every point.
    if (useFold)
        fold = arrayInt2D_get("Fold", 0);
    // Cutting the window to the grid settles the range test: with radius 2, offset -2 leaves the
    // single inline 0, while offset -3 gives a last index of -1 and the loop does not run.
    const int64_t aFirst = std::max<int64_t>(a - radius, 0);
    const int64_t aLast = std::min<int64_t>(a + radius, static_cast<int64_t>(m_inlineCount) - 1);
    const int64_t bFirst = std::max<int64_t>(b - radius, 0);
    const int64_t bLast = std::min<int64_t>(b + radius, static_cast<int64_t>(m_crosslineCount) - 1);
    for (int64_t i = aFirst; i <= aLast; ++i)
        for (int64_t j = bFirst; j <= bLast; ++j) {
            // Without fold, any bin left in the window is enough, so the first one answers.
            if (!useFold)
                return true;
            // A "Fold" array put in by a caller may be smaller than the grid, so its own lengths
            // limit the read; bins outside it count as unpopulated.
            if (fold && i < fold->m_length1 && j < fold->m_length2 &&
                fold->get(static_cast<int32_t>(i), static_cast<int32_t>(j)) >= 1)
                return true;
        }
    return false;
}

// Measures by writing the whole record into a temporary buffer and taking the position reached, so
// a call costs as much time and memory as a serialize.
int64_t Grid3D::memory()
{
    auto buffer = Buffer::instance(0);
    serialize(buffer);
    return static_cast<int64_t>(buffer->m_position);
}

} // namespace Velmora
