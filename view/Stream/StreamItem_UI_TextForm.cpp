#include "Stream/StreamItem_UI_TextForm.h"

#include "Shared/BoxLayoutWidget.h"

namespace Velmora {

StreamItem_UI_TextForm::StreamItem_UI_TextForm(std::shared_ptr<StreamSharedData> sharedData,
                                               std::shared_ptr<DataStore> parameters,
                                               std::vector<StreamItemTextRows::Row> rows)
    : StreamItem_UI(std::move(sharedData), std::move(parameters)), m_texts(std::move(rows))
{
}

void StreamItem_UI_TextForm::updateWidgets()
{
}

void StreamItem_UI_TextForm::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
    m_texts.put(*m_parameters);
}

QWidget* StreamItem_UI_TextForm::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    m_texts.build(form, *m_parameters, this, SLOT(handleEditor()));
    form->addStretch(10);
    return m_editorWidget;
}

} // namespace Velmora
