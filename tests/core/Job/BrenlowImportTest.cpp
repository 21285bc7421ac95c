// Brenlow projects imported into datasets with their merges: order, polygon selection,
// progress, versioned folders and the refusals.

#include "Job/Import/BrenlowDirectImport.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Tools_Strings.h"

#include "BrenlowProjectFolder.h"
#include "JobRunHere.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Shots s = 1..shots at x 100 s, each recorded by receivers 100 and 101 (x 0 and 10000):
// grouped by shot, not by receiver. Or, byStation, every receiver recorded once per shot in
// receiver order.
void project(BrenlowFolder& f, int shots, bool byStation)
{
    // The order of these rows is what the import judges the sort by, so both branches hold the
    // same shot and receiver pairs and the same times, and differ in nesting alone.
    std::vector<BrenlowRow> rows;
    if (byStation) {
        for (int r = 100; r <= 101; ++r)
            for (int s = 1; s <= shots; ++s)
                rows.push_back({s, r, 10.0f + static_cast<float>(s)});
    } else {
        for (int s = 1; s <= shots; ++s)
            for (int r = 100; r <= 101; ++r)
                rows.push_back({s, r, 10.0f + static_cast<float>(s)});
    }
    // The header carries the row count, so the rows must be complete before it is written.
    f.header(static_cast<int64_t>(rows.size()));
    f.rows(rows);
    std::string shotCsv = "ShotID,Easting,Northing,Elevation\n";
    // Shot s stands at x = 100 s and y 0, so shot 3 is at 300 and shot 4 at 400. The polygon test
    // depends on that spacing.
    for (int s = 1; s <= shots; ++s)
        shotCsv += std::to_string(s) + "," + std::to_string(100 * s) + ",0,10\n";
    writeText(f.V + "/CSV/SHOT.csv", shotCsv);
    writeText(f.V + "/CSV/RECEIVER.csv", "ReceiverID,Easting,Northing,Elevation\n100,0,0,5\n101,10000,0,6\n");
}

// The poly argument selects how the polygon is applied. Its default 0 imports everything, even
// when the project has a polygon.
std::shared_ptr<DataStore> importOptions(const BrenlowFolder& f, const std::string& root, const std::string& merge,
                                         int poly = 0)
{
    auto o = DataStore::instance();
    o->value_put("m_lumbra_home", f.home.str());
    o->value_put("m_cmbQuandorData", root);
    o->value_put("brenlow_project", f.project);
    o->value_put("version", "V1");
    o->value_putInt32("poly", poly);
    o->value_put("quandor_project", merge);
    return o;
}

// Gives -1 both for a dataset that is not there and for one without a count, so a comparison fails
// with a readable value instead of using a null pointer.
int64_t traceCount(const fs::path& dataset)
{
    auto info = information(dataset);
    return info ? info->value_getInt64("TraceCount", -1) : -1;
}

} // namespace

// 250 shots with two receivers make 250 gathers and 500 traces, enough to pass several steps of
// the progress report and of the printed gather lines.
TEST(BrenlowImport, PickProjectWithProgressAndVersions)
{
    TempDir root;
    BrenlowFolder f("Line7");
    project(f, 250, false);
    std::vector<std::string> details;
    const JobRun run = runHere<BrenlowDirectImport_Picks>(importOptions(f, root.str(), "m"),
                                                          [&](BrenlowDirectImport_Picks& job) { details = job.m_details; });
    EXPECT_EQ(run.result, "") << run.out.out;
    EXPECT_EQ(traceCount(root / "PickDatasets" / "brenlow_import_Line7"), 500);
    ASSERT_EQ(run.ofType("Event_MergeCreated").size(), 1u);
    EXPECT_EQ(details, (std::vector<std::string>{"Shot sort", "Project OK", "num_gathers:    250"}));
    std::vector<std::string> expected = {"0"}; // the job name sets it first
    // A percentage is expected at every 20th gather: gather 20 of 250 gives 8, and the last one,
    // gather 240, gives 96.
    for (int i = 0; i < 250; i += 20)
        expected.push_back(Tools_Strings::toStr(i * 100.0 / 250.0, 6));
    std::vector<std::string> percents = run.percents();
    // Without the finishing status's "100".
    percents.pop_back();
    // Compared as sets, so neither the order of the reports nor a value sent twice matters, but a
    // missing or extra value does.
    EXPECT_EQ(std::set<std::string>(percents.begin(), percents.end()), std::set<std::string>(expected.begin(), expected.end()));
    // The line is printed for every 100th gather, which gives 0, 100 and 200 out of 250.
    EXPECT_EQ(run.out.linesStartingWith("BrenlowDirectImport_Picks::run() gather "), 3) << run.out.out;
    for (const char* at : {" gather 0 ", " gather 100 ", " gather 200 "})
        EXPECT_NE(run.out.out.find(at), std::string::npos) << at;
    // The destructor's line is in the captured output, so the job has been destroyed by the time
    // runHere returns.
    EXPECT_TRUE(run.out.printed("BrenlowDirectImport_Picks::~BrenlowDirectImport_Picks()"));

    // The same project under another merge name: the next versioned folder.
    const JobRun again = runHere<BrenlowDirectImport_Picks>(importOptions(f, root.str(), "m2"));
    EXPECT_EQ(again.result, "") << again.out.out;
    EXPECT_EQ(traceCount(root / "PickDatasets" / "brenlow_import_v2_Line7"), 500);
}

