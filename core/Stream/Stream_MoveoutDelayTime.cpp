/*
 * Predicts first-arrival times with a delay-time model and takes them off the traces. process
 * looks up the model, optionally drops traces by branch, copies the model tables, has the model
 * write the prediction header and then applies it as a shift, with timing calls between the steps.
 * Without a model the gather is returned before anything in it changes.
 */
#include "Stream/Stream_MoveoutDelayTime.h"

#include "DelayTime/Model_DT.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "DelayTime/Branch.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Stream/StreamItemMoveout.h"

#include <utility>

namespace Velmora {

Stream_MoveoutDelayTime::Stream_MoveoutDelayTime(std::shared_ptr<StreamSharedData> shared,
                                                 std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_MoveoutDelayTime", StreamItemCategory::Moveout,
                 "Apply delay time solution")
{
}

std::shared_ptr<Stream_MoveoutDelayTime> Stream_MoveoutDelayTime::instance(std::shared_ptr<StreamSharedData> shared,
                                                                           std::shared_ptr<DataStore> options)
{
    return std::make_shared<Stream_MoveoutDelayTime>(std::move(shared), std::move(options));
}

std::shared_ptr<StreamItem> Stream_MoveoutDelayTime::clone()
{
    // Passes copies of the pointers, since this object goes on using its own; the model is left
    // for the copy to look up.
    return std::make_shared<Stream_MoveoutDelayTime>(m_shared, m_options);
}

std::shared_ptr<Model_DT> Stream_MoveoutDelayTime::model_dt()
{
    return m_model;
}

namespace {

// A combo index as a correction method: 0 below 1, 1 at 1, 2 above.
int32_t method(int32_t index)
{
    // Keeps the result within 0 to 2 whatever the combo holds: -1 gives 0 and 7 gives 2.
    return index < 1 ? 0 : (index == 1 ? 1 : 2);
}

} // namespace

std::shared_ptr<Gather> Stream_MoveoutDelayTime::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    if (!lookUpModel(*this, "ModelName_DelayTime", m_model, &Program_Merge::delayTime_exists,
                     &Program_Merge::delayTime))
        return gather;
    m_detailTimer.time_micro(true);
    if (m_options->value_getBool("m_chkRemoveTraces", true) && m_model->m_branch) {
        // The filter reads the "Branch" header, so the branches must be set first. It keeps values
        // from 0.5 to 50, so 0 drops out and 1 stays. The filter works on the caller's gather
        // itself, and coming before the prediction it spares the dropped traces that work.
        m_model->m_branch->setBranch(gather);
        gather->filter("Trace", "Branch", 0.5, 50);
    }
    const bool velocity = m_options->value_getBool("m_chkApplyVel", true);
    const bool shotDelay = m_options->value_getBool("m_chkApplyShotDT", true);
    const bool stationDelay = m_options->value_getBool("m_chkApplyStationDT", true);
    const bool anisotropy = m_options->value_getBool("m_chkApplyAnis", false);
    const int32_t uphole = method(m_options->value_getInt32("m_cmbUphole", 0));
    const int32_t water = method(m_options->value_getInt32("m_cmbWater", 0));
    copyModelTables(*m_model, gather, true);
    detailed_time_add("table prep");
    // Four flags of the same type stand side by side here, and velocity comes third although it is
    // read first; a swap would still compile.
    m_model->gather_predict_time(gather, "PredictedDelayTime", shotDelay, stationDelay, velocity, anisotropy, uphole,
                                 water);
    detailed_time_add("gather_predict_time");
    // Reads the header the prediction has just written and applies it with factor -1, so a
    // predicted 300 moves the trace by -300.
    Tools_Gather::applyTimeShift(gather, "Trace", "PredictedDelayTime", -1);
    detailed_time_add("applyTimeShift");
    gather->m_moveoutFlags[4] = true;
    return gather;
}

void Stream_MoveoutDelayTime::appendDescription(std::vector<std::string>&)
{
}

} // namespace Velmora
