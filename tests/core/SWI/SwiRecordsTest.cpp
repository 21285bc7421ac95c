// Surface-wave records and their small containers: shot gathers and their index entries,
// receiver-line gathers, spectral traces, pick lists, stored dispersion images and inverted
// layered models; byte layouts, read-back, damaged records and the documented edge cases.

#include "Gather/Gather.h"
#include "Gather/Trace.h"
#include "SWI/SWI_DispersionCurve.h"
#include "SWI/SWI_Gather.h"
#include "SWI/SWI_Inversion_Results_Shot.h"
#include "SWI/SWI_Pick.h"
#include "SWI/SWI_PickList.h"
#include "SWI/SWI_Shared.h"
#include "SWI/SWI_Shot_Gather.h"
#include "SWI/SWI_Trace.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Geometry/Line.h"

#include "Capture.h"
#include "DamageSweep.h"
#include "RecordBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// The drift term is not scaled, so ramps of different scale are not multiples of one another.
// Sample 0 is 0 at any scale. The values depend on the arguments alone, so a test can call it
// again with the same ones to get its reference.
std::shared_ptr<Array_Float_1D> ramp(int n, float scale)
{
    auto a = Array_Float_1D::instance(static_cast<uint64_t>(n));
    for (int i = 0; i < n; ++i)
        a->m_data[i] = scale * std::sin(0.3f * static_cast<float>(i)) + 0.01f * static_cast<float>(i);
    return a;
}

// Three traces of 50 samples at decreasing offsets, so that reading sorts them.
std::shared_ptr<SWI_Shot_Gather> threeTraceGather()
{
    auto g = std::make_shared<SWI_Shot_Gather>(77, true, 50, 2.0);
    // The first two arguments are the shot's easting and northing, the fourth and fifth the
    // receiver's, and the seventh is the offset that offsetOf() reads back. The offset is passed
    // in, not worked out from the coordinates here.
    g->add_trace(0, 0, 5, 30, 0, 6, 30, 90, ramp(50, 3));
    g->add_trace(0, 0, 5, 20, 0, 6, 20, 90, ramp(50, 2));
    g->add_trace(0, 0, 5, 10, 0, 6, 10, 90, ramp(50, 1));
    return g;
}

std::shared_ptr<Buffer> rewound(const Bytes& bytes)
{
    return bufferOf(bytes);
}

// The index is the trace's present position in the gather, so the answer changes once the traces
// are sorted. The tests use this to check the order.
double offsetOf(SWI_Shot_Gather& g, int i)
{
    return g.m_gather->getTrace(i, false)->getHeader_Double(g.m_slots.m_slot[SWI_HeaderSlots::Offset]);
}

// Two layers over a half-space: H holds N = 2 thicknesses, while Vp, Vs and Rho hold N + 1 = 3
// values, the last one for the half-space. The boundaries lie at depths 5 and 15. Vp is twice Vs,
// and Rho runs 1800, 1900, 2000.
std::shared_ptr<SWI_Inversion_Results_Shot> twoLayerModel()
{
    auto m = SWI_Inversion_Results_Shot::instance();
    m->ShotID = 12;
    m->X = 1000.5;
    m->Y = 2000.25;
    m->AverageError = 3.5;
    m->MaximumError = 9.0;
    m->N = 2;
    m->H = Array_Double_1D::instance(2);
    m->Vp = Array_Double_1D::instance(3);
    m->Vs = Array_Double_1D::instance(3);
    m->Rho = Array_Double_1D::instance(3);
    const double h[] = {5, 10}, vs[] = {200, 300, 500};
    for (int i = 0; i < 3; ++i) {
        // H is one element shorter than the other arrays, so the third pass must not write to it.
        if (i < 2)
            m->H->m_data[i] = h[i];
        m->Vs->m_data[i] = vs[i];
        m->Vp->m_data[i] = 2 * vs[i];
        m->Rho->m_data[i] = 1800 + 100 * i;
    }
    return m;
}

} // namespace

// ---- shot gathers -----------------------------------------------------------------------------

TEST(SwiShotGather, RecordStartsWithItsFieldsThenTheGatherRecord)
{
    auto g = threeTraceGather();
    g->m_midpointEasting = 12.5;
    g->m_midpointNorthing = -3.25;
    const Bytes bytes = recordOf(*g);
    Bytes head;
    // Four bytes of magic, then the version as a little-endian int32: e8 03 00 00 is 1000.
    append(head, {0xd9, 0xb8, 0x41, 0x03, 0xe8, 0x03, 0x00, 0x00});
    put<int64_t>(head, 77);
    // The side flag takes two bytes, not one, so the doubles after it start at byte 18.
    append(head, {0x01, 0x00});
    put<double>(head, 12.5);
    put<double>(head, -3.25);
    put<double>(head, 0.0);
    put<double>(head, 0.0);
    // The nested gather record has its own magic and version. It begins at byte 50: 8 for the
    // outer magic and version, 8 for the shot id, 2 for the side and 32 for four doubles.
    append(head, {0xc3, 0xf2, 0x52, 0x00, 0xe8, 0x03, 0x00, 0x00});
    ASSERT_GT(bytes.size(), head.size());
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(head.size())), head);

    auto back = std::make_shared<SWI_Shot_Gather>(rewound(bytes));
    ASSERT_TRUE(back->m_gather);
    EXPECT_EQ(back->m_shotId, 77);
    EXPECT_TRUE(back->m_side);
    EXPECT_EQ(back->m_midpointEasting, 12.5);
    EXPECT_EQ(back->m_midpointNorthing, -3.25);
    ASSERT_EQ(back->m_gather->traceCount(), 3);
    // The traces went in at 30, 20, 10 and come back as 10, 20, 30.
    EXPECT_EQ(offsetOf(*back, 0), 10);
    EXPECT_EQ(offsetOf(*back, 2), 30);
    // Comparing whole records covers the stored fields and traces in one step, without a check for
    // each.
    EXPECT_EQ(recordOf(*back->clone()), recordOf(*back));

    // After reading, one added trace sets the midpoint alone.
    back->add_trace(0, 0, 0, 100, 50, 0, 5, 0, ramp(50, 1));
    // The three stored traces do not count in this mean: with them the easting would be (10 + 20 +
    // 30 + 100) / 4 = 40 instead of about 100.
    EXPECT_EQ(back->m_midpointEasting, 100 / (1 + 1e-10));
}