// Uses one station-ordered project of 6 shots and 2 receivers, first with samples and then five
// times as picks with different polygon settings.
TEST(BrenlowImport, StationOrderSamplesAndPolygonSelection)
{
    TempDir root;
    BrenlowFolder f("Line8");
    project(f, 6, true);
    // The sample file gets 12 traces to match the 12 pick rows, 6 shots for each of 2 receivers.
    writeBytes(f.P + "/Data/Line8_data.sgy_wcf", brenlowFile(12, false));
    std::vector<std::string> details;
    const JobRun run = runHere<BrenlowDirectImport_Seismic>(importOptions(f, root.str(), "s"),
                                                            [&](BrenlowDirectImport_Seismic& job) { details = job.m_details; });
    EXPECT_EQ(run.result, "") << run.out.out;
    ASSERT_FALSE(details.empty());
    EXPECT_EQ(details[0], "Station sort");
    EXPECT_EQ(traceCount(root / "SeismicDatasets" / "brenlow_import_Line8"), 12);
    auto info = information(root / "SeismicDatasets" / "brenlow_import_Line8");
    ASSERT_TRUE(info);
    EXPECT_EQ(info->value_get("Order", ""), "Station");

    // The polygon holds shots 1..3 (x 100..300) and receiver 100 (x 0).
    struct Case {
        std::vector<double> polygon;
        int poly;
        int64_t traces;
    };
    // Corners as x, y pairs: x from -50 to 350 and y from -50 to 50. Shots 4 to 6, at 400 to 600,
    // and receiver 101, at 10000, fall outside.
    const std::vector<double> box = {-50, -50, 350, -50, 350, 50, -50, 50};
    int k = 0;
    // Two points enclose nothing, so the first case keeps all 12 traces. With the box, mode 0
    // keeps 12 as well. Modes 1 and 2 give 6, which is 3 shots by 2 receivers or 6 shots by 1
    // receiver, and mode 3 applies both limits for 3 by 1.
    for (const Case& c : {Case{{-50, -50, 350, 50}, 3, 12}, Case{box, 0, 12}, Case{box, 1, 6}, Case{box, 2, 6}, Case{box, 3, 3}}) {
        f.polygon(c.polygon);
        const std::string merge = "p" + std::to_string(k++);
        const JobRun picked = runHere<BrenlowDirectImport_Picks>(importOptions(f, root.str(), merge, c.poly));
        EXPECT_EQ(picked.result, "") << picked.out.out;
        // k was already raised above, so it counts runs from 1: the first folder has no version
        // and the later ones are v2 to v5. The seismic dataset lies under another parent and takes
        // no number here.
        const std::string folder = k == 1 ? "brenlow_import_Line8" : "brenlow_import_v" + std::to_string(k) + "_Line8";
        EXPECT_EQ(traceCount(root / "PickDatasets" / folder), c.traces) << merge;
    }
}

TEST(BrenlowImport, RefusalsWriteNothing)
{
    TempDir root;
    BrenlowFolder f("Line9");
    project(f, 3, false);
    // This import must succeed, as it creates the merge that the "taken" case runs into.
    EXPECT_EQ(runHere<BrenlowDirectImport_Picks>(importOptions(f, root.str(), "taken")).result, "");
    struct Case {
        std::string project, merge, comment;
    };
    for (const Case& c : {Case{"Nowhere", "a", "did not open"}, Case{"Line9", "taken", "merge taken exists"},
                          Case{"../Line9", "b", "bad name"}, Case{"Line9", "../b", "bad name"}}) {
        auto o = importOptions(f, root.str(), c.merge);
        // Overwrites the project name set by importOptions, which is how a name without a folder,
        // or one that climbs out with "../", reaches the job.
        o->value_put("brenlow_project", c.project);
        const JobRun run = runHere<BrenlowDirectImport_Picks>(o);
        EXPECT_EQ(run.result, "Failed") << c.comment;
        EXPECT_TRUE(run.commented(c.comment)) << run.out.out;
        EXPECT_TRUE(run.ofType("Event_MergeCreated").empty());
    }
    // Line9 already has its unversioned folder from the first import, so a refused run that still
    // wrote something would show up as v2.
    EXPECT_FALSE(fs::exists(root / "PickDatasets" / "brenlow_import_v2_Line9"));
    EXPECT_FALSE(fs::exists(root / "PickDatasets" / "brenlow_import_Nowhere"));
    EXPECT_FALSE(fs::exists(root / "SeismicDatasets"));
    EXPECT_FALSE(fs::exists(root / "Merges" / "a"));
}
