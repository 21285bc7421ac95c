// Horizons on a stack volume: their file, edits, gather headers and growth from a seed.

#include "Stack/Horizon_Old.h"
#include "Stack/Stack_Old.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Bool_2D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Volumes/Partial3D_Float.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "DamageSweep.h"
#include "FileContents.h"
#include "RecordBytes.h"
#include "StackVolumeFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Builds a second Stack_Old on the same folder, so what it knows comes from the files. Reports
// made while loading are swallowed here; a test that counts them has to construct the stack inside
// its own capture.
std::shared_ptr<Stack_Old> reopen(const std::string& folder)
{
    std::shared_ptr<Stack_Old> s;
    capture([&] { s = std::make_shared<Stack_Old>(folder, Table::instance("Shot"), Table::instance("Station")); });
    return s;
}

// The 40 × 40 × 200 volume at 4 ms with a reflector dipping 0.3 samples per node along ix.
std::shared_ptr<Stack_Old> trackingStack(const std::string& folder)
{
    // The reflector lies at sample 50 + 0.3 · ix, so at ix = 20 it is at sample 56, which is 224
    // ms.
    auto s = newStack(folder, 40, 40, 200, 0, 4);
    dippingReflector(*s, 50, 0.3f);
    // Picking needs this preparation first. EXPECT is used because an ASSERT cannot stand in a
    // function that returns a value.
    EXPECT_TRUE(s->preparePickingData("Stack"));
    return s;
}

// Counts the nodes whose time is not -9999, the mark of an unpicked node. The mark is stored
// exactly in a float, so comparing with != is sound.
int pickedCount(const Horizon_Old& h)
{
    int n = 0;
    for (int ix = 0; ix < h.m_time->m_length1; ++ix)
        for (int iy = 0; iy < h.m_time->m_length2; ++iy)
            n += h.m_time->m_data[ix][iy] != -9999.0f ? 1 : 0;
    return n;
}

} // namespace

