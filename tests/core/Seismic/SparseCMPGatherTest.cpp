/*
 * Puts traces with chosen midpoints and offsets into SparseCMPGatherManager, which keeps those
 * close to centres 10000 apart and counts them per centre and offset range. The path tested is
 * append(), which selects traces and holds them in m_pending, then save(), which writes one file
 * per centre and the "fold" file of counters, then gather() or a store reopened on the same
 * folder. With smallOptions() a trace has 26 samples and a stored record 96 bytes, and the byte
 * offsets below rest on that.
 */
#include "Seismic/SparseCMPGatherManager.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "FileContents.h"
#include "RecordBytes.h"
#include "TestSupport.h"
#include "TraceStoreFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A trace with its midpoint at (mx, my) and the given offset, the shot and station on an
// east-west line through it.
TraceSpec cmpTrace(double mx, double my, double offset, int64_t counter, std::vector<float> samples,
                   bool withIDs = true)
{
    TraceSpec spec;
    // Half the offset goes to either side: midpoint 10000 and offset 60 put the shot at 9970 and
    // the station at 10030.
    spec.doubles[{"Shot", "Easting"}] = mx - offset / 2;
    spec.doubles[{"Shot", "Northing"}] = my;
    spec.doubles[{"Station", "Easting"}] = mx + offset / 2;
    spec.doubles[{"Station", "Northing"}] = my;
    spec.ints[{"Trace", "Counter"}] = counter;
    spec.ints[{"Trace", "ShotID"}] = 1000 + counter;
    spec.ints[{"Trace", "StationID"}] = 2000 + counter;
    // Only the Shot and Station tables lose their IDs; the copies in the Trace table stay, so a
    // test can tell which of them the store reads.
    if (withIDs) {
        spec.ints[{"Shot", "ShotID"}] = 1000 + counter;
        spec.ints[{"Station", "StationID"}] = 2000 + counter;
    }
    spec.samples = std::move(samples);
    spec.interval = 8.0f;
    return spec;
}

// The seed shifts the phase, so traces with different seeds differ in every part; the amplitude
// stays within 3.
std::vector<float> wiggle(int n, int seed)
{
    std::vector<float> v(static_cast<size_t>(n));
    for (int i = 0; i < n; ++i)
        v[static_cast<size_t>(i)] = 3.0f * std::cos(0.4f * static_cast<float>(i) + static_cast<float>(seed));
    return v;
}

std::shared_ptr<DataStore> smallOptions()
{
    auto options = DataStore::instance();
    options->value_putDouble("Sparse_TraceLength", 200);
    options->value_putDouble("Sparse_Digi", 8);
    return options;
}

// A centre without kept traces has no entry in m_fold and counts as 0. The range must be below the
// store's m_offsetRanges, as the array is read without a check.
int32_t counterOf(SparseCMPGatherManager& store, int32_t ix, int32_t iy, int32_t range)
{
    const auto it = store.m_fold.find({ix, iy});
    return it == store.m_fold.end() ? 0 : it->second->m_data[range];
}

} // namespace

TEST(SparseCMPGather, OptionsAndDerivedSizes)
{
    TempDir dir;
    SparseCMPGatherManager defaults(dir.str(), nullptr);
    EXPECT_EQ(defaults.m_samplesPerTrace, 501);
    // 44 bytes come before the samples, which take 2 bytes each: 44 + 2 × 501 = 1046.
    EXPECT_EQ(defaults.storedRecordBytes(), 1046u);
    EXPECT_DOUBLE_EQ(defaults.m_digi, 4.0);
    EXPECT_EQ(defaults.m_offsetRanges, 401);

    auto options = DataStore::instance();
    options->value_putDouble("Sparse_Radius", 5000);
    options->value_putDouble("Sparse_MaxOff", 100);
    options->value_putDouble("Sparse_BinSize", 50);
    SparseCMPGatherManager store(dir.str(), options);
    // The requested 5000 is cut down to 2000.
    EXPECT_DOUBLE_EQ(store.m_radius, 2000.0);
    // Ranges are 50 wide and the maximum offset has one of its own: 100 / 50 + 1 = 3.
    EXPECT_EQ(store.m_offsetRanges, 3);
    capture([&] { store.append(makeGather({cmpTrace(10000, 0, 60, 1, wiggle(30, 0))})); });
    store.save();

    // Opened without options, so the sizes must come from what save() left in the folder.
    SparseCMPGatherManager reopened(dir.str());
    EXPECT_EQ(reopened.m_offsetRanges, 3);
    EXPECT_DOUBLE_EQ(reopened.m_radius, 2000.0);
    ASSERT_EQ(reopened.m_fold.size(), 1u);
    EXPECT_EQ(counterOf(reopened, 1, 0, 1), 1);
    auto table = reopened.locations();
    ASSERT_EQ(table->row_count(), 1u);
    EXPECT_EQ(table->getInt64(0, 2), 1);
}

