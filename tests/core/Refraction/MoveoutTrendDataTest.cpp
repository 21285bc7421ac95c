/*
 * Checks a moveout trend made of offset and time points at surface locations, covering
 * interpolation, editing, binary and CSV records, and use on gathers. Expected values are mostly
 * small enough to work out by hand, from points that lie on simple straight lines. Test gathers
 * keep shots and stations on the x axis and store each sample's own time as its value, so shifts
 * and windows can be read straight from headers and samples. Reader tests corrupt one field at a
 * time and separate silent rejection from reported rejection. The profile test instead compares
 * the text printed by two runs of the same fit.
 */
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "AANS/AANS_Profile_Test1D.h"
#include "Refraction/KinematicMoveout.h"
#include "Refraction/MoveoutTrendData.h"
#include "Refraction/MoveoutTrendData_Location.h"
#include "Refraction/MoveoutTrend_Azimuth.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"

#include "Capture.h"
#include "Shared/Base/DataTypeTools.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <iterator>

using namespace Velmora;

namespace {

// Points go through add, so its merging and refusal rules apply; the position is written directly
// to the fields.
std::shared_ptr<MoveoutTrendData_Location> locationWith(std::initializer_list<std::pair<double, double>> points,
                                                        double x = 0, double y = 0)
{
    auto l = std::make_shared<MoveoutTrendData_Location>();
    l->m_x = x;
    l->m_y = y;
    for (const auto& [o, t] : points)
        l->add(o, t);
    return l;
}

std::string bytesOf(const std::shared_ptr<Buffer>& b)
{
    return std::string(reinterpret_cast<const char*>(b->m_array), b->m_position);
}

std::shared_ptr<Buffer> bufferOf(const std::string& bytes)
{
    return std::make_shared<Buffer>(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size());
}

// A gather of traces whose shots and stations lie on the x axis; samples hold their own time.
std::shared_ptr<Gather> lineGather(const std::vector<std::pair<double, double>>& shotStation, int samples = 500,
                                   float interval = 2.0f)
{
    auto g = Gather::instance();
    auto& d = *g->m_dictionary;
    const int32_t sx = d.index("Shot", "Easting", DataType::Float64), sy = d.index("Shot", "Northing", DataType::Float64);
    const int32_t rx = d.index("Station", "Easting", DataType::Float64), ry = d.index("Station", "Northing", DataType::Float64);
    for (const auto& [s, r] : shotStation) {
        auto t = g->appendTrace();
        t->putHeader_Double(sx, s);
        t->putHeader_Double(sy, 0);
        t->putHeader_Double(rx, r);
        t->putHeader_Double(ry, 0);
        auto a = Array_Float_1D::instance(static_cast<uint64_t>(samples));
        // With the default arguments the samples run from 0 to 998 in steps of 2.
        for (int i = 0; i < samples; ++i)
            a->put(static_cast<uint64_t>(i), static_cast<float>(i) * interval);
        t->insertArray(a);
        t->m_sampleInterval = interval;
    }
    return g;
}

// The lookup does not create columns, so the column must already exist in the gather's dictionary.
double header(Gather& g, int i, const std::string& table, const std::string& column)
{
    return g.getTrace(i, false)->getHeader_Double(g.m_dictionary->index_if_exists(table, column));
}

} // namespace

