// The pick exports: the binary subset read back with Python struct and imported again, the GLI3D
// file imported again, the text pick lines, the refusals that leave no output, and the two
// text pick imports that refuse through the runner.

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "Job/BinaryPickFormatExport_Job.h"
#include "Job/Gli3DExport_Job.h"
#include "Job/Import/BinaryImportJob.h"
#include "Job/Import/GliImportJob.h"
#include "Job/PickExport_XYP_Job.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Project/QuandorAppData.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "FileContents.h"
#include "JobMergeFixture.h"
#include "JobRunHere.h"
#include "JobTestSupport.h"
#include "RunnerOutcome.h"
#include "SyntheticMergeFixture.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Holds the three options shared by the export jobs: class, merge and data root. The caller adds
// where to write, and that key differs by job: "path" (a folder) for the binary subset, "file" for
// GLI3D and "File" for the XYP lines.
std::shared_ptr<DataStore> exportOptions(const std::string& className, const std::string& merge, const std::string& root)
{
    auto o = DataStore::instance();
    o->value_put("ClassName", className);
    o->value_put("Merge_Name", merge);
    o->value_put("QuandorPath", root);
    return o;
}

// Opened in binary mode so that sizes, offsets and newline counts taken from the result match the
// bytes on disk. A file that can't be opened gives an empty string, not an error.
std::string readText(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// (shot ID, station ID) -> pick of every trace of the merge, gathered by shot.
std::map<std::pair<int64_t, int64_t>, double> mergePicks(const std::shared_ptr<Program_Merge>& merge, const std::string& shotKey,
                                                         const std::string& stationKey)
{
    // Header values come back as doubles, so they are rounded to whole numbers to serve as exact
    // map keys. Two traces with the same key pair share one entry and the later pick wins, so the
    // map's size equals the trace count only while the pairs are unique.
    std::map<std::pair<int64_t, int64_t>, double> picks;
    auto shots = merge->geometry_Shot();
    const size_t c = size_t(shots->column_index("ShotID", DataType::Int32));
    for (size_t r = 0; r < shots->row_count(); ++r) {
        auto g = Gather::instance();
        // Fills g with the traces of one shot, selected by the ShotID of row r. The key headers
        // are then read from the traces themselves, which lets callers key the same merge by ID or
        // by point number.
        capture([&] { merge->gather(g, shots->getInt64(r, c), false, "Shot"); });
        for (int t = 0; t < g->traceCount(); ++t)
            picks[{int64_t(std::llround(g->headerDouble(t, "Shot", shotKey))), int64_t(std::llround(g->headerDouble(t, "Station", stationKey)))}] =
                g->headerDouble(t, "Trace", "Pick_User");
    }
    return picks;
}

} // namespace

