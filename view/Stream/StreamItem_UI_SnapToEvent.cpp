#include "Stream/StreamItem_UI_SnapToEvent.h"

#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/ComboStringList.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/SliderParameter_Double.h"
#include "Stream/StreamItemPickChoice.h"
#include "Stream/Stream_SnapToEvent.h"

namespace Velmora {

StreamItem_UI_SnapToEvent::StreamItem_UI_SnapToEvent(std::shared_ptr<StreamSharedData> sharedData,
                                                     std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_SnapToEvent>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_SnapToEvent::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_SnapToEvent>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_SnapToEvent::updateWidgets()
{
}

void StreamItem_UI_SnapToEvent::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
    putPickFromTo(*m_parameters, m_comboFrom, m_comboTo);
    m_parameters->value_put("PickEvent", choiceText(m_comboEvent));
    m_parameters->value_putDouble("Shift", m_sliderShift->value());
}

QWidget* StreamItem_UI_SnapToEvent::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    GridLayoutWidget* grid = form->addGridLayoutWidget(0, 4, 4);
    addPickFromToRows(grid, m_sharedData, *m_parameters, this, m_comboFrom, m_comboTo);
    m_comboEvent = addPickEventRow(grid, "Event", 2, {"Peak", "Trough"}, *m_parameters, default_pick_event(), this,
                                   SLOT(handleEditor()));
    m_sliderShift = new SliderParameter_Double("Pick shift, ms", 0, -50, 50);
    m_sliderShift->setValue(m_parameters->value_getDouble("Shift", 0));
    form->addWidget(m_sliderShift, 0);
    connect(m_sliderShift, SIGNAL(valueChanged(QWidget*)), this, SLOT(handleSlider(QWidget*)));
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_SnapToEvent::className()
{
    return "StreamItem_UI_SnapToEvent";
}

void StreamItem_UI_SnapToEvent::handleSlider(QWidget*)
{
    emit parametersModified();
}

} // namespace Velmora
