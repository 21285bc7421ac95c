/*
 * Exercises maps that lead from one, two or three integer keys to an integer value. put stores
 * under a whole key path, contains asks without leaving a trace, and get returns the value or, on
 * a miss, reports a message and returns -9999. Since -9999 may also be stored, the report or
 * contains, not the returned number, tells a miss from a hit.
 */
#include "Shared/Base/Errors.h"
#include "Shared/Base/Map_Cascade.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <functional>
#include <limits>
#include <string>

using namespace Velmora;

using namespace QuandorTest;

TEST(MapCascade, SecondPutUnderOneKeyPathWins)
{
    Map_Cascade_3 map3;
    map3.put(1, 2, 3, 10);
    map3.put(1, 2, 3, 20);
    EXPECT_EQ(map3.get(1, 2, 3), 20);
    // The count is of distinct key paths, not of calls to put.
    EXPECT_EQ(map3.count(), 1);

    Map_Cascade_2 map2;
    map2.put(4, 5, 1);
    map2.put(4, 5, 2);
    EXPECT_EQ(map2.get(4, 5), 2);
    EXPECT_EQ(map2.count(), 1);
}

TEST(MapCascade, CountAndContainsOverSeveralPaths)
{
    Map_Cascade_3 map;
    map.put(1, 2, 3, 10);
    map.put(1, 2, 4, 11);
    map.put(5, 0, 0, 12);
    EXPECT_EQ(map.count(), 3);

    const struct {
        int64_t a, b, c;
        bool present;
    } cases[] = {
        {1, 2, 3, true}, {1, 2, 4, true}, {5, 0, 0, true},
        {1, 2, 5, false}, {1, 3, 3, false}, {7, 0, 0, false}, {0, 0, 0, false},
        {2, 1, 3, false}, // same keys, other order
    };
    for (const auto& c : cases)
        EXPECT_EQ(map.contains(c.a, c.b, c.c), c.present) << c.a << ' ' << c.b << ' ' << c.c;
    // Asking creates nothing: a later put under 7 is the only path there.
    EXPECT_EQ(map.count(), 3);
    // Puts a real path under 7, which the table above only asked about: the count must grow by
    // one, and 7, 0, 0 must stay absent although its first key now exists.
    map.put(7, 1, 1, 13);
    EXPECT_EQ(map.count(), 4);
    EXPECT_FALSE(map.contains(7, 0, 0));
}

TEST(MapCascade, MissReportsAndGivesMarkerWithoutChangingTheMap)
{
    Map_Cascade_3 map3;
    map3.put(1, 1, 1, 5);
    Map_Cascade_2 map2;
    const Map_Cascade_1 map1;

    const struct {
        const char* label;
        std::function<int64_t()> get;
        std::string message;
    } cases[] = {
        {"one level", [&] { return map1.get(3); }, "MESSAGE: Bad key\n"},
        {"two levels, empty", [&] { return map2.get(0, 0); }, "MESSAGE: bad key\n"},
        {"three levels, first key missing", [&] { return map3.get(2, 1, 1); }, "MESSAGE: bad key\n"},
        {"three levels, last key missing", [&] { return map3.get(1, 1, 2); }, "MESSAGE: bad key\n"},
    };
    for (const auto& c : cases) {
        // Starts at 0, so a -9999 seen below can only have come from get.
        int64_t result = 0;
        const auto got = capture([&] { result = c.get(); });
        EXPECT_EQ(result, -9999) << c.label;
        EXPECT_EQ(got.reports, 1) << c.label << ": one report, not one per level";
        EXPECT_NE(got.out.find(c.message), std::string::npos) << c.label << ": " << got.out;
    }
    EXPECT_EQ(map1.count(), 0);
    EXPECT_EQ(map2.count(), 0);
    EXPECT_EQ(map3.count(), 1);
    EXPECT_FALSE(map3.contains(2, 1, 1));
}

TEST(MapCascade, AnyInt64IsAKeyOrValue)
{
    constexpr int64_t lo = std::numeric_limits<int64_t>::min();
    constexpr int64_t hi = std::numeric_limits<int64_t>::max();
    Map_Cascade_3 map;
    map.put(-1, -2, -3, -9999); // a stored marker is a value like any other
    map.put(1, 2, 3, 7);
    map.put(lo, 0, hi, hi);
    map.put(hi, lo, 0, lo);

    // Reading inside capture lets the zero reports below prove that the first -9999 is a stored
    // value and not the mark of a miss.
    const auto got = capture([&] {
        EXPECT_EQ(map.get(-1, -2, -3), -9999);
        EXPECT_EQ(map.get(1, 2, 3), 7);
        EXPECT_EQ(map.get(lo, 0, hi), hi);
        EXPECT_EQ(map.get(hi, lo, 0), lo);
    });
    EXPECT_EQ(got.reports, 0);
    EXPECT_EQ(map.count(), 4);
    // Joins the first key of one stored path to the rest of another: the levels must match
    // together.
    EXPECT_FALSE(map.contains(1, -2, -3));
}
