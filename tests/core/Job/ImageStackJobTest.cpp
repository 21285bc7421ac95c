// The new image stack job through the runner on gather sets written by the import job, its
// summing and gap-filling steps alone, and the blob index that the analysis jobs walk.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Job/Image/CreateNewImageStack.h"
#include "Job/Image/Image_Blob_Index.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Disk/Partial3D_Disk.h"
#include "Shared/Tables/Table.h"
#include "Shared/Volumes/Grid3D.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamSharedData.h"
#include "Stream/Stream_TraceSelector_Header.h"

#include "Capture.h"
#include "FileContents.h"
#include "ImageJobsFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>
#include <random>

using namespace Velmora;
using namespace ImagingTest;
using namespace QuandorTest;

namespace {

// A stored sequence of one header selector keeping the traces whose angle lies in [0, 50].
std::shared_ptr<Buffer> angleSelector()
{
    auto shared = std::make_shared<StreamSharedData>();
    auto options = DataStore::instance();
    options->value_put("Table", "Trace");
    options->value_put("Column", "Angle");
    options->value_putDouble("Minimum", 0);
    options->value_putDouble("Maximum", 50);
    StreamItemSequence sequence;
    sequence.add(std::make_shared<Stream_TraceSelector_Header>(shared, options));
    auto buffer = Buffer::instance(1000);
    // The buffer is returned without a rewind, so m_position still marks how many bytes were
    // written. OutsideGridAndRefusals relies on this when it halves the position to cut the
    // stream.
    sequence.serialize(buffer);
    return buffer;
}

std::shared_ptr<DataStore> stackOptions(ImageJobsFixture& f, const std::string& gather, const std::string& stack,
                                        const std::shared_ptr<Buffer>& stream)
{
    auto options = DataStore::instance();
    options->value_put("ClassName", "CreateNewImageStack");
    options->value_put("QuandorPath", f.root.str());
    options->value_put("Image_Name", "P");
    options->value_put("Gather_Name", gather);
    options->value_put("Stack_Name", stack);
    // A null stream leaves the "Stream" key out altogether instead of storing an empty buffer; the
    // "no stream" refusal case depends on that.
    if (stream)
        options->buffer_put("Stream", stream);
    return options;
}

TraceSpec trace(int il, int xl, int seed, int angle)
{
    TraceSpec t;
    t.inlineNumber = il;
    t.crossline = xl;
    t.seed = seed;
    // extra carries the angle that the selector from angleSelector tests, so 0 to 50 is kept and
    // 90 is dropped.
    t.extra = angle;
    return t;
}

int32_t fileInt32(const std::string& path, size_t offset)
{
    // Reads four bytes in the byte order of the host. If the file cannot be opened or the offset
    // lies past its end, the result stays 0, which differs from each value expected below, so a
    // missing file fails the check.
    std::ifstream in(path, std::ios::binary);
    in.seekg(std::streamoff(offset));
    int32_t v = 0;
    in.read(reinterpret_cast<char*>(&v), 4);
    return v;
}

} // namespace

