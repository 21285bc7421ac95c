/*
 * Lets the user pick one trace header by table and column and type a minimum and maximum for it.
 * editorWidget() builds the form from the store, and getParametersFromWidgets() writes the
 * selection and both limits back under the same keys. The selectable headers come from
 * m_headerDictionary, which updateWidgets() passes to the selector once both the form and the
 * dictionary exist.
 */
#include "Stream/StreamItem_UI_TraceSelector_Header.h"

#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/HeaderSelectorWidget_Grid.h"
#include "Shared/Utf8.h"
#include "Stream/StreamItemHeaderRows.h"
#include "Stream/Stream_TraceSelector_Header.h"

#include <QLineEdit>

namespace Velmora {

StreamItem_UI_TraceSelector_Header::StreamItem_UI_TraceSelector_Header(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_TraceSelector_Header>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_TraceSelector_Header::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_TraceSelector_Header>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_TraceSelector_Header::updateWidgets()
{
    // m_headerSelector is null before the form is built, and without a dictionary the selector
    // keeps the headers it has.
    if (!m_editorWidget || !m_headerDictionary)
        return;
    m_headerSelector->setHeaderMap(m_headerDictionary);
}

void StreamItem_UI_TraceSelector_Header::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
    putHeaderRows(*m_parameters, m_headerSelector, "Table", "Column");
    // The limits are stored as text with no number check and no test that the minimum lies below
    // the maximum.
    m_parameters->value_put("Minimum", Utf8::toStd(m_leMinimum->text()));
    m_parameters->value_put("Maximum", Utf8::toStd(m_leMaximum->text()));
}

QWidget* StreamItem_UI_TraceSelector_Header::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    GridLayoutWidget* grid = form->addGridLayoutWidget(0, 3, 3);
    m_headerSelector = addHeaderRows(grid, 0, "Table", "Column", *m_parameters, "Table", "Column", this);
    // The limits take rows 2 and 3, below the header selection that starts at row 0.
    m_leMinimum = grid->addLabelLineEdit("Minimum", Utf8::toQt(m_parameters->value_get("Minimum", "0")), 2,
                                         this, SLOT(handleEditor()));
    m_leMaximum = grid->addLabelLineEdit("Maximum", Utf8::toQt(m_parameters->value_get("Maximum", "10000")),
                                         3, this, SLOT(handleEditor()));
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_TraceSelector_Header::className()
{
    return "StreamItem_UI_TraceSelector_Header";
}

// Only announces the change; the new table and column reach the store when
// getParametersFromWidgets() is called.
void StreamItem_UI_TraceSelector_Header::handleHeaders()
{
    emit parametersModified();
}

} // namespace Velmora
