/*
 * Flattens a gather with travel times predicted by the AANS model that the options name. process
 * finds the model through lookUpModel, copies its tables to the gather, has it write a prediction
 * header and shifts the traces by that header. If the lookup fails, the gather passes through
 * unchanged.
 */
#include "Stream/Stream_MoveoutAANS.h"

#include "AANS/AANS_Model.h"
#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Stream/StreamItemMoveout.h"

#include <utility>

namespace Velmora {

Stream_MoveoutAANS::Stream_MoveoutAANS(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_MoveoutAANS", StreamItemCategory::Moveout,
                 "Apply AANS tomography travel times")
{
}

std::shared_ptr<StreamItem> Stream_MoveoutAANS::clone()
{
    // m_model is not handed over, so a copy looks up the model itself on its first gather.
    return std::make_shared<Stream_MoveoutAANS>(m_shared, m_options);
}

std::shared_ptr<AANS_Model> Stream_MoveoutAANS::model_aans()
{
    // Empty until process has found a model.
    return m_model;
}

std::shared_ptr<Gather> Stream_MoveoutAANS::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    if (!lookUpModel(*this, "ModelName_AANS", m_model, &Program_Merge::aans_exists, &Program_Merge::aans_get))
        return gather;
    const bool shotResidual = m_options->value_getBool("applyShotResidual", true);
    const bool stationResidual = m_options->value_getBool("applyStationResidual", true);
    // Read so that the store carries them as the editor expects; the AANS prediction has no use for them.
    m_options->value_getBool("useGaussSeidelTerms", true);
    m_options->value_getBool("useEikonalCode", false);
    copyModelTables(*m_model, gather, false);
    m_model->gather_PredictedPicks(gather, "AANS_Tomo_Prediction", shotResidual, stationResidual, false);
    // Must follow the prediction, which fills the header read here; the factor -1 takes the
    // predicted time off the trace.
    Tools_Gather::applyTimeShift(gather, "Trace", "AANS_Tomo_Prediction", -1);
    // Stream_MoveoutVNS raises the same flag 5, so the flag alone does not tell which of the two
    // models was applied.
    gather->m_moveoutFlags[5] = true;
    return gather;
}

void Stream_MoveoutAANS::appendDescription(std::vector<std::string>&)
{
}

} // namespace Velmora
