/*
 * Exercises uphole surveys from single samples up to whole folders: how samples are added, how
 * velocities and times are derived from them, how a survey is saved and reopened, and how text
 * files are imported. Many checks go through samplesOf, which turns the four parallel lists of a
 * location into rows that can be compared at once. Times are in thousandths of the unit used by
 * velocities, so a layer 10 thick at 500 takes 10 / 500 * 1000 = 20. Calls expected to complain
 * run inside QuandorTest::capture, and the number of reports is part of the expected behaviour.
 * Tests that write to disk work in a TempDir of their own and do not depend on each other's order.
 */
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Grids/Interpolator_SimpleGrid.h"
#include "Shared/Base/QuandorFileSystem.h"
#include "Uphole/UpholeSurvey.h"

#include "Capture.h"
#include "FileContents.h"
#include "TestSupport.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <filesystem>
#include <fstream>

using namespace Velmora;
namespace fs = std::filesystem;

namespace {

using Sample = std::vector<double>; // depth, measured, corrected, vint

// The loop runs over m_depth and indexes the other three lists with the same i, so they must be at
// least as long as m_depth.
std::vector<Sample> samplesOf(const UpholeSurvey_Location& l)
{
    std::vector<Sample> out;
    for (size_t i = 0; i < l.m_depth.size(); ++i)
        out.push_back({l.m_depth[i], l.m_time_measured[i], l.m_time_corrected[i], l.m_input_vint[i]});
    return out;
}

// Gives a location that holds exactly the listed pairs. The lists are filled directly because
// add_depth_time keeps a surface sample and treats depths near 0 specially, which would rule out
// cases such as a first sample at depth 5.
std::shared_ptr<UpholeSurvey_Location> depthTime(const std::vector<std::pair<double, double>>& samples)
{
    auto l = std::make_shared<UpholeSurvey_Location>(0, 0, 0, "L", Uphole_Strings::UpholeType_DepthTime);
    // The constructor has already put in the row {0, 0, 0, -9999}; left there, it would stand in
    // front of the given pairs.
    l->m_depth.clear();
    l->m_time_measured.clear();
    l->m_time_corrected.clear();
    l->m_input_vint.clear();
    for (const auto& [d, t] : samples) {
        l->m_depth.push_back(d);
        // One time serves as both measured and corrected, so tests built on this helper cannot
        // tell which of the two a calculation reads.
        l->m_time_measured.push_back(t);
        l->m_time_corrected.push_back(t);
        // -9999 marks a sample without an interval velocity, the same value add_depth_time leaves.
        l->m_input_vint.push_back(-9999);
    }
    return l;
}

void writeFile(const fs::path& path, const std::string& text)
{
    // Binary mode keeps line ends as given, which the CRLF import case needs. The temporary stream
    // closes at the end of the statement, so the file is complete before anything reads it.
    std::ofstream(path, std::ios::binary) << text;
}

} // namespace