TEST(Horizon_Old, StoreAndEdits)
{
    TempDir dir;
    const std::string folder = (dir / "S").string();
    // 5 × 4 nodes and 20 samples, starting at 8 ms with 4 ms between samples; the conversions
    // between time and sample below use the same 8 and 4.
    auto s = newStack(folder, 5, 4, 20, 8, 4);
    // Asking for an unknown name creates the horizon with its arrays, all unpicked, and asking
    // again returns the same object.
    auto h = s->horizon_get("Top");
    ASSERT_TRUE(h->m_time && h->m_sample && h->m_qc);
    EXPECT_EQ(h->m_time->get(2, 2), -9999);
    EXPECT_EQ(h->m_red, 255);
    EXPECT_EQ(s->horizon_get("Top"), h);
    EXPECT_TRUE(s->grid_exists("Top_horizonSample"));
    // These edits are made in memory on the shared object; horizon_save below brings them into the
    // file.
    h->m_event = PickEvent::Trough;
    h->m_green = 7;
    s->horizon_get("Base");
    s->horizon_save();
    EXPECT_EQ(s->horizon_list(), (std::vector<std::string>{"Top", "Base"}));
    // With two horizons the valid indexes are 0 and 1. Index 2 gives null and a report.
    const Captured bad = capture([&] { EXPECT_FALSE(s->horizon_get(2)); });
    EXPECT_TRUE(bad.has("Bad index"));

    const Bytes file = readBytes(folder + "/horizons.data");
    // The two records fill 12 + 2 · 32 + 3 + 4 = 83 bytes. The rest is padding, so the comparison
    // below covers the front of the file only.
    ASSERT_EQ(file.size(), 2000u);
    Bytes expected;
    // The head is written in literal numbers, so a change of HorizonMagic or HorizonVersion in the
    // class shows up here as a mismatch with files already stored.
    put<int32_t>(expected, 777623);
    put<int32_t>(expected, 1000);
    put<int32_t>(expected, 2);
    // Trough is stored as 1 and the untouched event of "Base" as 0. The three last numbers of a
    // record are red, green and blue.
    for (auto [name, event, green] : {std::tuple{std::string("Top"), 1, 7}, std::tuple{std::string("Base"), 0, 0}}) {
        put<int32_t>(expected, 34202439);
        put<int32_t>(expected, 1000);
        put<int32_t>(expected, event);
        put<int32_t>(expected, 837449);
        put<int32_t>(expected, static_cast<int32_t>(name.size()));
        expected.insert(expected.end(), name.begin(), name.end());
        put<int32_t>(expected, 255);
        put<int32_t>(expected, green);
        put<int32_t>(expected, 0);
    }
    EXPECT_EQ(Bytes(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(expected.size())), expected);

    auto back = reopen(folder);
    ASSERT_EQ(back->horizon_list(), (std::vector<std::string>{"Top", "Base"}));
    EXPECT_EQ(back->horizon_get(0)->m_event, PickEvent::Trough);
    EXPECT_EQ(back->horizon_get(0)->m_green, 7);
    EXPECT_EQ(back->horizon_get(0)->m_time->get(1, 1), -9999);

    // A bad second record: one report, the first horizon kept; a bad file magic: none.
    Bytes damaged = file;
    // The head takes 12 bytes and the first record 32 plus the 3 letters of "Top", so index 47 is
    // the first byte of the second record's magic.
    damaged[12 + 8 + 4 + 8 + 3 + 12] = 0;
    writeBytes(folder + "/horizons.data", damaged);
    std::shared_ptr<Stack_Old> cut;
    const Captured out = capture([&] { cut = std::make_shared<Stack_Old>(folder, Table::instance("Shot"), Table::instance("Station")); });
    EXPECT_EQ(out.count("Bad magic"), 1);
    EXPECT_EQ(cut->horizon_list(), (std::vector<std::string>{"Top"}));
    // The head is checked before the records, so now even the intact first horizon is not read.
    damaged[0] = 0;
    writeBytes(folder + "/horizons.data", damaged);
    const Captured magic = capture([&] { cut = std::make_shared<Stack_Old>(folder, Table::instance("Shot"), Table::instance("Station")); });
    EXPECT_TRUE(magic.has("Bad magic"));
    EXPECT_TRUE(cut->horizon_list().empty());

    // Erasing: one node, and a square clipped at the edge.
    h->m_time->clear(100);
    // h belongs to the first stack, which is still in memory and not touched by the damaged files.
    // The filled values make erased nodes stand out.
    h->m_sample->clear(20);
    EXPECT_TRUE(h->killPick(2, 2, 0));
    EXPECT_EQ(h->m_time->get(2, 2), -9999);
    EXPECT_EQ(h->m_sample->get(2, 2), -9999);
    EXPECT_EQ(h->m_time->get(2, 1), 100);
    // The third argument is the reach on each side: 1 around (0, 0) would cover -1 to 1 and is cut
    // to 0 to 1, so (2, 0) keeps its time.
    EXPECT_TRUE(h->killPick(0, 0, 1));
    EXPECT_EQ(h->m_time->get(1, 1), -9999);
    EXPECT_EQ(h->m_time->get(2, 0), 100);
    Horizon_Old bare("Bare", PickEvent::Peak);
    // A horizon built without a stack has no arrays, and killPick answers false instead of
    // writing.
    EXPECT_FALSE(bare.killPick(0, 0, 1));

    // A pick at exactly time zero becomes sample 0, which counts as unpicked.
    h->m_time->put(4, 3, 8);
    // (8 - 8) / 4 = 0 for this node. On the way back, sample 0 is taken as unpicked and the time
    // becomes -9999.
    h->updateSampleFromTime(8, 4);
    EXPECT_EQ(h->m_sample->get(4, 3), 0);
    h->updateTimeFromSample(8, 4);
    EXPECT_EQ(h->m_time->get(4, 3), -9999);
    // A normal pick survives the round trip: (100 - 8) / 4 = 23 and 8 + 23 · 4 = 100.
    EXPECT_EQ(h->m_time->get(4, 2), 100);

    // Gather headers: "Inline" -1 gives -9999.
    auto g = s->gather_IndexX(4, "Stack");
    g->getTrace(0, false)->putHeader_Int32(g->m_dictionary->index_if_exists("Trace", "Inline"), -1);
    s->gather_SetAllHorizonPicks(g);
    // In row ix = 4 only node iy = 3 is unpicked, so the -9999 on trace 0 comes from its header
    // and not from the horizon.
    EXPECT_EQ(g->headerDouble(0, "Trace", "Top"), -9999);
    EXPECT_EQ(g->headerDouble(2, "Trace", "Top"), 100);
}