TEST(MoveoutTrendData, LocationAndTrendTimes)
{
    auto one = locationWith({{1000, 400}});
    auto two = locationWith({{1000, 400}, {2000, 600}});
    // Below the first point the line runs from the origin, so 500 gives 200. Between points it is
    // linear: 1500 gives 500. Beyond the last point the final slope continues: 600 + 500 * 0.2 =
    // 700. With a single point, the line through the origin serves at all three offsets.
    const struct {
        MoveoutTrendData_Location* l;
        double offset, time;
    } cases[] = {{one.get(), 500, 200}, {one.get(), 1000, 400}, {one.get(), 2000, 800},
                 {two.get(), 1500, 500}, {two.get(), 2500, 700}, {two.get(), 500, 200}};
    for (const auto& c : cases)
        EXPECT_DOUBLE_EQ(c.l->getTime(c.offset, 0), c.time) << c.offset;

    // A new point 2 away from an existing offset replaces it, while one 6 away is kept beside it.
    // An offset of 1 or a time of 0.5 is refused.
    auto edit = locationWith({{1000, 400}, {1002, 410}});
    EXPECT_EQ(edit->m_offsets, (std::vector<double>{1002}));
    edit->add(1008, 420);
    edit->add(1, 500);
    edit->add(3000, 0.5);
    EXPECT_EQ(edit->m_offsets, (std::vector<double>{1002, 1008}));
    // 1008 is 1 away and 1002 is 5 away, so 1008 goes.
    edit->remove_nearest(1007);
    EXPECT_EQ(edit->m_offsets, (std::vector<double>{1002}));

    MoveoutTrendData trend;
    trend.m_locations = {locationWith({{1000, 400}}, 0, 0), locationWith({{1000, 600}}, 100, 0)};
    // Halfway between the locations both weigh the same: (400 + 600) / 2 = 500.
    EXPECT_DOUBLE_EQ(trend.getTime(50, 0, 1000, 0), 500);
    EXPECT_EQ(trend.numValid(), 2);

    MoveoutTrendData empty;
    // A location without points is in the list but does not count as valid, so queries fall back
    // to fixed results: time -9999, largest distance 2000 and velocity 5000.
    empty.m_locations = {std::make_shared<MoveoutTrendData_Location>()};
    EXPECT_EQ(empty.getTime(0, 0, 1000, 0), -9999);
    EXPECT_EQ(empty.numValid(), 0);
    EXPECT_EQ(empty.maxDistance(), 2000);
    EXPECT_EQ(empty.getVelocity(0, 0, 1000, 0), 5000);
    EXPECT_EQ(std::make_shared<MoveoutTrendData_Location>()->getVelocity(10, 0), 5000);

    auto vd = locationWith({{1000, 500}, {2000, 750}});
    vd->computeVelocityDelayTime();
    // Velocity is the offset step over the time step, times 1000, with the first step taken from
    // the origin: 1000 / 500 gives 2000 and 1000 / 250 gives 4000.
    EXPECT_EQ(vd->m_velocities, (std::vector<double>{2000, 4000}));
    // The delay is half the time at which the segment's line meets offset 0. For the second
    // segment that is (750 - 2000 / 4) / 2 = 125.
    EXPECT_EQ(vd->m_delayTimes, (std::vector<double>{0, 125}));

    const auto printed = QuandorTest::capture([&] { two->print("L"); });
    EXPECT_EQ(printed.out, " MoveoutTrendData_Location::print  L 0 1000.000000 400.000000\n"
                           " MoveoutTrendData_Location::print  L 1 2000.000000 600.000000\n");

    KinematicMoveout k;
    EXPECT_EQ(k.m_first, nullptr);
}

TEST(MoveoutTrendData, EditingLocations)
{
    MoveoutTrendData trend;
    auto a = trend.add(0, 0, 10);
    a->add(1000, 400);
    EXPECT_EQ(trend.add(5, 0, 10), a);
    // The same point as before, but 5 now exceeds the tolerance of 3, so a new location is made.
    // It arrives with ten offsets from 100 to 1000 before the test adds any, and becomes the
    // current one.
    auto b = trend.add(5, 0, 3);
    EXPECT_NE(b, a);
    ASSERT_EQ(b->m_offsets.size(), 10u);
    EXPECT_DOUBLE_EQ(b->m_offsets[0], 100);
    EXPECT_DOUBLE_EQ(b->m_offsets[9], 1000);
    EXPECT_EQ(trend.m_current, b);

    // An index outside the list gives a usable empty location that is not part of the trend, so
    // the list still holds two afterwards.
    auto fresh = trend.get(-1);
    EXPECT_TRUE(fresh->m_offsets.empty());
    EXPECT_NE(trend.get(2), b);
    EXPECT_EQ(trend.m_locations.size(), 2u);

    trend.add(100, 100, 1);
    // The location at (100, 100) is nearest and goes. The current location becomes the first in
    // the list, not the one that was added just before.
    trend.remove(90, 90);
    EXPECT_EQ(trend.m_locations.size(), 2u);
    EXPECT_EQ(trend.m_current, a);
    trend.remove(0, 0);
    // The first call took the location at the origin; this one takes the remaining one, 5 away.
    trend.remove(0, 0);
    EXPECT_TRUE(trend.m_locations.empty());
    EXPECT_FALSE(trend.m_current);
}