// A depth-vint location starts without samples and gains a surface row with its first sample; a
// depth-time location has its surface row from the start.
TEST(UpholeSamples, AddingSamplesFollowsTheLocationType)
{
    UpholeSurvey_Location vint(1, 2, 0, "V", Uphole_Strings::UpholeType_DepthVint);
    EXPECT_TRUE(samplesOf(vint).empty());
    vint.add_depth_vint(10, 500);
    vint.add_depth_vint(30, 1000);
    // The surface row takes over the first velocity. Times add up layer by layer: 10 / 500 * 1000
    // = 20, then (30 - 10) / 1000 * 1000 = 20 more, which makes 40.
    EXPECT_EQ(samplesOf(vint), (std::vector<Sample>{{0, 0, 0, 500}, {10, 20, 20, 500}, {30, 40, 40, 1000}}));
    EXPECT_EQ(vint.m_store->value_get("UpholeType", ""), "UpholeType_DepthVint");
    EXPECT_EQ(vint.m_store->value_get("Easting", ""), "1.000000");

    UpholeSurvey_Location shallow(0, 0, 0, "V", Uphole_Strings::UpholeType_DepthVint);
    // A depth of 0.05 counts as the surface: its velocity goes into the row at depth 0 and no
    // second row appears.
    shallow.add_depth_vint(0.05, 800);
    EXPECT_EQ(samplesOf(shallow), (std::vector<Sample>{{0, 0, 0, 800}}));

    // A layer without a speed would make every later time infinite.
    auto r = QuandorTest::capture([&] { shallow.add_depth_vint(20, 0); });
    EXPECT_EQ(r.reports, 1);
    // The refused layer leaves nothing behind, not even a partly filled row.
    EXPECT_EQ(shallow.count(), 1);

    UpholeSurvey_Location time(0, 0, 0, "T", Uphole_Strings::UpholeType_DepthTime);
    EXPECT_EQ(samplesOf(time), (std::vector<Sample>{{0, 0, 0, -9999}}));
    // The near-surface sample replaces the lone surface row: the depth becomes 0, while both of
    // its times are kept.
    time.add_depth_time(0.05, 1.5, 1.2);
    EXPECT_EQ(samplesOf(time), (std::vector<Sample>{{0, 1.5, 1.2, -9999}}));
    time.add_depth_time(10, 5, 4);
    // The same shallow sample now comes after one at depth 10. It no longer replaces the surface
    // row but is added as a third row, so the order of adding matters.
    time.add_depth_time(0.05, 1.5, 1.2);
    EXPECT_EQ(time.count(), 3);

    // A type text that is not known falls back to depth-time, and the store is rewritten to agree
    // with the flag.
    UpholeSurvey_Location other(0, 0, 0, "O", "Anything");
    EXPECT_TRUE(other.m_isDepthTime);
    EXPECT_EQ(other.m_store->value_get("UpholeType", ""), "UpholeType_DepthTime");

    // Accessors: outside the range a report and 0, input_vint silently.
    r = QuandorTest::capture([&] {
        // With three samples the valid indices are 0 to 2, so 3 is the first one past the end.
        EXPECT_EQ(time.depth(3), 0);
        EXPECT_EQ(time.time_measured(-1), 0);
        EXPECT_EQ(time.input_vint(9), 0);
        EXPECT_EQ(time.time_corrected(1), 4);
    });
    EXPECT_EQ(r.reports, 2);
}

// Interval velocity is layer thickness over time difference, times 1000. Queries by depth find the
// layer first and then use its slope.
TEST(UpholeDepthFunctions, IntervalVelocityVelocityAndTimeAtDepth)
{
    // Sample 0 has no layer above it and borrows the first one: 10 / 20 * 1000 = 500. Sample 2
    // closes the layer from 10 to 30, so 20 / 20 * 1000 = 1000.
    auto a = depthTime({{0, 0}, {10, 20}, {30, 40}});
    EXPECT_DOUBLE_EQ(a->v_int(0), 500);
    EXPECT_DOUBLE_EQ(a->v_int(1), 500);
    EXPECT_DOUBLE_EQ(a->v_int(2), 1000);
    // Two samples at the same depth enclose no layer; the answer is the no-data value, not a
    // velocity of 0.
    EXPECT_EQ(depthTime({{0, 0}, {10, 20}, {10, 30}})->v_int(2), -9999);

    UpholeSurvey_Location vint(0, 0, 0, "V", Uphole_Strings::UpholeType_DepthVint);
    vint.add_depth_vint(10, 500);
    vint.add_depth_vint(30, 1000);
    // A depth equal to a sample belongs to the layer below it, so 10 gives 1000 and not 500. Below
    // the last sample its velocity carries on, as for 50.
    const struct {
        double z, v;
    } vintCases[] = {{0, 500}, {5, 500}, {10, 1000}, {50, 1000}};
    for (const auto& c : vintCases)
        EXPECT_DOUBLE_EQ(vint.velocityAtDepth(c.z), c.v) << c.z;

    auto b = depthTime({{0, 0}, {10, 8}, {20, 12}});
    // Between samples the time is interpolated: 8 + (15 - 10) / 10 * 4 = 10.
    EXPECT_DOUBLE_EQ(b->timeAtDepth(15), 10);
    // Past the last sample the slope of the last layer is continued: 12 + (30 - 20) * 4 / 10 = 16.
    EXPECT_DOUBLE_EQ(b->timeAtDepth(30), 16);
    // Interpolation would give 0.004 here; a depth this close to the surface gives 0 instead.
    EXPECT_DOUBLE_EQ(b->timeAtDepth(0.005), 0);
    EXPECT_DOUBLE_EQ(b->velocityAtDepth(15), 2500);
    EXPECT_DOUBLE_EQ(b->velocityAtDepth(25), 2500);

    // Without a surface sample the first layer is taken to start at depth 0 and time 0: the time
    // at 2 is 2 / 5 * 4 = 1.6, and the velocity is 5 / 4 * 1000 = 1250.
    auto c = depthTime({{5, 4}, {10, 8}});
    EXPECT_DOUBLE_EQ(c->timeAtDepth(2), 1.6);
    EXPECT_DOUBLE_EQ(c->velocityAtDepth(2), 1250);
    // Two samples are too few for method 1, so it answers with the plain layer velocity and the
    // 123 has no effect.
    EXPECT_DOUBLE_EQ(c->method1_computeValue(7, 123), c->velocityAtDepth(7));

    // Only the surface sample: "no data" values, never NaN.
    UpholeSurvey_Location fresh(0, 0, 0, "F", Uphole_Strings::UpholeType_DepthTime);
    for (const double z : {0.0, 5.0, 50.0}) {
        EXPECT_EQ(fresh.velocityAtDepth(z), 0);
        EXPECT_EQ(fresh.timeAtDepth(z), 0);
        EXPECT_EQ(fresh.method1_computeValue(z, 3), 0);
    }

    // Method 1 on a straight line of slowness gives that line's velocity.
    auto line = depthTime({{0, 0}, {10, 5}, {20, 10}, {30, 15}});
    // Each layer takes 5 for a thickness of 10, and 10 / 5 * 1000 = 2000.
    EXPECT_NEAR(line->method1_computeValue(12, 10), 2000, 1e-6);
    // A second argument of 0 is not usable: it brings one report and the plain layer velocity.
    auto r = QuandorTest::capture([&] { EXPECT_EQ(line->method1_computeValue(12, 0), line->velocityAtDepth(12)); });
    EXPECT_EQ(r.reports, 1);
}