TEST(Horizon_Old, DamagedHorizonFilesReadAsDamagedOrAsTheyAre)
{
    TempDir dir;
    const std::string folder = (sweepScratch() / "horizons").string();
    auto s = newStack(folder, 3, 3, 10);
    // There is no horizon_save in this test: creating a horizon already writes the file that is
    // read next.
    s->horizon_get("A");
    s->horizon_get("Bee");
    const Bytes file = readBytes(folder + "/horizons.data");
    // The file is padded after its record: the head and count, and 32 bytes and the name per horizon.
    const Bytes record(file.begin(), file.begin() + 12 + 2 * 32 + 1 + 3);
    RecordKind kind{"horizons.data", record, damagedOrExactCheck(record, [folder](const Bytes& input) {
                        // Each damaged input replaces the file and is loaded by a new stack. What
                        // the stack kept is then serialized again, so it can be compared with the
                        // record byte by byte.
                        writeBytes(folder + "/horizons.data", input);
                        Stack_Old back(folder, Table::instance("Shot"), Table::instance("Station"));
                        ReadBack r;
                        auto again = Buffer::instance(16);
                        again->putInt32(Stack_Old::HorizonMagic);
                        again->putInt32(Stack_Old::HorizonVersion);
                        // The count is the number of horizons really loaded, not the one in the
                        // file; a horizon that was dropped therefore changes the output.
                        again->putInt32(static_cast<int32_t>(back.m_horizons.size()));
                        for (const auto& h : back.m_horizons)
                            h->serialize(again);
                        r.written = written(again);
                        // The loaded horizons are also used once, so damage that passes the
                        // reading but upsets later work is noticed.
                        auto g = back.gather_IndexX(1, "Stack");
                        back.gather_SetAllHorizonPicks(g);
                        return r;
                    }, RecordPlace::File)};
    sweepKind(kind, {});
}

TEST(Horizon_Old, TrackingADippingReflector)
{
    TempDir dir;
    auto s = trackingStack((dir / "S").string());
    auto h = s->horizon_get("H");
    const float seedTime = 4.0f * (50 + 0.3f * 20);
    bool ok = false;
    // Radius 1000 is far beyond the 40 nodes of a side, so only the picking itself can stop the
    // growth.
    capture([&] { ok = s->seedPick(20, 20, seedTime, 1000, h); });
    ASSERT_TRUE(ok);
    for (int ix = 0; ix < 40; ++ix)
        for (int iy = 0; iy < 40; ++iy) {
            const float truth = 50 + 0.3f * static_cast<float>(ix);
            // Half a sample, or 2 ms, is allowed, because the reflector lies between samples at
            // most nodes: at ix = 1 it is at 50.3.
            ASSERT_NEAR(h->m_sample->m_data[ix][iy], truth, 0.5f) << ix << " " << iy;
            ASSERT_NEAR(h->m_time->m_data[ix][iy], 4 * truth, 2.0f) << ix << " " << iy;
        }

    // Radius 0: only the seed.
    auto single = s->horizon_get("Single");
    // 50 + 0.3 · 5 = 51.5 is the reflector at ix = 5, so the seed is good and the radius alone
    // keeps the count at 1.
    capture([&] { ok = s->seedPick(5, 5, 4.0f * 51.5f, 0, single); });
    EXPECT_TRUE(ok);
    EXPECT_EQ(pickedCount(*single), 1);

    // No positive maximum near the seed on a trace of troughs only: false.
    auto volume = s->threeD_Get("Stack");
    // The negative absolute value leaves no sample above zero on this trace, so a peak horizon
    // finds nothing to hold on to, even at 200 ms, the middle of the wavelet.
    for (int k = 0; k < 200; ++k)
        volume->m_pData[3][3][k] = -std::fabs(rickerAt(static_cast<float>(k), 50));
    auto none = s->horizon_get("None");
    capture([&] { ok = s->seedPick(3, 3, 200, 5, none); });
    EXPECT_FALSE(ok);
    EXPECT_EQ(pickedCount(*none), 0);
}

