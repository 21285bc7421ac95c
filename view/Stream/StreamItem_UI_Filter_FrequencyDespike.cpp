/*
 * Sets up the despiking form from a table of two text fields, each with key, label and default,
 * and creates the filter item on the same store.
 */
#include "Stream/StreamItem_UI_Filter_FrequencyDespike.h"

#include "Stream/Stream_Filter_FrequencyDespike.h"

namespace Velmora {

StreamItem_UI_Filter_FrequencyDespike::StreamItem_UI_Filter_FrequencyDespike(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters)
    : StreamItem_UI_TextForm(std::move(sharedData), std::move(parameters), {
          {"m_leSpikeLevel", "Spike amplitude", "0.3"},
          {"MaxIter", "Maximum iterations", "6"},
      })
{
    m_item = std::make_shared<Stream_Filter_FrequencyDespike>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_Filter_FrequencyDespike::clone(std::shared_ptr<DataStore> parameters)
{
    // The field table is not passed on; the constructor supplies it again, and the given store
    // brings the values.
    return std::make_shared<StreamItem_UI_Filter_FrequencyDespike>(m_sharedData, std::move(parameters));
}

std::string StreamItem_UI_Filter_FrequencyDespike::className()
{
    return "StreamItem_UI_Filter_FrequencyDespike";
}

} // namespace Velmora
