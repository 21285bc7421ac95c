/*
 * Tests how Segy finds runs of traces that share a shot, a station or a pair of header words, and
 * how it counts traces into geometry tables on the way. Small SEG-Y files are generated in a
 * temporary directory, so the expected run starts and counts follow from the formula that gave
 * each trace its header words. Most tests go through scan(), which writes the file, opens it,
 * prepares the sort and runs it; the resulting flags, lists and tables are then read straight from
 * the Segy members. The expected numbers for larger files depend on the scan working in blocks of
 * 20000 traces. The two-header scan is a separate path with its own read size and its own result
 * list.
 */
#include "Seismic/Segy.h"

#include "Capture.h"
#include "SegyTestFiles.h"
#include "TestSupport.h"

#include "Seismic/SegyDictionary.h"
#include "Shared/Base/Errors.h"
#include "Seismic/GeometryExtraction.h"
#include "Shared/Tables/Table.h"

#include <gtest/gtest.h>

#include <thread>

#include <unistd.h>

using namespace Velmora;
using QuandorTest::defaultMap;
using QuandorTest::SegyFixture;

namespace {

// Header-only traces whose shot and station words come from the given functions.
SegyFixture headerOnly(int traces, std::function<int(int)> shot, std::function<int(int)> station)
{
    return QuandorTest::stationFile(traces, 0, shot, station, 7, 0);
}

// Opens the file before preparing, and prepares before sorting, since the sort works on the state
// those calls leave in the returned object. The file stays in dir under the given name, so reusing
// a name within one test overwrites the earlier file. Console output is handed over only when
// printed is given.
std::shared_ptr<Segy> scan(const QuandorTest::TempDir& dir, const SegyFixture& f, const std::string& name,
                           std::string* printed = nullptr)
{
    const std::string path = (dir / name).string();
    f.write(path);
    auto segy = Segy::instance();
    segy->setFileName(path);
    // A non-fatal check, because gtest's ASSERT macros work only in functions that return void.
    EXPECT_TRUE(segy->fileOkay());
    const auto c = QuandorTest::capture([&] {
        segy->generate_sort_information_prep(true, defaultMap(), true);
        segy->generate_sort_information();
    });
    if (printed)
        *printed = c.out;
    return segy;
}

// Adds up the trace counts of the table rows, which gives the number of traces the extractor was
// fed, however they are spread over rows. Seven shot rows that together hold 20000 traces give
// 20000. The table must have a Fold column, because the index is used without a check.
int64_t foldSum(const std::shared_ptr<GeometryExtraction>& g)
{
    const auto fold = static_cast<size_t>(g->m_table->column_indexIfValid("Fold", -1));
    int64_t sum = 0;
    for (uint64_t r = 0; r < g->m_table->row_count(); ++r)
        sum += g->m_table->getInt64(r, fold);
    return sum;
}

// Flattens a table column by column, each name followed by its cells as text, so that two tables
// can be compared with one EXPECT_EQ. Two columns of three rows give 2 * (1 + 3) = 8 strings.
std::vector<std::string> tableCells(const std::shared_ptr<Table>& table)
{
    std::vector<std::string> cells;
    for (size_t c = 0; c < table->column_count(); ++c) {
        cells.push_back(table->column_name(c));
        for (uint64_t r = 0; r < table->row_count(); ++r)
            cells.push_back(table->getString(r, c));
    }
    return cells;
}

} // namespace

