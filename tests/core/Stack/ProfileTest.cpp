// Profiles: bin layouts, 16-bit profile traces, filling from gathers, the bins file, and the
// profile stacks with their statistics, mixing and gathers.

#include "Shared/Base/DataTypeTools.h"
#include "Stack/Profile.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Stream/StreamItem.h"
#include "Stream/StreamItemSequence.h"
#include "Stream/StreamSharedData.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Arrays/Array_I16_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Grids/ModelGrid.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "DamageSweep.h"
#include "FileContents.h"
#include "RecordBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The nodes start at (x0, y0) and lie spacing apart, nx along x and ny along y.
std::shared_ptr<ModelGrid> grid(double x0, double y0, double spacing, int nx, int ny)
{
    auto g = std::make_shared<ModelGrid>();
    g->set(x0, y0, spacing, 0, nx, ny);
    return g;
}

std::shared_ptr<Array_Float_1D> samples(std::vector<float> values)
{
    auto a = Array_Float_1D::instance(values.size());
    a->insertArray(values.size(), values.data(), true);
    return a;
}

// A gather of traces at midpoints (x, y), 20 samples at 4 ms from 0, sample k = k + 100·trace.
std::shared_ptr<Gather> midpointGather(const std::vector<std::pair<double, double>>& midpoints)
{
    auto gather = Gather::instance(nullptr, nullptr, 0, 4, 20);
    auto& d = *gather->m_dictionary;
    const int32_t cx = d.index("Trace", "CdpX", DataType::Float64), cy = d.index("Trace", "CdpY", DataType::Float64);
    const int32_t shot = d.index("Shot", "ShotID", DataType::Int32), station = d.index("Station", "StationID", DataType::Int32);
    for (size_t i = 0; i < midpoints.size(); ++i) {
        auto t = gather->appendTrace();
        t->putHeader_Double(cx, midpoints[i].first);
        t->putHeader_Double(cy, midpoints[i].second);
        // IDs count up from 10 and 20, so a trace found in a bin tells its place in the gather:
        // shot 12 is the third.
        t->putHeader_Double(shot, 10 + static_cast<double>(i));
        t->putHeader_Double(station, 20 + static_cast<double>(i));
        std::vector<float> v(20);
        for (int k = 0; k < 20; ++k)
            v[static_cast<size_t>(k)] = static_cast<float>(k) + 100.0f * static_cast<float>(i);
        t->insertArray(20, v.data(), true);
        t->m_initialTime0 = 0;
        t->m_sampleInterval = 4;
    }
    return gather;
}

// Collects the x of the bins in their stored order, so one comparison checks count, spacing and
// order together.
std::vector<double> binX(const Profile& p)
{
    std::vector<double> x;
    for (const auto& b : p.m_bins)
        x.push_back(b->m_x);
    return x;
}

// Reverses the polarity of every trace.
class ReversingItem : public StreamItem {
public:
    ReversingItem() : StreamItem(std::make_shared<StreamSharedData>(), DataStore::instance(), "Test_Reverse", "Amplitude", "Reverse") {}
    // The item has no state of its own, so a new one serves as a copy.
    std::shared_ptr<StreamItem> clone() override { return std::make_shared<ReversingItem>(); }
    std::shared_ptr<Gather> process(std::shared_ptr<Gather> gather) override
    {
        // Changes the samples in place and hands on the same gather; whoever calls it must not
        // need the old values any more.
        for (int i = 0; i < gather->traceCount(); ++i)
            gather->getTrace(i, false)->m_samples->multiply(-1);
        return gather;
    }
    void appendDescription(std::vector<std::string>&) override {}
};

} // namespace

