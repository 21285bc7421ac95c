/*
 * Builds a form with two sliders for a Stream_NLAMP operator and carries their values to and from
 * a shared DataStore. The form is built on the first editorWidget() call and filled from the
 * store; getParametersFromWidgets() takes the slider values back. A slider move goes through
 * handleSlider() to handleEditor().
 */
#include "Stream/StreamItem_UI_NLAMP.h"

#include "Stream/Stream_NLAMP.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/SliderParameter_Double.h"

namespace Velmora {

StreamItem_UI_NLAMP::StreamItem_UI_NLAMP(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    // Uses the base members because both arguments were moved from and are null here. The operator
    // gets the same store object this editor writes to.
    m_item = std::make_shared<Stream_NLAMP>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_NLAMP::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_NLAMP>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_NLAMP::updateWidgets()
{
}

void StreamItem_UI_NLAMP::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
    m_parameters->value_putDouble("m_slider_window", m_sliderWindow->value());
    m_parameters->value_putDouble("m_slider_percent", m_sliderPercent->value());
}

QWidget* StreamItem_UI_NLAMP::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    // The range given to the store read matches the slider's own limits, 20 to 2000, so change
    // both pairs together.
    m_sliderWindow = new SliderParameter_Double(
        "Window length (ms)", m_parameters->value_getDouble_Range("m_slider_window", 300, 20, 2000), 20, 2000);
    form->addWidget(m_sliderWindow, 0);
    connect(m_sliderWindow, SIGNAL(valueChanged(QWidget*)), this, SLOT(handleSlider(QWidget*)));
    m_sliderPercent = new SliderParameter_Double(
        "Peak amplitude, percent", m_parameters->value_getDouble_Range("m_slider_percent", 20, 0, 100), 0, 100);
    form->addWidget(m_sliderPercent, 0);
    connect(m_sliderPercent, SIGNAL(valueChanged(QWidget*)), this, SLOT(handleSlider(QWidget*)));
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_NLAMP::className()
{
    return "StreamItem_UI_NLAMP";
}

void StreamItem_UI_NLAMP::handleSlider(QWidget*)
{
    handleEditor();
}

} // namespace Velmora
