#include "Stream/StreamItem_UI_PickerTimeZero.h"

#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/SliderParameter_Double.h"
#include "Stream/StreamItemPickChoice.h"
#include "Stream/Stream_PickerTimeZero.h"

namespace Velmora {

StreamItem_UI_PickerTimeZero::StreamItem_UI_PickerTimeZero(std::shared_ptr<StreamSharedData> sharedData,
                                                           std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_PickerTimeZero>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_PickerTimeZero::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_PickerTimeZero>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_PickerTimeZero::updateWidgets()
{
}

void StreamItem_UI_PickerTimeZero::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
    m_parameters->value_put("PickEvent", choiceText(m_comboEvent));
    m_parameters->value_put("Pick", choiceText(m_comboPick));
    m_parameters->value_putDouble("Shift", m_sliderShift->value());
}

QWidget* StreamItem_UI_PickerTimeZero::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    GridLayoutWidget* grid = form->addGridLayoutWidget(0, 4, 4);
    m_comboEvent = addPickEventRow(grid, "Pick event", 0, {"Peak", "Trough", "None"}, *m_parameters,
                                   default_pick_event(), this, SLOT(handleEditor()));
    m_comboPick = addPickChoiceRow(grid, "Pick name", 1, m_sharedData, *m_parameters, "Pick",
                                   "Pick_NearestTime", this, SLOT(handleEditor()));
    m_sliderShift = new SliderParameter_Double("Shift (ms)", 0, -200, 200);
    m_sliderShift->setValue(m_parameters->value_getDouble_Range("Shift", 0, -1000, 1000));
    form->addWidget(m_sliderShift, 0);
    connect(m_sliderShift, SIGNAL(valueChanged(QWidget*)), this, SLOT(handleSlider(QWidget*)));
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_PickerTimeZero::className()
{
    return "StreamItem_UI_PickerTimeZero";
}

void StreamItem_UI_PickerTimeZero::handleSlider(QWidget*)
{
    emit parametersModified();
}

} // namespace Velmora
