/*
 * Checks GatherStorageManager, which keeps gathers in a data file and finds them again through a
 * lookup file, both named after the store's key. Appending writes coded samples followed by one
 * record per header column, while the lookup records the place and size of each part and is
 * written by save_lookup or when the store is destroyed. The tests compare both files with bytes
 * built by hand, then reopen the store and read the gathers back. Further tests cover adding and
 * merging header columns, header-only and float stores, and lookups that are damaged or badly
 * named.
 */
#include "Seismic/GSM_Entry.h"
#include "Seismic/GatherStorageManager.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"

#include "Capture.h"
#include "FileContents.h"
#include "RecordBytes.h"
#include "Shared/Base/DataTypeTools.h"
#include "TestSupport.h"
#include "TraceStoreFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A shot gather of the given station IDs, each trace with samples, a pick and time zero.
std::shared_ptr<Gather> shotGather(int64_t shotID, const std::vector<int64_t>& stations, int samples = 12,
                                   bool withStationID = true)
{
    // ShotID, LineNumber, PointNumber and PointIndex are equal in all traces, which lets the
    // gather be stored by shot. Picks are 100, 101 and so on in trace order, so a pick read back
    // shows which trace it belongs to.
    std::vector<TraceSpec> traces;
    for (size_t i = 0; i < stations.size(); ++i) {
        TraceSpec spec;
        spec.ints[{"Shot", "ShotID"}] = shotID;
        spec.ints[{"Shot", "LineNumber"}] = 10;
        spec.ints[{"Shot", "PointNumber"}] = shotID;
        spec.ints[{"Shot", "PointIndex"}] = 1;
        if (withStationID)
            spec.ints[{"Station", "StationID"}] = stations[i];
        spec.doubles[{"Trace", "Pick_User"}] = 100.0 + static_cast<double>(i);
        spec.samples.resize(static_cast<size_t>(samples));
        for (int s = 0; s < samples; ++s)
            spec.samples[static_cast<size_t>(s)] = static_cast<float>(std::sin(0.5 * s + shotID + static_cast<double>(i)));
        spec.time0 = 4.0f;
        traces.push_back(spec);
    }
    return makeGather(traces);
}

// Owns a temporary folder and the shot store in it. The folder is declared first and so destroyed
// last, after the store has finished with its files.
struct Store {
    TempDir dir;
    std::unique_ptr<GatherStorageManager> store;
    std::string lookup() const { return dir.str() + "/Shot_lookup.bin"; }
    std::string data() const { return dir.str() + "/Shot_data.bin"; }
    void open(int32_t mode = 2, bool headerOnly = false)
    {
        // The old store must be gone before the new one is built, because its destruction can
        // still write the lookup that the new one reads. Assigning alone would construct the new
        // store first.
        store.reset();
        store = std::make_unique<GatherStorageManager>(dir.str(), "Shot", mode, headerOnly);
    }
    // Shots are appended in the order 1, 3, 2, so a lookup sorted by ID can be told from one in
    // order of arrival.
    void fill()
    {
        open();
        store->append_gather(shotGather(1, {101250, 101251, 101252}));
        store->append_gather(shotGather(3, {101260, 101261}));
        store->append_gather(shotGather(2, {101270, 101271, 101272, 101273}));
        store->save_lookup();
    }
};

} // namespace

