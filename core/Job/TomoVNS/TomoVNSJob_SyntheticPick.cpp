#include "Job/TomoVNS/TomoVNSJob_SyntheticPick.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Job/TomoVNS/TomoSyntheticPicks.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataStore.h"
#include "VNS/TomoVNS.h"

#include <iostream>

namespace Velmora {

TomoVNSJob_SyntheticPick::TomoVNSJob_SyntheticPick(bool flag)
    : Job_Base(flag)
{
}

TomoVNSJob_SyntheticPick::~TomoVNSJob_SyntheticPick() = default;

std::string TomoVNSJob_SyntheticPick::processDescription()
{
    return "VNS synthetic picks";
}

void TomoVNSJob_SyntheticPick::run()
{
    const auto refuse = [this](const std::string& reason) {
        std::cout << "TomoVNSJob_SyntheticPick::run() " << reason << std::endl;
        status_AddComment(reason);
        status_SetMap("Result", "Failed");
    };
    const std::string mergeName = m_options->value_get("Merge_Name", "");
    m_options->value_get("QuandorPath", "");
    const std::string modelName = m_options->value_get("ModelName_VNS", "");
    auto merge = merge_fromOptions(m_options, refuse);
    if (!merge)
        return;
    auto model = merge->vns_get(modelName, false);
    if (!model) {
        refuse("The merge \"" + mergeName + "\" has no VNS model \"" + modelName + "\"");
        return;
    }
    tomoSyntheticPicks_run(*this, "TomoVNSJob_SyntheticPick::run()", *merge, [&](const std::shared_ptr<Gather>& g) {
        model->gather_PredictedPicks_VNS(g, "Predicted", false, false, false, false, false, true);
        auto& d = *g->m_dictionary;
        const int32_t pick = d.index("Trace", "Pick_User", 6);
        const int32_t predicted = d.index("Trace", "Predicted", 6);
        int64_t untimed = 0;
        for (int t = 0; t < g->traceCount(); ++t) {
            auto trace = g->getTrace(t, false);
            const double time = trace->getHeader_Double(predicted);
            // 0 marks a trace the model cannot time: its pick stays.
            const bool timed = time > 0;
            trace->flag_put("PickModified", timed);
            if (timed)
                trace->putHeader_Double(pick, time);
            else
                ++untimed;
        }
        return untimed;
    });
}

} // namespace Velmora
