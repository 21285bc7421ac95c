// The SEG-Y export job: the file read back by segyio (counts, interval, samples, header words at
// the map's bytes) and byte by byte where the layout fixes them, the polygon selection, progress,
// and the refusals that leave no file.

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Job/ExportSegy.h"
#include "ProgramLogic/Program_Merge.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Tables/Table.h"
#include "Shared/Geometry/Polygon.h"

#include "Capture.h"
#include "FileContents.h"
#include "JobMergeFixture.h"
#include "JobTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Puts the prestack header map in the fixture's own folder and hands back its path. The check
// inside does not stop the test, so after a failed save the path still comes back and the job run
// shows a second failure.
std::string saveMap(const std::string& root)
{
    auto map = SegyDictionary::instance();
    map->addPrestack();
    const std::string path = root + "/prestack.csv";
    capture([&] { EXPECT_TRUE(map->saveCSV(path)); });
    return path;
}

// A complete set of options for merge "M"; a test then alters only the keys its case is about.
// Each call saves the header map again to the same prestack.csv.
std::shared_ptr<DataStore> exportOptions(const JobMerge& f, const std::string& out)
{
    auto options = DataStore::instance();
    options->value_put("Merge_Name", "M");
    options->value_put("QuandorPath", f.root);
    options->value_put("fsout", out);
    options->value_put("fsdict", saveMap(f.root));
    return options;
}

// What one job run left behind: percents holds one entry for each decoded event that is not
// "Finished", while comments holds just the list of the last decoded event.
struct ExportRun {
    std::string result;
    std::vector<std::string> comments;
    std::vector<std::string> percents;
    Captured out;
};

ExportRun runExport(const std::shared_ptr<DataStore>& options)
{
    ExportRun run;
    // Made before the job runs and drained once after it, so the events come out together in the
    // order the loop below reads them.
    EventReader reader;
    run.out = capture([&] {
        ExportSegy job(true);
        job.execute(options);
        // Read inside the capture because the job is local to it and is gone when the lambda
        // returns.
        run.result = job.status_Get("Result");
    });
    for (const auto& e : decodeEvents(reader.drain())) {
        // An event that could not be decoded comes back null and is passed over, so it shows only
        // as a missing entry in percents.
        if (!e)
            continue;
        auto data = e->tree_get("JobData");
        if (data->value_get("Status", "") != "Finished")
            run.percents.push_back(data->value_get("Percent", ""));
        // Overwritten by each event, so the final event decides, "Finished" or not.
        run.comments = data->list_get("Comments");
    }
    return run;
}

// One line per trace: shot word (181), station word (185), coordinate scalar (71), shot X (73),
// station X (81), samples (115), interval (117), then the samples; first the file's counts and
// the binary header's interval and sample count, read both by segyio and by struct.
std::string readBack(const std::string& path)
{
    // The struct offsets count from 0: the binary header follows 3200 bytes of text, so 3216, 3220
    // and 3224 are its interval, sample count and format code, all big-endian. A trace takes 240
    // header bytes plus 4 per sample; with 50 samples that is 440, so trace 2 starts at 3600 + 880
    // = 4480. Header word 181 counts from 1 and therefore lies at offset 180. A failing assert
    // ends the script with a non-zero status.
    static const char* script = R"PY(
import struct, sys, segyio
path = sys.argv[1]
raw = open(path, 'rb').read()
print('BIN', struct.unpack_from('>h', raw, 3216)[0], struct.unpack_from('>h', raw, 3220)[0],
      struct.unpack_from('>h', raw, 3224)[0])
with segyio.open(path, ignore_geometry=True) as f:
    print('FILE', f.tracecount, len(f.samples), f.bin[segyio.BinField.Interval])
    for i in range(f.tracecount):
        h = f.header[i]
        base = 3600 + i * (240 + 4 * len(f.samples))
        assert struct.unpack_from('>i', raw, base + 180)[0] == h[181]
        print('T', h[181], h[185], h[71], h[73], h[81], h[115], h[117], ' '.join('%.9g' % v for v in f.trace[i]))
)PY";
    // Starts as a failure, so a program that never sets the status is not taken for a good read.
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script, path}, &status);
    return status == 0 ? out : "READER FAILED\n" + out;
}

// The integer fields stand in the order in which readBack prints them after "T"; the extraction in
// traceLines depends on the same order.
struct TraceLine {
    int shotWord = 0, stationWord = 0, scalar = 0, shotX = 0, stationX = 0, samples = 0, interval = 0;
    std::vector<double> values;
};

// Picks out the "T " lines and passes over the BIN and FILE lines, so the size of the result is
// the number of traces the reader printed.
std::vector<TraceLine> traceLines(const std::string& text)
{
    std::vector<TraceLine> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("T ", 0) != 0)
            continue;
        std::istringstream l(line.substr(2));
        TraceLine t;
        l >> t.shotWord >> t.stationWord >> t.scalar >> t.shotX >> t.stationX >> t.samples >> t.interval;
        // Reads to the end of the line. A token that is no number ends the list early, which is
        // why the first test checks the number of values before it indexes them.
        for (double v; l >> v;)
            t.values.push_back(v);
        lines.push_back(t);
    }
    return lines;
}

