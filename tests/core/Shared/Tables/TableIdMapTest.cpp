#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"
#include "Shared/Tables/Table.h"
#include "Capture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>
#include <string>
#include <unistd.h>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

std::shared_ptr<Table> withIDs(const std::string& name, const std::vector<int64_t>& ids)
{
    auto table = Table::instance(name, ids.size());
    const int64_t c = table->column_index(name + "ID", DataType::Int64);
    for (size_t r = 0; r < ids.size(); ++r)
        table->putInt64(r, c, ids[r]);
    return table;
}

// The ID map as it was made with an ordered map, kept as the reference: the pairs sorted, then
// inserted in key order, the later row of a repeated ID standing.
std::map<int64_t, uint64_t> referenceMap(const std::vector<int64_t>& ids)
{
    std::vector<std::pair<int64_t, uint64_t>> pairs(ids.size());
    for (size_t r = 0; r < ids.size(); ++r)
        pairs[r] = {ids[r], r};
    std::sort(pairs.begin(), pairs.end());
    std::map<int64_t, uint64_t> map;
    for (size_t i = 0; i < pairs.size(); ++i)
        if (i + 1 == pairs.size() || pairs[i + 1].first != pairs[i].first)
            map.emplace_hint(map.end(), pairs[i].first, pairs[i].second);
    return map;
}

// Every pair in order, and every lookup of the IDs, their neighbours and the extremes.
void expectSameAnswers(const Table_IdMap& ours, const std::map<int64_t, uint64_t>& reference, const std::vector<int64_t>& ids)
{
    ASSERT_EQ(ours.size(), reference.size());
    EXPECT_EQ(ours.empty(), reference.empty());
    EXPECT_TRUE(std::equal(ours.begin(), ours.end(), reference.begin(), [](const auto& a, const auto& b) {
        return a.first == b.first && a.second == b.second;
    }));
    std::vector<int64_t> probes{std::numeric_limits<int64_t>::min(), -1, 0, 1, std::numeric_limits<int64_t>::max()};
    for (const int64_t id : ids)
        for (const int64_t d : {-1, 0, 1})
            if (!(d < 0 && id == std::numeric_limits<int64_t>::min()) && !(d > 0 && id == std::numeric_limits<int64_t>::max()))
                probes.push_back(id + d);
    int64_t differ = 0;
    for (const int64_t id : probes) {
        const auto want = reference.find(id);
        const auto got = ours.find(id);
        if ((want == reference.end()) != (got == ours.end()) || (got != ours.end() && got->second != want->second))
            ++differ;
        differ += ours.count(id) != reference.count(id);
    }
    EXPECT_EQ(differ, 0);
}

} // namespace

// Increasing, gapped, out-of-order, negative and extreme IDs and an empty table: the flat map
// gives every pair and every lookup answer of the ordered map it replaces.
TEST(TableIdMap, AnswersAsTheOrderedMapReference)
{
    std::vector<std::vector<int64_t>> fixtures{
        {},
        {42},
        {1000, 1001, 1002, 1005, 1006, 2000},
        {30, 10, 20, -5, 7, 1 << 20, -(int64_t(1) << 40)},
        {std::numeric_limits<int64_t>::max(), 0, std::numeric_limits<int64_t>::min()},
    };
    std::vector<int64_t> shuffled;
    for (int64_t i = 0; i < 5000; ++i)
        shuffled.push_back((i * 389) % 5000 * 3 - 700);
    fixtures.push_back(shuffled);
    std::vector<int64_t> longRun;
    for (int64_t i = 0; i < 5000; ++i)
        longRun.push_back(1000 + i + (i > 2500 ? 17 : 0));
    fixtures.push_back(longRun);
    for (const auto& ids : fixtures) {
        auto table = withIDs("Shot", ids);
        ASSERT_TRUE(table->prepMapID());
        expectSameAnswers(table->m_mapID, referenceMap(ids), ids);
        for (size_t r = 0; r < ids.size(); r += 97)
            EXPECT_EQ(table->getRow(ids[r]), static_cast<int64_t>(r));
    }
}

// Of a repeated ID the later pair stands when pairs are assigned in stored order, as the ordered
// map the flat one replaces gives it, whether the IDs come in order or not; a table repeating
// an ID has no lookup at all.
TEST(TableIdMap, RepeatedIDsMapTheLaterRow)
{
    for (const auto& ids : {std::vector<int64_t>{5, 5, 6, 7, 7, 7}, std::vector<int64_t>{9, 3, 9, 1, 3, 3, 2}}) {
        std::vector<std::pair<int64_t, uint64_t>> pairs;
        for (size_t r = 0; r < ids.size(); ++r)
            pairs.emplace_back(ids[r], r);
        Table_IdMap map;
        map.assign_stored(pairs);
        const auto reference = referenceMap(ids);
        EXPECT_TRUE(map == reference);

        auto table = withIDs("Station", ids);
        const Captured out = capture([&] { EXPECT_FALSE(table->prepMapID()); });
        EXPECT_EQ(out.reports, 1);
        EXPECT_TRUE(table->m_mapID.empty());
    }
}

// Lookups, insertion by operator[], erasure and clearing as a std::map gives them.
TEST(TableIdMap, ReadsAsAnOrderedMap)
{
    auto table = withIDs("Shot", {8, 3, 5});
    ASSERT_TRUE(table->prepMapID());
    Table_IdMap& m = table->m_mapID;
    std::map<int64_t, uint64_t> ref{{3, 1}, {5, 2}, {8, 0}};
    EXPECT_EQ(m.at(8), 0u);
    EXPECT_THROW(m.at(4), std::out_of_range);
    EXPECT_EQ(m[4], 0u);
    ref[4];
    m[-2] = 7;
    ref[-2] = 7;
    m.find(5)->second = 9;
    ref.find(5)->second = 9;
    EXPECT_EQ(m.erase(3), ref.erase(3));
    EXPECT_EQ(m.erase(3), ref.erase(3));
    expectSameAnswers(m, ref, {-2, 3, 4, 5, 8});
    table->row_add();
    EXPECT_TRUE(table->m_mapID.empty());
}