TEST(PickExport, BinarySubsetReadBackAndImportedAgain)
{
    const std::string home = QuandorAppData::singleton().m_quandorPath;
    SyntheticMergeFixture f(false);
    ASSERT_TRUE(f.ok()) << f.built.out;
    EventReader reader;
    const std::string out = f.root + "/export";
    // The folder has to exist before the stale pick.dat can be put in it. Its 1000 bytes are 83
    // records of 12 and 4 bytes over, so a job that appended to it would leave a length that is no
    // multiple of 12 and trip the first assert of the script below.
    fs::create_directories(out);
    { std::ofstream junk(out + "/pick.dat"); junk << std::string(1000, 'x'); }
    // Two vertices are no polygon, even with "poly".
    { std::ofstream poly(f.merge->path() + "/polygon.csv"); poly << "0,0\n100,0\n"; }
    auto o = exportOptions("BinaryPickFormatExport_Job", "line", f.root);
    o->value_put("path", out);
    o->value_putBool("poly", true);
    const RunnerResult run = runRunnerFrom(home, o, reader);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_TRUE(outcome(run).finished);
    // The printed flag shows that the job fell back to exporting without the polygon although
    // "poly" was set. The record count further down checks the same thing from the data.
    EXPECT_NE(run.out.find("BinaryPickFormatExport_Job::run() use_polygon 0\n"), std::string::npos);

    // Every trace gives one 12-byte record; the layout read by struct alone.
    const auto picks = mergePicks(f.merge, "ShotID", "StationID");
    // The script prints one "shot station pick" line per pick record, then "shot.dat" and
    // "rec.dat" with their record counts. The parser below depends on that order.
    int status = -1;
    const std::string listed = runProgram({"/usr/bin/python3", "-c",
                                           "import struct,sys\n"
                                           "d=open(sys.argv[1],'rb').read()\n"
                                           "assert len(d)%12==0\n"
                                           "for i in range(0,len(d),12):\n"
                                           "  s,r,p=struct.unpack_from('<iif',d,i); print(s,r,repr(p))\n"
                                           "for n in ('shot.dat','rec.dat'):\n"
                                           "  b=open(sys.argv[2]+'/'+n,'rb').read(); assert len(b)%72==0\n"
                                           "  assert all(struct.unpack_from('<i',b,k)[0]==90909 for k in range(0,len(b),72))\n"
                                           "  print(n,len(b)//72)\n",
                                           out + "/pick.dat", out},
                                          &status);
    // A failed assert in the script ends Python with a non-zero status, so the record lengths and
    // the leading 90909 of each 72-byte record are checked here; the listing then carries Python's
    // message.
    ASSERT_EQ(status, 0) << listed;
    std::istringstream lines(listed);
    size_t records = 0;
    int64_t s = 0, r = 0;
    double p = 0;
    std::string first;
    // The first token of a line is either a shot ID or the name "shot.dat", which ends the pick
    // records. It is therefore read as text and converted only after that test. When the loop
    // stops, the name is already consumed and its count is the next token.
    while (lines >> first && first != "shot.dat") {
        s = std::stoll(first);
        lines >> r >> p;
        ++records;
        ASSERT_TRUE(picks.count({s, r})) << s << " " << r;
        // The file stores the pick in four bytes, so the merge's double is narrowed to float
        // before the comparison. Python's repr prints enough digits to restore the value, which is
        // why exact equality can be asked for.
        EXPECT_EQ(float(picks.at({s, r})), float(p));
    }
    // Each record was found in the map, and equal counts add that no trace was left out. This
    // relies on each shot and station pair occurring once in the merge.
    EXPECT_EQ(records, picks.size());
    size_t shotRecords = 0, recRecords = 0;
    std::string name;
    lines >> shotRecords >> name >> recRecords;
    EXPECT_EQ(shotRecords, f.merge->geometry_Shot()->row_count());
    EXPECT_EQ(recRecords, f.merge->geometry_Station()->row_count());
    const std::string csv = readText(out + "/shot.csv");
    // One line for the column names and one per shot, each ended by a newline.
    EXPECT_EQ(std::count(csv.begin(), csv.end(), '\n'), long(shotRecords) + 1);
    EXPECT_NE(csv.substr(0, csv.find('\n')).find("ShotID"), std::string::npos);

    // Imported again: the same geometry and picks.
    auto import = DataStore::instance();
    import->value_put("ClassName", "BinaryImportJob");
    import->value_put("fsbin", out);
    import->value_put("leMergeName", "again");
    import->value_put("cmbQuandorData", f.root);
    import->value_putDouble("leSize", 25);
    const RunnerResult imported = runRunnerFrom(home, import, reader);
    ASSERT_EQ(imported.status, 0) << imported.out;
    auto again = openMerge("again", f.root);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->geometry_Shot()->row_count(), f.merge->geometry_Shot()->row_count());
    EXPECT_EQ(again->geometry_Station()->row_count(), f.merge->geometry_Station()->row_count());
    // Both merges are keyed by point number here, since a ShotID or StationID of the first merge
    // need not name the same row in the second. The sizes are compared first; after that, at()
    // throws on a key that is absent from the new merge, which also fails the test.
    const auto picksAgain = mergePicks(again, "PointNumber", "PointNumber");
    const auto picksByPoint = mergePicks(f.merge, "PointNumber", "PointNumber");
    ASSERT_EQ(picksAgain.size(), picksByPoint.size());
    for (const auto& [key, pick] : picksByPoint)
        EXPECT_NEAR(picksAgain.at(key), pick, 1e-3);
}

