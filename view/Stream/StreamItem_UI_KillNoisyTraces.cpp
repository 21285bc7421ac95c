/*
 * Edits the noise window, the allowed noise ratio and the switch that turns killing on, and shares
 * their store with the Stream_KillNoisyTraces item. The form is created once from the stored
 * values; afterwards the sliders and the switch report changes through handleEditor().
 */
#include "Stream/StreamItem_UI_KillNoisyTraces.h"

#include "Stream/Stream_KillNoisyTraces.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/SliderParameter_Double.h"

#include <QCheckBox>

namespace Velmora {

StreamItem_UI_KillNoisyTraces::StreamItem_UI_KillNoisyTraces(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_KillNoisyTraces>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_KillNoisyTraces::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_KillNoisyTraces>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_KillNoisyTraces::updateWidgets()
{
}

void StreamItem_UI_KillNoisyTraces::getParametersFromWidgets()
{
    // The sliders and the switch are created in editorWidget(), so reading them any earlier would
    // go through null pointers.
    if (!m_editorWidget)
        return;
    m_parameters->value_putDouble("m_slider_window", m_sliderWindow->value());
    m_parameters->value_putDouble("m_slider_ratio", m_sliderRatio->value());
    m_parameters->value_putBool("m_chk_kill", m_chkKill->isChecked());
}

QWidget* StreamItem_UI_KillNoisyTraces::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    // The default is 400 ms, and the limits 20 and 2000 are the same as those of the slider below,
    // so a value within them can be shown as it is.
    const double window = m_parameters->value_getDouble_Range("m_slider_window", 400, 20, 2000);
    const double ratio = m_parameters->value_getDouble_Range("m_slider_ratio", 0.5, 0.01, 0.999);
    const bool kill = m_parameters->value_getBool("m_chk_kill", false);
    m_sliderWindow = new SliderParameter_Double("Window (ms)", window, 20, 2000);
    form->addWidget(m_sliderWindow, 0);
    // Connected only after the slider has its start value, so that building it does not count as a
    // change by the user.
    connect(m_sliderWindow, SIGNAL(valueChanged(QWidget*)), this, SLOT(handleSlider(QWidget*)));
    form->addSpacing(30);
    m_chkKill = form->addCheckBox("Kill traces with noise ratio larger than max allowed:", 0, this, SLOT(handleEditor()));
    m_chkKill->setChecked(kill);
    m_sliderRatio = new SliderParameter_Double("Max allowed noise ratio", ratio, 0.01, 0.99);
    form->addWidget(m_sliderRatio, 0);
    connect(m_sliderRatio, SIGNAL(valueChanged(QWidget*)), this, SLOT(handleSlider(QWidget*)));
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_KillNoisyTraces::className()
{
    return "StreamItem_UI_KillNoisyTraces";
}

void StreamItem_UI_KillNoisyTraces::handleSlider(QWidget*)
{
    // Both sliders share this slot and need not be told apart, since getParametersFromWidgets()
    // reads the two together.
    handleEditor();
}

} // namespace Velmora