TEST(SwiShotGather, MidpointIsTheMeanReceiverOverTheWeight)
{
    // The weight starts at 1e-10 rather than 0, so the first trace at easting 100 gives 100 / (1 +
    // 1e-10), a hair under 100. The expected values are written in that same form because the
    // comparison is exact.
    SWI_Shot_Gather g(1, false, 20, 4.0);
    // With no trace added the midpoint is a plain 0, not a NaN from an empty mean.
    EXPECT_EQ(g.m_midpointEasting, 0);
    g.add_trace(7, 8, 0, 100, 50, 0, 5, 0, ramp(20, 1));
    EXPECT_EQ(g.m_midpointEasting, 100 / (1 + 1e-10));
    EXPECT_EQ(g.m_midpointNorthing, 50 / (1 + 1e-10));
    EXPECT_EQ(g.m_shotEasting, 7);
    EXPECT_EQ(g.m_gather->getTrace(0, false)->m_samples->m_data[3], ramp(20, 1)->m_data[3]);
}

TEST(SwiShotGather, StoredSideFlagAndBadRecords)
{
    auto bytes = recordOf(*threeTraceGather());
    // The flag is stored as a 16-bit integer but read as a boolean: 0 is false, while 2 and -1
    // both give true.
    for (auto [side, expected] : {std::pair<int16_t, bool>{2, true}, {0, false}, {-1, true}}) {
        Bytes copy = bytes;
        // The magic and version take bytes 0 to 7 and the shot id bytes 8 to 15, which puts the
        // flag at 16.
        std::memcpy(copy.data() + 16, &side, 2);
        EXPECT_EQ(SWI_Shot_Gather(rewound(copy)).m_side, expected) << side;
    }
    Bytes bad = bytes;
    bad[0] ^= 0xff;
    std::shared_ptr<SWI_Shot_Gather> read;
    auto c = capture([&] { read = std::make_shared<SWI_Shot_Gather>(rewound(bad)); });
    // A failed read does not throw. The object exists, and its null gather is the sign that
    // nothing was read, so callers have to test m_gather before using it.
    EXPECT_FALSE(read->m_gather);
    // The whole list is compared, so a second message for the same damage would fail the test too.
    EXPECT_EQ(c.fileMessages(), std::vector<std::string>{"SWI/swi_analysis: Bad magic"});
    bad = bytes;
    // Byte 4 is the low byte of the version: clearing it turns 1000 (0x03e8) into 768 (0x0300) and
    // leaves the magic intact, so the version check is the one that answers.
    bad[4] = 0;
    c = capture([&] { read = std::make_shared<SWI_Shot_Gather>(rewound(bad)); });
    EXPECT_FALSE(read->m_gather);
    EXPECT_TRUE(c.has("bad version"));
}

TEST(SwiShotGather, ApproximateLineRunsToTheFarthestReceiver)
{
    SWI_Shot_Gather g(1, true, 10, 1.0);
    // The farthest receiver is added first, so a line drawn to the last trace added would end at
    // (30, 40) and fail. Its shot at (0, 0) also differs from the second trace's (1, 1), which
    // shows where the line starts.
    g.add_trace(0, 0, 0, 300, 400, 0, 500, 0, ramp(10, 1));
    g.add_trace(1, 1, 0, 30, 40, 0, 50, 0, ramp(10, 1));
    auto line = g.approximate_line();
    line->compute();
    EXPECT_EQ(line->m_x1, 0);
    EXPECT_EQ(line->m_y1, 0);
    EXPECT_EQ(line->m_x2, 300);
    EXPECT_EQ(line->m_y2, 400);
    // The ends are 300 and 400 apart along the axes, which gives a length of 500.
    EXPECT_DOUBLE_EQ(line->m_length, 500);
    // By now the traces stand in order of offset, although the one at 500 was added before the one
    // at 50. Trace indices taken earlier may therefore point at other traces.
    EXPECT_EQ(offsetOf(g, 0), 50);
}

