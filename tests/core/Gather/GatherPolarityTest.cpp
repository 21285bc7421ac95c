/*
 * Checks how reversed polarity is edited in the Shot and Station headers and combined into each
 * trace's m_polarity. The flip and set methods change header columns, selecting traces either by
 * ID or by position, and polarity_prep_traces() then turns the headers into m_polarity. The
 * printed range reads m_polarity, so header values show up there after that step and not before.
 * Editing by ID and by index follow different rules for the value 0 and for values to be stored,
 * which the expected columns pin down.
 */
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"

#include "GatherFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

TEST(GatherPolarity, TracePolarityIsTheProductOfShotAndStation)
{
    struct Case {
        const char* name;
        std::optional<double> shot, station;
        int expected;
    };
    // The result is -1 when the product is exactly -1 and 1 otherwise, so it is not the sign: 3 ×
    // −1 = −3 gives 1. A missing slot counts as 1. In the last case the product is −2^32, which
    // does not fit in 32 bits.
    const std::vector<Case> cases = {
        {"both reversed", -1, -1, 1},  {"shot reversed, no station slot", -1, std::nullopt, -1},
        {"shot 0", 0, std::nullopt, 1}, {"station reversed", 1, -1, -1},
        {"neither slot", std::nullopt, std::nullopt, 1}, {"odd values", 3, -1, 1},
        {"products that overflow 32 bits", 65536, -65536, 1},
    };
    for (const auto& c : cases) {
        std::vector<Header> columns;
        std::vector<double> row;
        // Tests whether a value is present, not whether it is nonzero, so a shot polarity of 0
        // still gets its column.
        if (c.shot) {
            columns.push_back({"Shot", "Polarity"});
            row.push_back(*c.shot);
        }
        if (c.station) {
            columns.push_back({"Station", "Polarity"});
            row.push_back(*c.station);
        }
        auto gather = headerGather(columns, {row});
        // Starts from the opposite of the expected result, so a prep call that left the trace
        // untouched would fail.
        gather->getTrace(0, false)->m_polarity = -c.expected;
        const size_t entries = gather->m_dictionary->m_list.size();
        gather->polarity_prep_traces();
        auto trace = gather->getTrace(0, false);
        EXPECT_EQ(trace->m_polarity, c.expected) << c.name;
        // An unchanged entry count shows that missing polarity slots are read as absent and not
        // created.
        EXPECT_EQ(gather->m_dictionary->m_list.size(), entries) << c.name;
    }
}

TEST(GatherPolarity, FlipAndSetByID)
{
    const std::vector<Header> columns = {{"Shot", "ShotID"}, {"Shot", "Polarity"}};
    const std::vector<std::vector<double>> rows = {{7, 1}, {8, 1}, {7, 1}, {7, -1}, {9, 0}};

    auto flipped = headerGather(columns, rows);
    // Flipping negates the stored value for each matching row: rows 0, 2 and 3 have ID 7 and go
    // from 1, 1, −1 to −1, −1, 1.
    flipped->flip_shot_polarity(7);
    EXPECT_EQ(column(*flipped, "Shot", "Polarity"), (std::vector<double>{-1, 1, -1, 1, 0}));
    // Works on the already flipped gather, so the earlier changes remain. ID 9 holds 0, and
    // negating 0 leaves it equal to 0.
    flipped->flip_shot_polarity(9);
    EXPECT_EQ(column(*flipped, "Shot", "Polarity"), (std::vector<double>{-1, 1, -1, 1, 0}));

    struct Case {
        int polarity;
        std::vector<double> expected;
    };
    // Setting by ID stores the number as given, even 5, and overwrites whatever the matching rows
    // held.
    for (const auto& c : std::vector<Case>{{5, {5, 1, 1, -1, 0}}, {-1, {-1, 1, 1, -1, 0}}}) {
        auto gather = headerGather(columns, rows);
        gather->polarity_set_shot_id(7, c.polarity);
        EXPECT_EQ(column(*gather, "Shot", "Polarity"), c.expected) << c.polarity;
    }
    auto unmatched = headerGather(columns, rows);
    unmatched->polarity_set_shot_id(42, -1);
    EXPECT_EQ(column(*unmatched, "Shot", "Polarity"), (std::vector<double>{1, 1, 1, -1, 0}));

    // The station side: a missing ID slot stops the flip, while setting creates both slots.
    auto stations = headerGather({{"Station", "Polarity"}}, {{1}, {1}});
    stations->flip_station_polarity(0);
    EXPECT_FALSE(stations->headerExists("Station", "StationID"));
    EXPECT_EQ(column(*stations, "Station", "Polarity"), (std::vector<double>{1, 1}));
    auto bare = headerGather({{"Trace", "Offset"}}, {{1}, {2}});
    bare->flip_station_polarity(0);
    EXPECT_EQ(bare->m_dictionary->m_list.size(), 1u);
    bare->polarity_set_station_id(0, -1);
    // Float64 is passed in, so an Int32 answer has to come from the slots that the set call made.
    EXPECT_EQ(bare->m_dictionary->dataType("Station", "Polarity", DataType::Float64), DataType::Int32);
    EXPECT_EQ(bare->m_dictionary->dataType("Station", "StationID", DataType::Float64), DataType::Int32);
    EXPECT_EQ(column(*bare, "Station", "Polarity"), (std::vector<double>{-1, 0}));
}

