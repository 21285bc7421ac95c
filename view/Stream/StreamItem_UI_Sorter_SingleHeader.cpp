#include "Stream/StreamItem_UI_Sorter_SingleHeader.h"

#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/HeaderSelectorWidget_Grid.h"
#include "Stream/StreamItemHeaderRows.h"
#include "Stream/Stream_Sorter_SingleHeader.h"

namespace Velmora {

StreamItem_UI_Sorter_SingleHeader::StreamItem_UI_Sorter_SingleHeader(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_Sorter_SingleHeader>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_Sorter_SingleHeader::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_Sorter_SingleHeader>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_Sorter_SingleHeader::updateWidgets()
{
    if (!m_editorWidget || !m_headerDictionary)
        return;
    m_headerSelector->setHeaderMap(m_headerDictionary);
}

void StreamItem_UI_Sorter_SingleHeader::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
    putHeaderRows(*m_parameters, m_headerSelector, "Table", "Column");
}

QWidget* StreamItem_UI_Sorter_SingleHeader::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    GridLayoutWidget* grid = form->addGridLayoutWidget(0, 3, 3);
    m_headerSelector = addHeaderRows(grid, 0, "Table", "Column", *m_parameters, "Table", "Column", this);
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_Sorter_SingleHeader::className()
{
    return "StreamItem_UI_Sorter_SingleHeader";
}

void StreamItem_UI_Sorter_SingleHeader::handleHeaders()
{
    emit parametersModified();
}

} // namespace Velmora
