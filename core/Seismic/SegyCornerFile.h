#pragma once

// The corner file kept beside an exported SEG-Y volume, named after it with "_gridcsv" appended:
// the grid's four corners as "%d,%d,%f,%f" lines (inline, crossline, x, y), the form a CSV grid
// file takes, then one line naming the volume they were written with, e.g.
//   "# 12 traces, inlines 1000 to 1002, crosslines 1000 to 1003, 271 samples every 10.000000 (ft/m) from 5700.000000 (ft/m)"
// so that a corner file found beside another volume (an export killed between putting its two
// files in place, or one of another program) is told apart from the volume's own. The line comes
// last and starts with "#": readers that take the first four lines (the bin-grid reader) or skip
// "#" lines read the corners as before.

#include <cstdint>
#include <string>
#include <vector>

namespace Velmora {

struct SegyCornerFile {
    struct Corner {
        int32_t inlineNumber = 0;
        int32_t crossline = 0;
        double x = 0;
        double y = 0;
    };
    // In the order of the file and of the text header's corner lines.
    Corner corners[4];
    // What the volume holds: its traces, their samples, the spacing and the first sample's level.
    int64_t traces = 0;
    int32_t samples = 0;
    double spacing = 0;
    double top = 0;

    static std::string pathFor(const std::string& segyFile) { return segyFile + "_gridcsv"; }

    // The file's bytes.
    std::string text() const;
    // The lines of the volume's text header that say the same: firstLine (its level), "Output
    // sample spacing %f (ft/m)", "Output sample count %d", an empty line and the corners as
    // "%10d%10d%15f%15f" lines.
    std::vector<std::string> textHeaderLines(const std::string& firstLine) const;
    // Created anew at path; false, with errno saying why, when a byte did not reach it.
    bool write(const std::string& path) const;
};

} // namespace Velmora