// The curve is kept on the location and in a child of its store named CompMethod1; through that
// child it reaches the disk when the survey is saved.
TEST(UpholeDepthFunctions, Method1CurveIsStoredAndSurvivesSaving)
{
    QuandorTest::TempDir dir;
    auto survey = std::make_shared<UpholeSurvey>(dir.str(), "S");
    auto l = survey->add(0, 0, 0, "A", Uphole_Strings::UpholeType_DepthTime);
    l->add_depth_time(33, 20, 20);
    l->add_depth_time(66, 35, 35);
    l->add_depth_time(99, 50, 50);
    auto r = QuandorTest::capture([&] {
        // The two calls bring one report between them; the one asking for 100 points leaves the
        // curve checked below.
        l->method1_computeArray(10, 1);
        l->method1_computeArray(10, 100);
    });
    EXPECT_EQ(r.reports, 1);
    ASSERT_TRUE(l->m_compDepth);
    ASSERT_EQ(l->m_compDepth->length(), 100u);
    // The points run evenly from 0 to the last sample at 99, so the step is 99 / 99 = 1 and point
    // k lies at depth k.
    for (int k = 0; k < 100; ++k)
        EXPECT_NEAR(l->m_compDepth->get(k), k, 1e-9);
    EXPECT_EQ(l->m_compCount, 100);
    survey->save();

    UpholeSurvey reopened(dir.str(), "S");
    ASSERT_EQ(reopened.m_locations.size(), 1u);
    // This store belongs to the newly opened survey, so its values have been through the file and
    // are not leftovers in memory.
    auto child = reopened.m_locations[0]->m_store->tree_get("CompMethod1");
    EXPECT_EQ(child->value_get("CompMethod1_Num", ""), "100");
    EXPECT_EQ(child->value_get("CompMethod1_Range", ""), "10.000000");
    auto velocities = Array_Double_1D::instance(child->buffer_get("CompMethod1_Vel"));
    ASSERT_EQ(velocities->length(), 100u);
    EXPECT_NEAR(velocities->get(50), l->m_compVel->get(50), 1e-9);

    // Fewer than three samples: the child is emptied.
    auto two = depthTime({{0, 0}, {10, 5}});
    // The old value is planted to make the emptying visible: a result from earlier samples must
    // not outlive them.
    two->m_store->tree_get("CompMethod1")->value_put("old", "1");
    two->method1_computeArray(5, 10);
    EXPECT_TRUE(two->m_store->tree_get("CompMethod1")->value_keys().empty());
}