TEST(MoveoutTrendData, RecordsAndText)
{
    auto l = locationWith({{1000, 400}});
    auto b = Buffer::instance(10);
    l->serialize(b);
    const unsigned char head[] = {0xac, 0x43, 0x67, 0x00, 0xe9, 0x03, 0x00, 0x00};
    const unsigned char tail[] = {0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0, 0, 0, 0, 0, 0x40, 0x8f, 0x40,
                                  0, 0, 0, 0, 0, 0, 0x79, 0x40};
    const std::string bytes = bytesOf(b);
    // The three comparisons below cover 8 + 32 + 22 = 62 bytes, so no byte of the record goes
    // unchecked.
    ASSERT_EQ(bytes.size(), 62u);
    EXPECT_EQ(std::memcmp(bytes.data(), head, 8), 0);
    EXPECT_EQ(bytes.substr(8, 32), std::string(32, '\0'));
    EXPECT_EQ(std::memcmp(bytes.data() + 40, tail, 22), 0);

    // Version 1000: no azimuth term.
    std::string v1000;
    auto put = [&](const void* p, size_t n) { v1000.append(static_cast<const char*>(p), n); };
    const int32_t magic = 6767532, version = 1000, count = 1;
    const double x = 5, y = 6, o = 1000, t = 400;
    // The order of these calls is the record layout. Fields are appended one by one because a
    // struct could bring padding with it; the result is 44 bytes long.
    put(&magic, 4), put(&version, 4), put(&x, 8), put(&y, 8), put(&count, 4), put(&o, 8), put(&t, 8);
    MoveoutTrendData_Location old(bufferOf(v1000));
    EXPECT_FALSE(old.m_useAzimuth);
    EXPECT_EQ(old.m_x, 5);
    EXPECT_EQ(old.m_offsets, (std::vector<double>{1000}));

    MoveoutTrendData trend;
    trend.m_locations = {locationWith({{1000, 400}, {2500, 900}}, 0, 0), locationWith({{800, 300}}, 300, 50)};
    auto tb = Buffer::instance(10);
    trend.serialize(tb);
    const unsigned char trendHead[] = {0x0d, 0xfe, 0x52, 0x00, 0xe8, 0x03, 0x00, 0x00};
    EXPECT_EQ(std::memcmp(tb->m_array, trendHead, 8), 0);
    auto copy = trend.clone();
    for (const double px : {0.0, 150.0, 300.0})
        for (const double off : {100.0, 1200.0, 4000.0})
            EXPECT_DOUBLE_EQ(copy->getTime(px, 20, off, 0), trend.getTime(px, 20, off, 0));
    // The list was assigned directly, without add, yet the copy has a current location, and it is
    // the copy's own first one rather than one shared with the source.
    EXPECT_EQ(copy->m_current, copy->m_locations.front());

    // Damaged records.
    std::string wrong = bytesOf(tb);
    // A wrong magic means the bytes are some other kind of record, so the result is empty without
    // a report.
    wrong[0] = 1;
    auto r = QuandorTest::capture([&] { EXPECT_TRUE(MoveoutTrendData(bufferOf(wrong)).m_locations.empty()); });
    EXPECT_EQ(r.reports, 0);
    wrong = bytesOf(tb);
    const int32_t v999 = 999;
    std::memcpy(wrong.data() + 4, &v999, 4);
    r = QuandorTest::capture([&] { EXPECT_TRUE(MoveoutTrendData(bufferOf(wrong)).m_locations.empty()); });
    EXPECT_TRUE(r.reported("Bad version"));
    wrong = bytesOf(tb);
    const int32_t huge = 1 << 28;
    // The location count follows magic and version. A count of 268435456 cannot fit in so short a
    // record; the reader must give up with one report and keep no locations.
    std::memcpy(wrong.data() + 8, &huge, 4);
    r = QuandorTest::capture([&] { EXPECT_TRUE(MoveoutTrendData(bufferOf(wrong)).m_locations.empty()); });
    EXPECT_EQ(r.reports, 1);
}

