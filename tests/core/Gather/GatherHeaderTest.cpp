/*
 * Checks how a gather reads, writes, copies, summarizes and tabulates the headers of its traces.
 * Most tests start from Fixture, whose list is longer than its trace count, so that a method
 * running over the wrong range shows up through the spare trace. Slots come from the dictionary by
 * table and column, and values are then read from the traces through those slots. A second theme
 * is what happens to a header that does not exist: most calls must leave the dictionary as it was,
 * which is checked by its entry count or by a lookup afterwards.
 */
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_I32_1D.h"
#include "Shared/Arrays/Array_I64_1D.h"
#include "Shared/Base/Bounds.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include "GatherFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// Three traces in use and one spare, with shot, offset and counter headers:
//   trace      0      1      2     spare
//   ShotID     7      5      7      9
//   Offset    12.5   -0.5   10.5   3
//   Counter    1      2      3      4
// Time zeros 10, 20, 30 with shifts 1, 2, 3; sample intervals 1, 2, 4.
struct Fixture {
    std::shared_ptr<Gather> gather = Gather::instance();
    // Slots of the three headers in the dictionary, not values. They are valid only for this
    // fixture's own gather.
    int32_t shotID = 0, offset = 0, counter = 0;

    Fixture()
    {
        // The order of these three calls is the order of the dictionary entries, which the
        // expected text of printAllHeaderRange relies on.
        auto& d = *gather->m_dictionary;
        shotID = d.index("Shot", "ShotID", DataType::Int64);
        offset = d.index("Trace", "Offset", DataType::Float64);
        counter = d.index("Trace", "Counter", DataType::Int64);
        const int64_t ids[] = {7, 5, 7, 9};
        const double offsets[] = {12.5, -0.5, 10.5, 3.0};
        // getTrace with true adds the trace that is not there yet. The spare gets shot 9, time 40
        // + 4 = 44 and interval 8, all above the largest values in use, so counting it by mistake
        // would change those ranges.
        for (int i = 0; i < 4; ++i) {
            auto t = gather->getTrace(i, true);
            t->putHeader_Int64(shotID, ids[i]);
            t->putHeader_Double(offset, offsets[i]);
            t->putHeader_Int64(counter, i + 1);
            t->m_initialTime0 = 10.0f * (i + 1);
            t->m_timeShift = static_cast<float>(i + 1);
            t->m_sampleInterval = static_cast<float>(1 << i);
        }
        // Lowered only after all four traces are filled: the fourth stays in m_traceList but is no
        // longer in use.
        gather->m_traceCount = 3;
    }
    // Goes to the list directly and not through the trace count, so trace(3) reaches the spare.
    std::shared_ptr<Trace> trace(int i) { return gather->m_traceList[i]; }
};

} // namespace

TEST(GatherHeaders, SingleValueReadersReportAndCreateNothing)
{
    Fixture f;
    const size_t entries = f.gather->m_dictionary->m_list.size();
    struct Case {
        const char* name;
        std::function<double()> call;
        double expected;
        std::vector<std::string> reports;
    };
    auto& g = *f.gather;
    // Index 3 is refused although the list holds a fourth trace, since the limit is the trace
    // count. The int64 reader's report also names the table and column, unlike those of the other
    // two.
    const std::vector<Case> cases = {
        {"double", [&] { return g.headerDouble(0, "TRACE", "offset"); }, 12.5, {}},
        {"int32 rounds", [&] { return g.headerInt32(1, "Trace", "Offset"); }, -1, {}},
        {"int64 rounds", [&] { return static_cast<double>(g.headerInt64(0, "Trace", "Offset")); }, 13, {}},
        {"index -1", [&] { return g.headerDouble(-1, "Trace", "Offset"); }, -9999, {"Gather/gather: bad index"}},
        {"index = count", [&] { return g.headerDouble(3, "Trace", "Offset"); }, -9999, {"Gather/gather: bad index"}},
        {"int32 index", [&] { return g.headerInt32(3, "Trace", "Offset"); }, -9999, {"Gather/gather: bad index"}},
        {"missing double", [&] { return g.headerDouble(0, "Shot", "X"); }, -9999, {"Gather/gather: Bad header"}},
        {"missing int32", [&] { return g.headerInt32(0, "Shot", "X"); }, -9999, {"Gather/gather: Bad header"}},
        {"missing int64", [&] { return static_cast<double>(g.headerInt64(0, "Shot", "X")); }, -9999,
         {"Gather/gather: Bad header Shot X"}},
    };
    for (const auto& c : cases) {
        double value = 0;
        // The full list of reports is compared, so a successful read must be silent as well as
        // right.
        EXPECT_EQ(capture([&] { value = c.call(); }).fileMessages(), c.reports) << c.name;
        EXPECT_EQ(value, c.expected) << c.name;
    }
    EXPECT_EQ(f.gather->m_dictionary->m_list.size(), entries);
}

