/*
 * Pins how a dictionary maps a table and column name to a slot and a data type, and how it is
 * stored as bytes. Lookups ignore case and create on demand, while the list methods and the
 * comparison are exact about case. The record tests build their expected or damaged bytes by hand
 * with entryRecord, so the writer is not checked against itself. A new entry takes the current
 * entry count as its slot, which is why many checks depend on the order of the calls before them.
 */
#include "Gather/GatherDictionary.h"
#include "Gather/GatherDictionaryEntry.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"

#include "GatherFixtures.h"

#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

using Names = std::vector<std::string>;

// One entry as stored: three 4-byte integers (magic, slot, type) and then the two names. A name
// takes eight bytes more than its characters, so Shot and Easting give 12 + 12 + 15 = 39 bytes.
Bytes entryRecord(int32_t slot, int32_t type, const std::string& table, const std::string& column)
{
    Bytes b;
    put<int32_t>(b, 74092);
    put<int32_t>(b, slot);
    put<int32_t>(b, type);
    str(b, table);
    str(b, column);
    return b;
}

// Distinct pairs get slots 0, 1, 2 and so on in the order given, all with type Float64.
std::shared_ptr<GatherDictionary> dictionaryOf(const std::vector<std::pair<std::string, std::string>>& pairs)
{
    auto d = std::make_shared<GatherDictionary>();
    for (const auto& [table, column] : pairs)
        d->index(table, column, DataType::Float64);
    return d;
}

} // namespace

TEST(GatherDictionaryLookup, FindOrCreateIgnoresCaseAndNormalisesTypes)
{
    GatherDictionary d;
    EXPECT_EQ(d.index("Shot", "Easting", DataType::Float64), 0);
    // The pair exists, so the Int64 asked for here is ignored and the stored type stays Float64,
    // as the next check shows.
    EXPECT_EQ(d.index("SHOT", "easting", DataType::Int64), 0);
    EXPECT_EQ(d.dataType("shot", "EASTING", DataType::Int32), DataType::Float64);
    EXPECT_EQ(d.m_list.size(), 1u);

    struct Case {
        int32_t requested;
        int32_t stored;
    };
    // Requested and stored type codes: 0 to 2 become 1, 3 stays 3, and the others tried, -1 and 5
    // included, become 6.
    const std::vector<Case> cases = {{0, 1}, {1, 1}, {2, 1}, {3, 3}, {4, 6}, {6, 6}, {7, 6}, {-1, 6}, {5, 6}};
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string column = "Counter" + std::to_string(i);
        const int32_t slot = d.index("Trace", column, cases[i].requested);
        // Slot 0 belongs to the Shot entry above, so case i lands in slot i + 1.
        EXPECT_EQ(slot, static_cast<int32_t>(i + 1)) << column;
        EXPECT_EQ(d.dataType("TRACE", column, 99), cases[i].stored) << "requested " << cases[i].requested;
    }
    // dataType creates an absent pair like index does.
    EXPECT_EQ(d.dataType("Temp", "TableGatherConn", DataType::Int64), DataType::Int64);
    // Nine cases fill slots 1 to 9, so the pair created by dataType is in slot 10.
    EXPECT_EQ(d.index_if_exists("temp", "tablegatherconn"), static_cast<int32_t>(cases.size() + 1));

    // Kept to show that index_if_exists and exists add no entry when they miss; -9999 is the
    // answer for an absent pair.
    const size_t before = d.m_list.size();
    EXPECT_EQ(d.index_if_exists("Station", "Easting"), -9999);
    EXPECT_FALSE(d.exists("Station", "Easting"));
    EXPECT_TRUE(d.exists("sHoT", "eAsTiNg"));
    EXPECT_FALSE(d.exists("Shot", "Eastin")); // equal length is part of equality
    EXPECT_EQ(d.m_list.size(), before);
}

TEST(GatherDictionaryLookup, ListsCompareExactly)
{
    auto d = dictionaryOf({{"Trace", "Pick_User"},
                           {"Trace", "Pick_Back1"},
                           {"Trace", "Pick"},
                           {"Shot", "Pick_User"},
                           {"Station", "X"},
                           {"Shot", "Statics_B"},
                           {"Shot", "Statics_A"},
                           {"Trace", "pick_lower"},
                           {"Station", "Z"}});
    // Only the Trace table counts, and the prefix must match with its underscore and case: Pick,
    // pick_lower and the Shot column are left out. The result is sorted, not in order of creation.
    EXPECT_EQ(d->pickList(), (Names{"Pick_Back1", "Pick_User"}));
    EXPECT_EQ(d->staticsList(), (Names{"Statics_A", "Statics_B"}));
    // Tables come in order of first appearance, each once; the Station and Shot dictionary below
    // rules out a fixed order.
    EXPECT_EQ(d->tableList(), (Names{"Trace", "Shot", "Station"}));
    // Sorted by character code, which puts the lower-case name last.
    EXPECT_EQ(d->columnList("Trace"), (Names{"Pick", "Pick_Back1", "Pick_User", "pick_lower"}));
    // Here case matters, although index would find the same table under this spelling.
    EXPECT_TRUE(d->columnList("trace").empty());

    const auto stations = d->tableEntryList("Station");
    ASSERT_EQ(stations.size(), 2u);
    EXPECT_EQ(stations[0]->m_columnName, "X");
    // Z was the ninth pair added, hence slot 8. Entries keep their dictionary slot and are not
    // renumbered within the table.
    EXPECT_EQ(stations[1]->m_index, 8);

    EXPECT_EQ(dictionaryOf({{"Station", "X"}, {"Shot", "Y"}, {"Station", "Z"}})->tableList(),
              (Names{"Station", "Shot"}));
}