// Covers which gathers have a usable ID: -9999 is returned for a single trace, for a missing
// StationID column and for a shot column that varies between traces.
TEST(GatherStorage, GatherIDs)
{
    Store s;
    s.open();
    EXPECT_EQ(s.store->gather_id(shotGather(7, {1, 2})), 7);
    EXPECT_EQ(s.store->gather_id(shotGather(7, {1})), -9999);
    EXPECT_EQ(s.store->gather_id(shotGather(7, {1, 2}, 12, false)), -9999);
    auto mixed = shotGather(7, {1, 2, 3});
    mixed->getTrace(2, false)->putHeader_Int64(mixed->m_dictionary->index("Shot", "PointIndex", DataType::Int64), 2);
    EXPECT_EQ(s.store->gather_id(mixed), -9999);
    // A gather without an ID is ignored entirely: no entry is made and the data file is not even
    // created.
    s.store->append_gather(mixed);
    EXPECT_TRUE(s.store->m_entries.empty());
    EXPECT_FALSE(std::filesystem::exists(s.data()));

    auto gather = shotGather(7, {1, 2});
    s.store->append_gather(gather);
    const auto size = std::filesystem::file_size(s.data());
    // Appending an ID that is already stored changes nothing, neither the number of entries nor
    // the size of the data file.
    s.store->append_gather(gather);
    EXPECT_EQ(s.store->m_entries.size(), 1u);
    EXPECT_EQ(std::filesystem::file_size(s.data()), size);

    GatherStorageManager station(s.dir.str(), "Station", 2, false);
    EXPECT_EQ(station.gather_id(gather), -9999); // stations differ
}

// Pins the layout of one gather in the data file. Each trace block is a float peak, four fixed
// bytes and ten 16-bit codes, 28 bytes in all, and the header records follow directly.
TEST(GatherStorage, SeismicAndHeaderRecordBytes)
{
    Store s;
    s.open();
    std::vector<TraceSpec> traces(2);
    for (auto& spec : traces) {
        spec.ints[{"Shot", "ShotID"}] = 5;
        spec.ints[{"Shot", "LineNumber"}] = 1;
        spec.ints[{"Shot", "PointNumber"}] = 1;
        spec.ints[{"Shot", "PointIndex"}] = 1;
    }
    traces[0].ints[{"Station", "StationID"}] = 8;
    traces[1].ints[{"Station", "StationID"}] = 9;
    traces[0].samples = {1.0f, -2.0f, 0.5f};
    traces[1].samples.assign(3, 0.0f);
    s.store->append_gather(makeGather(traces));

    // The probe is the start of the first block. The peak is 2.0, so the factor is 32000 / 2 =
    // 16000 and the samples 1, -2 and 0.5 become 16000, -32000 and 8000, stored low byte first.
    const Bytes data = readBytes(s.data());
    // Two float arrays of 10 (the array minimum), then R and C, then the 2 x (8 + 20) blocks.
    Bytes probe = {0x00, 0x00, 0x00, 0x40, 0x0B, 0xB5, 0x0F, 0x00, 0x80, 0x3E, 0x00, 0x83, 0x40, 0x1F};
    const auto at = std::search(data.begin(), data.end(), probe.begin(), probe.end());
    ASSERT_NE(at, data.end());
    const size_t block = static_cast<size_t>(at - data.begin());
    int32_t R, C;
    std::memcpy(&R, data.data() + block - 8, 4);
    std::memcpy(&C, data.data() + block - 4, 4);
    EXPECT_EQ(R, 2);
    EXPECT_EQ(C, 10);
    // A trace of zeros has peak 0, for which the factor 32000 / peak is undefined; its block must
    // hold a zero peak, the fixed bytes and zero codes.
    Bytes zeroBlock(4, 0);
    append(zeroBlock, {0x0B, 0xB5, 0x0F, 0x00});
    zeroBlock.resize(28, 0);
    EXPECT_EQ(Bytes(data.begin() + static_cast<long>(block) + 28, data.begin() + static_cast<long>(block) + 56),
              zeroBlock);

    // Header records: ("Station", "StationID") as int64, ("Trace", "Pick_User") missing.
    Bytes headers = {0x0A, 0x61};
    put<int64_t>(headers, 8);
    put<int64_t>(headers, 9);
    append(headers, {0x0A, 0x61});
    put<float>(headers, -9999.0f);
    put<float>(headers, -9999.0f);
    EXPECT_EQ(Bytes(data.end() - static_cast<long>(headers.size()), data.end()), headers);
    // Nothing may lie between the two 28-byte blocks and the header records, or after them.
    EXPECT_EQ(block + 56 + headers.size(), data.size());

    auto back = s.store->gather(5, true);
    ASSERT_EQ(back->traceCount(), 2);
    auto first = back->getTrace(0, false)->m_samples;
    // Exact comparison works for these samples because their codes divide evenly: 16000 x 2 /
    // 32000 is exactly 1.
    EXPECT_EQ(first->m_data[0], 1.0f);
    EXPECT_EQ(first->m_data[1], -2.0f);
    EXPECT_EQ(first->m_data[2], 0.5f);
    for (size_t i = 0; i < 10; ++i)
        EXPECT_EQ(back->getTrace(1, false)->m_samples->m_data[i], 0.0f);
    EXPECT_EQ(back->headerInt64(1, "Station", "StationID"), 9);
    // The two header records do not contain ShotID, yet it must be present in the gather that is
    // read back.
    EXPECT_EQ(back->headerInt64(0, "Shot", "ShotID"), 5);
    EXPECT_DOUBLE_EQ(back->headerDouble(0, "Trace", "Pick_User"), -9999.0);
}

