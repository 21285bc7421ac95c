/*
 * Tests how a Branch blends velocity, delay time and offset range between its locations, and how
 * it edits, stores and applies them. Note that interpolate() leaves its answer in the branch's own
 * fields, so each call overwrites the last one and the tests read the fields straight after it.
 * The small helpers build locations and gathers by hand, which keeps the expected numbers easy to
 * work out. Code that should complain runs inside capture(), which collects the reports and the
 * printed text for checking afterwards.
 */
#include "DelayTime/Branch.h"
#include "DelayTime/BranchLocation.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Bool_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include "Capture.h"
#include "FileContents.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <sstream>

using namespace Velmora;
using namespace QuandorTest;

namespace {


// Defines branch b at the location with the four values.
void define(const std::shared_ptr<BranchLocation>& loc, int32_t b, float minO, float maxO, float v, float dt)
{
    // The branch number itself is the array index, with nothing subtracted, so branch 1 sits in
    // slot 1. The enabled flag is what makes the location define the branch; the other four values
    // are stored as floats.
    loc->m_enabled->put(b, true);
    loc->m_minOffsets->put(static_cast<uint64_t>(b), minO);
    loc->m_maxOffsets->put(static_cast<uint64_t>(b), maxO);
    loc->m_velocities->put(static_cast<uint64_t>(b), v);
    loc->m_delayTimes->put(static_cast<uint64_t>(b), dt);
}

std::shared_ptr<BranchLocation> add(Branch& branch, double x, double y)
{
    auto loc = std::make_shared<BranchLocation>(x, y);
    // The list and the caller share the same location, so calling define() on the returned pointer
    // changes the branch. Until then the new location defines no branch, which the editing test
    // relies on.
    branch.m_list.push_back(loc);
    return loc;
}

// Shot position, then station position; the offset of a trace follows from the two. A killed value
// of 1 makes setBranch() give the trace branch 0.
struct TraceSpec {
    double sx, sy, rx, ry;
    int32_t killed;
};

std::shared_ptr<Gather> gatherOf(const std::vector<TraceSpec>& traces)
{
    auto gather = std::make_shared<Gather>();
    auto& d = *gather->m_dictionary;
    // The header slots are looked up once and reused for each trace. They carry the names by which
    // the branch code finds positions, kill flags and picks.
    const int32_t sx = d.index("Shot", "Easting", DataType::Float64);
    const int32_t sy = d.index("Shot", "Northing", DataType::Float64);
    const int32_t rx = d.index("Station", "Easting", DataType::Float64);
    const int32_t ry = d.index("Station", "Northing", DataType::Float64);
    const int32_t killed = d.index("Trace", "Killed", DataType::Int64);
    const int32_t pick = d.index("Trace", "Pick_User", DataType::Float64);
    for (const auto& t : traces) {
        auto trace = gather->appendTrace();
        trace->putHeader_Double(sx, t.sx);
        trace->putHeader_Double(sy, t.sy);
        trace->putHeader_Double(rx, t.rx);
        trace->putHeader_Double(ry, t.ry);
        trace->putHeader_Int32(killed, t.killed);
        // With the same pick on each trace, a later difference from 100 is exactly the shift that
        // was applied.
        trace->putHeader_Double(pick, 100);
    }
    return gather;
}

std::shared_ptr<Buffer> rewound(const std::shared_ptr<Buffer>& b)
{
    // Writing moves the position to the end of the data and reading starts at the position, so a
    // buffer just written has to be wound back before it is read.
    b->m_position = 0;
    return b;
}

} // namespace