TEST(Profile, BinLayoutsAndPathFile)
{
    TempDir dir;
    Profile p("P", dir.str(), 50, 4, 0);
    EXPECT_TRUE(std::filesystem::is_directory(dir / "Stacks"));
    auto g = grid(-1000, -1000, 10, 500, 500);
    // Steps of 30 from the start give 0, 30, 60 and 90.
    p.prepareBins_Points({{0, 0}, {100, 0}}, g, 30);
    EXPECT_EQ(binX(p), (std::vector<double>{0, 30, 60, 90}));
    // prepareBins_Points adds to the bins already there, so they are cleared first. Without that,
    // the call further down goes from 4 bins to 8.
    p.m_bins.clear();
    p.prepareBins_Points({{0, 0}, {0, 0}, {100, 0}}, g, 25);
    // The repeated start point adds no bin, and x = 100 gets none either although it is a multiple
    // of 25: the end of the path is left out.
    EXPECT_EQ(binX(p), (std::vector<double>{0, 25, 50, 75}));
    // (25 + 1000) / 10 = 102.5 becomes 102 here, while filling by cell takes 0.5 to 1.
    EXPECT_EQ(p.m_bins[1]->m_indexX, 102);
    p.prepareBins_Points({{0, 0}, {100, 0}}, g, 25);
    EXPECT_EQ(p.m_bins.size(), 8u);

    TempDir other;
    Profile q("Q", other.str(), 50, 4, 0);
    // Fixing index X at 3 puts the bins at x = 1000 + 3 · 10 = 1030, one for each of the four rows
    // in y.
    q.prepareBins_FixedX(grid(1000, 2000, 10, 6, 4), 3);
    ASSERT_EQ(q.m_bins.size(), 4u);
    for (int j = 0; j < 4; ++j) {
        EXPECT_EQ(q.m_bins[static_cast<size_t>(j)]->m_indexX, 3);
        EXPECT_EQ(q.m_bins[static_cast<size_t>(j)]->m_indexY, j);
        EXPECT_DOUBLE_EQ(q.m_bins[static_cast<size_t>(j)]->m_x, 1030);
        EXPECT_DOUBLE_EQ(q.m_bins[static_cast<size_t>(j)]->m_y, 2000 + 10.0 * j);
    }
    // The path file holds just the first and the last bin, not the ones between.
    EXPECT_EQ(readFile((other / "path.csv").string()), "1030.000000,2000.000000\n1030.000000,2030.000000\n");
    // The result is 6 bins and not 4 + 6, so this layout replaces the old bins, unlike
    // prepareBins_Points.
    q.prepareBins_FixedY(grid(1000, 2000, 10, 6, 4), 1);
    EXPECT_EQ(q.m_bins.size(), 6u);

    // confirm_path_file rewrites an empty path file from the options and leaves a full one.
    writeText((other / "path.csv").string(), "");
    Profile::confirm_path_file(other.str());
    // The options still describe the last layout, fixed Y at index 1: y = 2000 + 10, and x from
    // 1000 to 1000 + 5 · 10.
    EXPECT_EQ(readFile((other / "path.csv").string()), "1000.000000,2010.000000\n1050.000000,2010.000000\n");
    // One point is not a path, but the file is not empty, and that is enough to leave it alone.
    writeText((other / "path.csv").string(), "1,2\n");
    Profile::confirm_path_file(other.str());
    EXPECT_EQ(readFile((other / "path.csv").string()), "1,2\n");
}

TEST(Profile, WithoutBins)
{
    TempDir dir;
    // A name of 5000 characters must come through the description uncut.
    const std::string longName(5000, 'n');
    Profile p(longName, dir.str(), 50, 4, 0);
    p.prepareDescription({});
    EXPECT_FALSE(std::filesystem::exists(dir / "path.csv"));
    EXPECT_EQ(p.description(), longName + "    Bin count 0     Total traces 0");
    // With no bin to measure to, the distance is a huge number that loses against a real one in a
    // search for the smallest.
    EXPECT_EQ(p.distance(3, 4), 1e15);
    p.bin_save();
    const Bytes file = readBytes((dir / "bins.data").string());
    // Even without bins the file is padded to this size.
    ASSERT_EQ(file.size(), 200000u);
    // Three little-endian 32-bit numbers: the magic, version 1000 (e8 03) and a bin count of 0.
    EXPECT_EQ(Bytes(file.begin(), file.begin() + 12), (Bytes{0x09, 0xcb, 0x4d, 0x00, 0xe8, 0x03, 0, 0, 0, 0, 0, 0}));
    EXPECT_TRUE(std::all_of(file.begin() + 12, file.end(), [](unsigned char b) { return b == 0; }));
    const Captured out = capture([&] { EXPECT_EQ(p.bin_get(0), nullptr); });
    EXPECT_TRUE(out.has("Bad index"));
    // bin_get gives null for a bad index, but bin_gather gives a gather without traces, so its
    // caller can loop without a check.
    EXPECT_EQ(p.bin_gather(0)->traceCount(), 0);
}