// The survey grows as the test goes on, so each block counts on the locations added before it; a
// location moved or inserted changes the figures that follow.
TEST(UpholeSurveyWide, VelocityBlendAndGrids)
{
    // An empty buffer yields a survey without locations. Queries on it still answer: velocity 0, a
    // blend decay of 0.001 and a grid marked invalid.
    UpholeSurvey survey(Buffer::instance(0));
    EXPECT_EQ(survey.velocityAtDepth(0, 0, 10, 100), 0);
    EXPECT_DOUBLE_EQ(survey.get_blend_decay(0, 0, 10), 0.001);
    EXPECT_FALSE(survey.grid_velocity(10, 5, 3, 100)->m_valid);

    auto a = survey.add(0, 0, 0, "A", Uphole_Strings::UpholeType_DepthVint);
    a->add_depth_vint(100, 1000);
    auto b = survey.add(100, 0, 0, "B", Uphole_Strings::UpholeType_DepthVint);
    b->add_depth_vint(100, 2000);
    // The query sits on A, with B 100 away and a decay of 100. The result equals (1000 + 0.5 *
    // 2000) / 1.5, as when B counts half as much as A.
    EXPECT_NEAR(survey.velocityAtDepth(0, 0, 10, 100), 1333.333333, 1e-5);
    EXPECT_DOUBLE_EQ(survey.get_blend_decay(0, 0, 10), 1);
    // Far from both locations the decay comes down to 0.001, the value an empty survey gives.
    EXPECT_DOUBLE_EQ(survey.get_blend_decay(1e6, 0, 10), 0.001);

    // A location without samples takes no part, with one report for the call.
    auto empty = survey.add(0, 0, 0, "E", Uphole_Strings::UpholeType_DepthVint);
    auto r = QuandorTest::capture([&] { EXPECT_NEAR(survey.velocityAtDepth(0, 0, 10, 100), 1333.333333, 1e-5); });
    EXPECT_EQ(r.reports, 1);

    r = QuandorTest::capture([&] {
        auto grid = survey.grid_velocity(10, 10, 3, 1e-3);
        // A failed ASSERT leaves just the lambda, so the report count below is checked even then.
        ASSERT_TRUE(grid->m_valid);
        // Far from each other with a tiny decay, the nodes near A hold A's value.
        EXPECT_NEAR(grid->m_values->get(3, 3), 1000, 1e-2);
        auto times = survey.grid_time(10, 10, 1e-3);
        // At A's velocity the time down to 10 is 10 / 1000 * 1000 = 10.
        EXPECT_NEAR(times->m_values->get(3, 3), 10, 1e-3);
    });
    // One report for each of the two grid calls, not one for each node.
    EXPECT_EQ(r.reports, 2);

    // A new depth-time location (surface sample only) takes no part either.
    survey.add(0, 0, 0, "F", Uphole_Strings::UpholeType_DepthTime);
    r = QuandorTest::capture([&] {
        EXPECT_NEAR(survey.velocityAtDepth(0, 0, 10, 100), 1333.333333, 1e-5);
        EXPECT_NEAR(survey.grid_time(10, 10, 1e-3)->m_values->get(3, 3), 10, 1e-3);
    });
    // Two locations sit out now, yet each call still makes a single report.
    EXPECT_EQ(r.reports, 2);

    // Its last depth, 0, shares A's cell in the depth grid.
    auto depths = survey.grid_maxDepth(10);
    ASSERT_TRUE(depths->m_valid);
    // A's 100 and F's 0 average to 50. E has no samples and is left out; counted as 0 it would
    // pull the mean down to 33.3.
    EXPECT_NEAR(depths->m_values->get(3, 3), 50, 1e-3);
}