TEST(SwiShotGatherInfo, RoundTripBadVersionAndBadMagic)
{
    SWI_Shot_Gather_Info info(99);
    info.m_position = 1234;
    info.m_length = 567;
    // The index entry is 32 bytes: magic, version, position, length and, last, the shot id,
    // although the id is what the constructor takes.
    Bytes expected;
    put<int32_t>(expected, 75461101);
    put<int32_t>(expected, 1000);
    put<int64_t>(expected, 1234);
    put<int64_t>(expected, 567);
    put<int64_t>(expected, 99);
    EXPECT_EQ(recordOf(info), expected);
    SWI_Shot_Gather_Info back(rewound(expected));
    EXPECT_EQ(back.m_position, 1234);
    EXPECT_EQ(back.m_shotId, 99);

    Bytes bad = expected;
    // The version becomes 0x0301, or 769, under a sound magic. The fields that follow are still
    // well formed, yet they must be left at 0 and not taken over.
    bad[4] = 1;
    std::shared_ptr<SWI_Shot_Gather_Info> b;
    auto c = capture([&] { b = std::make_shared<SWI_Shot_Gather_Info>(rewound(bad)); });
    EXPECT_TRUE(c.has("bad version"));
    EXPECT_EQ(b->m_position, 0);
    EXPECT_EQ(b->m_length, 0);
    EXPECT_EQ(b->m_shotId, 0);

    // A wrong magic (a damaged index file) is reported the same way and leaves every field 0.
    bad = expected;
    bad[0] = 0;
    c = capture([&] { b = std::make_shared<SWI_Shot_Gather_Info>(rewound(bad)); });
    EXPECT_EQ(c.messages(), std::vector<std::string>{"Bad magic"});
    EXPECT_EQ(b->m_position, 0);
    EXPECT_EQ(b->m_length, 0);
    EXPECT_EQ(b->m_shotId, 0);
}

// ---- receiver-line gathers --------------------------------------------------------------------

TEST(SwiGather, ShotCollectionsSplitAtOneUnitApart)
{
    struct Row {
        double secondEasting;
        size_t collections;
    };
    // The limit itself splits: 0.99 stays in one collection and 1.0 makes two, in either
    // direction. The northings differ by 0.5 throughout, so the first row's shots are about 1.11
    // apart in a straight line and still share a collection; the limit is not on that distance.
    for (const Row& row : {Row{0.99, 1}, Row{1.0, 2}, Row{-1.0, 2}, Row{0.0, 1}}) {
        SWI_Gather g(10, 1.0);
        g.add_trace(0, 0, 0, 10, 0, 0, 10, 0, ramp(10, 1));
        g.add_trace(row.secondEasting, 0.5, 0, 20, 0, 0, 20, 0, ramp(10, 1));
        auto c = capture([&] { g.generate_shot_collections(); });
        EXPECT_EQ(g.m_collections.size(), row.collections) << row.secondEasting;
        // One line is printed for a collection, so the output has to agree with the count.
        EXPECT_EQ(c.linesStartingWith("SWI_Gather::generate_shot_collections() "), static_cast<int>(row.collections));
    }
    SWI_Gather g(10, 1.0);
    g.add_trace(5, 6, 0, 10, 0, 0, 10, 0, ramp(10, 1));
    auto c = capture([&] { g.generate_shot_collections(); });
    // The text is compared to the character, including the two spaces after the name; 5 and 6 are
    // the shot's easting and northing.
    EXPECT_EQ(c.out, "SWI_Gather::generate_shot_collections()  5 6 1\n");
}

TEST(SwiGather, RecordRoundTripsWithItsTwoValues)
{
    SWI_Gather g(10, 1.0);
    // The larger offset goes in first, so finding 10 at index 0 after the read shows that this
    // reader sorts as well.
    g.add_trace(0, 0, 0, 10, 0, 0, 20, 0, ramp(10, 1));
    g.add_trace(0, 0, 0, 10, 0, 0, 10, 0, ramp(10, 2));
    g.m_value1 = 3;
    g.m_value2 = -4;
    const Bytes bytes = recordOf(g);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 4), le<int32_t>(7757110));
    // The two values close the record, behind the nested gather, so they are located from the end
    // and the gather's size does not matter.
    EXPECT_EQ(Bytes(bytes.end() - 8, bytes.end()), concat(le<int32_t>(3), le<int32_t>(-4)));
    SWI_Gather back(rewound(bytes));
    EXPECT_EQ(back.m_value1, 3);
    EXPECT_EQ(back.m_value2, -4);
    EXPECT_EQ(back.m_gather->getTrace(0, false)->getHeader_Double(back.m_slots.m_slot[SWI_HeaderSlots::Offset]), 10);

    SWI_Gather_Info info(5, 6);
    info.m_long3 = 9;
    const Bytes ib = recordOf(info);
    EXPECT_EQ(ib.size(), 8u + 8u + 24u);
    SWI_Gather_Info ibBack(rewound(ib));
    EXPECT_EQ(ibBack.m_value2, 6);
    EXPECT_EQ(ibBack.m_long3, 9);
    // Both calls must return the same object, since state kept in it is shared by its users.
    EXPECT_EQ(&SWI_Shared::singleton(), &SWI_Shared::singleton());
    EXPECT_EQ(SWI_Shared::singleton().m_value, 0);
}

// ---- spectral traces --------------------------------------------------------------------------

