/*
 * Puts the squared-amplitude operator into the stream through the common editor interface. The
 * form has no controls, so there is nothing to copy between widgets and store.
 */
#include "Stream/StreamItem_UI_AmpSquared.h"

#include "Stream/Stream_AmpSquared.h"
#include "Shared/BoxLayoutWidget.h"

namespace Velmora {

StreamItem_UI_AmpSquared::StreamItem_UI_AmpSquared(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_AmpSquared>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_AmpSquared::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_AmpSquared>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_AmpSquared::updateWidgets()
{
}

void StreamItem_UI_AmpSquared::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
}

QWidget* StreamItem_UI_AmpSquared::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    // The form holds nothing but stretch, yet it is still created, so callers get a valid widget
    // as from the other editors.
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_AmpSquared::className()
{
    return "StreamItem_UI_AmpSquared";
}

} // namespace Velmora
