// The imaging jobs started through the built runner as the image windows start them, on small
// image projects made by the imaging fixtures, and the registry rows of the jobs that compute
// nothing here.

#include "Job/Image/Image_Gather_Import_Segy.h"
#include "Job/Image/ImageTestTomoUpdate.h"
#include "Job/Job_Launch.h"
#include "Job/SWI/SWI_ComputeDispersionCurves.h"
#include "Seismic/SegyDictionary.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include "../Imaging/ImagingFixtures.h"
#include "FileContents.h"
#include "ImageJobsFixture.h"
#include "JobTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <map>
#include <sstream>

using namespace Velmora;
using namespace ImagingTest;
using namespace QuandorTest;

namespace {


} // namespace

TEST(ImageGatherImport, RunnerWritesLookupTableAndDescription)
{
    ImageJobsFixture f;
    // 12 × 10 bins, 1 to 8 traces a bin, sorted by inline and crossline.
    std::vector<TraceSpec> traces;
    std::vector<std::pair<int, int>> bins;
    for (int i = 0; i < 12; ++i)
        for (int c = 0; c < 10; ++c) {
            const int fold = 1 + (i * 10 + c) % 8;
            for (int t = 0; t < fold; ++t) {
                TraceSpec s;
                s.inlineNumber = 100 + i;
                s.crossline = 200 + c;
                s.extra = t * 5; // angle
                s.seed = int(traces.size());
                traces.push_back(s);
            }
        }
    const std::string segy = f.root.str() + "/cig.sgy";
    writeSegy(segy, 8, traces);

    auto options = f.importOptions("G", segy, f.mapPath);
    const RunnerResult run = runRunner(options, f.reader);
    ASSERT_EQ(run.status, 0) << run.out;
    EXPECT_EQ(finishedResult(run), "(none)");

    const std::string folder = f.project->gather_path("G");
    auto table = QuandorFileSystem::singleton().table_read(folder + "/table.bin");
    ASSERT_TRUE(table);
    EXPECT_EQ(table->name(), "Lookup");
    ASSERT_EQ(table->column_count(), 4u);
    const char* order[] = {"Inline", "Crossline", "Fold", "IndexInFile"};
    for (size_t c = 0; c < 4; ++c)
        EXPECT_EQ(table->column_name(c), order[c]);
    for (size_t c = 0; c < 4; ++c)
        EXPECT_EQ(table->column_datatype(table->column_name(c)), DataType::Int64);
    // segyio's own scan of the two header words, run by run.
    const std::string script =
        "import sys, segyio\n"
        "with segyio.open(sys.argv[1], ignore_geometry=True) as f:\n"
        "    il = f.attributes(189)[:]; xl = f.attributes(193)[:]\n"
        "    rows = []\n"
        "    for t in range(f.tracecount):\n"
        "        if not rows or (rows[-1][0], rows[-1][1]) != (il[t], xl[t]):\n"
        "            rows.append([il[t], xl[t], 0, t])\n"
        "        rows[-1][2] += 1\n"
        "    for r in rows: print(*r)\n";
    int status = -1;
    const std::string expected = runProgram({"/usr/bin/python3", "-c", script, segy}, &status);
    ASSERT_EQ(status, 0) << expected;
    std::ostringstream got;
    int64_t foldSum = 0;
    for (uint64_t r = 0; r < table->row_count(); ++r) {
        got << table->getInt64(r, 0) << ' ' << table->getInt64(r, 1) << ' ' << table->getInt64(r, 2) << ' '
            << table->getInt64(r, 3) << '\n';
        foldSum += table->getInt64(r, 2);
    }
    EXPECT_EQ(got.str(), expected);
    EXPECT_EQ(table->row_count(), 120u);
    EXPECT_EQ(foldSum, int64_t(traces.size()));

    auto store = QuandorFileSystem::singleton().dataStore_read(folder + "/store.bin");
    ASSERT_TRUE(store);
    for (const char* key : {"ClassName", "Image_Name", "Name", "QuandorPath", "VolumeType", "Sample0",
                            "SampleInterval", "DictionaryFileName", "SegyFileName", "DateCreated"})
        EXPECT_TRUE(store->value_exists(key)) << key;
    EXPECT_EQ(store->value_get("Image_DataSource", ""), "Single SEGY");
    EXPECT_EQ(store->value_get("BinCount", ""), "120");
    EXPECT_TRUE(std::filesystem::exists(folder + "/grid.bin"));
}