// Traces past the gather's count are spares, not part of it: the record holds the traces in use
// only, its width is the longest of those, and every block is the plain coding of its trace.
TEST(GatherStorage, SpareTracesStayOutOfTheRecord)
{
    Store s;
    s.open();
    auto gather = shotGather(6, {21, 22, 23, 24});
    // A longer trace in use sets the width; a much longer spare must not.
    auto wide = Array_Float_1D::instance(20);
    for (size_t i = 0; i < 20; ++i)
        wide->m_data[i] = 0.25f * static_cast<float>(i) - 2.0f;
    // Trace 1 now has 20 samples where its neighbours have 12, so their blocks must be filled up
    // with zero codes.
    gather->getTrace(1, false)->m_samples = wide;
    auto spare = Array_Float_1D::instance(40);
    spare->clear(1000.0f);
    gather->getTrace(3, false)->m_samples = spare;
    // Lowering the count alone turns trace 3 into a spare: it stays in m_traceList with its 40
    // samples of 1000. Were it counted, the width would be 40 instead of 20.
    gather->m_traceCount = 3;
    s.store->append_gather(gather);
    ASSERT_EQ(s.store->m_entries.count(6), 1u);
    EXPECT_EQ(s.store->m_entries.at(6)->m_traceCount, 3);

    const Bytes data = readBytes(s.data());
    const Bytes marker = {0x0B, 0xB5, 0x0F, 0x00};
    const auto at = std::search(data.begin(), data.end(), marker.begin(), marker.end());
    ASSERT_NE(at, data.end());
    // The fixed bytes come after the four-byte peak, so the block starts four bytes before the
    // match, and R and C are the two integers just ahead of it.
    const size_t block = static_cast<size_t>(at - data.begin()) - 4;
    int32_t R, C;
    std::memcpy(&R, data.data() + block - 8, 4);
    std::memcpy(&C, data.data() + block - 4, 4);
    ASSERT_EQ(R, 3);
    ASSERT_EQ(C, 20);
    std::vector<std::vector<int16_t>> codes(3);
    std::vector<float> peaks(3);
    for (int r = 0; r < 3; ++r) {
        const auto& samples = gather->m_traceList[static_cast<size_t>(r)]->m_samples;
        // The coding as a plain loop: peak magnitude, factor 32000 / peak, truncated codes, zeros past the trace.
        float peak = 0;
        for (uint64_t i = 0; i < samples->length(); ++i)
            peak = std::max(peak, std::fabs(samples->m_data[i]));
        const float factor = 32000.0f / peak;
        Bytes expected;
        put<float>(expected, peak);
        append(expected, marker);
        for (int i = 0; i < C; ++i) {
            // The conversion cuts toward zero and does not round: a scaled value of -1.9 gives the
            // code -1.
            const auto code = static_cast<uint64_t>(i) < samples->length()
                ? static_cast<int16_t>(static_cast<int32_t>(samples->m_data[i] * factor))
                : int16_t{0};
            put<int16_t>(expected, code);
            codes[static_cast<size_t>(r)].push_back(code);
        }
        peaks[static_cast<size_t>(r)] = peak;
        // Blocks have equal length whatever the trace's own length: 8 + 2 x 20 = 48 bytes, so
        // trace 2 starts 96 bytes after the first.
        const size_t start = block + static_cast<size_t>(r) * (8 + 2 * static_cast<size_t>(C));
        EXPECT_EQ(Bytes(data.begin() + static_cast<long>(start), data.begin() + static_cast<long>(start + expected.size())),
                  expected)
            << "trace " << r;
    }
    // Then only the two header records of three values each.
    EXPECT_EQ(data.size(), block + 3 * (8 + 2 * static_cast<size_t>(C)) + (2 + 3 * 8) + (2 + 3 * 4));

    auto back = s.store->gather(6, true);
    ASSERT_EQ(back->traceCount(), 3);
    for (int r = 0; r < 3; ++r) {
        const auto& samples = back->getTrace(r, false)->m_samples;
        // The original lengths are not restored: a trace stored with 12 samples comes back with
        // 20, the last eight being zero.
        ASSERT_EQ(samples->length(), 20u);
        // The comparison is exact, so the expected value is computed in float as code times peak,
        // then divided by 32000; another order could differ in the last bit.
        for (int i = 0; i < C; ++i)
            EXPECT_EQ(samples->m_data[i],
                      static_cast<float>(codes[static_cast<size_t>(r)][static_cast<size_t>(i)]) * peaks[static_cast<size_t>(r)] / 32000.0f)
                << "trace " << r << " sample " << i;
        EXPECT_EQ(back->headerInt64(r, "Station", "StationID"), 21 + r);
    }
}

