/*
 * Exports a layered slowness model to SEG-Y and reads the result back with segyio in a Python
 * process, so that headers and samples are judged by a reader other than the exporter. Sample
 * values are compared with the volume that the model resamples itself, within the precision of IBM
 * floats. A SEG-Y file and the corner file beside it, named with the suffix _gridcsv, count as one
 * pair, and the later tests check what is left of an earlier pair when an export is refused, runs
 * out of room or is killed. Those failure tests go through exportForm(), which covers the model
 * grid and the bin grid with the same steps.
 */
#include "VNS/TomoVNS.h"

#include "Shared/Arrays/Array_Float_3D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/OutputClaim.h"
#include "Shared/Base/RunLeftovers.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Grids/ModelGrid.h"

#include "FileContents.h"
#include "SaveKillPoints.h"
#include "SegyCornerPair.h"
#include "SteppedChild.h"
#include "VnsLevels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include <sys/resource.h>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// The exact columns on a grid whose origin lies at x0.
std::shared_ptr<TomoVNS> layered(double x0 = 0)
{
    auto m = exactColumns();
    // Only the origin's easting moves: the spacing of 10 and the 6 by 5 nodes stay, so a shifted
    // model still gives 30 traces.
    if (x0 != 0)
        m->m_modelGrid->set(x0, 0, 10, 0, 6, 5);
    return m;
}

// The fields stand in the order in which the script prints them, from the trace header words at
// bytes 189, 193, 181, 185, 29 and 37. A change to one order needs the same change to the other.
struct SegyTrace {
    int il = 0, xl = 0, x = 0, y = 0, code = 0, elevation = 0;
    std::vector<double> samples;
};

// Format and interval come from the binary header, while samples is the length that segyio gives
// the traces. The interval is the spacing times 1000, so 20 reads as 20000.
struct SegyFile {
    int count = 0, format = 0, interval = 0, samples = 0;
    std::string text;
    std::vector<SegyTrace> traces;
};

// The file as segyio reads it.
SegyFile readSegy(const std::string& path)
{
    // The output is line based: one line of counts, one of header text, then one per trace.
    // Newlines in the text header become spaces, or the second getline would stop early and the
    // rest would be parsed as traces. Ignoring the geometry lets segyio open the file without
    // deriving an inline and crossline cube from it, and repr prints floats so that they read back
    // unchanged.
    const std::string script = R"(
import sys, segyio
with segyio.open(sys.argv[1], ignore_geometry=True) as f:
    print(f.tracecount, int(f.format), f.bin[segyio.BinField.Interval], len(f.samples))
    print(f.text[0].decode('ascii', 'replace').replace('\n', ' '))
    for i in range(f.tracecount):
        h = f.header[i]
        print(h[189], h[193], h[181], h[185], h[29], h[37], ' '.join(repr(float(v)) for v in f.trace[i]))
)";
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script, path}, &status);
    // A failed read is reported here, yet parsing goes on and yields few or no traces. Tests that
    // walk through the traces therefore assert their number before indexing.
    EXPECT_EQ(status, 0) << out;
    SegyFile f;
    std::istringstream in(out);
    std::string line;
    std::getline(in, line);
    std::istringstream(line) >> f.count >> f.format >> f.interval >> f.samples;
    std::getline(in, f.text);
    while (std::getline(in, line)) {
        std::istringstream words(line);
        SegyTrace t;
        words >> t.il >> t.xl >> t.x >> t.y >> t.code >> t.elevation;
        // Reads to the end of the line instead of to the announced count, so that the size of
        // samples is evidence of its own.
        for (double v; words >> v;)
            t.samples.push_back(v);
        f.traces.push_back(t);
    }
    return f;
}

// An IBM single has a 24-bit fraction whose leading hex digit may start with three zero bits,
// which leaves 21 significant bits and a relative error of up to 2^-20. For 3.0 that allows about
// 2.9e-6. The tiny constant only matters when the expected value is zero or close to it.
bool nearIbm(double expected, double actual)
{
    return std::fabs(expected - actual) <= std::fabs(expected) * std::ldexp(1.0, -20) + 1e-30;
}

} // namespace

