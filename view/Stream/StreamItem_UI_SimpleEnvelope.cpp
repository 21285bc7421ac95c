#include "Stream/StreamItem_UI_SimpleEnvelope.h"

#include "Stream/Stream_SimpleEnvelope.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/Base/DataStore.h"

#include <QCheckBox>

namespace Velmora {

StreamItem_UI_SimpleEnvelope::StreamItem_UI_SimpleEnvelope(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_SimpleEnvelope>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_SimpleEnvelope::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_SimpleEnvelope>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_SimpleEnvelope::updateWidgets()
{
}

void StreamItem_UI_SimpleEnvelope::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
    m_parameters->value_putBool("m_chkUseHilbert", m_chkUseHilbert->isChecked());
}

QWidget* StreamItem_UI_SimpleEnvelope::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    m_chkUseHilbert = form->addCheckBox("Use Hilbert transform - slower", 0, this, SLOT(handleEditor()));
    m_chkUseHilbert->setChecked(m_parameters->value_getBool("m_chkUseHilbert", false));
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_SimpleEnvelope::className()
{
    return "StreamItem_UI_SimpleEnvelope";
}

} // namespace Velmora