TEST(SwiTrace, WindowInsertAndSpectrum)
{
    SWI_Trace t;
    auto samples = ramp(100, 1);
    t.insert(samples, 25.0);
    EXPECT_TRUE(t.m_ready);
    EXPECT_EQ(t.m_offset, 25.0);
    const Array_Float_1D* held = t.m_samples.get();
    // The trace copies the samples into an array of its own, so windowing it later cannot change
    // the caller's data.
    EXPECT_NE(held, samples.get());
    t.insert(ramp(100, 2), 26.0);
    // An insert of the same length reuses the array already held, and one of another length
    // replaces it. A pointer to the samples therefore must not be kept across an insert.
    EXPECT_EQ(t.m_samples.get(), held);
    t.insert(ramp(60, 2), 26.0);
    EXPECT_NE(t.m_samples.get(), held);
    // A null insert clears the ready flag but keeps the old 60 samples, so the flag, not the
    // array, tells whether the data are current.
    t.insert(nullptr, 1.0);
    EXPECT_FALSE(t.m_ready);
    EXPECT_EQ(t.m_samples->m_length, 60u);

    t.insert(ramp(100, 1), 0);
    // Both ends of the window belong to it: samples 10 to 20, eleven in all, keep their values and
    // the rest become 0.
    t.window(10, 20);
    auto ref = ramp(100, 1);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(t.m_samples->m_data[i], i >= 10 && i <= 20 ? ref->m_data[i] : 0.0f) << i;
    EXPECT_TRUE(t.m_ready);

    // The spectrum against numpy: sign +, scale 1/sqrt(N), N the power of two >= samples.
    SWI_Trace s;
    s.insert(ramp(100, 1), 0);
    // 100 samples are padded to the next power of two, 128, and this is also the length of m_real
    // and m_imag read below.
    ASSERT_EQ(s.powerOfTwo(), 128);
    std::ostringstream in;
    // Nine significant digits are enough to write a float and read the same value back, so the
    // text adds no error of its own.
    in.precision(9);
    for (int i = 0; i < 100; ++i)
        in << ramp(100, 1)->m_data[i] << "\n";
    int status = -1;
    // numpy's inverse transform has the positive exponent and a factor 1/N; multiplying by sqrt(N)
    // leaves 1/sqrt(N). Its second argument pads the input with zeros to 128. The test needs
    // python3 with numpy at this path and stops with the program's output if the run fails.
    const std::string out = runProgram(
        {"/usr/bin/python3", "-c",
         "import sys, numpy as np\n"
         "x = np.array([float(v) for v in sys.stdin.read().split()], dtype=np.float64)\n"
         "y = np.fft.ifft(x, 128) * np.sqrt(128)\n"
         "print(' '.join('%.9g %.9g' % (c.real, c.imag) for c in y))\n"},
        &status, in.str());
    ASSERT_EQ(status, 0) << out;
    std::istringstream values(out);
    for (int k = 0; k < 128; ++k) {
        double re = 0, im = 0;
        values >> re >> im;
        // The tolerance is relative for large values and tends to 1e-4 absolute near zero, where a
        // relative one could not be met.
        EXPECT_NEAR(s.m_real[k], re, 1e-4 * (1 + std::fabs(re))) << k;
        EXPECT_NEAR(s.m_imag[k], im, 1e-4 * (1 + std::fabs(im))) << k;
    }
}

// ---- picks ------------------------------------------------------------------------------------

TEST(SwiPickList, AddRemoveAndOrder)
{
    SWI_PickList list;
    list.add(0, 10.0, 300);
    // The frequencies are 0.0015 apart and count as the same pick: the newer frequency and
    // velocity replace the old ones. In the next list 0.0025 apart makes two picks, so the merging
    // limit lies between the two.
    list.add(0, 10.0015, 310);
    ASSERT_EQ(list.m_picks.size(), 1u);
    EXPECT_EQ(list.m_picks[0]->m_frequency, 10.0015);
    EXPECT_EQ(list.m_picks[0]->m_velocity, 310);

    SWI_PickList two;
    two.add(0, 10.0, 300);
    two.add(0, 10.0025, 310);
    EXPECT_EQ(two.m_picks.size(), 2u);

    // Picks are kept by mode first and by frequency within a mode. These five, added out of order,
    // end as 5 and 20 for mode 0, then 19.6, 20 and 20.5 for mode 1.
    SWI_PickList modes;
    modes.add(1, 20.0, 500);
    modes.add(0, 20.0, 300);
    modes.add(1, 19.6, 510);
    modes.add(1, 20.5, 520);
    modes.add(0, 5.0, 320);
    ASSERT_EQ(modes.m_picks.size(), 5u);
    EXPECT_EQ(modes.m_picks[0]->m_frequency, 5.0);
    EXPECT_EQ(modes.m_picks[1]->m_frequency, 20.0);
    EXPECT_EQ(modes.m_picks[2]->m_mode, 1);
    EXPECT_EQ(modes.m_picks[2]->m_frequency, 19.6);
    // The limit is exclusive: 19.6 and 20 go, while 20.5, exactly 0.5 away, stays. The mode 0 pick
    // at 20 is not touched.
    modes.remove(1, 20.0, 0.5);
    ASSERT_EQ(modes.m_picks.size(), 3u);
    EXPECT_EQ(modes.m_picks[2]->m_frequency, 20.5);
    EXPECT_EQ(modes.m_picks[1]->m_mode, 0);
    modes.clear(0);
    EXPECT_EQ(modes.m_picks.size(), 1u);
}

