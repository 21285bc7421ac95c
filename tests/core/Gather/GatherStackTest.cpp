/*
 * Checks how Gather sums its traces: sample by sample, aligned in time, and grouped by offset.
 * offsetGather gives trace k the constant value k + 1, so a stacked value tells which traces went
 * in: of three traces, only traces 1 and 2 together make 5. valuesOf turns a result into a vector,
 * so one comparison covers both length and content. A gather without offsets or a bin width of
 * zero or less must give a report and an empty gather.
 */
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/GatherDictionaryEntry.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "GatherFixtures.h"
#include "Shared/Base/DataTypeTools.h"

#include <gtest/gtest.h>

using namespace Velmora;
using namespace QuandorTest;

namespace {

std::vector<float> valuesOf(const std::shared_ptr<Array_Float_1D>& a)
{
    return std::vector<float>(a->m_data, a->m_data + a->m_length);
}

// Traces of constant value k + 1 (trace k), 20 samples of 4 ms, with the given offsets.
std::shared_ptr<Gather> offsetGather(const std::vector<double>& offsets)
{
    std::vector<std::vector<double>> rows;
    for (double o : offsets)
        rows.push_back({o});
    auto g = headerGather({{"Trace", "Offset"}}, rows);
    for (int k = 0; k < g->traceCount(); ++k) {
        auto t = g->getTrace(k, false);
        setSamples(t, std::vector<float>(20, static_cast<float>(k + 1)));
        t->m_sampleInterval = 4;
    }
    return g;
}

} // namespace

TEST(GatherStack, SimpleStacks)
{
    auto g = offsetGather({10, 20, 30});
    EXPECT_EQ(valuesOf(g->stack_simple(2)), std::vector<float>(20, 3));
    EXPECT_EQ(valuesOf(g->stack_simple(0)), std::vector<float>(20, 1));
    EXPECT_EQ(valuesOf(g->stack_simple()), std::vector<float>(20, 6));
    // Offsets 20 and 30 lie within 15 to 30, upper end included, so the sum is 2 + 3 = 5. With the
    // unknown header on the next line the range selects nothing out, and the sum is 1 + 2 + 3 = 6.
    EXPECT_EQ(valuesOf(g->stack_simple("Trace", "Offset", 15, 30)), std::vector<float>(20, 5));
    EXPECT_EQ(valuesOf(g->stack_simple("Trace", "Missing", 15, 30)), std::vector<float>(20, 6));
    EXPECT_EQ(valuesOf(Gather::instance()->stack_simple()), std::vector<float>(10, 0));

    // A trace 150 samples shorter than trace 0 adds 0 for what it lacks, without reports.
    auto uneven = Gather::instance();
    uneven->insertTrace(traceOf(std::vector<float>(200, 1)));
    uneven->insertTrace(traceOf(std::vector<float>(50, 2)));
    std::shared_ptr<Array_Float_1D> sum;
    EXPECT_EQ(capture([&] { sum = uneven->stack_simple(); }).reports, 0);
    EXPECT_EQ(sum->m_length, 200u);
    EXPECT_EQ(sum->m_data[49], 3);
    EXPECT_EQ(sum->m_data[50], 1);
}

TEST(GatherStack, TimeAlignedStack)
{
    auto g = offsetGather({10, 20});
    // Start 0, step 4 and count 5 give an array of 10 elements, of which only elements 1 to 4
    // carry the sum 1 + 2 = 3.
    auto s = g->stack(0, 4, 5);
    ASSERT_EQ(s->m_length, 10u);
    EXPECT_EQ(valuesOf(s), (std::vector<float>{0, 3, 3, 3, 3, 0, 0, 0, 0, 0}));

    // A trace from 100 ms adds nothing before it; shot polarity −1 enters negated.
    auto late = Gather::instance();
    const int32_t pol = late->m_dictionary->index("Shot", "Polarity", DataType::Int32);
    late->insertTrace(traceOf(std::vector<float>(50, 1), 100, 4));
    late->insertTrace(traceOf(std::vector<float>(20, 1), 0, 4));
    late->getTrace(1, false)->putHeader_Int32(pol, -1);
    auto v = valuesOf(late->stack(0, 4, 60));
    // Element i lies at 4 * i ms. The second trace has its last sample at 76 ms, so element 24 (96
    // ms) falls in the gap before 100 ms.
    EXPECT_EQ(v[10], -1.0f); // the second trace alone
    EXPECT_EQ(v[24], 0.0f);  // past the second trace, before the first
    EXPECT_EQ(v[30], 1.0f);  // inside the first
}

