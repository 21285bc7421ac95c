/*
 * Checks Gather as a container of traces: handing out and counting traces, writing and reading its
 * binary record, cloning, and the flag, axis and pick operations that run over the trace list.
 * Most tests start from numberedGather, where the list may hold more traces than m_traceCount says
 * are in use; the ones past the count are spares. Records are compared byte for byte through
 * recordOf, and damaged ones are made by poking a single int32 into a good record. capture
 * collects the reports a call makes, so a test can demand an exact list of them or none. Failures
 * that end the process run as death tests in a child process.
 */
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/GaussianMixtureList.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Double_1D.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Arrays/Array_Float_2D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Base/Errors.h"

#include "GatherFixtures.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

using namespace Velmora;

namespace {

using namespace QuandorTest;

// A gather of `listed` traces of which `inUse` are in use; every trace carries its list position
// in ("Trace", "Position") and as its first sample, so that the tests can tell traces apart.
std::shared_ptr<Gather> numberedGather(int listed, int inUse)
{
    auto gather = Gather::instance();
    // The slot must come from this gather's own dictionary, because the traces store header values
    // by slot and not by name.
    const int32_t slot = gather->m_dictionary->index("Trace", "Position", DataType::Int64);
    for (int i = 0; i < listed; ++i) {
        auto trace = gather->getTrace(i, true);
        trace->putHeader_Int64(slot, i);
        trace->m_samples->put(0, static_cast<float>(i));
    }
    // Lowered only after the loop: getTrace with grow raises the count with each trace, so setting
    // it earlier would be undone. With 10 listed and 4 in use, traces 4 to 9 become spares.
    gather->m_traceCount = inUse;
    return gather;
}

} // namespace

TEST(Gather, DefaultGatherHandsOutTracesOnItsOwnAxis)
{
    auto gather = Gather::instance();
    ASSERT_TRUE(gather->m_dictionary);
    ASSERT_TRUE(gather->m_options);
    EXPECT_TRUE(gather->m_dictionary->m_list.empty());
    EXPECT_TRUE(gather->m_options->value_keys().empty());
    EXPECT_EQ(gather->traceCount(), 0);
    // -9999 is the start value of the selection and of the slot caches. It can't be mistaken for a
    // real trace index, since those start at 0.
    EXPECT_EQ(gather->m_selectedTrace, -9999);
    EXPECT_FALSE(gather->m_displayAsImage);
    EXPECT_TRUE(gather->m_symmetricColourRange);
    EXPECT_EQ(gather->m_shotSlotCache[0], -9999);
    EXPECT_EQ(gather->m_stationSlotCache[Gather::Cache_WaterDepth], -9999);

    auto trace = gather->appendTrace();
    EXPECT_EQ(trace->m_samples->length(), 10u);
    EXPECT_FLOAT_EQ(trace->m_sampleInterval, 4.0f);
    EXPECT_FLOAT_EQ(trace->getCurrentTime0(), 0.0f);
    EXPECT_EQ(trace->m_headers->length(), 160u);
    EXPECT_EQ(gather->traceCount(), 1);

    // The five-argument form shares what it is given and replaces what is missing.
    auto options = DataStore::instance();
    auto dictionary = std::make_shared<GatherDictionary>();
    auto shared = Gather::instance(options, dictionary, 100.0f, 2.0f, 700);
    EXPECT_EQ(shared->m_options, options);
    EXPECT_EQ(shared->m_dictionary, dictionary);
    auto made = shared->appendTrace();
    EXPECT_EQ(made->m_samples->length(), 700u);
    EXPECT_FLOAT_EQ(made->getInitialTime0(), 100.0f);
    EXPECT_FLOAT_EQ(made->m_sampleInterval, 2.0f);

    // Null options and dictionary are replaced by new ones. Writing the record needs both, so a
    // run without reports shows that they are usable.
    auto filled = Gather::instance(nullptr, nullptr, 0.0f, 4.0f, 10);
    EXPECT_TRUE(filled->m_options && filled->m_dictionary);
    EXPECT_TRUE(capture([&] { recordOf(*filled); }).fileMessages().empty());
}