TEST(Branch, InterpolationWeightsAndValidity)
{
    // Without any location interpolate() returns false and leaves zeros, so a caller that ignores
    // the result gets zeros and not values from an earlier call.
    Branch empty;
    EXPECT_FALSE(empty.interpolate(1, 5, 5));
    EXPECT_EQ(empty.m_minOffset, 0);
    EXPECT_EQ(empty.m_maxOffset, 0);
    EXPECT_EQ(empty.m_velocity, 0);
    EXPECT_EQ(empty.m_delayTime, 0);
    EXPECT_EQ(empty.getBranch(5, 5, 100), 0);

    Branch one;
    define(add(one, 100, 200), 1, 150, 2000, 2500, 10);
    // With a single location its weight cancels out, so the values come back unchanged at any
    // distance, even a million units away.
    for (const auto& xy : {std::pair{0.0, 0.0}, std::pair{1e6, -3e5}}) {
        EXPECT_TRUE(one.interpolate(1, xy.first, xy.second));
        EXPECT_DOUBLE_EQ(one.m_velocity, 2500);
        EXPECT_DOUBLE_EQ(one.m_delayTime, 10);
        EXPECT_DOUBLE_EQ(one.m_minOffset, 150);
        EXPECT_DOUBLE_EQ(one.m_maxOffset, 2000);
    }

    Branch two;
    define(add(two, 0, 0), 1, 0, 1, 100, 0);
    define(add(two, 1000, 0), 1, 0, 1, 200, 0);
    two.m_method = 0;
    two.interpolate(1, 0, 0);
    // The weights fit 1 / (distance + 1000)^2, where 1000 is the default scalar. The distances 0
    // and 1000 then weigh 4 to 1, and (4 * 100 + 200) / 5 = 120. The added scalar also keeps the
    // weight finite right on a location.
    EXPECT_NEAR(two.m_velocity, 120, 1e-9);
    two.m_method = 1;
    two.interpolate(1, 0, 0);
    // The fourth power turns the same distances into 16 to 1: (16 * 100 + 200) / 17 = 105.882.
    EXPECT_NEAR(two.m_velocity, 105.882, 1e-3);
    // A location not used plays no part.
    two.m_list[1]->m_used = false;
    two.interpolate(1, 0, 0);
    EXPECT_NEAR(two.m_velocity, 100, 1e-9);
    // No location defines branch 2, and 8 and 0 are not branches that can be interpolated; these
    // calls answer false.
    EXPECT_FALSE(two.valid(2));
    EXPECT_FALSE(two.interpolate(8, 0, 0));
    EXPECT_FALSE(two.interpolate(0, 0, 0));
}

TEST(Branch, BranchNumbersAndTableColumns)
{
    Branch branch;
    auto loc = add(branch, 0, 0);
    define(loc, 1, 100, 500, 1800, 10);
    define(loc, 2, 400, 1500, 2500, 20); // overlaps branch 1 from 400 to 500
    define(loc, 4, 1500, 3000, 4000, 30);
    // Valid branches are counted from 1 without a gap. Branch 3 is missing, so the count stops at
    // 2 although branch 4 is valid when asked for by itself.
    EXPECT_EQ(branch.maxValidBranch(), 2);
    EXPECT_TRUE(branch.branchValid(4));
    EXPECT_EQ(branch.maxOffset(4), 3000);
    EXPECT_EQ(branch.maxOffset(-1), 0);
    struct Case {
        double offset;
        int32_t branch;
    };
    // Both ends of a range belong to it and the lowest matching branch wins: 450 and 500 lie in
    // branches 1 and 2 and give 1, while 501 gives 2. Offset 2000 lies in the range of branch 4
    // but gives 0, because the search does not pass the gap at 3.
    for (const Case c : {Case{99, 0}, Case{100, 1}, Case{450, 1}, Case{500, 1}, Case{501, 2}, Case{1500, 2},
                         Case{2000, 0}})
        EXPECT_EQ(branch.getBranch(10, 10, c.offset), c.branch) << c.offset;

    auto table = Table::instance("Station", 2);
    const auto ce = static_cast<size_t>(table->column_index("Easting", DataType::Float64));
    table->putDouble(1, ce, 50);
    // Columns left over from higher branch numbers. Interpolating into the table must drop those
    // above maxValidBranch(), here 2, and must keep Error_2, whose branch still exists.
    for (const char* name : {"DelayTime_3", "Velocity_3", "Error_4", "Elevation_5", "Error_2"})
        table->column_index(name, DataType::Float64);
    branch.interpolate(table);
    EXPECT_TRUE(table->column_exists("DelayTime_1"));
    EXPECT_TRUE(table->column_exists("Velocity_2"));
    EXPECT_TRUE(table->column_exists("Error_2"));
    for (const char* gone : {"DelayTime_3", "Velocity_3", "Error_4", "Elevation_5"})
        EXPECT_FALSE(table->column_exists(gone)) << gone;
    EXPECT_DOUBLE_EQ(table->getDouble(1, static_cast<size_t>(table->column_index("Velocity_2", DataType::Float64))), 2500);
}