TEST(MoveoutTrendData, CsvText)
{
    QuandorTest::TempDir dir;
    const std::string path = (dir / "trend.csv").string();
    MoveoutTrendData trend;
    trend.m_locations = {locationWith({{1500.5, 601.2}}, 100.4, 200.5), std::make_shared<MoveoutTrendData_Location>()};
    trend.save_csv(path);
    std::ifstream in(path, std::ios::binary);
    // Numbers are rounded to whole ones with halves going up: 200.5 becomes 201 and 1500.5 becomes
    // 1501. The last number on a Location line is its point count, and the location without points
    // is not written.
    EXPECT_EQ(std::string(std::istreambuf_iterator<char>(in), {}), "Location,100,201,1\n1501,601\n");

    // The temporary stream closes at the end of this statement, so the text is on disk before it
    // is read. The malformed line costs one report and is skipped; the location after it is still
    // read.
    std::ofstream(path, std::ios::app) << "abc,12\nLocation,1000,0,2\n500,200\n1000,300\n";
    MoveoutTrendData read;
    auto r = QuandorTest::capture([&] { read.read_csv(path); });
    EXPECT_EQ(r.reports, 1);
    ASSERT_EQ(read.m_locations.size(), 2u);
    EXPECT_EQ(read.m_locations[0]->m_x, 100);
    EXPECT_EQ(read.m_locations[0]->m_offsets, (std::vector<double>{1501}));
    EXPECT_EQ(read.m_locations[1]->m_times, (std::vector<double>{200, 300}));
}

TEST(MoveoutTrendData, FlatteningAndKills)
{
    MoveoutTrendData trend;
    trend.m_locations = {locationWith({{1000, 400}}, 0, 0), locationWith({{1000, 600}}, 1000, 0)};
    auto g = lineGather({{0, 1000}, {0, 500}});
    trend.applyShifts(g, false, false, false);
    EXPECT_EQ(g->getTrace(0, false)->m_timeShift, 0.0f);

    trend.applyShifts(g, true, true, true);
    // Trace 0: shot at 0, station at 1000, midpoint 500, distance 1000.
    const double expected0 = (trend.getTime(500, 0, 1000, 0) + trend.getTime(1000, 0, 1000, 0)
                              + trend.getTime(0, 0, 1000, 0)) / 3;
    EXPECT_NEAR(header(*g, 0, "Trace", "Trend_Time"), expected0, 1e-6);
    EXPECT_FLOAT_EQ(g->getTrace(0, false)->m_timeShift, static_cast<float>(-expected0));
    EXPECT_GT(header(*g, 0, "Trace", "Velocity"), 0);
    // Both columns are filled with the same velocity, so either can be read.
    EXPECT_EQ(header(*g, 0, "Trace", "Velocity"), header(*g, 0, "Trace", "Trend_Velocity"));

    auto k = lineGather({{0, 1000}, {0, 1000}, {0, 1000}, {0, 1000}});
    const int32_t pick = k->m_dictionary->index("Trace", "Pick_User", DataType::Float64);
    k->getTrace(0, false)->putHeader_Double(pick, 0.1);
    k->getTrace(1, false)->putHeader_Double(pick, 400);
    k->getTrace(2, false)->putHeader_Double(pick, 520);
    k->getTrace(3, false)->putHeader_Double(pick, 480);
    EXPECT_NEAR(trend.getTime(500, 0, 1000, 0), 500, 1e-9); // equal weights at the midpoint
    // With a trend time of 500 and a limit of 60, the picks at 0.1 and 400 are too far off, while
    // 520 and 480 differ by only 20. Killed picks become -9999, and their traces are marked as
    // modified.
    EXPECT_EQ(trend.killPicks(k, "Pick_User", 60), 2);
    EXPECT_EQ(header(*k, 0, "Trace", "Pick_User"), -9999);
    EXPECT_EQ(header(*k, 1, "Trace", "Pick_User"), -9999);
    EXPECT_EQ(header(*k, 2, "Trace", "Pick_User"), 520);
    EXPECT_EQ(header(*k, 3, "Trace", "Pick_User"), 480);
    EXPECT_TRUE(k->getTrace(1, false)->flag_get("PickModified", false));
    EXPECT_FALSE(k->getTrace(2, false)->flag_get("PickModified", false));
    // A column that does not exist kills nothing and returns 0.
    EXPECT_EQ(trend.killPicks(k, "Missing", 60), 0);
}