TEST(Profile_Trace, SixteenBitEncoding)
{
    // The largest absolute value is scaled to 31000, and fractions are cut off, not rounded:
    // 0.99999 · 31000 = 30999.69 is stored as 30999.
    Profile_Trace t(1, 2, samples({1.0f, -0.5f, 0.99999f}));
    EXPECT_EQ(t.m_samples->m_data[0], 31000);
    EXPECT_EQ(t.m_samples->m_data[1], -15500);
    EXPECT_EQ(t.m_samples->m_data[2], 30999);
    EXPECT_FLOAT_EQ(t.m_inverseScale, 1.0f / 31000.0f);
    // Three samples come back as ten, the added ones zero, while the twelve below keep their
    // length.
    EXPECT_EQ(t.trace()->length(), 10u);
    EXPECT_EQ(t.trace()->m_data[9], 0.0f);
    // The peak is 0 here, so dividing by it would not give a usable scale; the samples must still
    // come back as zeros.
    Profile_Trace zero(1, 2, samples(std::vector<float>(12, 0.0f)));
    EXPECT_EQ(zero.trace()->m_data[5], 0.0f);
    EXPECT_EQ(zero.trace()->length(), 12u);
}

TEST(Profile, FillingByRadiusAndByCell)
{
    TempDir dir;
    Profile p("P", dir.str(), 10, 8, 0);
    auto g = grid(0, 0, 10, 10, 10);
    p.prepareBins_Points({{0, 0}, {40, 0}}, g, 10); // bins at x = 0, 10, 20, 30
    // Exactly at the radius from bin 0 only (joins none); within 6 of bins 1 and 2.
    p.appendGather(midpointGather({{-5, 0}, {15, 0}}), 5.0);
    // The distance has to be smaller than the radius. The trace at x = 15 lies exactly 5 from bins
    // 1 and 2 and is left out too, as their counts of 1 after the next call show.
    EXPECT_EQ(p.m_bins[0]->m_traces.size(), 0u);
    p.appendGather(midpointGather({{15, 0}}), 6.0);
    EXPECT_EQ(p.m_bins[1]->m_traces.size(), 1u);
    // One trace joins all the bins within the radius and not just the nearest, so bins 1 and 2
    // both hold it.
    EXPECT_EQ(p.m_bins[2]->m_traces.size(), 1u);
    // Resampled at 8 ms from 0: output sample k is input sample 2k.
    auto decoded = p.m_bins[1]->m_traces[0]->trace();
    // The bound of about 0.004 is some six steps of the 16-bit scale, which has a peak below 19
    // and so a step of about 19 / 31000.
    EXPECT_NEAR(decoded->m_data[3], 6.0f, 6.0f / 31000 * 19);
    EXPECT_EQ(p.m_bins[1]->m_traces[0]->m_shotID, 10);
    EXPECT_EQ(p.m_bins[1]->m_traces[0]->m_stationID, 20);

    // A gather without the midpoint headers adds nothing.
    auto bare = Gather::instance(nullptr, nullptr, 0, 4, 20);
    bare->appendTrace();
    // A radius of 1000 would reach all the bins, so only the absent headers can keep the trace
    // out. The total of 2 is the one trace held by two bins.
    p.appendGather(bare, 1000.0);
    EXPECT_EQ(p.description(), "P    Bin count 4     Total traces 2");

    // By cell: (2.49, 0.5) -> (2, 1), (-1.2, 0) -> (0, 0), a cell without a bin is skipped.
    TempDir cells;
    Profile c("C", cells.str(), 10, 8, 0);
    c.m_bins = {std::make_shared<Profile_Bin>(2, 1, 20, 10), std::make_shared<Profile_Bin>(0, 0, 0, 0)};
    // The bins were set by hand, so the lookup from cell to bin has to be built before filling by
    // cell; filling by radius did not need it.
    c.prepTempMap();
    // This overload takes a grid instead of a radius. The cell (-1, 0) is pulled in to (0, 0), so
    // a trace just outside still counts.
    c.appendGather(midpointGather({{24.9, 5}, {-12, 0}, {70, 70}}), g);
    EXPECT_EQ(c.m_bins[0]->m_traces.size(), 1u);
    EXPECT_EQ(c.m_bins[0]->m_traces[0]->m_shotID, 10);
    EXPECT_EQ(c.m_bins[1]->m_traces.size(), 1u);
    EXPECT_EQ(c.m_bins[1]->m_traces[0]->m_shotID, 11);
}