TEST(SwiPickList, InterpolateAlongFrequency)
{
    SWI_PickList list;
    list.add(0, 20, 300);
    list.add(0, 10, 200);
    list.add(0, 30, 350);
    // A pick of another mode between the first two; if modes were mixed, the value at 15 would be
    // 9999 instead of 250.
    list.add(1, 15, 9999);
    struct Row {
        double f, v;
        bool inside;
        double distance, weight;
    };
    // Between picks the velocity is linear: at 25 it is halfway from 300 to 350. Outside, the line
    // through the nearest two picks is extended: at 40 it is 350 + 10 * 5 = 400. The weight is 1 /
    // (1 + distance)^2, so a distance of 10 gives 1/121. The first pick's own frequency counts as
    // outside, but with distance 0 and full weight.
    for (const Row& r : {Row{15, 250, true, 0, 1}, Row{25, 325, true, 0, 1}, Row{40, 400, false, 10, 1.0 / 121},
                         Row{5, 150, false, 5, 1.0 / 36}, Row{10, 200, false, 0, 1}, Row{20, 300, true, 0, 1}}) {
        list.interpolate(0, r.f);
        EXPECT_TRUE(list.m_interpValid) << r.f;
        EXPECT_DOUBLE_EQ(list.m_interpVelocity, r.v) << r.f;
        EXPECT_EQ(list.m_interpInside, r.inside) << r.f;
        EXPECT_DOUBLE_EQ(list.m_interpDistance, r.distance) << r.f;
        EXPECT_DOUBLE_EQ(list.m_interpWeight, r.weight) << r.f;
    }
    // One pick gives no line, so the result is invalid even at that pick's own frequency. The
    // requested mode is recorded all the same.
    list.interpolate(1, 15);
    EXPECT_FALSE(list.m_interpValid);
    EXPECT_EQ(list.m_interpMode, 1);
}

TEST(SwiPickList, SpatialInterpolationMergesWithinAQuarterHertz)
{
    SWI_PickList list;
    // The first argument is the weight. 10.2 joins the pick at 10.0, giving (1 * 200 + 3 * 400) /
    // 4 = 350, and the merged pick keeps the frequency 10.0. 10.25 is exactly a quarter away and
    // starts a new pick, so the limit is exclusive.
    list.spatial_interpolation_add(1, 0, 10.0, 200);
    list.spatial_interpolation_add(3, 0, 10.2, 400);
    list.spatial_interpolation_add(1, 0, 10.25, 100);
    // The velocities are checked after this call, which ends the series of weighted adds.
    list.spatial_interpolation_finish();
    ASSERT_EQ(list.m_picks.size(), 2u);
    EXPECT_EQ(list.m_picks[0]->m_frequency, 10.0);
    EXPECT_DOUBLE_EQ(list.m_picks[0]->m_velocity, 350);
    EXPECT_EQ(list.m_picks[1]->m_frequency, 10.25);
}

TEST(SwiPick, RecordLayoutListLayoutAndBadMagic)
{
    SWI_PickList list(42);
    list.add(0, 12.5, 310.25);
    list.add(2, 7.0, 800.0);
    auto buffer = Buffer::instance(16);
    list.serialize(buffer);
    // The list has no magic of its own: an 8-byte shot id and a 4-byte count, then 28 bytes for
    // each pick. The picks therefore start at bytes 12 and 40.
    Bytes expected;
    put<int64_t>(expected, 42);
    put<int32_t>(expected, 2);
    for (auto [m, f, v] : {std::tuple<int32_t, double, double>{0, 12.5, 310.25}, {2, 7.0, 800.0}}) {
        put<int32_t>(expected, 655643);
        put<int32_t>(expected, 1000);
        put<int32_t>(expected, m);
        put<double>(expected, f);
        put<double>(expected, v);
    }
    EXPECT_EQ(written(buffer), expected);
    SWI_PickList back;
    EXPECT_TRUE(back.read(rewound(expected)));
    EXPECT_EQ(back.m_shotId, 42);
    ASSERT_EQ(back.m_picks.size(), 2u);
    EXPECT_EQ(back.m_picks[1]->m_velocity, 800.0);

    // Both picks damaged: one report, defaults kept, reading stays aligned.
    Bytes bad = expected;
    bad[12] ^= 1;
    bad[12 + 28] ^= 1;
    // The list already holds two picks from the read above, so the count of two below also shows
    // that a read replaces the contents instead of adding to them.
    auto c = capture([&] { EXPECT_TRUE(back.read(rewound(bad))); });
    EXPECT_EQ(c.reports, 1);
    ASSERT_EQ(back.m_picks.size(), 2u);
    EXPECT_EQ(back.m_picks[0]->m_mode, 0);
    EXPECT_EQ(back.m_picks[0]->m_frequency, 10.0);
    EXPECT_EQ(back.m_picks[0]->m_velocity, 1000.0);

    Bytes big = expected;
    // The low byte of the count changes it from 2 to 127, far more picks than the buffer holds.
    // Unlike a damaged pick, this makes the whole read fail.
    big[8] = 0x7f;
    c = capture([&] { EXPECT_FALSE(back.read(rewound(big))); });
    EXPECT_EQ(c.reports, 1);

    Bytes one(expected.begin() + 12, expected.begin() + 40);
    one[0] = 0;
    std::shared_ptr<SWI_Pick> p;
    c = capture([&] { p = std::make_shared<SWI_Pick>(rewound(one)); });
    EXPECT_EQ(c.fileMessages(), std::vector<std::string>{"SWI/swi_analysis: Bad magic"});
    EXPECT_EQ(p->m_frequency, 10.0);
}