TEST(NewImageStack, SumsFillsAndWritesTheStackFolder)
{
    GridSpec g;
    // With stacked bins at crosslines 0 and 11 and a reach of five bins, the 12 crosslines split
    // evenly: 0 to 5 see only A, 6 to 11 only B. Inlines 6 to 19 are out of reach and must stay
    // empty.
    g.ni = 20;
    g.nc = 12;
    ImageJobsFixture f(g);
    const int ns = 16;
    // A at (0, 0): two identical kept traces and one the selector drops; B at (0, 11); one row
    // outside the grid.
    importGathers(f, "G", ns,
                  {trace(100, 200, 1, 10), trace(100, 200, 1, 20), trace(100, 200, 9, 90), trace(100, 211, 2, 0),
                   trace(99, 200, 3, 0)});
    const RunnerResult run = runRunner(stackOptions(f, "G", "S", angleSelector()), f.reader);
    ASSERT_EQ(run.status, 0) << run.out;
    // A run can end with status 0 and still have printed this message, so the output is searched
    // separately.
    EXPECT_EQ(run.out.find("Bad index"), std::string::npos);

    const std::string folder = f.project->stack_path("S");
    Partial3D_Disk disk(folder + "/Arrays/Stack");
    ASSERT_EQ(disk.m_length1, 20);
    ASSERT_EQ(disk.m_length2, 12);
    ASSERT_EQ(disk.m_length3, ns);
    // The chunk bounds are inclusive: 0 to 19 and 0 to 11 cover the whole 20 by 12 grid.
    auto all = disk.chunk(0, 19, 0, 11);
    ASSERT_TRUE(all);
    std::vector<float> column(ns), other(ns);
    // The sample values expected from the imported traces. Seed 1 rises from 2.125 at k = 0 to
    // 11.5 at k = 15. All values are multiples of 1/8, which float holds exactly, so the stacked
    // sums can be compared with EXPECT_EQ. Had the dropped trace with seed 9 been added, it would
    // put another 39.125 on the first sample.
    const auto sample = [](int seed, int k) { return float((seed * 37 + k * 5 - 20) * 0.125); };
    ASSERT_TRUE(all->extract(0, 0, column.data()));
    for (int k = 0; k < ns; ++k)
        EXPECT_EQ(column[size_t(k)], 2 * sample(1, k)) << k;
    // Only A lies within reach of (1, 0); only B within reach of (0, 6), which a filled source
    // would spoil.
    ASSERT_TRUE(all->extract(1, 0, other.data()));
    // With one source in reach, the weighted mean is that source's own column. The tolerance only
    // covers rounding from multiplying and dividing by the weight, and it grows with the size of
    // the sample.
    for (int k = 0; k < ns; ++k)
        EXPECT_NEAR(other[size_t(k)], column[size_t(k)], 1e-5 * (1 + std::abs(column[size_t(k)])));
    // B is five crosslines away and weighs 1 / 5.1², about 0.038. If the filled bin (0, 5) were
    // taken as a source too, its weight of 1 / 1.1², about 0.83, would swamp B and pull in A's
    // values.
    ASSERT_TRUE(all->extract(0, 6, other.data()));
    for (int k = 0; k < ns; ++k)
        EXPECT_NEAR(other[size_t(k)], sample(2, k), 1e-5 * (1 + std::abs(sample(2, k))));
    EXPECT_FALSE(all->valid(19, 5));

    // Which bins are filled, counted independently: a weight sum above 0.01 from stacked bins.
    const std::vector<std::pair<int, int>> stacked = {{0, 0}, {0, 11}};
    int64_t bins = 0;
    for (int i = 0; i < 20; ++i)
        for (int j = 0; j < 12; ++j) {
            double w = 1e-10;
            bool isStacked = false;
            for (const auto& [a, b] : stacked) {
                isStacked = isStacked || (a == i && b == j);
                // The reach is a square of five bins each way, but the weight falls with the sum
                // of both distances, so the corners of the square drop out: (5, 4) gets 1 / 9.1²,
                // about 0.0121, and is filled, while (5, 5) gets 1 / 10.1², about 0.0098, and is
                // not.
                if (std::abs(a - i) <= 5 && std::abs(b - j) <= 5)
                    w += 1.0 / std::pow(std::abs(j - b) + 0.1 + std::abs(i - a), 2);
            }
            // Each source accounts for 6 × 6 bins less one corner, 35 in all, so bins ends at 70,
            // the two stacked bins included.
            const bool expected = isStacked || w > 0.01;
            EXPECT_EQ(all->valid(i, j), expected) << i << "," << j;
            bins += expected;
        }

    auto gridBuffer = std::make_shared<Buffer>(QuandorTest::readBytes(folder + "/grid.bin"));
    // The leading bytes are pinned as raw numbers because reading the file back through Grid3D
    // alone would not notice a change made to its writer and reader together.
    EXPECT_EQ(fileInt32(folder + "/grid.bin", 0), 1007709);
    Grid3D grid;
    grid.deserialize(gridBuffer);
    auto valid = grid.arrayBool2D_get("Valid", false);
    auto maxA = grid.arrayFloat2D_get("MaxAmplitude", 0);
    auto minA = grid.arrayFloat2D_get("MinAmplitude", 0);
    EXPECT_TRUE(valid->get(0, 0));
    EXPECT_TRUE(valid->get(1, 0));
    EXPECT_FALSE(valid->get(19, 5));
    // Samples rise with k, so the extremes of the summed column are its ends: 2 × 11.5 = 23 at the
    // last sample and 2 × 2.125 = 4.25 at the first.
    EXPECT_EQ(maxA->get(0, 0), 2 * sample(1, ns - 1));
    EXPECT_EQ(minA->get(0, 0), 2 * sample(1, 0));
    // Bin (1, 0) is valid but only filled, and its amplitudes stay 0: the two amplitude maps
    // describe stacked bins, while the Valid map includes filled ones.
    EXPECT_EQ(maxA->get(1, 0), 0.0f);
    EXPECT_EQ(minA->get(1, 0), 0.0f);

    auto store = QuandorFileSystem::singleton().dataStore_read(folder + "/store.bin");
    ASSERT_TRUE(store);
    EXPECT_EQ(store->value_get("Units", ""), "Depth");
    EXPECT_TRUE(store->value_exists("DateCreated"));
    // 70 bins of 25 × 12.5 give 0.021875, which fits in six decimals, so the tolerance can be
    // tighter here than in AreaDivisorFollowsProjectUnits. The fallback of -1 makes a missing key
    // fail.
    EXPECT_NEAR(store->value_getDouble("Area", -1), 25.0 * 12.5 * double(bins) / 1e6, 1e-9);
    EXPECT_EQ(store->value_getDouble("Sample0", -1), 0.0);
    EXPECT_EQ(store->value_getDouble("SampleInterval", -1), 4.0);
    EXPECT_EQ(store->value_get("IOM_StorageMethod", ""), "1");
    EXPECT_EQ(store->value_get("ArrayLengthI", ""), "20");
    EXPECT_EQ(store->value_get("ArrayLengthC", ""), "12");
    EXPECT_EQ(store->value_get("ArrayLengthZ", ""), std::to_string(ns));

    EXPECT_EQ(fileInt32(folder + "/Arrays/Stack/Description.file", 0), 53535626);
    EXPECT_EQ(fileInt32(folder + "/Arrays/Stack/Description.file", 8), 50);
    EXPECT_EQ(fileInt32(folder + "/Arrays/Stack/partial", 0), 288651);
}