TEST(MoveoutTrendData, OneLocationShiftsEachTraceByItsTimeAtTheDistance)
{
    auto l = locationWith({{1000, 400}, {2000, 600}});
    auto g = lineGather({{0, 1500}, {0, 500}});
    // Distances 1500 and 500 give times 500 and 200, so the shifts should be -500 and -200. The
    // test reads distance and azimuth back from the headers to compare with the location's own
    // answer.
    l->applyShifts(g);
    for (int i = 0; i < 2; ++i)
        EXPECT_FLOAT_EQ(g->getTrace(i, false)->m_timeShift,
                        static_cast<float>(-l->getTime(header(*g, i, "Trace", "Distance"),
                                                       header(*g, i, "Trace", "Azimuth"))));
    // Guards against a pass in which both traces simply got the same shift.
    EXPECT_NE(g->getTrace(0, false)->m_timeShift, g->getTrace(1, false)->m_timeShift);
}

TEST(MoveoutTrendData, BothTrendRecordsReportAMissingLocationCount)
{
    // Builds a record that stops right after magic and version, so the next read, the location
    // count, finds no bytes left.
    const auto opening = [](int32_t magic) {
        std::string bytes(8, '\0');
        const int32_t version = 1000;
        std::memcpy(bytes.data(), &magic, 4);
        std::memcpy(bytes.data() + 4, &version, 4);
        return bufferOf(bytes);
    };
    auto r = QuandorTest::capture(
        [&] { EXPECT_TRUE(MoveoutTrendData(opening(MoveoutTrendData::Magic)).m_locations.empty()); });
    EXPECT_TRUE(r.reported("record ends early"));
    r = QuandorTest::capture(
        [&] { EXPECT_TRUE(MoveoutTrend_Azimuth(opening(MoveoutTrend_Azimuth::Magic)).m_locations.empty()); });
    EXPECT_TRUE(r.reported("record ends early"));
}

TEST(MoveoutTrendData, ProfileComputeFitsTheTrend)
{
    auto l = locationWith({{1000, 400}, {3000, 1000}});
    const auto r = QuandorTest::capture([&] { l->profile_compute(20, 25, 1000); });

    // Repeats by hand the setup expected inside profile_compute: end velocities taken at offsets
    // 500 and 1000, and observations read from the trend itself.
    AANS_Profile_Test1D fit(20, 25);
    fit.VelocityTop = 1000 * l->getVelocity(500, 0);
    fit.VelocityBottom = 1000 * l->getVelocity(1000, 0);
    for (double x = 125; x <= 1000; x += 25)
        fit.Observations.emplace_back(x, l->getTime(x, 0));
    // From 125 to 1000 in steps of 25: 875 / 25 + 1 = 36.
    ASSERT_EQ(fit.Observations.size(), 36u);
    const auto byHand = QuandorTest::capture([&] { fit.update(); });
    // The fit prints its progress, so equal text shows that both runs had the same inputs and took
    // the same steps.
    EXPECT_EQ(r.out, byHand.out);
    EXPECT_EQ(r.reports, 0);
    EXPECT_EQ(r.out.find("the profile test is not available"), std::string::npos);
    EXPECT_EQ(r.linesStartingWith("AANS_Profile_Test1D::update()   iter "), 100);
    EXPECT_FALSE(l->m_profileValid);
    ASSERT_EQ(l->m_profile->length(), 20u);
    EXPECT_EQ(l->m_profile->get(10), 0);

    // A step that is not positive makes no fit and leaves the zero profile.
    const auto none = QuandorTest::capture([&] { l->profile_compute(20, 0, 1000); });
    EXPECT_EQ(none.out, "");
    EXPECT_EQ(l->m_profile->length(), 20u);
}

