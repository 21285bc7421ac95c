// The CMP sort pieces: the record layout read by an independent struct reader, the scaling and
// padding of samples, temporary files written in bin order and read back block by block, the
// bin lookup and its refusal of an output out of order, and the job's launch.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Job/Sort/CMPSort.h"
#include "Job/Sort/CMPSort_TempFile.h"
#include "Seismic/CMPSort_Trace.h"
#include "Shared/Arrays/Array_I32_2D.h"
#include "Shared/Arrays/Array_I64_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Volumes/Grid3D.h"

#include "Capture.h"
#include "JobMergeFixture.h"
#include "JobRunHere.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace Velmora;
using namespace QuandorTest;
namespace fs = std::filesystem;

namespace {

// The extents, 0 to 1000 in x and 0 to 500 in y, decide which midpoints the tests count as inside.
// Whatever create prints is swallowed by capture, so it does not mix with the messages checked
// later.
std::shared_ptr<Grid3D> grid()
{
    auto g = std::make_shared<Grid3D>();
    auto x = std::make_shared<Bounds>();
    auto y = std::make_shared<Bounds>();
    x->expand(0);
    x->expand(1000);
    y->expand(0);
    y->expand(500);
    capture([&] { g->create(100, x, y); });
    return g;
}

// Trace i: shot at (xs[i], 100), station at (xs[i] + 50, 100), samples as given.
std::shared_ptr<Gather> traces(const std::vector<double>& xs, const std::vector<std::vector<float>>& samples, bool ids = true)
{
    auto g = Gather::instance();
    auto& d = *g->m_dictionary;
    for (size_t i = 0; i < xs.size(); ++i) {
        auto t = g->appendTrace();
        std::vector<float> s = samples[i];
        t->insertArray(s.size(), s.data(), true);
        t->putHeader_Double(d.index("Shot", "Easting", DataType::Float64), xs[i]);
        t->putHeader_Double(d.index("Shot", "Northing", DataType::Float64), 100);
        t->putHeader_Double(d.index("Station", "Easting", DataType::Float64), xs[i] + 50);
        t->putHeader_Double(d.index("Station", "Northing", DataType::Float64), 100);
        t->putHeader_Double(d.index("Trace", "Offset", DataType::Float64), 50);
        if (ids) {
            t->putHeader_Int64(d.index("Trace", "ShotID", DataType::Int64), 1000 + int64_t(i));
            t->putHeader_Int64(d.index("Trace", "StationID", DataType::Int64), 2000 + int64_t(i));
            // Seven thousand million does not fit in 32 bits, so a counter cut to an int32
            // anywhere on its way into the record would show.
            t->putHeader_Int64(d.index("Trace", "Counter", DataType::Int64), 7000000000LL + int64_t(i));
        }
    }
    return g;
}

// Sets by hand the fields the tested methods rely on, so the sorting pieces run without a launch
// or a merge.
std::shared_ptr<CMPSort> sorter(const std::string& folder, int32_t samples)
{
    std::shared_ptr<CMPSort> job;
    capture([&] { job = std::make_shared<CMPSort>(true); });
    job->m_grid = grid();
    job->m_samples = samples;
    // A record is a 56-byte header followed by 16-bit samples: 4 samples give 64 bytes, 2 give 60
    // and 6 give 68. Keep m_recordSize and m_samples in step, because the offsets and file sizes
    // expected below are worked out from both.
    job->m_recordSize = 56 + 2 * samples;
    job->m_outputFolder = folder;
    job->m_outputFile = folder + "/output.bin";
    return job;
}

} // namespace