// Compares the lookup with hand-built bytes, has a separate Python reader decode its entries, and
// then reopens the store from it.
TEST(GatherStorage, LookupBytesAndReopening)
{
    Store s;
    s.fill();
    // These 20 bytes are five 32-bit integers, low byte first; the last is the number of header
    // columns. Each column follows as two strings and a type, and the 64-bit gather count closes
    // this part.
    Bytes expected = {0x1B, 0x96, 0x4A, 0x00, 0xE8, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                      0x02, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00};
    str(expected, "Station");
    str(expected, "StationID");
    put<int32_t>(expected, 3);
    str(expected, "Trace");
    str(expected, "Pick_User");
    put<int32_t>(expected, 4);
    put<int64_t>(expected, 3);
    const Bytes lookup = readBytes(s.lookup());
    ASSERT_GT(lookup.size(), expected.size());
    EXPECT_EQ(Bytes(lookup.begin(), lookup.begin() + static_cast<long>(expected.size())), expected);
    size_t at = expected.size();
    // Entries are in ID order although shot 3 was appended before shot 2. Each takes 8 bytes for
    // the ID, 52 fixed bytes and 16 for each of the two header columns, 92 in all.
    for (const int64_t id : {1, 2, 3}) {
        int64_t stored;
        std::memcpy(&stored, lookup.data() + at, 8);
        EXPECT_EQ(stored, id);
        EXPECT_EQ(Bytes(lookup.begin() + static_cast<long>(at) + 8, lookup.begin() + static_cast<long>(at) + 16),
                  Bytes({0xFE, 0x83, 0xBB, 0x00, 0xE8, 0x03, 0x00, 0x00}));
        at += 8 + 52 + 2 * 16;
    }
    EXPECT_EQ(at, lookup.size());

    // An independent reading of the entries' record places.
    const std::string script = "import struct,sys\n"
                               "d=open(sys.argv[1],'rb').read()\n"
                               "p=20\n"
                               "for k in range(2):\n"
                               "  for j in range(2):\n"
                               "    m,n=struct.unpack_from('<ii',d,p); p+=8+n\n"
                               "  p+=4\n"
                               "e,=struct.unpack_from('<q',d,p); p+=8\n"
                               "out=[]\n"
                               "for i in range(e):\n"
                               "  gid,m,v,g2,tc,pos,sz,bps,res,K=struct.unpack_from('<qiiqqqqifi',d,p); p+=60\n"
                               "  hs=[struct.unpack_from('<qii',d,p+16*k) for k in range(K)]; p+=16*K\n"
                               "  out.append((gid,tc,bps,K,hs[0][1],hs[0][2],hs[1][2]))\n"
                               "print(out)\n";
    int status = -1;
    const std::string out = runProgram({"/usr/bin/python3", "-c", script, s.lookup()}, &status);
    EXPECT_EQ(status, 0);
    // The record sizes follow from the trace count: for shot 1 with 3 traces, StationID takes 2 +
    // 3 x 8 = 26 bytes and Pick_User 2 + 3 x 4 = 14.
    EXPECT_EQ(out, "[(1, 3, 2, 2, 3, 26, 14), (2, 4, 2, 2, 3, 34, 18), (3, 2, 2, 2, 3, 18, 10)]\n");

    s.open();
    EXPECT_EQ(s.store->m_entries.size(), 3u);
    auto second = s.store->gather(2, true);
    ASSERT_EQ(second->traceCount(), 4);
    EXPECT_EQ(second->headerInt64(3, "Station", "StationID"), 101273);
    EXPECT_DOUBLE_EQ(second->headerDouble(2, "Trace", "Pick_User"), 102.0);
    auto original = shotGather(2, {101270, 101271, 101272, 101273});
    // Samples are sines, so the peak is at most 1 and cutting to a code loses less than 1/32000.
    // The extra one percent leaves room for float rounding.
    for (int t = 0; t < 4; ++t)
        for (size_t i = 0; i < 12; ++i)
            EXPECT_NEAR(second->getTrace(t, false)->m_samples->m_data[i],
                        original->getTrace(t, false)->m_samples->m_data[i], 1.0f / 32000 * 1.01f);
    EXPECT_FLOAT_EQ(second->getTrace(0, false)->m_initialTime0, 4.0f);
    EXPECT_FLOAT_EQ(second->getTrace(0, false)->m_sampleInterval, 2.0f);
    // An ID that is not in the store gives a null gather.
    EXPECT_EQ(s.store->gather(9, true), nullptr);

    // Appends without a save are listed once the store is destroyed.
    s.store->append_gather(shotGather(4, {5, 6}));
    s.open();
    EXPECT_EQ(s.store->m_entries.size(), 4u);
}