TEST(MoveoutTrendWindow, WindowsAroundTheTrendTime)
{
    MoveoutTrendData trend;
    // 500 ms at distance 1000 everywhere.
    trend.m_locations = {locationWith({{1000, 500}}, 0, 0)};
    auto g = lineGather({{0, 1000}, {0, 1000}}, 500, 2.0f);
    auto& d = *g->m_dictionary;
    const int32_t user = d.index("Trace", "Pick_User", DataType::Float64);
    const int32_t lower = d.index("Trace", "pick_other", DataType::Float64);
    const int32_t shotPick = d.index("Shot", "PickX", DataType::Float64);
    g->getTrace(0, false)->putHeader_Double(user, 520);
    g->getTrace(1, false)->putHeader_Double(user, 5);
    g->getTrace(0, false)->putHeader_Double(lower, 520);
    g->getTrace(0, false)->putHeader_Double(shotPick, 520);
    // A nonzero initial time, to show that windowing resets it to 0 and that it does not move the
    // window.
    g->getTrace(0, false)->m_initialTime0 = 30;
    // The window starts at 500 - 300 = 200, so sample i holds input time 200 + 4 * i: sample 75
    // gives 500 and sample 199 gives 996.
    trend.createWindowedGather(g, -300, 4, 200);
    auto t = g->getTrace(0, false);
    ASSERT_EQ(t->m_samples->length(), 200u);
    EXPECT_NEAR(t->m_samples->get(0), 200, 1e-3);
    EXPECT_NEAR(t->m_samples->get(75), 500, 1e-3);
    EXPECT_NEAR(t->m_samples->get(199), 996, 1e-3) << "the input ends at 998 ms";
    // Picks move into window time: 520 - 200 = 320. The pick at 5 would land at -195, before the
    // window, and becomes -9999. The lower-case column and the one in the Shot table keep their
    // values.
    EXPECT_EQ(header(*g, 0, "Trace", "Pick_User"), 320);
    EXPECT_EQ(header(*g, 1, "Trace", "Pick_User"), -9999);
    EXPECT_EQ(header(*g, 0, "Trace", "pick_other"), 520);
    EXPECT_EQ(header(*g, 0, "Shot", "PickX"), 520);
    // Holds the window's start in input time, which is the amount taken off the pick.
    EXPECT_EQ(header(*g, 0, "Trace", "Pick_Back3"), 200);
    EXPECT_EQ(t->m_initialTime0, 0);
    EXPECT_EQ(t->m_sampleInterval, 4.0f);
    EXPECT_TRUE(t->flag_get("PickModified", false));

    // Beyond the trace: zeros. A short count gives the array's smallest length.
    auto far = lineGather({{0, 1000}}, 100, 2.0f);
    // The input ends at 198, before the window opens at 200, so there is nothing to interpolate.
    // Five samples are requested but ten are made.
    trend.createWindowedGather(far, -300, 4, 5);
    EXPECT_EQ(far->getTrace(0, false)->m_samples->length(), 10u);
    EXPECT_EQ(far->getTrace(0, false)->m_samples->get(9), 0.0f) << "236 ms lies past the 198 ms trace";

    // A trace too short to interpolate: zeros, one report for the call.
    auto shortGather = lineGather({{0, 1000}, {0, 1000}}, 3, 2.0f);
    for (int i = 0; i < 2; ++i) {
        auto a = Array_Float_1D::instance(10);
        // The array's smallest length is 10, so a trace of 3 samples can only be had by setting
        // the length afterwards.
        a->m_length = 3;
        shortGather->getTrace(i, false)->m_samples = a;
    }
    auto r = QuandorTest::capture([&] { trend.createWindowedGather(shortGather, -300, 4, 20); });
    // Two traces fail but only one report appears, so a large gather of short traces does not
    // flood the log.
    EXPECT_EQ(r.reports, 1);
    EXPECT_EQ(shortGather->getTrace(1, false)->m_samples->get(0), 0.0f);
}