TEST(SparseCMPGather, SelectionByCentreRangeAndCount)
{
    TempDir dir;
    auto options = smallOptions();
    options->value_putDouble("Sparse_MaxOff", 20000);
    auto store = std::make_unique<SparseCMPGatherManager>(dir.str(), options);
    // The first midpoint is about 150 from centre (10000, 20000) and is kept. The second is
    // exactly 200 away, and the limit itself is already outside. Offset 500 falls in range 500 /
    // 50 = 10.
    store->append(makeGather({cmpTrace(10150, 19990, 500, 1, wiggle(30, 0)),  // centre (1, 2), taken
                              cmpTrace(10200, 20000, 500, 2, wiggle(30, 0)),  // exactly at the radius
                              cmpTrace(30000, 10000, 20000, 3, wiggle(30, 0))})); // range 400
    EXPECT_EQ(counterOf(*store, 1, 2, 10), 1);
    // The largest allowed offset lands in the last of the 401 ranges, index 400.
    EXPECT_EQ(counterOf(*store, 3, 1, 400), 1);
    EXPECT_EQ(store->m_fold.size(), 2u);

    // Ten traces of one centre and range are kept; the eleventh is dropped, across appends,
    // saves and a reopened store.
    std::vector<TraceSpec> nine;
    // Offset 510 shares range 10 with the trace kept above, so these nine bring its counter to
    // exactly ten.
    for (int i = 0; i < 9; ++i)
        nine.push_back(cmpTrace(10000, 20000, 510, 10 + i, wiggle(30, i)));
    store->append(makeGather(nine));
    store->save();
    EXPECT_EQ(counterOf(*store, 1, 2, 10), 10);
    store->append(makeGather({cmpTrace(10000, 20000, 520, 30, wiggle(30, 0))}));
    EXPECT_TRUE(store->m_pending.empty());
    // The new store is built before the old one is destroyed, so it relies on the save() above for
    // the count of ten.
    store = std::make_unique<SparseCMPGatherManager>(dir.str());
    store->append(makeGather({cmpTrace(10000, 20000, 520, 31, wiggle(30, 0))}));
    EXPECT_TRUE(store->m_pending.empty());
    EXPECT_EQ(counterOf(*store, 1, 2, 10), 10);
    EXPECT_EQ(std::filesystem::file_size(store->fileName(1, 2)), 10u * 96u);
}

