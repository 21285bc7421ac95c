/*
 * Runs as a thin wrapper around the shared synthetic-pick routine, which gets a callback that
 * looks up a model by name and turns it into a per-gather predictor. That predictor has the model
 * write its times into a separate trace header, then moves the usable ones into the pick header
 * and returns how many traces had none.
 */
#include "Job/TomoVNS/TomoVNSJob_SyntheticPick.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Job/TomoVNS/TomoSyntheticPicks.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataTypeTools.h"
#include "VNS/TomoVNS.h"


namespace Velmora {

TomoVNSJob_SyntheticPick::TomoVNSJob_SyntheticPick(bool flag)
    : Job_Base(flag)
{
}

TomoVNSJob_SyntheticPick::~TomoVNSJob_SyntheticPick() = default;

namespace {

// The model's time of every trace into "Pick_User", flagged; 0 marks a trace it cannot time,
// whose pick stays.
int64_t predict(TomoVNS& model, const std::shared_ptr<Gather>& g)
{
    // Must precede the loop, which reads the times back from the "Predicted" header.
    model.gather_PredictedPicks_VNS(g, "Predicted", false, false, false, false, false, true);
    auto& d = *g->m_dictionary;
    const int32_t pick = d.index("Trace", "Pick_User", DataType::Float64);
    const int32_t predicted = d.index("Trace", "Predicted", DataType::Float64);
    int64_t untimed = 0;
    for (int t = 0; t < g->traceCount(); ++t) {
        auto trace = g->getTrace(t, false);
        const double time = trace->getHeader_Double(predicted);
        // A NaN time also fails this test and counts as untimed.
        const bool timed = time > 0;
        // Written in both cases, so an untimed trace ends with the flag false.
        trace->flag_put("PickModified", timed);
        if (timed)
            trace->putHeader_Double(pick, time);
        else
            ++untimed;
    }
    return untimed;
}

} // namespace

std::string TomoVNSJob_SyntheticPick::processDescription()
{
    return "VNS synthetic picks";
}

void TomoVNSJob_SyntheticPick::run()
{
    tomoSyntheticPicks_job(*this, "TomoVNSJob_SyntheticPick::run()", "ModelName_VNS", "VNS",
                           [](Program_Merge& merge, const std::string& name) -> TomoSyntheticPredict {
                               auto model = merge.vns_get(name, false);
                               // An empty predictor tells the caller that there is no model.
                               if (!model)
                                   return {};
                               // Captures the pointer by value, since the local one ends with this
                               // call.
                               return [model](const std::shared_ptr<Gather>& g) { return predict(*model, g); };
                           });
}

} // namespace Velmora
