/*
 * Checks the geometry and signal methods of a gather against figures worked out by hand or by an
 * independent loop. Each test builds its gathers in memory, mostly with headerGather, sets what
 * else it needs on the traces, runs the method and reads the results back, largely with header or
 * column. Beside the values, the tests watch which dictionary entries a call adds and what it
 * prints or reports. No gather outlives its test, so the tests can run in any order.
 */
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"

#include "GatherFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstring>
#include <limits>
#include <map>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// Looks the name up without creating it, so reading a result back cannot itself add the dictionary
// entry a test is watching for.
double header(Gather& gather, int index, const std::string& table, const std::string& column)
{
    return gather.getTrace(index, false)->getHeader_Double(gather.m_dictionary->index_if_exists(table, column));
}


// The smallest over the largest running sum of absolute values over n samples, as an
// independent reference for the noise level.
double referenceNoise(const std::vector<float>& x, size_t n)
{
    // The trace needs more than n + 4 samples. For the 60 samples used below, windows up to 55
    // give a figure and those from 56 on give 0.
    if (n + 4 >= x.size())
        return 0;
    // An all-zero trace leaves high at 1e-20 and takes low to 0, so the quotient is 0 and not 0 /
    // 0.
    double low = 1e20, high = 1e-20;
    // The first window covers samples 1 to n, so sample 0 enters no sum. As end is at least n, the
    // unsigned start end + 1 - n cannot wrap below zero.
    for (size_t end = n; end < x.size(); ++end) {
        double sum = 0;
        for (size_t j = end + 1 - n; j <= end; ++j)
            sum += std::fabs(x[j]);
        low = std::min(low, sum);
        high = std::max(high, sum);
    }
    return std::min(1.0, low / high);
}

} // namespace

// The figures come from station minus shot. In the first case the horizontal step is (3, 4) and
// the offset sqrt(9 + 16 + 0.0001); the added 0.01 squared is also why a shot on its station gets
// 0.01 and not 0. The distance adds the height step, from the shot at 100 - 10 = 90 to the station
// at 95, giving sqrt(25 + 25 + 0.0001).
TEST(GatherGeometry, OffsetDistanceAzimuthAndMidpoint)
{
    const double pi = std::acos(-1.0);
    const std::vector<Header> columns = {{"Shot", "Easting"},    {"Shot", "Northing"},    {"Shot", "Elevation"},
                                         {"Shot", "Depth"},      {"Station", "Easting"}, {"Station", "Northing"},
                                         {"Station", "Elevation"}};
    struct Case {
        const char* name;
        std::vector<double> row;
        double offset, distance, azimuth, cdpX, cdpY;
    };
    // The azimuth is atan2(northing step, easting step), counted from east: due south is (0, -6)
    // and gives -pi / 2, due west is (-8, 0) and gives pi, not -pi. The midpoint is the plain
    // mean, (10 + 2) / 2 = 6 for the west case.
    const std::vector<Case> cases = {
        {"shot below a higher station", {0, 0, 100, 10, 3, 4, 95}, std::sqrt(25.0001), std::sqrt(50.0001),
         std::atan2(4.0, 3.0), 1.5, 2},
        {"due south", {10, 10, 0, 0, 10, 4, 0}, std::sqrt(36.0001), std::sqrt(36.0001), -pi / 2, 10, 7},
        {"due west", {10, 10, 0, 0, 2, 10, 0}, std::sqrt(64.0001), std::sqrt(64.0001), pi, 6, 10},
        {"shot on the station", {5, 5, 20, 0, 5, 5, 20}, 0.01, 0.01, 0, 5, 5},
    };
    std::vector<std::vector<double>> rows;
    for (const auto& c : cases)
        rows.push_back(c.row);
    auto gather = headerGather(columns, rows);
    gather->computeOffsetAndAzimuth(false);
    for (size_t i = 0; i < cases.size(); ++i) {
        const int t = static_cast<int>(i);
        const auto& c = cases[i];
        EXPECT_DOUBLE_EQ(header(*gather, t, "Trace", "Offset"), c.offset) << c.name;
        EXPECT_DOUBLE_EQ(header(*gather, t, "Trace", "Distance"), c.distance) << c.name;
        EXPECT_DOUBLE_EQ(header(*gather, t, "Trace", "Azimuth"), c.azimuth) << c.name;
        EXPECT_DOUBLE_EQ(header(*gather, t, "Trace", "CdpX"), c.cdpX) << c.name;
        EXPECT_DOUBLE_EQ(header(*gather, t, "Trace", "CdpY"), c.cdpY) << c.name;
    }
    // The station depth slot was never needed, so it was not created.
    EXPECT_FALSE(gather->headerExists("Station", "Depth"));
    EXPECT_EQ(gather->m_dictionary->dataType("Trace", "Offset", DataType::Int32), DataType::Float64);
}