// ---- stored dispersion images -----------------------------------------------------------------

TEST(SwiDispersionCurve, RoundTripComputeAndStack)
{
    auto curve = std::make_shared<SWI_DispersionCurve>();
    curve->m_value1 = 1.5;
    curve->m_real = Array_Float_2D::instance(2, 3);
    curve->m_imag = Array_Float_2D::instance(2, 3);
    for (int i = 0; i < 2; ++i)
        for (int j = 0; j < 3; ++j) {
            // Real and imaginary parts of 3k and 4k, with k = i + j, give a magnitude of exactly
            // 5k, so cell [1][1] is 10.
            curve->m_real->m_data[i][j] = 3.0f * static_cast<float>(j + i);
            curve->m_imag->m_data[i][j] = 4.0f * static_cast<float>(j + i);
        }
    curve->m_coords.push_back(std::make_shared<SWI_Coord>(SWI_Coord{{1, 2, 3, 4}}));
    const Bytes bytes = recordOf(*curve);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + 8), (Bytes{0x8a, 0xe5, 0x46, 0x00, 0xe8, 0x03, 0x00, 0x00}));
    auto back = std::make_shared<SWI_DispersionCurve>(rewound(bytes));
    // The curve that was read has its magnitude computed and the one that was written had not, yet
    // the records agree: derived images are not stored.
    EXPECT_EQ(recordOf(*back), bytes);
    ASSERT_TRUE(back->m_magnitude);
    EXPECT_FLOAT_EQ(back->m_magnitude->m_data[1][1], 10.0f);
    // Row 0 of the magnitude is 0, 5, 10, and half the difference of the outer two is 5. The first
    // and last columns lack a neighbour on one side and stay 0.
    EXPECT_FLOAT_EQ(back->m_derivative->m_data[0][1], 5.0f);
    EXPECT_EQ(back->m_derivative->m_data[0][0], 0.0f);
    EXPECT_EQ(back->m_derivative->m_data[0][2], 0.0f);

    // Two columns: derivatives only zeros.
    SWI_DispersionCurve narrow;
    narrow.m_real = Array_Float_2D::instance(3, 2);
    narrow.m_imag = Array_Float_2D::instance(3, 2);
    narrow.m_real->m_data[1][1] = 7.0f;
    narrow.compute();
    EXPECT_EQ(narrow.m_derivative->m_data[1][0], 0.0f);
    EXPECT_EQ(narrow.m_derivative->m_data[1][1], 0.0f);

    // Stacking adds the real and imaginary parts, so cell [1][2] goes from 9 to 18, and appends
    // the coordinates. The magnitude and derivative no longer match the sums and are dropped, so
    // they have to be computed again before use.
    back->add(curve);
    EXPECT_FALSE(back->m_magnitude);
    EXPECT_FALSE(back->m_derivative);
    EXPECT_EQ(back->m_real->m_data[1][2], 18.0f);
    EXPECT_EQ(back->m_coords.size(), 2u);

    Bytes bad = bytes;
    bad[0] = 0;
    std::shared_ptr<SWI_DispersionCurve> empty;
    auto c = capture([&] { empty = std::make_shared<SWI_DispersionCurve>(rewound(bad)); });
    EXPECT_TRUE(c.has("Bad magic"));
    EXPECT_FALSE(empty->m_real);
    EXPECT_FALSE(empty->m_magnitude);
}

// ---- inverted models --------------------------------------------------------------------------