TEST(Branch, RecordsAndClone)
{
    Branch fresh;
    auto buffer = std::make_shared<Buffer>(16);
    fresh.serialize(buffer);
    // Comparing the whole record byte by byte fixes the order and width of its fields. A change of
    // layout fails here even when writing and reading still agree with each other.
    const Bytes expected = {0x65, 0xb5, 0x34, 0x00, 0xe9, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,
                            0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x40, 0x8f, 0x40};
    EXPECT_EQ(written(buffer), expected);

    Branch branch;
    branch.m_method = 0;
    branch.m_scalar = 2500;
    define(add(branch, 10, 20), 1, 150, 2000, 2500, 10);
    define(add(branch, 30, 40), 2, 1, 2, 3, 4);
    branch.m_list[1]->m_used = false;
    // The values differ from the defaults on purpose, so a field that clone() forgets to copy
    // shows up. The last check makes sure the locations are new objects and not shared with the
    // source.
    auto copy = branch.clone();
    ASSERT_EQ(copy->m_list.size(), 2u);
    EXPECT_EQ(copy->m_method, 0);
    EXPECT_EQ(copy->m_scalar, 2500);
    EXPECT_TRUE(copy->m_list[0]->m_used);
    EXPECT_FALSE(copy->m_list[1]->m_used);
    EXPECT_EQ(copy->m_list[1]->Y, 40);
    EXPECT_EQ(copy->m_list[1]->m_velocities->get(uint64_t{2}), 3);
    EXPECT_NE(copy->m_list[0], branch.m_list[0]);

    // Version 1000 ends after the locations and keeps the defaults.
    auto old = std::make_shared<Buffer>(16);
    branch.serialize(old);
    const int32_t oldVersion = 1000;
    // The version is the second 32-bit value of the record, after the magic number, so it starts
    // at byte 4. Only the version is changed: method 0 and scalar 2500 are still in the buffer,
    // and the reader must leave them alone and keep 1 and 1000.
    std::memcpy(old->m_array + 4, &oldVersion, 4);
    old->m_position = 0;
    Branch v1000(old);
    EXPECT_EQ(v1000.m_list.size(), 2u);
    EXPECT_EQ(v1000.m_method, 1);
    EXPECT_EQ(v1000.m_scalar, 1000);

    struct Case {
        int32_t magic, version, count;
        const char* message;
    };
    // One bad header value at a time: magic, version, count. Each must give a single report and an
    // empty branch with default settings; the huge count has to be refused before it is used to
    // read locations.
    for (const Case c : {Case{3454308, 1001, 0, "magic"},
                         Case{3454309, 1002, 0, "version - older version of Quandor reading data created by newer"},
                         Case{3454309, 1001, 50000000, "bad count"}}) {
        auto bad = std::make_shared<Buffer>(16);
        bad->putInt32(c.magic);
        bad->putInt32(c.version);
        bad->putInt32(c.count);
        std::shared_ptr<Branch> read;
        const auto cap = capture([&] { read = std::make_shared<Branch>(rewound(bad)); });
        EXPECT_EQ(cap.reports, 1);
        EXPECT_TRUE(cap.has(c.message)) << c.message;
        EXPECT_TRUE(read->m_list.empty());
        EXPECT_EQ(read->m_scalar, 1000);
    }
    // A location checks its own magic number as well. After a failed read it sits at 0, defines no
    // branch and still counts as used.
    const auto cap = capture([&] {
        auto bad = std::make_shared<Buffer>(16);
        bad->putInt32(1);
        bad->m_position = 0;
        BranchLocation loc(bad);
        EXPECT_EQ(loc.X, 0);
        EXPECT_FALSE(loc.defines(1));
        EXPECT_TRUE(loc.m_used);
    });
    EXPECT_TRUE(cap.has("magic"));
}

