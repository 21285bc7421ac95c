// GLI3D pick files imported into pick datasets with their merges: the line format, numbering
// across files, one merge per file, and the refusals.

#include "Gather/Gather.h"
#include "Job/Import/GliImportJob.h"
#include "Job/Import/ImportGLI_TC.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include "JobRunHere.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// The stream closes on return, so the text is on disk before a job opens the file.
void writeText(const fs::path& path, const std::string& text)
{
    std::ofstream out(path);
    out << text;
}

// Method 0 gives each file a merge of its own and method 1 puts the files together in one. With a
// single file, method 0 still uses the plain merge name, without a number. leIncrement and leSize
// are left unset for the job to deal with unless a test adds them.
std::shared_ptr<DataStore> gliOptions(const std::string& root, const std::string& merge, const std::vector<std::string>& files,
                                      int method)
{
    auto o = DataStore::instance();
    o->list_put("Files", files);
    o->value_put("leMergeName", merge);
    o->value_put("cmbQuandorData", root);
    o->value_putInt32("cmbDatasetMethod", method);
    return o;
}

// Asks for the column as Float64, so it does not serve ShotID, which is looked up as Int64 below.
double cell(const std::shared_ptr<Table>& t, size_t row, const std::string& column)
{
    return t->getDouble(row, static_cast<size_t>(t->column_index(column, DataType::Float64)));
}

// The row whose PointNumber is point; -1 when none.
int64_t rowOfPoint(const std::shared_ptr<Table>& t, double point)
{
    // Exact comparison is enough here because the point numbers are small whole numbers; the first
    // match wins.
    for (size_t r = 0; r < t->row_count(); ++r)
        if (cell(t, r, "PointNumber") == point)
            return static_cast<int64_t>(r);
    return -1;
}

} // namespace