TEST(Gather, SpareTracesAreHandedOutBeforeNewOnes)
{
    // getTrace with grow fills the gather up to the index.
    auto grown = Gather::instance();
    // The gather starts empty, so asking for index 5 has to create traces 0 to 5, and the trace
    // returned is the last of them.
    auto sixth = grown->getTrace(5, true);
    EXPECT_EQ(grown->traceCount(), 6);
    EXPECT_EQ(grown->m_traceList.size(), 6u);
    EXPECT_EQ(sixth, grown->m_traceList[5]);

    // Count 4 of 10 listed: the fifth listed trace comes back as it was.
    auto gather = numberedGather(10, 4);
    const auto fifth = gather->m_traceList[4];
    auto handed = gather->appendTrace();
    EXPECT_EQ(handed, fifth);
    EXPECT_FLOAT_EQ(handed->m_samples->get(0), 4.0f);
    EXPECT_EQ(gather->traceCount(), 5);
    EXPECT_EQ(gather->m_traceList.size(), 10u);

    // insertTrace appends to the list and takes every listed trace into use.
    gather->insertTrace(nullptr);
    // A null trace is ignored completely: the count stays at 5 and is not raised to the 10 listed
    // traces, as a real insert would do.
    EXPECT_EQ(gather->traceCount(), 5);
    gather->m_traceCount = 4;
    gather->insertTrace(std::make_shared<Trace>(10, 0, 0.0f, 4.0f));
    // The list had 10 traces and gets one more. The count jumps from 4 to 11, so the six former
    // spares are in use again too.
    EXPECT_EQ(gather->traceCount(), 11);

    // Cleared gathers keep no spares.
    const auto old = gather->m_traceList;
    gather->clearTraces();
    EXPECT_EQ(gather->traceCount(), 0);
    auto fresh = gather->appendTrace();
    EXPECT_EQ(gather->m_traceList.size(), 1u);
    for (const auto& trace : old)
        EXPECT_NE(fresh, trace);
}

TEST(Gather, TraceCountOutsideTheListIsReportedAndRepaired)
{
    struct Case {
        int count;
        int expected;
        std::vector<std::string> reports;
    };
    const std::vector<Case> cases = {
        {3, 3, {}},
        {-2, 0, {"Gather/gather: m_traceCount >= 0"}},
        {7, 5, {"Gather/gather: m_traceCount <= (int)m_traceList.size()"}},
    };
    for (const auto& c : cases) {
        auto gather = numberedGather(5, 5);
        gather->m_traceCount = c.count;
        int seen = -1;
        // Calling traceCount() is what triggers the repair: a negative count becomes 0 and one
        // past the list becomes the list size, each with one report. The field itself is corrected
        // too, so a second call finds a valid count.
        EXPECT_EQ(capture([&] { seen = gather->traceCount(); }).fileMessages(), c.reports) << c.count;
        EXPECT_EQ(seen, c.expected);
        EXPECT_EQ(gather->m_traceCount, c.expected);
    }

    // A count past the list does not make appendTrace hand out a trace that is not there.
    auto gather = numberedGather(3, 3);
    // The count 6 is first cut back to the 3 listed traces, with one report. There is no spare
    // then, so appendTrace makes a new trace at index 3 and the count becomes 4.
    gather->m_traceCount = 6;
    std::shared_ptr<Trace> handed;
    EXPECT_EQ(capture([&] { handed = gather->appendTrace(); }).fileMessages().size(), 1u);
    ASSERT_TRUE(handed);
    EXPECT_EQ(handed, gather->m_traceList[3]);
    EXPECT_EQ(gather->traceCount(), 4);
}

TEST(GatherDeathTest, TraceIndexOutsideTheGatherEndsTheProcess)
{
    auto three = numberedGather(3, 3);
    // EXPECT_EXIT matches its pattern against stderr only, so dup2 sends the child's stdout there
    // as well. The two numbers in the message are the requested index and the trace count. Without
    // grow, index 5 of 3 traces is an error.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            three->getTrace(5, false);
        },
        testing::ExitedWithCode(1), "Gather::getTrace 5 3\n.*MESSAGE: Bad index");

    auto empty = Gather::instance();
    // A negative index ends the process even with grow set, since no amount of growing can reach
    // it.
    EXPECT_EXIT(
        {
            dup2(2, 1);
            empty->getTrace(-1, true);
        },
        testing::ExitedWithCode(1), "Gather::getTrace -1 0\n.*MESSAGE: Bad index");
}