TEST(NewImageStack, AreaDivisorFollowsProjectUnits)
{
    for (const char* units : {"Meters", "meters", "Feet"}) {
        GridSpec g;
        g.ni = 3;
        g.nc = 3;
        ImageJobsFixture f(g, units);
        f.project->m_info->value_put("Units", units);
        // The units must be on disk before the run, since the job options carry only a root path
        // and names, not the project object held here.
        QuandorFileSystem::singleton().dataStore_save(f.project->m_infoPath, f.project->m_info);
        // One trace is enough to make all nine bins count: the farthest, (2, 2), still gets 1 /
        // 4.1², about 0.059, which is above 0.01.
        importGathers(f, "G", 4, {trace(100, 200, 1, 0)});
        const RunnerResult run = runRunner(stackOptions(f, "G", "S", angleSelector()), f.reader);
        ASSERT_EQ(run.status, 0) << run.out;
        auto store = QuandorFileSystem::singleton().dataStore_read(f.project->stack_path("S") + "/store.bin");
        // The match is case-sensitive: "meters" is expected to take the same divisor as "Feet".
        // The areas, about 0.0028 and 0.0001, lie far enough apart for the tolerance of 1e-6 to
        // tell them.
        const double divisor = std::string(units) == "Meters" ? 1e6 : 27878400.0;
        EXPECT_NEAR(store->value_getDouble("Area", -1), 25.0 * 12.5 * 9 / divisor, 1e-6) << units; // the store keeps six decimals
    }
}