TEST(SegySortScan, EnsembleOrders)
{
    QuandorTest::TempDir dir;
    // Flag and list are separate results. A broken order leaves the list empty, while an order
    // that holds with too few traces per ensemble keeps its list and only clears the flag, as
    // "tens" expects for shots and "both" for stations. shotStart and shotCount hold just the
    // first entries, and stationEnsembles is the full length of the station lists.
    struct Case {
        std::string name;
        int traces;
        std::function<int(int)> shot;
        std::function<int(int)> station;
        bool shotSorted;
        std::vector<int64_t> shotStart;
        std::vector<int64_t> shotCount;
        bool stationSorted;
        size_t stationEnsembles;
    };
    const std::vector<Case> cases{
        // A, B, A: the shot order breaks at the second A; stations repeat at once
        {"aba", 36, [](int t) { return t < 12 ? 1 : (t < 24 ? 2 : 1); }, [](int t) { return t % 12; }, false, {}, {},
         false, 0},
        // 100 shots of 10: the order holds but 1000 / 100 is not above 10
        {"tens", 1000, [](int t) { return t / 10; }, [](int t) { return t % 10; }, false,
         {0, 10, 20}, {10, 10, 10}, false, 0},
        // 100 shots of 11: shot-sorted
        {"elevens", 1100, [](int t) { return t / 11; }, [](int t) { return t % 11; }, true, {0, 11, 22}, {11, 11, 11},
         false, 0},
        // every trace its own station, stations never repeat, shots of 12: both orders hold
        {"both", 120, [](int t) { return t / 12; }, [](int t) { return t; }, true, {0, 12, 24}, {12, 12, 12}, false,
         120},
        // one station for all traces in runs: station-sorted, shots broken
        {"stations", 60, [](int t) { return t % 3; }, [](int t) { return t / 20; }, false, {}, {}, true, 3},
    };
    for (const auto& c : cases) {
        auto segy = scan(dir, headerOnly(c.traces, c.shot, c.station), c.name + ".sgy");
        EXPECT_EQ(segy->m_shotSorted, c.shotSorted) << c.name;
        EXPECT_EQ(segy->m_stationSorted, c.stationSorted) << c.name;
        // Only the leading entries are compared: 100 shots are checked through their first three.
        // A list shorter than the expectation still fails, because the shortened copy then differs
        // in size. An empty expectation compares nothing here.
        const size_t prefix = std::min<size_t>(c.shotStart.size(), segy->m_shotStart.size());
        EXPECT_EQ(std::vector<int64_t>(segy->m_shotStart.begin(), segy->m_shotStart.begin() + prefix), c.shotStart) << c.name;
        EXPECT_EQ(std::vector<int64_t>(segy->m_shotTraceCount.begin(), segy->m_shotTraceCount.begin() + prefix),
                  c.shotCount) << c.name;
        EXPECT_EQ(segy->m_shotStart.size(), segy->m_shotTraceCount.size());
        // A broken order leaves no ensembles to add up. Otherwise the counts must cover the file
        // without gap or overlap, for example 100 * 11 = 1100.
        if (!segy->m_shotStart.empty()) {
            int64_t total = 0;
            for (auto n : segy->m_shotTraceCount)
                total += n;
            EXPECT_EQ(total, c.traces) << c.name;
        }
        EXPECT_EQ(segy->m_stationStart.size(), c.stationEnsembles) << c.name;
        EXPECT_EQ(segy->m_stationTraceCount.size(), c.stationEnsembles) << c.name;
        // the extractors saw every trace
        EXPECT_EQ(foldSum(segy->m_shotGeometry), c.traces) << c.name;
        EXPECT_EQ(foldSum(segy->m_stationGeometry), c.traces) << c.name;
        EXPECT_EQ(segy->m_blockBuffer, nullptr);
    }
}

// Shot 2 covers traces 10000 to 20009 and so crosses the block end at 20000. It must come out as
// one ensemble of 10010 traces, not as 10000 and 10 with an extra start at 20000. The station
// order breaks at trace 5000, where station 0 returns.
TEST(SegySortScan, EnsembleAcrossBlockBoundaryIsOne)
{
    QuandorTest::TempDir dir;
    auto segy = scan(dir, headerOnly(20030, [](int t) { return t < 10000 ? 1 : (t < 20010 ? 2 : 3); },
                                     [](int t) { return t % 5000; }),
                     "straddle.sgy");
    EXPECT_EQ(segy->m_shotStart, (std::vector<int64_t>{0, 10000, 20010}));
    EXPECT_EQ(segy->m_shotTraceCount, (std::vector<int64_t>{10000, 10010, 20}));
    EXPECT_TRUE(segy->m_shotSorted);
    EXPECT_FALSE(segy->m_stationSorted);
}

TEST(SegySortScan, BothOrdersBrokenInFirstBlockStopsTheScan)
{
    QuandorTest::TempDir dir;
    // Traces past the first block carry shots never seen before: rows for them would show a second block read.
    std::string printed;
    auto segy = scan(dir, headerOnly(100000, [](int t) { return t < 20000 ? t % 7 : 100 + t / 20000; },
                                     [](int t) { return t % 5; }),
                     "unsorted.sgy", &printed);
    EXPECT_FALSE(segy->m_shotSorted);
    EXPECT_FALSE(segy->m_stationSorted);
    EXPECT_TRUE(segy->m_shotStart.empty());
    EXPECT_TRUE(segy->m_stationStart.empty());
    EXPECT_NE(printed.find("Segy::generate_sort_information UNSORTED " + (dir / "unsorted.sgy").string() + "\n"),
              std::string::npos);
    // Shots 0 to 6 come from the first 20000 traces; a second block would add a row for shot 101.
    EXPECT_EQ(segy->m_shotGeometry->m_table->row_count(), 7u);
    // Both orders are broken within the first eight traces, station 0 returning at trace 5 and
    // shot 0 at trace 7, yet the whole block still reaches the extractors.
    EXPECT_EQ(foldSum(segy->m_shotGeometry), 20000);
    EXPECT_EQ(foldSum(segy->m_stationGeometry), 20000);
}