TEST(SwiInversionResultsShot, RecordLayoutAndRoundTrip)
{
    auto m = twoLayerModel();
    const Bytes bytes = recordOf(*m);
    Bytes head{0x90, 0xd2, 0x09, 0x00, 0xe8, 0x03, 0x00, 0x00};
    put<double>(head, 1000.5);
    put<double>(head, 2000.25);
    put<double>(head, 3.5);
    put<double>(head, 9.0);
    put<int64_t>(head, 12);
    put<int32_t>(head, 2);
    EXPECT_EQ(Bytes(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(head.size())), head);
    Bytes arrays;
    // The order of the arrays is part of the format: thicknesses first, then Vp, Vs and Rho.
    for (const auto& a : {m->H, m->Vp, m->Vs, m->Rho}) {
        auto b = Buffer::instance(16);
        a->serialize(b);
        append(arrays, written(b));
    }
    EXPECT_EQ(bytes, concat(head, arrays));

    m->Elevation = 55;
    auto back = m->clone();
    // The elevation does not survive the clone, so a caller that needs it must set it again on the
    // copy.
    EXPECT_EQ(back->Elevation, 0);
    EXPECT_TRUE(back->Valid);
    EXPECT_EQ(back->ShotID, 12);
    EXPECT_EQ(back->X, 1000.5);
    EXPECT_EQ(back->MaximumError, 9.0);
    EXPECT_EQ(back->N, 2);
    // The copy's arrays may be longer than the N + 1 = 3 values in use. Loops over a model have to
    // go by N and not by the array length.
    EXPECT_GE(back->Vs->m_length, 10u);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(back->Vs->m_data[i], m->Vs->m_data[i]);
    EXPECT_EQ(back->H->m_data[1], 10);

    Bytes bad = bytes;
    bad[4] = 0;
    std::shared_ptr<SWI_Inversion_Results_Shot> r;
    auto c = capture([&] { r = std::make_shared<SWI_Inversion_Results_Shot>(rewound(bad)); });
    EXPECT_EQ(c.fileMessages(), std::vector<std::string>{"SWI/swi_inversion: bad version"});
    EXPECT_FALSE(r->Valid);
    EXPECT_FALSE(r->Vs);
    EXPECT_EQ(r->N, 0);

    // N beyond what the arrays hold.
    bad = bytes;
    const int32_t huge = 1000000;
    // N follows 8 bytes of magic and version, four doubles and the 8-byte shot id, which puts it
    // at 8 + 32 + 8 = 48.
    std::memcpy(bad.data() + 48, &huge, 4);
    c = capture([&] { r = std::make_shared<SWI_Inversion_Results_Shot>(rewound(bad)); });
    EXPECT_TRUE(c.has("bad N"));
    EXPECT_EQ(r->N, 0);
    EXPECT_FALSE(r->Valid);
    // Here the arrays exist and hold zeros, whereas a bad version leaves them null, so Valid is
    // the flag that covers both cases.
    EXPECT_EQ(r->Vs->m_data[0], 0);
}

TEST(SwiInversionResultsShot, ValuesAtDepth)
{
    auto m = twoLayerModel();
    struct Row {
        double z, vs;
    };
    // A boundary belongs to the layer below it: 4.999 still gives 200 and 5 gives 300, and from 15
    // down the half-space's 500 holds. Depths above the surface take the top layer.
    for (const Row& r : {Row{-1, 200}, Row{0, 200}, Row{4.999, 200}, Row{5, 300}, Row{14.9, 300}, Row{15, 500},
                         Row{100, 500}}) {
        EXPECT_EQ(m->beta_at_depth(r.z), r.vs) << r.z;
        EXPECT_EQ(m->alpha_at_depth(r.z), 2 * r.vs) << r.z;
    }
    EXPECT_EQ(m->rho_at_depth(6), 1900);
    EXPECT_EQ(m->depth(), 15);
    m->Elevation = 100;
    m->prep_range_z();
    EXPECT_EQ(m->ZTop, 100);
    // Elevations count upwards while depths count downwards, so the bottom is 100 - 15 = 85.
    EXPECT_EQ(m->ZBottom, 85);
    // Without layers the first entry is the half-space, so Vs[0] = 200 answers at any depth. A
    // model without arrays gives -9999 instead.
    m->N = 0;
    EXPECT_EQ(m->beta_at_depth(-5), 200);
    EXPECT_EQ(SWI_Inversion_Results_Shot().beta_at_depth(1), -9999);
}

TEST(SwiInversionResultsShot, WeightedMeanOfTwoModels)
{
    auto a = twoLayerModel();
    auto b = twoLayerModel();
    for (int i = 0; i < 3; ++i) {
        b->Vs->m_data[i] += 100;
        b->Vp->m_data[i] += 7;
        b->Rho->m_data[i] += 1;
    }
    b->H->m_data[0] = 6;
    auto target = twoLayerModel();
    // interp_add() accumulates into the target's arrays, so they must be of the right size and
    // zero before the first call.
    for (const auto& arr : {target->H, target->Vp, target->Vs, target->Rho})
        arr->clear(0.0);
    // The tiny start keeps the divisor from being 0 if nothing is added, yet vanishes in double
    // precision next to the real weights: 1e-20 + 1 + 1 is exactly 2. That is why the means can be
    // compared exactly.
    target->WeightSum = 1e-20;
    target->interp_add(1, a);
    target->interp_add(1, b);
    target->interp_finish();
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(target->Vs->m_data[i], (a->Vs->m_data[i] + b->Vs->m_data[i]) / 2) << i;
        EXPECT_EQ(target->Vp->m_data[i], (a->Vp->m_data[i] + b->Vp->m_data[i]) / 2) << i;
        EXPECT_EQ(target->Rho->m_data[i], (a->Rho->m_data[i] + b->Rho->m_data[i]) / 2) << i;
    }
    EXPECT_EQ(target->H->m_data[0], 5.5);
    EXPECT_EQ(target->H->m_data[1], 10);
}

// ---- damaged records --------------------------------------------------------------------------

namespace {

// Builds the check for a type that can be read from a buffer and written back: the bytes are read
// as T and written again, and rewriteStable() judges the outcome. The second argument of the check
// is not used.
template <class T> SweepCheck rewriteCheck()
{
    return [](const Bytes& input, int64_t) {
        return rewriteStable(input, [](const Bytes& bytes) {
            auto read = std::make_shared<T>(bufferOf(bytes));
            return recordOf(*read);
        });
    };
}


class SwiDamagedRecords : public testing::TestWithParam<SweepRow> {};

} // namespace

