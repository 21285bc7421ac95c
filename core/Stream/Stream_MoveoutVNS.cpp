/*
 * Flattens a gather with travel times predicted by the VNS model that the options name. process
 * looks the model up, copies its tables to the gather, has it write the prediction header and
 * takes those times off the traces. If the lookup fails, the gather is returned as it came.
 */
#include "Stream/Stream_MoveoutVNS.h"

#include "Gather/Gather.h"
#include "Gather/GatherDictionary.h"
#include "Gather/Tools_Gather.h"
#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Stream/StreamItemMoveout.h"
#include "VNS/TomoVNS.h"

#include <utility>

namespace Velmora {

Stream_MoveoutVNS::Stream_MoveoutVNS(std::shared_ptr<StreamSharedData> shared, std::shared_ptr<DataStore> options)
    : StreamItem(std::move(shared), std::move(options), "Stream_MoveoutVNS", StreamItemCategory::Moveout,
                 "Apply VNS tomography travel times")
{
}

std::shared_ptr<StreamItem> Stream_MoveoutVNS::clone()
{
    return std::make_shared<Stream_MoveoutVNS>(m_shared, m_options);
}

std::shared_ptr<TomoVNS> Stream_MoveoutVNS::model_vns()
{
    // Empty until process has found a model.
    return m_model;
}

std::shared_ptr<Gather> Stream_MoveoutVNS::process(std::shared_ptr<Gather> gather)
{
    if (!gather)
        return Gather::instance();
    if (!lookUpModel(*this, "ModelName_VNS", m_model, &Program_Merge::vns_exists, &Program_Merge::vns_get))
        return gather;
    const bool shotResidual = m_options->value_getBool("applyShotResidual", true);
    const bool stationResidual = m_options->value_getBool("applyStationResidual", true);
    const bool gaussSeidel = m_options->value_getBool("useGaussSeidelTerms", true);
    const bool eikonal = m_options->value_getBool("useEikonalCode", false);
    copyModelTables(*m_model, gather, false);
    // The option flags are not passed in the order they are read: eikonal goes first and
    // gaussSeidel after the two residual flags, with fixed false values between and behind them.
    // All are bool, so a mix-up would compile.
    m_model->gather_PredictedPicks_VNS(gather, "VNS_Tomo_Prediction", eikonal, false, shotResidual, stationResidual,
                                       gaussSeidel, false);
    Tools_Gather::applyTimeShift(gather, "Trace", "VNS_Tomo_Prediction", -1);
    // Flag 5 is also the one Stream_MoveoutAANS raises.
    gather->m_moveoutFlags[5] = true;
    return gather;
}

void Stream_MoveoutVNS::appendDescription(std::vector<std::string>&)
{
}

} // namespace Velmora