TEST(GatherHeaders, WritesAndCopiesReachTheTracesTheyShould)
{
    Fixture f;
    auto& d = *f.gather->m_dictionary;

    // Start and step are both 1, so the traces in use are numbered 1, 2, 3.
    f.gather->setHeaderInt64("Trace", "Number", 1, 1);
    const int32_t number = d.index_if_exists("Trace", "Number");
    EXPECT_EQ(d.dataType("Trace", "Number", DataType::Float64), DataType::Int64);
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(f.trace(i)->getHeader_Int64(number), i + 1);
    EXPECT_EQ(f.trace(3)->getHeader_Double(number), 0.0); // the spare is not numbered

    f.gather->setHeaderDouble("Trace", "Weight", 0.25);
    const int32_t weight = d.index_if_exists("Trace", "Weight");
    EXPECT_EQ(d.dataType("Trace", "Weight", DataType::Int32), DataType::Float64);
    EXPECT_EQ(f.trace(2)->getHeader_Double(weight), 0.25);
    EXPECT_EQ(f.trace(3)->getHeader_Double(weight), 0.0);

    // Copies run over the whole list, spares included; the int64 copy rounds.
    f.gather->copyHeader_Double("Trace", "Offset", "Temp", "OffsetCopy");
    f.gather->copyHeader_Int64("Trace", "Offset", "Temp", "OffsetRounded");
    const int32_t copy = d.index_if_exists("Temp", "OffsetCopy");
    const int32_t rounded = d.index_if_exists("Temp", "OffsetRounded");
    EXPECT_EQ(d.dataType("Temp", "OffsetCopy", DataType::Int32), DataType::Float64);
    EXPECT_EQ(d.dataType("Temp", "OffsetRounded", DataType::Int32), DataType::Int64);
    const double copies[] = {12.5, -0.5, 10.5, 3.0};
    const double roundeds[] = {13, -1, 11, 3};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(f.trace(i)->getHeader_Double(copy), copies[i]) << i;
        // The rounded slot has type Int64, and reading it as a double converts the stored whole
        // number.
        EXPECT_EQ(f.trace(i)->getHeader_Double(rounded), roundeds[i]) << i;
    }

    // A missing source creates nothing.
    const size_t entries = d.m_list.size();
    f.gather->copyHeader_Double("Trace", "Missing", "Trace", "Target");
    f.gather->copyHeader_Int64("Trace", "Missing", "Trace", "Target");
    EXPECT_EQ(d.m_list.size(), entries);

    // Unlike the copies, the multiplication stops at the trace count: 12.5 becomes 25, and the
    // spare keeps 3.
    f.gather->header_multiply("Trace", "Offset", 2.0);
    EXPECT_EQ(f.trace(0)->getHeader_Double(f.offset), 25.0);
    EXPECT_EQ(f.trace(3)->getHeader_Double(f.offset), 3.0);
    f.gather->header_multiply("Trace", "Missing", 2.0);
    EXPECT_EQ(d.m_list.size(), entries);
}

