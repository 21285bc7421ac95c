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
#include "SaveKillPoints.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <map>
#include <set>
#include <sstream>

#include <sys/resource.h>

using namespace Velmora;
using namespace ImagingTest;
using namespace QuandorTest;

namespace {

// Bins of one inline (100) and consecutive crosslines from 200, fold traces each, in file order.
std::vector<TraceSpec> oneInline(int bins, int fold)
{
    std::vector<TraceSpec> traces;
    for (int c = 0; c < bins; ++c)
        for (int t = 0; t < fold; ++t) {
            TraceSpec s;
            s.inlineNumber = 100;
            s.crossline = 200 + c;
            traces.push_back(s);
        }
    return traces;
}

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
    const std::string segy = f.root.str() + "/cig.sgy";
    writeSegy(segy, 8, oneInline(6, 2));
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

namespace {

// Gather set "G" of project "P" imported from a first file (four bins of two traces), and a
// second file of 40 × 30 other bins of one or two traces each, whose import replaces it: the
// rows that replacement must give (inline, crossline, fold, index of the first trace), by
// construction.
struct GatherReplacement {
    ImageJobsFixture f;
    std::string second;
    std::map<std::string, std::string> before;
    std::vector<std::vector<int64_t>> rows;

    GatherReplacement()
    {
        importGathers(f, "G", 8, oneInline(4, 2));
        std::vector<TraceSpec> traces;
        for (int i = 0; i < 40; ++i)
            for (int c = 0; c < 30; ++c) {
                const int fold = 1 + (i + c) % 2;
                rows.push_back({101 + i, 201 + c, fold, int64_t(traces.size())});
                for (int t = 0; t < fold; ++t) {
                    TraceSpec s;
                    s.inlineNumber = 101 + i;
                    s.crossline = 201 + c;
                    traces.push_back(s);
                }
            }
        second = f.root.str() + "/second.sgy";
        writeSegy(second, 4, traces);
        before = folderFiles(set());
    }
    std::string gathers() const { return f.project->m_folder + "/Gathers"; }
    std::string set() const { return gathers() + "/G"; }
    // The replacement's run in this process, as the runner runs it.
    void replace(Image_Gather_Import_Segy& job) { job.execute(f.importOptions("G", second, f.mapPath)); }
    std::vector<std::vector<int64_t>> stored() const
    {
        std::vector<std::vector<int64_t>> got;
        auto table = QuandorFileSystem::singleton().table_read(set() + "/table.bin");
        for (uint64_t r = 0; table && r < table->row_count(); ++r)
            got.push_back({table->getInt64(r, 0), table->getInt64(r, 1), table->getInt64(r, 2), table->getInt64(r, 3)});
        return got;
    }
};

} // namespace

// A replacement of a gather set killed at any flush of its files (a kill -9, a power cut): the
// set of that name is the earlier one, byte for byte, until the new one is put in place whole;
// the next opening of the project removes what the killed run left beside the sets.
TEST(ImageGatherImport, AReplacementKilledAtAnyFlushLeavesTheSetThatStoodThere)
{
    GatherReplacement r;
    ASSERT_EQ(r.before.size(), 3u);
    long k = 1;
    for (; saveKilledAt(SaveKillAt::FileFlush, k, [&] {
             Image_Gather_Import_Segy job(true);
             r.replace(job);
             if (job.status_Get("Result") == "Failed")
                 std::_Exit(1);
         });
         ++k) {
        SCOPED_TRACE("killed after flush " + std::to_string(k));
        ASSERT_EQ(changedPaths(r.before, folderFiles(r.set())), std::vector<std::string>{});
        std::shared_ptr<Project_Image> opened;
        capture([&] { opened = Project_Image::instance(r.f.root.str(), "P"); });
        ASSERT_EQ(opened->gather_list(), std::vector<std::string>{"G"});
        ASSERT_EQ(folderEntries(r.gathers()), std::set<std::string>{"G/"});
    }
    // The grid, the table, the store and the folder are each flushed before the set is put in place.
    EXPECT_GT(k, 4);
    EXPECT_EQ(r.stored(), r.rows);
    auto store = QuandorFileSystem::singleton().dataStore_read(r.set() + "/store.bin");
    EXPECT_EQ(store->value_get("BinCount", ""), "1200");
    EXPECT_EQ(store->value_get("SegyFileName", ""), r.second);
    EXPECT_EQ(folderEntries(r.gathers()), std::set<std::string>{"G/"});
}

// A replacement whose table the system refuses to write (a file size limit below its size, at
// the largest of the earlier set's files): the job fails saying which file and why and that the
// set that stood there is kept, and that set is byte for byte what it was, with nothing beside it.
TEST(ImageGatherImport, AFileSizeLimitLeavesTheSetThatStoodThereAndSaysWhy)
{
    GatherReplacement r;
    rlim_t limit = 0;
    for (const auto& [file, bytes] : r.before)
        limit = std::max<rlim_t>(limit, bytes.size());
    SteppedChild child([&](const SteppedChild::Side& side) {
        std::signal(SIGXFSZ, SIG_IGN);
        const rlimit small{limit, limit};
        ::setrlimit(RLIMIT_FSIZE, &small);
        Image_Gather_Import_Segy job(true);
        r.replace(job);
        side.sayLine(job.status_Get("Result"));
        const auto comments = job.status_CommentsNoWait();
        side.sayLine(comments.empty() ? std::string() : comments.back());
        return 0;
    });
    const std::string result = child.nextLine();
    const std::string said = child.nextLine();
    EXPECT_EQ(child.wait(), 0);
    EXPECT_EQ(result, "Failed");
    const std::string start = "The gather set G was not imported: cannot write " + r.gathers() + "/.G.tmp";
    const std::string end = "/table.bin: File too large; the gather set G that stood there is kept";
    EXPECT_EQ(said.rfind(start, 0), 0u) << said;
    EXPECT_TRUE(said.size() > end.size() && said.compare(said.size() - end.size(), end.size(), end) == 0) << said;
    EXPECT_EQ(changedPaths(r.before, folderFiles(r.set())), std::vector<std::string>{});
    EXPECT_EQ(folderEntries(r.gathers()), std::set<std::string>{"G/"});

    // Without the limit the same replacement lands.
    Image_Gather_Import_Segy job(true);
    capture([&] { r.replace(job); });
    EXPECT_NE(job.status_Get("Result"), "Failed");
    EXPECT_EQ(r.stored(), r.rows);
    // The table that met the limit was larger than it; the grid and the store were not.
    EXPECT_GT(std::filesystem::file_size(r.set() + "/table.bin"), limit);
    EXPECT_LE(std::filesystem::file_size(r.set() + "/grid.bin"), limit);
    EXPECT_LE(std::filesystem::file_size(r.set() + "/store.bin"), limit);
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