TEST(UpholeSurveyFolder, SaveAddGetSelectAndRange)
{
    QuandorTest::TempDir dir;
    auto survey = std::make_shared<UpholeSurvey>(dir.str(), "S");
    survey->add(1.1234567, 2, 0, "A", Uphole_Strings::UpholeType_DepthTime);
    survey->save();
    // Binary mode again, so the bytes compared are those on disk.
    std::ifstream in(survey->m_dataFile, std::ios::binary);
    std::string head(16, '\0');
    in.read(head.data(), 16);
    const unsigned char expected[] = {0xb3, 0x2a, 0x3a, 0x02, 0xe8, 0x03, 0, 0, 0x7d, 0xd5, 0xd7, 0x01, 0xe8, 0x03, 0, 0};
    // A byte-for-byte comparison catches a change of field order, width or byte order that writer
    // and reader might make together, which a round trip would miss.
    EXPECT_EQ(std::memcmp(head.data(), expected, 16), 0);

    survey->add(10, 0, 0, "B", Uphole_Strings::UpholeType_DepthTime);
    survey->add(-10, 0, 0, "C", Uphole_Strings::UpholeType_DepthTime);
    EXPECT_EQ(survey->selected()->m_name, "C");
    // add brings the count in the description file up to date at once, while the data file keeps
    // the single location of the last save.
    EXPECT_EQ(QuandorFileSystem::singleton().dataStore_read(survey->m_descriptionFile)->value_get("Count", ""), "3");
    {
        UpholeSurvey fromData(QuandorFileSystem::singleton().buffer_read_file(survey->m_dataFile));
        EXPECT_EQ(fromData.m_locations.size(), 1u);
    }

    std::shared_ptr<UpholeSurvey_Location> got;
    // Index 5 lies past the three locations. The caller gets a report and C, which is both the
    // last and the selected location, instead of null.
    auto r = QuandorTest::capture([&] { got = survey->get(5); });
    EXPECT_EQ(r.reports, 1);
    EXPECT_EQ(got->m_name, "C");
    survey->selectLocation(0, 0); // B and C equally near; A nearer still
    EXPECT_EQ(survey->selected()->m_name, "A");
    survey->selectLocation(0, 5);
    EXPECT_EQ(survey->selected()->m_name, "A");
    // With A removed, B and C are both 10 away, and the earlier one in the list wins the tie.
    survey->m_locations.erase(survey->m_locations.begin());
    survey->selectLocation(0, 0);
    EXPECT_EQ(survey->selected()->m_name, "B");
    // The overload with one argument takes an index, and an index out of range clears the
    // selection.
    survey->selectLocation(7);
    EXPECT_FALSE(survey->selected());

    auto x = Bounds::instance();
    auto y = Bounds::instance();
    survey->rangeXY(x, y);
    // A is no longer in the list, so the range spans C at -10 and B at 10.
    EXPECT_EQ(x->m_min, -10);
    EXPECT_EQ(x->m_max, 10);
    // A null bound is accepted, for callers that want one axis.
    survey->rangeXY(nullptr, y);

    UpholeSurvey none(Buffer::instance(0));
    // With no location to fall back on, get reports and returns null.
    r = QuandorTest::capture([&] { EXPECT_FALSE(none.get(0)); });
    EXPECT_EQ(r.reports, 1);
    EXPECT_EQ(none.maxDepth(), 0);

    survey->m_locations[0]->add_depth_time(30, 10, 10);
    survey->m_locations[0]->add_depth_time(10, 5, 5);
    // maxDepth goes by the last sample, not the largest depth: B ends at 10 although it also holds
    // a sample at 30. Samples therefore belong in order of depth.
    EXPECT_EQ(survey->maxDepth(), 10);

    // C now stands in the list twice. Saving writes it twice, and reading does not merge the
    // copies, hence three locations.
    survey->m_locations.insert(survey->m_locations.begin(), got);
    survey->save();
    UpholeSurvey reopened(dir.str(), "S");
    ASSERT_EQ(reopened.m_locations.size(), 3u);
    survey->m_locations[0]->m_x = 1.1234567;
}

TEST(UpholeSurveyFolder, CoordinatesKeepSixDecimalsAndDamagedFilesAreSetAside)
{
    QuandorTest::TempDir dir;
    {
        UpholeSurvey survey(dir.str(), "S");
        survey.add(1.1234567, -2.5, 0.25, "A", Uphole_Strings::UpholeType_DepthTime);
        survey.save();
    }
    UpholeSurvey reopened(dir.str(), "S");
    ASSERT_EQ(reopened.m_locations.size(), 1u);
    // The coordinate is stored as the text 1.123457, so the seventh decimal is lost on the first
    // save. -2.5 fits into six decimals and comes back unchanged.
    EXPECT_NEAR(reopened.m_locations[0]->m_x, 1.123457, 1e-12);
    EXPECT_DOUBLE_EQ(reopened.m_locations[0]->m_y, -2.5);

    const std::string description = reopened.m_descriptionFile;
    writeFile(description, std::string(300, 'x'));
    std::shared_ptr<UpholeSurvey> again;
    auto r = QuandorTest::capture([&] { again = std::make_shared<UpholeSurvey>(dir.str(), "S"); });
    EXPECT_EQ(r.reports, 1);
    // The unreadable description is kept under a new name, and a fresh one is made whose count
    // comes from the single location in the data file.
    EXPECT_TRUE(fs::exists(description + ".bad"));
    EXPECT_EQ(again->m_description->value_get("Count", ""), "1");
    EXPECT_EQ(again->m_locations.size(), 1u);
}

