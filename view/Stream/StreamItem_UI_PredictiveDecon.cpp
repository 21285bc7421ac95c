#include "Stream/StreamItem_UI_PredictiveDecon.h"

#include "Stream/Stream_PredictiveDecon.h"
#include "Shared/BoxLayoutWidget.h"

namespace Velmora {

StreamItem_UI_PredictiveDecon::StreamItem_UI_PredictiveDecon(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_PredictiveDecon>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_PredictiveDecon::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_PredictiveDecon>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_PredictiveDecon::updateWidgets()
{
}

void StreamItem_UI_PredictiveDecon::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
    m_texts.put(*m_parameters);
}

QWidget* StreamItem_UI_PredictiveDecon::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    m_texts.build(form, *m_parameters, this, SLOT(handleEditor()));
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_PredictiveDecon::className()
{
    return "StreamItem_UI_PredictiveDecon";
}

} // namespace Velmora