TEST(SparseCMPGather, StoredRecordAndFoldBytes)
{
    TempDir dir;
    // Each folder name stays below the usual limit of 255 bytes while the whole path exceeds 600,
    // so a short path buffer anywhere would show.
    const std::string folder = dir.str() + "/" + std::string(250, 'a') + "/" + std::string(250, 'b') + "/"
        + std::string(120, 'c');
    std::filesystem::create_directories(folder);
    ASSERT_GT(folder.size(), 600u);
    SparseCMPGatherManager store(folder, smallOptions());
    // 200 / 8 + 1 = 26 samples, both ends included.
    EXPECT_EQ(store.m_samplesPerTrace, 26);
    // 32 bytes of trace values and 26 × 2 bytes of samples; the 12 bytes in front of them are not
    // counted, which is why a record takes 96 bytes in the file.
    EXPECT_EQ(store.recordBytes(), 84u);
    const auto input = wiggle(30, 1);
    store.append(makeGather({cmpTrace(0, 0, 100, 77, input)}));
    store.append(makeGather({cmpTrace(0, 0, 110, 78, input, false)})); // a gather without the IDs
    store.save();
    EXPECT_TRUE(store.m_pending.empty());
    const Bytes file = readBytes(store.fileName(0, 0));
    ASSERT_EQ(file.size(), 2u * 96u);

    // The marker, the record length 84 (0x54) and four zero bytes, followed by the trace counter
    // as an int64.
    Bytes head = {0x77, 0xAA, 0x32, 0x01, 0x54, 0, 0, 0, 0, 0, 0, 0};
    put<int64_t>(head, 77);
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 20), head);
    float peak;
    std::memcpy(&peak, file.data() + 20, 4);
    int32_t shot, station;
    std::memcpy(&shot, file.data() + 24, 4);
    std::memcpy(&station, file.data() + 28, 4);
    EXPECT_EQ(shot, 1077);
    EXPECT_EQ(station, 2077);
    EXPECT_EQ(Bytes(file.begin() + 32, file.begin() + 44), Bytes(12, 0));
    std::memcpy(&shot, file.data() + 96 + 24, 4);
    std::memcpy(&station, file.data() + 96 + 28, 4);
    // The IDs come from the Shot and Station tables: this trace still has Trace/ShotID and
    // Trace/StationID, yet −9999 is stored.
    EXPECT_EQ(shot, -9999);
    EXPECT_EQ(station, -9999);
    // At the input's own sample times the cubic passes through the samples.
    for (int i = 1; i < 25; ++i) {
        // Samples are 16-bit codes scaled so that 30000 stands for the trace's peak. With a peak
        // of 3 one code step is 0.0001, and the tolerance is just over one step.
        int16_t code;
        std::memcpy(&code, file.data() + 44 + 2 * i, 2);
        EXPECT_NEAR(code * peak / 30000, input[static_cast<size_t>(i)], peak / 30000 * 1.01f) << i;
    }

    // A second save without new traces: centre files unchanged, "/fold" rewritten.
    std::filesystem::remove(folder + "/fold");
    store.save();
    EXPECT_EQ(readBytes(store.fileName(0, 0)), file);
    const Bytes fold = readBytes(folder + "/fold");
    // After eight head bytes come the number of centres, the centre's two indices and its counter
    // array.
    Bytes expected = {0x7B, 0x13, 0x2C, 0x00, 0xE8, 0x03, 0x00, 0x00};
    put<int32_t>(expected, 1);
    put<int32_t>(expected, 0);
    put<int32_t>(expected, 0);
    append(expected, recordOf(*store.m_fold.begin()->second));
    ASSERT_GE(fold.size(), expected.size());
    EXPECT_EQ(Bytes(fold.begin(), fold.begin() + static_cast<long>(expected.size())), expected);
    EXPECT_GE(fold.size(), 1000u); // written from a buffer of at least 1000 bytes
}