TEST(GatherStack, OffsetBinning)
{
    auto g = offsetGather({1, 2, 3, 100, 15, -30, -40, 120});
    g->m_moveoutFlags[2] = true;
    // Bins are 10 wide and take at most 2 traces: offset 3 is the third in its bin and is dropped,
    // -30, -40 and 120 are out of range, and 100 on the upper end stays. The traces keep their
    // order in the gather.
    auto b = g->binned(0, 100, 10, 2);
    EXPECT_EQ(column(*b, "Trace", "Offset"), (std::vector<double>{1, 2, 100, 15}));
    EXPECT_TRUE(b->m_moveoutFlags.count(2));
    EXPECT_NE(b->getTrace(0, false), g->getTrace(0, false));
    auto withNegative = g->binned(-50, 100, 10, 1);
    EXPECT_EQ(column(*withNegative, "Trace", "Offset"), (std::vector<double>{1, 100, 15, -30, -40}));

    auto st = offsetGather({1, 2, 3, 15, 95, -30});
    std::shared_ptr<Gather> stacked;
    EXPECT_EQ(capture([&] { stacked = st->binned_stacked(-50, 95, 10, 0, 4, 10); }).reports, 0);
    // An output offset is the centre of its bin: 1, 2 and 3 share the bin from 0 to 10, which
    // gives offset 5, count 3 and the sample 1 + 2 + 3 = 6. The trace at -30 gives no output
    // trace.
    EXPECT_EQ(column(*stacked, "Trace", "Offset"), (std::vector<double>{5, 15, 95}));
    EXPECT_EQ(column(*stacked, "Trace", "Count"), (std::vector<double>{3, 1, 1}));
    EXPECT_EQ(stacked->getTrace(0, false)->m_samples->m_data[3], 6.0f);
    const auto entries = stacked->m_dictionary->tableEntryList("Trace");
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0]->m_columnName, "Offset");
    EXPECT_EQ(entries[1]->m_columnName, "Count");
    EXPECT_TRUE(stacked->m_dictionary->tableEntryList("Shot").empty());

    auto noOffset = Gather::instance();
    noOffset->insertTrace(traceOf(std::vector<float>(20, 1)));
    // The unary plus turns each lambda into a plain function pointer, so that both have the same
    // type and fit in one list.
    for (auto call : {+[](Gather& x) { return x.binned(0, 100, 10, 2); },
                      +[](Gather& x) { return x.binned_stacked(0, 100, 10, 0, 4, 10); }}) {
        std::shared_ptr<Gather> r;
        const auto c = capture([&] { r = call(*noOffset); });
        EXPECT_TRUE(c.has("Offset?"));
        EXPECT_EQ(r->traceCount(), 0);
    }
    for (double width : {0.0, -10.0}) {
        std::shared_ptr<Gather> r1, r2;
        EXPECT_EQ(capture([&] { r1 = st->binned(0, 100, width, 2); }).reports, 1);
        EXPECT_EQ(capture([&] { r2 = st->binned_stacked(0, 100, width, 0, 4, 10); }).reports, 1);
        EXPECT_EQ(r1->traceCount() + r2->traceCount(), 0);
    }

    auto flipped = offsetGather({5});
    const int32_t pol = flipped->m_dictionary->index("Shot", "Polarity", DataType::Int32);
    flipped->getTrace(0, false)->putHeader_Int32(pol, -1);
    auto neg = flipped->binned_stacked(0, 10, 10, 0, 4, 10);
    EXPECT_EQ(neg->getTrace(0, false)->m_samples->m_data[3], -1.0f);
}
