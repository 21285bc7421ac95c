#include "Stream/StreamItem_UI_Filter_FrequencyDespike.h"

#include "Stream/Stream_Filter_FrequencyDespike.h"
#include "Shared/BoxLayoutWidget.h"

namespace Velmora {

StreamItem_UI_Filter_FrequencyDespike::StreamItem_UI_Filter_FrequencyDespike(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_Filter_FrequencyDespike>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_Filter_FrequencyDespike::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_Filter_FrequencyDespike>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_Filter_FrequencyDespike::updateWidgets()
{
}

void StreamItem_UI_Filter_FrequencyDespike::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
    m_texts.put(*m_parameters);
}

QWidget* StreamItem_UI_Filter_FrequencyDespike::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    m_texts.build(form, *m_parameters, this, SLOT(handleEditor()));
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_Filter_FrequencyDespike::className()
{
    return "StreamItem_UI_Filter_FrequencyDespike";
}

} // namespace Velmora
