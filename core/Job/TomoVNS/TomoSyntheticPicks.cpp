/*
 * Writes model-predicted times into a merge as user picks, one gather at a time.
 * tomoSyntheticPicks_job finds merge and model from the job's options, then hands both to
 * tomoSyntheticPicks_run, which a caller already holding them can use directly.
 */
#include "Job/TomoVNS/TomoSyntheticPicks.h"

#include "Gather/Gather.h"
#include "Job/Job_Base.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/DataTypeTools.h"
#include "Shared/Tables/Table.h"

#include <iostream>

namespace Velmora {

void tomoSyntheticPicks_job(Job_Base& job, const std::string& caller, const std::string& modelKey,
                            const std::string& kind,
                            const std::function<TomoSyntheticPredict(Program_Merge&, const std::string&)>& open)
{
    const auto refuse = [&](const std::string& reason) {
        std::cout << caller << " " << reason << std::endl;
        job.status_AddComment(reason);
        job.status_SetMap("Result", "Failed");
    };
    const std::string mergeName = job.m_options->value_get("Merge_Name", "");
    job.m_options->value_get("QuandorPath", "");
    const std::string modelName = job.m_options->value_get(modelKey, "");
    auto merge = Job_Base::merge_fromOptions(job.m_options, refuse);
    if (!merge)
        return;
    const TomoSyntheticPredict predict = open(*merge, modelName);
    // An empty function stands for a missing model and must be caught here, since calling one
    // throws.
    if (!predict) {
        refuse("The merge \"" + mergeName + "\" has no " + kind + " model \"" + modelName + "\"");
        return;
    }
    tomoSyntheticPicks_run(job, caller, *merge, predict);
}

int64_t tomoSyntheticPicks_run(Job_Base& job, const std::string& caller, Program_Merge& merge,
                               const TomoSyntheticPredict& predict)
{
    // Every order but "Station" is treated as shots. The word also forms the ID column's name,
    // "StationID" or "ShotID", and selects the sort of the loaded gathers.
    const std::string sort = merge.m_orderPrimary == "Station" ? "Station" : "Shot";
    const auto table = sort == "Station" ? merge.geometry_Station() : merge.geometry_Shot();
    const auto id = static_cast<size_t>(table->column_index(sort + "ID", DataType::Int32));
    const auto killed = static_cast<size_t>(table->column_index("Killed", DataType::Int32));
    auto gather = Gather::instance();
    int64_t live = 0;
    int64_t untimed = 0;
    for (size_t i = 0; i < table->row_count(); ++i) {
        if (table->getInt64(i, killed) != 0)
            continue;
        ++live;
        // One gather object serves the whole loop, so it is emptied before each load.
        gather->clearTraces();
        merge.gather(gather, static_cast<long>(table->getInt64(i, id)), false, sort);
        if (i % 10 == 0)
            std::cout << caller << " " << i << "  " << gather->traceCount() << std::endl;
        untimed += predict(gather);
        merge.gather_merge_picks(gather, "Pick_User", false);
    }
    // An empty run is noted but not marked as failed. It returns 0, the same as a run in which
    // every trace was timed.
    if (live == 0)
        job.status_AddComment("no live gather");
    std::cout << caller << " traces without a predicted time " << untimed << std::endl;
    return untimed;
}

} // namespace Velmora