TEST_P(SwiDamagedRecords, ReadAsDamagedOrAsTheyAre)
{
    // The record is built here, when the test runs, and not when the rows are registered.
    sweepKind(GetParam().make(), kDesignedFatal);
}

INSTANTIATE_TEST_SUITE_P(
    SWI, SwiDamagedRecords,
    testing::Values(
        SweepRow{"SWI_Shot_Gather",
                 [] {
                     auto g = threeTraceGather();
                     return settledKind("SWI_Shot_Gather", recordOf(*g), [](const Bytes& b) {
                         SWI_Shot_Gather g(bufferOf(b));
                         ReadBack r{recordOf(g), !g.m_gather, {}};
                         // The written record and the flag are taken first; the clone then runs on
                         // whatever the reader accepted, and is skipped where there is no gather
                         // to copy.
                         if (g.m_gather)
                             g.clone();
                         return r;
                     });
                 }},
        SweepRow{"SWI_Gather",
                 [] {
                     SWI_Gather g(10, 1.0);
                     g.add_trace(0, 0, 0, 10, 0, 0, 10, 0, ramp(10, 1));
                     // This shot is 5 away from the first one, so the sound record yields two
                     // collections when they are generated below.
                     g.add_trace(5, 0, 0, 20, 0, 0, 20, 0, ramp(10, 2));
                     return settledKind("SWI_Gather", recordOf(g), [](const Bytes& b) {
                         SWI_Gather g(bufferOf(b));
                         ReadBack r{recordOf(g), !g.m_gather, {}};
                         if (g.m_gather)
                             g.generate_shot_collections();
                         return r;
                     });
                 }},
        SweepRow{"SWI_Shot_Gather_Info",
                 [] {
                     SWI_Shot_Gather_Info info(5);
                     info.m_length = 100;
                     return RecordKind{"SWI_Shot_Gather_Info", recordOf(info), rewriteCheck<SWI_Shot_Gather_Info>()};
                 }},
        SweepRow{"SWI_Gather_Info",
                 [] {
                     SWI_Gather_Info info(1, 2);
                     return RecordKind{"SWI_Gather_Info", recordOf(info), rewriteCheck<SWI_Gather_Info>()};
                 }},
        SweepRow{"SWI_PickList",
                 [] {
                     SWI_PickList list(3);
                     list.add(0, 5, 100);
                     list.add(1, 6, 200);
                     list.add(0, 9, 150);
                     return settledKind("SWI_PickList", recordOf(list), [](const Bytes& b) {
                         SWI_PickList l;
                         ReadBack r;
                         // The list is made empty and then read, so the return value of read() is
                         // what tells a refused record from an accepted one.
                         r.flagged = !l.read(bufferOf(b));
                         r.written = recordOf(l);
                         // 7 lies between the mode 0 picks at 5 and 9, so the sound record takes
                         // the interpolating path; damaged ones may leave fewer picks or odd
                         // frequencies.
                         l.interpolate(0, 7);
                         return r;
                     });
                 }},
        SweepRow{"SWI_DispersionCurve",
                 [] {
                     SWI_DispersionCurve c;
                     c.m_real = Array_Float_2D::instance(3, 4);
                     c.m_imag = Array_Float_2D::instance(3, 4);
                     c.m_coords.push_back(std::make_shared<SWI_Coord>());
                     return settledKind("SWI_DispersionCurve", recordOf(c), [](const Bytes& b) {
                         SWI_DispersionCurve c(bufferOf(b));
                         return ReadBack{recordOf(c), !c.m_real || !c.m_imag, {}};
                     });
                 }},
        SweepRow{"SWI_Inversion_Results_Shot",
                 [] {
                     auto m = twoLayerModel();
                     return settledKind("SWI_Inversion_Results_Shot", recordOf(*m), [](const Bytes& b) {
                         SWI_Inversion_Results_Shot m(bufferOf(b));
                         ReadBack r{recordOf(m), !m.Valid, {}};
                         // The results are not used. The calls are made because they walk the
                         // arrays by N, and so exercise whatever count and lengths the reader let
                         // through, including a model it marked as not valid.
                         m.beta_at_depth(3);
                         m.depth();
                         m.clone();
                         return r;
                     });
                 }}),
    sweepRowName);

TEST(SwiPickList, NaNFrequenciesSortLast)
{
    SWI_PickList list;
    // Every third pick from the first on is NaN, 14 of 40, and the rest run downwards, so the sort
    // has real work to do. NaN compares false with any number, so a plain less-than would not be a
    // consistent order for a sort.
    for (int i = 0; i < 40; ++i)
        list.m_picks.push_back(std::make_shared<SWI_Pick>(0, i % 3 ? 40.0 - i : std::nan(""), 100));
    list.sort();
    for (size_t i = 0; i + 1 < list.m_picks.size(); ++i)
        if (std::isnan(list.m_picks[i]->m_frequency)) {
            EXPECT_TRUE(std::isnan(list.m_picks[i + 1]->m_frequency)) << i;
        }
    // The loop above would also pass if the whole list were NaN or began with one, so the front is
    // checked separately.
    EXPECT_FALSE(std::isnan(list.m_picks.front()->m_frequency));
}
