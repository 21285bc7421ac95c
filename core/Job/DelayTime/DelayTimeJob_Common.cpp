#include "Job/DelayTime/DelayTimeJob_Common.h"

#include "DelayTime/Branch.h"
#include "DelayTime/Model_DT.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/DataStore.h"
#include "Shared/DiskTable.h"

#include <cstdio>

namespace Velmora {

std::string delayTimeJob_format(const char* pattern, double value)
{
    char text[256];
    std::snprintf(text, sizeof text, pattern, value);
    return text;
}

void delayTimeJob_prepBranchLocations(const std::shared_ptr<DataStore>& options, Branch& branch,
                                      Program_Merge& merge)
{
    branch.prepUseLocation(true);
    if (options->value_getBool("chkIgnoreFarBranch", false)) {
        const double distance = options->value_getDouble_Range("leBranchDist", 2000, 500, 10000000);
        branch.prepUseLocation(merge.geometry_Shot(), merge.geometry_Station(), distance);
    }
}

void delayTimeJob_addPickColumns(DiskTable& picks)
{
    for (const char* name : {"ShotRow", "StationRow", "Branch"})
        picks.construct_addColumn(name, 1);
    for (const char* name : {"Offset", "Azimuth", "Pick"})
        picks.construct_addColumn(name, 4);
    picks.construct_finishedAddingColumns();
}

void delayTimeJob_historyCompression(Model_DT& model, int32_t method, double linearFactor, double nonlinearFactor,
                                     bool afterGradient)
{
    if (method != 1 && method != 2)
        return;
    const bool linear = method == 1;
    model.history_add(linear ? "Linear velocity compression applied:" : "Nonlinear velocity compression applied:",
                      false, false, false);
    model.history_add(delayTimeJob_format("     Compression scalar: %f", linear ? linearFactor : nonlinearFactor),
                      false, false, false);
    if (afterGradient)
        model.history_add("     Compression applied after gradient", false, false, false);
}

} // namespace Velmora