TEST(NewImageStack, OutsideGridAndRefusals)
{
    ImageJobsFixture f;
    importGathers(f, "Outside", 4, {trace(50, 50, 1, 0), trace(51, 50, 2, 0)});
    {
        // Traces that all miss the grid are not an error: the job succeeds and writes a complete
        // stack folder with no valid column. The empty gather set below, by contrast, is refused.
        const RunnerResult run = runRunner(stackOptions(f, "Outside", "S", angleSelector()), f.reader);
        ASSERT_EQ(run.status, 0) << run.out;
        const std::string folder = f.project->stack_path("S");
        Partial3D_Disk disk(folder + "/Arrays/Stack");
        auto all = disk.chunk(0, f.grid.ni - 1, 0, f.grid.nc - 1);
        ASSERT_TRUE(all);
        EXPECT_EQ(all->validCount(), 0);
        auto store = QuandorFileSystem::singleton().dataStore_read(folder + "/store.bin");
        EXPECT_EQ(store->value_getDouble("Area", -1), 0.0);
        Grid3D grid;
        grid.deserialize(std::make_shared<Buffer>(QuandorTest::readBytes(folder + "/grid.bin")));
        auto valid = grid.arrayBool2D_get("Valid", false);
        for (int i = 0; i < f.grid.ni; ++i)
            for (int j = 0; j < f.grid.nc; ++j)
                EXPECT_FALSE(valid->get(i, j));
    }
    // An empty gather set: the import of a file without traces would refuse, so the table is emptied.
    importGathers(f, "Empty", 4, {trace(100, 200, 1, 0)});
    {
        auto table = QuandorFileSystem::singleton().table_read(f.project->gather_path("Empty") + "/table.bin");
        table->rows_clear();
        QuandorFileSystem::singleton().table_save(f.project->gather_path("Empty") + "/table.bin", table);
    }
    auto broken = angleSelector();

    // Keeps the first half of the serialized bytes, so the stream starts correctly and ends in the
    // middle.
    auto cut = std::make_shared<Buffer>(broken->m_array, broken->m_position / 2);
    struct Case {
        const char* what;
        std::string gather;
        std::shared_ptr<Buffer> stream;
    };
    // All four cases share the stack name T, so a folder left behind by one also fails those after
    // it; look at the first failure.
    for (const Case& c : {Case{"empty gather set", "Empty", angleSelector()},
                          Case{"no gather set", "Missing", angleSelector()},
                          Case{"stream cut short", "Outside", cut}, Case{"no stream", "Outside", nullptr}}) {
        const RunnerResult run = runRunner(stackOptions(f, c.gather, "T", c.stream), f.reader);
        EXPECT_EQ(run.status, 1) << c.what << run.out;
        EXPECT_EQ(finishedResult(run), "Failed") << c.what;
        EXPECT_FALSE(std::filesystem::exists(f.project->m_folder + "/Stacks/T")) << c.what;
    }
    // As path components these would mean the parent folder of the stacks, the folder above it,
    // and a nested folder. The gather set and selector already succeeded with the name S, so the
    // name alone causes the refusal.
    for (const char* name : {"", "..", "a/b"}) {
        const RunnerResult run = runRunner(stackOptions(f, "Outside", name, angleSelector()), f.reader);
        EXPECT_EQ(run.status, 1) << name;
    }
}

