/*
 * Builds the form for amplitude-onset picking and moves its two values, the pick column and the
 * percent, between controls and store. A new pick choice arrives at the base handleEditor(), which
 * calls getParametersFromWidgets() here and then emits parametersModified().
 */
#include "Stream/StreamItem_UI_AmpOnset.h"

#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/SliderParameter_Double.h"
#include "Stream/StreamItemPickChoice.h"
#include "Stream/Stream_AmpOnset.h"

namespace Velmora {

StreamItem_UI_AmpOnset::StreamItem_UI_AmpOnset(std::shared_ptr<StreamSharedData> sharedData,
                                               std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_AmpOnset>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_AmpOnset::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_AmpOnset>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_AmpOnset::updateWidgets()
{
}

void StreamItem_UI_AmpOnset::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
    // Both keys must match the ones editorWidget() reads, or a stored choice would not come back
    // when the form is next built.
    m_parameters->value_put("Pick", choiceText(m_comboPick));
    m_parameters->value_putDouble("m_lePercent", m_sliderPercent->value());
}

QWidget* StreamItem_UI_AmpOnset::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    // From here on m_editorWidget is set, so getParametersFromWidgets() no longer returns early;
    // both control pointers must be filled before handleEditor() can run.
    BoxLayoutWidget* form = newEditorWidget();
    GridLayoutWidget* grid = form->addGridLayoutWidget(0, 4, 4);
    m_comboPick = addPickChoiceRow(grid, "Pick name", 0, m_sharedData, *m_parameters, "Pick",
                                   "Pick_AmplitudeOnset", this, SLOT(handleEditor()));
    m_sliderPercent = new SliderParameter_Double("Amplitde percent", 50, 1, 100);
    // The stored percent is set before the signal is connected, so filling the slider does not
    // look like an edit by the user.
    m_sliderPercent->setValue(m_parameters->value_getDouble("m_lePercent", 50));
    form->addWidget(m_sliderPercent, 0);
    connect(m_sliderPercent, SIGNAL(valueChanged(QWidget*)), this, SLOT(handleSlider(QWidget*)));
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_AmpOnset::className()
{
    return "StreamItem_UI_AmpOnset";
}

void StreamItem_UI_AmpOnset::handleSlider(QWidget*)
{
    emit parametersModified();
}

} // namespace Velmora
