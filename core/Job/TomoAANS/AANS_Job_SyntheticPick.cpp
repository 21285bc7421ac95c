/*
 * Replaces the user picks of gathers with times predicted by an AANS model. run passes the shared
 * synthetic-pick routine a factory that looks up the model by name and returns a predictor bound
 * to it. For each gather it is given, the predictor calls predict, which saves the old picks, lets
 * the model write its times, restores those it could not time and returns their number.
 */
#include "Job/TomoAANS/AANS_Job_SyntheticPick.h"

#include "AANS/AANS_Model.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Trace.h"
#include "Job/TomoVNS/TomoSyntheticPicks.h"
#include "ProgramLogic/Program_Merge.h"
#include "Shared/Base/DataTypeTools.h"

#include <vector>

namespace Velmora {

AANS_Job_SyntheticPick::AANS_Job_SyntheticPick(bool flag)
    : Job_Base(flag)
{
}

AANS_Job_SyntheticPick::~AANS_Job_SyntheticPick() = default;

namespace {

// The model writes its times into "Pick_User" itself: the user picks are kept aside for the
// traces it leaves without a time, which get theirs back unflagged.
int64_t predict(AANS_Model& model, const std::shared_ptr<Gather>& g)
{
    g->computeOffsetAndAzimuth(false);
    const int32_t pick = g->m_dictionary->index("Trace", "Pick_User", DataType::Float64);
    std::vector<double> kept(static_cast<size_t>(g->traceCount()));
    // Must run before the prediction, which writes over this same header.
    for (int t = 0; t < g->traceCount(); ++t)
        kept[static_cast<size_t>(t)] = g->getTrace(t, false)->getHeader_Double(pick);
    model.gather_PredictedPicks(g, "Pick_User", false, false, false);
    int64_t untimed = 0;
    for (int t = 0; t < g->traceCount(); ++t) {
        auto trace = g->getTrace(t, false);
        // A trace with user pick 420 and a model time of 0 gets 420 back, is flagged unmodified
        // and adds one to the count.
        const bool timed = trace->getHeader_Double(pick) > 0;
        trace->flag_put("PickModified", timed);
        if (!timed) {
            trace->putHeader_Double(pick, kept[static_cast<size_t>(t)]);
            ++untimed;
        }
    }
    return untimed;
}

} // namespace

std::string AANS_Job_SyntheticPick::processDescription()
{
    return "ANS synthetic picks";
}

void AANS_Job_SyntheticPick::run()
{
    tomoSyntheticPicks_job(*this, "AANS_Job_SyntheticPick::run()", "ModelName_AANS", "AANS",
                           [](Program_Merge& merge, const std::string& name) -> TomoSyntheticPredict {
                               auto model = merge.aans_get(name, false);
                               // An unknown model name yields an empty predictor.
                               if (!model)
                                   return {};
                               return [model](const std::shared_ptr<Gather>& g) { return predict(*model, g); };
                           });
}

} // namespace Velmora