TEST(PickExport, KilledRowsAreLeftOut)
{
    JobMerge f(3, 2, 4, nullptr, 1, true);
    {
        // The inner scope releases this merge before the export job opens "M" by name, so the job
        // has to find the kill in the stored merge and not in an object held by the test.
        auto merge = f.open();
        auto shots = merge->geometry_Shot();
        // The ID is read from row 1 of the shot table instead of being assumed, because the
        // builder assigns it.
        const int64_t id = shots->getInt64(1, size_t(shots->column_index("ShotID", DataType::Int32)));
        capture([&] { merge->geometry_kill_shot(id, true); });
    }
    // The folder is not created here: the job has to make it, or file_size below throws.
    const std::string out = f.root + "/out";
    auto o = exportOptions("BinaryPickFormatExport_Job", "M", f.root);
    o->value_put("path", out);
    const JobRun run = runHere<BinaryPickFormatExport_Job>(o);
    EXPECT_EQ(run.result, "");
    // Three shots less the killed one leave 2 records of 72 bytes, 144 in total. The picks are 2
    // shots of 2 traces at 12 bytes, 48 in total.
    EXPECT_EQ(fs::file_size(out + "/shot.dat"), 2u * 72u);
    EXPECT_EQ(fs::file_size(out + "/pick.dat"), 2u * 2u * 12u);

    // The GLI3D export leaves the killed shot out with its traces.
    auto g = exportOptions("Gli3DExport_Job", "M", f.root);
    g->value_put("file", f.root + "/m.gli");
    EXPECT_EQ(runHere<Gli3DExport_Job>(g).result, "");
    const std::string text = readText(f.root + "/m.gli");
    // The word "shot" has one letter s and "trace" has none, so counting the letter counts the
    // shot lines. A further word with an s on either kind of line would break this count. The
    // newlines are 2 shot lines and 2 traces under each of them.
    EXPECT_EQ(std::count(text.begin(), text.end(), 's'), 2);
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 2 + 4);
}

TEST(PickExport, GliFileImportedAgain)
{
    SyntheticMergeFixture f(false);
    ASSERT_TRUE(f.ok()) << f.built.out;
    const std::string file = f.root + "/line.gli";
    auto o = exportOptions("Gli3DExport_Job", "line", f.root);
    o->value_put("file", file);
    JobRun run = runHere<Gli3DExport_Job>(o);
    ASSERT_EQ(run.result, "");
    const std::string text = readText(file);
    // Numbers in "%f" on both kinds of line.
    std::istringstream lines(text);
    std::string line;
    int shots = 0;
    while (std::getline(lines, line)) {
        // Searching backwards from position 0 can match only at the start of the line, so this is
        // a starts-with test.
        if (line.rfind("shot ", 0) == 0)
            ++shots;
        else
            EXPECT_EQ(line.rfind("trace ", 0), 0u) << line;
        // An "e+" would mean scientific notation, which a shorter number format falls into for
        // large coordinates.
        EXPECT_EQ(line.find("e+"), std::string::npos) << line;
    }
    EXPECT_EQ(size_t(shots), f.merge->geometry_Shot()->row_count());

    auto g = DataStore::instance();
    g->list_put("Files", {file});
    g->value_put("leMergeName", "again");
    g->value_put("cmbQuandorData", f.root);
    g->value_putInt32("cmbDatasetMethod", 0);
    run = runHere<GliImportJob>(g);
    ASSERT_EQ(run.result, "") << run.out.out;
    auto again = openMerge("again", f.root);
    ASSERT_TRUE(again);
    // The GLI import numbers stations and shots by the IDs written: compare by those.
    const auto before = mergePicks(f.merge, "ShotID", "StationID");
    // The IDs written by the export come back as point numbers, so PointNumber on this side is
    // matched against ShotID and StationID on the other.
    const auto after = mergePicks(again, "PointNumber", "PointNumber");
    ASSERT_EQ(after.size(), before.size());
    for (const auto& [key, pick] : before)
        EXPECT_NEAR(after.at(key), pick, 1e-6);
    auto shotsA = again->geometry_Shot();
    auto shotsB = f.merge->geometry_Shot();
    // The rows of the two shot tables may be in a different order, so each column is compared as a
    // sorted list. Six decimals in the file round a value by at most 0.0000005, which is inside
    // the tolerance of 1e-6.
    for (const char* c : {"Easting", "Northing", "Elevation"}) {
        std::vector<double> a, b;
        shotsA->column_fill_vector_double(c, a);
        shotsB->column_fill_vector_double(c, b);
        std::sort(a.begin(), a.end());
        std::sort(b.begin(), b.end());
        ASSERT_EQ(a.size(), b.size());
        for (size_t i = 0; i < a.size(); ++i)
            EXPECT_NEAR(a[i], b[i], 1e-6) << c;
    }
}