TEST(VnsSegyExport, ModelGridTracesHeadersAndCorners)
{
    TempDir dir;
    auto m = layered();
    const std::string path = (dir / "model.sgy").string();
    capture([&] { m->exportSegy_ModelGrid(m->m_modelGrid, "Slowness", path, 100, 0, 20); });
    std::shared_ptr<Array_Float_3D> volume;
    // The reference volume is asked for by datum 100, spacing 20 and 10 samples. Ten is the count
    // the export is expected to choose although 100 / 20 gives only 5.
    capture([&] { volume = m->threeD_FullArray("Slowness", 100, 20, 10); });
    const auto f = readSegy(path);
    EXPECT_EQ(f.count, 30);
    // Format 1 is the four-byte IBM float of the SEG-Y standard, which is why samples are compared
    // through nearIbm().
    EXPECT_EQ(f.format, 1);
    EXPECT_EQ(f.interval, 20000);
    EXPECT_EQ(f.samples, 10);
    ASSERT_EQ(f.traces.size(), 30u);
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 5; ++j) {
            // Crosslines run fastest: node (2, 3) is trace 2 · 5 + 3 = 13, with inline 1002,
            // crossline 1003, x 20 and y 30.
            const auto& t = f.traces[static_cast<size_t>(i * 5 + j)];
            EXPECT_EQ(t.il, 1000 + i);
            EXPECT_EQ(t.xl, 1000 + j);
            EXPECT_EQ(t.x, 10 * i);
            EXPECT_EQ(t.y, 10 * j);
            EXPECT_EQ(t.code, 1);
            // The header word is an integer, so the elevation is expected rounded by adding 0.5
            // and cutting off the fraction.
            EXPECT_EQ(t.elevation, static_cast<int>(m->grid_value("Elevation", 10 * i, 10 * j) + 0.5));
            ASSERT_EQ(t.samples.size(), 10u);
            for (int k = 0; k < 10; ++k)
                EXPECT_TRUE(nearIbm(volume->m_data[i][j][k], t.samples[static_cast<size_t>(k)])) << i << j << k;
        }
    // Trace 7 is node (1, 2), as 7 = 1 · 5 + 2, and sample 1 lies one spacing of 20 below the top
    // at 100.
    EXPECT_NEAR(f.traces[7].samples[1], 3.0, 1e-5); // elevation 80
    for (const std::string text : {"Surface elevation 100.000000 (ft/m)", "Output sample spacing 20.000000 (ft/m)",
                                   "Output sample count 10", "      1000      1000       0.000000       0.000000",
                                   "      1005      1000      50.000000       0.000000",
                                   "      1000      1004       0.000000      40.000000",
                                   "      1005      1004      50.000000      40.000000"})
        EXPECT_NE(f.text.find(text), std::string::npos) << text;
    // The last inline at the first crossline comes second here, while the bin grid form lists the
    // last crossline of the first inline second. The closing line repeats trace count, ranges and
    // sampling, which ties the corners to one particular volume.
    EXPECT_EQ(readFile(path + "_gridcsv"), "1000,1000,0.000000,0.000000\n1005,1000,50.000000,0.000000\n"
                                           "1000,1004,0.000000,40.000000\n1005,1004,50.000000,40.000000\n"
                                           "# 30 traces, inlines 1000 to 1005, crosslines 1000 to 1004, 10 samples "
                                           "every 20.000000 (ft/m) from 100.000000 (ft/m)\n");
    // An empty answer means that the corner file and the volume agree; the kill test below needs a
    // non-empty one for a mixed pair.
    EXPECT_EQ(cornerPairDifference(path), "");
}

TEST(VnsSegyExport, SamplingAsOneTable)
{
    TempDir dir;
    auto m = layered();
    struct Case {
        double top, bottom, spacing;
        int samples, interval;
        const char* spacingLine;
    };
    // The number names the files s0 to s3 in table order. The case with top below bottom is read
    // again below as s3.sgy, so it has to stay fourth.
    int n = 0;
    // The rows show the limits on sampling: 5000 / 10 gives 500 samples, 100 / 20 gives 5 and is
    // raised to 10, a spacing of 0.5 is raised to 1, and a top of 50 with a bottom of 100 still
    // gives 10 samples.
    for (const Case& t : {Case{5000, 0, 10, 500, 10000, "Output sample spacing 10.000000 (ft/m)"},
                          Case{100, 0, 20, 10, 20000, "Output sample spacing 20.000000 (ft/m)"},
                          Case{10, 0, 0.5, 10, 1000, "Output sample spacing 1.000000 (ft/m)"},
                          Case{50, 100, 10, 10, 10000, "Output sample spacing 10.000000 (ft/m)"}}) {
        const std::string path = (dir / ("s" + std::to_string(n++) + ".sgy")).string();
        capture([&] { m->exportSegy_ModelGrid(m->m_modelGrid, "Slowness", path, t.top, t.bottom, t.spacing); });
        const auto f = readSegy(path);
        EXPECT_EQ(f.samples, t.samples) << t.top << " " << t.spacing;
        EXPECT_EQ(f.interval, t.interval) << t.top << " " << t.spacing;
        EXPECT_NE(f.text.find(t.spacingLine), std::string::npos) << t.spacingLine;
    }
    // Top below bottom still runs downwards from the top: 50, 40, … all within the column.
    const auto down = readSegy((dir / "s3.sgy").string());
    EXPECT_NEAR(down.traces[7].samples[0], 4.0, 1e-5);

    // Refusals leave no file at all.
    const std::string wide = (dir / "wide.sgy").string();
    // At spacing 70 the interval would be 70000, more than the two-byte header field can hold. The
    // refusal is reported once and comes before either file of the pair exists.
    auto c = capture([&] { m->exportSegy_ModelGrid(m->m_modelGrid, "Slowness", wide, 5000, 0, 70); });
    EXPECT_EQ(c.reports, 1);
    EXPECT_FALSE(fs::exists(wide));
    EXPECT_FALSE(fs::exists(wide + "_gridcsv"));
    // The parent folder is missing, and the export must not create it.
    const std::string lost = (dir / "no" / "such.sgy").string();
    c = capture([&] { m->exportSegy_ModelGrid(m->m_modelGrid, "Slowness", lost, 100, 0, 10); });
    EXPECT_FALSE(fs::exists(dir / "no"));
    m->exportSegy_ModelGrid(nullptr, "Slowness", wide, 100, 0, 10);
    EXPECT_FALSE(fs::exists(wide));
}

