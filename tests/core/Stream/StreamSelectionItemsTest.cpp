// The trace selection and sorting items, the item registry and the parameter descriptions.

#include "Gather/Gather.h"
#include "Stream/SIP_Double.h"
#include "Stream/SIP_GatherHeader.h"
#include "Stream/SIP_Integer.h"
#include "Stream/StreamItemList.h"
#include "Stream/StreamItemParameter.h"
#include "Stream/StreamSharedData.h"
#include "Stream/Stream_Sorter_SingleHeader.h"
#include "Stream/Stream_Sorter_TwoHeader.h"
#include "Stream/Stream_TraceSelector_Header.h"
#include "Shared/Base/DataStore.h"

#include "Capture.h"
#include "../Gather/GatherFixtures.h"
#include "StreamTestItems.h"

#include <gtest/gtest.h>

#include <functional>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// Values go in as text, numbers included; the items turn "100" into a number themselves.
std::shared_ptr<DataStore> options(const std::vector<std::pair<std::string, std::string>>& values)
{
    auto store = DataStore::instance();
    for (const auto& [key, value] : values)
        store->value_put(key, value);
    return store;
}

} // namespace

TEST(StreamSelectionItems, SelectAndSortByHeaders)
{
    auto shared = std::make_shared<StreamSharedData>();
    using Make = std::function<std::shared_ptr<StreamItem>(std::shared_ptr<DataStore>)>;
    // The lambdas put three constructors behind one signature, so a row of the table can name the
    // item it tests.
    const Make selector = [&](auto o) { return std::make_shared<Stream_TraceSelector_Header>(shared, o); };
    const Make single = [&](auto o) { return std::make_shared<Stream_Sorter_SingleHeader>(shared, o); };
    const Make two = [&](auto o) { return std::make_shared<Stream_Sorter_TwoHeader>(shared, o); };
    const std::vector<Header> offsetAndB = {{"Trace", "Offset"}, {"Trace", "B"}};

    struct Case {
        const char* name;
        Make make;
        std::vector<std::pair<std::string, std::string>> options;
        std::vector<std::vector<double>> rows; // ("Trace", "Offset"), ("Trace", "B")
        std::vector<double> counters;          // the row numbers left, in order
    };
    const std::vector<std::vector<double>> offsets = {{50, 0}, {100, 0}, {300, 0}, {500, 0}, {700, 0}};
    // Both bounds are inclusive: 100 and 500 stay. A missing column leaves the gather as it is,
    // whereas a minimum above the maximum keeps no trace. The two-header sort settles ties by the
    // second header: (2, 9), (1, 5), (2, 3) come out as rows 1, 2, 0. In the rounding case 1.2 and
    // 1.4 both count as 1, so B puts 5 before 9 and the order is 2, 1, 0; unrounded values would
    // give 2, 0, 1.
    const Case cases[] = {
        {"selector keeps [100, 500]", selector,
         {{"Table", "Trace"}, {"Column", "Offset"}, {"Minimum", "100"}, {"Maximum", "500"}}, offsets, {1, 2, 3}},
        {"selector on a missing column", selector,
         {{"Table", "Trace"}, {"Column", "Nope"}, {"Minimum", "100"}, {"Maximum", "500"}}, offsets, {0, 1, 2, 3, 4}},
        {"selector with its defaults", selector, {}, offsets, {0, 1, 2, 3, 4}},
        {"selector with minimum above maximum", selector,
         {{"Table", "Trace"}, {"Column", "Offset"}, {"Minimum", "600"}, {"Maximum", "100"}}, offsets, {}},
        {"one-header sort", single, {{"Table", "Trace"}, {"Column", "Offset"}}, {{3.5, 0}, {1.2, 0}, {2.0, 0}},
         {1, 2, 0}},
        {"one-header sort on a missing column", single, {{"Table", "Trace"}, {"Column", "Nope"}},
         {{3.5, 0}, {1.2, 0}, {2.0, 0}}, {0, 1, 2}},
        {"two-header sort", two,
         {{"Table1", "Trace"}, {"Column1", "Offset"}, {"Table2", "Trace"}, {"Column2", "B"}},
         {{2, 9}, {1, 5}, {2, 3}}, {1, 2, 0}},
        {"two-header sort rounds the first header", two,
         {{"Table1", "Trace"}, {"Column1", "Offset"}, {"Table2", "Trace"}, {"Column2", "B"}},
         {{1.2, 9}, {1.4, 5}, {0.2, 7}}, {2, 1, 0}},
        {"two-header sort without its second header", two,
         {{"Table1", "Trace"}, {"Column1", "Offset"}, {"Table2", "Trace"}, {"Column2", "Nope"}},
         {{2, 9}, {1, 5}, {2, 3}}, {0, 1, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto gather = gatherOf(offsetAndB, c.rows);
        auto item = c.make(options(c.options));
        std::shared_ptr<Gather> result;
        const Captured out = capture([&] { result = item->process(gather); });
        EXPECT_EQ(out.reports, 0) << out.out;
        EXPECT_EQ(result, gather);
        // Counter keeps the number a row had when the gather was built, so one comparison shows
        // both which traces are left and their order.
        EXPECT_EQ(column(*result, "Trace", "Counter"), c.counters);

        // A null gather gives a new empty gather.
        auto empty = item->process(nullptr);
        ASSERT_TRUE(empty);
        EXPECT_EQ(empty->traceCount(), 0);
    }
}

TEST(StreamSelectionItems, DescriptionsFillTheStoreWithDefaults)
{
    auto shared = std::make_shared<StreamSharedData>();
    struct Case {
        std::shared_ptr<StreamItem> item;
        std::vector<std::string> lines;
        std::vector<std::string> keys;
    };
    const Case cases[] = {
        {std::make_shared<Stream_TraceSelector_Header>(shared, DataStore::instance()),
         {"Table: Error", "Column: Error", "Minimum: 0.000000", "Maximum: 0.000000"},
         {"Column", "Maximum", "Minimum", "Table"}},
        {std::make_shared<Stream_Sorter_SingleHeader>(shared, DataStore::instance()),
         {"Table: Error", "Column: Error"},
         {"Column", "Table"}},
        {std::make_shared<Stream_Sorter_TwoHeader>(shared, DataStore::instance()),
         {"Table1: Error", "Column1: Error", "Table2: Error", "Column2: Error"},
         {"Column1", "Column2", "Table1", "Table2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item->m_typeName);
        std::vector<std::string> lines;
        c.item->appendDescription(lines);
        EXPECT_EQ(lines, c.lines);
        // The store began empty, so these keys are there because the item put its defaults in.
        // They come back in alphabetical order, while the description lines keep the item's own
        // order.
        EXPECT_EQ(c.item->m_options->value_keys(), c.keys);
        // The fallback "x" differs from the expected "Error", so a missing key cannot pass for a
        // stored default. The two-header sorter has Table1 in place of Table, hence the either-or.
        EXPECT_EQ(c.item->m_options->value_get("Table", "x") == "Error" ||
                      c.item->m_options->value_get("Table1", "x") == "Error",
                  true);
    }

    auto selector = std::make_shared<Stream_TraceSelector_Header>(
        shared, options({{"Table", "Trace"}, {"Column", "Offset"}, {"Minimum", "-2.5"}, {"Maximum", "1e30"}}));
    std::vector<std::string> lines;
    selector->appendDescription(lines);
    EXPECT_EQ(lines[2], "Minimum: -2.500000");
    // The maximum of 1e30 is brought down to 1e20, a 1 followed by twenty zeros.
    EXPECT_EQ(lines[3], "Maximum: 100000000000000000000.000000");

    // Without options the item reports once and runs on its defaults.
    Stream_Sorter_SingleHeader bare(shared, nullptr);
    auto gather = gatherOf({{"Trace", "Offset"}}, {{2}, {1}});
    const Captured out = capture([&] { bare.process(gather); });
    EXPECT_EQ(out.fileMessages(), std::vector<std::string>({"Gather/stream_selection: Options null???"}));
    // The item makes itself a store in place of the null one and fills in its defaults. The gather
    // has no column named Error to sort by, so the run goes through and both traces are left.
    ASSERT_TRUE(bare.m_options);
    EXPECT_EQ(bare.m_options->value_get("Table", "x"), "Error");
    EXPECT_EQ(gather->traceCount(), 2);
}

TEST(StreamItemList, RegistryOfPrototypes)
{
    auto shared = std::make_shared<StreamSharedData>();
    StreamItemList list;
    // Lookups in an empty registry give null or an empty list rather than failing.
    EXPECT_FALSE(list.exists("Stream_AGC"));
    EXPECT_FALSE(list.get_name("Stream_AGC"));
    EXPECT_FALSE(list.get_desc("AGC"));
    EXPECT_TRUE(list.itemList("Amplitude").empty());
    EXPECT_TRUE(list.categoryList().empty());

    auto agcOptions = DataStore::instance();
    // The three texts are the type name, the title and the category, in that order; the lookups
    // below use each of them.
    auto agc = std::make_shared<CountingItem>(shared, agcOptions, "Stream_AGC", "AGC", "Amplitude");
    list.addStreamItem(agc);
    // The type name is the key: this second Stream_AGC is dropped whole, title and category
    // included. The null pointer below is ignored too, so five calls leave three items.
    list.addStreamItem(std::make_shared<CountingItem>(shared, DataStore::instance(), "Stream_AGC", "Second", "Picking"));
    list.addStreamItem(std::make_shared<CountingItem>(shared, DataStore::instance(), "Stream_Pick", "Pick", "Picking"));
    list.addStreamItem(std::make_shared<CountingItem>(shared, DataStore::instance(), "Stream_RMS", "RMS", "Amplitude"));
    list.addStreamItem(nullptr);

    EXPECT_EQ(list.m_items.size(), 3u);
    EXPECT_TRUE(list.exists("Stream_AGC"));
    EXPECT_FALSE(list.exists("stream_agc"));
    EXPECT_EQ(list.itemList("Amplitude"), std::vector<std::string>({"Stream_AGC", "Stream_RMS"}));
    EXPECT_EQ(list.itemList("Picking"), std::vector<std::string>({"Stream_Pick"}));
    EXPECT_EQ(list.categoryList(), std::vector<std::string>({"Amplitude", "Picking"}));

    auto first = list.get_name("Stream_AGC");
    auto second = list.get_name("Stream_AGC");
    ASSERT_TRUE(first);
    // get_name makes a new item at each call, distinct from the prototype. The options store is
    // not copied, though: the new item points to the prototype's own, so a change made through one
    // is seen by the other.
    EXPECT_NE(first, agc);
    EXPECT_NE(first, second);
    EXPECT_EQ(first->m_options, agcOptions);
    auto byTitle = list.get_desc("RMS");
    ASSERT_TRUE(byTitle);
    EXPECT_EQ(byTitle->m_typeName, "Stream_RMS");
    EXPECT_FALSE(list.get_desc("Second"));

    // Both calls must return the same object. The test fills a local list instead, so nothing is
    // left behind in the shared one for other tests.
    EXPECT_EQ(&StreamItemList::singleton(), &StreamItemList::singleton());
}

TEST(StreamItemParameter, KindsAreDefinedAndKeepTheirTexts)
{
    // The base constructor sets the name alone; m_defined stays false here, while the typed kinds
    // below turn it on in theirs.
    const StreamItemParameter bare("p");
    EXPECT_EQ(bare.m_name, "p");
    EXPECT_FALSE(bare.m_defined);
    EXPECT_FALSE(bare.m_data1);
    EXPECT_FALSE(bare.m_data2);

    const SIP_Integer integer("n", "Count", -3);
    EXPECT_TRUE(integer.m_defined);
    EXPECT_EQ(integer.m_name, "n");
    EXPECT_EQ(integer.m_label, "Count");
    EXPECT_EQ(integer.m_value, -3);

    const SIP_Double number("x", "Scale", 2.5);
    EXPECT_TRUE(number.m_defined);
    EXPECT_EQ(number.m_label, "Scale");
    EXPECT_EQ(number.m_value, 2.5);

    const SIP_GatherHeader header("h", "Header", "Trace", "Offset", "Error");
    EXPECT_TRUE(header.m_defined);
    EXPECT_EQ(header.m_name, "h");
    // The four texts after the name go to m_text2 to m_text5 in the order given, so a swapped pair
    // would show here.
    EXPECT_EQ(std::vector<std::string>({header.m_text2, header.m_text3, header.m_text4, header.m_text5}),
              std::vector<std::string>({"Header", "Trace", "Offset", "Error"}));
}
