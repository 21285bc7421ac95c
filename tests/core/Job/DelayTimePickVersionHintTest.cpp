// A delay-time analysis run on a pick version that holds almost no picks: the failure names the
// version and how many traces have no pick in it before anything else, with the counts the merge
// really holds; a version that holds its picks gets no such words.

#include "Job/DelayTime/DelayTimeJob.h"
#include "Job/DelayTime/DelayTimeJob_BigData.h"
#include "Job/DelayTime/DelayTimeJob_Common.h"

#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include "AnalysisRefusals.h"
#include "JobTestSupport.h"
#include "SyntheticMergeFixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using namespace Velmora;
using namespace QuandorTest;

namespace {

struct BigDataJob : DelayTimeJob_BigData {
    BigDataJob() : DelayTimeJob_BigData(true) {}
    using Job_Base::m_statusComments;
};

struct TableJob : DelayTimeJob {
    TableJob() : DelayTimeJob(true) {}
    using Job_Base::m_statusComments;
};

// Every trace of the merge, counted gather by gather (independently of the analysis' extraction).
int64_t mergeTraces(SyntheticMergeFixture& f)
{
    auto shots = f.merge->geometry_Shot();
    const auto id = static_cast<size_t>(shots->column_index("ShotID", DataType::Int64));
    int64_t n = 0;
    for (size_t r = 0; r < shots->row_count(); ++r) {
        auto g = Gather::instance();
        f.merge->gather(g, static_cast<long>(shots->getInt64(r, id)), true, "Shot");
        n += g->traceCount();
    }
    return n;
}

// Groups of three from the right, built back to front.
std::string withCommas(int64_t n)
{
    std::string reversed;
    int digits = 0;
    for (int64_t v = n; v > 0 || digits == 0; v /= 10) {
        if (digits > 0 && digits % 3 == 0)
            reversed += ',';
        reversed += static_cast<char>('0' + v % 10);
        ++digits;
    }
    return std::string(reversed.rbegin(), reversed.rend());
}

template <class Job> std::vector<std::string> run(const std::shared_ptr<DataStore>& options, std::string& result)
{
    std::vector<std::string> comments;
    capture([&] {
        Job job;
        job.execute(options);
        result = job.status_Get("Result");
        comments = job.m_statusComments;
    });
    return comments;
}

} // namespace

TEST(DelayTimePickVersionHint, CountsAndWhenItIsSaid)
{
    struct Case {
        int64_t usable, traces, unpicked;
        const char* hint;
    };
    const Case cases[] = {
        {25, 1860, 1835,
         "25 usable picks of \"Pick_User\": 1,835 traces have no pick in this version; choose the version you "
         "picked."},
        {0, 1234567, 1234566,
         "0 usable picks of \"Pick_User\": 1,234,566 traces have no pick in this version; choose the version you "
         "picked."},
        {-1, 1860, 1835, "1,835 of 1,860 traces have no pick of \"Pick_User\"; choose the version you picked."},
        // Half or fewer without a pick, nothing read, or no pick at all (its own reason says so).
        {0, 1860, 1860, ""},
        {900, 1860, 930, ""},
        {1800, 1860, 60, ""},
        {0, 0, 0, ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(delayTimeJob_pickVersionHint(c.usable, "Pick_User", c.traces, c.unpicked), c.hint)
            << c.usable << " " << c.traces << " " << c.unpicked;
}

// Both standard jobs on the line with 4 picks left (below the minimum fold of 5): the reason opens
// with the version's counts.
TEST(DelayTimePickVersionHint, AFailedAnalysisOnAnAlmostEmptyVersionNamesItFirst)
{
    for (const bool bigData : {true, false}) {
        SCOPED_TRACE(bigData ? "DelayTimeJob_BigData" : "DelayTimeJob");
        EventReader events;
        SyntheticMergeFixture f;
        ASSERT_TRUE(f.ok() && f.model) << f.built.out;
        f.model.reset();
        int64_t traces = 0, left = 0;
        capture([&] {
            traces = mergeTraces(f);
            int kept = 0;
            left = rewriteMergePicks(f, [&kept](size_t, double p) {
                if (p > 0 && kept < 4) {
                    ++kept;
                    return p;
                }
                return -9999.0;
            });
        });
        ASSERT_EQ(left, 4);
        ASSERT_GT(traces, 50);
        auto o = f.options();
        if (!bigData)
            o->value_put("ClassName", "DelayTimeJob");
        std::string result;
        const auto comments = bigData ? run<BigDataJob>(o, result) : run<TableJob>(o, result);
        EXPECT_EQ(result, "Failed");
        ASSERT_FALSE(comments.empty());
        const std::string expected = "4 usable picks of \"Pick_User\": " + withCommas(traces - 4)
            + " traces have no pick in this version; choose the version you picked. ";
        EXPECT_EQ(comments.back().rfind(expected, 0), 0u) << comments.back();
        // The fold's own reason follows.
        EXPECT_NE(comments.back().find("Not enough usable picks"), std::string::npos) << comments.back();
    }
}

// A version with its picks that fails for another reason (a minimum fold above every row) keeps
// its reason as it was.
TEST(DelayTimePickVersionHint, AVersionThatHoldsItsPicksIsNotBlamed)
{
    EventReader events;
    SyntheticMergeFixture f;
    ASSERT_TRUE(f.ok() && f.model) << f.built.out;
    f.model.reset();
    auto o = f.options();
    o->value_put("leMinFold", "100000");
    std::string result;
    const auto comments = run<BigDataJob>(o, result);
    EXPECT_EQ(result, "Failed");
    ASSERT_FALSE(comments.empty());
    EXPECT_EQ(comments.back().rfind("Not enough usable picks: ", 0), 0u) << comments.back();
    EXPECT_EQ(comments.back().find("choose the version"), std::string::npos) << comments.back();
}