// A file cut after it was opened: the blocks it still holds are scanned (the scan reads each in
// pieces); the block it no longer holds whole fails as one read, adds no geometry and leaves
// no lists.
TEST(SegySortScan, BlockCutAfterOpeningFailsWhole)
{
    QuandorTest::TempDir dir;
    // The uncut file would be in shot order, with 2000 shots of 25 traces, so the empty shot list
    // below is the result of the failed read and not of the header values.
    const auto f = headerOnly(50000, [](int t) { return t / 25; }, [](int t) { return t % 25; });
    ASSERT_LT(Segy::SortBlockBytes / f.bytesPerTrace(), Segy::SortBlockTraces); // several pieces a block
    struct Cut {
        int64_t traces;     // whole traces left
        int64_t foldOfShots; // traces of the blocks read before the failing one
    };
    // With 45000 traces left, blocks 0 to 19999 and 20000 to 39999 are whole and the last one,
    // 40000 to 49999, is not, so 40000 traces are counted. With 30001 left the second block fails,
    // and with 100 left the first does.
    for (const Cut& cut : {Cut{45000, 40000}, Cut{30001, 20000}, Cut{100, 0}}) {
        SCOPED_TRACE(cut.traces);
        const std::string path = (dir / "cut.sgy").string();
        // Restores the full file, since the previous round cut the same path.
        f.write(path);
        auto segy = Segy::instance();
        segy->setFileName(path);
        // The trace count is taken while the file is whole; the scan must then run into the
        // missing part by itself. The cut falls on a trace boundary.
        ASSERT_EQ(segy->traceCount(), 50000);
        ASSERT_EQ(::truncate(path.c_str(), static_cast<off_t>(f.firstTrace() + cut.traces * f.bytesPerTrace())), 0);
        const auto c = QuandorTest::capture([&] {
            segy->generate_sort_information_prep(true, defaultMap(), true);
            segy->generate_sort_information();
        });
        EXPECT_GT(c.reports, 0);
        EXPECT_FALSE(segy->m_shotSorted);
        EXPECT_FALSE(segy->m_stationSorted);
        EXPECT_TRUE(segy->m_shotStart.empty());
        EXPECT_TRUE(segy->m_stationStart.empty());
        EXPECT_EQ(foldSum(segy->m_shotGeometry), cut.foldOfShots);
        EXPECT_EQ(foldSum(segy->m_stationGeometry), cut.foldOfShots);
    }
}

// No traces means no ensembles, and the result is reported as unsorted instead of counting as
// trivially sorted.
TEST(SegySortScan, FileWithoutTraces)
{
    QuandorTest::TempDir dir;
    SegyFixture f;
    f.traces = 0;
    f.trailing = {0};
    std::string printed;
    auto segy = scan(dir, f, "empty.sgy", &printed);
    EXPECT_EQ(segy->traceCount(), 0);
    EXPECT_FALSE(segy->m_shotSorted);
    EXPECT_FALSE(segy->m_stationSorted);
    EXPECT_TRUE(segy->m_shotStart.empty());
    EXPECT_NE(printed.find("UNSORTED"), std::string::npos);
}

TEST(SegySortScan, TwoHeaderChunks)
{
    QuandorTest::TempDir dir;
    SegyFixture f;
    f.samplesWord = 0;
    f.traces = 100;
    // The lambda refers to f itself, so it is valid only while this f exists; a copy of f would
    // still call put32 on the original.
    f.header = [&f](int t, std::vector<unsigned char>& h) {
        f.put32(h, 72, 555);
        f.put32(h, 76, t / 24);
    };
    const std::string path = (dir / "two.sgy").string();
    f.write(path);
    Segy segy;
    segy.setFileName(path);
    // A marker value that shows whether the two-header scan writes to the shot list.
    segy.m_shotStart = {5};
    const auto c = QuandorTest::capture([&] { segy.generate_sort_two_headers(72, 76); });
    // The second word is t / 24, so a new run starts at every multiple of 24, and the last run has
    // only the four traces 96 to 99.
    EXPECT_EQ(segy.m_twoHeaderStart, (std::vector<int64_t>{0, 24, 48, 72, 96}));
    EXPECT_TRUE(c.printed("Segy::generate_sort_two_headers  off 24 curr1 555 curr2 1"));
    EXPECT_EQ(segy.m_shotStart, (std::vector<int64_t>{5})); // the ensemble lists are not touched
}