// Adds columns to gathers already stored and merges new values into them, matching traces by
// station and leaving everything else as it was.
TEST(GatherStorage, AddAndMergeHeaders)
{
    Store s;
    s.fill();
    // The column is added after three gathers were written, so each existing entry needs a third
    // header position, and its values read as -9999 until they are set. The Int32 column is kept
    // under type 3, the same as StationID.
    s.store->add_header_entry("Trace", "Pick_Auto", DataType::Int32);
    EXPECT_TRUE(s.store->header_exists("Trace", "Pick_Auto"));
    s.open();
    ASSERT_EQ(s.store->m_headerColumns.size(), 3u);
    EXPECT_EQ(s.store->m_headerTypes[2], 3);
    for (const auto& entry : s.store->m_entryOrder)
        EXPECT_EQ(entry->m_headerPositions.size(), 3u);
    auto first = s.store->gather(1, false);
    EXPECT_EQ(first->headerInt64(2, "Trace", "Pick_Auto"), -9999);

    // New picks for two traces, matched by their station IDs.
    auto picks = shotGather(1, {101252, 101250});
    const int32_t pick = picks->m_dictionary->index("Trace", "Pick_User", DataType::Float64);
    picks->getTrace(0, false)->putHeader_Double(pick, 555.5);
    picks->getTrace(1, false)->putHeader_Double(pick, 444.25);
    s.store->merge_header(picks, "Trace", "Pick_User", false);
    auto merged = s.store->gather(1, false);
    EXPECT_DOUBLE_EQ(merged->headerDouble(0, "Trace", "Pick_User"), 444.25);
    // Station 101251 has no new pick and keeps its old value, 100 + 1.
    EXPECT_DOUBLE_EQ(merged->headerDouble(1, "Trace", "Pick_User"), 101.0);
    EXPECT_DOUBLE_EQ(merged->headerDouble(2, "Trace", "Pick_User"), 555.5);
    // The stored sample is about sin(1.5), close to 1, so a zero here shows that the samples were
    // not loaded.
    EXPECT_EQ(merged->getTrace(0, false)->m_samples->m_data[1], 0.0f); // no samples read
    auto untouched = s.store->gather(2, false);
    EXPECT_DOUBLE_EQ(untouched->headerDouble(0, "Trace", "Pick_User"), 100.0);

    // A column not yet stored is added first when asked.
    const int32_t extra = picks->m_dictionary->index("Trace", "Pick_Extra", DataType::Float64);
    picks->getTrace(0, false)->putHeader_Double(extra, 7.0);
    picks->getTrace(1, false)->putHeader_Double(extra, 8.0);
    s.store->merge_header(picks, "Trace", "Pick_Extra", true);
    merged = s.store->gather(1, false);
    EXPECT_DOUBLE_EQ(merged->headerDouble(0, "Trace", "Pick_Extra"), 8.0);
    // In a newly added column a trace without a match has no older value to keep and reads as
    // -9999.
    EXPECT_DOUBLE_EQ(merged->headerDouble(1, "Trace", "Pick_Extra"), -9999.0);
    EXPECT_DOUBLE_EQ(merged->headerDouble(2, "Trace", "Pick_Extra"), 7.0);

    const auto bad = capture([&] { s.store->merge_header(shotGather(8, {1, 2}), "Trace", "Pick_User", false); });
    EXPECT_TRUE(bad.printed("GatherStorageManager::merge_header bad ID 8"));
}