// Adding 0.5 and casting cuts toward zero, so -100.7 is expected as -100, where rounding down
// after the addition would give -101. Trace 5 is the first crossline of the second inline, 10
// further east.
TEST(VnsSegyExport, NegativeEastingsTruncateTowardZero)
{
    TempDir dir;
    auto m = layered(-100.7);
    const std::string path = (dir / "west.sgy").string();
    capture([&] { m->exportSegy_ModelGrid(m->m_modelGrid, "Slowness", path, 100, 0, 20); });
    const auto f = readSegy(path);
    ASSERT_EQ(f.traces.size(), 30u);
    EXPECT_EQ(f.traces[0].x, -100); // (int)(−100.2)
    EXPECT_EQ(f.traces[5].x, -90);  // (int)(−90.2)
}

TEST(VnsSegyExport, BinGridTracesAndCorners)
{
    TempDir dir;
    auto m = layered();
    auto grid = smallBinGrid();
    const std::string path = (dir / "bins.sgy").string();
    capture([&] { m->exportSegy_Grid3D(grid, "Slowness", path, 100, 0, 10); });
    std::shared_ptr<Array_Float_3D> volume;
    capture([&] { volume = m->threeD_FullArray_Grid3D("Slowness", grid, 100, 10, 10); });
    // Both ranges include their last line, hence the added 1 in the trace count.
    const int ni = grid->m_inlineMax - grid->m_inlineMin + 1;
    const int nj = grid->m_crosslineMax - grid->m_crosslineMin + 1;
    const auto f = readSegy(path);
    ASSERT_EQ(f.traces.size(), static_cast<size_t>(ni * nj));
    for (int a = 0; a < ni; ++a)
        for (int b = 0; b < nj; ++b) {
            const auto& t = f.traces[static_cast<size_t>(a * nj + b)];
            EXPECT_EQ(t.il, grid->m_inlineMin + a);
            EXPECT_EQ(t.xl, grid->m_crosslineMin + b);
            // World coordinates are computed from the trace's own line numbers, which the two
            // checks above have just compared with the grid.
            EXPECT_EQ(t.x, static_cast<int>(grid->worldX(t.il, t.xl) + 0.5));
            EXPECT_EQ(t.y, static_cast<int>(grid->worldY(t.il, t.xl) + 0.5));
            for (int k = 0; k < 10; ++k)
                EXPECT_TRUE(nearIbm(volume->m_data[a][b][k], t.samples[static_cast<size_t>(k)])) << a << b << k;
        }
    EXPECT_NE(f.text.find("Datum 100.000000 (ft/m)"), std::string::npos);
    char expected[512];
    const int il0 = grid->m_inlineMin, il1 = grid->m_inlineMax, xl0 = grid->m_crosslineMin, xl1 = grid->m_crosslineMax;
    // The corner file is compared as a whole, so the order of corners, the six decimals and the
    // closing line are all fixed by this format.
    std::snprintf(expected, sizeof(expected),
                  "%d,%d,%f,%f\n%d,%d,%f,%f\n%d,%d,%f,%f\n%d,%d,%f,%f\n# %d traces, inlines %d to %d, crosslines %d "
                  "to %d, 10 samples every 10.000000 (ft/m) from 100.000000 (ft/m)\n",
                  il0, xl0, grid->worldX(il0, xl0), grid->worldY(il0, xl0), il0, xl1, grid->worldX(il0, xl1),
                  grid->worldY(il0, xl1), il1, xl0, grid->worldX(il1, xl0), grid->worldY(il1, xl0), il1, xl1,
                  grid->worldX(il1, xl1), grid->worldY(il1, xl1), ni * nj, il0, il1, xl0, xl1);
    EXPECT_EQ(readFile(path + "_gridcsv"), expected);
    EXPECT_EQ(cornerPairDifference(path), "");
}

