/*
 * Checks an azimuth-dependent moveout trend from its time formula through to its effect on
 * gathers. Most tests build a trend with one location at the origin, then query it, edit it, or
 * pass it through a Buffer and read it back. Damage tests change single bytes of a serialized
 * trend and check both what survives and how many reports the capture helper counts. Gather tests
 * use ramp traces whose samples hold their own time, so a value read after windowing tells which
 * input time it came from.
 */
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Refraction/MoveoutTrend_Azimuth.h"
#include "Refraction/MoveoutTrend_Azimuth_Entry.h"
#include "Refraction/MoveoutTrend_Azimuth_Location.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"

#include "Capture.h"
#include "Shared/Base/DataTypeTools.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>

using namespace Velmora;

namespace {

constexpr double kPi = 3.141592653589793;

// Each tuple is offset, azimuth in radians and time. The entries pass through the location's add,
// so its folding of azimuths and its refusal of tiny values apply to them as well.
std::shared_ptr<MoveoutTrend_Azimuth> trendWith(std::initializer_list<std::tuple<double, double, double>> entries)
{
    auto trend = std::make_shared<MoveoutTrend_Azimuth>();
    auto l = trend->add(0, 0, 10);
    for (const auto& [o, a, t] : entries)
        l->add(o, a, t);
    return trend;
}

// Only the first m_position bytes count as written, so call this before the position is rewound.
std::string bytesOf(const std::shared_ptr<Buffer>& b)
{
    return std::string(reinterpret_cast<const char*>(b->m_array), b->m_position);
}

std::shared_ptr<Buffer> bufferOf(const std::string& bytes)
{
    return std::make_shared<Buffer>(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// Both northings are 0, so the distance is the gap between shot and station. Sample k holds 2k,
// which makes the last of the 500 samples 998.
std::shared_ptr<Gather> ramps(int traces, double shot, double station)
{
    auto g = Gather::instance();
    auto& d = *g->m_dictionary;
    const int32_t sx = d.index("Shot", "Easting", DataType::Float64), sy = d.index("Shot", "Northing", DataType::Float64);
    const int32_t rx = d.index("Station", "Easting", DataType::Float64), ry = d.index("Station", "Northing", DataType::Float64);
    for (int i = 0; i < traces; ++i) {
        auto t = g->appendTrace();
        t->putHeader_Double(sx, shot);
        t->putHeader_Double(sy, 0);
        t->putHeader_Double(rx, station);
        t->putHeader_Double(ry, 0);
        auto a = Array_Float_1D::instance(500);
        for (int k = 0; k < 500; ++k)
            a->put(static_cast<uint64_t>(k), static_cast<float>(k) * 2.0f);
        t->insertArray(a);
        t->m_sampleInterval = 2.0f;
    }
    return g;
}

} // namespace

TEST(MoveoutTrendAzimuth, KernelTimesWithDefaultOptions)
{
    // A single entry scales in proportion to offset at these azimuths: 400 * 2000 / 1000 = 800.
    auto one = trendWith({{1000, 0.3, 400}});
    for (const double az : {0.0, 1.0, 2.5})
        EXPECT_NEAR(one->getTime(0, 0, 2000, az, true), 800, 1e-9);

    // Two entries at the same offset differ only in azimuth. At offset 2000 the perpendicular one
    // adds just 0.005 of the 100 difference, but at offset 1000 it has half the weight of the
    // aligned one: (2 * 400 + 500) / 3 = 433.33.
    auto two = trendWith({{2000, 0, 400}, {2000, kPi / 2, 500}});
    EXPECT_NEAR(two->getTime(0, 0, 2000, 0, true), 400.005, 0.001);
    auto near = trendWith({{1000, 0, 400}, {1000, kPi / 2, 500}});
    EXPECT_NEAR(near->getTime(0, 0, 1000, 0, true), 433.33, 0.01);

    MoveoutTrend_Azimuth empty;
    EXPECT_EQ(empty.getTime(0, 0, 1000, 0, true), 0);
    EXPECT_EQ(empty.getVelocity(0, 0, 1000, 0), 1000);
    // The location now exists but has no entries, which is a different case from having no
    // locations: the time changes from 0 to the marker -9999.
    empty.add(0, 0, 1);
    EXPECT_EQ(empty.getTime(0, 0, 1000, 0, true), -9999);
    EXPECT_EQ(empty.get(0)->getVelocity(1000, 0), 10000);

    // Options: defaults stored; a value out of range is used clamped and kept as stored.
    MoveoutTrend_Azimuth options;
    options.prepLocationOptions();
    EXPECT_EQ(options.m_options->value_keys().size(), 5u);
    EXPECT_EQ(options.m_options->value_getDouble("OffsetScalar", 0), 1000);
    options.m_options->value_putDouble("AzimuthScalar", 5);
    // The location takes its scalar from the options while it is being added, so the option has to
    // be stored before this call.
    auto l = options.add(0, 0, 1);
    EXPECT_EQ(l->m_azimuthScalar, 2);
    EXPECT_EQ(options.m_options->value_getDouble("AzimuthScalar", 0), 5);

    // A time that falls with distance gives the empty-case velocity, not a negative one.
    auto falling = std::make_shared<MoveoutTrend_Azimuth>();
    // A small offset scale lets each entry dominate near its own offset, so the time really drops
    // between 1000 and 1050 instead of blending into a rising line.
    falling->m_options->value_putDouble("OffsetScalar", 10);
    auto f = falling->add(0, 0, 1);
    f->add(1000, 0, 800);
    f->add(1050, 0, 500);
    falling->prepLocationOptions();
    // Confirms the falling slope first; without it the velocity check below would not reach the
    // intended case.
    EXPECT_GT(f->getTime(1000, 0), f->getTime(1050, 0));
    EXPECT_EQ(f->getVelocity(1000, 0), 10000);
    EXPECT_GT(two->getVelocity(0, 0, 2000, 0), 0);
}

TEST(MoveoutTrendAzimuth, EditingObservationsAndLocations)
{
    MoveoutTrend_Azimuth_Location l;
    // Azimuths are folded by half turns, since opposite directions count as the same: -0.5 becomes
    // pi - 0.5 and 4 becomes 4 - pi. The entries with offset 1 or time 1 are refused, which leaves
    // two.
    l.add(1000, -0.5, 400);
    l.add(1000, 4, 400);
    l.add(1, 0, 400);
    l.add(1000, 0, 1);
    ASSERT_EQ(l.m_entries.size(), 2u);
    EXPECT_DOUBLE_EQ(l.m_entries[0]->m_azimuth, kPi - 0.5);
    EXPECT_DOUBLE_EQ(l.m_entries[1]->m_azimuth, 4 - kPi);

    MoveoutTrend_Azimuth_Location r;
    r.add(1200, kPi, 400);
    r.add(1200, 0.5, 400);
    r.add(1600, 0, 400);
    // The limits are 500 in offset and 10 degrees in azimuth. The entry at 1200 and pi goes,
    // because pi matches 0 after a half turn; 0.5 rad is about 29 degrees away, and 1600 is 600
    // away, so those two stay.
    QuandorTest::capture([&] { r.remove(1000, 0, 500, 10 * 3.14159 / 180); });
    ASSERT_EQ(r.m_entries.size(), 2u);
    EXPECT_EQ(r.m_entries[0]->m_azimuth, 0.5);
    EXPECT_EQ(r.m_entries[1]->m_offset, 1600);

    MoveoutTrend_Azimuth trend;
    auto a = trend.add(0, 0, 10);
    // A point within the tolerance of 10 returns the existing location instead of making a second
    // one.
    EXPECT_EQ(trend.add(5, 0, 10), a);
    auto b = trend.add(100, 0, 10);
    EXPECT_NE(b, a);
    EXPECT_NE(trend.get(5), a);
    // The nearest location goes, here the one at 100, and m_current must then point to one still
    // in the list. Once the last is removed it is null.
    trend.remove(90, 0);
    EXPECT_EQ(trend.m_locations.size(), 1u);
    EXPECT_EQ(trend.m_current, a);
    trend.remove(0, 0);
    EXPECT_TRUE(trend.m_locations.empty());
    EXPECT_FALSE(trend.m_current);
}

TEST(MoveoutTrendAzimuth, RecordsRoundTripAndDamagedOptions)
{
    MoveoutTrend_Azimuth_Entry e;
    e.m_offset = 1000;
    e.m_time = 400;
    e.m_azimuth = 0.5;
    auto b = Buffer::instance(10);
    e.serialize(b);
    const unsigned char head[] = {0x13, 0x3e, 0x05, 0x00, 0xe8, 0x03, 0x00, 0x00};
    const std::string bytes = bytesOf(b);
    // An 8-byte head and three doubles, in the order offset, time, azimuth: 8 + 3 * 8 = 32.
    ASSERT_EQ(bytes.size(), 32u);
    EXPECT_EQ(std::memcmp(bytes.data(), head, 8), 0);
    double v[3];
    std::memcpy(v, bytes.data() + 8, 24);
    EXPECT_EQ(v[0], 1000);
    EXPECT_EQ(v[1], 400);
    EXPECT_EQ(v[2], 0.5);
    EXPECT_EQ(e.clone()->m_azimuth, 0.5);

    auto trend = trendWith({{1000, 0.2, 400}, {2000, 1.0, 700}});
    trend->m_options->value_putDouble("OffsetScalar", 700);
    trend->add(500, 500, 10)->add(1500, 0.1, 600);
    auto copy = trend->clone();
    EXPECT_EQ(copy->m_options->value_getDouble("OffsetScalar", 0), 700);
    // The positions lie at, between and beside the two locations, so both of them and the changed
    // option have to survive the copy for the times to agree.
    for (const double x : {0.0, 250.0, 500.0})
        EXPECT_DOUBLE_EQ(copy->getTime(x, 0, 1300, 0.4, true), trend->getTime(x, 0, 1300, 0.4, true));

    // Options part damaged: reported, empty options, the process goes on.
    auto tb = Buffer::instance(10);
    trend->serialize(tb);
    std::string damaged = bytesOf(tb);
    const int32_t storeMagic = DataStore::Magic;
    // Searching from the end finds the last match, so equal bytes earlier in the record are not
    // hit by mistake.
    const size_t at = damaged.rfind(std::string(reinterpret_cast<const char*>(&storeMagic), 4));
    ASSERT_NE(at, std::string::npos);
    damaged[at] ^= 0x7f;
    std::shared_ptr<MoveoutTrend_Azimuth> read;
    auto r = QuandorTest::capture([&] { read = std::make_shared<MoveoutTrend_Azimuth>(bufferOf(damaged)); });
    EXPECT_EQ(r.reports, 1);
    EXPECT_EQ(read->m_locations.size(), 2u);
    EXPECT_TRUE(read->m_options->value_keys().empty());

    // Wrong magic silent; wrong version reported.
    damaged = bytesOf(tb);
    // Each damage starts from a fresh copy, so one fault is tested at a time.
    damaged[0] = 0;
    r = QuandorTest::capture([&] { EXPECT_TRUE(MoveoutTrend_Azimuth(bufferOf(damaged)).m_locations.empty()); });
    EXPECT_EQ(r.reports, 0);
    damaged = bytesOf(tb);
    damaged[4] = 1;
    r = QuandorTest::capture([&] { EXPECT_TRUE(MoveoutTrend_Azimuth(bufferOf(damaged)).m_locations.empty()); });
    EXPECT_TRUE(r.reported("Bad version"));
}

TEST(MoveoutTrendAzimuth, FlatteningAndWindows)
{
    auto trend = trendWith({{1000, 0, 400}});
    auto g = ramps(2, 0, 1000);
    trend->applyShifts(g, false, false, false);
    EXPECT_EQ(g->getTrace(0, false)->m_timeShift, 0.0f);
    // The shift is the negative of the trend time, which moves the event at 400 to time 0. This
    // trend adds no Velocity column.
    trend->applyShifts(g, true, true, true);
    auto& d = *g->m_dictionary;
    const double T = g->getTrace(0, false)->getHeader_Double(d.index_if_exists("Trace", "Trend_Time"));
    EXPECT_NEAR(T, 400, 1e-6);
    EXPECT_FLOAT_EQ(g->getTrace(0, false)->m_timeShift, -400.0f);
    EXPECT_LT(d.index_if_exists("Trace", "Velocity"), 0);

    // All flags false: windows around time 0 of the first sample.
    auto w = ramps(1, 0, 1000);
    // Sample 5 lies at 0 + 5 * 4 = 20, and the ramp holds that same value.
    trend->createWindowedGather(w, 0, 4, 20, false, false, false);
    EXPECT_NEAR(w->getTrace(0, false)->m_samples->get(5), 20, 1e-3);
    // With the first flag set the window starts at 400 - 300 = 100, so sample 75 falls on 100 + 75
    // * 4 = 400, the trend time. A new gather is needed because windowing replaces the samples in
    // place.
    trend->createWindowedGather(w = ramps(1, 0, 1000), -300, 4, 200, true, false, false);
    EXPECT_NEAR(w->getTrace(0, false)->m_samples->get(75), 400, 0.01);

    MoveoutTrend_Azimuth_Location single;
    single.add(1000, 0, 400);
    auto s = ramps(1, 0, 2000);
    single.applyShifts(s);
    EXPECT_NEAR(s->getTrace(0, false)->m_timeShift, -800, 1e-3);
}

// An entry whose azimuth is not a finite number is refused with a report (the plots could not
// place it); a far but finite one reads as it was written. A trend file holding such an entry
// reads as damaged: no locations, one report.
TEST(MoveoutTrendAzimuth, NonFiniteAzimuthsAreRefused)
{
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    struct Case {
        double azimuth;
        bool ok;
    };
    for (const Case& c : {Case{-inf, false}, Case{inf, false}, Case{nan, false}, Case{-nan, false}, Case{-1e18, true},
                          Case{-0.5, true}, Case{1e300, true}}) {
        MoveoutTrend_Azimuth_Entry e;
        e.m_offset = 1000;
        e.m_time = 400;
        // Set directly, since add would fold the azimuth; the reader must return finite values
        // unfolded.
        e.m_azimuth = c.azimuth;
        auto b = Buffer::instance(10);
        e.serialize(b);
        // Reading starts at m_position, so the buffer just written has to be rewound.
        b->m_position = 0;
        std::shared_ptr<MoveoutTrend_Azimuth_Entry> read;
        const auto r = QuandorTest::capture([&] { read = std::make_shared<MoveoutTrend_Azimuth_Entry>(b); });
        EXPECT_EQ(read->m_readOk, c.ok) << c.azimuth;
        EXPECT_EQ(r.reports, c.ok ? 0 : 1) << c.azimuth;
        if (c.ok) {
            EXPECT_EQ(read->m_azimuth, c.azimuth);
            EXPECT_EQ(read->m_offset, 1000);
        } else {
            EXPECT_TRUE(r.reported("bad azimuth")) << r.out;
            EXPECT_EQ(read->m_azimuth, 0) << "a refused entry stays all zero";
            EXPECT_EQ(read->m_offset, 0);
            EXPECT_EQ(read->m_time, 0);
        }
    }

    // The whole trend: the entry is the second of its location, a second location follows.
    auto trend = trendWith({{1000, 0.2, 400}, {2000, 1.0, 700}});
    trend->add(500, 500, 10)->add(1500, 0.1, 600);
    trend->m_locations[0]->m_entries[1]->m_azimuth = -inf; // as a damaged file holds it
    auto tb = Buffer::instance(10);
    trend->serialize(tb);
    tb->m_position = 0;
    std::shared_ptr<MoveoutTrend_Azimuth> read;
    const auto r = QuandorTest::capture([&] { read = std::make_shared<MoveoutTrend_Azimuth>(tb); });
    // One bad entry discards the whole trend, including the good entry before it and the location
    // after it, and is reported once rather than again at each level.
    EXPECT_EQ(r.reports, 1) << r.out;
    EXPECT_TRUE(r.reported("bad azimuth"));
    EXPECT_TRUE(read->m_locations.empty());
    EXPECT_FALSE(read->m_current);
}
