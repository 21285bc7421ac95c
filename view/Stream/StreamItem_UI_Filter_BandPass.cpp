/*
 * Describes the band-pass form as a table of key, label and default text, and leaves the building
 * and reading of the fields to StreamItem_UI_TextForm.
 */
#include "Stream/StreamItem_UI_Filter_BandPass.h"

#include "Stream/Stream_Filter_BandpPass.h"

namespace Velmora {

StreamItem_UI_Filter_BandPass::StreamItem_UI_Filter_BandPass(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters)
    : StreamItem_UI_TextForm(std::move(sharedData), std::move(parameters), {
          {"Corner1", "Corner #1", "3"},
          {"Corner2", "Corner #2", "6"},
          {"Corner3", "Corner #3", "30"},
          {"Corner4", "Corner #4", "40"},
      })
{
    // The filter item gets the same store as the form, so both must use the keys Corner1 to
    // Corner4.
    m_item = std::make_shared<Stream_Filter_BandpPass>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_Filter_BandPass::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_Filter_BandPass>(m_sharedData, std::move(parameters));
}

std::string StreamItem_UI_Filter_BandPass::className()
{
    return "StreamItem_UI_Filter_BandPass";
}

} // namespace Velmora
