#include "Stream/StreamItem_UI_TimeWindow.h"

#include "Shared/BoxLayoutWidget.h"
#include "Shared/ColorLabel.h"
#include "Stream/Stream_TimeWindow.h"

namespace Velmora {

StreamItem_UI_TimeWindow::StreamItem_UI_TimeWindow(std::shared_ptr<StreamSharedData> sharedData,
                                                   std::shared_ptr<DataStore> parameters)
    : StreamItem_UI_TextForm(std::move(sharedData), std::move(parameters),
                             {{"m_leTime", "Start time (ms)", "-300"},
                              {"m_leDigi", "Sample interval (ms)", "4"},
                              {"m_leSamples", "Sample count", "200"}})
{
    m_item = std::make_shared<Stream_TimeWindow>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_TimeWindow::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_TimeWindow>(m_sharedData, std::move(parameters));
}

QWidget* StreamItem_UI_TimeWindow::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    ColorLabel* note = form->addColorLabel("", 0, Qt::AlignCenter);
    note->setTextRed("NOTE - picking disabled, other than Sorvane");
    form->addSpacing(20);
    m_texts.build(form, *m_parameters, this, SLOT(reload()));
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_TimeWindow::className()
{
    return "StreamItem_UI_TimeWindow";
}

void StreamItem_UI_TimeWindow::reload()
{
    emit parametersModified();
}

} // namespace Velmora