TEST(Gather, RecordHoldsTheTracesInUseByteForByte)
{
    auto gather = numberedGather(10, 4);
    gather->m_options->value_put("Key", "Value");
    gather->m_time0 = 12.5f;
    gather->m_sampleInterval = 2.0f;
    gather->m_sampleCount = 7;
    gather->m_dictionary->index("Shot", "ShotID", DataType::Int64);
    gather->m_traceList[2]->flag_put("Killed", true);
    gather->m_traceList[3]->m_timeShift = -3.0f;
    // Set in the order 3, 0 on purpose of the check below: the map is sorted by key, so the record
    // lists 0 before 3 whatever the order of insertion.
    gather->m_moveoutFlags[3] = true;
    gather->m_moveoutFlags[0] = true;

    auto buffer = Buffer::instance(16);
    gather->serialize(buffer);
    const Bytes record = written(buffer);

    // The record is the magic and the version, the options, start time, sample interval and sample
    // count, the dictionary, the trace count with one record per trace in use, and last the
    // moveout flags. The six spares are not written, and neither are the display flags or the
    // selection.
    Bytes expected = {0xc3, 0xf2, 0x52, 0x00, 0xe8, 0x03, 0x00, 0x00};
    append(expected, recordOf(*gather->m_options));
    put(expected, 12.5f);
    put(expected, 2.0f);
    put(expected, int32_t(7));
    append(expected, recordOf(*gather->m_dictionary));
    put(expected, int32_t(4));
    for (int i = 0; i < 4; ++i)
        append(expected, recordOf(*gather->m_traceList[i]));
    // Moveout flags are stored as a count followed by the trace indices alone. The value is not in
    // the record; the reader sets true for each index it finds.
    put(expected, int32_t(2));
    put(expected, int32_t(0));
    put(expected, int32_t(3));
    EXPECT_EQ(record, expected);

    // serialize leaves the position at the end of the record, so it has to be rewound before the
    // read. Afterwards the position must equal the record size, which shows that the reader
    // consumes exactly what was written and can be followed by other data.
    buffer->m_position = 0;
    std::shared_ptr<Gather> back;
    EXPECT_TRUE(capture([&] { back = Gather::instance(buffer); }).fileMessages().empty());
    EXPECT_EQ(buffer->m_position, record.size());
    EXPECT_EQ(back->traceCount(), 4);
    EXPECT_EQ(back->m_traceList.size(), 4u);
    EXPECT_FLOAT_EQ(back->m_time0, 12.5f);
    EXPECT_FLOAT_EQ(back->m_sampleInterval, 2.0f);
    EXPECT_EQ(back->m_sampleCount, 7);
    EXPECT_EQ(back->m_options->value_get("Key", ""), "Value");
    EXPECT_TRUE(back->m_dictionary->isTheSame(gather->m_dictionary));
    EXPECT_EQ(back->m_moveoutFlags, (std::map<int, bool>{{0, true}, {3, true}}));
    EXPECT_TRUE(back->m_traceList[2]->flag_get("Killed", false));
    EXPECT_FLOAT_EQ(back->m_traceList[3]->m_timeShift, -3.0f);
    EXPECT_EQ(recordOf(*back), record);
}