// Traces are paired by equal counter and not by position. The target's counters run 3, 2, 1, so
// its first trace takes the offset of the source trace with counter 3, which is 10.5, and its last
// takes 12.5.
TEST(GatherHeaders, CounterPairsCopyIntoAnotherGather)
{
    Fixture f;
    Fixture other;
    // The other gather holds the same counters in another order.
    for (int i = 0; i < 3; ++i)
        other.trace(i)->putHeader_Int64(other.counter, 3 - i);
    // Without a target gather the call must simply return.
    other.gather->copyHeaderToGatherUsingCounter(nullptr, "Trace", "Offset");
    f.gather->copyHeaderToGatherUsingCounter(other.gather, "Trace", "Offset");
    EXPECT_EQ(other.trace(0)->getHeader_Double(other.offset), 10.5);
    EXPECT_EQ(other.trace(1)->getHeader_Double(other.offset), -0.5);
    EXPECT_EQ(other.trace(2)->getHeader_Double(other.offset), 12.5);
}

TEST(GatherHeaders, RangesAndExtremes)
{
    Fixture f;
    Fixture emptied;
    // This gather still has its headers and its four traces in the list, but none in use, so it
    // separates an empty gather from a missing header.
    emptied.gather->m_traceCount = 0;

    double dmin = -1, dmax = -1;
    int64_t imin = -1, imax = -1;
    EXPECT_TRUE(f.gather->range_double("Trace", "Offset", dmin, dmax));
    EXPECT_EQ(dmin, -0.5);
    EXPECT_EQ(dmax, 12.5);
    // The integer range is taken from rounded values, so -0.5 to 12.5 widens to -1 to 13.
    EXPECT_TRUE(f.gather->range_int64("Trace", "Offset", imin, imax));
    EXPECT_EQ(imin, -1);
    EXPECT_EQ(imax, 13);

    struct Missing {
        std::shared_ptr<Gather> gather;
        const char* column;
    };
    // A missing header and a gather with no traces in use fail alike. The range methods return
    // false and set both ends to 0, which the preset -1 makes visible, while headerMinimum and
    // headerMaximum hand back the caller's own default.
    for (const auto& m : {Missing{f.gather, "Missing"}, Missing{emptied.gather, "Offset"}}) {
        dmin = dmax = -1;
        imin = imax = -1;
        EXPECT_FALSE(m.gather->range_double("Trace", m.column, dmin, dmax));
        EXPECT_FALSE(m.gather->range_int64("Trace", m.column, imin, imax));
        EXPECT_EQ(dmin, 0);
        EXPECT_EQ(dmax, 0);
        EXPECT_EQ(imin, 0);
        EXPECT_EQ(imax, 0);
        EXPECT_EQ(m.gather->headerMinimum("Trace", m.column, 77), 77);
        EXPECT_EQ(m.gather->headerMaximum("Trace", m.column, 88), 88);
    }
    EXPECT_EQ(f.gather->headerMinimum("Trace", "Offset", 77), -0.5);
    EXPECT_EQ(f.gather->headerMaximum("Trace", "Offset", 88), 12.5);
    EXPECT_FALSE(f.gather->m_dictionary->exists("Trace", "Missing"));

    auto time0 = Bounds::instance();
    // The time of a trace is its initial time plus its shift: 10 + 1 = 11 for the first and 30 + 3
    // = 33 for the third.
    f.gather->computeTime0Range(time0);
    EXPECT_EQ(time0->m_min, 11.0);
    EXPECT_EQ(time0->m_max, 33.0);
    auto digi = Bounds::instance();
    f.gather->computeDigiRange(digi);
    EXPECT_EQ(digi->m_min, 1.0);
    EXPECT_EQ(digi->m_max, 4.0);
    // A null Bounds is accepted by these methods; extra_range reports it by returning false.
    f.gather->computeTime0Range(nullptr);
    f.gather->computeDigiRange(nullptr);
    f.gather->computeDataRange(nullptr);
    EXPECT_FALSE(f.gather->extra_range(nullptr, "X"));

    f.trace(1)->m_samples->put(3, -2.5f);
    f.trace(2)->m_samples->put(7, 6.0f);
    f.trace(3)->m_samples->put(7, 100.0f); // a spare: not counted
    auto data = Bounds::instance();
    f.gather->computeDataRange(data);
    EXPECT_EQ(data->m_min, -2.5);
    EXPECT_EQ(data->m_max, 6.0);

    // Only trace 0 is given this extra array. The minimum of 0.5 shows that the other traces in
    // use add no zeros to the range.
    auto extra = f.trace(0)->extra_get("Stretch");
    extra->clear(0.5f);
    extra->put(2, 0.75f);
    auto stretch = Bounds::instance();
    EXPECT_TRUE(f.gather->extra_range(stretch, "Stretch"));
    EXPECT_EQ(stretch->m_min, 0.5);
    EXPECT_EQ(stretch->m_max, 0.75);
}

