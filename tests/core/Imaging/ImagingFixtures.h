#pragma once

// The small image project of the imaging tests: a bin grid written as the project window writes
// it, post-stack and velocity SEG-Y files made with segyio, and the header map of the imports.

#include "Imaging/Project_Image.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Project/DPM.h"
#include "Shared/Volumes/Grid3D.h"

#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace ImagingTest {

// One trace of a file: its header words and how its samples are made. Samples of a live trace
// are (seed·37 + k·5 − 20)·0.125, exact in single precision; a dead one holds 3.0 everywhere.
struct TraceSpec {
    int inlineNumber = 0;
    int crossline = 0;
    int code = 1;
    int extra = 0; // receiver-group elevation word (bytes 41-44)
    bool dead = false;
    int seed = 0;
    int velocity = 0; // when above 0, samples are velocity + 10·k instead
};

inline float sampleOf(const TraceSpec& t, int k)
{
    if (t.velocity > 0)
        return static_cast<float>(t.velocity + 10 * k);
    return t.dead ? 3.0f : static_cast<float>((t.seed * 37 + k * 5 - 20) * 0.125);
}

// Writes an IEEE-float SEG-Y file of ns samples at 4 ms with segyio: inline at byte 189,
// crossline at 193, the trace code at 29, the extra word at 41, CdpX and CdpY at 181 and 185.
inline void writeSegy(const std::string& path, int ns, const std::vector<TraceSpec>& traces)
{
    std::ostringstream spec;
    for (const auto& t : traces)
        spec << t.inlineNumber << ' ' << t.crossline << ' ' << t.code << ' ' << t.extra << ' ' << (t.dead ? 1 : 0)
             << ' ' << t.seed << ' ' << t.velocity << '\n';
    const std::string specPath = path + ".spec";
    std::ofstream(specPath) << spec.str();
    const char* script =
        "import sys, numpy, segyio\n"
        "path, ns, specpath = sys.argv[1], int(sys.argv[2]), sys.argv[3]\n"
        "rows = [list(map(int, l.split())) for l in open(specpath) if l.strip()]\n"
        "s = segyio.spec()\n"
        "s.format = 5\n"
        "s.samples = list(range(ns))\n"
        "s.tracecount = len(rows)\n"
        "k = numpy.arange(ns)\n"
        "F = segyio.TraceField\n"
        "with segyio.create(path, s) as f:\n"
        "    f.bin.update({segyio.BinField.Samples: ns, segyio.BinField.Interval: 4000, segyio.BinField.Format: 5})\n"
        "    for t, (il, xl, code, extra, dead, seed, vel) in enumerate(rows):\n"
        "        f.header[t] = {F.INLINE_3D: il, F.CROSSLINE_3D: xl, F.TraceIdentificationCode: code,\n"
        "                       F.ReceiverGroupElevation: extra, F.CDP_X: 1000 + il, F.CDP_Y: 2000 + xl,\n"
        "                       F.TRACE_SAMPLE_COUNT: ns, F.TRACE_SAMPLE_INTERVAL: 4000}\n"
        "        if vel > 0:\n"
        "            f.trace[t] = (vel + 10.0 * k).astype(numpy.float32)\n"
        "        elif dead:\n"
        "            f.trace[t] = numpy.full(ns, 3.0, dtype=numpy.float32)\n"
        "        else:\n"
        "            f.trace[t] = ((seed * 37 + k * 5 - 20) * 0.125).astype(numpy.float32)\n";
    int status = -1;
    const std::string out =
        QuandorTest::runProgram({"/usr/bin/python3", "-c", script, path, std::to_string(ns), specPath}, &status);
    ASSERT_EQ(status, 0) << out;
}

// The header map of the imports, with one extra "Trace" word ("Elevation") besides the kept ones.
inline std::string writeMap(const std::string& path, bool withExtra = true)
{
    auto map = Velmora::SegyDictionary::instance();
    map->add("Trace", "Inline", 188, Velmora::DataType::Int32, Velmora::DataType::Int32, 0, 0);
    map->add("Trace", "Crossline", 192, Velmora::DataType::Int32, Velmora::DataType::Int32, 0, 0);
    map->add("Trace", "TraceCode", 28, Velmora::DataType::Int16, Velmora::DataType::Int32, 0, 0);
    map->add("Trace", "CdpX", 180, Velmora::DataType::Int32, Velmora::DataType::Float64, 0, 0);
    map->add("Trace", "CdpY", 184, Velmora::DataType::Int32, Velmora::DataType::Float64, 0, 0);
    if (withExtra)
        map->add("Trace", "Elevation", 40, Velmora::DataType::Int32, Velmora::DataType::Float64, 0, 0);
    map->saveCSV(path);
    return path;
}

// Grid of ni inlines from i0 and nc crosslines from c0, bins of binI (inline) × binC metres.
struct GridSpec {
    int i0 = 100;
    int ni = 10;
    int c0 = 200;
    int nc = 12;
    double binI = 25.0;
    double binC = 12.5;
};

// Writes the project's "/grid.csv" as the project window does (a grid read from corner lines,
// written by exportCSV), then opens the project and sets its units.
inline std::shared_ptr<Velmora::Project_Image> makeProject(const std::string& root, const std::string& name,
                                                          const GridSpec& g = GridSpec(),
                                                          const std::string& units = "Meters")
{
    const std::string folder = Velmora::DPM::image_path(root, name);
    const std::string corners = root + "/corners.csv";
    {
        std::ofstream out(corners);
        const int i1 = g.i0 + g.ni - 1;
        const int c1 = g.c0 + g.nc - 1;
        out << g.i0 << "," << g.c0 << "," << 1000.0 << "," << 2000.0 << "\n";
        out << i1 << "," << g.c0 << "," << 1000.0 + (g.ni - 1) * g.binI << "," << 2000.0 << "\n";
        out << g.i0 << "," << c1 << "," << 1000.0 << "," << 2000.0 + (g.nc - 1) * g.binC << "\n";
        out << i1 << "," << c1 << "," << 1000.0 + (g.ni - 1) * g.binI << "," << 2000.0 + (g.nc - 1) * g.binC
            << "\n";
    }
    Velmora::Grid3D grid;
    EXPECT_TRUE(grid.importCSV(corners, true));
    EXPECT_TRUE(grid.exportCSV(folder + "/grid.csv", true));
    auto project = Velmora::Project_Image::instance(root, name);
    project->units_put(units);
    return project;
}

// Every bin of the grid once, in inline-major order, seeds counting from 0.
inline std::vector<TraceSpec> fullGrid(const GridSpec& g)
{
    std::vector<TraceSpec> traces;
    for (int i = 0; i < g.ni; ++i)
        for (int c = 0; c < g.nc; ++c) {
            TraceSpec t;
            t.inlineNumber = g.i0 + i;
            t.crossline = g.c0 + c;
            t.extra = 10 * i + c;
            t.seed = static_cast<int>(traces.size());
            traces.push_back(t);
        }
    return traces;
}

} // namespace ImagingTest
