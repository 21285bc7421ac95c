/*
 * Edits the choice of a VNS model and its switches for the moveout operator. editorWidget builds
 * the controls once from the store, and updateWidgets saves them back to it.
 * getParametersFromWidgets only forwards there, so there is one place to extend when a setting is
 * added.
 */
#include "Stream/StreamItem_UI_MoveoutVNS.h"

#include "Shared/Base/DataStore.h"
#include "Shared/Base/KeyNames.h"
#include "Shared/BoxLayoutWidget.h"
#include "Stream/StreamItemTomoSwitches.h"
#include "Stream/Stream_MoveoutVNS.h"

#include <QCheckBox>

namespace Velmora {

StreamItem_UI_MoveoutVNS::StreamItem_UI_MoveoutVNS(std::shared_ptr<StreamSharedData> sharedData,
                                                 std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    // Operator and form share one store, which is how saved choices are passed on.
    m_item = std::make_shared<Stream_MoveoutVNS>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_MoveoutVNS::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_MoveoutVNS>(m_sharedData, std::move(parameters));
}

// The write-back lives here; the panel also calls this after each run.
void StreamItem_UI_MoveoutVNS::updateWidgets()
{
    // A call can come before the form was ever opened; the stored values must then stay as they
    // are.
    if (!m_editorWidget)
        return;
    putTomoSwitches(*m_parameters, m_switches);
    m_model.put(*m_parameters);
}

void StreamItem_UI_MoveoutVNS::getParametersFromWidgets()
{
    updateWidgets();
}

QWidget* StreamItem_UI_MoveoutVNS::editorWidget()
{
    // Returning the existing form keeps m_model and m_switches tied to the controls on screen.
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    m_model.build(form, StreamItemModelChoice::VNS, "Select VNS", *m_sharedData, *m_parameters, WG::ModelName_VNS, this);
    m_switches = addTomoSwitches(form, *m_parameters, 4, this);
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_MoveoutVNS::className()
{
    return "StreamItem_UI_MoveoutVNS";
}

void StreamItem_UI_MoveoutVNS::reload()
{
}

} // namespace Velmora
