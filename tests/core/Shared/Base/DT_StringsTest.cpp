/*
 * Checks the name table behind DT_Strings::singleton(), which joins a quantity and a branch number
 * into one text such as Velocity_0. One test looks up listed pairs and then walks the full grid, a
 * second ties the DT_Key constants to their positions in the table, a third captures the report
 * for pairs outside the grid, and the last asks for the singleton from eight threads. The tests go
 * through the same singleton, and the error count is shared too, so the first compares it with an
 * earlier reading rather than with zero.
 */
#include "Shared/Base/DT_Strings.h"
#include "Shared/Base/Errors.h"

#include "Capture.h"

#include <gtest/gtest.h>

#include <iterator>
#include <set>
#include <string>
#include <thread>
#include <utility>
#include <vector>

using namespace Velmora;

TEST(DT_Strings, NamesOfTheTable)
{
    struct Case {
        int32_t key;
        int32_t branch;
        const char* name;
    };
    const std::vector<Case> cases = {
        {0, 1, "DelayTime_1"},   {1, 0, "Velocity_0"},          {4, 7, "Elevation_7"},
        {19, 2, "MaxOffset_2"},  {15, 3, "_3"},                 {17, 0, "_0"},
        {0, 0, "DelayTime_0"},   {2, 1, "Anisotropy_Percent_1"}, {3, 4, "Anisotropy_Azimuth_4"},
        {5, 2, "Error_2"},       {6, 3, "Count_3"},             {7, 1, "SumW_1"},
        {8, 1, "SumDT_1"},       {9, 1, "SumV_1"},              {10, 1, "SumErr_1"},
        {11, 1, "SumXV_1"},      {12, 1, "SumXX_1"},            {13, 1, "SumX_1"},
        {14, 5, "Gradient_5"},   {18, 6, "MinOffset_6"},        {20, 7, "Anisotropy_Fold_7"},
    };
    const int64_t before = Errors::singleton().count();
    for (const auto& c : cases)
        EXPECT_EQ(DT_Strings::singleton().name(c.key, c.branch), c.name) << c.key << " " << c.branch;
    EXPECT_EQ(Errors::singleton().count(), before);

    // 21 keys by 8 branches; keys 15..17 share their "_<branch>" names.
    std::set<std::string> names;
    for (int32_t branch = 0; branch < 8; ++branch)
        for (int32_t key = 0; key < 21; ++key)
            names.insert(DT_Strings::singleton().name(key, branch));
    // Each branch has 21 pairs but only 19 different names, because three keys share one, so two
    // names per branch are lost: 168 - 16 = 152. The table itself still holds one entry per pair.
    EXPECT_EQ(names.size(), 168u - 2 * 8);
    EXPECT_EQ(DT_Strings::singleton().m_names.size(), 168u);
}

TEST(DT_Strings, NamedKeysGiveTheirQuantity)
{
    const std::pair<int32_t, const char*> keys[] = {
        {DT_Key::DelayTime, "DelayTime_2"},
        {DT_Key::Velocity, "Velocity_2"},
        {DT_Key::Anisotropy_Percent, "Anisotropy_Percent_2"},
        {DT_Key::Anisotropy_Azimuth, "Anisotropy_Azimuth_2"},
        {DT_Key::Elevation, "Elevation_2"},
        {DT_Key::Error, "Error_2"},
        {DT_Key::Count, "Count_2"},
        {DT_Key::SumW, "SumW_2"},
        {DT_Key::SumDT, "SumDT_2"},
        {DT_Key::SumV, "SumV_2"},
        {DT_Key::SumErr, "SumErr_2"},
        {DT_Key::SumXV, "SumXV_2"},
        {DT_Key::SumXX, "SumXX_2"},
        {DT_Key::SumX, "SumX_2"},
        {DT_Key::Gradient, "Gradient_2"},
        {DT_Key::Geom1, "_2"},
        {DT_Key::Geom2, "_2"},
        {DT_Key::GeomN, "_2"},
        {DT_Key::MinOffset, "MinOffset_2"},
        {DT_Key::MaxOffset, "MaxOffset_2"},
        {DT_Key::Anisotropy_Fold, "Anisotropy_Fold_2"},
    };
    // A key added to the table without a row here stops the test before the loop, which relies on
    // row k standing for key k.
    ASSERT_EQ(std::size(keys), static_cast<size_t>(DT_Strings::KeyCount));
    for (size_t k = 0; k < std::size(keys); ++k) {
        EXPECT_EQ(keys[k].first, static_cast<int32_t>(k)) << keys[k].second;
        EXPECT_EQ(DT_Strings::singleton().name(keys[k].first, 2), keys[k].second);
    }
}

TEST(DT_Strings, PairsOutsideTheTableAreReported)
{
    struct Case {
        int32_t key;
        int32_t branch;
        const char* line;
    };
    const std::vector<Case> cases = {
        {21, 1, "ERROR DT_Strings::name  21 1\n"},
        {0, 8, "ERROR DT_Strings::name  0 8\n"},
        {-1, 0, "ERROR DT_Strings::name  -1 0\n"},
        {3, -1, "ERROR DT_Strings::name  3 -1\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        std::string name;
        const auto got = QuandorTest::capture([&] { name = DT_Strings::singleton().name(c.key, c.branch); });
        const std::string& out = got.out;
        EXPECT_EQ(name, "BadColumn");
        // rfind with position 0 can match only at the very start, so the line naming the pair has
        // to come before the ERROR FILE report.
        EXPECT_EQ(out.rfind(c.line, 0), 0u) << out;
        EXPECT_NE(out.find("ERROR FILE: DelayTime/delaytime_strings LINE: "), std::string::npos);
        EXPECT_NE(out.find(" MESSAGE: bad key\n"), std::string::npos);
        EXPECT_EQ(got.reports, 1);
    }
}

TEST(DT_Strings, ConcurrentFirstUse)
{
    // Run in its own process by the test runner, so the threads may be the first users.
    std::vector<std::thread> threads;
    // Both vectors get their full size before a thread starts, and thread i writes only slot i, so
    // the threads need no lock and no reallocation moves a slot under them.
    std::vector<std::string> got(8);
    std::vector<const DT_Strings*> seen(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&got, &seen, i] {
            seen[i] = &DT_Strings::singleton();
            got[i] = seen[i]->name(1, i);
        });
    // The joins come before the slots are read, since reading earlier would race with the writers.
    for (auto& t : threads)
        t.join();
    for (int i = 0; i < 8; ++i) {
        EXPECT_EQ(got[i], "Velocity_" + std::to_string(i));
        EXPECT_EQ(seen[i], &DT_Strings::singleton()); // one table for every thread
    }
}