// The limits themselves count as inside: 0 and 10 stay, while -0.5 and 10.5 are replaced by 5,
// which makes two changes. The return value tells whether anything was replaced.
TEST(GatherHeaders, ClipReplacesOnlyValuesOutsideTheLimits)
{
    Fixture f;
    f.trace(0)->putHeader_Double(f.offset, 0.0);
    f.trace(2)->putHeader_Double(f.offset, 10.0);
    // Brings the spare into use, so that one value lies beyond each limit.
    f.gather->m_traceCount = 4;
    f.trace(3)->putHeader_Double(f.offset, 10.5);
    // Values 0, -0.5, 10, 10.5.

    bool changed = false;
    const std::string out = capture([&] { changed = f.gather->header_clip("Trace", "Offset", 0, 10, 5, true); }).out;
    EXPECT_TRUE(changed);
    EXPECT_EQ(out, "Gather::header_clip  table Trace column Offset traceCount() 4 min 0 max 10 num 2\n");
    const double expected[] = {0, 5, 10, 5};
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(f.trace(i)->getHeader_Double(f.offset), expected[i]) << i;

    // The first run left 0, 5, 10, 5, all within the limits, so a second run finds nothing to
    // change.
    EXPECT_EQ(capture([&] { changed = f.gather->header_clip("Trace", "Offset", 0, 10, 5, false); }).out, "");
    EXPECT_FALSE(changed);
    EXPECT_FALSE(f.gather->header_clip("Trace", "Missing", 0, 10, 5, true));
    f.gather->m_traceCount = 0;
    EXPECT_FALSE(f.gather->header_clip("Trace", "Offset", 0, 1, 5, true));
}

