// The dx/dy sort of a merge's datasets: sizes and names, the offset window, the fold per bin
// against an independent histogram, several connections, and the connections left unsorted.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Job/DxDySort.h"
#include "Job/OffsetWindow.h"
#include "Seismic/DXDY_Sort.h"
#include "Seismic/DeltaX_DeltaY_Sort_Map.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Project/QuandorAppData.h"

#include "JobMergeFixture.h"
#include "JobRunHere.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// Runs the dx/dy sort job on small merges made by JobMerge and checks the folders it writes, the
// events it sends and what it leaves on the scratch disk. Every test passes the merge root to the
// job through a store of options and reads the outcome from the finished run or from disk. The
// scratch listing is taken after the merge is made and before the job runs, so a later difference
// can only come from the run. Fold counts are compared with numpy's, not with the program's own
// binning. Failures are covered by a lost dataset, a changing sample count and a merge that cannot
// be read.
std::shared_ptr<DataStore> sortOptions(const std::string& root)
{
    auto o = DataStore::instance();
    o->value_put("Merge_Name", "M");
    o->value_put("QuandorPath", root);
    return o;
}

// A set, because directory order is unspecified and two listings must compare equal by content
// alone. The error_code form gives an empty range for a folder that cannot be opened, so a missing
// scratch folder counts as an empty one instead of throwing.
std::set<std::string> scratch()
{
    std::set<std::string> names;
    const fs::path folder = fs::path(QuandorAppData::singleton().m_quandorPath) / "ScratchDisk";
    std::error_code error;
    for (const auto& e : fs::directory_iterator(folder, error))
        names.insert(e.path().filename().string());
    return names;
}

} // namespace

TEST(DxDySort, SizesNamesAndTheOffsetWindow)
{
    EXPECT_EQ(DxDySort::sortName(20000, 100), "Offset_20000_BinSize_100");

    JobMerge f(3, 4, 10);
    const auto before = scratch();
    // Neither size is given here, so the folder name below shows the defaults: bins of 100 and a
    // largest offset of 20000.
    auto defaults = sortOptions(f.root);
    const JobRun run = runHere<DxDySort>(defaults);
    EXPECT_EQ(run.result, "") << run.out.out;
    EXPECT_TRUE(fs::exists(f.root + "/Datasets/A/DX_DY_Sorts/binsize_100____offset_20000/description")) << run.out.out;
    EXPECT_EQ(scratch(), before);
    const auto events = run.ofType("Event_DXDYCreated");
    ASSERT_EQ(events.size(), 1u);
    EXPECT_EQ(events[0]->value_get("Merge_Name", ""), "M");

    // Both sizes lie outside their limits and are drawn in, not refused: a bin of 1 becomes 2 and
    // an offset of 5000000 becomes 2000000, as the folder name shows.
    auto clamped = sortOptions(f.root);
    clamped->value_putDouble("leBinSize", 1);
    clamped->value_putDouble("lemaxOff", 5000000);
    EXPECT_EQ(runHere<DxDySort>(clamped).result, "");
    EXPECT_TRUE(fs::exists(f.root + "/Datasets/A/DX_DY_Sorts/binsize_2____offset_2000000/description"));

    // A trace exactly at the largest offset stays; one 0.01 beyond goes.
    auto g = Gather::instance();
    auto& d = *g->m_dictionary;
    const int32_t sx = d.index("Shot", "Easting", DataType::Float64), sy = d.index("Shot", "Northing", DataType::Float64);
    const int32_t rx = d.index("Station", "Easting", DataType::Float64), ry = d.index("Station", "Northing", DataType::Float64);
    // The shot is at the origin and the station at (x, 400), so x = 300 gives an offset of exactly
    // 500, 300.01 gives about 500.006 and 0 gives 400.
    for (double x : {300.0, 300.01, 0.0}) {
        auto t = g->appendTrace();
        t->putHeader_Double(sx, 0);
        t->putHeader_Double(sy, 0);
        t->putHeader_Double(rx, x);
        t->putHeader_Double(ry, 400);
    }
    g->computeOffsetAndAzimuth(false);
    keepOffsetWindow(g, 0, 500);
    // The middle trace is the one removed; the third moves up to index 1 and the order of the rest
    // is kept.
    ASSERT_EQ(g->traceCount(), 2);
    EXPECT_EQ(g->headerDouble(0, "Station", "Easting"), 300.0);
    EXPECT_EQ(g->headerDouble(1, "Station", "Easting"), 0.0);
}