TEST(PickExport, XypLinesAndDelimiters)
{
    JobMerge f(2, 8, 4, nullptr, 1, true);
    struct Case {
        std::string delimit, pick, expectFirst;
        size_t lines;
    };
    // The first line belongs to shot 0 at (100, 200) and trace 0, whose station 1 lies at (30, 10)
    // with pick 100. Coordinates have one decimal and the pick has two. The delimiter name is
    // case-sensitive: "space" still gives commas, while "Space" gives blanks. In the last case
    // trace 7 is at station 8, so its easting is 30 * 8 = 240, and one such line per shot makes 2.
    for (const Case& c : {Case{"Comma", "Pick_User", "100.0,200.0,30.0,10.0,100.00", 16},
                          Case{"space", "Pick_User", "100.0,200.0,30.0,10.0,100.00", 16},
                          Case{"Space", "Pick_User", "100.0 200.0 30.0 10.0 100.00", 16},
                          // Pick_Back1 is i - 1: only the pick 6 of trace 7 lies above 5.
                          Case{"Comma", "Pick_Back1", "100.0,200.0,240.0,10.0,6.00", 2}}) {
        // The cases share one file name, so each run must replace what the run before it wrote:
        // the last case expects 2 lines where 16 stood.
        const std::string file = f.root + "/xyp.txt";
        auto o = exportOptions("PickExport_XYP_Job", "M", f.root);
        o->value_put("File", file);
        o->value_put("Delimit", c.delimit);
        o->value_put("pickName", c.pick);
        const JobRun run = runHere<PickExport_XYP_Job>(o);
        EXPECT_EQ(run.result, "");
        const std::string text = readText(file);
        EXPECT_EQ(text.substr(0, text.find('\n')), c.expectFirst) << c.delimit << c.pick;
        EXPECT_EQ(size_t(std::count(text.begin(), text.end(), '\n')), c.lines);
    }
}

TEST(PickExport, RefusalsLeaveNoOutput)
{
    JobMerge f(2, 2, 4, nullptr, 1, true);
    EventReader reader;
    struct Case {
        std::string className, key, value, merge;
    };
    // The parent folders do not exist either. Since the path must still be absent after the run,
    // the job may not create them on its way to failing.
    const std::string missing = f.root + "/no/such/folder/x.txt";
    // Two kinds of refusal are covered: an output path that can't be opened, with a good merge,
    // and a merge name that does not exist, with a usable path. For the binary export the value is
    // a folder, so that folder must not appear either.
    for (const Case& c : {Case{"PickExport_XYP_Job", "File", missing, "M"},
                          Case{"Gli3DExport_Job", "file", missing, "M"},
                          Case{"Gli3DExport_Job", "file", f.root + "/a.gli", "Nope"},
                          Case{"BinaryPickFormatExport_Job", "path", f.root + "/b", "Nope"},
                          Case{"PickExport_XYP_Job", "File", f.root + "/c.txt", "Nope"}}) {
        auto o = exportOptions(c.className, c.merge, f.root);
        o->value_put(c.key, c.value);
        const RunnerResult run = runRunner(o, reader);
        EXPECT_EQ(run.status, 1) << c.className << run.out;
        EXPECT_EQ(outcome(run).result, "Failed") << c.className;
        EXPECT_FALSE(outcome(run).comments.empty()) << c.className;
        EXPECT_FALSE(fs::exists(c.value)) << c.className;
        // This line of output is expected only where the merge opens and the file does not. The
        // XYP case with the merge "Nope" fails for the other reason and is left out.
        if (c.className == "PickExport_XYP_Job" && c.merge == "M") {
            EXPECT_NE(run.out.find("PickExport_XYP_Job::run() FAIL:  " + missing + "\n"), std::string::npos);
        }
    }
}