// Long traces are scanned in reads of a bounded size: runs that cross a read's end stay one run,
// and a run that starts exactly at a read's start is found.
TEST(SegySortScan, TwoHeaderChunksAcrossReads)
{
    QuandorTest::TempDir dir;
    SegyFixture f;
    f.samplesWord = 30000;
    f.traces = 350;
    f.sample = [](int, int) { return 0.0; };
    const int64_t perRead = Segy::TwoHeaderBlockBytes / f.bytesPerTrace();
    // The run layout below is built around this number. A different read size or trace length
    // stops the test here, before the expected starts lose their meaning.
    ASSERT_EQ(perRead, 139);
    f.header = [&f, perRead](int t, std::vector<unsigned char>& h) {
        f.put32(h, 72, 7);
        // Reads end at traces 139 and 278. The run 100 to 199 crosses the first end, and the value
        // 9 begins at 278, the first trace of the third read.
        f.put32(h, 76, t < 2 * perRead ? t / 100 : 9);
    };
    const std::string path = (dir / "long.sgy").string();
    f.write(path);
    Segy segy;
    segy.setFileName(path);
    segy.generate_sort_two_headers(72, 76);
    EXPECT_EQ(segy.m_twoHeaderStart, (std::vector<int64_t>{0, 100, 200, 2 * perRead}));
}

TEST(SegySortScan, ParallelScansMatchSequentialOnes)
{
    QuandorTest::TempDir dir;
    const std::string mapPath = (dir / "map.csv").string();
    defaultMap()->saveCSV(mapPath);
    std::vector<std::string> paths;
    for (int k = 0; k < 4; ++k) {
        const int size = 12 + k;
        // Shots have 12 to 15 traces, enough on average to count as sorted, and with at least
        // 30000 traces each scan goes through more than one block.
        auto f = headerOnly(30000 + 1000 * k, [size](int t) { return t / size; }, [k](int t) { return (t * (k + 1)) % 97; });
        paths.push_back((dir / ("p" + std::to_string(k) + ".sgy")).string());
        f.write(paths.back());
    }
    // Loads the map from the CSV file in each run, so no map is passed between the threads.
    auto run = [&](std::shared_ptr<Segy> segy, const std::string& path) {
        segy->setFileName(path);
        auto map = SegyDictionary::instance();
        map->readCSV(mapPath);
        segy->generate_sort_information_prep(true, map, true);
        segy->generate_sort_information();
    };
    std::vector<std::shared_ptr<Segy>> parallel, sequential;
    // One capture encloses all threads and the sequential runs, whereas scan() would start one per
    // call. The threads are joined inside it, because run refers to locals of this test.
    QuandorTest::capture([&] {
        std::vector<std::thread> threads;
        for (int k = 0; k < 4; ++k) {
            parallel.push_back(Segy::instance());
            // The thread takes copies of the pointer and the path, so later growth of the parallel
            // vector does not disturb it.
            threads.emplace_back(run, parallel.back(), paths[static_cast<size_t>(k)]);
        }
        for (auto& t : threads)
            t.join();
        for (int k = 0; k < 4; ++k) {
            sequential.push_back(Segy::instance());
            run(sequential.back(), paths[static_cast<size_t>(k)]);
        }
    });
    for (size_t k = 0; k < 4; ++k) {
        const auto& a = *parallel[k];
        const auto& b = *sequential[k];
        EXPECT_TRUE(a.m_shotSorted);
        EXPECT_EQ(a.m_shotSorted, b.m_shotSorted);
        EXPECT_EQ(a.m_stationSorted, b.m_stationSorted);
        EXPECT_EQ(a.m_shotStart, b.m_shotStart);
        EXPECT_EQ(a.m_shotTraceCount, b.m_shotTraceCount);
        EXPECT_EQ(a.m_stationStart, b.m_stationStart);
        EXPECT_EQ(tableCells(a.m_shotGeometry->m_table), tableCells(b.m_shotGeometry->m_table));
        EXPECT_EQ(tableCells(a.m_stationGeometry->m_table), tableCells(b.m_stationGeometry->m_table));
    }
}

// A repeated sort on the same object must replace the lists, not append to them: 100 starts stay
// 100. It must also raise no new error, although the preparation is not called again.
TEST(SegySortScan, SecondScanWithoutPrepGivesSameLists)
{
    QuandorTest::TempDir dir;
    auto segy = scan(dir, headerOnly(1100, [](int t) { return t / 11; }, [](int t) { return t % 11; }), "again.sgy");
    const auto starts = segy->m_shotStart;
    const auto counts = segy->m_shotTraceCount;
    ASSERT_EQ(starts.size(), 100u);
    const int64_t before = Errors::singleton().count();
    QuandorTest::capture([&] { segy->generate_sort_information(); });
    EXPECT_EQ(Errors::singleton().count(), before);
    EXPECT_EQ(segy->m_shotStart, starts);
    EXPECT_EQ(segy->m_shotTraceCount, counts);
    EXPECT_TRUE(segy->m_shotSorted);
}
