/*
 * Edits the three whole-number settings of the edge detector. editorWidget() shows the stored
 * values as text, and getParametersFromWidgets() turns the text into limited integers before
 * storing them. The Stream_EdgeDetector item is created with the same store.
 */
#include "Stream/StreamItem_UI_EdgeDetector.h"

#include "Shared/Utf8.h"
#include "Stream/Stream_EdgeDetector.h"
#include "Shared/BoxLayoutWidget.h"
#include "Shared/Base/DataStore.h"
#include "Shared/GridLayoutWidget.h"
#include "Shared/Tools_Qt.h"

#include <QLineEdit>

namespace Velmora {

StreamItem_UI_EdgeDetector::StreamItem_UI_EdgeDetector(std::shared_ptr<StreamSharedData> sharedData, std::shared_ptr<DataStore> parameters)
    : StreamItem_UI(std::move(sharedData), std::move(parameters))
{
    m_item = std::make_shared<Stream_EdgeDetector>(m_sharedData, m_parameters);
}

std::shared_ptr<StreamItem_UI> StreamItem_UI_EdgeDetector::clone(std::shared_ptr<DataStore> parameters)
{
    return std::make_shared<StreamItem_UI_EdgeDetector>(m_sharedData, std::move(parameters));
}

void StreamItem_UI_EdgeDetector::updateWidgets()
{
}

void StreamItem_UI_EdgeDetector::getParametersFromWidgets()
{
    if (!m_editorWidget)
        return;
    // After the control come the fallback, the lowest and the highest value: a window typed as 3
    // is stored as 5, and 600 is stored as 500.
    m_parameters->value_putInt32("m_lewindow", Tools_Qt::getIntLimits(m_leWindow, 10, 5, 500));
    m_parameters->value_putInt32("m_legap", Tools_Qt::getIntLimits(m_leGap, 2, 1, 100));
    m_parameters->value_putInt32("m_leniter", Tools_Qt::getIntLimits(m_leIter, 2, 1, 10));
}

QWidget* StreamItem_UI_EdgeDetector::editorWidget()
{
    if (m_editorWidget)
        return m_editorWidget;
    BoxLayoutWidget* form = newEditorWidget();
    GridLayoutWidget* grid = form->addGridLayoutWidget(0, 3, 3);
    // The key is spelled m_lewindow, unlike the member m_leWindow. Reading and writing must use
    // the same spelling, or an edited value would not come back when a form is next built.
    m_leWindow = grid->addLabelLineEdit("Number of window samples",
                                        Utf8::toQt(m_parameters->value_get("m_lewindow", "10")), 0, this,
                                        SLOT(handleEditor()));
    m_leGap = grid->addLabelLineEdit("Number of gap samples",
                                     Utf8::toQt(m_parameters->value_get("m_legap", "1")), 1, this,
                                     SLOT(handleEditor()));
    m_leIter = grid->addLabelLineEdit("Loop count", Utf8::toQt(m_parameters->value_get("m_leniter", "1")),
                                      2, this, SLOT(handleEditor()));
    form->addStretch(10);
    // Nothing in this function assigns m_editorWidget, so the return relies on newEditorWidget()
    // having set it.
    return m_editorWidget;
}

std::string StreamItem_UI_EdgeDetector::className()
{
    return "StreamItem_UI_EdgeDetector";
}

} // namespace Velmora