TEST(GatherGeometry, NoCoordinatesNoHeaders)
{
    // Three of the four horizontal coordinates are there. Without the station northing the call
    // must stop before it adds result headers, and its argument decides whether it says so.
    auto gather = headerGather({{"Shot", "Easting"}, {"Shot", "Northing"}, {"Station", "Easting"}}, {{0, 0, 5}});
    const size_t entries = gather->m_dictionary->m_list.size();
    EXPECT_EQ(capture([&] { gather->computeOffsetAndAzimuth(false); }).out, "");
    EXPECT_EQ(capture([&] { gather->computeOffsetAndAzimuth(true); }).out,
              "Tools_Gather::computeOffsetAndAzimuth NO COORDS\n");
    EXPECT_EQ(gather->m_dictionary->m_list.size(), entries);

    // An empty gather returns before looking at its headers.
    auto empty = Gather::instance();
    EXPECT_EQ(capture([&] { empty->computeOffsetAndAzimuth(true); }).out, "");
}

// The two searches keep their results in separate members: nearest_prep fills the selected trace
// and the nearest values, nearest_mouse_prep the mouse values. The members checked here hold -9999
// if no trace was found or if the gather lacks the header.
TEST(GatherGeometry, NearestDrawnTrace)
{
    struct Case {
        const char* name;
        std::vector<double> positions;
        std::vector<bool> drawn;
        double x;
        int expected;
    };
    // With x = 50, positions 10, 49 and 52 lie 40, 1 and 2 away, so index 1 wins. A tie keeps the
    // earlier trace. With NaN as x the distances are NaN too, which compare false with everything,
    // so no trace is chosen.
    const std::vector<Case> cases = {
        {"equal distances: the first", {40, 60}, {true, true}, 50, 0},
        {"nearer not drawn", {48, 60}, {false, true}, 50, 1},
        {"nearest wins", {10, 49, 52}, {true, true, true}, 50, 1},
        {"nothing drawn", {50, 51}, {false, false}, 50, -9999},
        {"no position", {40, 60}, {true, true}, std::nan(""), -9999},
    };
    for (const auto& c : cases) {
        std::vector<std::vector<double>> rows;
        for (size_t i = 0; i < c.positions.size(); ++i)
            rows.push_back({double(100 + i), double(200 + i), double(300 + i), double(10 * i), double(20 * i)});
        auto gather = headerGather({{"Shot", "ShotID"}, {"Station", "StationID"}, {"Trace", "Counter"},
                                      {"Shot", "Easting"}, {"Station", "Northing"}},
                                     rows);
        for (size_t i = 0; i < c.positions.size(); ++i) {
            auto trace = gather->getTrace(static_cast<int>(i), false);
            trace->m_worldX = c.positions[i];
            trace->m_drawn = c.drawn[i];
        }
        const bool found = c.expected >= 0;
        EXPECT_EQ(gather->nearest_prep(c.x), found) << c.name;
        EXPECT_EQ(gather->m_selectedTrace, c.expected) << c.name;
        EXPECT_EQ(gather->m_nearestShotID, found ? 100 + c.expected : -9999) << c.name;
        EXPECT_EQ(gather->m_nearestStationID, found ? 200 + c.expected : -9999) << c.name;
        EXPECT_EQ(gather->m_nearestCounter, found ? 300 + c.expected : -9999) << c.name;
        EXPECT_EQ(gather->m_nearestConnectionID, -9999) << c.name; // no such header

        EXPECT_EQ(gather->nearest_mouse_prep(c.x), found) << c.name;
        EXPECT_EQ(gather->m_mouseIndex, c.expected) << c.name;
        EXPECT_EQ(gather->m_mouseShotID, found ? 100 + c.expected : -9999) << c.name;
        EXPECT_EQ(gather->m_mouseShotEasting, found ? 10.0 * c.expected : -9999.0) << c.name;
        EXPECT_EQ(gather->m_mouseStationNorthing, found ? 20.0 * c.expected : -9999.0) << c.name;
        EXPECT_EQ(gather->m_mouseShotNorthing, -9999.0) << c.name;
    }
}