TEST(GatherHeaders, PrintedSummaries)
{
    Fixture f;
    f.gather->m_traceCount = 1;
    // One trace in use gives one line. A header that does not exist is created here as Float64 and
    // prints as 0, unlike in most readers, and this new entry turns up again in the last check of
    // the test.
    EXPECT_EQ(capture([&] { f.gather->printSelectedHeaders({{"Trace", "Offset"}, {"Station", "New"}}); }).out,
              "(Trace,Offset) = 12.500000    (Station,New) = 0.000000    \n");
    EXPECT_EQ(f.gather->m_dictionary->dataType("Station", "New", DataType::Int32), DataType::Float64);

    {
        // The point stays a point whatever the user's locale.
        QuandorTest::CommaLocale comma;
        // The comma locale may not be installed on the machine, and then this part is passed over.
        if (comma.ok()) {
            EXPECT_EQ(capture([&] { f.gather->printSelectedHeaders({{"Trace", "Offset"}}); }).out,
                      "(Trace,Offset) = 12.500000    \n");
        }
    }

    f.gather->m_traceCount = 3;
    EXPECT_EQ(capture([&] { f.gather->printHeaderRange("P", "Trace", "Offset"); }).out,
              "Gather::printHeaderRange  prefix P table Trace column Offset min -0.5 max 12.5\n");
    // A missing header prints -9999 for both ends if there are traces. Without traces, as below,
    // the start values 1e+20 and -1e+20 are printed instead.
    EXPECT_EQ(capture([&] { f.gather->printHeaderRange("P", "Trace", "Missing"); }).out,
              "Gather::printHeaderRange  prefix P table Trace column Missing min -9999 max -9999\n");

    auto empty = Gather::instance();
    EXPECT_EQ(capture([&] { empty->printAllHeaderRange("E"); }).out, "");
    EXPECT_EQ(capture([&] { empty->printHeaderRange("E", "Trace", "Offset"); }).out,
              "Gather::printHeaderRange  prefix E table Trace column Offset min 1e+20 max -1e+20\n");

    // One line per dictionary entry, in the order the entries were made, so Station New from the
    // first step comes last.
    const std::string all = capture([&] { f.gather->printAllHeaderRange("A"); }).out;
    EXPECT_EQ(all, "Gather::printHeaderRange  prefix A table Shot column ShotID min 5 max 7\n"
                   "Gather::printHeaderRange  prefix A table Trace column Offset min -0.5 max 12.5\n"
                   "Gather::printHeaderRange  prefix A table Trace column Counter min 1 max 3\n"
                   "Gather::printHeaderRange  prefix A table Station column New min 0 max 0\n");
}

TEST(GatherHeaders, ArraysOverTheTracesInUse)
{
    Fixture f;
    auto time0 = f.gather->array_time_0();
    auto interval = f.gather->array_sample_interval();
    auto ids32 = f.gather->array_header_I32("Shot", "ShotID");
    auto ids64 = f.gather->array_header_I64("Shot", "ShotID");
    auto offsets = f.gather->array_header_float("Trace", "Offset");
    // Asserted before the arrays are used, because these methods return null for a missing header
    // or a gather with no traces in use.
    ASSERT_TRUE(time0 && interval && ids32 && ids64 && offsets);
    ASSERT_EQ(time0->length(), 10u);
    const float times[] = {11, 22, 33};
    const float intervals[] = {1, 2, 4};
    const int64_t ids[] = {7, 5, 7};
    const float offs[] = {12.5f, -0.5f, 10.5f};
    // The arrays hold 10 values for 3 traces, so their length is not the trace count. The places
    // behind the last trace in use, the spare's included, must be 0.
    for (int i = 0; i < 10; ++i) {
        EXPECT_EQ(time0->get(i), i < 3 ? times[i] : 0.0f) << i;
        EXPECT_EQ(interval->get(i), i < 3 ? intervals[i] : 0.0f) << i;
        EXPECT_EQ(ids32->get(i), i < 3 ? ids[i] : 0) << i;
        EXPECT_EQ(ids64->get(i), i < 3 ? ids[i] : 0) << i;
        EXPECT_EQ(offsets->get(i), i < 3 ? offs[i] : 0.0f) << i;
    }

    EXPECT_EQ(f.gather->array_header_I32("Trace", "Missing"), nullptr);
    EXPECT_EQ(f.gather->array_header_I64("Trace", "Missing"), nullptr);
    EXPECT_EQ(f.gather->array_header_float("Trace", "Missing"), nullptr);
    EXPECT_FALSE(f.gather->m_dictionary->exists("Trace", "Missing"));
    f.gather->m_traceCount = 0;
    EXPECT_EQ(f.gather->array_time_0(), nullptr);
    EXPECT_EQ(f.gather->array_sample_interval(), nullptr);
    EXPECT_EQ(f.gather->array_header_I64("Shot", "ShotID"), nullptr);
}