TEST(DxDySort, FoldPerBinMatchesAHistogram)
{
    // Shot s at (100 + 200 s, 200), its trace i at station 1 + s + i at (30 (1 + s + i), 10):
    // with bins of 25 no integer offset component lies on a bin edge.
    JobMerge f(6, 5, 8);
    auto o = sortOptions(f.root);
    o->value_putDouble("leBinSize", 25);
    const JobRun run = runHere<DxDySort>(o);
    ASSERT_EQ(run.result, "") << run.out.out;
    DXDY_Sort sort(f.root + "/Datasets/A/DX_DY_Sorts/binsize_25____offset_20000", false);
    ASSERT_TRUE(sort.m_foldMap);
    std::ostringstream fold;
    // The result is compared as text, so the bins must come out by first and then second number,
    // the order of the two loops in the script below.
    for (const auto& [bin, count] : sort.m_foldMap->m_map)
        fold << bin.first << " " << bin.second << " " << count << "\n";

    // Station minus shot for all 30 traces. The first is 30 - 100 = -70 and 10 - 200 = -190; with
    // bins centred on multiples of 25 it falls in bin (-3, -8), which spans -87.5 to -62.5 and
    // -212.5 to -187.5.
    std::ostringstream offsets;
    for (int s = 0; s < 6; ++s)
        for (int i = 0; i < 5; ++i)
            offsets << 30.0 * (1 + s + i) - (100.0 + 200.0 * s) << " " << 10.0 - 200.0 << "\n";
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c",
                                        "import sys, numpy\n"
                                        "d = numpy.loadtxt(sys.stdin).reshape(-1, 2)\n"
                                        "b = 25.0\n"
                                        "lo = numpy.floor(d.min(0) / b) - 1; hi = numpy.ceil(d.max(0) / b) + 1\n"
                                        "ex = (numpy.arange(lo[0], hi[0] + 2) - 0.5) * b\n"
                                        "ey = (numpy.arange(lo[1], hi[1] + 2) - 0.5) * b\n"
                                        "h, _, _ = numpy.histogram2d(d[:, 0], d[:, 1], bins=[ex, ey])\n"
                                        "for i in range(h.shape[0]):\n"
                                        "  for j in range(h.shape[1]):\n"
                                        "    if h[i, j]: print(int(lo[0] + i), int(lo[1] + j), int(h[i, j]))\n"},
                                       &status, offsets.str());
    ASSERT_EQ(status, 0) << out;
    EXPECT_EQ(fold.str(), out);
}

TEST(DxDySort, ThreeConnectionsAndTheOnesLeftUnsorted)
{
    JobMerge f(3, 4, 10, nullptr, 3);
    const auto before = scratch();
    const JobRun run = runHere<DxDySort>(sortOptions(f.root));
    EXPECT_EQ(run.result, "") << run.out.out;
    for (const char* dataset : {"A", "B", "C"})
        EXPECT_TRUE(fs::exists(f.root + "/Datasets/" + dataset + "/DX_DY_Sorts/binsize_100____offset_20000/description"))
            << dataset;
    // The line break in the searched text ends the number, so a longer index that merely starts
    // with the same digit would not match.
    for (int index = 0; index < 3; ++index)
        EXPECT_NE(run.out.out.find("JobIndex " + std::to_string(index) + "\n"), std::string::npos) << index;
    // Only the first child reports progress: its one line for its three gathers.
    EXPECT_EQ(run.out.linesStartingWith("DxDySort::run_thread()  totalInRange "), 1) << run.out.out;
    EXPECT_EQ(scratch(), before);

    // Dataset B gone: A and C sorted again, the event sent, the job failed naming connection 1.
    fs::rename(f.root + "/Datasets/B", f.root + "/Datasets/B_gone");
    // The first run's sorts are still in A and C, so this run also covers sorting over an existing
    // result.
    const JobRun missing = runHere<DxDySort>(sortOptions(f.root));
    EXPECT_EQ(missing.result, "Failed");
    // Connections count from 0, so B, the second of the three datasets, is connection 1.
    EXPECT_TRUE(missing.commented("connection 1 not sorted")) << missing.out.out;
    EXPECT_EQ(missing.ofType("Event_DXDYCreated").size(), 1u);
    EXPECT_EQ(scratch(), before);
}

TEST(DxDySort, ChangingSampleCountRefusesTheConnection)
{
    // Shot index 2 has 30 samples and the others 20, so the first two gathers agree and the third,
    // gather 2, is the one named in the refusal.
    JobMerge f(4, 3, 20, [](int s) { return s == 2 ? 30 : 20; });
    const auto before = scratch();
    EventReader reader;
    ASSERT_TRUE(reader.m_bound);
    auto o = sortOptions(f.root);
    o->value_put("ClassName", "DxDySort");
    const RunnerResult run = runRunner(o, reader);
    EXPECT_EQ(run.status, 1) << run.out;
    // The refusal travels in the comments of the last event, and the output must hold no "MESSAGE:
    // " text.
    EXPECT_EQ(run.out.find("MESSAGE: "), std::string::npos) << run.out;
    const auto types = eventTypes(run.events);
    EXPECT_NE(std::find(types.begin(), types.end(), "Event_DXDYCreated"), types.end());
    ASSERT_FALSE(run.events.empty());
    const auto last = run.events.back();
    ASSERT_TRUE(last);
    const auto comments = last->tree_get("JobData")->list_get("Comments");
    ASSERT_EQ(comments.size(), 1u);
    EXPECT_NE(comments[0].find("connection 0 not sorted: gather 2 changes the sample count"), std::string::npos)
        << comments[0];
    EXPECT_FALSE(fs::exists(f.root + "/Datasets/A/DX_DY_Sorts/binsize_100____offset_20000/description"));
    EXPECT_EQ(scratch(), before);

    // A merge without a readable description: failed, no event.
    auto none = sortOptions(f.root);
    none->value_put("Merge_Name", "Nothing");
    const JobRun missing = runHere<DxDySort>(none);
    EXPECT_EQ(missing.result, "Failed");
    EXPECT_TRUE(missing.ofType("Event_DXDYCreated").empty());
}