// The two text pick imports of a file whose lines match no trace of the merge: started as the
// import dialog starts them (with "Kill picks not imported" set), each ends "Failed" saying so,
// and every pick of the merge stays.
TEST(PickExport, TextPickImportsOfNoMatchingLineFailAndChangeNoPick)
{
    JobMerge f(2, 2, 4, nullptr, 1, true);
    EventReader reader;
    std::shared_ptr<Program_Merge> merge;
    capture([&] { merge = std::make_shared<Program_Merge>("M", f.root); });
    const auto before = mergePicks(merge, "ShotID", "StationID");
    // Guards the comparison at the end: two empty maps would be equal and prove nothing.
    ASSERT_FALSE(before.empty());
    merge.reset();
    const std::string file = f.root + "/picks.txt";
    { std::ofstream(file) << "0.0,0.0,10.0,0.0,12.50\n0 0 20 0 13.5\n1,1,1,2,14.25\n"; }
    struct Case {
        const char* className;
        std::string comment;
    };
    const std::string noMatch = "No line of " + file + " matched a trace of the merge: no pick was changed";
    for (const Case& c : {Case{"PickImport_XYP_Job", noMatch}, Case{"PickImport_LinePointPick_Job", noMatch}}) {
        auto o = exportOptions(c.className, "M", f.root);
        o->value_put("pickName", "Pick_User");
        o->value_put("File", file);
        o->value_put("Delimit", "Comma");
        // With no matching line, none of the picks counts as imported, so applying this option
        // would clear the whole version. The job has to refuse before it acts on it.
        o->value_putBool("Kill", true);
        const RunnerResult run = runRunner(o, reader);
        EXPECT_EQ(run.status, 1) << c.className << run.out;
        const RunnerOutcome result = outcome(run);
        EXPECT_TRUE(result.finished) << c.className;
        EXPECT_EQ(result.result, "Failed") << c.className;
        // The comment must equal the expected text as a whole; a longer comment that merely
        // contains it does not pass.
        EXPECT_NE(std::find(result.comments.begin(), result.comments.end(), c.comment), result.comments.end())
            << c.className << run.out;
        // A new merge object is made after each run, so the picks are read again instead of from
        // an object opened before the runner worked on the merge. It is released again before the
        // next run.
        capture([&] { merge = std::make_shared<Program_Merge>("M", f.root); });
        EXPECT_EQ(mergePicks(merge, "ShotID", "StationID"), before) << c.className;
        merge.reset();
    }
}

TEST(PickExport, GliLinesKeepLargeCoordinatesWhole)
{
    TempDir dir;
    const std::string root = dir.str();
    fs::create_directories(dir / "Datasets");
    auto g = Gather::instance();
    auto& d = *g->m_dictionary;
    auto t = g->appendTrace();
    // The coordinates are chosen to show a loss of precision. Near 4123456.78 a float can only
    // step by 0.25 and would give 4123456.75, and near 456789.12 it would give 456789.125. The
    // digits expected below therefore need doubles from the header through the dataset and merge
    // to the printed line.
    const std::vector<std::tuple<std::string, std::string, double>> headers = {
        {"Shot", "LineNumber", 1},       {"Shot", "PointNumber", 1001},    {"Shot", "PointIndex", 1},
        {"Shot", "Easting", 456789.12},  {"Shot", "Northing", 4123456.78}, {"Shot", "Elevation", 1520.5},
        {"Station", "LineNumber", 2},    {"Station", "PointNumber", 2002}, {"Station", "PointIndex", 1},
        {"Station", "Easting", 456800},  {"Station", "Northing", 4123460.5}, {"Station", "Elevation", 1518.25},
        {"Trace", "Pick_User", 123.456}};
    for (const auto& [table, column, value] : headers)
        t->putHeader_Double(d.index(table, column, DataType::Float64), value);
    capture([&] {
        SeismicDatasetBuilder b(root + "/Datasets/A", "Shot", "Meters", false);
        b.add_gather(g);
        b.finish();
        MergeBuilder_SeismicDataset m;
        m.datasets = {root + "/Datasets/A"};
        m.build("big", root);
    });
    auto o = exportOptions("Gli3DExport_Job", "big", root);
    o->value_put("file", root + "/big.gli");
    ASSERT_EQ(runHere<Gli3DExport_Job>(o).result, "");
    const std::string text = readText(root + "/big.gli");
    std::istringstream lines(text);
    std::string shot, trace;
    std::getline(lines, shot);
    std::getline(lines, trace);
    EXPECT_NE(shot.find(" 456789.120000 4123456.780000 1520.500000 "), std::string::npos) << shot;
    EXPECT_EQ(shot.rfind("shot ", 0), 0u);
    // The search text stops at the third decimal of the pick, so the digits after it are left
    // open: 123.456 held as a float prints as 123.456001 with six decimals, and as a double it
    // prints as 123.456000.
    EXPECT_NE(trace.find(" 456800.000000 4123460.500000 1518.250000 123.456"), std::string::npos) << trace;
}