TEST(GliImport, LinesBecomeGathersWithTheirHeaders)
{
    TempDir dir;
    // Shot lines give point, easting, northing, elevation and depth before their last value; trace
    // lines give station, easting, northing, elevation and pick. The keyword may be in either
    // case, and fields after the needed ones do no harm. What remains is stations 7 and 8 under
    // shot 5 and station 7 under shot 8: three traces, two shots, two stations.
    writeText(dir / "a.gli", "header text that is not a pick line\n"
                             "trace 1 0 0 0 5\n"                       // before any shot: ignored
                             "SHOT 5 100 200 10 2 0.5\n"
                             "Trace 7 150 200 11 123.5 extra\n"
                             "shot 9 1 1 1 1\n"                        // six fields: ignored
                             "trace 8 456789.12 4123456.78 12 130\n"   // still shot 5
                             "trace 7 abc 200 11 5\n"                  // bad number: skipped
                             "shot 6 300 200 10 2 0.5\n"               // no trace: reaches no table
                             "shot 8 500 200 10 2 0.5\n"
                             "trace 7 150 200 11 140\n"
                             "short line\n");
    const JobRun run = runHere<GliImportJob>(gliOptions(dir.str(), "m", {(dir / "a.gli").string()}, 0));
    EXPECT_EQ(run.result, "") << run.out.out;
    EXPECT_EQ(run.out.fileMessages(), (std::vector<std::string>{"Job/Import/gliimportjob: lines with bad numbers skipped"}));
    // Only the "abc" line counts as a bad number. The header text, the short line and the
    // six-field shot are passed over without being counted.
    EXPECT_TRUE(run.commented("1 lines with bad numbers skipped")) << run.out.out;
    EXPECT_TRUE(run.ofType("Event_MergeCreated").empty());
    auto info = information(dir / "PickDatasets" / "gli3d_import_m");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->value_getInt64("TraceCount", -1), 3);
    EXPECT_EQ(info->value_get("Units", ""), "Feet");

    auto merge = openMerge("m", dir.str());
    ASSERT_TRUE(merge);
    auto shots = merge->geometry_Shot();
    auto stations = merge->geometry_Station();
    EXPECT_EQ(shots->row_count(), 2u);
    // Station 7 is recorded by both shots at the same position and still takes a single row.
    EXPECT_EQ(stations->row_count(), 2u);
    const int64_t s5 = rowOfPoint(shots, 5);
    // Stops the test when the point is absent, since -1 turned into a size_t would be an enormous
    // row number.
    ASSERT_GE(s5, 0);
    const auto r5 = static_cast<size_t>(s5);
    EXPECT_EQ(cell(shots, r5, "Easting"), 100.0);
    EXPECT_EQ(cell(shots, r5, "Northing"), 200.0);
    EXPECT_EQ(cell(shots, r5, "Elevation"), 10.0);
    EXPECT_EQ(cell(shots, r5, "Depth"), 2.0);
    // The first file is not moved, so its line number, which is the offset, stays 0.
    EXPECT_EQ(cell(shots, r5, "LineNumber"), 0.0);
    EXPECT_EQ(cell(shots, r5, "PointIndex"), 0.0);
    const int64_t s8 = rowOfPoint(stations, 8);
    ASSERT_GE(s8, 0);
    // Needs double precision on the whole way in: near 4.1 million a 32-bit float moves in steps
    // of 0.25.
    EXPECT_NEAR(cell(stations, static_cast<size_t>(s8), "Easting"), 456789.12, 1e-6);
    EXPECT_NEAR(cell(stations, static_cast<size_t>(s8), "Northing"), 4123456.78, 1e-6);
    EXPECT_EQ(rowOfPoint(shots, 6), -1);
    EXPECT_EQ(rowOfPoint(shots, 9), -1);

    auto g = Gather::instance();
    const int64_t id = shots->getInt64(r5, static_cast<size_t>(shots->column_index("ShotID", DataType::Int64)));
    capture([&] { merge->gather(g, static_cast<long>(id), true, "Shot"); });
    ASSERT_EQ(g->traceCount(), 2);
    EXPECT_EQ(g->headerDouble(0, "Trace", "Pick_User"), 123.5);
    EXPECT_EQ(g->headerDouble(0, "Station", "Easting"), 150.0);
    // The second trace of shot 5 came after the six-field "shot 9" line, so this pick also shows
    // that the ignored line did not end shot 5.
    EXPECT_EQ(g->headerDouble(1, "Trace", "Pick_User"), 130.0);

    // The table builder used without the job: append returns the new row's index, and both
    // LineNumber and PointIndex come out as 1, where the job's own import above left 0.
    ImportGLI_TC tc("Shot");
    EXPECT_EQ(tc.append(42, 1.0, 2.0, 3.0, 4.0, 5.0), 0);
    EXPECT_EQ(cell(tc.m_table, 0, "LineNumber"), 1.0);
    EXPECT_EQ(cell(tc.m_table, 0, "PointNumber"), 42.0);
    EXPECT_EQ(cell(tc.m_table, 0, "PointIndex"), 1.0);
    EXPECT_EQ(cell(tc.m_table, 0, "Uphole"), 5.0);
}