TEST(UpholeSurveyRecords, ForeignStoresInsideRecordsAreReportedNotFatal)
{
    QuandorTest::TempDir dir;
    UpholeSurvey survey(dir.str(), "S");
    survey.add(1, 2, 0, "A", Uphole_Strings::UpholeType_DepthTime);
    survey.add(3, 4, 0, "B", Uphole_Strings::UpholeType_DepthTime);
    auto buffer = Buffer::instance(2000);
    survey.serialize(buffer);
    // m_position is the end of what was written; the buffer itself may be larger.
    const std::string bytes(reinterpret_cast<const char*>(buffer->m_array), buffer->m_position);

    // The second location's store magic damaged: the first location stays.
    const int32_t locationMagic = 2666801;
    const size_t first = bytes.find(std::string(reinterpret_cast<const char*>(&locationMagic), 4));
    const size_t second = bytes.find(std::string(reinterpret_cast<const char*>(&locationMagic), 4), first + 4);
    ASSERT_NE(second, std::string::npos);
    std::string damaged = bytes;
    // Magic and version of the location fill its first 8 bytes, so this hits the first byte of the
    // store inside it. The location's own header stays valid and the failure arises one level
    // deeper.
    damaged[second + 8] ^= 0x55;
    auto b = std::make_shared<Buffer>(reinterpret_cast<const unsigned char*>(damaged.data()), damaged.size());
    std::shared_ptr<UpholeSurvey> read;
    auto r = QuandorTest::capture([&] { read = std::make_shared<UpholeSurvey>(b); });
    EXPECT_EQ(r.reports, 1);
    EXPECT_EQ(read->m_locations.size(), 1u);

    // The description store damaged: an empty survey.
    damaged = bytes;
    // The survey header is also 8 bytes long, with the description store right behind it.
    damaged[8] ^= 0x55;
    b = std::make_shared<Buffer>(reinterpret_cast<const unsigned char*>(damaged.data()), damaged.size());
    r = QuandorTest::capture([&] { read = std::make_shared<UpholeSurvey>(b); });
    EXPECT_EQ(r.reports, 1);
    // Both location records are still intact, but without a description the reader does not go on
    // to them.
    EXPECT_TRUE(read->m_locations.empty());
}

TEST(UpholeImporters, DepthVelocityAndDepthTimeFiles)
{
    for (const std::string end : {"\n", "\r\n"}) {
        SCOPED_TRACE(end == "\n" ? "LF" : "CRLF");
        QuandorTest::TempDir dir;
        // A block is a position line followed by lines of depth and velocity, and the empty line
        // ends it. Locations are numbered from 1 in file order.
        writeFile(dir / "v.csv", "100,200" + end + "10,500" + end + "30,1000" + end + end + "300,400" + end + "5,400" + end);
        UpholeSurvey survey(dir.str(), "S");
        QuandorTest::capture([&] { survey.ascii_read_v1_depth_vint((dir / "v.csv").string(), true); });
        ASSERT_EQ(survey.m_locations.size(), 2u);
        EXPECT_EQ(survey.m_locations[0]->m_name, "Uphole_1");
        EXPECT_EQ(survey.m_locations[0]->m_x, 100);
        EXPECT_EQ(samplesOf(*survey.m_locations[0]),
                  (std::vector<Sample>{{0, 0, 0, 500}, {10, 20, 20, 500}, {30, 40, 40, 1000}}));
        // The single layer takes 5 / 400 * 1000 = 12.5.
        EXPECT_EQ(samplesOf(*survey.m_locations[1]), (std::vector<Sample>{{0, 0, 0, 400}, {5, 12.5, 12.5, 400}}));
        EXPECT_EQ(survey.selected()->m_name, "Uphole_2");
        // The importer saves the survey itself; the test never calls save.
        EXPECT_TRUE(fs::exists(survey.m_dataFile));
    }

    QuandorTest::TempDir dir;
    // The first 0,0 is the position. The second is a sample at the surface and replaces the
    // surface row instead of doubling it. The last line is the one to be skipped.
    writeFile(dir / "t.csv", "0,0\n0,0\n12,8.5\nabc,12\n");
    UpholeSurvey survey(dir.str(), "S");
    UpholeSurvey_ImportResult result;
    auto r = QuandorTest::capture([&] { result = survey.ascii_read_v1_depth_time((dir / "t.csv").string(), false); });
    EXPECT_EQ(r.reports, 1) << "one report for the line without numbers";
    EXPECT_EQ(result.locationsRead, 1);
    ASSERT_EQ(result.linesSkipped.size(), 1u);
    EXPECT_EQ(result.linesSkipped[0].line, 4);
    EXPECT_EQ(result.linesSkipped[0].file, (dir / "t.csv").string());
    EXPECT_TRUE(result.filesSkipped.empty());
    ASSERT_EQ(survey.m_locations.size(), 1u);
    EXPECT_EQ(samplesOf(*survey.m_locations[0]), (std::vector<Sample>{{0, 0, 0, -9999}, {12, 8.5, 8.5, -9999}}));

    r = QuandorTest::capture([&] { result = survey.ascii_read_v1_depth_time((dir / "missing").string(), false); });
    EXPECT_TRUE(r.reported("bad file"));
    // The location from the import before is still there: a file that cannot be read does not
    // clear the survey.
    EXPECT_EQ(survey.m_locations.size(), 1u);
    EXPECT_EQ(result.locationsRead, 0);
    ASSERT_EQ(result.filesSkipped.size(), 1u);
    EXPECT_EQ(result.filesSkipped[0].reason, "the file cannot be read");
}

