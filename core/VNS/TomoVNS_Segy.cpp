// TomoVNS: one model array as a post-stack SEG-Y volume sampled in elevation, on the nodes of
// the model grid or the bins of a bin grid, with the grid's four corners in a CSV side file.

#include "Shared/Base/DataTypeTools.h"
#include "VNS/TomoVNS.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Seismic/SegyCornerFile.h"
#include "Seismic/SegyExporter.h"
#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/Errors.h"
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
// False, with one report and why, where the SEG-Y file could not hold them: an interval word
// above 65535 µs or more samples than a trace may have.
bool sampling(double top, double bottom, double spacing, const std::string& fileName, float& delta, int32_t& count,
              std::string& why)
{
    const double d = std::max(spacing, 1.0);
    const double n = (top - bottom) / d + 0.5;
    if (!std::isfinite(d) || !std::isfinite(n)) {
        why = "bad elevation range or spacing";
        Errors::handle("TomoVNS::exportSegy " + why, __LINE__, kSource);
        return false;
    }
    if (!SegyExporter::sampleIntervalFits(static_cast<float>(d), fileName)) {
        why = "the sample spacing does not fit the SEG-Y sample interval";
        return false;
    }
    const double samples = std::max(std::trunc(n), 10.0);
    if (samples > SegyExporter::MaxSamples) {
        why = std::to_string(static_cast<int64_t>(samples)) + " samples per trace are more than SEG-Y holds";
        Errors::handle("TomoVNS::exportSegy " + why, __LINE__, kSource);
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
    // Stops at a write that failed; rowsWritten counts the inlines written.
    template <typename Position, typename Samples>
    void writeAll(SegyExporter& exporter, TomoVNS& model, int32_t il0, int32_t il1, int32_t xl0, int32_t xl1,
                  bool absoluteProgress, std::atomic<int64_t>& rowsWritten, Position position, Samples samples)
    {
        for (int32_t il = il0; il <= il1 && exporter.failure() == 0; ++il) {
            begin();
            for (int32_t xl = xl0; xl <= xl1; ++xl) {
                const auto [x, y] = position(il, xl);
                add(il, xl, x, y, model.grid_value("Elevation", x, y), samples(il, xl));
            }
            flush(exporter);
            rowsWritten = int64_t(il) - il0 + 1;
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

bool TomoVNS::exportSegy(const std::shared_ptr<ModelGrid>& grid, const std::shared_ptr<Grid3D>& bins,
                         const std::string& name, const std::string& fileName, double top, double bottom,
                         double spacing, VolumeExport::Run& run)
{
    // The files' claim goes with this export's end, whichever way it ends.
    const VolumeExport::ClaimKept claimKept{run};
    const auto refuse = [&run](const std::string& why) {
        run.failure = why;
        run.writeFailed = false;
        return false;
    };
    if (bins)
        std::cout << "TomoVNS::exportSegy_Grid3D " << std::endl;
    if (!grid || (bins && (bins->m_inlineMax < bins->m_inlineMin || bins->m_crosslineMax < bins->m_crosslineMin)))
        return refuse("the model has no grid to export over");
    if (fileName.empty())
        return refuse("no file name was given");
    float delta = 1;
    int32_t count = 10;
    std::string why;
    if (!sampling(top, bottom, spacing, fileName, delta, count, why))
        return refuse(why);
    if (!VolumeExport::claim(true, fileName, run))
        return false;

    std::shared_ptr<Array_Float_3D> volume;
    SegyCornerFile corners;
    std::string firstLine;
    int32_t il0 = 0, il1 = 0, xl0 = 0, xl1 = 0;
    if (!bins) {
        volume = threeD_FullArray(name, top, delta, count);
        std::cout << "AANS_Model::exportSegy_ModelGrid got volume " << std::endl;
        const int32_t nx = grid->m_nodeCountX;
        const int32_t ny = grid->m_nodeCountY;
        // The volume is built on the model's own grid; another grid would index outside it.
        if (nx != volume->m_length1 || ny != volume->m_length2) {
            Errors::handle("TomoVNS::exportSegy_ModelGrid the grid is not the model's grid", __LINE__, kSource);
            return refuse("the grid is not the model's grid");
        }
        il0 = grid->m_inlineAtOrigin;
        xl0 = grid->m_crosslineAtOrigin;
        il1 = il0 + nx - 1;
        xl1 = xl0 + ny - 1;
        corners = SegyCornerFile{{{il0, xl0, grid->nodeX(0, 0), grid->nodeY(0, 0)},
                                  {il1, xl0, grid->nodeX(nx - 1, 0), grid->nodeY(nx - 1, 0)},
                                  {il0, xl1, grid->nodeX(0, ny - 1), grid->nodeY(0, ny - 1)},
                                  {il1, xl1, grid->nodeX(nx - 1, ny - 1), grid->nodeY(nx - 1, ny - 1)}},
                                 int64_t(nx) * ny, count, delta, top};
        firstLine = format("Surface elevation %f (ft/m)", top);
    } else {
        std::cout << "TomoVNS::exportSegy_Grid3D numZ " << count << std::endl;
        volume = threeD_FullArray_Grid3D(name, bins, top, delta, count);
        std::cout << "TomoVNS::exportSegy_Grid3D threeD_FullArray_Grid3D done " << count << std::endl;
        il0 = bins->m_inlineMin;
        il1 = bins->m_inlineMax;
        xl0 = bins->m_crosslineMin;
        xl1 = bins->m_crosslineMax;
        if (!volume || static_cast<int64_t>(il1) - il0 + 1 != volume->m_length1 ||
            static_cast<int64_t>(xl1) - xl0 + 1 != volume->m_length2)
            return refuse("the bin grid could not be filled from the model");
        const auto corner = [&](int32_t il, int32_t xl) {
            return SegyCornerFile::Corner{il, xl, bins->worldX(il, xl), bins->worldY(il, xl)};
        };
        corners = SegyCornerFile{{corner(il0, xl0), corner(il0, xl1), corner(il1, xl0), corner(il1, xl1)},
                                 (int64_t(il1) - il0 + 1) * (int64_t(xl1) - xl0 + 1), count, delta, top};
        firstLine = format("Datum %f (ft/m)", top);
    }
    run.rows = int64_t(il1) - il0 + 1;

    // Written beside the files they replace and renamed over them, as every volume export is.
    const bool modelGrid = !bins;
    return VolumeExport::replace(true, fileName, [&](const std::vector<std::string>& hidden) {
        const bool written = VolumeExport::writeSegy(hidden[0], hidden[1], corners, firstLine, [&](SegyExporter& exporter) {
            InlineWriter writer(static_cast<float>(top), delta, count);
            if (modelGrid)
                writer.writeAll(
                    exporter, *this, il0, il1, xl0, xl1, false, run.rowsWritten,
                    [&](int32_t il, int32_t xl) { return std::pair(grid->nodeX(il - il0, xl - xl0), grid->nodeY(il - il0, xl - xl0)); },
                    [&](int32_t il, int32_t xl) { return volume->m_data[il - il0][xl - xl0]; });
            else
                writer.writeAll(
                    exporter, *this, il0, il1, xl0, xl1, true, run.rowsWritten,
                    [&](int32_t il, int32_t xl) { return std::pair(bins->worldX(il, xl), bins->worldY(il, xl)); },
                    [&](int32_t il, int32_t xl) { return volume->m_data[il - il0][xl - xl0]; });
        });
        volume.reset();
        if (written)
            run.written = corners.traces;
        return written;
    }, run);
}

void TomoVNS::exportSegy_ModelGrid(std::shared_ptr<ModelGrid> grid, const std::string& name,
                                   const std::string& fileName, double top, double bottom, double spacing)
{
    VolumeExport::Run run;
    if (!exportSegy(grid, nullptr, name, fileName, top, bottom, spacing, run) && grid)
        std::cout << "TomoVNS::exportSegy " << run.failure << std::endl;
}

void TomoVNS::exportSegy_Grid3D(std::shared_ptr<Grid3D> grid, const std::string& name, const std::string& fileName,
                                double top, double bottom, double spacing)
{
    if (!grid)
        return;
    VolumeExport::Run run;
    if (!exportSegy(m_modelGrid, grid, name, fileName, top, bottom, spacing, run))
        std::cout << "TomoVNS::exportSegy " << run.failure << std::endl;
}

} // namespace Velmora