// The caches are read by position, so the list of columns below must keep the order in which
// prepShotIndex and prepStationIndex fill them. Code that reads a cache by number depends on the
// same order.
TEST(GatherGeometry, SlotCachesFollowTheirOrder)
{
    auto gather = Gather::instance();
    // Made before the caches, so the last check can show that an existing slot is taken over and
    // not doubled.
    const int32_t existing = gather->m_dictionary->index("Station", "Easting", DataType::Float64);
    gather->prepShotIndex();
    gather->prepStationIndex();
    const std::vector<std::string> columns = {"ID", "TraceID", "LineNumber", "PointNumber", "PointIndex",
                                              "Easting", "Northing", "Elevation", "Depth", "WaterDepth"};
    for (const auto& [table, cache] : {std::make_pair(std::string("Shot"), gather->m_shotSlotCache),
                                       std::make_pair(std::string("Station"), gather->m_stationSlotCache)}) {
        for (size_t p = 0; p < columns.size(); ++p) {
            std::string t = table, c = columns[p];
            if (c == "ID")
                c = table + "ID";
            if (c == "TraceID") {
                t = "Trace";
                c = table + "ID";
            }
            EXPECT_EQ(cache[p], gather->m_dictionary->index_if_exists(t, c)) << t << " " << c;
            // The first five columns share one type and the last five another. Both are compared
            // as raw enum values, so renumbering DataType would break this check.
            EXPECT_EQ(gather->m_dictionary->dataType(t, c, DataType::Bool), p < 5 ? 3 : 6) << t << " " << c;
        }
    }
    EXPECT_EQ(gather->m_stationSlotCache[Gather::Cache_Easting], existing);
}