// With true the table keeps only IDs and picks: Pick_User and ShotID stay, while Counter, Offset
// and the lower-case pickx are left out. Only headers of the Trace table take part, so ShotID
// holds 100 to 102 and not the shot numbers 7, 5, 7.
TEST(GatherHeaders, TraceTableKeepsIDsAndPicksAndMergesBack)
{
    Fixture f;
    auto& d = *f.gather->m_dictionary;
    const int32_t traceShot = d.index("Trace", "ShotID", DataType::Int64);
    const int32_t pick = d.index("Trace", "Pick_User", DataType::Float64);
    const int32_t pickx = d.index("Trace", "pickx", DataType::Float64);
    for (int i = 0; i < 3; ++i) {
        f.trace(i)->putHeader_Int64(traceShot, 100 + i);
        f.trace(i)->putHeader_Double(pick, 50.25 + i);
        f.trace(i)->putHeader_Double(pickx, 1.0);
    }

    auto picks = f.gather->header_trace_table(true);
    EXPECT_EQ(picks->name(), "Trace");
    EXPECT_EQ(picks->row_count(), 3u);
    EXPECT_EQ(picks->column_names(), (std::vector<std::string>{"Pick_User", "ShotID"}));
    EXPECT_EQ(picks->column_datatype("ShotID"), DataType::Int64);
    EXPECT_EQ(picks->column_datatype("Pick_User"), DataType::Float64);
    // Making the table also writes each trace's index into this header, which is what ties a row
    // to its trace later.
    const int32_t connection = d.index_if_exists("Temp", "TableGatherConn");
    ASSERT_GE(connection, 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(picks->getInt64(i, picks->column_indexIfValid("ShotID", -1)), 100 + i);
        EXPECT_EQ(picks->getDouble(i, picks->column_indexIfValid("Pick_User", -1)), 50.25 + i);
        EXPECT_EQ(f.trace(i)->getHeader_Int32(connection), i);
    }

    auto all = f.gather->header_trace_table(false);
    EXPECT_EQ(all->column_names(), (std::vector<std::string>{"Counter", "Offset", "Pick_User", "ShotID", "pickx"}));

    // Edit the offsets and merge them back; the row whose connection matches no trace is skipped.
    const auto conn = static_cast<size_t>(all->column_index("TableGatherConn", DataType::Int32));
    const auto off = static_cast<size_t>(all->column_indexIfValid("Offset", -1));
    // Rows 0 and 2 point to traces 0 and 2, and row 1 to a trace 77 that does not exist. So trace
    // 1 keeps -0.5 although row 1 holds 1001, and trace 2 takes 1002.
    const int32_t connections[] = {0, 77, 2};
    for (size_t r = 0; r < 3; ++r) {
        all->putInt32(r, conn, connections[r]);
        all->putDouble(r, off, 1000.0 + r);
    }
    f.gather->header_table_merge("Trace", "Offset", all);
    EXPECT_EQ(f.trace(0)->getHeader_Double(f.offset), 1000.0);
    EXPECT_EQ(f.trace(1)->getHeader_Double(f.offset), -0.5);
    EXPECT_EQ(f.trace(2)->getHeader_Double(f.offset), 1002.0);

    // A new column lands in a new slot of its own type.
    const auto fold = static_cast<size_t>(all->column_index("Fold", DataType::Int64));
    for (size_t r = 0; r < 3; ++r)
        all->putInt64(r, fold, 40 + r);
    f.gather->header_table_merge("Trace", "Fold", all);
    EXPECT_EQ(d.dataType("Trace", "Fold", DataType::Float64), DataType::Int64);
    EXPECT_EQ(f.gather->headerInt64(2, "Trace", "Fold"), 42);

    // Without the connection column nothing changes.
    all->column_drop("TableGatherConn");
    // The column is looked up again because dropping a column may move the others. The -1 is
    // written so that a merge by row position would be noticed.
    all->putDouble(0, static_cast<size_t>(all->column_indexIfValid("Offset", -1)), -1.0);
    f.gather->header_table_merge("Trace", "Offset", all);
    f.gather->header_table_merge("Trace", "Offset", nullptr);
    EXPECT_EQ(f.trace(0)->getHeader_Double(f.offset), 1000.0);

    // A gather without trace headers gives an empty table and no connection header.
    auto bare = Gather::instance();
    bare->appendTrace();
    bare->m_dictionary->index("Shot", "ShotID", DataType::Int64);
    auto none = bare->header_trace_table(false);
    EXPECT_EQ(none->row_count(), 0u);
    EXPECT_EQ(none->column_count(), 0u);
    EXPECT_FALSE(bare->m_dictionary->exists("Temp", "TableGatherConn"));
}