// Covers a store that keeps headers without samples, and one that keeps samples as floats and so
// returns them without loss.
TEST(GatherStorage, HeaderOnlyAndFloatStores)
{
    TempDir dir;
    {
        GatherStorageManager headers(dir.str(), "Shot", 2, true);
        headers.append_gather(shotGather(1, {11, 12}));
        // The inner scope destroys this store before the folder is opened again, so that its
        // lookup is on disk by then.
        EXPECT_EQ(headers.m_entries.at(1)->m_size, 0);
        auto back = headers.gather(1, true);
        ASSERT_EQ(back->traceCount(), 2);
        EXPECT_EQ(back->headerInt64(1, "Station", "StationID"), 12);
        // With no samples the file is just the two header records: 2 + 2 x 8 = 18 bytes for
        // StationID and 2 + 2 x 4 = 10 for Pick_User, 28 in all.
        EXPECT_EQ(std::filesystem::file_size(dir.str() + "/Shot_data.bin"), 2u * (2 + 16) / 2 + 2 + 8);
    }
    GatherStorageManager reopened(dir.str(), "Shot", 2, false);
    // The setting saved in the lookup wins over the false passed to the constructor.
    EXPECT_TRUE(reopened.m_headerOnly);

    GatherStorageManager floats(dir.str(), "Station", 4, false);
    // All three traces share station 11, which a store keyed by station requires. The columns
    // added below get no values of their own, and the ID must still be 11.
    auto gather = shotGather(1, {11, 11, 11});
    gather->m_dictionary->index("Station", "LineNumber", DataType::Int64);
    gather->m_dictionary->index("Station", "PointNumber", DataType::Int64);
    gather->m_dictionary->index("Station", "PointIndex", DataType::Int64);
    ASSERT_EQ(floats.gather_id(gather), 11);
    floats.append_gather(gather);
    auto back = floats.gather(11, true);
    ASSERT_EQ(back->traceCount(), 3);
    for (int t = 0; t < 3; ++t)
        for (size_t i = 0; i < 12; ++i)
            EXPECT_EQ(back->getTrace(t, false)->m_samples->m_data[i], gather->getTrace(t, false)->m_samples->m_data[i]);
}