// The window becomes a sample count by dividing by the interval and dropping the fraction, with 5
// as the least: 10 / 4 = 2.5 becomes 5, 10 / 1 is 10, and 10 / 0.9 = 11.1 becomes 11. The last
// case divides to far more than an int can hold. Any count from 56 on gives 0 here, so it fixes
// the result and not the count.
TEST(GatherGeometry, WindowedNoiseWindowFollowsTheInterval)
{
    // A burst in a quiet trace: the figure depends on the window length.
    std::vector<float> samples(60, 0.1f);
    for (size_t i = 20; i < 28; ++i)
        samples[i] = (i % 2) ? 3.0f : -2.0f;
    // By hand, 5 samples give 0.5 / 13, about 0.038, and 10 samples give 1.0 / 20.2, about 0.050.
    // If they were equal, a wrong window length would go unnoticed.
    ASSERT_NE(referenceNoise(samples, 5), referenceNoise(samples, 10));

    struct Case {
        float window, interval;
        size_t samples;
    };
    const std::vector<Case> cases = {{10, 4, 5}, {10, 1, 10}, {10, 0.9f, 11}, {1e30f, 1, 1000000000}};
    auto gather = Gather::instance();
    for (size_t i = 0; i < cases.size(); ++i) {
        auto trace = gather->appendTrace();
        std::vector<float> copy = samples;
        trace->insertArray(copy.size(), copy.data(), true);
        trace->m_sampleInterval = cases[i].interval;
    }
    for (size_t i = 0; i < cases.size(); ++i) {
        auto probe = Gather::instance();
        probe->insertTrace(gather->getTrace(static_cast<int>(i), false));
        probe->compute_windowed_noise(cases[i].window);
        EXPECT_FLOAT_EQ(header(*probe, 0, "Trace", "WindowedNoise"), referenceNoise(samples, cases[i].samples)) << i;
    }

    // A trace without a usable interval keeps its old value; one report for the whole gather.
    auto bad = headerGather({{"Trace", "WindowedNoise"}}, {{-1}, {-1}, {-1}});
    // The unusable traces lie on both sides of the good one, so the run has to go on after a skip.
    // The old value -1 cannot be mistaken for a figure, as those lie between 0 and 1.
    for (int i = 0; i < 3; ++i) {
        auto trace = bad->getTrace(i, false);
        std::vector<float> copy = samples;
        trace->insertArray(copy.size(), copy.data(), true);
        trace->m_sampleInterval = i == 1 ? 4.0f : 0.0f;
    }
    EXPECT_EQ(capture([&] { bad->compute_windowed_noise(10); }).messages().size(), 1u);
    const auto noise = column(*bad, "Trace", "WindowedNoise");
    EXPECT_EQ(noise[0], -1);
    EXPECT_FLOAT_EQ(noise[1], referenceNoise(samples, 5));
    EXPECT_EQ(noise[2], -1);

    // A trace that lost its header array gets one rather than crashing the run.
    auto bare = Gather::instance();
    auto trace = bare->appendTrace();
    std::vector<float> copy = samples;
    trace->insertArray(copy.size(), copy.data(), true);
    trace->m_sampleInterval = 4.0f;
    trace->m_headers.reset();
    bare->compute_windowed_noise(10);
    ASSERT_NE(trace->m_headers, nullptr);
    EXPECT_FLOAT_EQ(header(*bare, 0, "Trace", "WindowedNoise"), referenceNoise(samples, 5));
}