TEST(ImageGatherImport, RunsAcrossBlocksAndRepeatedBins)
{
    struct Case {
        const char* what;
        std::vector<std::pair<int, int>> runs; // (bin key, traces) in file order
        std::vector<std::vector<int64_t>> rows;
    };
    // A file of 50 006 one-sample traces: bin 0 holds 49 998, bin 1 straddles the block boundary.
    const std::vector<Case> cases = {
        {"straddling", {{0, 49998}, {1, 6}, {2, 2}}, {{1, 1, 49998, 0}, {1, 2, 6, 49998}, {1, 3, 2, 50004}}},
        {"repeated", {{0, 2}, {1, 3}, {0, 1}}, {{1, 1, 2, 0}, {1, 2, 3, 2}, {1, 1, 1, 5}}},
        {"single", {{0, 1}}, {{1, 1, 1, 0}}},
    };
    for (const auto& c : cases) {
        ImageJobsFixture f;
        std::vector<TraceSpec> traces;
        for (const auto& [bin, n] : c.runs)
            for (int t = 0; t < n; ++t) {
                TraceSpec s;
                s.inlineNumber = 1;
                s.crossline = 1 + bin;
                traces.push_back(s);
            }
        const std::string segy = f.root.str() + "/cig.sgy";
        writeSegy(segy, 1, traces);
        const RunnerResult run = runRunner(f.importOptions("G", segy, f.mapPath), f.reader);
        ASSERT_EQ(run.status, 0) << c.what << run.out.substr(0, 4000);
        auto table = QuandorFileSystem::singleton().table_read(f.project->gather_path("G") + "/table.bin");
        ASSERT_TRUE(table) << c.what;
        std::vector<std::vector<int64_t>> rows;
        for (uint64_t r = 0; r < table->row_count(); ++r)
            rows.push_back({table->getInt64(r, 0), table->getInt64(r, 1), table->getInt64(r, 2), table->getInt64(r, 3)});
        EXPECT_EQ(rows, c.rows) << c.what;
    }
}

// A gather file that ends inside a trace: the set points into its whole traces only, and the job
// says where the file ends and what was not read, as every SEG-Y import says it.
TEST(ImageGatherImport, AFileCutInsideATraceIsSaidAndItsWholeTracesListed)
{
    ImageJobsFixture f;
    std::vector<TraceSpec> traces;
    for (int c = 0; c < 6; ++c)
        for (int t = 0; t < 2; ++t) {
            TraceSpec s;
            s.inlineNumber = 100;
            s.crossline = 200 + c;
            traces.push_back(s);
        }
    const std::string segy = f.root.str() + "/cig.sgy";
    writeSegy(segy, 8, traces);
    // 12 traces of 240 + 32 bytes; the copy ends 100 bytes into trace 8.
    std::filesystem::resize_file(segy, 3600 + 7 * 272 + 100);
    const RunnerResult run = runRunner(f.importOptions("G", segy, f.mapPath), f.reader);
    ASSERT_EQ(run.status, 0) << run.out.substr(0, 4000);
    const std::string words = segy + " is cut short: file ends inside trace 8: 100 of 272 bytes; the 7 whole traces "
                                     "before it are read, the 100 bytes of trace 8 are not";
    const auto finished = finishedUpdate(run);
    ASSERT_TRUE(finished);
    const auto comments = finished->list_get("Comments");
    EXPECT_EQ(std::count(comments.begin(), comments.end(), words), 1) << run.out.substr(0, 4000);
    auto table = QuandorFileSystem::singleton().table_read(f.project->gather_path("G") + "/table.bin");
    ASSERT_TRUE(table);
    // Crosslines 200-202 of two traces, then 203 with the one whole trace before the cut.
    std::vector<std::vector<int64_t>> rows;
    for (uint64_t r = 0; r < table->row_count(); ++r)
        rows.push_back({table->getInt64(r, 1), table->getInt64(r, 2), table->getInt64(r, 3)});
    EXPECT_EQ(rows, (std::vector<std::vector<int64_t>>{{200, 2, 0}, {201, 2, 2}, {202, 2, 4}, {203, 1, 6}}));
}