TEST(Profile, BinsFileRoundTripAndDamage)
{
    TempDir dir;
    {
        Profile p("P", dir.str(), 10, 8, 0);
        p.prepareBins_Points({{0, 0}, {40, 0}}, grid(0, 0, 10, 10, 10), 10);
        // x = 1 is near bin 0, and 11 and 12 are near bin 1, so the first bin holds one trace and
        // the second two.
        p.appendGather(midpointGather({{1, 0}, {11, 0}, {12, 0}}), 5.0);
        p.bin_save();
    }
    const Bytes file = readBytes((dir / "bins.data").string());
    // No sample layout is given here; the 10 samples, 8 ms and start time 0 checked below come
    // from the folder.
    Profile back("P", dir.str());
    ASSERT_EQ(back.m_bins.size(), 4u);
    EXPECT_EQ(back.m_samplesPerTrace, 10);
    EXPECT_EQ(back.m_sampleInterval, 8);
    EXPECT_EQ(back.m_time0, 0);
    EXPECT_EQ(back.m_bins[1]->m_x, 10);
    ASSERT_EQ(back.m_bins[1]->m_traces.size(), 2u);
    auto gather = back.bin_gather(1);
    ASSERT_EQ(gather->traceCount(), 2);
    EXPECT_EQ(gather->headerInt64(1, "Trace", "ShotID"), 12);
    // The first trace of bin 1 was the second of the gather: output sample 4 is input sample 8, so
    // 8 + 100 = 108, within one step of the 16-bit scale.
    EXPECT_NEAR(gather->getTrace(0, false)->m_samples->m_data[4], 108.0f, 119.0f / 31000);

    // The second bin's magic damaged: one report, the first bin kept.
    Bytes damaged = file;
    // 12 bytes of head, 36 for the bin and 76 per trace, 20 of them for ten 16-bit samples. With
    // one trace in bin 0, the second bin starts at 124.
    const size_t second = 12 + 36 + back.m_bins[0]->m_traces.size() * (8 + 12 + 8 + 20 + 4 + 8 + 8 + 4 + 4);
    // Confirms the offset before the byte is overwritten; if the record layout changes, the test
    // stops here and does not damage some other field.
    ASSERT_EQ(damaged[second], 0x9b);
    damaged[second] = 0;
    writeBytes((dir / "bins.data").string(), damaged);
    std::shared_ptr<Profile> cut;
    const Captured out = capture([&] { cut = std::make_shared<Profile>("P", dir.str()); });
    EXPECT_EQ(out.reports, 1);
    EXPECT_TRUE(out.has("Bd magic"));
    EXPECT_EQ(cut->m_bins.size(), 1u);
}