TEST(Branch, CsvRoundTripKeepsPositions)
{
    TempDir dir;
    Branch branch;
    auto loc = add(branch, 1234567.25, 7654321.5);
    define(loc, 1, 150, 2000, 2500, 10);
    define(loc, 2, 1800, 3000, 3200, 25.5);
    // Branch 6 lies past the gap after 2, so the export leaves it out and the import does not
    // bring it back.
    define(loc, 6, 1, 2, 3, 4);
    define(add(branch, 5, 5), 2, 1, 2, 3, 4); // no branch 1: not written
    const auto path = (dir / "Branch.csv").string();
    ASSERT_TRUE(branch.exportCSV(path));
    // The positions must be written with all their digits: 1234567.25 rounded to six significant
    // digits would move the location. Both lines start with 1000 because they belong to the same
    // location.
    EXPECT_EQ(readFile(path), "InverseFourth,1000\n"
                              "1000, 1234567.25, 7654321.5, 1, 150, 2000, 2500, 10\n"
                              "1000, 1234567.25, 7654321.5, 2, 1800, 3000, 3200, 25.5\n");
    Branch read;
    read.importCSV(path);
    ASSERT_EQ(read.m_list.size(), 1u);
    EXPECT_EQ(read.m_list[0]->X, 1234567.25);
    EXPECT_EQ(read.m_list[0]->Y, 7654321.5);
    EXPECT_EQ(read.maxValidBranch(), 2);
    EXPECT_FALSE(read.branchValid(6));
    EXPECT_TRUE(read.m_list[0]->m_used);
    EXPECT_EQ(read.m_list[0]->m_delayTimes->get(uint64_t{2}), 25.5f);

    // Only the method line: empty list, scalar clamped.
    {
        std::ofstream out(path);
        out << "InverseSquare,50\n";
    }
    // An import replaces what the branch held before, so the location read above is gone. The
    // scalar 50 is raised to the lower limit of 100.
    read.importCSV(path);
    EXPECT_TRUE(read.m_list.empty());
    EXPECT_EQ(read.m_method, 0);
    EXPECT_EQ(read.m_scalar, 100);

    // A damaged branch number skips its line with one report for the import.
    {
        std::ofstream out(path);
        // Branch numbers 12 and -4 are out of range. Each of the two locations also has a good
        // line for branch 1, so both survive the skipped lines.
        out << "InverseFourth,1000\n1000, 1, 2, 1, 150, 2000, 2500, 10\n1000, 1, 2, 12, 1, 2, 3, 4\n"
               "1001, 5, 6, 1, 1, 2, 3, 4\n1001, 5, 6, -4, 1, 2, 3, 4\n";
    }
    const auto cap = capture([&] { read.importCSV(path); });
    EXPECT_EQ(cap.reports, 1);
    EXPECT_EQ(read.m_list.size(), 2u);

    // A folder that does not exist: one report and false.
    const auto cap2 = capture([&] { EXPECT_FALSE(branch.exportCSV((dir / "missing" / "Branch.csv").string())); });
    EXPECT_EQ(cap2.reports, 1);
    // A missing file leaves the branch unchanged.
    read.importCSV((dir / "none.csv").string());
    EXPECT_EQ(read.m_list.size(), 2u);
}

TEST(Branch, LocationEditing)
{
    Branch branch;
    define(add(branch, 0, 0), 1, 100, 200, 2000, 10);
    add(branch, 50, 0);
    add(branch, 60, 0);
    // Exactly at the radius: a new location seeded from the interpolation.
    auto created = branch.getLocation(160, 0, 100);
    EXPECT_EQ(branch.m_list.size(), 4u);
    EXPECT_EQ(created->X, 160);
    EXPECT_TRUE(created->defines(1));
    EXPECT_EQ(created->m_velocities->get(uint64_t{1}), 2000);
    // Both x = 50 and x = 60 are 5 away; on a tie the earlier entry of the list is returned.
    EXPECT_EQ(branch.getLocation(55, 0, 10), branch.m_list[1]);

    // A bad index gives a report and a location at 0 that is not put into the list, so the caller
    // can go on without a null check.
    const auto cap = capture([&] { EXPECT_EQ(branch.get(9)->X, 0); });
    EXPECT_TRUE(cap.has("Bad index"));
    EXPECT_EQ(branch.m_list.size(), 4u);

    // Locations that define no branch are removed, here x = 50 and x = 60. The one created at 160
    // stays because it was given branch 1.
    branch.clearUnused();
    ASSERT_EQ(branch.m_list.size(), 2u);
    // The nearest location goes: 160 is 40 away and 0 is 120 away.
    branch.kill(120, 0);
    ASSERT_EQ(branch.m_list.size(), 1u);
    EXPECT_EQ(branch.m_list[0]->X, 0);

    // A shot exactly at the radius leaves the location unused.
    Branch used;
    define(add(used, 1000.7, 2000.9), 1, 0, 1, 1, 1);
    auto shots = Table::instance("Shot", 1);
    auto stations = Table::instance("Station", 0);
    shots->putDouble(0, static_cast<size_t>(shots->column_index("Easting", DataType::Float64)), 1100.7);
    shots->putDouble(0, static_cast<size_t>(shots->column_index("Northing", DataType::Float64)), 2000.9);
    const auto printed = capture([&] { used.prepUseLocation(shots, stations, 100); });
    EXPECT_FALSE(used.m_list[0]->m_used);
    // The message shows the position cut down to whole numbers, 1000.7 as 1000.
    EXPECT_TRUE(printed.printed(" Branch::prepUseLocation location not used loc->X 1000 loc->Y 2000"));
    used.prepUseLocation(shots, stations, 100.5);
    EXPECT_TRUE(used.m_list[0]->m_used);
    // Without a shot table nothing is decided and the flag stays as it was, although a radius of 1
    // would have cleared it.
    used.prepUseLocation(nullptr, stations, 1);
    EXPECT_TRUE(used.m_list[0]->m_used);
}

