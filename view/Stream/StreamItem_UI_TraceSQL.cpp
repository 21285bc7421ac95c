/*
 * Offers a text box for an SQL command and keeps its text in the parameter store under "SQL",
 * which the Stream_TraceSQL item also receives. The form is built once from the stored text, and
 * getParametersFromWidgets() copies the text back unparsed.
 */
#include "Stream/StreamItem_UI_TraceSQL.h"

#include "Shared/Utf8.h"
#include "Stream/Stream_TraceSQL.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/Base/DataStore.h"

#include <QPlainTextEdit>

namespace Velmora {

StreamItem_UI_TraceSQL::StreamItem_UI_TraceSQL(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_TraceSQL>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_TraceSQL::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_TraceSQL>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_TraceSQL::updateWidgets()
{
}

void StreamItem_UI_TraceSQL::getParametersFromWidgets()
{
    // m_text is null until editorWidget() has run, so without a form the stored command is left
    // untouched.
    if (!m_editorWidget)
        return;
    m_parameters->value_put("SQL", Utf8::toStd(m_text->toPlainText()));
}

QWidget* StreamItem_UI_TraceSQL::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    form->addLabel("SQL command (SQLite syntax!):", 0, Qt::AlignLeft);
    // No signal of the text box is connected here, so typing a half-finished command triggers
    // nothing; the button is the only control wired to handleEditor().
    m_text = new QPlainTextEdit(Utf8::toQt(m_parameters->value_get("SQL", "")));
    form->addWidget(m_text, 10);
    form->addPushButton("Execute SQL command", 0, this, SLOT(handleEditor()));
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_TraceSQL::className()
{
    return "StreamItem_UI_TraceSQL";
}

} // namespace Velmora
