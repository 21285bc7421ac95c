/*
 * Edits the power of the amplitude range operator with one slider. A move of the slider passes
 * through handleSlider() to the base handleEditor(), which stores the value and then emits
 * parametersModified().
 */
#include "Stream/StreamItem_UI_AmplitudeRange.h"

#include "Stream/Stream_AmplitudeRange.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/SliderParameter_Double.h"

namespace Velmora {

StreamItem_UI_AmplitudeRange::StreamItem_UI_AmplitudeRange(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_AmplitudeRange>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_AmplitudeRange::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_AmplitudeRange>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_AmplitudeRange::updateWidgets()
{
}

void StreamItem_UI_AmplitudeRange::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
    m_parameters->value_putDouble("m_slider_power", m_sliderPower->value());
}

QWidget* StreamItem_UI_AmplitudeRange::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    // The limits 0.1 and 10 are given twice, for the store read and for the slider; change them
    // together so that a stored power fits the slider. A missing key gives 1, which leaves room in
    // both directions.
    m_sliderPower =
        new SliderParameter_Double("Power", m_parameters->value_getDouble_Range("m_slider_power", 1, 0.1, 10), 0.1, 10);
    form->addWidget(m_sliderPower, 0);
    connect(m_sliderPower, SIGNAL(valueChanged(QWidget*)), this, SLOT(handleSlider(QWidget*)));
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_AmplitudeRange::className()
{
    return "StreamItem_UI_AmplitudeRange";
}

// Takes the slider's signal, whose widget argument is not needed because the value is read through
// m_sliderPower.
void StreamItem_UI_AmplitudeRange::handleSlider(QWidget*)
{
    handleEditor();
}

} // namespace Velmora