TEST(Gather, RecordsThatCannotBeReadGiveAUsableGather)
{
    auto source = numberedGather(3, 3);
    source->m_moveoutFlags[1] = true;
    const Bytes good = recordOf(*source);
    // The positions are counted back from the end, where the layout is simple: three trace records
    // of equal size, and 12 bytes for the trace count, the flag count and the one flag index, 4
    // bytes each. The flag count therefore starts 8 bytes before the end.
    const uint64_t countAt = good.size() - 3 * recordOf(*source->m_traceList[0]).size() - 12;
    const uint64_t secondTraceAt = countAt + 4 + recordOf(*source->m_traceList[0]).size();
    const uint64_t flagCountAt = good.size() - 8;

    struct Case {
        const char* name;
        std::function<std::shared_ptr<Buffer>()> make;
        std::vector<std::string> reports;
        size_t traces;
    };
    auto damaged = [&](uint64_t position, int32_t value) {
        // good is captured by reference because it outlives the cases, while position and value
        // are parameters of the outer lambda and must be copied. Each call builds a new buffer, so
        // damage from one case can't leak into the next.
        return [&good, position, value] {
            auto buffer = std::make_shared<Buffer>(good);
            poke(*buffer, position, value);
            return buffer;
        };
    };
    // The last field is the number of traces that survive. Reading stops at the first damage and
    // keeps what was complete before it: a bad second trace leaves 1 trace, and a bad flag count,
    // which comes after the traces, leaves all 3.
    const std::vector<Case> cases = {
        {"null buffer", [] { return std::shared_ptr<Buffer>(); }, {"Gather/gather: 0"}, 0},
        {"wrong magic", damaged(0, 123), {"Gather/gather: magic != 5436099"}, 0},
        {"other version", damaged(4, 999), {"Gather/gather: magic != 5436099"}, 0},
        {"huge trace count", damaged(countAt, 0x7fffffff), {"Gather/gather: bad trace count"}, 0},
        {"negative trace count", damaged(countAt, -1), {"Gather/gather: bad trace count"}, 0},
        {"second trace damaged", damaged(secondTraceAt, 1), {"Gather/gather: bad trace record"}, 1},
        {"huge moveout flag count", damaged(flagCountAt, 0x7fffffff), {"Gather/gather: bad moveout flag count"}, 3},
    };
    for (const auto& c : cases) {
        auto buffer = c.make();
        std::shared_ptr<Gather> gather;
        EXPECT_EQ(capture([&] { gather = Gather::instance(buffer); }).fileMessages(), c.reports) << c.name;
        ASSERT_TRUE(gather->m_dictionary && gather->m_options) << c.name;
        EXPECT_EQ(gather->m_traceList.size(), c.traces) << c.name;
        EXPECT_EQ(gather->traceCount(), static_cast<int>(c.traces)) << c.name;
        // The source has a flag for trace 1, but the flags come last in the record, so no damaged
        // case gets as far as reading them.
        EXPECT_TRUE(gather->m_moveoutFlags.empty()) << c.name;
        // Still a gather that works.
        EXPECT_TRUE(capture([&] {
                        // Appending a trace, writing the gather and reading it back must work
                        // without reports, whatever was lost in the damaged read.
                        gather->appendTrace();
                        Gather::instance(std::make_shared<Buffer>(recordOf(*gather)));
                    }).fileMessages().empty())
            << c.name;
    }
}

TEST(GatherDeathTest, HugeTraceCountAllocatesNothingLarge)
{
    auto source = numberedGather(1, 1);
    const Bytes good = recordOf(*source);
    // The 8 bytes are the trace count and the moveout flag count. This gather has no flags, so no
    // indices follow, unlike in the record of the test above.
    const uint64_t countAt = good.size() - recordOf(*source->m_traceList[0]).size() - 8;
    // The address space limit and the redirected stdout apply to the child process only. A reader
    // that reserved room for 0x7fffffff traces before checking the count would fail under the
    // limit. Exit code 0 stands for an empty trace list and 2 for a list with traces in it.
    EXPECT_EXIT(
        {
            limitAddressSpace(256);
            std::freopen("/dev/null", "w", stdout);
            auto buffer = std::make_shared<Buffer>(good);
            poke(*buffer, countAt, 0x7fffffff);
            auto gather = Gather::instance(buffer);
            std::_Exit(gather->m_traceList.empty() ? 0 : 2);
        },
        testing::ExitedWithCode(0), "");
}

TEST(Gather, CloneCopiesTheRecordAndTheDisplayFlagsOnly)
{
    auto gather = numberedGather(10, 4);
    gather->m_displayAsImage = true;
    gather->m_symmetricColourRange = false;
    gather->m_selectedTrace = 3;
    gather->tempPick_Add("Pick_Temp");
    gather->m_moveoutFlags[5] = true;
    gather->m_options->value_put("Key", "Value");
    gather->m_nearestCounter = 12;

    auto copy = gather->clone();
    EXPECT_TRUE(copy->m_displayAsImage);
    EXPECT_FALSE(copy->m_symmetricColourRange);
    EXPECT_EQ(copy->m_traceList.size(), 4u);
    // Selection, temporary picks and the nearest counter belong to the source's session state: the
    // copy has their start values, although the source had trace 3 selected and a counter of 12.
    EXPECT_EQ(copy->m_selectedTrace, -9999);
    EXPECT_TRUE(copy->m_tempPicks.empty());
    EXPECT_EQ(copy->m_nearestCounter, -9999);
    EXPECT_EQ(copy->m_moveoutFlags, gather->m_moveoutFlags);
    EXPECT_EQ(recordOf(*copy), recordOf(*gather));

    // Deep: nothing is shared with the source.
    EXPECT_NE(copy->m_options, gather->m_options);
    EXPECT_NE(copy->m_dictionary, gather->m_dictionary);
    // Changing the copy must leave the source alone. Sample 1 was never set in the source, so it
    // still reads 0 there after the copy gets 9.
    copy->m_traceList[0]->m_samples->put(1, 9.0f);
    copy->m_options->value_put("Key", "Other");
    EXPECT_FLOAT_EQ(gather->m_traceList[0]->m_samples->get(1), 0.0f);
    EXPECT_EQ(gather->m_options->value_get("Key", ""), "Value");
}