TEST(Branch, GatherBranchesAndZeroMeanShifts)
{
    Branch branch;
    // Two locations may share a position, each defining a different branch. Interpolation of one
    // branch passes over the locations that do not define it.
    define(add(branch, 0, 0), 1, 0, 250, 2000, 10);
    define(add(branch, 0, 0), 2, 250, 1000, 3000, 30);
    define(add(branch, 1000, 0), 1, 0, 250, 2000, 20);
    define(add(branch, 1000, 0), 2, 250, 1000, 3000, 40);
    // The offsets are 100, 500, 500, 100, 600 and 0, which with a border at 250 give branches 1,
    // 2, 1, 2 and 1 for the live traces.
    auto gather = gatherOf({{0, 0, 100, 0, 0},
                            {0, 0, 500, 0, 0},
                            {0, 0, 500, 0, 1},
                            {1000, 0, 900, 0, 0},
                            {1000, 0, 400, 0, 0},
                            {1000, 0, 1000, 0, 0}});
    branch.setBranch(gather);
    const int32_t slot = gather->m_dictionary->index_if_exists("Trace", "Branch");
    std::vector<int64_t> branches;
    for (int i = 0; i < gather->traceCount(); ++i)
        branches.push_back(gather->getTrace(i, false)->getHeader_Int64(slot));
    EXPECT_EQ(branches, (std::vector<int64_t>{1, 2, 0, 1, 2, 1}));
    EXPECT_EQ(branch.gather_clone(gather, 2)->traceCount(), 2);

    // Shifts of branch 2 use branch 1's delay times at both ends.
    const int32_t pick = gather->m_dictionary->index_if_exists("Trace", "Pick_User");
    double sum = 0;
    std::vector<double> sd, rd;
    for (const auto& t : std::vector<TraceSpec>{{0, 0, 100, 0, 0}, {0, 0, 500, 0, 0}, {0, 0, 500, 0, 1},
                                                {1000, 0, 900, 0, 0}, {1000, 0, 400, 0, 0}, {1000, 0, 1000, 0, 0}}) {
        // The expected shifts are built from the same interpolation. The branch 1 delay is (16 *
        // 10 + 20) / 17 = 10.588 at x = 0 and 19.412 at x = 1000.
        branch.interpolate(1, t.sx, t.sy);
        sd.push_back(branch.m_delayTime);
        branch.interpolate(1, t.rx, t.ry);
        rd.push_back(branch.m_delayTime);
        sum += sd.back() + rd.back();
    }
    // The mean is taken per end, two for each of the six traces, and includes the killed trace and
    // those of branch 1. The tiny term has to match the tested code and would prevent a division
    // by zero.
    const double a = sum / (12 + 1e-10);
    capture([&] { branch.shift_picks_zeromean(gather, 2, "Pick_User"); });
    std::vector<float> time0;
    for (int i = 0; i < 6; ++i) {
        auto trace = gather->getTrace(i, false);
        EXPECT_NEAR(trace->getHeader_Double(pick), 100 - ((sd[i] + rd[i]) * 0.5 - a), 1e-9) << i;
        // The start time is saved before the traces are shifted, as the next check measures the
        // change against it.
        time0.push_back(trace->getCurrentTime0());
    }
    branch.shift_traces_zeromean(gather, 2);
    for (int i = 0; i < 6; ++i)
        EXPECT_NEAR(gather->getTrace(i, false)->getCurrentTime0(), time0[i] + (sd[i] + rd[i] - a), 1e-4) << i;

    // Nothing changes for branch 1, a branch past maxValidBranch + 1, or fewer than five ends.
    for (int32_t b : {1, 4}) {
        branch.shift_picks_zeromean(gather, b, "Pick_User");
        EXPECT_NEAR(gather->getTrace(0, false)->getHeader_Double(pick), 100 - ((sd[0] + rd[0]) * 0.5 - a), 1e-9);
    }
    // Two traces have four ends, one short of the five that are needed, so the pick must stay at
    // exactly 100.
    auto small = gatherOf({{0, 0, 100, 0, 0}, {0, 0, 500, 0, 0}});
    branch.shift_picks_zeromean(small, 2, "Pick_User");
    EXPECT_EQ(small->getTrace(1, false)->getHeader_Double(pick), 100);
}