// Each ID gets one row, in the order of first appearance, filled from the first trace that has it.
// Shot 7 is on traces 0 and 2, so its row shows easting 1.5 and the 3.5 of trace 2 is not used.
TEST(GatherHeaders, GeometryTableHasOneRowPerID)
{
    Fixture f;
    auto& d = *f.gather->m_dictionary;
    const int32_t easting = d.index("Shot", "Easting", DataType::Float64);
    const double eastings[] = {1.5, 2.5, 3.5};
    for (int i = 0; i < 3; ++i)
        f.trace(i)->putHeader_Double(easting, eastings[i]);

    auto shots = f.gather->header_geom_table("Shot");
    EXPECT_EQ(shots->name(), "Shot");
    ASSERT_EQ(shots->row_count(), 2u);
    EXPECT_EQ(shots->column_names(), (std::vector<std::string>{"Easting", "ShotID"}));
    const auto id = static_cast<size_t>(shots->column_indexIfValid("ShotID", -1));
    const auto east = static_cast<size_t>(shots->column_indexIfValid("Easting", -1));
    EXPECT_EQ(shots->getInt64(0, id), 7);
    EXPECT_EQ(shots->getInt64(1, id), 5);
    EXPECT_EQ(shots->getDouble(0, east), 1.5);
    EXPECT_EQ(shots->getDouble(1, east), 2.5);

    // Without the ID header, or without columns, the table stays empty.
    d.index("Station", "Easting", DataType::Float64);
    auto stations = f.gather->header_geom_table("Station");
    EXPECT_EQ(stations->row_count(), 0u);
    EXPECT_EQ(stations->column_count(), 0u);
    EXPECT_FALSE(d.exists("Station", "StationID"));
}

TEST(GatherHeaders, RawSeismicTableHasATracePerColumn)
{
    auto gather = Gather::instance();
    // One buffer is refilled for each trace, which works only because insertArray copies the
    // values. The value j × 10000 + s tells which trace and sample it came from.
    std::vector<float> values(1000);
    for (int j = 0; j < 3; ++j) {
        for (int s = 0; s < 1000; ++s)
            values[s] = static_cast<float>(j * 10000 + s);
        // The third trace is shorter, with 850 samples, so its column has to be filled up with 0
        // to reach 1000 rows.
        gather->getTrace(j, true)->insertArray(j == 2 ? 850 : 1000, values.data(), true);
    }

    std::shared_ptr<Table> table;
    EXPECT_TRUE(capture([&] { table = gather->table_rawSeismic(); }).fileMessages().empty());
    EXPECT_EQ(table->name(), "Seismic");
    ASSERT_EQ(table->row_count(), 1000u);
    EXPECT_EQ(table->column_names(), (std::vector<std::string>{"Trace 1", "Trace 2", "Trace 3"}));
    EXPECT_EQ(table->column_datatype("Trace 2"), DataType::Float64);
    // These rows are the first, the middle, the last and the two on either side of the short
    // trace's end.
    for (size_t s : {0u, 500u, 849u, 850u, 999u}) {
        EXPECT_EQ(table->getDouble(s, 0), static_cast<double>(s)) << s;
        EXPECT_EQ(table->getDouble(s, 1), 10000.0 + s) << s;
        EXPECT_EQ(table->getDouble(s, 2), s < 850 ? 20000.0 + s : 0.0) << s;
    }

    auto empty = Gather::instance()->table_rawSeismic();
    EXPECT_EQ(empty->row_count(), 0u);
    EXPECT_EQ(empty->column_count(), 0u);
}