// The copy a clone made before it copied trace by trace: one record of the whole gather, read back.
std::shared_ptr<Gather> copyThroughOneRecord(Gather& gather)
{
    auto buffer = Buffer::instance(1000);
    gather.serialize(buffer);
    buffer->m_position = 0;
    // Has to live until the read below is done, since it keeps the mixture lists from repeating
    // reports about picks that the source already holds.
    GaussianMixtureList::ReportScope quiet(true);
    auto copy = Gather::instance(buffer);
    // The display flags are not part of the record, so they are carried over by hand, as clone()
    // does.
    copy->m_displayAsImage = gather.m_displayAsImage;
    copy->m_symmetricColourRange = gather.m_symmetricColourRange;
    return copy;
}

TEST(Gather, CloneEqualsTheCopyThroughOneRecord)
{
    // Traces longer and shorter than one another (the record the traces share grows, then holds
    // a longer trace's bytes past a shorter one's end), non-finite samples, flags, extras, a
    // polarity, long headers, moveout flags and spares; an empty gather; and a sample count above
    // what a gather without traces may ask for, with and without a trace to back it.
    // The last is large enough to be copied by several threads.
    std::vector<std::vector<int>> layouts = {{}, {7}, {4000, 3, 12000, 1, 500}, {20, 20, 20}, {}};
    // Fills the last, still empty layout with 1100 traces. One in seven has 9000 samples and the
    // others 4000, so trace sizes keep changing within the gather.
    for (int i = 0; i < 1100; ++i)
        layouts.back().push_back(i % 7 == 3 ? 9000 : 4000);
    for (size_t k = 0; k < layouts.size(); ++k) {
        auto gather = Gather::instance(nullptr, nullptr, 2.5f, 0.5f, 64);
        gather->m_options->value_put("Key", "Value " + std::to_string(k));
        const int32_t pos = gather->m_dictionary->index("Trace", "Position", DataType::Float64);
        const int32_t far = gather->m_dictionary->index("Trace", "Far", DataType::Float64);
        for (size_t i = 0; i < layouts[k].size(); ++i) {
            auto trace = gather->appendTrace();
            std::vector<float> values(static_cast<size_t>(layouts[k][i]));
            for (size_t j = 0; j < values.size(); ++j)
                values[j] = static_cast<float>(std::sin(0.01 * double(j + 1) * double(i + k + 1)));
            // The guard leaves the one-sample trace as it is; the shortest trace that gets the
            // special values has 3 samples.
            if (values.size() > 2) {
                values[1] = std::numeric_limits<float>::quiet_NaN();
                values[2] = -0.0f;
            }
            trace->insertArray(values.size(), values.data(), true);
            trace->putHeader_Double(pos, double(i));
            // The slot moves on by 40 per trace, so later traces need longer and longer headers.
            // For trace 1099 it lies 43960 past the first one, and the copies have to handle
            // headers of unequal length.
            trace->putHeader_Double(far + 40 * static_cast<int32_t>(i), 1e300);
            trace->m_flags["Flag " + std::to_string(i)] = i % 2 == 0;
            trace->m_polarity = i % 2 == 0 ? 1 : -1;
            if (i % 100 == 1)
                trace->m_extras["Extra"] = Array_Float_1D::instance(9);
        }
        // Adds one trace and then sets the count back to the layout's size, which leaves exactly
        // one spare. Neither copy may contain it, as the comparison of the list sizes shows. In
        // the empty layout the spare is the only trace listed.
        gather->appendTrace();
        gather->m_traceCount = static_cast<int32_t>(layouts[k].size());
        gather->m_moveoutFlags[int(k) + 3] = true;
        gather->m_displayAsImage = k % 2 == 1;

        auto reference = copyThroughOneRecord(*gather);
        auto copy = gather->clone();
        EXPECT_EQ(recordOf(*copy), recordOf(*reference)) << k;
        EXPECT_EQ(copy->traceCount(), reference->traceCount()) << k;
        EXPECT_EQ(copy->m_traceList.size(), reference->m_traceList.size()) << k;
        EXPECT_EQ(copy->m_displayAsImage, reference->m_displayAsImage) << k;
        for (int i = 0; i < copy->traceCount(); ++i) {
            const auto& a = copy->m_traceList[size_t(i)]->m_samples;
            const auto& b = reference->m_traceList[size_t(i)]->m_samples;
            // ASSERT is needed here, because memcmp below reads the length of a from both arrays
            // and would run past the end of a shorter b.
            ASSERT_EQ(a->m_length, b->m_length) << k << " " << i;
            // Compared as bytes, 4 per float: as floats, NaN would differ from itself, and -0.0
            // would equal 0.0, so a lost sign would go unnoticed.
            EXPECT_EQ(std::memcmp(a->m_data, b->m_data, 4 * a->m_length), 0) << k << " " << i;
        }
    }

    // A sample count above what a record without traces may ask for: backed by a trace it is
    // copied; unbacked both copies are the empty gather of a default construction.
    for (const bool backed : {false, true}) {
        const int32_t long_ = (int32_t{1} << 24) + 8;
        auto gather = Gather::instance(nullptr, nullptr, 0.0f, 1.0f, long_);
        if (backed)
            gather->appendTrace();
        auto reference = copyThroughOneRecord(*gather);
        auto copy = gather->clone();
        EXPECT_EQ(recordOf(*copy), recordOf(*reference)) << backed;
        // The backed gather keeps its sample count of 16777224. The unbacked one comes back with
        // the default count of 10, so clone() has to apply the same limit as the record reader
        // does.
        EXPECT_EQ(copy->m_sampleCount, backed ? long_ : 10) << backed;
        EXPECT_EQ(copy->traceCount(), backed ? 1 : 0) << backed;
    }
}

