#include "DelayTime/DelayTimeSolutionCheck.h"

#include "DelayTime/Branch.h"
#include "DelayTime/Model_DT.h"
#include "Shared/Base/DT_Strings.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Tables/Table.h"

#include <cmath>

namespace Velmora {

namespace {

const char* const kStep = "Run Analysis -> \"Standard analysis sequence - gridded velocities not used\" first.";

// Whether some shot or station of some branch was solved from picks: the analysis saves how many
// picks each row's delay time rests on, and nothing else writes that count.
bool solvedFromPicks(Model_DT& model, int32_t branches)
{
    const DT_Strings& names = DT_Strings::singleton();
    for (const auto& table : {model.m_shotTable, model.m_stationTable}) {
        if (!table)
            continue;
        for (int32_t b = 1; b <= branches; ++b) {
            const int32_t c = table->column_indexIfValid(names.name(DT_Key::Count, b), -1);
            if (c < 0)
                continue;
            for (size_t r = 0; r < table->row_count(); ++r) {
                const double n = table->getDouble(r, static_cast<size_t>(c));
                if (std::isfinite(n) && n > 0)
                    return true;
            }
        }
    }
    return false;
}

} // namespace

std::string delayTimeSolutionRefusal(Model_DT& model, const std::string& operation)
{
    const int32_t branches = model.m_branch ? model.m_branch->maxValidBranch() : 0;
    const std::string head = operation + ": the delay time model \"" + model.m_name + "\" ";
    if (branches < 1)
        return head + "has no valid refractor branch. Open Branch -> \"Open branch assignment dialog\" first.";
    // Read without a default: value_getBool with one would write it into the options.
    const bool dirty = model.m_options && model.m_options->value_exists("SolutionDirty")
        && model.m_options->value_getBool("SolutionDirty", false);
    if (dirty)
        return head
            + "has no delay time solution from its picks: its branches or delay times changed since the last "
              "analysis that succeeded, and delay times from the branch lines alone make no model. "
            + kStep;
    if (!solvedFromPicks(model, branches))
        return head
            + "has no delay time solution from picks: no shot or station has a delay time solved from picks "
              "(no analysis succeeded on it), and delay times from the branch lines alone make no model. "
            + kStep;
    return "";
}

} // namespace Velmora