// The SEG-Y rule for coordinate scalars: negative divides, positive multiplies, zero leaves the
// value alone. A stored 3000 with scalar -100 gives 30; a stored 3 with scalar 10 gives 30 as
// well.
double scaled(int value, int scalar)
{
    return scalar < 0 ? value / double(-scalar) : scalar > 0 ? value * double(scalar) : value;
}

} // namespace

TEST(ExportSegy, FileReadsBackWithHeadersSamplesAndProgress)
{
    JobMerge f(12, 4, 50);
    const std::string out = f.root + "/out.sgy";
    const auto run = runExport(exportOptions(f, out));
    EXPECT_EQ(run.out.reports, 0) << run.out.out;
    EXPECT_EQ(run.result, "");
    // 41.666667 is 5 of the 12 shots and 83.333333 is 10 of them, so progress moves on every fifth
    // shot. The percent of the "Finished" event is not in the list because runExport leaves it
    // out.
    EXPECT_EQ(run.percents, (std::vector<std::string>{"0", "0.000000", "41.666667", "83.333333"}));

    const std::string text = readBack(out);
    // Interval 2000 microseconds, 50 samples, and format code 1, which is 4-byte IBM floating
    // point.
    EXPECT_NE(text.find("BIN 2000 50 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("FILE 48 50 2000\n"), std::string::npos) << text;
    const auto traces = traceLines(text);
    // Must stop the test on a mismatch: the loop below derives a shot index from the trace number,
    // and more than 48 traces would index past the 12 gathers.
    ASSERT_EQ(traces.size(), 48u) << text;
    // The samples as the merge gives them (its datasets store them compressed).
    auto merge = f.open();
    auto ids = merge->geometry_Shot()->array_int32_get("ShotID");
    ASSERT_EQ(ids->length(), 12u);
    std::vector<std::shared_ptr<Gather>> gathers;
    for (uint64_t g = 0; g < ids->length(); ++g) {
        gathers.push_back(Gather::instance());
        capture([&] { merge->gather(gathers.back(), ids->m_data[g], true, "Shot"); });
        ASSERT_EQ(gathers.back()->traceCount(), 4);
    }
    for (size_t n = 0; n < traces.size(); ++n) {
        // Traces are expected shot by shot, four to a shot, with the spread moving up one station
        // per shot. Trace 7 gives s = 1, i = 3, p = 5: shot word 1011, station word 2005, shot X
        // 300 and station X 150.
        const int s = static_cast<int>(n / 4), i = static_cast<int>(n % 4), p = 1 + s + i;
        const TraceLine& t = traces[n];
        EXPECT_EQ(t.shotWord, 1000 + 10 + s) << n;
        EXPECT_EQ(t.stationWord, 2000 + p) << n;
        EXPECT_NEAR(scaled(t.shotX, t.scalar), 100.0 + 200.0 * s, 1e-6) << n;
        EXPECT_NEAR(scaled(t.stationX, t.scalar), 30.0 * p, 1e-6) << n;
        EXPECT_EQ(t.samples, 50);
        EXPECT_EQ(t.interval, 2000);
        ASSERT_EQ(t.values.size(), 50u);
        auto samples = gathers[static_cast<size_t>(s)]->getTrace(i, false)->m_samples;
        ASSERT_EQ(samples->length(), 50u);
        for (int k = 0; k < 50; ++k) {
            const double input = samples->m_data[k];
            // The merge is held to the generated values only loosely, as compression loses some
            // precision; the file is then held tightly to what the merge returned. The 1 + keeps
            // an absolute allowance for samples near zero.
            EXPECT_NEAR(input, sampleValue(s, i, k), 1e-3 * (1 + std::fabs(sampleValue(s, i, k))));
            // IBM floats keep 24 bits of mantissa in hexadecimal steps: 2^-20 relative at worst.
            EXPECT_NEAR(t.values[static_cast<size_t>(k)], input, 1e-6 * std::fabs(input) + 1e-30) << n << " " << k;
        }
    }
}

// Four shots of three traces make 12. The box reaches x 400 and so holds the shots at 100 and 300,
// which leaves 2 × 3 = 6.
TEST(ExportSegy, SelectionPolygon)
{
    JobMerge f(4, 3, 20);
    struct Case {
        std::vector<std::pair<double, double>> polygon;
        size_t traces;
    };
    // Shots at x 100, 300, 500, 700 (y 200): two points select nothing, a box around the first two
    // shots keeps their traces.
    for (const Case& c : std::vector<Case>{{{{0, 0}, {1000, 1000}}, 12}, {{{0, 0}, {400, 0}, {400, 400}, {0, 400}}, 6}}) {
        {
            // This handle on the merge is let go at the end of the block, before the job opens the
            // merge for itself. The options carry only the switch; the polygon reaches the job
            // through polygon_temp_put.
            auto merge = f.open();
            auto polygon = std::make_shared<Polygon>();
            for (const auto& [x, y] : c.polygon)
                polygon->add(x, y);
            capture([&] { merge->polygon_temp_put(polygon); });
        }
        const std::string out = f.root + "/poly.sgy";
        // Both cases write the same path; without this, a second run that wrote nothing would be
        // judged by the first one's file.
        fs::remove(out);
        auto options = exportOptions(f, out);
        options->value_putBool("chk_poly_shot_inside", true);
        const auto run = runExport(options);
        EXPECT_EQ(run.result, "") << run.out.out;
        EXPECT_EQ(traceLines(readBack(out)).size(), c.traces) << c.polygon.size();
    }
}

TEST(ExportSegy, RefusalsLeaveNoFile)
{
    JobMerge f(3, 2, 20);
    // A folder of this test's own as the working folder: a stray "Error" file found there was
    // written by this job, not by another test running at the same time.
    TempDir work;
    const fs::path previous = fs::current_path();
    fs::current_path(work.path());
    // Goes back to the old working folder on each way out of the test, a failed ASSERT included.
    // It is declared after the temporary folder and so destroyed before it, which means the
    // process has left that folder by the time it goes.
    struct Restore {
        fs::path folder;
        ~Restore() { fs::current_path(folder); }
    } restore{previous};

    struct Case {
        std::string name;
        // Takes the pointer by reference, so that a case can put another store in its place as
        // well as alter values in this one.
        std::function<void(std::shared_ptr<DataStore>&)> change;
        std::string reason; // the start of the job's last comment
    };
    const std::string out = f.root + "/refused.sgy";
    for (const Case& c : std::vector<Case>{
             {"no fsout",
              [](std::shared_ptr<DataStore>& o) {
                  // A key is left out by copying the others to a new store.
                  auto fresh = DataStore::instance();
                  for (const auto& key : {"Merge_Name", "QuandorPath", "fsdict"})
                      fresh->value_put(key, o->value_get(key, ""));
                  o = fresh;
              },
              "The options name no output file"},
             {"no merge", [&](std::shared_ptr<DataStore>& o) { o->value_put("Merge_Name", "Nowhere"); }, "The merge cannot be opened: Nowhere"},
             {"missing root", [&](std::shared_ptr<DataStore>& o) { o->value_put("QuandorPath", f.root + "/missing"); },
              "The project folder does not exist: " + f.root + "/missing"},
             {"polygon accepts nothing",
              [&](std::shared_ptr<DataStore>& o) {
                  // Selects by midpoint. Shots lie at x 100 to 500 and stations at 30 to 120, so
                  // the midpoints run from 65 to 310, far from a triangle that starts at 5000.
                  o->value_putBool("chk_poly_cmp_inside", true);
                  auto merge = f.open();
                  auto polygon = std::make_shared<Polygon>();
                  for (const auto& [x, y] : std::vector<std::pair<double, double>>{{5000, 5000}, {6000, 5000}, {6000, 6000}})
                      polygon->add(x, y);
                  capture([&] { merge->polygon_temp_put(polygon); });
              },
              "No traces to export"},
         }) {
        auto options = exportOptions(f, out);
        c.change(options);
        const auto run = runExport(options);
        EXPECT_EQ(run.result, "Failed") << c.name;
        ASSERT_FALSE(run.comments.empty()) << c.name;
        // rfind with position 0 tests for a prefix, so text after the reason is allowed. back()
        // needs the non-empty check above it.
        EXPECT_EQ(run.comments.back().rfind(c.reason, 0), 0u) << c.name << ": " << run.comments.back();
        EXPECT_FALSE(fs::exists(out)) << c.name;
        EXPECT_FALSE(fs::exists(work.path() / "Error")) << c.name;
        EXPECT_FALSE(fs::exists(f.root + "/Error")) << c.name;
    }
    // Without the map file named.
    auto options = exportOptions(f, out);
    auto fresh = DataStore::instance();
    for (const auto& key : {"Merge_Name", "QuandorPath", "fsout"})
        fresh->value_put(key, options->value_get(key, ""));
    const auto run = runExport(fresh);
    EXPECT_EQ(run.result, "Failed");
    EXPECT_FALSE(fs::exists(out));
}

// Shot 2 has 30 samples and the others 20. The job ends "Failed" yet keeps its file: of 4 × 2 = 8
// traces, the 6 of the matching shots are in it.
TEST(ExportSegy, GatherOfAnotherSampleCountIsLeftOutAndReported)
{
    JobMerge f(4, 2, 20, [](int s) { return s == 2 ? 30 : 20; });
    const std::string out = f.root + "/mixed.sgy";
    const auto run = runExport(exportOptions(f, out));
    EXPECT_EQ(run.result, "Failed");
    ASSERT_EQ(run.comments.size(), 1u);
    EXPECT_NE(run.comments[0].find("1 gather(s) left out"), std::string::npos) << run.comments[0];
    const auto traces = traceLines(readBack(out));
    ASSERT_EQ(traces.size(), 6u);
    // 1000 + 10 + 2 = 1012 is the shot word of the gather left out.
    for (const auto& t : traces)
        EXPECT_NE(t.shotWord, 1012);
}
