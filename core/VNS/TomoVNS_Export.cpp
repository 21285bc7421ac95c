// TomoVNS: text exports of one model array: the node table and the template form that copies
// an outside template's lines with the model value in their last field.

#include "VNS/TomoVNS.h"

#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Grids/Interpolator_EmptyGrid.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <map>
#include <vector>

namespace Velmora {

namespace {

// Writes one model array as text in two forms. The node table first takes a listing, a copy of the
// arrays and grid geometry, and then prints it to a hidden file that replaces the target only when
// complete. The template form reads lines of seven numbers, gathers them into planes, computes a
// model value for each covered line and passes these through a lateral grid before printing. That
// form moves the model grid's current point, which its interpolation calls depend on, and writes
// each plane to a combined file and to one of its own.
const char* const kSource = "VNS/tomovns";

// A file opened for writing, closed on every path out.
struct OutFile {
    // Null when the file could not be opened, or after exportAscii_write has closed it itself.
    FILE* f = nullptr;
    explicit OutFile(const std::string& path) : f(std::fopen(path.c_str(), "w")) {}
    ~OutFile()
    {
        if (f)
            std::fclose(f);
    }
    // A copy would close the same stream a second time.
    OutFile(const OutFile&) = delete;
    OutFile& operator=(const OutFile&) = delete;
};

// One template line of seven numbers.
struct TemplateLine {
    std::string text;
    double t[7] = {0, 0, 0, 0, 0, 0, 0};
    // Lateral node indices, filled in by exportAsciiTemplate once the spacing is known.
    int32_t ix = 0;
    int32_t iy = 0;
};

// The seven tokens as numbers; false when there are not seven or one is not a number.
bool parseSeven(const std::string& line, TemplateLine& out)
{
    std::vector<std::string> tokens;
    Tools_Strings::splitSpace(line, tokens);
    if (tokens.size() != 7)
        return false;
    for (size_t n = 0; n < 7; ++n) {
        char* end = nullptr;
        const double v = Tools_Strings::strtod_C(tokens[n].c_str(), &end);
        // The whole token has to be a finite number: "12abc", "inf" and "nan" each reject the
        // line.
        if (end == tokens[n].c_str() || *end != '\0' || !std::isfinite(v))
            return false;
        out.t[n] = v;
    }
    out.text = line;
    return true;
}

// The distinct values, one per quarter-rounded key (the first seen stands for it), ascending.
std::vector<double> distinct(const std::vector<TemplateLine>& lines, int field)
{
    // The key is v / 4 rounded to the nearest integer, which absorbs small differences in written
    // coordinates: 1000 and 1001 both give 250 and count as one value, while 1002 gives 251.
    std::map<int64_t, double> keys;
    for (const auto& l : lines)
        keys.emplace(static_cast<int64_t>(0.25 * l.t[field] + 0.5), l.t[field]);
    std::vector<double> values;
    for (const auto& [key, value] : keys)
        values.push_back(value);
    std::sort(values.begin(), values.end());
    return values;
}

// The first six fields are printed again from their numbers in fixed widths, so the template's own
// spacing and extra decimals are not kept.
void writeTemplateLine(FILE* f, const TemplateLine& l, float value)
{
    std::fprintf(f, "%14.2f%14.2f%13.2f%13.2f%13.2f%13.2f%13.4f\n", l.t[0], l.t[1], l.t[2], l.t[3], l.t[4], l.t[5],
                 static_cast<double>(value));
}

} // namespace

// Runs the listing and the write in one go, without a progress counter.
void TomoVNS::exportAscii(const std::string& name, const std::string& path, bool halfway)
{
    std::string reason;
    if (exportAscii_write(exportAscii_listing(name, halfway), path, nullptr, reason) >= 0)
        return;
    // The label is shared with the template export.
    std::cout << "TomoVNS::exportAsciiTemplate " << "ex.what = " << reason << std::endl;
    Errors::handle("Could not save file " + path, __LINE__, kSource);
}

// Gathers all that exportAscii_write needs, so that the write itself does not have to touch the
// model.
TomoVNS::AsciiListing TomoVNS::exportAscii_listing(const std::string& name, bool halfway)
{
    AsciiListing listing;
    listing.halfway = halfway;
    // "Velocity" is made afresh for each caller; every other array is the model's own.
    listing.values = name == "Velocity" ? threeD_Get(name) : threeD_Get(name)->clone();
    listing.nodeZ = threeD_Get("NodeZ")->clone();
    if (const auto elevation = grid_get("Elevation"))
        listing.elevation = elevation->clone();
    if (m_modelGrid)
        listing.grid = m_modelGrid->clone_no_arrays();
    return listing;
}

namespace {

// The node columns the listing holds, in the order it writes them, with the levels of each.
template <class Column>
void forEachColumn(const TomoVNS::AsciiListing& l, Column column)
{
    // An incomplete listing yields no columns, so it is written as an empty file and not treated
    // as an error.
    if (!l.grid || !l.values || !l.nodeZ)
        return;
    const Partial3D_Float& values = *l.values;
    const Partial3D_Float& nodeZ = *l.nodeZ;
    // The shorter of the two arrays sets the number of levels, so neither is read past its end.
    const int32_t d = std::min(values.m_length3, nodeZ.m_length3);
    for (int32_t i = 0; i < l.grid->m_nodeCountX; ++i)
        for (int32_t j = 0; j < l.grid->m_nodeCountY; ++j) {
            const float* v = i < values.m_length1 && j < values.m_length2 ? values.m_pData[i][j] : nullptr;
            const float* z = i < nodeZ.m_length1 && j < nodeZ.m_length2 ? nodeZ.m_pData[i][j] : nullptr;
            if (v && z)
                column(i, j, v, z, d);
        }
}

} // namespace

// Counts the lines exportAscii_write will produce, through the same column walk, so a caller can
// set its progress counter against a total. In halfway form a column of 20 levels gives 19 lines,
// one per interval.
int64_t TomoVNS::AsciiListing::lines() const
{
    int64_t n = 0;
    forEachColumn(*this, [&](int32_t, int32_t, const float*, const float*, int32_t d) {
        n += halfway ? std::max(d - 1, 0) : d;
    });
    return n;
}

// Returns the number of lines written, or -1 with the cause in reason. The optional counter is
// updated after each column.
int64_t TomoVNS::exportAscii_write(const AsciiListing& l, const std::string& path, std::atomic<int64_t>* written,
                                   std::string& reason)
{
    const auto failed = [&reason](int error) {
        // An errno of 0 would read as success in the message, so a general input/output error
        // takes its place.
        reason = std::strerror(error != 0 ? error : EIO);
        return int64_t(-1);
    };
    if (path.empty()) {
        reason = "no file name";
        return -1;
    }
    // Written without the file layer's lock (a long write under it would hold every other file
    // call of the process), then put in place through its replacement: a reader of path, and a
    // kill meanwhile, find the file that stood there or the whole listing.
    // The hidden file lies beside the file the replacement puts in place, which for a link is
    // where it leads, perhaps on another disk: renamed there, never across disks.
    QuandorFileSystem& files = QuandorFileSystem::singleton();
    const std::string hidden = QuandorFileSystem::file_temporaryName(QuandorFileSystem::file_replaceTarget(path));
    int64_t lines = 0;
    {
        // The stream's buffer outlives the stream.
        std::vector<char> buffer(1 << 20);
        OutFile out(hidden);
        if (!out.f)
            return failed(errno);
        // The buffer must be set before the first output to the stream.
        std::setvbuf(out.f, buffer.data(), _IOFBF, buffer.size());
        const double s = l.grid ? l.grid->m_nodeSpacingH : 0;
        bool ok = true;
        const auto line = [&](double a, double b, double c, double e, double f, double g) {
            // Once a print has failed ok stays false, and the columns that follow are skipped.
            ok = std::fprintf(out.f, "%10.3f  %10.3f  %10.3f  %10.3f  %10.3f  %10.3f\n", a, b, c, e, f, g) > 0 && ok;
            ++lines;
        };
        const Array_Float_2D* elevation = l.elevation.get();
        forEachColumn(l, [&](int32_t i, int32_t j, const float* v, const float* z, int32_t d) {
            if (!ok)
                return;
            const double x = l.grid->nodeX(i, j);
            const double y = l.grid->nodeY(i, j);
            const double surface =
                elevation && i < elevation->m_length1 && j < elevation->m_length2 ? elevation->m_data[i][j] : 0.0;
            if (!l.halfway) {
                // The node form has no value for the last field and fills it with -9999.
                for (int32_t k = 0; k < d; ++k)
                    line(x, y, surface, z[k], v[k], -9999.0);
            } else {
                // Each interval is written at its middle: nodes at 100 and 60 with values 2 and 4
                // give elevation 80 and value 3. The last field is the thickness, here 40, times
                // the squared node spacing and a fixed factor.
                for (int32_t k = 0; k + 1 < d; ++k)
                    line(x, y, surface, (static_cast<double>(z[k]) + z[k + 1]) / 2,
                         (static_cast<double>(v[k]) + v[k + 1]) / 2,
                         (static_cast<double>(z[k]) - z[k + 1]) * 0.028316846592 * s * s);
            }
            if (written)
                written->store(lines, std::memory_order_relaxed);
        });
        // The error number is saved at once, because later library calls may change it.
        int error = errno;
        if (ok && (std::fflush(out.f) != 0 || std::ferror(out.f))) {
            ok = false;
            error = errno;
        }
        // Buffered data can still fail to be written at closing, so the file is closed here where
        // the result can be checked. Clearing the pointer keeps the destructor from closing it
        // again.
        const bool closed = std::fclose(out.f) == 0;
        out.f = nullptr;
        if (ok && !closed) {
            ok = false;
            error = errno;
        }
        if (!ok) {
            // A failed write leaves no partial file behind, and the file at path is untouched.
            std::remove(hidden.c_str());
            return failed(error);
        }
    }
    // The bytes reach the disk here, off the lock, so that the replacement's own flush is short.
    files.file_flushAhead(hidden);
    // The replacement names its own temporary file, and the finished listing is moved there by a
    // rename, without copying the data.
    const bool replaced = files.file_replace(path, [&hidden](const std::string& temporary) {
        return std::rename(hidden.c_str(), temporary.c_str()) == 0;
    });
    if (!replaced) {
        // Read before the removal, which could overwrite it.
        const int error = errno;
        std::remove(hidden.c_str());
        return failed(error);
    }
    return lines;
}

// Makes x, y the grid's current point, which the interpolateArray calls without a path point then
// use. True only if all four surrounding node columns are covered; on false the current point may
// still have moved.
bool TomoVNS::prepare_modelgrid_coordinates(double x, double y)
{
    if (!m_modelGrid || !m_modelGrid->setWorldCoords(x, y))
        return false;
    const auto cover = coverage();
    for (int c = 0; c < 4; ++c)
        if (!cover || !cover->get(m_modelGrid->m_cornerIndexX[c], m_modelGrid->m_cornerIndexY[c]))
            return false;
    return true;
}

void TomoVNS::exportAsciiTemplate(const std::string& name, const std::string& outPath, const std::string& rootName,
                                  const std::string& templateFile)
{
    const char* label = "TomoVNS::exportAsciiTemplate ";
    // The root name becomes a file name inside the chosen folder.
    if (!QuandorFileSystem::name_valid(rootName)) {
        Errors::handle(std::string(label) + "bad root name \"" + rootName + "\"", __LINE__, kSource);
        return;
    }
    std::vector<std::string> input;
    QuandorFileSystem::singleton().ascii_read(templateFile, input, false);
    std::vector<TemplateLine> lines;
    for (const auto& text : input) {
        TemplateLine l;
        // Headers and other lines that are not seven numbers are passed over and do not appear in
        // the output.
        if (parseSeven(text, l))
            lines.push_back(l);
    }
    std::cout << label << " total lines in input file =  " << input.size() << std::endl;
    std::cout << label << " total lines with 7 values =  " << lines.size() << std::endl;

    const auto xs = distinct(lines, 0);
    const auto ys = distinct(lines, 1);
    if (xs.size() < 2) {
        // No node spacing can be formed.
        Errors::handle(std::string(label) + "the template needs at least two distinct x values", __LINE__, kSource);
        return;
    }
    const auto nx = static_cast<int32_t>(xs.size());
    // Two x values imply that lines exist, so there is at least one y value here and lines.front()
    // below is valid.
    const auto ny = static_cast<int32_t>(ys.size());
    // The mean step in x serves for y as well. For x values 1000, 1100 and 1200 it is 200 / 2 =
    // 100.
    const double spacing = (xs.back() - xs.front()) / (nx - 1);
    const double minX = xs.front();
    const double minY = ys.front();
    std::cout << label << " computed node spacing = " << spacing << std::endl;
    std::cout << label << " Minimum X coordinate = " << minX << std::endl;
    std::cout << label << " Minimum Y coordinate = " << minY << std::endl;
    std::cout << label << " Node count, X direction = " << nx << std::endl;
    std::cout << label << " Node count, Y direction = " << ny << std::endl;
    std::cout << label << " nodes per plane = " << static_cast<int64_t>(nx) * ny << std::endl;
    for (auto& l : lines) {
        // Adding 0.5 before truncation picks the nearest node: with a minimum of 1000 and a
        // spacing of 100, x = 1190 gives 1.9 + 0.5 = 2.4 and so index 2.
        l.ix = ModelGrid::truncate((l.t[0] - minX) / spacing + 0.5);
        l.iy = ModelGrid::truncate((l.t[1] - minY) / spacing + 0.5);
    }

    const auto nodeZ = threeD_Get("NodeZ");
    const auto values = threeD_Get(name);
    const auto nz = static_cast<size_t>(m_nodeCountZ);
    std::vector<float> Z(nz);
    std::vector<float> V(nz);

    const std::filesystem::path folder(outPath);
    const std::string combinedPath = (folder / (rootName + ".dat")).string();
    OutFile combined(combinedPath);
    if (!combined.f) {
        std::cout << label << "exception " << "ex.what = " << std::strerror(errno) << std::endl;
        Errors::handle("Could not save file " + combinedPath, __LINE__, kSource);
        return;
    }
    const std::filesystem::path layers = folder / "Layers";
    QuandorFileSystem::singleton().path_create(layers.string());

    const TemplateLine& first = lines.front();
    Interpolator_EmptyGrid grid(nx, ny);
    int32_t plane = 0;
    int64_t modelled = 0;
    // Holds pointers into lines, which must therefore not grow or be reordered from here on.
    std::vector<const TemplateLine*> pending;
    const size_t perPlane = static_cast<size_t>(nx) * static_cast<size_t>(ny);
    for (size_t n = 0; n < lines.size(); ++n) {
        const TemplateLine& l = lines[n];
        const bool last = n + 1 == lines.size();
        // A plane starts whenever the node of the very first line comes round again, so the
        // template has to list its planes one after another, each beginning at the same node.
        if ((l.ix == first.ix && l.iy == first.iy) || last) {
            // The very first line arrives with nothing pending, so nothing is written, but plane
            // still moves to 1. The first plane file is therefore layer-101.dat.
            if (pending.size() >= 2) {
                // The last line of the input closes the final plane and joins it only if there is
                // room: with 3 by 2 nodes, five pending lines take it as the sixth.
                if (last && pending.size() < perPlane)
                    pending.push_back(&l);
                std::cout << "\n\n"
                          << "        Exporting plane_number " << plane << "\n"
                          << "        First line of this plane: " << pending.front()->text << "\n"
                          << "        Number of VNS interpolation points " << modelled << "\n"
                          << "        Number of input strings on this plane " << pending.size() << "\n"
                          << "        X origin " << first.t[0] << "\n"
                          << "        Y origin " << first.t[1] << std::endl;
                // Values are read back from the finished grid, not from the sums of single lines,
                // so lines that had no model value of their own are printed as well.
                const auto filled = grid.finish(12, false);
                char leaf[64];
                std::snprintf(leaf, sizeof(leaf), "layer-%d.dat", 100 + plane);
                // A plane file that cannot be opened loses only its own copy.
                OutFile planeFile((layers / leaf).string());
                for (const TemplateLine* p : pending) {
                    // Clamping keeps the lookup inside the grid whatever index the rounding gave.
                    const int32_t i = std::clamp(p->ix, 0, filled->m_length1 - 1);
                    const int32_t j = std::clamp(p->iy, 0, filled->m_length2 - 1);
                    const float value = filled->m_data[i][j];
                    writeTemplateLine(combined.f, *p, value);
                    if (planeFile.f)
                        writeTemplateLine(planeFile.f, *p, value);
                }
            }
            pending.clear();
            // The grid is emptied along with the pending lines, otherwise values of this plane
            // would carry over into the next.
            grid.clear();
            ++plane;
            modelled = 0;
            if (last)
                break;
        }
        pending.push_back(&l);
        // The order matters: the coordinates set the current point that both interpolations read.
        // A line outside the model stays pending but adds nothing to the grid.
        if (!prepare_modelgrid_coordinates(l.t[0], l.t[1]) || !interpolateArray(nodeZ, Z.data(), false) ||
            !interpolateArray(values, V.data(), false))
            continue;
        // The fifth field is compared with the node elevations, so it is taken as the elevation of
        // the line.
        const double z = l.t[4];
        double W = 0;
        // At or below the lowest node, and at or above the highest, the end value is used as it
        // is.
        if (Z[nz - 1] >= z) {
            W = V[nz - 1];
        } else if (z >= Z[0]) {
            W = V[0];
        } else {
            double sum = 0;
            double weights = 1e-20;
            for (size_t k = 0; k < nz; ++k) {
                // The weight is 1 on a node, 0.5 cubed = 0.125 at a distance of 20 and 1/64 at 60,
                // so near nodes dominate while distant ones still count a little.
                const double w = std::pow(20.0 / (std::fabs(z - Z[k]) + 20.0), 3);
                sum += w * V[k];
                weights += w;
            }
            W = sum / weights;
        }
        grid.add(l.ix, l.iy, static_cast<float>(W), 1.0f);
        ++modelled;
    }
}

} // namespace Velmora