TEST(SparseCMPGather, ReadingCentres)
{
    TempDir dir;
    auto options = smallOptions();
    options->value_putDouble("Sparse_Time0", 16);
    SparseCMPGatherManager store(dir.str(), options);
    std::vector<float> zeros(30, 0.0f);
    std::vector<float> ramp(40);
    for (int i = 0; i < 40; ++i)
        ramp[static_cast<size_t>(i)] = static_cast<float>(i);
    store.append(makeGather({cmpTrace(10000, 10000, 100, 5, ramp), cmpTrace(10000, 10000, 300, 6, zeros),
                             cmpTrace(50000, 0, 100, 9, ramp)}));
    store.save();

    // 500 away from centre (10000, 10000), and still answered with that centre's traces.
    auto gather = store.gather(10400, 10300);
    ASSERT_EQ(gather->traceCount(), 2);
    EXPECT_EQ(gather->headerInt64(0, "Trace", "Counter"), 5);
    EXPECT_EQ(gather->headerInt64(0, "Trace", "ShotID"), 1005);
    EXPECT_EQ(gather->headerInt64(0, "Trace", "StationID"), 2005);
    auto first = gather->getTrace(0, false);
    EXPECT_FLOAT_EQ(first->m_initialTime0, 16.0f);
    EXPECT_FLOAT_EQ(first->m_sampleInterval, 8.0f);
    ASSERT_EQ(first->m_samples->length(), 26u);
    // Time 16 + 8 i lies at input sample 2 + i of an 8 ms ramp.
    for (size_t i = 0; i < 24; ++i)
        EXPECT_NEAR(first->m_samples->m_data[i], static_cast<float>(2 + i), 40.0f / 30000) << i;
    // A trace of zeros has a peak of 0; scaling by it must give zeros and not NaN, which would
    // fail this comparison.
    for (size_t i = 0; i < 26; ++i)
        EXPECT_EQ(gather->getTrace(1, false)->m_samples->m_data[i], 0.0f);

    // 2000 away is too far for gather(), while findNearest() still finds the centre and leaves its
    // position in m_nearestX and m_nearestY.
    EXPECT_EQ(store.gather(12000, 10000)->traceCount(), 0);
    ASSERT_TRUE(store.findNearest(12000, 10000));
    EXPECT_DOUBLE_EQ(store.m_nearestX, 10000);
    EXPECT_DOUBLE_EQ(store.m_nearestY, 10000);
    // The search has a limit as well: it reaches across roughly 9 million but not 20 million.
    EXPECT_TRUE(store.findNearest(9000000, 0));
    EXPECT_FALSE(store.findNearest(20000000, 0));

    auto table = store.locations();
    ASSERT_EQ(table->row_count(), 2u);
    EXPECT_EQ(table->name(), "Sparse");
    EXPECT_DOUBLE_EQ(table->getDouble(0, 0), 10000);
    EXPECT_DOUBLE_EQ(table->getDouble(0, 1), 10000);
    EXPECT_EQ(table->getInt64(0, 2), 2);
    EXPECT_DOUBLE_EQ(table->getDouble(1, 0), 50000);
    EXPECT_EQ(table->getInt64(1, 2), 1);

    // A wrong marker in the second record: the first trace and one report.
    Bytes file = readBytes(store.fileName(1, 1));
    // Records are 96 bytes long, so this is the first byte of the second one.
    file[96] = 0;
    writeBytes(store.fileName(1, 1), file);
    std::shared_ptr<Gather> damaged;
    const auto c = capture([&] { damaged = store.gather(10000, 10000); });
    EXPECT_EQ(c.reports, 1);
    EXPECT_EQ(damaged->traceCount(), 1);
}

TEST(SparseCMPGather, DamagedFoldFile)
{
    TempDir dir;
    SparseCMPGatherManager store(dir.str(), smallOptions());
    store.append(makeGather({cmpTrace(0, 0, 100, 1, wiggle(30, 0))}));
    store.save();
    Bytes fold = readBytes(dir.str() + "/fold");
    const int32_t many = 50000000;
    // Bytes 8 to 11 hold the number of centres; the file has room for only a tiny part of 50
    // million.
    std::memcpy(fold.data() + 8, &many, 4);
    writeBytes(dir.str() + "/fold", fold);
    std::unique_ptr<SparseCMPGatherManager> opened;
    const auto c = capture([&] { opened = std::make_unique<SparseCMPGatherManager>(dir.str()); });
    EXPECT_EQ(c.reports, 1);
    EXPECT_TRUE(opened->m_fold.empty());

    // The huge count stays in place, so the silent result below shows that the head is checked
    // before the count is used.
    fold[0] = 0;
    writeBytes(dir.str() + "/fold", fold);
    // A file with another head is passed over without a report, unlike one that has the right head
    // and a bad count.
    EXPECT_EQ(capture([&] { opened = std::make_unique<SparseCMPGatherManager>(dir.str()); }).reports, 0);
    EXPECT_TRUE(opened->m_fold.empty());
}