TEST(CmpSort, RecordLayoutScalingAndPadding)
{
    TempDir dir;
    auto job = sorter(dir.str(), 4);
    capture([&] { job->fillTraceList(traces({300, 700, 5000}, {{1, -2, 0.5f, 0}, {0, 0, 0, 0}, {1, 1, 1, 1}})); });
    // The third trace's midpoint lies outside the grid.
    EXPECT_EQ(job->m_tracesSeen, 3u);
    EXPECT_EQ(job->m_tracesOutside, 1u);
    ASSERT_EQ(job->m_traceList.size(), 2u);
    const std::string path = dir.str() + "/temp.bin";
    const Captured saved = capture([&] { job->saveListToFile(path); });
    EXPECT_TRUE(saved.messages().empty()) << saved.out;
    int status = -1;
    // The format sums to the header's 56 bytes: seven int32 (28), three floats (12), two int32 (8)
    // and one int64 (8). The leading < means little-endian with no alignment gaps, so a gap in the
    // written header would shift the values read. The step of 64 is that header plus four int16
    // samples.
    const std::string read = runProgram({"/usr/bin/python3", "-c",
                                         "import struct,sys\n"
                                         "d=open(sys.argv[1],'rb').read()\n"
                                         "for k in range(0,len(d),64):\n"
                                         "  h=struct.unpack_from('<iiiiiiifffiiq',d,k)\n"
                                         "  print(*h, *struct.unpack_from('<4h',d,k+56))\n",
                                         path},
                                        &status);
    ASSERT_EQ(status, 0) << read;
    std::istringstream lines(read);
    std::string first, second;
    std::getline(lines, first);
    std::getline(lines, second);
    // The midpoint (325, 100) goes through the grid's own coefficients and is truncated toward
    // zero, not rounded, so the expected bin follows the grid's orientation instead of being a
    // fixed number.
    const int32_t il1 = int32_t(std::trunc(job->m_grid->m_inlinePerX * 325 + job->m_grid->m_inlineOrigin + job->m_grid->m_inlinePerY * 100));
    const int32_t xl1 = int32_t(std::trunc(job->m_grid->m_crosslinePerX * 325 + job->m_grid->m_crosslineOrigin + job->m_grid->m_crosslinePerY * 100));
    // Peak 2: scale 15000, truncated toward zero.
    std::ostringstream want;
    // The peak by magnitude is 2, from the sample -2, and 30000 / 2 gives the scale 15000. The
    // samples 1, -2, 0.5 and 0 therefore become 15000, -30000, 7500 and 0, and the unscaled peak
    // stays in the header as 2.0.
    want << "42 " << il1 << " " << xl1 << " 1000 0 2000 0 50.0 2.0 0.0 1000 4 7000000000 15000 -30000 7500 0";
    EXPECT_EQ(first, want.str());
    // An all-zero trace: the scale 3e10 and zero samples.
    EXPECT_NE(second.find(" 1001 0 2001 0 50.0 0.0 0.0 1000 4 7000000001 0 0 0 0"), std::string::npos) << second;

    // A trace shorter than the job's count is padded; without ID headers the IDs read -9999.
    auto padded = sorter(dir.str(), 6);
    capture([&] { padded->fillTraceList(traces({300}, {{4, 2}}, false)); });
    ASSERT_EQ(padded->m_traceList.size(), 1u);
    const unsigned char* r = padded->m_traceList[0]->m_buffer->m_array;
    // Starts at a value other than the expected -9999, so the check passes only if the record
    // really holds it. Offset 12 is the fourth int32 of the header.
    int32_t shot = 0;
    std::memcpy(&shot, r + 12, 4);
    EXPECT_EQ(shot, -9999);
    int16_t s[6];
    std::memcpy(s, r + 56, 12);
    // Peak 4 gives the scale 7500, so 4 and 2 become 30000 and 15000; the four samples the trace
    // lacks are zeros.
    EXPECT_EQ(std::vector<int16_t>(s, s + 6), (std::vector<int16_t>{30000, 15000, 0, 0, 0, 0}));
    int64_t counter = -1;
    std::memcpy(&counter, r + 48, 8);
    // A missing counter is stored as 0, unlike the missing IDs, which are stored as -9999.
    EXPECT_EQ(counter, 0);
}