TEST(GatherPolarity, FlipAndSetByIndex)
{
    struct Case {
        const char* name;
        std::function<void(Gather&)> operation;
        std::vector<double> expected;
    };
    // By index, setting 0 stores -1, and flipping turns 0 into 1, unlike the flip by ID above.
    // Indexes outside 0 to 3 and a missing slot change nothing.
    const std::vector<Case> cases = {
        {"set 0 stores -1", [](Gather& g) { g.polarity_set_shot_index(3, 0); }, {1, -1, 0, -1}},
        {"set 1 stores 1", [](Gather& g) { g.polarity_set_shot_index(1, 1); }, {1, 1, 0, 1}},
        {"flip 0 gives 1", [](Gather& g) { g.polarity_flip_shot_index(2); }, {1, -1, 1, 1}},
        {"flip -1 gives 1", [](Gather& g) { g.polarity_flip_shot_index(1); }, {1, 1, 0, 1}},
        {"flip 1 gives -1", [](Gather& g) { g.polarity_flip_shot_index(0); }, {-1, -1, 0, 1}},
        {"index past the traces", [](Gather& g) { g.polarity_set_shot_index(4, -1); }, {1, -1, 0, 1}},
        {"negative index", [](Gather& g) { g.polarity_flip_shot_index(-1); }, {1, -1, 0, 1}},
        {"station slot missing", [](Gather& g) { g.polarity_set_station_index(0, -1); }, {1, -1, 0, 1}},
    };
    // Taken before the loop so that the check after it proves the out-of-range and missing-slot
    // cases are ignored without an error report.
    const int64_t reportsBefore = Errors::singleton().count();
    for (const auto& c : cases) {
        auto gather = headerGather({{"Shot", "Polarity"}}, {{1}, {-1}, {0}, {1}});
        c.operation(*gather);
        EXPECT_EQ(column(*gather, "Shot", "Polarity"), c.expected) << c.name;
        EXPECT_FALSE(gather->headerExists("Station", "Polarity")) << c.name;
    }
    EXPECT_EQ(Errors::singleton().count(), reportsBefore);

    auto stations = headerGather({{"Station", "Polarity"}}, {{1}, {1}});
    stations->polarity_flip_station_index(1);
    EXPECT_EQ(column(*stations, "Station", "Polarity"), (std::vector<double>{1, -1}));
}

TEST(GatherPolarity, PrintRange)
{
    auto gather = headerGather({{"Shot", "Polarity"}}, {{-1}, {1}});
    auto printed = [](Gather& g) { return capture([&] { g.polarity_print_range("after"); }).out; };
    // Both traces still have their initial m_polarity of 1, although the headers hold −1 and 1.
    EXPECT_EQ(printed(*gather), "Gather::polarity_print_range after minp 1 maxp 1\n");
    gather->polarity_prep_traces();
    EXPECT_EQ(printed(*gather), "Gather::polarity_print_range after minp -1 maxp 1\n");
    auto empty = Gather::instance();
    // With no traces the minimum and maximum keep their starting values, so a minimum above the
    // maximum means an empty gather.
    EXPECT_EQ(printed(*empty), "Gather::polarity_print_range after minp 1 maxp -1\n");
}