TEST(ImageGatherImport, RefusalsWriteNothing)
{
    ImageJobsFixture f;
    std::vector<TraceSpec> traces(3);
    const std::string segy = f.root.str() + "/cig.sgy";
    writeSegy(segy, 4, traces);
    const std::string junk = f.root.str() + "/junk.sgy";
    std::ofstream(junk) << "not a seg-y file";
    const std::string headersOnly = f.root.str() + "/headers.sgy";
    // A file cut short after its text and binary headers (segyio makes none without traces).
    std::filesystem::copy_file(segy, headersOnly);
    std::filesystem::resize_file(headersOnly, 3600);
    struct Case {
        std::string what, name, segy, map;
    };
    std::vector<Case> cases;
    for (const char* missing : {"Inline", "Crossline", "Angle", "Azimuth"})
        cases.push_back({std::string("map without ") + missing, "G", segy, f.writeImportMap(missing)});
    cases.push_back({"unusable file", "G", junk, f.mapPath});
    cases.push_back({"file without traces", "G", headersOnly, f.mapPath});
    cases.push_back({"missing file", "G", f.root.str() + "/none.sgy", f.mapPath});
    for (const char* name : {"", "..", "a/b"})
        cases.push_back({std::string("name ") + name, name, segy, f.mapPath});
    for (const auto& c : cases) {
        const RunnerResult run = runRunner(f.importOptions(c.name, c.segy, c.map), f.reader);
        EXPECT_EQ(run.status, 1) << c.what;
        EXPECT_EQ(finishedResult(run), "Failed") << c.what;
        EXPECT_TRUE(f.project->gather_list().empty()) << c.what;
        EXPECT_FALSE(std::filesystem::exists(f.project->m_folder + "/Gathers/G")) << c.what;
    }
}

TEST(ImageEmptyJobs, EndFailedAndTouchNothing)
{
    ImageJobsFixture f;
    struct Case {
        const char* className;
        const char* comment;
    };
    for (const Case& c : {Case{"ImageTestTomoUpdate", ImageTestTomoUpdate::NotAvailable},
                          Case{"SWI_ComputeDispersionCurves", SWI_ComputeDispersionCurves::NotAvailable}}) {
        const auto before = folderFiles(f.root.path().string());
        auto options = DataStore::instance();
        options->value_put("ClassName", c.className);
        options->value_put("QuandorPath", f.root.str());
        options->value_put("Image_Name", "P");
        const RunnerResult run = runRunner(options, f.reader);
        EXPECT_EQ(run.status, 1) << c.className;
        EXPECT_EQ(finishedResult(run), "Failed") << c.className;
        EXPECT_NE(run.out.find(c.comment), std::string::npos) << run.out;
        bool commented = false;
        for (const auto& e : eventsOfType(run.events, "Event_JobUpdate"))
            for (const auto& line : e->tree_get("JobData")->list_get("Comments"))
                commented = commented || line == c.comment;
        EXPECT_TRUE(commented) << c.className;
        EXPECT_EQ(folderFiles(f.root.path().string()), before) << c.className;
        EXPECT_FALSE(Job_Launch::classAvailable(c.className));
    }
}

TEST(JobRegistry, ClassAvailable)
{
    for (const char* name : {"Image_Gather_Import_Segy", "CreateNewImageStack", "StackCorrAnalysis", "ImageHorizonPicker"})
        EXPECT_TRUE(Job_Launch::classAvailable(name)) << name;
    EXPECT_FALSE(Job_Launch::classAvailable("NoSuchJob"));
    const std::vector<Job_Registry_Row> test = {{"Pending", "pending", nullptr},
                                                {"Empty", "empty", [] { return std::unique_ptr<Job_Base>(new ImageTestTomoUpdate(true)); }, false},
                                                {"Real", "real", [] { return std::unique_ptr<Job_Base>(new ImageTestTomoUpdate(true)); }}};
    EXPECT_FALSE(Job_Launch::classAvailable("Pending", test));
    EXPECT_FALSE(Job_Launch::classAvailable("Empty", test));
    EXPECT_TRUE(Job_Launch::classAvailable("Real", test));
    Job_Launch::classAvailable_setHook([](const std::string& name) { return name == "NoSuchJob"; });
    EXPECT_TRUE(Job_Launch::classAvailable("NoSuchJob"));
    EXPECT_FALSE(Job_Launch::classAvailable("Image_Gather_Import_Segy"));
    Job_Launch::classAvailable_setHook({});
    EXPECT_TRUE(Job_Launch::classAvailable("Image_Gather_Import_Segy"));
}