TEST(GatherGeometry, WindowedNoiseOfALargeGatherEqualsTheTraceByTraceFigures)
{
    // Enough samples for the figures to be shared among threads: every trace's figure and its
    // cleaned samples are those of the plain loop over the traces, and a trace without a usable
    // interval is reported once and keeps its value, wherever it lies.
    const int traces = 401, length = 4000;
    auto gather = headerGather({{"Trace", "WindowedNoise"}}, std::vector<std::vector<double>>(traces, {-1}));
    std::vector<std::shared_ptr<Array_Float_1D>> reference;
    std::vector<double> expected;
    for (int i = 0; i < traces; ++i) {
        auto trace = gather->getTrace(i, false);
        std::vector<float> values(length);
        for (int k = 0; k < length; ++k)
            values[size_t(k)] = static_cast<float>(std::sin(0.003 * (k + 1) * (i % 17 + 1)) * (k % (50 + i) < 9 ? 4 : 0.2));
        if (i % 5 == 0)
            values[size_t((13 * i) % length)] = std::numeric_limits<float>::quiet_NaN();
        trace->insertArray(values.size(), values.data(), true);
        trace->m_sampleInterval = i == 250 ? 0.0f : (i % 3 == 0 ? 0.5f : 2.0f);
        auto copy = Array_Float_1D::instance(values.size());
        std::copy(values.begin(), values.end(), copy->m_data);
        const double q = 300.0 / trace->m_sampleInterval;
        // noise works on the copy in place, so from here on the copy holds the cleaned samples
        // that the trace must end up with. For trace 250 q is infinite, and the conditional keeps
        // it from the cast to int32_t, which would be undefined.
        expected.push_back(i == 250 ? -1.0 : static_cast<double>(copy->noise(q >= 5 ? static_cast<int32_t>(q) : 5)));
        reference.push_back(copy);
    }
    EXPECT_EQ(capture([&] { gather->compute_windowed_noise(300); }).messages().size(), 1u);
    const auto noise = column(*gather, "Trace", "WindowedNoise");
    ASSERT_EQ(noise.size(), size_t(traces));
    for (int i = 0; i < traces; ++i) {
        EXPECT_EQ(noise[size_t(i)], expected[size_t(i)]) << i;
        if (i == 250)
            continue;
        const auto& samples = gather->getTrace(i, false)->m_samples;
        // Compared byte by byte, since == would reject equal NaNs and accept -0 for 0. Trace 250
        // is left out because its copy was not run through noise.
        EXPECT_EQ(std::memcmp(samples->m_data, reference[size_t(i)]->m_data, sizeof(float) * length), 0) << i;
    }

    // One trace listed first and last: its figure is that of its samples, both times.
    auto twice = Gather::instance();
    // Both entries are the same object, so its samples and header belong to the first and the last
    // position at once, where threads sharing the list could meet.
    auto first = std::make_shared<Trace>(length, 10, 0.0f, 2.0f);
    for (int k = 0; k < length; ++k)
        first->m_samples->m_data[k] = static_cast<float>(std::cos(0.01 * k) * (k % 300 < 20 ? 3 : 0.1));
    first->m_samples->m_data[7] = std::numeric_limits<float>::infinity();
    // Copied while the infinity is still in place, so the reference run has to clean it too. The
    // last check shows that it is replaced by 0.
    auto copy = Array_Float_1D::instance(length);
    std::copy(first->m_samples->m_data, first->m_samples->m_data + length, copy->m_data);
    const double once = copy->noise(150);
    twice->insertTrace(first);
    for (int i = 1; i < 300; ++i)
        twice->insertTrace(std::make_shared<Trace>(length, 10, 0.0f, 2.0f));
    twice->insertTrace(first);
    twice->compute_windowed_noise(300);
    const auto figures = column(*twice, "Trace", "WindowedNoise");
    ASSERT_EQ(figures.size(), 301u);
    EXPECT_EQ(figures.front(), once);
    EXPECT_EQ(figures.back(), once);
    EXPECT_EQ(first->m_samples->m_data[7], 0.0f);
}
TEST(GatherGeometry, PatchQualityMarksFirstCornersOfCompletePatches)
{
    std::vector<std::vector<double>> rows;
    for (int line = 1; line <= 2; ++line)
        for (int point = 1; point <= 5; ++point)
            rows.push_back({double(line), double(point)});
    struct Case {
        int lines, points;
        int passing;
        std::vector<double> quality;
    };
    // With 0 lines or 0 points no station can be missing, so all ten pass. INT_MAX in both is the
    // overflow edge: 1 + INT_MAX does not fit an int, and no trace may pass.
    const std::vector<Case> cases = {
        {2, 3, 3, {1, 1, 1, 0, 0, 0, 0, 0, 0, 0}},
        {1, 5, 2, {1, 0, 0, 0, 0, 1, 0, 0, 0, 0}},
        {0, 9, 10, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {2, 0, 10, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
        {INT_MAX, INT_MAX, 0, {0, 0, 0, 0, 0, 0, 0, 0, 0, 0}},
        {INT_MAX, 0, 10, {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}}, // an empty patch, at once
    };
    for (const auto& c : cases) {
        auto gather = headerGather({{"Station", "LineNumber"}, {"Station", "PointNumber"}}, rows);
        const std::string out = capture([&] { gather->computePatchQuality(c.lines, c.points); }).out;
        EXPECT_EQ(out, "Gather::computePatchQuality  traceCount() 10 numPatchOK " + std::to_string(c.passing) +
                           " numDiffOK 0\n")
            << c.lines << " " << c.points;
        EXPECT_EQ(column(*gather, "Trace", "Quality"), c.quality) << c.lines << " " << c.points;
        EXPECT_EQ(gather->m_dictionary->dataType("Trace", "Quality", DataType::Float64), DataType::Int32);
        EXPECT_TRUE(gather->headerExists("Station", "Northing"));
    }
}

// The factor reaches the Shot and Station columns, depths included, so easting 1000 becomes 304.8,
// while the offset in the Trace table stays 12.5. Position columns the gather lacks are not
// created.
TEST(GatherGeometry, CoordinateConversionScalesPositionsOnly)
{
    const std::vector<Header> columns = {{"Shot", "Easting"},  {"Shot", "Depth"},          {"Station", "Northing"},
                                         {"Station", "WaterDepth"}, {"Station", "WaterBottom"}, {"Trace", "Offset"}};
    const std::vector<double> values = {1000, 10, 2000, 5, 7, 12.5};
    auto gather = headerGather(columns, {values});
    const size_t entries = gather->m_dictionary->m_list.size();
    gather->coord_conversion(0.3048);
    for (size_t c = 0; c < columns.size(); ++c) {
        const double expected = columns[c].first == "Trace" ? values[c] : values[c] * 0.3048;
        EXPECT_DOUBLE_EQ(header(*gather, 0, columns[c].first, columns[c].second), expected) << columns[c].second;
    }
    EXPECT_EQ(gather->m_dictionary->m_list.size(), entries);
}

TEST(GatherGeometry, SmoothingAndPickShiftTouchTracesInUse)
{
    auto gather = headerGather({{"Trace", "Pick_User"}}, {{100}, {200}, {300}});
    gather->getTrace(0, false)->m_timeShift = 5.0f;
    gather->getTrace(1, false)->m_timeShift = -2.0f;
    gather->m_traceCount = 2;
    for (int i = 0; i < 3; ++i) {
        auto samples = gather->m_traceList[size_t(i)]->m_samples;
        samples->clear(0.0f);
        samples->m_data[4] = 4.0f;
    }
    gather->filter_threepoint();
    // A pick moves by its trace's own time shift plus the argument: 100 + 5 + 10 = 115 and 200 - 2
    // + 10 = 208. The third trace lies beyond m_traceCount and keeps 300.
    gather->shiftPicksByTotalShiftTime("Pick_User", 10.0f);
    gather->shiftPicksByTotalShiftTime("Missing", 10.0f);
    EXPECT_FALSE(gather->headerExists("Trace", "Missing"));

    // Weights 1/4, 1/2 and 1/4 spread the single 4 into 1, 2, 1.
    const std::vector<float> smoothed = {0, 0, 0, 1, 2, 1, 0, 0, 0, 0};
    for (int i = 0; i < 3; ++i) {
        const auto& samples = gather->m_traceList[size_t(i)]->m_samples;
        std::vector<float> values(samples->m_data, samples->m_data + samples->m_length);
        EXPECT_EQ(values[4], i < 2 ? 2.0f : 4.0f) << i;
        if (i < 2) {
            EXPECT_EQ(values, smoothed);
        }
    }
    const int32_t slot = gather->m_dictionary->index_if_exists("Trace", "Pick_User");
    EXPECT_DOUBLE_EQ(gather->m_traceList[0]->getHeader_Double(slot), 115);
    EXPECT_DOUBLE_EQ(gather->m_traceList[1]->getHeader_Double(slot), 208);
    EXPECT_DOUBLE_EQ(gather->m_traceList[2]->getHeader_Double(slot), 300);
}