TEST(Gather, DataPadsShorterTracesWithZeros)
{
    auto gather = Gather::instance();
    EXPECT_EQ(gather->data(), nullptr);

    std::vector<float> a(500), b(300);
    for (size_t i = 0; i < a.size(); ++i)
        a[i] = 1.0f + i;
    for (size_t i = 0; i < b.size(); ++i)
        b[i] = -1.0f - i;
    gather->getTrace(0, true)->insertArray(a.size(), a.data(), true);
    // The second trace first holds values past 300 that must not show through.
    auto second = gather->getTrace(1, true);
    // Inserting 500 values and then 300 leaves the trace with a length of 300. Elements 300 to 499
    // of its row must be 0 and not the earlier values 301 to 500.
    second->insertArray(a.size(), a.data(), true);
    second->insertArray(b.size(), b.data(), true);

    auto data = gather->data();
    ASSERT_TRUE(data);
    // One row per trace, and as many columns as the longest trace has samples.
    EXPECT_EQ(data->m_length1, 2);
    EXPECT_EQ(data->m_length2, 500);
    for (int j = 0; j < 500; ++j) {
        EXPECT_EQ(data->m_data[0][j], a[j]);
        EXPECT_EQ(data->m_data[1][j], j < 300 ? b[j] : 0.0f) << j;
    }

    // Traces of a single sample give no array.
    auto single = Gather::instance();
    const float one = 1.0f;
    single->appendTrace()->insertArray(1, const_cast<float*>(&one), true);
    EXPECT_EQ(single->data(), nullptr);
}

