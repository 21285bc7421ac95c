// TomoVNS: one model array as a post-stack SEG-Y volume sampled in elevation, on the nodes of
// the model grid or the bins of a bin grid, with the grid's four corners in a CSV side file.

#include "Shared/Base/DataTypeTools.h"
#include "VNS/TomoVNS.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Seismic/SegyCornerFile.h"
#include "Seismic/SegyDictionary.h"
#include "Seismic/SegyExporter.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/Errors.h"
#include "Shared/Base/OutputClaim.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Grids/ModelGrid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace Velmora {

namespace {

const char* const kSource = "VNS/tomovns";


// Sample spacing (at least 1) and count (at least 10) of an export from top down to bottom.
// False, with one report, where the SEG-Y file could not hold them: an interval word above
// 65535 µs or more samples than a trace may have.
bool sampling(double top, double bottom, double spacing, const std::string& fileName, float& delta, int32_t& count)
{
    const double d = std::max(spacing, 1.0);
    const double n = (top - bottom) / d + 0.5;
    if (!std::isfinite(d) || !std::isfinite(n)) {
        Errors::handle("TomoVNS::exportSegy bad elevation range or spacing", __LINE__, kSource);
        return false;
    }
    if (!SegyExporter::sampleIntervalFits(static_cast<float>(d), fileName))
        return false;
    const double samples = std::max(std::trunc(n), 10.0);
    if (samples > SegyExporter::MaxSamples) {
        Errors::handle("TomoVNS::exportSegy " + std::to_string(static_cast<int64_t>(samples)) +
                           " samples per trace are more than SEG-Y holds",
                       __LINE__, kSource);
        return false;
    }
    delta = static_cast<float>(d);
    count = static_cast<int32_t>(samples);
    return true;
}

std::string format(const char* pattern, double value)
{
    char text[128];
    std::snprintf(text, sizeof(text), pattern, value);
    return text;
}

// Refuses an export of a file that another export of this program is writing: the two would
// leave a volume beside the other's corner file.
std::shared_ptr<OutputClaim> claimExport(const std::string& fileName)
{
    std::string held;
    auto claim = OutputClaim::take({fileName, SegyCornerFile::pathFor(fileName)}, held);
    if (!claim)
        std::cout << "TomoVNS::exportSegy another export of this program is writing " << held << std::endl;
    return claim;
}

// Writes the side file, then creates the SEG-Y file with its text lines; null (nothing written
// but what the side file got) when the side file cannot be written.
std::shared_ptr<SegyExporter> openExport(const std::string& fileName, const std::string& firstLine,
                                         const SegyCornerFile& corners)
{
    const std::string sidePath = SegyCornerFile::pathFor(fileName);
    if (!corners.write(sidePath)) {
        std::cout << "TomoVNS::exportSegy cannot create " << sidePath << std::endl;
        return nullptr;
    }
    auto map = SegyDictionary::instance();
    map->add("Trace", "Inline", 188, DataType::Int32, DataType::Int32, 1, 0);
    map->add("Trace", "Crossline", 192, DataType::Int32, DataType::Int32, 1, 0);
    map->add("Trace", "Easting", 180, DataType::Int32, DataType::Int32, 1, 0);
    map->add("Trace", "Northing", 184, DataType::Int32, DataType::Int32, 1, 0);
    map->add("Trace", "TraceCode", 28, DataType::Int16, DataType::Int16, 1, 0);
    map->add("Trace", "Elevation", 36, DataType::Int32, DataType::Int32, 1, 0);
    return SegyExporter::instance(map, fileName, corners.samples, static_cast<float>(corners.spacing),
                                  corners.textHeaderLines(firstLine));
}

// One inline gather at a time; its traces are reused from gather to gather.
class InlineWriter {
public:
    InlineWriter(float top, float delta, int32_t count)
        : m_gather(Gather::instance(nullptr, nullptr, top, delta, count)), m_count(count)
    {
        auto& d = *m_gather->m_dictionary;
        m_inline = d.index("Trace", "Inline", DataType::Int32);
        m_crossline = d.index("Trace", "Crossline", DataType::Int32);
        m_easting = d.index("Trace", "Easting", DataType::Int32);
        m_northing = d.index("Trace", "Northing", DataType::Int32);
        m_traceCode = d.index("Trace", "TraceCode", DataType::Int16);
        m_elevation = d.index("Trace", "Elevation", DataType::Int32);
    }

    void begin() { m_gather->m_traceCount = 0; }

    void add(int32_t inlineNumber, int32_t crossline, double x, double y, double e, float* samples)
    {
        auto trace = m_gather->appendTrace();
        // (int)(v + 0.5): truncation toward zero, as the header words are defined.
        trace->putHeader_Int32(m_inline, inlineNumber);
        trace->putHeader_Int32(m_crossline, crossline);
        trace->putHeader_Int32(m_easting, ModelGrid::truncate(x + 0.5));
        trace->putHeader_Int32(m_northing, ModelGrid::truncate(y + 0.5));
        trace->putHeader_Int32(m_traceCode, 1);
        trace->putHeader_Int32(m_elevation, ModelGrid::truncate(e + 0.5));
        trace->insertArray(static_cast<unsigned long>(m_count), samples, true);
    }

    void flush(SegyExporter& exporter)
    {
        if (m_gather->m_traceCount > 0)
            exporter.appendEnsemble(m_gather);
    }

