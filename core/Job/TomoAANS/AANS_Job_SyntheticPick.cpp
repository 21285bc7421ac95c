#include "Job/TomoAANS/AANS_Job_SyntheticPick.h"

#include "AANS/AANS_Model.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Job/TomoVNS/TomoSyntheticPicks.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"

#include <iostream>
#include <vector>

namespace Velmora {

AANS_Job_SyntheticPick::AANS_Job_SyntheticPick(bool flag)
    : Job_Base(flag)
{
}

AANS_Job_SyntheticPick::~AANS_Job_SyntheticPick() = default;

std::string AANS_Job_SyntheticPick::processDescription()
{
    return "ANS synthetic picks";
}

void AANS_Job_SyntheticPick::run()
{
    const auto refuse = [this](const std::string& reason) {
        std::cout << "AANS_Job_SyntheticPick::run() " << reason << std::endl;
        status_AddComment(reason);
        status_SetMap("Result", "Failed");
    };
    const std::string mergeName = m_options->value_get("Merge_Name", "");
    m_options->value_get("QuandorPath", "");
    const std::string modelName = m_options->value_get("ModelName_AANS", "");
    auto merge = merge_fromOptions(m_options, refuse);
    if (!merge)
        return;
    auto model = merge->aans_get(modelName, false);
    if (!model) {
        refuse("The merge \"" + mergeName + "\" has no AANS model \"" + modelName + "\"");
        return;
    }
    tomoSyntheticPicks_run(*this, "AANS_Job_SyntheticPick::run()", *merge, [&](const std::shared_ptr<Gather>& g) {
        g->computeOffsetAndAzimuth(false);
        // The prediction writes into "Pick_User" itself: the user picks are kept aside for the
        // traces it leaves without a time.
        const int32_t pick = g->m_dictionary->index("Trace", "Pick_User", 6);
        std::vector<double> kept(static_cast<size_t>(g->traceCount()));
        for (int t = 0; t < g->traceCount(); ++t)
            kept[static_cast<size_t>(t)] = g->getTrace(t, false)->getHeader_Double(pick);
        model->gather_PredictedPicks(g, "Pick_User", false, false, false);
        int64_t untimed = 0;
        for (int t = 0; t < g->traceCount(); ++t) {
            auto trace = g->getTrace(t, false);
            const bool timed = trace->getHeader_Double(pick) > 0;
            trace->flag_put("PickModified", timed);
            if (!timed) {
                trace->putHeader_Double(pick, kept[static_cast<size_t>(t)]);
                ++untimed;
            }
        }
        return untimed;
    });
}

} // namespace Velmora