TEST(Gather, KilledAndShownFlagsFollowTheKillHeaders)
{
    // Traces: none killed, shot killed, station killed, trace killed; the last is a spare.
    auto gather = numberedGather(4, 3);
    auto& dictionary = *gather->m_dictionary;
    const int32_t shot = dictionary.index("Shot", "Killed", DataType::Int32);
    const int32_t station = dictionary.index("Station", "Killed", DataType::Int32);
    const int32_t trace = dictionary.index("Trace", "Killed", DataType::Int32);
    for (int i = 0; i < 4; ++i) {
        gather->m_traceList[i]->putHeader_Int32(shot, i == 1);
        // -1 instead of 1 checks that any nonzero header value counts as killed.
        gather->m_traceList[i]->putHeader_Int32(station, i == 2 ? -1 : 0);
        gather->m_traceList[i]->putHeader_Int32(trace, i == 3);
        gather->m_traceList[i]->flag_put("Killed", true); // stale, must be cleared
    }

    struct Case {
        bool shot, station, trace;
        std::vector<bool> shown;
    };
    // A trace is hidden only when the switch for its own kind of kill is off. With {false, true,
    // true} that is trace 1, the one with the killed shot; trace 0 is not killed and so is shown
    // in each case.
    const std::vector<Case> cases = {
        {true, true, true, {true, true, true, true}},
        {false, true, true, {true, false, true, true}},
        {true, false, true, {true, true, false, true}},
        {true, true, false, {true, true, true, false}},
        {false, false, false, {true, false, false, false}},
    };
    for (const auto& c : cases) {
        gather->setShowTraceFlag(c.shot, c.station, c.trace);
        for (int i = 0; i < 4; ++i) {
            auto& t = *gather->m_traceList[i];
            EXPECT_EQ(t.flag_get("Show_KilledFlags", false), c.shown[i]) << i;
            // The default passed here is true, so a flag that is missing instead of false would
            // fail the check for the traces not killed in this way. The loop runs over the spare,
            // trace 3, as well.
            EXPECT_EQ(t.flag_get("ShotKilled", true), i == 1);
            EXPECT_EQ(t.flag_get("StationKilled", true), i == 2);
            EXPECT_EQ(t.flag_get("TraceKilled", true), i == 3);
            EXPECT_EQ(t.flag_get("Killed", true), i != 0);
        }
    }

    // Without kill headers every kill flag is false.
    auto plain = numberedGather(2, 2);
    plain->m_traceList[1]->flag_put("ShotKilled", true);
    plain->prepareKilledFlags();
    EXPECT_FALSE(plain->m_traceList[1]->flag_get("ShotKilled", true));
    EXPECT_FALSE(plain->m_traceList[1]->flag_get("Killed", true));
    // Only "Position" is in the dictionary: looking for the kill headers must not create them.
    EXPECT_EQ(plain->m_dictionary->m_list.size(), 1u);

    // Flags of the whole list, spares included.
    gather->flag_put("PickModified", true);
    EXPECT_TRUE(gather->m_traceList[3]->flag_get("PickModified", false));
    gather->clearPickModFlags();
    for (const auto& t : gather->m_traceList)
        EXPECT_FALSE(t->flag_get("PickModified", true));
}

TEST(Gather, MoveoutFlagsTemporaryPicksAndHeaderNames)
{
    auto gather = Gather::instance();
    gather->m_moveoutFlags = {{0, true}, {3, true}, {9, true}};
    auto other = Gather::instance();
    other->m_moveoutFlags[5] = true;
    gather->moveoutFlag_SetGather(other);
    gather->moveoutFlag_SetGather(nullptr);
    // The flags are merged into the target, which keeps its own entry 5. The call with nullptr
    // does nothing.
    EXPECT_EQ(other->m_moveoutFlags, (std::map<int, bool>{{0, true}, {3, true}, {5, true}}));

    gather->tempPick_Add("");
    EXPECT_TRUE(gather->m_tempPicks.empty());
    gather->tempPick_Add("Pick_QC");
    EXPECT_EQ(gather->m_tempPicks.at("Pick_QC"), "Pick_QC");
    EXPECT_TRUE(gather->tempPick_Exists("Pick_QC"));
    // Names of temporary picks are case sensitive, while headerExists below ignores case in both
    // table and column.
    EXPECT_FALSE(gather->tempPick_Exists("pick_qc"));

    gather->m_dictionary->index("Shot", "Easting", DataType::Float64);
    EXPECT_TRUE(gather->headerExists("SHOT", "easting"));
    EXPECT_FALSE(gather->headerExists("Station", "Easting"));
}