// A file that another export of this program is writing (an AANS window's, on its worker) is
// refused before anything is written, the SEG-Y file or its corner file; free again, it is written.
TEST(VnsSegyExport, AFileAnotherExportIsWritingIsLeftToIt)
{
    TempDir dir;
    auto m = layered();
    const std::string path = (dir / "model.sgy").string();
    // Holding either name of the pair must stop the export, so the volume and the corner file are
    // claimed in turn.
    for (const std::string& held : {path, path + "_gridcsv"}) {
        SCOPED_TRACE(held);
        std::string taken;
        // The claim lasts until the end of this pass of the loop. That frees the name for the
        // second pass and for the export after the loop, which has to succeed.
        auto claim = OutputClaim::take({held}, taken);
        ASSERT_TRUE(claim);
        const auto c = capture([&] {
            m->exportSegy_ModelGrid(m->m_modelGrid, "Slowness", path, 100, 0, 20);
            m->exportSegy_Grid3D(smallBinGrid(), "Slowness", path, 100, 0, 10);
        });
        const std::string refusal = "TomoVNS::exportSegy another export of this program is writing " + held;
        EXPECT_TRUE(c.printed(refusal)) << c.out;
        // Two lines, one from each form of the export. The refusal is only printed and does not
        // count as a report.
        EXPECT_EQ(c.linesStartingWith(refusal), 2) << c.out;
        EXPECT_EQ(c.reports, 0);
        EXPECT_FALSE(fs::exists(path));
        EXPECT_FALSE(fs::exists(path + "_gridcsv"));
    }
    capture([&] { m->exportSegy_ModelGrid(m->m_modelGrid, "Slowness", path, 100, 0, 20); });
    EXPECT_EQ(cornerPairDifference(path), "");
}

namespace {

// The two forms of the export, as the window asks for them.
struct Form {
    const char* name;
    // Selects whether exportForm() hands over a bin grid.
    bool bins;
};
const Form kForms[] = {{"over the model grid", false}, {"over a bin grid", true}};

// One export of the form from 100 down to 0 at the spacing, its end in run.
bool exportForm(TomoVNS& m, const Form& form, const std::string& path, double spacing, VolumeExport::Run& run)
{
    // The model grid is passed in both forms; a null bin grid makes it the grid of the traces. The
    // returned flag tells whether the pair was made, and run carries the reason if it was not.
    return m.exportSegy(m.m_modelGrid, form.bins ? smallBinGrid() : nullptr, "Slowness", path, 100, 0, spacing, run);
}

// The size-limit test compares these names with a literal list, so the order in which
// folderEntries gives them counts.
std::vector<std::string> namesIn(const TempDir& dir)
{
    const auto names = folderEntries(dir.str());
    return std::vector<std::string>(names.begin(), names.end());
}

} // namespace

// An export that does not fit (a file-size limit below its volume, as a quota or a full disk cuts
// it) says why, and leaves the earlier pair byte for byte and nothing of its own: no cut SEG-Y
// file, no new corner file, no hidden name. Run in a child, whose limit it is.
TEST(VnsSegyExport, AnExportThatDoesNotFitLeavesTheEarlierPairAndSaysWhy)
{
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        TempDir dir;
        auto m = layered();
        const std::string path = (dir / "model.sgy").string();
        // The earlier pair is plain text, as only its bytes are compared afterwards.
        writeText(path, "the earlier volume\n");
        writeText(path + "_gridcsv", "the earlier corners\n");
        SteppedChild child([&](const SteppedChild::Side& side) {
            // By default this signal ends the process when a write passes the limit. Ignored, it
            // lets the write fail with an error that the export can report.
            std::signal(SIGXFSZ, SIG_IGN);
            // The file headers take 3600 bytes and a trace of 10 samples 280, so over the model
            // grid the limit of 4096 falls inside the second trace of a 12000-byte file. The
            // export thus fails with part of the volume written.
            const rlimit limit{4096, 4096};
            ::setrlimit(RLIMIT_FSIZE, &limit);
            VolumeExport::Run run;
            bool made = true;
            capture([&] { made = exportForm(*m, form, path, 20, run); });
            side.sayLine(std::string(made ? "made" : "not made") + (run.writeFailed ? ", write failed: " : ": ") +
                         run.failure);
            return 0;
        });
        // The message must name the file that was asked for and carry the system's reason.
        EXPECT_EQ(child.nextLine(), "not made, write failed: cannot write " + path + ": File too large");
        EXPECT_EQ(child.wait(), 0);
        const std::string volume = readFile(path);
        // Compared inside EXPECT_TRUE so that a failure prints the size and not the binary
        // content.
        EXPECT_TRUE(volume == "the earlier volume\n") << "the SEG-Y file holds " << volume.size() << " bytes";
        EXPECT_EQ(readFile(path + "_gridcsv"), "the earlier corners\n");
        // Exactly the two earlier names may remain, which also rules out a temporary file under
        // another name.
        EXPECT_EQ(namesIn(dir), (std::vector<std::string>{"model.sgy", "model.sgy_gridcsv"}));
    }
}