TEST(NewImageStack, ShortTracesAddTheirOwnSamples)
{
    auto gather = Gather::instance();
    for (int n : {12, 11}) {
        auto t = gather->appendTrace();
        auto samples = Array_Float_1D::instance(uint64_t(n));
        for (int k = 0; k < n; ++k)
            samples->put(uint64_t(k), float(k + 1));
        t->insertArray(samples);
    }
    // The -1 prefill shows that stackGather clears its output first: adding onto it would give 1
    // instead of 2 at index 0.
    std::vector<float> sum(12, -1.0f);
    int64_t shorter = 0;
    const auto out = capture([&] { shorter = CreateNewImageStack::stackGather(gather, 12, sum.data()); });
    EXPECT_EQ(shorter, 1);
    for (int k = 0; k < 11; ++k)
        EXPECT_EQ(sum[size_t(k)], 2.0f * float(k + 1));
    // Only the 12-sample trace reaches the last index, so its value stands alone, without scaling
    // for the missing trace.
    EXPECT_EQ(sum[11], 12.0f);
    EXPECT_EQ(out.out.find("Bad index"), std::string::npos);
}

// ---- the blob index --------------------------------------------------------------------------

TEST(ImageBlobIndex, CasesOfTheAxis)
{
    struct Case {
        int n, b, c;
        std::vector<std::vector<int>> blobs; // blob min, max, analysis min, max
    };
    // Neighbouring blobs overlap while their analysis ranges do not. For (250, 1, 200) the first
    // blob ends at 199 and its analysis range at 198; the next blob starts at 198 and its range at
    // 199. No margin is taken off at the ends of the axis. Length 249 stays one blob and 250
    // splits, lengths below 2 give none, and (100, 5, 10) stays whole, as margins of 5 on both
    // sides would use up all 10.
    const std::vector<Case> cases = {
        {0, 1, 200, {}},
        {1, 1, 200, {}},
        {2, 1, 200, {{0, 1, 0, 1}}},
        {249, 1, 200, {{0, 248, 0, 248}}},
        {250, 1, 200, {{0, 199, 0, 198}, {198, 249, 199, 249}}},
        {450, 1, 200, {{0, 199, 0, 198}, {198, 397, 199, 396}, {396, 449, 397, 449}}},
        {30, 1, 200, {{0, 29, 0, 29}}},
        {100, 5, 10, {{0, 99, 0, 99}}},
    };
    for (const auto& c : cases) {
        std::unique_ptr<Image_Blob_Index> index;
        capture([&] { index = std::make_unique<Image_Blob_Index>(c.n, c.b, c.c); });
        std::vector<std::vector<int>> got;
        for (int k = 0; k < index->m_blobCount; ++k)
            got.push_back({index->blob_min[size_t(k)], index->blob_max[size_t(k)], index->min_analysis_index[size_t(k)],
                           index->max_analysis_index[size_t(k)]});
        EXPECT_EQ(got, c.blobs) << c.n << " " << c.b << " " << c.c;
    }
}

TEST(ImageBlobIndex, AnalysisRangesTileTheAxis)
{
    // The fixed seed repeats the same 300 trials on each run, so a failure can be reproduced.
    std::mt19937 random(7);
    for (int trial = 0; trial < 300; ++trial) {
        const int n = int(random() % 2000);
        const int b = int(random() % 20);
        // At least 2b + 1, so that one index is left after taking b off both ends.
        const int c = 2 * b + 1 + int(random() % 300);
        std::unique_ptr<Image_Blob_Index> index;
        capture([&] { index = std::make_unique<Image_Blob_Index>(n, b, c); });
        std::vector<int> seen(size_t(std::max(n, 0)), 0);
        for (int k = 0; k < index->m_blobCount; ++k) {
            const auto u = size_t(k);
            ASSERT_LE(index->blob_min[u], index->min_analysis_index[u]);
            ASSERT_LE(index->min_analysis_index[u], index->max_analysis_index[u]);
            ASSERT_LE(index->max_analysis_index[u], index->blob_max[u]);
            for (int i = index->min_analysis_index[u]; i <= index->max_analysis_index[u]; ++i)
                ++seen[size_t(i)];
        }
        // A count of 0 would be a gap and 2 an index analysed twice. Axes shorter than 2 are
        // skipped because they have no blobs.
        for (int i = 0; n >= 2 && i < n; ++i)
            ASSERT_EQ(seen[size_t(i)], 1) << n << " " << b << " " << c << " at " << i;
    }
}
