/*
 * Edits the one choice of a Stream_PickShift operator, the header table and column that hold the
 * pick times. addHeaderRows() and putHeaderRows() are given the same "Table" and "Column" keys,
 * and these names must agree. updateWidgets() refreshes the selector's header map, and
 * handleHeaders() only announces a change.
 */
#include "Stream/StreamItem_UI_PickShift.h"

#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/HeaderSelectorWidget_Grid.h"
#include "Stream/StreamItemHeaderRows.h"
#include "Stream/Stream_PickShift.h"

namespace Velmora {

StreamItem_UI_PickShift::StreamItem_UI_PickShift(std::shared_ptr<StreamSharedData> sharedData,
                                                 std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_PickShift>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_PickShift::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_PickShift>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_PickShift::updateWidgets()
{
    // Both conditions count: the selector does not exist before editorWidget() has run, and
    // without a dictionary the selector keeps the map it has.
    if (m_editorWidget && m_headerDictionary)
        m_headerSelector->setHeaderMap(m_headerDictionary);
}

void StreamItem_UI_PickShift::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
    putHeaderRows(*m_parameters, m_headerSelector, "Table", "Column");
}

QWidget* StreamItem_UI_PickShift::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    form->addLabel("<font color=red>This will clear all prior time shifts</font>", 0, Qt::AlignCenter);
    form->addSpacing(20);
    GridLayoutWidget* grid = form->addGridLayoutWidget(0, 3, 3);
    m_headerSelector = addHeaderRows(grid, 0, "Table", "Pick column", *m_parameters, "Table", "Column", this);
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_PickShift::className()
{
    return "StreamItem_UI_PickShift";
}

void StreamItem_UI_PickShift::handleHeaders()
{
    // Stores nothing itself; the new choice reaches the store when getParametersFromWidgets()
    // runs.
    emit parametersModified();
}

} // namespace Velmora