TEST(GatherDictionaryLookup, IsTheSameComparesNamesInOrder)
{
    struct Case {
        const char* name;
        std::shared_ptr<GatherDictionary> other;
        bool same;
    };
    auto base = dictionaryOf({{"Shot", "ShotID"}, {"Trace", "Offset"}});
    // Same names in the same order but other types: still the same, so a caller who needs equal
    // types has to compare them separately.
    auto otherTypes = std::make_shared<GatherDictionary>();
    otherTypes->index("Shot", "ShotID", DataType::Int64);
    otherTypes->index("Trace", "Offset", DataType::Int32);
    const std::vector<Case> cases = {
        {"same names", dictionaryOf({{"Shot", "ShotID"}, {"Trace", "Offset"}}), true},
        {"types differ", otherTypes, true},
        {"case differs", dictionaryOf({{"shot", "ShotID"}, {"Trace", "Offset"}}), false},
        {"order differs", dictionaryOf({{"Trace", "Offset"}, {"Shot", "ShotID"}}), false},
        {"shorter", dictionaryOf({{"Shot", "ShotID"}}), false},
        {"null", nullptr, false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(base->isTheSame(c.other), c.same) << c.name;
    EXPECT_TRUE(GatherDictionary().isTheSame(std::make_shared<GatherDictionary>()));
}

TEST(GatherDictionaryRecord, BytesAndRoundTrip)
{
    GatherDictionary d;
    d.index("Shot", "Easting", DataType::Float64);
    d.index("Trace", "Counter", DataType::Int64);
    auto buffer = Buffer::instance(4);
    d.serialize(buffer);

    Bytes expected;
    put<int32_t>(expected, 643728);
    put<int32_t>(expected, 2);
    const Bytes first = entryRecord(0, 6, "Shot", "Easting");
    const Bytes second = entryRecord(1, 3, "Trace", "Counter");
    append(expected, first);
    append(expected, second);
    ASSERT_EQ(written(buffer), expected);
    // 643728 is 0x0009D290 and 74092 is 0x0001216C; the literal bytes fix the stored order as low
    // byte first, which comparing with put alone might not show.
    EXPECT_EQ(Bytes(expected.begin(), expected.begin() + 4), (Bytes{0x90, 0xd2, 0x09, 0x00}));
    EXPECT_EQ(Bytes(first.begin(), first.begin() + 4), (Bytes{0x6c, 0x21, 0x01, 0x00}));
    EXPECT_EQ(d.m_list[0]->buffer_size(), static_cast<int64_t>(first.size()));
    EXPECT_EQ(d.m_list[0]->buffer_size(), 12 + 12 + 15);

    // Reading starts at m_position, so it goes back to the start. Ending at the record's size
    // shows that the reader takes exactly the bytes written.
    buffer->m_position = 0;
    auto back = GatherDictionary::instance(buffer);
    EXPECT_EQ(buffer->m_position, expected.size());
    EXPECT_TRUE(back->isTheSame(std::make_shared<GatherDictionary>(d)));
    // isTheSame looks at names only, so slots and types of both copies are compared entry by entry
    // below.
    auto cloned = d.clone();
    for (const auto& copy : {back, cloned}) {
        ASSERT_EQ(copy->m_list.size(), 2u);
        for (size_t i = 0; i < 2; ++i) {
            EXPECT_EQ(copy->m_list[i]->m_index, d.m_list[i]->m_index);
            EXPECT_EQ(copy->m_list[i]->m_dataType, d.m_list[i]->m_dataType);
        }
    }
    cloned->index("Temp", "X", DataType::Int32);
    EXPECT_EQ(d.m_list.size(), 2u); // a clone is independent
    // Were the entries shared between the lists, this write would show up in d.
    cloned->m_list[0]->m_index = 77;
    EXPECT_NE(d.m_list[0]->m_index, 77); // down to its entries

    // Stored slot order is kept, and a new entry takes slot = entry count.
    Bytes swapped;
    put<int32_t>(swapped, 643728);
    put<int32_t>(swapped, 2);
    for (const Bytes& e : {entryRecord(1, 6, "Shot", "A"), entryRecord(0, 3, "Shot", "B")})
        append(swapped, e);
    // Entry A comes first but carries slot 1, so lookups must return the stored slot and not the
    // position in the list.
    GatherDictionary kept(std::make_shared<Buffer>(swapped));
    EXPECT_EQ(kept.index_if_exists("shot", "a"), 1);
    EXPECT_EQ(kept.dataType("Shot", "B", DataType::Float64), DataType::Int64);
    EXPECT_EQ(kept.index("Shot", "C", DataType::Float64), 2);
}

TEST(GatherDictionaryRecord, DamagedRecords)
{
    // A count of 2^31 - 1 followed by a single 39-byte entry: the count has to be checked against
    // the bytes there are.
    Bytes hugeCount;
    put<int32_t>(hugeCount, 643728);
    put<int32_t>(hugeCount, std::numeric_limits<int32_t>::max());
    const Bytes good = entryRecord(0, 6, "Shot", "Easting");
    append(hugeCount, good);

    Bytes wrongMagic;
    put<int32_t>(wrongMagic, 643729);
    put<int32_t>(wrongMagic, 0);

    // A negative count is read as an empty dictionary, without a report.
    Bytes negativeCount;
    put<int32_t>(negativeCount, 643728);
    put<int32_t>(negativeCount, -3);

    // Only the slot is out of range; magic, type and names are good, so the slot check alone has
    // to reject the record.
    Bytes wildSlot;
    put<int32_t>(wildSlot, 643728);
    put<int32_t>(wildSlot, 1);
    const Bytes wild = entryRecord(2000000000, 6, "Shot", "Easting");
    append(wildSlot, wild);

    struct Case {
        const char* name;
        Bytes record;
        std::vector<std::string> reports;
    };
    const std::vector<Case> cases = {
        {"count beyond the bytes", hugeCount, {"Gather/gather: bad entry count"}},
        {"wrong magic", wrongMagic, {"Gather/gather: magic != 643728"}},
        {"negative count", negativeCount, {}},
        {"slot outside the dictionary", wildSlot, {"Gather/gather: bad slot index"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<GatherDictionary> d;
        EXPECT_EQ(capture([&] { d = GatherDictionary::instance(std::make_shared<Buffer>(c.record)); }).fileMessages(),
                  c.reports);
        // Rejection still yields an object, never null, and it holds no entries.
        EXPECT_TRUE(d->m_list.empty());
        EXPECT_EQ(d->index("Shot", "Easting", DataType::Float64), 0); // still usable
    }

    // An entry with a bad magic ends the reading with its one report and an empty dictionary,
    // so that no slot-less entry reaches the traces.
    Bytes badEntry;
    put<int32_t>(badEntry, 643728);
    put<int32_t>(badEntry, 3);
    append(badEntry, good);
    // The second of three entries: its first byte goes from 0x6c to 0x6d, which makes the magic
    // 74093. Good entries stand on both sides of it.
    Bytes broken = entryRecord(1, 6, "Shot", "Northing");
    broken[0] = 0x6d;
    append(badEntry, broken);
    append(badEntry, good);
    std::shared_ptr<GatherDictionary> partial;
    EXPECT_EQ(capture([&] { partial = GatherDictionary::instance(std::make_shared<Buffer>(badEntry)); }).fileMessages(),
              (std::vector<std::string>{"Gather/gather: magic != 74092"}));
    EXPECT_TRUE(partial->m_list.empty());
    // The good entry read before the bad one is dropped as well, so the next new entry starts
    // again at slot 0.
    EXPECT_EQ(partial->index_if_exists("Shot", "Easting"), -9999);
    EXPECT_EQ(partial->index("Shot", "Northing", DataType::Float64), 0);

    // A null buffer is reported once and does not crash, both when reading and when writing.
    EXPECT_EQ(capture([] { GatherDictionary d(nullptr); }).fileMessages(),
              (std::vector<std::string>{"Gather/gather: 0"}));
    EXPECT_EQ(capture([] { GatherDictionary().serialize(nullptr); }).fileMessages(),
              (std::vector<std::string>{"Gather/gather: null"}));
}

TEST(GatherDictionaryPrint, Lines)
{
    auto d = dictionaryOf({{"Shot", "Easting"}});
    d->index("Trace", "Counter", DataType::Int64);
    // Entries print in list order, and the number at the end of each line is the stored type: 6
    // for Float64, 3 for Int64.
    const std::string out = capture([&] { d->print(2, "title"); }).out;
    EXPECT_EQ(out, " \n \n======= GatherDictionary::print ===============title\n"
                   "GatherDictionary::print Shot  Easting 6\n"
                   "GatherDictionary::print Trace  Counter 3\n");
}
