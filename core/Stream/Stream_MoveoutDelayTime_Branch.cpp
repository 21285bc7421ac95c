/*
 * Applies delay times that the gather already carries, without predicting any. process still needs
 * the named model, because its tables are copied to the gather first; if the lookup fails, no
 * shift is made even when the time header exists.
 */
#include "Stream/Stream_MoveoutDelayTime_Branch.h"

#include "DelayTime/Model_DT.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Stream/StreamItemMoveout.h"

#include <utility>

namespace Velmora {

Stream_MoveoutDelayTime_Branch::Stream_MoveoutDelayTime_Branch(std::shared_ptr<StreamSharedData> shared,
                                                               std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_MoveoutDelayTime_Branch", StreamItemCategory::Moveout,
                 "Apply times computed using branch")
{
}

std::shared_ptr<StreamItem> Stream_MoveoutDelayTime_Branch::clone()
{
    // The copy starts without a model and finds it on its first gather.
    return std::make_shared<Stream_MoveoutDelayTime_Branch>(m_shared, m_options);
}

std::shared_ptr<Model_DT> Stream_MoveoutDelayTime_Branch::model_dt()
{
    return m_model;
}

std::shared_ptr<Gather> Stream_MoveoutDelayTime_Branch::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    if (!lookUpModel(*this, "ModelName_DelayTime", m_model, &Program_Merge::delayTime_exists,
                     &Program_Merge::delayTime))
        return gather;
    copyModelTables(*m_model, gather, true);
    // An earlier step must have supplied the times. Without the header the gather keeps its times
    // and flag 3 is not raised, though the table copy has already been made.
    if (gather->m_dictionary->exists("Trace", "PredictedDelayTime")) {
        Tools_Gather::applyTimeShift(gather, "Trace", "PredictedDelayTime", -1);
        gather->m_moveoutFlags[3] = true;
    }
    return gather;
}

void Stream_MoveoutDelayTime_Branch::appendDescription(std::vector<std::string>&)
{
}

} // namespace Velmora