TEST(UpholeImporters, Quorve)
{
    QuandorTest::TempDir dir;
    writeFile(dir / "q.txt",
              "UH-123\n1000.5, 2000.25, 3\n10, 5.5, 5.0\n20, 9, 8\nend\nUH-12\nWELL77\n-5.0, 7.5, 0\n"
              "4,5, 2, 1\n");
    UpholeSurvey survey(dir.str(), "S");
    UpholeSurvey_ImportResult result;
    QuandorTest::capture([&] { result = survey.ascii_read_quorve((dir / "q.txt").string(), false); });
    // Of the text lines end, UH-12 and WELL77, which follow each other without numbers between
    // them, the last one names the location. The others give none and do not count as skipped.
    EXPECT_EQ(result.locationsRead, 2);
    EXPECT_FALSE(result.skippedAnything());
    ASSERT_EQ(survey.m_locations.size(), 2u);
    EXPECT_EQ(survey.selected(), survey.m_locations[1]);
    auto a = survey.m_locations[0];
    // The hyphen of the label UH-123 is dropped from the name.
    EXPECT_EQ(a->m_name, "UH123");
    EXPECT_EQ(a->m_x, 1000.5);
    EXPECT_EQ(a->m_y, 2000.25);
    EXPECT_EQ(a->m_offset, 3);
    EXPECT_EQ(samplesOf(*a), (std::vector<Sample>{{0, 0, 0, -9999}, {10, 5.5, 5.0, -9999}, {20, 9, 8, -9999}}));
    auto b = survey.m_locations[1];
    EXPECT_EQ(b->m_name, "WELL77");
    EXPECT_EQ(b->m_x, -5.0);
    // A decimal comma splits the value: 4,5 reads as 4 and 5.
    EXPECT_EQ(samplesOf(*b).back(), (Sample{4, 5, 2, -9999}));

    // Nothing was saved by hand, so this also shows that the importer wrote its result to the
    // folder.
    UpholeSurvey reopened(dir.str(), "S");
    ASSERT_EQ(reopened.m_locations.size(), 2u);
    EXPECT_EQ(reopened.m_locations[0]->m_x, 1000.5);
    EXPECT_EQ(reopened.m_locations[0]->m_y, 2000.25);
    EXPECT_EQ(reopened.m_locations[0]->m_offset, 3);

    // A line of letters where numbers belong is skipped with its line number in the file; a file
    // without a label line, or one that cannot be read, reads nothing and leaves every file as it was.
    writeFile(dir / "bad.txt", "\nHOLE1\n1,2,3\nabc,def,ghi\n5,6,7\n");
    auto r = QuandorTest::capture([&] { result = survey.ascii_read_quorve((dir / "bad.txt").string(), false); });
    EXPECT_EQ(r.reports, 1);
    EXPECT_EQ(result.locationsRead, 1);
    ASSERT_EQ(result.linesSkipped.size(), 1u);
    EXPECT_EQ(result.linesSkipped[0].line, 4);
    // The import replaced the two earlier locations with HOLE1.
    ASSERT_EQ(survey.m_locations.size(), 1u);

    const std::string data = QuandorTest::readFile(survey.m_dataFile);
    const std::string description = QuandorTest::readFile(survey.m_descriptionFile);
    writeFile(dir / "nolabel.txt", "1,2,3\n4,5,6\n");
    for (const std::string name : {"nolabel.txt", "missing.txt"}) {
        SCOPED_TRACE(name);
        QuandorTest::capture([&] { result = survey.ascii_read_quorve((dir / name).string(), false); });
        EXPECT_EQ(result.locationsRead, 0);
        ASSERT_EQ(survey.m_locations.size(), 1u);
        EXPECT_EQ(survey.m_locations[0]->m_name, "HOLE1");
        EXPECT_EQ(QuandorTest::readFile(survey.m_dataFile), data);
        EXPECT_EQ(QuandorTest::readFile(survey.m_descriptionFile), description);
    }
    // result holds the outcome of the last name in the loop, the file that does not exist.
    EXPECT_EQ(result.filesSkipped.size(), 1u);
}

