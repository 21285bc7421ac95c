/*
 * Supplies the editor that polarity flipping needs to fit in with the other stream items, although
 * there is nothing to set.
 */
#include "Stream/StreamItem_UI_FlipPolarity.h"

#include "Stream/Stream_FlipPolarity.h"
#include "Shared/BoxLayoutWidget.h"

namespace Velmora {

StreamItem_UI_FlipPolarity::StreamItem_UI_FlipPolarity(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_FlipPolarity>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_FlipPolarity::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_FlipPolarity>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_FlipPolarity::updateWidgets()
{
}

// With no control to read, the store is left unchanged whether or not the form exists.
void StreamItem_UI_FlipPolarity::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
}

QWidget* StreamItem_UI_FlipPolarity::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    // An empty form is still built, so a caller gets a widget here as it does from the other
    // editors.
    BoxLayoutWidget* form = newEditorWidget();
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_FlipPolarity::className()
{
    return "StreamItem_UI_FlipPolarity";
}

} // namespace Velmora
