#pragma once

// The runs of a delay-time analysis that can solve nothing, on the synthetic merge: what the
// merge's picks or the options are made to be, and how the failure's reason begins and what it
// names. Both delay-time jobs are run on each case.

#include "FileContents.h"
#include "SyntheticMergeFixture.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include <functional>
#include <string>
#include <vector>

namespace QuandorTest {

// Every stored "Pick_User" of the merge replaced by what `change` makes of it (shot row, pick),
// shot by shot in the order of the merge's shots; returns how many picks above 0 the merge holds
// afterwards.
inline int64_t rewriteMergePicks(SyntheticMergeFixture& f, const std::function<double(size_t, double)>& change)
{
    using namespace Velmora;
    auto shots = f.merge->geometry_Shot();
    const auto idColumn = static_cast<size_t>(shots->column_index("ShotID", DataType::Int64));
    int64_t left = 0;
    for (size_t r = 0; r < shots->row_count(); ++r) {
        auto g = Gather::instance();
        f.merge->gather(g, static_cast<long>(shots->getInt64(r, idColumn)), true, "Shot");
        if (g->traceCount() < 1 || !g->headerExists("Trace", "Pick_User"))
            continue;
        const int32_t slot = g->m_dictionary->index("Trace", "Pick_User", DataType::FloatIEEE);
        for (int i = 0; i < g->traceCount(); ++i) {
            auto t = g->getTrace(i, false);
            const double pick = change(r, t->getHeader_Double(slot));
            t->putHeader_Double(slot, pick);
            t->m_flags["PickModified"] = true;
            left += pick > 0 ? 1 : 0;
        }
        f.merge->gather_merge_picks(g, "Pick_User", false);
    }
    return left;
}

struct AnalysisRefusal {
    const char* name;
    // Changes the merge (true when it did what the case needs) and the run's options.
    std::function<bool(SyntheticMergeFixture&, Velmora::DataStore&)> prepare;
    // The start of the reason and a part it must hold (the count of usable picks).
    std::string reasonStart;
    std::string reasonHolds;
};

// The line's picks lie at 200 to 1500 m and about 100 to 750 ms: picks 3 s late give apparent
// velocities below 800 m/s, which no crude cell fits, as picks 100 ms late do on a short line.
inline std::vector<AnalysisRefusal> analysisRefusals()
{
    return {
        {"two picks left",
         [](SyntheticMergeFixture& f, Velmora::DataStore&) {
             int kept = 0;
             const auto left = rewriteMergePicks(f, [&kept](size_t, double p) {
                 if (p > 0 && kept < 2) {
                     ++kept;
                     return p;
                 }
                 return -9999.0;
             });
             return left == 2;
         },
         // Nearly every trace without a pick: the version is named first, then the fold.
         "2 usable picks of \"Pick_User\": ",
         "traces have no pick in this version; choose the version you picked. Not enough usable picks: 2 usable "
         "picks of \"Pick_User\", at most 2 on a shot and 1 on a station"},
        {"minimum fold above every row",
         [](SyntheticMergeFixture&, Velmora::DataStore& o) {
             o.value_put("leMinFold", "100000");
             return true;
         },
         "Not enough usable picks: ", "fewer than the minimum of 100000 valid picks per shot/station"},
        {"picks 3 s late",
         [](SyntheticMergeFixture& f, Velmora::DataStore&) {
             return rewriteMergePicks(f, [](size_t, double p) { return p > 0 ? p + 3000 : p; }) > 0;
         },
         "No refractor velocity to start from: ", "none fits a velocity"},
    };
}

} // namespace QuandorTest