TEST(Profile, DamagedBinsFilesReadAsDamagedOrAsTheyAre)
{
    TempDir dir;
    Profile p("P", dir.str(), 10, 8, 0);
    p.prepareBins_Points({{0, 0}, {20, 0}}, grid(0, 0, 10, 10, 10), 10);
    p.appendGather(midpointGather({{1, 0}, {11, 0}}), 5.0);
    auto buffer = Buffer::instance(16);
    // The record is put together here rather than read from bins.data, whose padding would make up
    // nearly the whole sweep.
    buffer->putInt32(Profile::Magic);
    buffer->putInt32(Profile::Version);
    // Must equal the number of bins serialized below: x = 0 and 10, since the end at 20 gets none.
    buffer->putInt32(2);
    for (auto& bin : p.m_bins)
        bin->serialize(buffer);
    const std::string folder = (sweepScratch() / "profile").string();
    std::filesystem::create_directories(folder);
    const Bytes record = written(buffer);
    RecordKind kind{"bins.data", record, damagedOrExactCheck(record, [folder](const Bytes& input) {
                        writeBytes(folder + "/bins.data", input);
                        Profile back("P", folder);
                        ReadBack r;
                        auto again = Buffer::instance(16);
                        again->putInt32(Profile::Magic);
                        again->putInt32(Profile::Version);
                        // Counts the bins that were really loaded, so a bin lost in reading makes
                        // the output differ from the record.
                        again->putInt32(static_cast<int32_t>(back.m_bins.size()));
                        for (auto& bin : back.m_bins)
                            bin->serialize(again);
                        r.written = written(again);
                        // Decodes the traces of the loaded bins as well, so a wrong length or
                        // scale that passed the reading shows up in use.
                        for (int b = 0; b < static_cast<int>(back.m_bins.size()); ++b)
                            back.bin_gather(b);
                        back.print_datarange();
                        return r;
                    }, RecordPlace::File)};
    sweepKind(kind, {"Unrecognized version"});
}