TEST(PickExport, RecordsPackedFromArraysInBlocks)
{
    // More records than one packed block holds, appended after what the file already has: the
    // bytes of each record are its three values, little-endian, in order.
    TempDir dir;
    const std::string path = dir.str() + "/pick.dat";
    { std::ofstream head(path, std::ios::binary); head << "head"; }
    const size_t n = 70001;
    std::vector<int32_t> shots(n), stations(n);
    std::vector<float> picks(n);
    for (size_t i = 0; i < n; ++i) {
        shots[i] = int32_t(1001 + i);
        stations[i] = -int32_t(2002 + 3 * i);
        // After the first record the picks rise in steps of 0.25 from -9998.75 to 7501, so
        // negative values, zero and positive values all pass through the packing. These quarters
        // are exact in a float. The first pick is set apart to give the bytes spelled out below.
        picks[i] = i == 0 ? 12.5f : float(i) * 0.25f - 9999.0f;
    }
    BinaryPickFormatExport_Job::appendPickRecords(path, shots.data(), stations.data(), picks.data(), n);
    // A count of 0 must add nothing: the file stays at 4 + 12 * 70001 = 840016 bytes.
    BinaryPickFormatExport_Job::appendPickRecords(path, shots.data(), stations.data(), picks.data(), 0);
    const std::string bytes = readText(path);
    ASSERT_EQ(bytes.size(), 4 + 12 * n);
    EXPECT_EQ(bytes.substr(0, 4), "head");
    const std::string first = bytes.substr(4, 12);
    // 1001 is 0x3E9, -2002 is 0xFFFFF82E and 12.5f is 0x41480000, each with its lowest byte first.
    // The length 12 has to be passed because the text contains zero bytes, and the string would
    // otherwise end at the first of them.
    EXPECT_EQ(first, std::string("\xe9\x03\x00\x00\x2e\xf8\xff\xff\x00\x00\x48\x41", 12));
    size_t wrong = 0;
    for (size_t i = 0; i < n; ++i) {
        const unsigned char* r = reinterpret_cast<const unsigned char*>(bytes.data()) + 4 + 12 * i;
        // Builds the value from single bytes, lowest first, so the check does not depend on the
        // byte order of the machine. The bytes are unsigned, as a negative char would spread its
        // sign into the higher bits.
        const auto word = [r](int k) {
            return uint32_t(r[k]) | uint32_t(r[k + 1]) << 8 | uint32_t(r[k + 2]) << 16 | uint32_t(r[k + 3]) << 24;
        };
        uint32_t pickBits = 0;
        // The pick is compared by its bit pattern, which leaves no room for rounding.
        std::memcpy(&pickBits, &picks[i], 4);
        // Mismatches are added up and checked once, so a wrong layout gives one failure instead of
        // one per record.
        wrong += word(0) != uint32_t(shots[i]) || word(4) != uint32_t(stations[i]) || word(8) != pickBits;
    }
    EXPECT_EQ(wrong, 0u);
}