TEST(Gather, AxisAndHalvingChangeTheTracesOnly)
{
    auto gather = numberedGather(3, 2);
    gather->m_traceList[1]->m_timeShift = 5.0f;
    // setAxis reaches each listed trace, the spare included, but leaves the time shifts and the
    // gather's own start time and interval alone. Traces appended later thus still get the
    // gather's axis.
    gather->setAxis(100.0f, 1.0f);
    for (const auto& trace : gather->m_traceList) {
        EXPECT_FLOAT_EQ(trace->getInitialTime0(), 100.0f);
        EXPECT_FLOAT_EQ(trace->m_sampleInterval, 1.0f);
    }
    EXPECT_FLOAT_EQ(gather->m_traceList[1]->m_timeShift, 5.0f);
    EXPECT_FLOAT_EQ(gather->m_time0, 0.0f);
    EXPECT_FLOAT_EQ(gather->m_sampleInterval, 4.0f);

    // Trace 0: 0..9 at 1 ms is halved; trace 1 is already coarse enough; trace 2 has one sample.
    std::vector<float> ramp(10);
    for (int i = 0; i < 10; ++i)
        ramp[i] = static_cast<float>(i);
    gather->m_traceList[0]->insertArray(ramp.size(), ramp.data(), true);
    gather->m_traceList[1]->m_sampleInterval = 2.0f;
    gather->m_traceList[2]->insertArray(1, ramp.data() + 3, true);

    EXPECT_TRUE(capture([&] { gather->rescaleSampleIntervalIfNeeded(1.5f); }).fileMessages().empty());
    const auto& halved = gather->m_traceList[0]->m_samples;
    ASSERT_EQ(halved->length(), 5u);
    // On this ramp the ends are means of two samples, (0 + 1) / 2 = 0.5 and (8 + 9) / 2 = 8.5, and
    // the inner values fall on the old samples 2, 4 and 6. Ten samples become five and the
    // interval doubles from 1 to 2 ms.
    const std::vector<float> expected = {0.5f, 2.0f, 4.0f, 6.0f, 8.5f};
    for (int i = 0; i < 5; ++i)
        EXPECT_FLOAT_EQ(halved->get(i), expected[i]) << i;
    EXPECT_FLOAT_EQ(gather->m_traceList[0]->m_sampleInterval, 2.0f);
    EXPECT_FLOAT_EQ(gather->m_traceList[1]->m_sampleInterval, 2.0f);
    EXPECT_EQ(gather->m_traceList[1]->m_samples->length(), 10u);
    EXPECT_EQ(gather->m_traceList[2]->m_samples->length(), 1u);
    EXPECT_FLOAT_EQ(gather->m_sampleInterval, 4.0f);
}

TEST(Gather, TestPicksBecomeMixtureComponentsAndCurves)
{
    auto gather = numberedGather(3, 3);
    EXPECT_FALSE(gather->probability_picks_present());
    const int32_t pick = gather->m_dictionary->index("Trace", "Pick_User", DataType::Float64);
    gather->m_traceList[0]->putHeader_Double(pick, 20.0);
    gather->m_traceList[1]->putHeader_Double(pick, 2.0);
    gather->m_traceList[2]->putHeader_Double(pick, -9999.0);

    gather->probability_picks_create_test_picks(2.0f, "Prob");
    EXPECT_TRUE(gather->probability_picks_present());
    // Only the pick at 20 gives a component, with the pick as its mean. The picks at 2 and -9999
    // give none, but their traces still get a "Prob" curve.
    auto component = gather->m_traceList[0]->m_mixtureList->mixture(0);
    ASSERT_TRUE(component);
    EXPECT_FLOAT_EQ(component->m_mean, 20.0f);
    EXPECT_FLOAT_EQ(component->m_sigma, 16.0f);
    EXPECT_FLOAT_EQ(component->m_weight, 1.0f);
    EXPECT_EQ(gather->m_traceList[0]->m_mixtureList->count(), 1);
    EXPECT_EQ(gather->m_traceList[1]->m_mixtureList->count(), 0);
    EXPECT_EQ(gather->m_traceList[2]->m_mixtureList->count(), 0);
    for (const auto& trace : gather->m_traceList)
        EXPECT_TRUE(trace->extra_exists("Prob"));
    // The curve peaks at the pick (sample 5 at 4 ms), scaled.
    auto curve = gather->m_traceList[0]->extra_get("Prob");
    // m_max is read directly below, so the minimum and maximum have to be computed first.
    curve->computeMinMax();
    EXPECT_FLOAT_EQ(curve->get(5), curve->m_max);
    EXPECT_GT(curve->m_max, 0.0f);
}
