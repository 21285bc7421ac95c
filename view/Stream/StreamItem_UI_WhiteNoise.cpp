/*
 * Describes three text options for added noise and a sine wave by store key, label and default
 * text, and creates the Stream_WhiteNoise item on the same store.
 */
#include "Stream/StreamItem_UI_WhiteNoise.h"

#include "Stream/Stream_WhiteNoise.h"

namespace Velmora {

StreamItem_UI_WhiteNoise::StreamItem_UI_WhiteNoise(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters)
    : StreamItem_UI_TextForm(std::move(sharedData), std::move(parameters), {
          {"m_leNoiseLevel", "White noise relative amplitude", "0.5"},
          {"m_leSineLevel", "Sine wave relative amplitude", "0.0"},
          {"m_leSineWavelength", "Sine wave wavelength (samples)", "12.0"},
      })
{
    // Uses the members because both constructor arguments were already moved into the base.
    m_item = std::make_shared<Stream_WhiteNoise>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_WhiteNoise::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_WhiteNoise>(m_sharedData, std::move(parameters));
}

std::string StreamItem_UI_WhiteNoise::className()
{
    return "StreamItem_UI_WhiteNoise";
}

} // namespace Velmora
