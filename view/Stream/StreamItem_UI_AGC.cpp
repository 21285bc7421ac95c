/*
 * Edits the single window parameter of the gain control operator. The operator is created on the
 * same store that the form reads and writes, so text stored by getParametersFromWidgets() reaches
 * it without a further copy.
 */
#include "Stream/StreamItem_UI_AGC.h"

#include "Shared/Utf8.h"
#include "Stream/Stream_AGC.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/GridLayoutWidget.h"

#include <QLineEdit>

namespace Velmora {

StreamItem_UI_AGC::StreamItem_UI_AGC(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    // Uses the members, not the constructor arguments: those were moved from, and the base may
    // have replaced a null one.
    m_item = std::make_shared<Stream_AGC>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_AGC::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_AGC>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_AGC::updateWidgets()
{
}

void StreamItem_UI_AGC::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
    m_parameters->value_put("Window", Utf8::toStd(m_leWindow->text()));
}

QWidget* StreamItem_UI_AGC::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    GridLayoutWidget* grid = form->addGridLayoutWidget(0, 3, 3);
    // The window is handled as text in both directions, so nothing here rejects an empty or
    // non-numeric entry; "400" is the default for a missing key.
    m_leWindow = grid->addLabelLineEdit("Window (ms)", Utf8::toQt(m_parameters->value_get("Window", "400")), 0,
                                        this, SLOT(handleEditor()));
    form->addStretch(10);
    return m_editorWidget;
}

std::string StreamItem_UI_AGC::className()
{
    return "StreamItem_UI_AGC";
}

} // namespace Velmora
