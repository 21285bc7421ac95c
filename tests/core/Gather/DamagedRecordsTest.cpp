// Damaged records of traces, gathers and picks: every record kind, written by its own writer, is
// truncated and has single bytes overwritten; each damaged copy is read in a child process under
// an address-space limit and a time bound, then written, read and written again; a copy cut
// short of the record must be reported. A fixture row holds the gather record whose sample count once made the next trace ask for 8 GiB.

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/GatherDictionaryEntry.h"
#include "Gather/GaussianMixture.h"
#include "Gather/GaussianMixtureList.h"
#include "Gather/PickModData.h"
#include "Gather/Trace.h"
#include "Shared/Arrays/Array_Float_1D.h"
#include "Shared/Base/Buffer.h"
#include "Shared/Base/DataStore.h"

#include "Capture.h"
#include "DamageSweep.h"
#include "GatherFixtures.h"
#include "RecordBytes.h"
#include "TestSupport.h"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <memory>
#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

// A record kind read with its buffer constructor and written with serialize; the result must
// survive a second read and write unchanged, and a copy cut short of the record is reported.
template <class T> SweepCheck rewriteCheck(const Bytes& record)
{
    return cutReportedCheck(record, [](const Bytes& bytes) {
        auto read = std::make_shared<T>(bufferOf(bytes));
        return writtenBy(*read);
    });
}

template <class T> RecordKind kindOf(const std::string& name, T& object)
{
    const Bytes record = writtenBy(object);
    return {name, record, rewriteCheck<T>(record)};
}

std::shared_ptr<Gather> sampleGather()
{
    auto gather = gatherOf({{"Shot", "ShotID"}, {"Station", "Easting"}}, {{7, 100.5}, {7, 110.5}, {8, 120.5}});
    gather->m_options->value_put("Window", "200");
    for (int t = 0; t < gather->traceCount(); ++t) {
        auto trace = gather->getTrace(t, false);
        for (uint64_t k = 0; k < trace->m_samples->m_length; ++k)
            trace->m_samples->m_data[k] = 0.5f * static_cast<float>(k) - t;
        trace->m_mixtureList->add(12.5f + t, 2.0f, 1.0f, 0.0f);
        trace->m_flags["PickModified"] = t == 1;
    }
    gather->m_moveoutFlags[3] = true;
    return gather;
}

RecordKind traceKind()
{
    auto trace = sampleGather()->getTrace(1, false);
    auto extra = Array_Float_1D::instance(4);
    extra->m_data[2] = 9.0f;
    trace->m_extras["envelope"] = extra;
    return kindOf("Trace", *trace);
}

RecordKind gatherKind()
{
    const Bytes record = writtenBy(*sampleGather());
    const SweepCheck rewrite = rewriteCheck<Gather>(record);
    return {"Gather", record, [rewrite](const Bytes& input, int64_t before) {
                // A new trace gets the record's sample count: it must be one the record backs.
                Gather::instance(bufferOf(input))->appendTrace();
                return rewrite(input, before);
            }};
}

RecordKind pickModKind()
{
    PickModData picks;
    picks.m_name = "FirstBreak";
    picks.m_shotIDs = {7, 7, 8};
    picks.m_stationIDs = {100, 101, 102};
    picks.m_picks = {12.5, 13.25, 14.0};
    return kindOf("PickModData", picks);
}

} // namespace

class DamagedRecordSweep : public testing::TestWithParam<SweepRow> {};

TEST_P(DamagedRecordSweep, EveryDamagedCopy)
{
    sweepKind(GetParam().make(), kDesignedFatal);
}

INSTANTIATE_TEST_SUITE_P(Traces, DamagedRecordSweep,
                         testing::Values(SweepRow{"Trace", traceKind}, SweepRow{"Gather", gatherKind}), sweepRowName);

INSTANTIATE_TEST_SUITE_P(
    Dictionary, DamagedRecordSweep,
    testing::Values(SweepRow{"GatherDictionary",
                             [] {
                                 return kindOf("GatherDictionary", *sampleGather()->m_dictionary);
                             }},
                    SweepRow{"GatherDictionaryEntry",
                             [] {
                                 GatherDictionaryEntry entry("Station", "Elevation", 4, 6);
                                 return kindOf("GatherDictionaryEntry", entry);
                             }}),
    sweepRowName);

INSTANTIATE_TEST_SUITE_P(
    Picks, DamagedRecordSweep,
    testing::Values(SweepRow{"PickModData", pickModKind},
                    SweepRow{"GaussianMixture",
                             [] {
                                 GaussianMixture mixture(12.5f, 2.0f, 0.75f, 0.125f);
                                 return kindOf("GaussianMixture", mixture);
                             }},
                    SweepRow{"GaussianMixtureList",
                             [] {
                                 GaussianMixtureList list;
                                 list.add(12.5f, 2.0f, 0.75f, 0.0f);
                                 list.add(30.0f, 4.0f, 0.25f, 1.0f);
                                 return kindOf("GaussianMixtureList", list);
                             }}),
    sweepRowName);

// The 60-byte record of an empty gather whose sample count is 2^31 - 1: rejected, and the next
// trace is an ordinary one.
TEST(DamagedRecordFixtures, GatherWithHugeSampleCount)
{
    auto empty = Gather::instance(nullptr, nullptr, 0.0f, 4.0f, INT32_MAX);
    const Bytes fixture = writtenBy(*empty);
    ASSERT_EQ(fixture.size(), 60u);
    checkFixture("gather record with sample count 2^31 - 1", fixture, [](const Bytes& input, int64_t before) {
        auto read = Gather::instance(bufferOf(input));
        if (read->traceCount() != 0 || read->m_sampleCount != 10)
            return "not the empty gather: " + std::to_string(read->m_sampleCount) + " samples";
        const Captured c = sweepCaseOutput(before);
        if (c.reports != 1 || !c.has("bad length"))
            return std::to_string(c.reports) + " reports, not one \"bad length\"";
        auto trace = read->appendTrace();
        if (trace->m_samples->m_length > 16)
            return std::string("the next trace is long");
        return std::string();
    });
}
