#include "Stream/StreamItem_UI_PredictiveDecon.h"

#include "Stream/Stream_PredictiveDecon.h"

namespace Velmora {

StreamItem_UI_PredictiveDecon::StreamItem_UI_PredictiveDecon(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters)
    : StreamItem_UI_TextForm(std::move(sharedData), std::move(parameters), {
          {"m_leFilterLength", "Filter length (samples)", "21"},
          {"m_leLag", "Lag (samples)", "6"},
      })
{
    m_item = std::make_shared<Stream_PredictiveDecon>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_PredictiveDecon::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_PredictiveDecon>(m_sharedData, std::move(parameters));
}

std::string StreamItem_UI_PredictiveDecon::className()
{
    return "StreamItem_UI_PredictiveDecon";
}

} // namespace Velmora