TEST(CmpSort, TemporaryFilesAndTheLookup)
{
    TempDir dir;
    auto job = sorter(dir.str(), 2);
    // Ten traces over five bins, two each, given out of order.
    std::vector<double> xs;
    // The two traces of a pair lie 1 apart, so their midpoints, such as 825 and 826, share a bin.
    for (double x : {800.0, 200.0, 600.0, 0.0, 400.0})
        for (int k = 0; k < 2; ++k)
            xs.push_back(x + k);
    capture([&] { job->fillTraceList(traces(xs, std::vector<std::vector<float>>(10, {1, 2}))); });
    ASSERT_EQ(job->m_traceList.size(), 10u);
    const std::string temp = dir.str() + "/temp.bin";
    EXPECT_TRUE(capture([&] { job->saveListToFile(temp); }).messages().empty());

    // Blocks of 3 over 10 records visit all in bin order.
    std::vector<std::pair<int32_t, int32_t>> bins;
    Captured reading = capture([&] {
        // Ten records in blocks of 3 make three full blocks and a last one of a single record, so
        // both the refill and the short final block are exercised.
        CMPSort_TempFile file(temp, 2, 10, 3, job->m_recordSize, false);
        while (file.m_hasRecord) {
            bins.emplace_back(file.m_inline, file.m_crossline);
            // The record is taken before the reader moves on, and it must stay valid after the
            // reader is destroyed, because saveOutputList runs once this block has ended.
            job->m_outputList.push_back(file.current());
            file.goToNextTrace();
        }
    });
    EXPECT_TRUE(reading.messages().empty()) << reading.out;
    ASSERT_EQ(bins.size(), 10u);
    EXPECT_TRUE(std::is_sorted(bins.begin(), bins.end()));
    capture([&] { job->saveOutputList(); });
    EXPECT_EQ(job->m_outputCount, 10u);
    EXPECT_EQ(fs::file_size(job->m_outputFile), 10u * 60u);

    bool written = false;
    EXPECT_TRUE(capture([&] { written = job->generateLookup(); }).messages().empty());
    ASSERT_TRUE(written);
    auto buffer = QuandorFileSystem::singleton().buffer_read_file(dir.str() + "/lookup.array");
    ASSERT_TRUE(buffer);
    Array_I64_2D lookup(buffer);
    int set = 0;
    for (int32_t i = 0; i < job->m_grid->m_inlineCount; ++i)
        for (int32_t j = 0; j < job->m_grid->m_crosslineCount; ++j)
            if (lookup.get(i, j) != -9999) {
                // Each bin's cell points at the first of its two records.
                EXPECT_EQ(lookup.get(i, j) % (2 * 60), 0);
                ++set;
            }
    EXPECT_EQ(set, 5);

    // A partial record: "Bad counts".
    { std::ofstream cut(temp, std::ios::app | std::ios::binary); cut << "xy"; }
    EXPECT_TRUE(capture([&] { CMPSort_TempFile file(temp, 2, 10, 3, job->m_recordSize, false); }).has("Bad counts"));

    // Out of bin order in the output: one report, no lookup, and the process lives.
    fs::remove(dir.str() + "/lookup.array");
    // The front of m_sortList names the trace of the lowest bin. Written after the ten sorted
    // records, it makes the output step back to an earlier bin.
    job->m_outputList = {job->m_traceList[job->m_sortList.front().second]};
    capture([&] { job->saveOutputList(); });
    const Captured refused = capture([&] { written = job->generateLookup(); });
    EXPECT_FALSE(written);
    EXPECT_EQ(refused.messages(), std::vector<std::string>{"bad index"});
    EXPECT_FALSE(fs::exists(dir.str() + "/lookup.array"));
}

TEST(CmpSort, LaunchOpensTheMergeAndWritesNothing)
{
    JobMerge f(2, 2, 4);
    f.open(); // a first opening completes the merge's own tables
    // Directory iteration has no fixed order, so the paths are sorted before two listings are
    // compared.
    auto listing = [&] {
        std::vector<std::string> all;
        for (const auto& e : fs::recursive_directory_iterator(f.path()))
            all.push_back(e.path().string());
        std::sort(all.begin(), all.end());
        return all;
    };
    const auto before = listing();
    for (const std::string& name : {std::string("M"), std::string("Nope")}) {
        auto o = DataStore::instance();
        o->value_put("Merge_Name", name);
        o->value_put("QuandorPath", f.root);
        bool opened = false;
        // The callback looks at the job while it still exists and notes whether a merge was
        // opened. An unknown merge name leaves m_merge null, yet the run's result is the same
        // empty string as for a known one.
        const JobRun run = runHere<CMPSort>(o, [&](CMPSort& job) { opened = job.m_merge != nullptr; });
        EXPECT_EQ(run.result, "");
        EXPECT_EQ(opened, name == "M");
    }
    EXPECT_EQ(listing(), before);
}
