#include "Stream/StreamItem_UI_Sorter_TwoHeader.h"

#include "Shared/Base/DataStore.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/HeaderSelectorWidget_Grid.h"
#include "Stream/StreamItemHeaderRows.h"
#include "Stream/Stream_Sorter_TwoHeader.h"

namespace Velmora {

StreamItem_UI_Sorter_TwoHeader::StreamItem_UI_Sorter_TwoHeader(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_Sorter_TwoHeader>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_Sorter_TwoHeader::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_Sorter_TwoHeader>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_Sorter_TwoHeader::updateWidgets()
{
    if (!m_editorWidget || !m_headerDictionary)
        return;
    m_headerSelector1->setHeaderMap(m_headerDictionary);
    m_headerSelector2->setHeaderMap(m_headerDictionary);
}

void StreamItem_UI_Sorter_TwoHeader::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
    putHeaderRows(*m_parameters, m_headerSelector1, "Table1", "Column1");
    putHeaderRows(*m_parameters, m_headerSelector2, "Table2", "Column2");
}

QWidget* StreamItem_UI_Sorter_TwoHeader::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    GridLayoutWidget* grid = form->addGridLayoutWidget(0, 3, 3);
    m_headerSelector1 = addHeaderRows(grid, 0, "Table #1", "Column #1", *m_parameters, "Table1", "Column1", this);
    m_headerSelector2 = addHeaderRows(grid, 2, "Table #2", "Column #2", *m_parameters, "Table2", "Column2", this);
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_Sorter_TwoHeader::className()
{
    return "StreamItem_UI_Sorter_TwoHeader";
}

void StreamItem_UI_Sorter_TwoHeader::handleHeaders()
{
    emit parametersModified();
}

} // namespace Velmora