TEST(Profile_Stack, FilesStatisticsMixAndGathers)
{
    TempDir dir;
    Profile p("P", dir.str(), 4, 4, 0);
    p.prepareBins_Points({{0, 0}, {50, 0}}, grid(0, 0, 10, 10, 10), 10);
    ASSERT_EQ(p.m_bins.size(), 5u);
    // The first request creates the stack and its files, one row per bin; later requests return
    // the same object.
    auto stack = p.stack_get("S");
    ASSERT_TRUE(stack);
    EXPECT_EQ(p.stack_get("S"), stack);
    EXPECT_FALSE(p.stack_exists(""));
    EXPECT_TRUE(p.stack_exists("S"));
    // A slash in the name would lead to a folder inside another one, so the name is refused before
    // a directory is made.
    const Captured bad = capture([&] { EXPECT_FALSE(p.stack_get("a/b")); });
    EXPECT_EQ(bad.reports, 1);
    EXPECT_FALSE(std::filesystem::exists(dir / "Stacks" / "a"));

    const std::string folder = (dir / "Stacks" / "S").string();
    auto options = QuandorFileSystem::singleton().dataStore_read(folder + "/options.store");
    EXPECT_EQ(options->value_getInt32("m_traceCount", -1), 5);
    auto header = QuandorFileSystem::singleton().table_read(folder + "/header.table");
    // The header table starts with a row per bin and no columns; columns come with the first
    // statistics.
    EXPECT_EQ(header->row_count(), 5u);
    EXPECT_EQ(header->column_count(), 0u);
    const Bytes data = readBytes(folder + "/data.bin");
    ASSERT_EQ(data.size(), 10000u);
    EXPECT_EQ(Bytes(data.begin(), data.begin() + 12), (Bytes{0x2c, 0xa5, 0x08, 0x00, 0xe8, 0x03, 0, 0, 0, 0, 0, 0}));

    // A stack without "Fold" gets the column from the statistics.
    stack->compute_statistics();
    EXPECT_TRUE(stack->m_header->column_exists("Fold"));

    // Statistics: a row of fold 3 with samples 1000 and -2000; a row of fold 0.
    auto s = stack->data_get("Stack");
    s->clear(0);
    // Statistics divide samples by 1000, so these count as 1 and -2: the maximum is |-2| = 2 and
    // the energy 1 + 4 = 5, not divided by the fold of 3.
    s->m_data[0][1] = 1000;
    s->m_data[0][3] = -2000;
    // This sample must not show in the statistics, because a row of fold 0 is skipped and keeps a
    // maximum of 0.
    s->m_data[1][0] = 5;
    const auto fold = static_cast<size_t>(stack->m_header->column_index("Fold", DataType::Int32));
    stack->m_header->putInt32(0, fold, 3);
    stack->compute_statistics();
    const auto maxCol = static_cast<size_t>(stack->m_header->column_index("MaxAmplitude", DataType::Float64));
    const auto energyCol = static_cast<size_t>(stack->m_header->column_index("Energy", DataType::Float64));
    EXPECT_DOUBLE_EQ(stack->m_header->getDouble(0, maxCol), 2);
    EXPECT_DOUBLE_EQ(stack->m_header->getDouble(0, energyCol), 5);
    EXPECT_EQ(stack->m_header->getDouble(1, maxCol), 0);

    // rms of [1, -1] at fold 1, and mixing windows at the ends.
    for (size_t r = 0; r < 4; ++r)
        stack->m_header->putInt32(r, fold, 1);
    auto in = Array_Float_2D::instance(5, 4);
    in->clear(0);
    in->m_data[0][0] = 1;
    in->m_data[0][1] = -1;
    auto normal = stack->rms(in);
    EXPECT_FLOAT_EQ(normal->m_data[0][0], 500);
    // The sign is kept: scaling changes the size of the samples but not their polarity.
    EXPECT_FLOAT_EQ(normal->m_data[0][1], -500);
    // Removes the values of the rms step. After that each row r has its single 1 at sample r, so a
    // nonzero output sample names the input row it came from.
    in->clear(0);
    for (int r = 0; r < 4; ++r)
        in->m_data[r][r] = 1;
    auto mixed = stack->mix(in, 2);
    // Row 0 mixes rows 0-2 (samples 0, 1, 2), row 3 rows 1-3 (samples 1, 2, 3).
    EXPECT_GT(mixed->m_data[0][2], 0);
    EXPECT_EQ(mixed->m_data[0][3], 0);
    EXPECT_EQ(mixed->m_data[3][0], 0);
    EXPECT_GT(mixed->m_data[3][1], 0);
    // A window of rows 2 to 4 could bring in samples 2 and 3 only, so sample 0 stays zero.
    EXPECT_EQ(mixed->m_data[4][0], 0);

    auto g = stack->gather(0);
    ASSERT_EQ(g->traceCount(), 5);
    // The value is still -2000, so rms and mix left the stored "Stack" array as it was.
    EXPECT_EQ(g->getTrace(0, false)->m_samples->m_data[3], -2000);
    // The maximum is from the last compute_statistics and does not follow later edits, while Fold
    // shows the 1 that was put into the header since.
    EXPECT_EQ(g->headerDouble(0, "Trace", "MaxAmplitude"), 2);
    EXPECT_EQ(g->headerDouble(0, "Trace", "Fold"), 1);
    auto sequence = std::make_shared<StreamItemSequence>();
    // A sequence without items passes the gather through unchanged.
    EXPECT_EQ(stack->gather(0, sequence)->getTrace(0, false)->m_samples->m_data[3], -2000);
    sequence->add(std::make_shared<ReversingItem>());
    auto reversed = stack->gather(0, sequence);
    ASSERT_TRUE(reversed);
    EXPECT_EQ(reversed->getTrace(0, false)->m_samples->m_data[3], 2000);

    // Saved and reopened: the arrays and the header come back.
    stack->save_all();
    Profile_Stack reopened("S", folder);
    EXPECT_EQ(reopened.m_traceCount, 5);
    // ReversingItem changed the gather's samples in place before the save, yet -2000 was stored:
    // gather hands out samples of its own, not those of the stack.
    EXPECT_EQ(reopened.data_get("Stack")->m_data[0][3], -2000);
    EXPECT_EQ(reopened.m_header->row_count(), 5u);

    // Version 999: reported, no arrays, a new "Stack".
    Bytes stored = readBytes(folder + "/data.bin");
    // Bytes 4 and 5 hold the version, low byte first: e7 03 is 999, one below the 1000 that is
    // written.
    stored[4] = 0xe7;
    stored[5] = 0x03;
    writeBytes(folder + "/data.bin", stored);
    std::shared_ptr<Profile_Stack> old;
    const Captured out = capture([&] { old = std::make_shared<Profile_Stack>("S", folder); });
    EXPECT_TRUE(out.has("Bd version"));
    // Only the arrays are given up. The trace count and the header are in other files, so the new
    // "Stack" still gets five rows.
    EXPECT_TRUE(old->m_data.empty());
    EXPECT_EQ(old->data_get("Stack")->m_length1, 5);
    EXPECT_EQ(old->m_header->row_count(), 5u);
}