// An export killed at any flush of its files (a kill -9, a power cut) leaves the earlier pair or
// the new pair, each whole; killed between its two renames, the new volume beside the earlier
// corner file, which says that it is not the volume's. What the killed runs left beside the files
// goes with the clean-up of dead runs.
TEST(VnsSegyExport, AnExportKilledAtAnyStepLeavesTheEarlierPairOrTheNewOneWhole)
{
    for (const Form& form : kForms) {
        SCOPED_TRACE(form.name);
        TempDir dir;
        auto m = layered();
        const std::string path = (dir / "model.sgy").string();
        const std::string corner = path + "_gridcsv";
        // The earlier pair every 10, the new one every 20, each whole.
        const auto exported = [&](double spacing) {
            // The second call writes over the files of the first, so the contents are kept in
            // memory as a pair of strings.
            VolumeExport::Run run;
            capture([&] { EXPECT_TRUE(exportForm(*m, form, path, spacing, run)) << run.failure; });
            EXPECT_EQ(cornerPairDifference(path), "");
            return std::pair(readFile(path), readFile(corner));
        };
        const auto earlier = exported(10);
        const auto fresh = exported(20);
        // Both spacings give 10 samples, so the volumes may well be equally long and differ only
        // in content. Equal pairs would make the checks below prove nothing.
        ASSERT_NE(earlier, fresh);
        const auto putBackEarlier = [&] {
            writeText(path, earlier.first);
            writeText(corner, earlier.second);
        };
        // Runs in the process that is to be killed. A failed export leaves through _Exit with
        // status 1, without destructors or exit handlers.
        const auto exportKilled = [&] {
            VolumeExport::Run run;
            if (!exportForm(*m, form, path, 20, run))
                std::_Exit(1);
        };

        long k = 1;
        // Kills at flush 1, 2 and so on until a run gets through with no flush left to be killed
        // at, which ends the loop. The earlier pair is put back before each run, so what is found
        // afterwards comes from that run alone.
        for (putBackEarlier(); saveKilledAt(SaveKillAt::FileFlush, k, exportKilled); ++k, putBackEarlier()) {
            SCOPED_TRACE("killed after flush " + std::to_string(k));
            const auto now = std::pair(readFile(path), readFile(corner));
            // A new volume beside the earlier corner file would fail here, so no file flush may
            // fall between the two renames.
            EXPECT_TRUE(now == earlier || now == fresh) << now.first.size() << " " << now.second;
        }
        // The loop ends at one more than the number of killed runs, so a value above 2 means at
        // least one flush for each file of the pair.
        EXPECT_GT(k, 2) << "fewer flushes than files";
        // The run that was not killed started from the earlier pair too, and so shows that
        // leftovers of killed runs do not hinder a later export.
        EXPECT_EQ(std::pair(readFile(path), readFile(corner)), fresh);

        putBackEarlier();
        // The volume has to be renamed first: after one rename it is new and the corner file is
        // still the earlier one, a mixture that cornerPairDifference() must notice.
        EXPECT_TRUE(saveKilledAt(SaveKillAt::FileRename, 1, exportKilled));
        EXPECT_EQ(readFile(path), fresh.first);
        EXPECT_EQ(readFile(corner), earlier.second);
        EXPECT_NE(cornerPairDifference(path), "");

        // The killed processes are gone by now, so their temporary files count as leftovers of
        // dead runs.
        capture([&] { RunLeftovers::removeDead(dir.str()); });
        for (const auto& name : namesIn(dir))
            EXPECT_EQ(name.find(".tmp"), std::string::npos) << name;
    }
}