TEST(UpholeImporters, Vkq)
{
    QuandorTest::TempDir dir;
    auto vkq = [&](const std::string& name, const std::string& line9, const std::string& line11,
                   const std::vector<std::string>& samples) {
        std::string text;
        for (int i = 1; i <= 12; ++i) {
            if (i == 4)
                text += "Hole " + name + "\n";
            else if (i == 9)
                text += line9 + "\n";
            else if (i == 11)
                text += line11 + "\n";
            else
                text += "header " + std::to_string(i) + "\n";
            if (i == 6)
                text += "\n"; // empty lines do not count
        }
        for (const auto& s : samples)
            text += s + "\n";
        const std::string path = (dir / name).string();
        writeFile(path, text);
        return path;
    };
    // a and b can be read; the rest break one thing each. In b the junk line is not read as a
    // sample because the count is 0, but it is needed to reach 13 non-empty lines.
    std::vector<std::string> paths{
        vkq("a", "X1500.5 Y-20", "Count: 3", {"30 20", "20 15", "0.05 1"}),
        vkq("b", "X1 Y2", "Count: 0", {"junk"}),
        vkq("c", "X1", "Count: 1", {"1 1"}),
        vkq("d", "X1 Y2", "Count: 5", {"1 1"}),
        vkq("e", "X1 Y2", "Count: x", {"1 1"}),
        vkq("f", "X1 Y2", "Count: 1", {}),
        (dir / "missing").string(),
    };
    UpholeSurvey survey(dir.str(), "S");
    UpholeSurvey_ImportResult result;
    auto r = QuandorTest::capture([&] { result = survey.ascii_read_vkq(paths, false); });
    // Five files are skipped with three reports, so reports cannot stand in for the number of
    // files; filesSkipped has the full list, in the order of the paths.
    EXPECT_EQ(r.reports, 3);
    EXPECT_EQ(result.locationsRead, 2);
    EXPECT_TRUE(result.linesSkipped.empty());
    // Each skipped file named with its reason, and the line that made it unreadable in the file's
    // own numbering (the empty line after line 6 counts there).
    struct Skip {
        std::string name;
        int32_t line;
        std::string reason;
    };
    const std::vector<Skip> skips{{"c", 10, "no easting and northing"},
                                  {"d", 12, "the sample count exceeds the lines present"},
                                  {"e", 12, "no sample count"},
                                  {"f", 0, "fewer than 13 non-empty lines"},
                                  {"missing", 0, "the file cannot be read"}};
    ASSERT_EQ(result.filesSkipped.size(), skips.size());
    for (size_t i = 0; i < skips.size(); ++i) {
        EXPECT_EQ(result.filesSkipped[i].file, (dir / skips[i].name).string());
        EXPECT_EQ(result.filesSkipped[i].line, skips[i].line) << skips[i].name;
        EXPECT_EQ(result.filesSkipped[i].reason, skips[i].reason);
    }
    ASSERT_EQ(survey.m_locations.size(), 2u);
    EXPECT_EQ(survey.selected(), survey.m_locations[1]);
    auto a = survey.m_locations[0];
    EXPECT_EQ(a->m_name, "Hole a");
    EXPECT_EQ(a->m_x, 1500.5);
    EXPECT_EQ(a->m_y, -20);
    // The file lists samples from the deepest up and they are added in reverse. So 0.05 comes
    // first, while the surface row is still alone, and replaces it.
    EXPECT_EQ(samplesOf(*a), (std::vector<Sample>{{0, 1, 1, -9999}, {20, 15, 15, -9999}, {30, 20, 20, -9999}}));
    EXPECT_EQ(samplesOf(*survey.m_locations[1]), (std::vector<Sample>{{0, 0, 0, -9999}}));
    EXPECT_TRUE(fs::exists(survey.m_dataFile));

    // An import whose every file is skipped keeps the locations, the selection and both files.
    const std::string data = QuandorTest::readFile(survey.m_dataFile);
    const std::string description = QuandorTest::readFile(survey.m_descriptionFile);
    // An import that reads something selects its last location; choosing the first one here makes
    // an unwanted change of selection visible.
    survey.selectLocation(0);
    std::vector<std::string> bad{paths[2], paths[4], paths[6]};
    QuandorTest::capture([&] { result = survey.ascii_read_vkq(bad, false); });
    EXPECT_EQ(result.locationsRead, 0);
    EXPECT_EQ(result.filesSkipped.size(), 3u);
    ASSERT_EQ(survey.m_locations.size(), 2u);
    EXPECT_EQ(survey.selected(), survey.m_locations[0]);
    EXPECT_EQ(QuandorTest::readFile(survey.m_dataFile), data);
    EXPECT_EQ(QuandorTest::readFile(survey.m_descriptionFile), description);
}
