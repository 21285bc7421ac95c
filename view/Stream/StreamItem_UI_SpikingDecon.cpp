#include "Stream/StreamItem_UI_SpikingDecon.h"

#include "Stream/Stream_SpikingDecon.h"

namespace Velmora {

StreamItem_UI_SpikingDecon::StreamItem_UI_SpikingDecon(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters)
    : StreamItem_UI_TextForm(std::move(sharedData), std::move(parameters), {
          {"m_leFilterLength", "Filter length (samples)", "21"},
          {"m_lePercent", "Percent prewhitening", "1"},
      })
{
    m_item = std::make_shared<Stream_SpikingDecon>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_SpikingDecon::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_SpikingDecon>(m_sharedData, std::move(parameters));
}

std::string StreamItem_UI_SpikingDecon::className()
{
    return "StreamItem_UI_SpikingDecon";
}

} // namespace Velmora
