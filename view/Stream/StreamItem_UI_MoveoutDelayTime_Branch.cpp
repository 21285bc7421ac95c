/*
 * Edits the single setting of the branch moveout, the choice of a delay-time solution.
 * editorWidget builds the form once around m_model, and getParametersFromWidgets lets m_model save
 * the choice to the store that the operator was also given.
 */
#include "Stream/StreamItem_UI_MoveoutDelayTime_Branch.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/BoxLayoutWidget.h"
#include "Stream/Stream_MoveoutDelayTime_Branch.h"

namespace Velmora {

StreamItem_UI_MoveoutDelayTime_Branch::StreamItem_UI_MoveoutDelayTime_Branch(std::shared_ptr<StreamSharedData> sharedData,
                                                                             std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_MoveoutDelayTime_Branch>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_MoveoutDelayTime_Branch::clone(std::shared_ptr<DataStore> parameters)
{
    // The new editor shares the shared data but works on its own store, and builds its own form
    // when first asked for one.
    return std::make_shared<StreamItem_UI_MoveoutDelayTime_Branch>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_MoveoutDelayTime_Branch::updateWidgets()
{
}

void StreamItem_UI_MoveoutDelayTime_Branch::getParametersFromWidgets()
{
    // m_model has no controls to read until build has run in editorWidget.
    if (!m_editorWidget)
        return;
    m_model.put(*m_parameters);
}

QWidget* StreamItem_UI_MoveoutDelayTime_Branch::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    // Uses the same model kind and WG::ModelName_DelayTime key as the full delay-time editor.
    m_model.build(form, StreamItemModelChoice::DelayTime, "Select delay time", *m_sharedData, *m_parameters,
                  WG::ModelName_DelayTime, this);
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_MoveoutDelayTime_Branch::className()
{
    return "StreamItem_UI_MoveoutDelayTime_Branch";
}

void StreamItem_UI_MoveoutDelayTime_Branch::reload()
{
}

} // namespace Velmora