TEST(GliImport, FilesCombinedOrOnePerFile)
{
    TempDir dir;
    std::vector<std::string> files;
    for (int f = 0; f < 3; ++f) {
        const fs::path path = dir / ("f" + std::to_string(f) + ".gli");
        // All three files use shot 5 and station 7 again, so in a combined import only the
        // increment keeps their numbers apart.
        writeText(path, "shot 5 " + std::to_string(100 * f) + " 0 0 0 0\ntrace 7 150 0 0 10\n");
        files.push_back(path.string());
    }
    // Combined: file k's numbers move up by k increments and its lines are the offset.
    auto combined = gliOptions(dir.str(), "c", {files[0], files[1]}, 1);
    combined->value_putInt64("leIncrement", 1000000);
    combined->value_putDouble("leSize", 25);
    const JobRun one = runHere<GliImportJob>(combined);
    EXPECT_EQ(one.result, "") << one.out.out;
    auto merge = openMerge("c", dir.str());
    ASSERT_TRUE(merge);
    auto stations = merge->geometry_Station();
    const int64_t moved = rowOfPoint(stations, 1000007);
    ASSERT_GE(moved, 0);
    EXPECT_EQ(cell(stations, static_cast<size_t>(moved), "LineNumber"), 1000000.0);
    EXPECT_GE(rowOfPoint(stations, 7), 0);
    EXPECT_EQ(information(dir / "PickDatasets" / "gli3d_import_c")->value_get("Units", ""), "Meters");

    // One per file: children, each with its own dataset and merge; only the first reports.
    const int saved = GliImportJob::s_startPauseMs;
    // The pause is a static shared by the jobs of this process, so the old value goes back
    // straight after the run, before any check can leave the test.
    GliImportJob::s_startPauseMs = 0;
    const JobRun each = runHere<GliImportJob>(gliOptions(dir.str(), "m", files, 0));
    GliImportJob::s_startPauseMs = saved;
    EXPECT_EQ(each.result, "") << each.out.out;
    // The children's merges are numbered from 1, not from 0.
    for (int i = 1; i <= 3; ++i) {
        const std::string name = "m_" + std::to_string(i);
        EXPECT_TRUE(openMerge(name, dir.str())) << name;
        EXPECT_TRUE(information(dir / "PickDatasets" / ("gli3d_import_" + name))) << name;
    }
    int scanning = 0;
    for (const auto& e : each.ofType("Event_JobUpdate"))
        scanning += e->tree_get("JobData")->value_get("Current", "") == "Scanning file";
    EXPECT_EQ(scanning, 1);
}

// The first file is good and the second is missing: the failure must come before anything of the
// first is written, for neither dataset nor merge may be left.
TEST(GliImport, UnreadableFileLeavesNothing)
{
    TempDir dir;
    writeText(dir / "a.gli", "shot 5 100 200 10 2 0.5\ntrace 7 150 200 11 123.5\n");
    const std::vector<std::string> files = {(dir / "a.gli").string(), (dir / "missing.gli").string()};
    const JobRun run = runHere<GliImportJob>(gliOptions(dir.str(), "m", files, 1));
    EXPECT_EQ(run.result, "Failed");
    EXPECT_EQ(run.out.fileMessages(), (std::vector<std::string>{"Job/Import/gliimportjob: could not open"}));
    EXPECT_TRUE(run.commented("could not open " + files[1]));
    EXPECT_FALSE(fs::exists(dir / "PickDatasets" / "gli3d_import_m"));
    EXPECT_FALSE(fs::exists(dir / "Merges" / "m"));

    // A taken merge, a bad name: refused before anything is written.
    writeText(dir / "b.gli", "shot 5 100 200 10 2 0.5\ntrace 7 150 200 11 123.5\n");
    // This import succeeds and takes the name k, which sets up the refusal on the next line.
    EXPECT_EQ(runHere<GliImportJob>(gliOptions(dir.str(), "k", {(dir / "b.gli").string()}, 1)).result, "");
    const JobRun taken = runHere<GliImportJob>(gliOptions(dir.str(), "k", {(dir / "b.gli").string()}, 1));
    EXPECT_EQ(taken.result, "Failed");
    EXPECT_TRUE(taken.commented("merge k exists"));
    // The refused run has not left a second dataset under a versioned name either.
    EXPECT_FALSE(fs::exists(dir / "PickDatasets" / "gli3d_import_v2_k"));
    const JobRun bad = runHere<GliImportJob>(gliOptions(dir.str(), "../k", {(dir / "b.gli").string()}, 1));
    EXPECT_EQ(bad.result, "Failed");
    EXPECT_TRUE(bad.commented("bad name"));
}
