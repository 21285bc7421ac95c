#include "Stream/StreamItem_UI_RMS.h"

#include "Stream/Stream_RMS.h"
#include "Shared/BoxLayoutWidget.h"

namespace Velmora {

StreamItem_UI_RMS::StreamItem_UI_RMS(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_RMS>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI_RMS> StreamItem_UI_RMS::instance(std::shared_ptr<StreamSharedData> sharedData,
                                                              std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_RMS>(std::move(sharedData), std::move(parameters));
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_RMS::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_RMS>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_RMS::updateWidgets()
{
}

void StreamItem_UI_RMS::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
}

QWidget* StreamItem_UI_RMS::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_RMS::className()
{
    return "StreamItem_UI_RMS";
}

} // namespace Velmora