// Covers a lookup with a wrong first byte, counts far too large for the file, a store name that
// leads out of the folder, and a damaged single entry. Each must be reported once or more and
// leave no gathers or stray files.
TEST(GatherStorage, DamagedLookupsAndBadNames)
{
    Store s;
    s.fill();
    // Destroying the store first settles the file on disk. It also matters for the damaged copies:
    // a store still alive inside open would be destroyed after the copy was placed and could
    // overwrite it.
    s.store.reset();
    const Bytes good = readBytes(s.lookup());

    Bytes foreign = good;
    foreign[0] = 0;
    writeBytes(s.lookup(), foreign);
    auto c = capture([&] { s.open(); });
    EXPECT_TRUE(c.has("magic != 4888091"));
    EXPECT_TRUE(s.store->m_entries.empty());
    // The columns are still the standard two, although nothing from the refused file was used.
    EXPECT_EQ(s.store->m_headerColumns, (std::vector<std::string>{"StationID", "Pick_User"}));
    s.store.reset();

    // The header-column count, then the gather count after the two columns' strings and types.
    const size_t gatherCount = 20 + (8 + 7) + (8 + 9) + 4 + (8 + 5) + (8 + 9) + 4;
    for (const size_t offset : {size_t{16}, gatherCount}) {
        Bytes counted = good;
        if (offset == 16) {
            const int32_t many = 100000000;
            std::memcpy(counted.data() + 16, &many, 4);
        } else {
            int64_t stored = 0;
            std::memcpy(&stored, counted.data() + offset, 8);
            ASSERT_EQ(stored, 3);
            const int64_t many = 1000000000000;
            std::memcpy(counted.data() + offset, &many, 8);
        }
        writeBytes(s.lookup(), counted);
        c = capture([&] { s.open(); });
        EXPECT_EQ(c.reports, 1) << offset;
        EXPECT_TRUE(s.store->m_entries.empty()) << offset;
        s.store.reset();
    }

    // The name would put the files in the parent folder. Construction, append and save together
    // give a single report, and neither file may appear there.
    const auto refused = capture([&] { GatherStorageManager bad(s.dir.str(), "../x", 2, false);
                                       bad.append_gather(shotGather(1, {1, 2}));
                                       bad.save_lookup(); });
    EXPECT_EQ(refused.reports, 1);
    EXPECT_FALSE(std::filesystem::exists(s.dir.path().parent_path() / "x_data.bin"));
    EXPECT_FALSE(std::filesystem::exists(s.dir.path().parent_path() / "x_lookup.bin"));

    GSM_Entry entry(5);
    auto buffer = Buffer::instance(10);
    entry.serialize(buffer);
    // The entry's magic number comes first, so a change at offset 0 is enough to have it rejected.
    // The position must go back to 0 for reading to start at that number.
    poke(*buffer, 0, 1);
    buffer->m_position = 0;
    GSM_Entry* read = nullptr;
    EXPECT_EQ(capture([&] { read = new GSM_Entry(buffer); }).messages(),
              std::vector<std::string>{"magic != 12289022"});
    // The rejected entry is still constructed, but its position keeps the -9999 that marks it as
    // unset.
    EXPECT_EQ(read->m_position, -9999);
    delete read;
}