// Each export says how many picks it wrote, 0 included: a version that holds picks and one that
// holds none (Pick_Back1 is −1 and 0 on a two-trace shot), counted again from the written file.
TEST(PickExport, EachExportSaysHowManyPicksItWrote)
{
    JobMerge f(2, 2, 4, nullptr, 1, true);
    struct Counted {
        int64_t records = 0, picks = 0;
    };
    // From the file as another program reads it: a line or a 12-byte record per trace.
    const auto countText = [](const std::string& text, bool gli) {
        Counted c;
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            // Shot lines of the GLI3D file carry no pick and are not counted.
            if (gli && line.rfind("trace ", 0) != 0)
                continue;
            ++c.records;
            // The pick is the last field of both formats, so the text after the last separator is
            // converted. For the XYP file this takes commas, which the job must use here because
            // the test sets no "Delimit".
            const size_t last = line.find_last_of(gli ? ' ' : ',');
            c.picks += std::atof(line.c_str() + last + 1) > 0 ? 1 : 0;
        }
        return c;
    };
    const auto countBinary = [](const std::string& bytes) {
        Counted c;
        // The pick sits at bytes 8 to 11, after the two 4-byte IDs. The bound leaves out an
        // incomplete record at the end.
        for (size_t at = 0; at + 12 <= bytes.size(); at += 12) {
            float pick = 0;
            std::memcpy(&pick, bytes.data() + at + 8, 4);
            ++c.records;
            c.picks += pick > 0 ? 1 : 0;
        }
        return c;
    };
    for (const char* version : {"Pick_User", "Pick_Back1"}) {
        // On a two-trace shot Pick_User holds 100 and 101, or 110 and 111 on the second shot,
        // which all count as picks. The values of Pick_Back1 are not above 0, so none of them
        // does.
        const bool empty = std::string(version) == "Pick_Back1";
        {
            const std::string file = f.root + "/xyp_" + version + ".txt";
            auto o = exportOptions("PickExport_XYP_Job", "M", f.root);
            o->value_put("File", file);
            o->value_put("pickName", version);
            const JobRun run = runHere<PickExport_XYP_Job>(o);
            EXPECT_EQ(run.result, "") << version;
            const Counted c = countText(readText(file), false);
            // The XYP export leaves out traces without a pick, so its line count is itself the
            // number of picks. The two exports below write all 4 traces in both cases and state
            // the picks separately.
            EXPECT_EQ(c.records, empty ? 0 : 4) << version;
            EXPECT_TRUE(run.commented("Picks written: " + std::to_string(c.records) + " to " + file)) << version;
            // The extra remark must appear for the version without picks and must be absent for
            // the other one.
            EXPECT_EQ(run.commented("holds no pick"), empty) << version;
        }
        {
            const std::string file = f.root + "/gli_" + version + ".gli";
            auto o = exportOptions("Gli3DExport_Job", "M", f.root);
            o->value_put("file", file);
            o->value_put("pickName", version);
            const JobRun run = runHere<Gli3DExport_Job>(o);
            EXPECT_EQ(run.result, "") << version;
            const Counted c = countText(readText(file), true);
            EXPECT_EQ(c.records, 4) << version;
            EXPECT_EQ(c.picks, empty ? 0 : 4) << version;
            EXPECT_TRUE(run.commented("Trace lines written: 4 under 2 shot lines to " + file + ", " +
                                      std::to_string(c.picks) + " of them with a pick of \"" + version + "\""))
                << version;
        }
        {
            // Each version gets its own folder, because the file name pick.dat inside it is fixed.
            const std::string folder = f.root + "/bin_" + version;
            auto o = exportOptions("BinaryPickFormatExport_Job", "M", f.root);
            o->value_put("path", folder);
            o->value_put("pickName", version);
            const JobRun run = runHere<BinaryPickFormatExport_Job>(o);
            EXPECT_EQ(run.result, "") << version;
            const Counted c = countBinary(readText(folder + "/pick.dat"));
            EXPECT_EQ(c.records, 4) << version;
            EXPECT_EQ(c.picks, empty ? 0 : 4) << version;
            EXPECT_TRUE(run.commented("Pick records written: 4 to " + folder + "/pick.dat, " + std::to_string(c.picks) +
                                      " of them with a pick of \"" + version + "\""))
                << version;
        }
    }
}