TEST(Horizon_Old, QueuedGrowthPicksWhatThePlainScanPicks)
{
    TempDir dir;
    auto s = trackingStack((dir / "S").string());
    // Some noise so that the scores differ and the order of picks matters.
    auto volume = s->threeD_Get("Stack");
    uint32_t state = 12345;
    for (int ix = 0; ix < 40; ++ix)
        for (int iy = 0; iy < 40; ++iy)
            for (int k = 0; k < 200; ++k) {
                // The unsigned product wraps at 32 bits by definition, so the noise is the same in
                // each run and on each platform.
                state = state * 1664525u + 1013904223u;
                // The upper 24 bits divided by 2^24 give 0 to 1, so the noise lies between -0.15
                // and 0.15.
                volume->m_pData[ix][iy][k] += 0.3f * (static_cast<float>(state >> 8) / 16777216.0f - 0.5f);
            }
    // The volume was changed after trackingStack prepared it, so the preparation is repeated.
    s->preparePickingData("Stack");
    s->m_minCorrelation = 0.9f;
    auto queued = s->horizon_get("Queued");
    auto plain = s->horizon_get("Plain");
    capture([&] { s->seedPick(20, 20, 4.0f * 56, 1000, queued); });
    // This flag is the one difference between the two runs; seed, radius and volume are the same.
    s->m_plainScan = true;
    capture([&] { s->seedPick(20, 20, 4.0f * 56, 1000, plain); });
    for (int ix = 0; ix < 40; ++ix)
        for (int iy = 0; iy < 40; ++iy)
            ASSERT_EQ(queued->m_sample->m_data[ix][iy], plain->m_sample->m_data[ix][iy]) << ix << " " << iy;
    // Two horizons without picks would be equal too, so this makes sure that something grew.
    EXPECT_GT(pickedCount(*plain), 100);
}

TEST(Horizon_Old, EqualScoresPickTheSmallerIxThenIy)
{
    TempDir dir;
    auto s = trackingStack((dir / "S").string());
    auto h = s->horizon_get("H");
    // The state for a single picking step is set by hand, with the window on the whole grid, so
    // the choice among candidates can be seen without the growth around it.
    s->m_activeSample = h->m_sample;
    s->m_windowMinX = s->m_windowMinY = 0;
    s->m_windowMaxX = s->m_windowMaxY = 39;
    s->m_pickEvent = 0;
    s->m_pickingRunning = true;
    // The winner (5, 4) comes last, so order of entry cannot explain it, and (7, 3) has the
    // smaller iy, so ix must be compared first.
    for (auto [ix, iy] : {std::pair{7, 3}, std::pair{5, 9}, std::pair{5, 4}}) {
        s->m_scoredMask->put(ix, iy, true);
        s->m_score->m_data[ix][iy] = 0.9f;
        s->m_predictedSample->m_data[ix][iy] = 51;
    }
    s->picker_FindBestNode();
    EXPECT_TRUE(s->m_pickedMask->get(5, 4));
    // One call picks one node; the others remain candidates.
    EXPECT_FALSE(s->m_pickedMask->get(5, 9));
    // The prediction was 51, but the pick settles near the reflector at 50 + 0.3 · 5 = 51.5.
    EXPECT_NEAR(h->m_sample->m_data[5][4], 51.5f, 0.5f);
}

TEST(Horizon_Old, CorrelationReadsStayInsideTheTrace)
{
    TempDir dir;
    auto s = trackingStack((dir / "S").string());
    s->m_correlationWindow = 7;
    // A lag of -12 from sample 8 would reach -4 and one of +12 from 191 would reach 203, both
    // outside 0 to 199.
    s->m_maxLag = 12;
    // Picks near both ends of the trace: every lag that would leave the trace is skipped.
    for (float sample : {8.2f, 9.0f, 190.0f, 191.4f}) {
        s->picker_CrossCorr(1, 1, sample, 2, 1);
        EXPECT_GE(s->m_bestCorrelation, 0.0f);
    }
    s->picker_CrossCorr(1, 1, 50, 2, 1);
    EXPECT_GT(s->m_bestCorrelation, 0.9f);
    // From ix = 1 to 2 the reflector moves 0.3 samples, which is nearest to lag 0; from 1 to 5 it
    // moves 1.2, which gives lag 1.
    EXPECT_EQ(s->m_bestLag, 0);
    s->picker_CrossCorr(1, 1, 50, 5, 1);
    EXPECT_EQ(s->m_bestLag, 1);
}