    // One gather per inline il0..il1 of the crosslines xl0..xl1: position(il, xl) gives the
    // trace's world point, samples(il, xl) its samples, the surface elevation comes from the
    // model. Progress every 20 inlines, counted from il0 or (absolute) from 0.
    template <typename Position, typename Samples>
    void writeAll(SegyExporter& exporter, TomoVNS& model, int32_t il0, int32_t il1, int32_t xl0, int32_t xl1,
                  bool absoluteProgress, Position position, Samples samples)
    {
        for (int32_t il = il0; il <= il1; ++il) {
            begin();
            for (int32_t xl = xl0; xl <= xl1; ++xl) {
                const auto [x, y] = position(il, xl);
                add(il, xl, x, y, model.grid_value("Elevation", x, y), samples(il, xl));
            }
            flush(exporter);
            const int32_t shown = absoluteProgress ? il : il - il0;
            if (shown % 20 == 0)
                std::cout << "TomoVNS::exportSegy_ModelGrid " << shown << std::endl;
        }
    }

private:
    std::shared_ptr<Gather> m_gather;
    int32_t m_count;
    int32_t m_inline, m_crossline, m_easting, m_northing, m_traceCode, m_elevation;
};

} // namespace

void TomoVNS::exportSegy_ModelGrid(std::shared_ptr<ModelGrid> grid, const std::string& name,
                                   const std::string& fileName, double top, double bottom, double spacing)
{
    if (!grid)
        return;
    float delta = 1;
    int32_t count = 10;
    if (!sampling(top, bottom, spacing, fileName, delta, count))
        return;
    const auto claim = claimExport(fileName);
    if (!claim)
        return;
    const auto volume = threeD_FullArray(name, top, delta, count);
    std::cout << "AANS_Model::exportSegy_ModelGrid got volume " << std::endl;
    const int32_t nx = grid->m_nodeCountX;
    const int32_t ny = grid->m_nodeCountY;
    // The volume is built on the model's own grid; another grid would index outside it.
    if (nx != volume->m_length1 || ny != volume->m_length2) {
        Errors::handle("TomoVNS::exportSegy_ModelGrid the grid is not the model's grid", __LINE__, kSource);
        return;
    }
    const int32_t il0 = grid->m_inlineAtOrigin;
    const int32_t xl0 = grid->m_crosslineAtOrigin;
    const SegyCornerFile corners{{{il0, xl0, grid->nodeX(0, 0), grid->nodeY(0, 0)},
                                  {il0 + nx - 1, xl0, grid->nodeX(nx - 1, 0), grid->nodeY(nx - 1, 0)},
                                  {il0, xl0 + ny - 1, grid->nodeX(0, ny - 1), grid->nodeY(0, ny - 1)},
                                  {il0 + nx - 1, xl0 + ny - 1, grid->nodeX(nx - 1, ny - 1), grid->nodeY(nx - 1, ny - 1)}},
                                 int64_t(nx) * ny, count, delta, top};
    const auto exporter = openExport(fileName, format("Surface elevation %f (ft/m)", top), corners);
    if (!exporter)
        return;
    InlineWriter writer(static_cast<float>(top), delta, count);
    writer.writeAll(
        *exporter, *this, il0, il0 + nx - 1, xl0, xl0 + ny - 1, false,
        [&](int32_t il, int32_t xl) { return std::pair(grid->nodeX(il - il0, xl - xl0), grid->nodeY(il - il0, xl - xl0)); },
        [&](int32_t il, int32_t xl) { return volume->m_data[il - il0][xl - xl0]; });
}

void TomoVNS::exportSegy_Grid3D(std::shared_ptr<Grid3D> grid, const std::string& name, const std::string& fileName,
                                double top, double bottom, double spacing)
{
    std::cout << "TomoVNS::exportSegy_Grid3D " << std::endl;
    if (!grid)
        return;
    float delta = 1;
    int32_t count = 10;
    if (!sampling(top, bottom, spacing, fileName, delta, count))
        return;
    const auto claim = claimExport(fileName);
    if (!claim)
        return;
    std::cout << "TomoVNS::exportSegy_Grid3D numZ " << count << std::endl;
    const auto volume = threeD_FullArray_Grid3D(name, grid, top, delta, count);
    std::cout << "TomoVNS::exportSegy_Grid3D threeD_FullArray_Grid3D done " << count << std::endl;
    const int32_t ilMin = grid->m_inlineMin;
    const int32_t ilMax = grid->m_inlineMax;
    const int32_t xlMin = grid->m_crosslineMin;
    const int32_t xlMax = grid->m_crosslineMax;
    if (!volume || static_cast<int64_t>(ilMax) - ilMin + 1 != volume->m_length1 ||
        static_cast<int64_t>(xlMax) - xlMin + 1 != volume->m_length2)
        return;
    const auto corner = [&](int32_t il, int32_t xl) {
        return SegyCornerFile::Corner{il, xl, grid->worldX(il, xl), grid->worldY(il, xl)};
    };
    const SegyCornerFile corners{{corner(ilMin, xlMin), corner(ilMin, xlMax), corner(ilMax, xlMin), corner(ilMax, xlMax)},
                                 (int64_t(ilMax) - ilMin + 1) * (int64_t(xlMax) - xlMin + 1), count, delta, top};
    const auto exporter = openExport(fileName, format("Datum %f (ft/m)", top), corners);
    if (!exporter)
        return;
    InlineWriter writer(static_cast<float>(top), delta, count);
    writer.writeAll(
        *exporter, *this, ilMin, ilMax, xlMin, xlMax, true,
        [&](int32_t il, int32_t xl) { return std::pair(grid->worldX(il, xl), grid->worldY(il, xl)); },
        [&](int32_t il, int32_t xl) { return volume->m_data[il - ilMin][xl - xlMin]; });
}

} // namespace Velmora
