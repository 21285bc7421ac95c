/*
 * Edits the choice of an AANS model and its switches for the moveout operator. The form is built
 * on the first call of editorWidget, and m_model and m_switches then hold its controls. Both
 * write-back entry points run the same code in updateWidgets, which moves values from the form to
 * the store and not the other way.
 */
#include "Stream/StreamItem_UI_MoveoutAANS.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/BoxLayoutWidget.h"
#include "Stream/StreamItemTomoSwitches.h"
#include "Stream/Stream_MoveoutAANS.h"

#include <QCheckBox>

namespace Velmora {

StreamItem_UI_MoveoutAANS::StreamItem_UI_MoveoutAANS(std::shared_ptr<StreamSharedData> sharedData,
                                                 std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_MoveoutAANS>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_MoveoutAANS::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_MoveoutAANS>(m_sharedData, std::move(parameters));
}

// The write-back lives here; the panel also calls this after each run.
void StreamItem_UI_MoveoutAANS::updateWidgets()
{
    // Before the form exists there are no choices to save, and the store keeps its values.
    if (!m_editorWidget)
        return;
    m_model.put(*m_parameters);
    putTomoSwitches(*m_parameters, m_switches);
}

void StreamItem_UI_MoveoutAANS::getParametersFromWidgets()
{
    // Delegates so that an edit and the call after a run save the same set of values.
    updateWidgets();
}

QWidget* StreamItem_UI_MoveoutAANS::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    m_model.build(form, StreamItemModelChoice::AANS, "Select AANS", *m_sharedData, *m_parameters, WG::ModelName_AANS, this);
    // The returned boxes are kept because putTomoSwitches needs them again when saving.
    m_switches = addTomoSwitches(form, *m_parameters, 2, this);
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_MoveoutAANS::className()
{
    return "StreamItem_UI_MoveoutAANS";
}

void StreamItem_UI_MoveoutAANS::reload()
{
}

} // namespace Velmora
